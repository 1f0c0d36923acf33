/* The reference sender: writes a file to the line as fast as it takes it,
 * CHUNK bytes a write (64 KiB unless given).
 * Usage: ref_sender DEVICE FILE [CHUNK] */
#include "ref_port.h"

int main(int argc, char **argv) {
    if (argc != 3 && argc != 4) {
        fprintf(stderr, "usage: ref_sender DEVICE FILE [CHUNK]\n");
        return 2;
    }
    int fd = ref_open(argv[1]);
    int in = open(argv[2], O_RDONLY | O_CLOEXEC);
    if (in < 0) {
        perror(argv[2]);
        return 2;
    }
    static char buf[65536];
    size_t chunk = argc == 4 ? (size_t)atol(argv[3]) : sizeof buf;
    if (chunk == 0 || chunk > sizeof buf) chunk = sizeof buf;
    ssize_t r;
    while ((r = read(in, buf, chunk)) > 0) ref_write_all(fd, buf, (size_t)r);
    tcdrain(fd);
    return 0;
}
