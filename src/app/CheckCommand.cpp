// Placeholder until the compile check lands.
#include <cstdio>

#include "app/Commands.h"

namespace pelnor {
int RunCheckCommand(int, char**) {
    std::fputs("pelnor: --check is not built yet\n", stderr);
    return 2;
}
}  // namespace pelnor
