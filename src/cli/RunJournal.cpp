#include "cli/RunJournal.h"

#include <cstdio>
#include <cstring>
#include <filesystem>

#include "comm/Journal.h"
#include "comm/PortMap.h"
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

bool StartRunJournal(CPortMap& ports, const std::string& path, const std::string& sequencePath) {
    std::string created = path;  // --record FILE: the file named is replaced
    if (const int err = ports.StartJournal(created, false)) {
        std::fprintf(stderr, "pelnor --run: cannot write the journal %s: %s\n", path.c_str(),
                     std::strerror(err));
        return false;
    }
    NoteRunSequence(ports, sequencePath);
    return true;
}

bool FinishRunJournal(CPortMap& ports) {
    std::string path;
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
