// pelnor-desktop [FILE]: the desktop program, started by pelnor.
#include "app/DesktopMain.h"

int main(int argc, char** argv) {
    return pelnor::RunDesktop(argc, argv);
}
