// Reading a file that the user named: the open never blocks (a FIFO nobody
// writes, a terminal), only a regular file is read (a device such as
// /dev/zero never ends, a folder has no bytes), and never more than a bound,
// so that no input makes the program wait or read for ever.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <string>

namespace pelnor {

// "a directory", "a FIFO", "a character device", "a block device", "a socket",
// "a symbolic link", "a regular file" or "an unknown kind of file".
const char* FileKindName(mode_t mode);

// Opens path for reading, O_NONBLOCK and O_NOCTTY, and checks what it is:
// the descriptor of a regular file (blocking again, close-on-exec), or -1
// with errno set (EISDIR for a directory, EINVAL for anything else that is
// not a regular file) and the reason in *pWhy when pWhy is given ("is a FIFO, not a
// regular file", or the errno's text: "Is a directory").
int OpenRegularForRead(const std::string& path, std::string* pWhy = nullptr);

// Reads a regular file whole, at most nMaxBytes: 0, or the errno of what
// failed (EFBIG: larger than the bound) with the reason in *pWhy.
int ReadRegularFile(const std::string& path, size_t nMaxBytes, std::string& bytes,
                    std::string* pWhy = nullptr);

// One read of fd into p, retried on EINTR: the count, 0 at the end, -1 with errno.
ssize_t ReadSome(int fd, char* p, size_t n);

// "is larger than N MB, the most that is read", the reason of EFBIG.
std::string TooLargeText(size_t nMaxBytes);

}  // namespace pelnor
