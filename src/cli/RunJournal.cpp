#include "cli/RunJournal.h"

#include <cstdio>
#include <cstring>
#include <memory>

#include "comm/Journal.h"
#include "comm/PortMap.h"

namespace pelnor {

bool StartRunJournal(CPortMap& ports, const std::string& path) {
    auto journal = std::make_shared<CJournalWriter>();
    if (const int err = journal->Open(path)) {
        std::fprintf(stderr, "pelnor --run: cannot write the journal %s: %s\n", path.c_str(),
                     std::strerror(err));
        return false;
    }
    ports.SetJournal(std::move(journal));
    return true;
}

bool FinishRunJournal(CPortMap& ports) {
    const std::shared_ptr<CJournalWriter> journal = ports.Journal();
    if (!journal) return true;
    ports.SetJournal(nullptr);
    if (const int err = journal->Close()) {
        std::fprintf(stderr,
                     "pelnor --run: the journal %s could not be written: %s; the run was "
                     "stopped, the journal ends where the failure began\n",
                     journal->Path().c_str(), std::strerror(err));
        return false;
    }
    return true;
}

}  // namespace pelnor
