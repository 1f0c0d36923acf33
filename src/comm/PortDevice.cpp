/*
 * Gives the devices their shared descriptor handling, so that errno values mean the same for each
 * caller. The read and write helpers keep no state; CStatusEvent owns one eventfd, which Signal
 * makes readable and Drain resets.
 */
#include "comm/PortDevice.h"

#include <sys/eventfd.h>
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

namespace {

bool NothingMoved(int err) {
    return err == EAGAIN || err == EWOULDBLOCK || err == EINTR;
}

}  // namespace

int ReadQueued(int fd, uint8_t* pBuffer, size_t n, size_t& nRead) {
    nRead = 0;
    if (fd < 0) return EBADF;
    // Must come before the read: asking for 0 bytes can return 0, which would be taken for a
    // hang-up below.
    if (n == 0) return 0;
    const ssize_t got = ::read(fd, pBuffer, n);
    if (got > 0) nRead = static_cast<size_t>(got);
    if (got == 0) return EIO;  // the far end hung up
    if (got < 0 && !NothingMoved(errno)) return errno;
    return 0;
}

int WriteQueued(int fd, const uint8_t* pBuffer, size_t n, size_t& nWritten) {
    nWritten = 0;
    if (fd < 0) return EBADF;
    if (n == 0) return 0;
    const ssize_t put = ::write(fd, pBuffer, n);
    if (put >= 0) nWritten = static_cast<size_t>(put);
    if (put < 0 && !NothingMoved(errno)) return errno;
    return 0;
}

int CStatusEvent::Open() {
    // Opening again closes the earlier descriptor first, so none is leaked.
    Close();
    m_fd = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    return m_fd < 0 ? errno : 0;
}

void CStatusEvent::Close() {
    if (m_fd >= 0) ::close(m_fd);
    m_fd = -1;
}

void CStatusEvent::Signal() {
    const uint64_t one = 1;
    if (m_fd >= 0) (void)!::write(m_fd, &one, sizeof one);
}

void CStatusEvent::Drain() {
    uint64_t count = 0;
    // One read sets the counter back to 0, however many signals have added to it.
    if (m_fd >= 0) (void)!::read(m_fd, &count, sizeof count);
}

void DiscardQueued(int fd) {
    uint8_t discard[4096];
    // Ends at end of file or on an error, EAGAIN included; a blocking descriptor would hang here
    // once empty.
    while (::read(fd, discard, sizeof discard) > 0) {
    }
}

}  // namespace pelnor
