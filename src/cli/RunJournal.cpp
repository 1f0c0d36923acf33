/*
 * Brackets a run with the start and finish of the port map's journal, turning the error number of
 * either step into a message on standard error and a false result.
 */
#include "cli/RunJournal.h"

#include <cstdio>
#include <cstring>

#include "comm/PortMap.h"

namespace pelnor {

bool StartRunJournal(CPortMap& ports, const std::string& path) {
    std::string created = path;  // --record FILE: the file named is replaced
    if (const int err = ports.StartJournal(created, false)) {
        std::fprintf(stderr, "pelnor --run: cannot write the journal %s: %s\n", path.c_str(),
                     std::strerror(err));
        return false;
    }
    return true;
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
