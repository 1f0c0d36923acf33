/*
 * Sets and reads a tty's rate as a plain number, changing only the speed fields of the termios2
 * the kernel reports.
 */
#include "comm/Termios2Rate.h"

#include <asm/termbits.h>
#include <sys/ioctl.h>

#include <cerrno>

namespace pelnor {

int SetTermios2Rate(int fd, uint32_t nRate) {
    struct termios2 tio {};
    if (ioctl(fd, TCGETS2, &tio) != 0) return errno;
    // Both speed fields must be cleared before BOTHER goes in, which makes the driver take
    // c_ispeed and c_ospeed literally.
    tio.c_cflag &= ~(CBAUD | (CBAUD << IBSHIFT));
    tio.c_cflag |= BOTHER | (BOTHER << IBSHIFT);
    tio.c_ispeed = nRate;
    tio.c_ospeed = nRate;
    if (ioctl(fd, TCSETS2, &tio) != 0) return errno;
    return 0;
}

int GetTermios2Rate(int fd, uint32_t& nRate) {
    struct termios2 tio {};
    if (ioctl(fd, TCGETS2, &tio) != 0) return errno;
    nRate = tio.c_ospeed;
    return 0;
}

}  // namespace pelnor
