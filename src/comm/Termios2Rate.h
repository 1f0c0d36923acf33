// Line rates through termios2/BOTHER, for the rates the standard Bnnn
// constants lack (14400, 56000, 128000, 256000 ...). Kept apart from
// <termios.h>, whose struct clashes with the kernel's.
#pragma once

#include <cstdint>

namespace pelnor {

// Sets input and output rate of the tty to nRate bits per second. 0 or errno.
int SetTermios2Rate(int fd, uint32_t nRate);
// The output rate the tty reports. 0 or errno.
int GetTermios2Rate(int fd, uint32_t& nRate);

}  // namespace pelnor
