// The desktop program's entry point.
#pragma once

namespace pelnor {

// pelnor [FILE]: the application and its main frame.
int RunDesktop(int argc, char** argv);

}  // namespace pelnor
