/* The reference sender: writes a file to the line as fast as it takes it.
 * Usage: ref_sender DEVICE FILE */
#include "ref_port.h"

int main(int argc, char **argv) {
    if (argc != 3) {
        fprintf(stderr, "usage: ref_sender DEVICE FILE\n");
        return 2;
    }
    int fd = ref_open(argv[1]);
    int in = open(argv[2], O_RDONLY | O_CLOEXEC);
    if (in < 0) {
        perror(argv[2]);
        return 2;
    }
    static char buf[65536];
    ssize_t r;
    while ((r = read(in, buf, sizeof buf)) > 0) ref_write_all(fd, buf, (size_t)r);
    tcdrain(fd);
    return 0;
}
