// `pelnor_check_driver --check [OPTIONS] FILE...` behaves as `pelnor --check`.
#include <cstdio>

#include "cli/Commands.h"

// Parses the command line and hands its check options to the check command, whose result is the
// exit code; any other mode is a usage error.
int main(int argc, char** argv) {
    pelnor::CommandLine line;
    if (!pelnor::ParseCommandLine(argc, argv, &line)) return pelnor::kExitUsageError;
    if (line.mode != pelnor::CliMode::Check) {
        std::fputs("usage: pelnor_check_driver --check [OPTIONS] FILE...\n", stderr);
        return pelnor::kExitUsageError;
    }
    return pelnor::RunCheckCommand(line.check);
}
