#include "comm/PortDevice.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>

#include "comm/CommDlg.h"

namespace pelnor {

int CPortDevice::EnableRs485(const Rs485Settings&) {
    return ENOTTY;
}

int ApplyLineFunction(uint32_t dwFunction, bool& bDtr, bool& bRts) {
    switch (dwFunction) {
        case SETDTR:
            bDtr = true;
            return 0;
        case CLRDTR:
            bDtr = false;
            return 0;
        case SETRTS:
            bRts = true;
            return 0;
        case CLRRTS:
            bRts = false;
            return 0;
        default:
            return EINVAL;
    }
}

int BytesQueuedOn(int fd, size_t& n) {
    n = 0;
    if (fd < 0) return EBADF;
    int queued = 0;
    if (ioctl(fd, FIONREAD, &queued) != 0) return errno;
    n = static_cast<size_t>(queued);
    return 0;
}

int ReadQueued(int fd, uint8_t* pBuffer, size_t n, size_t& nRead) {
    nRead = 0;
    if (fd < 0) return EBADF;
    if (n == 0) return 0;
    const ssize_t got = ::read(fd, pBuffer, n);
    if (got > 0)
        nRead = static_cast<size_t>(got);
    else if (got < 0 && errno != EAGAIN)
        return errno;
    return 0;
}

void DiscardQueued(int fd) {
    uint8_t discard[4096];
    while (::read(fd, discard, sizeof discard) > 0) {
    }
}

}  // namespace pelnor
