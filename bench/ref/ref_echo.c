/* The reference echo: writes every byte that arrives straight back, until
 * the line closes. Usage: ref_echo DEVICE */
#include "ref_port.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        fprintf(stderr, "usage: ref_echo DEVICE\n");
        return 2;
    }
    int fd = ref_open(argv[1]);
    char buf[4096];
    for (;;) {
        ssize_t r = read(fd, buf, sizeof buf);
        if (r > 0) {
            ref_write_all(fd, buf, (size_t)r);
        } else if (r < 0 && errno != EAGAIN && errno != EINTR) {
            return 0;
        } else {
            ref_wait(fd, POLLIN);
        }
    }
}
