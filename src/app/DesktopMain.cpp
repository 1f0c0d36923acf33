// Placeholder until the desktop program lands.
#include <cstdio>

#include "app/Commands.h"

namespace pelnor {
int RunDesktop(int, char**) {
    std::fputs("pelnor: the desktop program is not built yet\n", stderr);
    return 2;
}
}  // namespace pelnor
