/* Shared by the reference programs: opens a serial device raw and
 * non-blocking, and waits for it with poll. */
#ifndef REF_PORT_H
#define REF_PORT_H

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <stdio.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

static inline int ref_open(const char *path) {
    int fd = open(path, O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        perror(path);
        exit(2);
    }
    struct termios t;
    if (tcgetattr(fd, &t) == 0) {
        cfmakeraw(&t);
        t.c_cflag |= CLOCAL | CREAD;
        tcsetattr(fd, TCSANOW, &t);
    }
    return fd;
}

/* Waits until fd is ready for events; exits on a closed line. */
static inline void ref_wait(int fd, short events) {
    struct pollfd p = {fd, events, 0};
    while (poll(&p, 1, -1) < 0)
        if (errno != EINTR) exit(3);
    if ((p.revents & (POLLHUP | POLLERR)) && !(p.revents & events)) exit(0);
}

/* Writes all n bytes, waiting for room with poll. */
static inline void ref_write_all(int fd, const char *p, size_t n) {
    while (n > 0) {
        ssize_t w = write(fd, p, n);
        if (w > 0) {
            p += w;
            n -= (size_t)w;
        } else if (w < 0 && errno != EAGAIN && errno != EINTR) {
            perror("write");
            exit(3);
        } else {
            ref_wait(fd, POLLOUT);
        }
    }
}

#endif
