#include "cli/ExportCommand.h"

#include <cerrno>
#include <cstdio>
#include <string>

#include "capture/Capture.h"
#include "capture/MakeSequence.h"

namespace pelnor {

namespace {

constexpr int kExitUsage = 2;
constexpr int kExitWrite = 4;

// A journal that cannot be read is the input's fault; anything else the output's.
int Report(const char* pCommand, int err, bool bInputFault, const std::string& sError) {
    if (!err) return 0;
    std::fprintf(stderr, "%s: %s\n", pCommand, sError.c_str());
    return bInputFault ? kExitUsage : kExitWrite;
}

}  // namespace

int RunExportCommand(const JournalConversion& c) {
    std::string sError;
    const int err = WriteCapture(c.journalPath, c.outPath, sError);
    // The reader's messages begin with the journal's name.
    const bool bInput = sError.rfind(c.journalPath + ":", 0) == 0;
    return Report("pelnor --export", err, bInput, sError);
}

int RunMakeSequenceCommand(const JournalConversion& c) {
    std::string sError;
    const int err = WriteSequenceFromJournal(c.journalPath, c.outPath, sError);
    const bool bInput = sError.rfind(c.journalPath + ":", 0) == 0;
    return Report("pelnor --make-sequence", err, bInput, sError);
}

}  // namespace pelnor
