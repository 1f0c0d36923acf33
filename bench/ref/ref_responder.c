/* The responder: answers every "\r" that arrives with "PONG\r" until the line
 * closes. Usage: ref_responder DEVICE */
#include "ref_port.h"

int main(int argc, char **argv) {
    if (argc != 2) {
        fprintf(stderr, "usage: ref_responder DEVICE\n");
        return 2;
    }
    int fd = ref_open(argv[1]);
    char buf[4096];
    for (;;) {
        ssize_t r = read(fd, buf, sizeof buf);
        if (r > 0) {
            for (ssize_t i = 0; i < r; ++i)
                if (buf[i] == '\r') ref_write_all(fd, "PONG\r", 5);
        } else if (r < 0 && errno != EAGAIN && errno != EINTR) {
            return 0;
        } else {
            ref_wait(fd, POLLIN);
        }
    }
}
