// `pelnor_check_driver --check [--dump] FILE` behaves as `pelnor --check`.
#include <cstdio>
#include <cstring>

#include "cli/Commands.h"

int main(int argc, char** argv) {
    if (argc < 2 || std::strcmp(argv[1], "--check") != 0) {
        std::fputs("usage: pelnor_check_driver --check [--dump] FILE\n", stderr);
        return 2;
    }
    return pelnor::RunCheckCommand(argc, argv);
}
