// pelnor: chooses the desktop program, the compile check or the headless runner.
#include <cstdio>
#include <cstring>

#include "cli/Commands.h"

namespace {

const char kUsage[] =
    "Usage:\n"
    "  pelnor [FILE]                     the desktop program\n"
    "  pelnor --check [--dump] FILE      compile only, no window\n"
    "  pelnor --run FILE [OPTIONS]       run the sequence headless, no window\n"
    "  pelnor --help | --version\n"
    "\n"
    "Options of --run:\n"
    "  --port N=DEVICE    COM N stands for DEVICE in this run (loop = built-in loopback)\n"
    "  --save PREFIX      write PREFIX.snd, PREFIX.rcv and PREFIX.log at the end\n"
    "  --answer yes|no    the answer to every MBOX_YN( (default no)\n"
    "  --limit SECONDS    stop the run after that long\n"
    "\n"
    "Exit status of --run: 0 END or end of text, 1 compile error, 2 usage or file\n"
    "error, 3 stopped by --limit, 4 fatal run error or port failure, 130 stopped by\n"
    "Ctrl+C (the run stops as Stop does, and the --save files are still written).\n";

}  // namespace

int main(int argc, char** argv) {
    if (argc >= 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    if (argc >= 2 && std::strcmp(argv[1], "--version") == 0) {
        std::printf("pelnor %s\n", PELNOR_VERSION);
        return 0;
    }
    if (argc >= 2 && std::strcmp(argv[1], "--check") == 0)
        return pelnor::RunCheckCommand(argc, argv);
    if (argc >= 2 && std::strcmp(argv[1], "--run") == 0) return pelnor::RunHeadless(argc, argv);
    if (argc >= 2 && std::strncmp(argv[1], "--", 2) == 0) {
        std::fprintf(stderr, "pelnor: unknown option %s\n\n%s", argv[1], kUsage);
        return 2;
    }
    return pelnor::RunDesktop(argc, argv);
}
