/* The reference client: N exchanges of "PING\r" answered by a line that ends
 * in "\r", each a write and then poll and read until the answer is complete.
 * With TIMES, each exchange's round trip in microseconds goes there, one a line.
 * Usage: ref_client DEVICE N [TIMES] */
#include <string.h>
#include <time.h>

#include "ref_port.h"

int main(int argc, char **argv) {
    if (argc != 3 && argc != 4) {
        fprintf(stderr, "usage: ref_client DEVICE N [TIMES]\n");
        return 2;
    }
    int fd = ref_open(argv[1]);
    long n = atol(argv[2]);
    FILE *times = argc == 4 ? fopen(argv[3], "w") : NULL;
    if (argc == 4 && !times) {
        perror(argv[3]);
        return 2;
    }
    char buf[256];
    for (long i = 0; i < n; ++i) {
        struct timespec t0, t1;
        clock_gettime(CLOCK_MONOTONIC, &t0);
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
        if (times) {
            clock_gettime(CLOCK_MONOTONIC, &t1);
            fprintf(times, "%ld\n",
                    (long)((t1.tv_sec - t0.tv_sec) * 1000000L + (t1.tv_nsec - t0.tv_nsec) / 1000));
        }
    }
    if (times && fclose(times) != 0) {
        perror(argv[3]);
        return 3;
    }
    return 0;
}
