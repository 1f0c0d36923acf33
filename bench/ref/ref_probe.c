/* The probe of the reaction latency: WARMUP, then N times sends "PING\r" and
 * waits for the line that answers it (ending in "\r"), timing each from the
 * write to the answer's end; prints the median and the 99th percentile in
 * microseconds. It is the far end for both responders, Pelnor and
 * ref_responder, so that both are timed the same way.
 * Usage: ref_probe DEVICE N */
#include <string.h>
#include <time.h>

#include "ref_port.h"

static long long now_ns(void) {
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return (long long)t.tv_sec * 1000000000LL + t.tv_nsec;
}

static int by_value(const void *a, const void *b) {
    const long long x = *(const long long *)a, y = *(const long long *)b;
    return (x > y) - (x < y);
}

static void exchange(int fd) {
    char buf[256];
    ref_write_all(fd, "PING\r", 5);
    for (int done = 0; !done;) {
        ssize_t r = read(fd, buf, sizeof buf);
        if (r > 0) {
            done = memchr(buf, '\r', (size_t)r) != NULL;
        } else if (r < 0 && errno != EAGAIN && errno != EINTR) {
            perror("read");
            exit(3);
        } else {
            ref_wait(fd, POLLIN);
        }
    }
}

int main(int argc, char **argv) {
    if (argc != 3) {
        fprintf(stderr, "usage: ref_probe DEVICE N\n");
        return 2;
    }
    int fd = ref_open(argv[1]);
    long n = atol(argv[2]);
    if (n < 1) return 2;
    long long *took = malloc(sizeof *took * (size_t)n);
    if (!took) return 3;
    for (int i = 0; i < 50; ++i) exchange(fd); /* the responder is up and warm */
    for (long i = 0; i < n; ++i) {
        const long long t0 = now_ns();
        exchange(fd);
        took[i] = now_ns() - t0;
    }
    qsort(took, (size_t)n, sizeof *took, by_value);
    printf("%.1f %.1f\n", took[n / 2] / 1000.0, took[(n * 99) / 100] / 1000.0);
    return 0;
}
