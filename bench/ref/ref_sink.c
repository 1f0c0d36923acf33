/* The reference sink: reads N bytes from the line, into FILE when one is
 * given, and ends. Usage: ref_sink DEVICE N [FILE] */
#include "ref_port.h"

int main(int argc, char **argv) {
    if (argc != 3 && argc != 4) {
        fprintf(stderr, "usage: ref_sink DEVICE N [FILE]\n");
        return 2;
    }
    int fd = ref_open(argv[1]);
    long long left = atoll(argv[2]);
    int out = -1;
    if (argc == 4 && (out = open(argv[3], O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644)) < 0) {
        perror(argv[3]);
        return 2;
    }
    static char buf[65536];
    while (left > 0) {
        ssize_t r = read(fd, buf, sizeof buf);
        if (r > 0) {
            left -= r;
            if (out >= 0 && write(out, buf, (size_t)r) != r) return 3;
        } else if (r < 0 && errno != EAGAIN && errno != EINTR) {
            perror("read");
            return 3;
        } else {
            ref_wait(fd, POLLIN);
        }
    }
    return 0;
}
