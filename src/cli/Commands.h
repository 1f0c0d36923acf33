// The front ends of the pelnor binary, chosen by main() from the command line.
#pragma once

namespace pelnor {

// pelnor --check [--dump] FILE: compile only. argv[0] is the program name.
int RunCheckCommand(int argc, char** argv);
// pelnor --run FILE [OPTIONS]: run the sequence without a window.
int RunHeadless(int argc, char** argv);
// pelnor [FILE]: the desktop program.
int RunDesktop(int argc, char** argv);

}  // namespace pelnor
