/* The reference client: N exchanges of "PING\r" answered by a line that ends
 * in "\r", each a write and then poll and read until the answer is complete.
 * Usage: ref_client DEVICE N */
#include <string.h>

#include "ref_port.h"

int main(int argc, char **argv) {
    if (argc != 3) {
        fprintf(stderr, "usage: ref_client DEVICE N\n");
        return 2;
    }
    int fd = ref_open(argv[1]);
    long n = atol(argv[2]);
    char buf[256];
    for (long i = 0; i < n; ++i) {
        ref_write_all(fd, "PING\r", 5);
        for (int done = 0; !done;) {
            ssize_t r = read(fd, buf, sizeof buf);
            if (r > 0) {
                done = memchr(buf, '\r', (size_t)r) != NULL;
            } else if (r < 0 && errno != EAGAIN && errno != EINTR) {
                perror("read");
                return 3;
            } else {
                ref_wait(fd, POLLIN);
            }
        }
    }
    return 0;
}
