/*
 * Opens and reads files by path, judging each file by its open descriptor rather than by its name.
 * ReadRegularFile takes its descriptor from OpenRegularForRead, which refuses what is not a
 * regular file, then collects the bytes through ReadSome until the end or the bound. A failure
 * comes back as an errno, with a reason text for callers that pass a place for it, and the
 * descriptor is closed on the way out.
 */
#include "util/SafeRead.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace pelnor {

const char* FileKindName(mode_t mode) {
    switch (mode & S_IFMT) {
        case S_IFREG:
            return "a regular file";
        case S_IFDIR:
            return "a directory";
        case S_IFIFO:
            return "a FIFO";
        case S_IFCHR:
            return "a character device";
        case S_IFBLK:
            return "a block device";
        case S_IFSOCK:
            return "a socket";
        case S_IFLNK:
            return "a symbolic link";
        default:
            return "an unknown kind of file";
    }
}

int OpenRegularForRead(const std::string& path, std::string* pWhy) {
    // Sets errno last, because assigning the text may allocate and change it; callers read errno
    // after the -1.
    auto fail = [&](int err, const std::string& why) {
        if (pWhy) *pWhy = why;
        errno = err;
        return -1;
    };
    // O_NONBLOCK: the open of a FIFO with no writer, or of a modem device
    // waiting for its carrier, returns at once; what it is, is checked next.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        // Saved at once, since strerror and close may overwrite errno.
        const int err = errno;
        return fail(err, std::strerror(err));
    }
    struct stat st {};
    // Looks at the descriptor, so the file checked is the one opened even if the path is renamed
    // meanwhile.
    if (::fstat(fd, &st) != 0) {
        const int err = errno;
        ::close(fd);
        return fail(err, std::strerror(err));
    }
    if (!S_ISREG(st.st_mode)) {
        ::close(fd);
        if (S_ISDIR(st.st_mode)) return fail(EISDIR, std::strerror(EISDIR));
        return fail(EINVAL, std::string("is ") + FileKindName(st.st_mode) + ", not a regular file");
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

ssize_t ReadSome(int fd, char* p, size_t n) {
    for (;;) {
        const ssize_t got = ::read(fd, p, n);
        if (got >= 0 || errno != EINTR) return got;
    }
}

// The shift drops the fraction: 1572864 bytes read as 1 MB, and a bound under 1048576 as 0 MB.
std::string TooLargeText(size_t nMaxBytes) {
    return "is larger than " + std::to_string(nMaxBytes >> 20) + " MB, the most that is read";
}

int ReadRegularFile(const std::string& path, size_t nMaxBytes, std::string& bytes,
                    std::string* pWhy) {
    bytes.clear();
    const int fd = OpenRegularForRead(path, pWhy);
    if (fd < 0) return errno;
    int err = 0;
    struct stat st {};
    // Refuses a large file before reading any of it; one of exactly nMaxBytes passes. If fstat
    // fails, the check in the loop still keeps the bound.
    if (::fstat(fd, &st) == 0 && static_cast<uint64_t>(st.st_size) > nMaxBytes) {
        err = EFBIG;
    } else {
        char chunk[65536];
        for (;;) {
            const ssize_t got = ReadSome(fd, chunk, sizeof chunk);
            if (got == 0) break;
            if (got < 0) {
                err = errno;
                if (pWhy) *pWhy = std::strerror(err);
                break;
            }
            if (bytes.size() + static_cast<size_t>(got) > nMaxBytes) {  // it grew meanwhile
                err = EFBIG;
                break;
            }
            bytes.append(chunk, static_cast<size_t>(got));
        }
    }
    ::close(fd);
    if (err == EFBIG && pWhy) *pWhy = TooLargeText(nMaxBytes);
    // A failure halfway leaves no partial content with the caller.
    if (err) bytes.clear();
    return err;
}

}  // namespace pelnor
