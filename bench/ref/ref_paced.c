/* The paced sender: writes a file to the line at RATE bytes a second, a
 * slice every millisecond, as a line of that rate would deliver it (3 Mbaud
 * 8N1 is 300,000 bytes a second). Usage: ref_paced DEVICE FILE RATE */
#include <time.h>

#include "ref_port.h"

int main(int argc, char** argv) {
    if (argc != 4) {
        fprintf(stderr, "usage: ref_paced DEVICE FILE RATE\n");
        return 2;
    }
    int fd = ref_open(argv[1]);
    int in = open(argv[2], O_RDONLY | O_CLOEXEC);
    if (in < 0) {
        perror(argv[2]);
        return 2;
    }
    const long long rate = atoll(argv[3]);
    struct timespec start, now;
    clock_gettime(CLOCK_MONOTONIC, &start);
    static char buf[65536];
    long long sent = 0;
    for (;;) {
        clock_gettime(CLOCK_MONOTONIC, &now);
        double elapsed =
            (double)(now.tv_sec - start.tv_sec) + (double)(now.tv_nsec - start.tv_nsec) / 1e9;
        long long due = (long long)(elapsed * (double)rate) - sent;
        if (due > (long long)sizeof buf) due = sizeof buf;
        if (due > 0) {
            ssize_t r = read(in, buf, (size_t)due);
            if (r <= 0) break;
            ref_write_all(fd, buf, (size_t)r);
            sent += r;
        }
        struct timespec tick = {0, 1000000};
        nanosleep(&tick, NULL);
    }
    tcdrain(fd);
    return 0;
}
