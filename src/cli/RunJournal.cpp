#include "cli/RunJournal.h"

#include <cstdio>
#include <cstring>

#include "comm/PortMap.h"
#include "util/SafeFile.h"

namespace pelnor {

std::string StartRunJournal(CPortMap& ports, const std::string& path) {
    std::string created = path;  // --record FILE: the file named is replaced
    if (const int err = ports.StartJournal(created, false)) {
        const std::string failure =
            "cannot write the journal " + path + ": " + OutputErrorText(err, path);
        std::fprintf(stderr, "pelnor --run: %s\n", failure.c_str());
        return failure;
    }
    return {};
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
