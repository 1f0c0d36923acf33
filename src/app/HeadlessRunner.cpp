// Placeholder until the headless runner lands.
#include <cstdio>

#include "app/Commands.h"

namespace pelnor {
int RunHeadless(int, char**) {
    std::fputs("pelnor: --run is not built yet\n", stderr);
    return 2;
}
}  // namespace pelnor
