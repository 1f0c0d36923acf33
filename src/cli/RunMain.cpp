// pelnor-run: the headless runner of pelnor --run, started by pelnor with
// the same command line.
#include <csignal>
#include <cstdio>

#include "cli/CommandLine.h"
#include "cli/Commands.h"

int main(int argc, char** argv) {
    pelnor::CommandLine line;
    if (!pelnor::ParseCommandLine(argc, argv, &line)) return pelnor::kExitUsageError;
    if (line.mode != pelnor::CliMode::Run) {
        std::fputs("pelnor-run: start it as pelnor --run (see pelnor --help)\n", stderr);
        return pelnor::kExitUsageError;
    }
    std::signal(SIGPIPE, SIG_IGN);  // a reader that goes away ends the output only
    std::signal(SIGXFSZ, SIG_IGN);  // a file past the size limit fails its write (EFBIG)
    return pelnor::RunHeadless(line.run, argv[0]);
}
