/* The stream client of an echo: sends N bytes (0x00 to 0xFF in turn),
 * keeping at most WINDOW of them unanswered, reads the echo back and checks
 * every byte. Prints "BYTES SECONDS" of the whole stream. With "rtt" in
 * place of N, sends one byte at a time N2 times and prints the round trips'
 * median and 99th percentile in microseconds instead: "rtt P50 P99".
 * Usage: ref_stream DEVICE N [WINDOW] | ref_stream DEVICE rtt N2 */
#include <string.h>
#include <time.h>

#include "ref_port.h"

static double now_seconds(void) {
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return (double)t.tv_sec + (double)t.tv_nsec / 1e9;
}

static int cmp_double(const void* a, const void* b) {
    double x = *(const double*)a, y = *(const double*)b;
    return x < y ? -1 : x > y;
}

/* Reads until n bytes came, checking them against the running pattern. */
static void read_echo(int fd, long long* expect, long long n) {
    unsigned char buf[4096];
    while (n > 0) {
        ssize_t r = read(fd, buf, n < (long long)sizeof buf ? (size_t)n : sizeof buf);
        if (r > 0) {
            for (ssize_t i = 0; i < r; ++i, ++*expect)
                if (buf[i] != (unsigned char)(*expect & 0xFF)) {
                    fprintf(stderr, "ref_stream: byte %lld is %02X\n", *expect, buf[i]);
                    exit(4);
                }
            n -= r;
        } else if (r < 0 && errno != EAGAIN && errno != EINTR) {
            perror("read");
            exit(3);
        } else {
            ref_wait(fd, POLLIN);
        }
    }
}

static int round_trips(int fd, long n) {
    double* t = malloc(sizeof(double) * (size_t)n);
    long long expect = 0;
    for (long i = 0; i < n; ++i) {
        unsigned char b = (unsigned char)(expect & 0xFF);
        double t0 = now_seconds();
        ref_write_all(fd, (const char*)&b, 1);
        read_echo(fd, &expect, 1);
        t[i] = (now_seconds() - t0) * 1e6;
    }
    qsort(t, (size_t)n, sizeof *t, cmp_double);
    printf("rtt %.1f %.1f\n", t[n / 2], t[n * 99 / 100]);
    return 0;
}

int main(int argc, char** argv) {
    if (argc < 3 || argc > 4) {
        fprintf(stderr, "usage: ref_stream DEVICE N [WINDOW] | ref_stream DEVICE rtt N\n");
        return 2;
    }
    int fd = ref_open(argv[1]);
    if (strcmp(argv[2], "rtt") == 0) return round_trips(fd, argc == 4 ? atol(argv[3]) : 10000);
    long long n = atoll(argv[2]), window = argc == 4 ? atoll(argv[3]) : 1024;
    long long sent = 0, expect = 0;
    unsigned char out[4096], in[4096];
    double t0 = now_seconds();
    while (expect < n) {
        int moved = 0;
        long long room = window - (sent - expect);
        if (room > (long long)sizeof out) room = sizeof out;
        if (room > n - sent) room = n - sent;
        if (room > 0) {
            for (long long i = 0; i < room; ++i) out[i] = (unsigned char)((sent + i) & 0xFF);
            ssize_t w = write(fd, out, (size_t)room);
            if (w > 0)
                sent += w, moved = 1;
            else if (w < 0 && errno != EAGAIN && errno != EINTR)
                return 3;
        }
        ssize_t r = read(fd, in, sizeof in);
        if (r > 0) {
            for (ssize_t i = 0; i < r; ++i, ++expect)
                if (in[i] != (unsigned char)(expect & 0xFF)) {
                    fprintf(stderr, "ref_stream: byte %lld is %02X\n", expect, in[i]);
                    return 4;
                }
            moved = 1;
        } else if (r < 0 && errno != EAGAIN && errno != EINTR) {
            perror("read");
            return 3;
        }
        if (!moved) {
            struct pollfd p = {fd, (short)(POLLIN | (room > 0 ? POLLOUT : 0)), 0};
            if (poll(&p, 1, 30000) == 0) {
                fprintf(stderr, "ref_stream: no echo after byte %lld\n", expect);
                return 5;
            }
        }
    }
    printf("%lld %.6f\n", n, now_seconds() - t0);
    return 0;
}
