#include "cli/RunJournal.h"

#include <cstdio>
#include <cstring>
#include <filesystem>

#include "comm/Journal.h"
#include "comm/PortMap.h"
#include "util/SafeFile.h"
#include "util/Sha256.h"

namespace pelnor {

namespace {

// The journal names the sequence it records, by its absolute path and the
// hash of its bytes, so that a reader can tell which sequence its lines are of.
void NoteRunSequence(CPortMap& ports, const std::string& sequencePath) {
    if (!ports.Journal() || sequencePath.empty()) return;
    std::error_code ec;
    const std::filesystem::path absolute = std::filesystem::absolute(sequencePath, ec);
    ports.Journal()->NoteAfterNextOpen(JournalSequenceNote(
        ec ? sequencePath : absolute.lexically_normal().string(), Sha256OfFile(sequencePath)));
}

}  // namespace

std::string StartRunJournal(CPortMap& ports, const std::string& path,
                            const std::string& sequencePath) {
    std::string created = path;  // --record FILE: the file named is replaced
    if (const int err = ports.StartJournal(created, false)) {
        const std::string failure =
            "cannot write the journal " + path + ": " + OutputErrorText(err, path);
        std::fprintf(stderr, "pelnor --run: %s\n", failure.c_str());
        return failure;
    }
    NoteRunSequence(ports, sequencePath);
    return {};
}

bool FinishRunJournal(CPortMap& ports) {
    std::string path;
    // path starts empty and is filled by the call, since the message needs the file's name.
    if (const int err = ports.FinishJournal(path)) {
        std::fprintf(stderr,
                     "pelnor --run: the journal %s could not be written: %s; the run was "
                     "stopped, the journal ends where the failure began\n",
                     path.c_str(), std::strerror(err));
        return false;
    }
    return true;
}

}  // namespace pelnor
