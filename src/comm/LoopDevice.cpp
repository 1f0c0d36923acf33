/*
 * Plays a serial port with a loopback plug on top of a non-blocking pipe: Write fills one end and
 * Read empties the other, whose descriptor also serves as the event to wait on. The modem lines
 * are computed from the stored DTR and RTS states. Line changes, breaks and overflows are counted
 * under the mutex and announced through the status event. Open must succeed before the other calls
 * do anything useful, and it refuses a device that is already open.
 */
#include "comm/LoopDevice.h"

#include <fcntl.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>

#include "comm/CommDlg.h"

namespace pelnor {

int CLoopDevice::Open(const CommSettings& settings) {
    if (m_readFd >= 0) return EBUSY;
    int fds[2];
    if (pipe2(fds, O_NONBLOCK | O_CLOEXEC) != 0) return errno;
    m_readFd = fds[0];
    m_writeFd = fds[1];
    // The result is not looked at: if the kernel refuses the size, the pipe works with the one it
    // has.
    fcntl(m_writeFd, F_SETPIPE_SZ, static_cast<int>(kCapacity));
    if (const int err = m_status.Open()) {
        Close();
        return err;
    }
    std::lock_guard lock(m_mutex);
    m_counters = {};
    m_bDtr = settings.fDtrControl != 0;
    // In toggle mode m_bRts starts false, so CTS reads as off although Write is not held.
    m_bToggle = settings.fRtsControl == 3;
    m_bRts = settings.fRtsControl != 0 && !m_bToggle;
    m_bCtsFlow = settings.fOutxCtsFlow != 0;
    return 0;
}

void CLoopDevice::Close() {
    for (int* fd : {&m_readFd, &m_writeFd})
        if (*fd >= 0) {
            ::close(*fd);
            *fd = -1;
        }
}

int CLoopDevice::Read(uint8_t* pBuffer, size_t n, size_t& nRead) {
    return ReadQueued(m_readFd, pBuffer, n, nRead);
}

int CLoopDevice::Write(const uint8_t* pBuffer, size_t n, size_t& nWritten) {
    nWritten = 0;
    if (m_writeFd < 0) return EBADF;
    {
        // RTS toggle raises RTS (and so CTS) for the write itself.
        std::lock_guard lock(m_mutex);
        // CTS is off, so nothing is taken: 0 with nWritten 0 tells the caller that the output is
        // held, not failed.
        if (m_bCtsFlow && !m_bRts && !m_bToggle) return 0;
    }
    size_t nTaken = 0;
    while (nTaken < n) {
        const ssize_t put = ::write(m_writeFd, pBuffer + nTaken, n - nTaken);
        if (put <= 0) break;
        nTaken += static_cast<size_t>(put);
    }
    // All n bytes count as sent even when some did not fit; a call that loses bytes adds one
    // overrun, however many were lost.
    nWritten = n;
    if (nTaken < n) {
        // The plug's receiver is full: the rest is lost, as on a real line.
        std::lock_guard lock(m_mutex);
        ++m_counters.bufOverrun;
        SignalStatus();
    }
    return 0;
}

int CLoopDevice::BytesWaiting(size_t& n) {
    return BytesQueuedOn(m_readFd, n);
}

int CLoopDevice::Purge(bool bReceive, bool) {
    if (m_readFd < 0) return EBADF;
    // Written bytes go straight into the pipe, so there is no transmit queue to purge.
    if (bReceive) DiscardQueued(m_readFd);
    return 0;
}

uint32_t CLoopDevice::ModemBitsLocked() const {
    uint32_t bits = 0;
    if (m_bRts) bits |= MS_CTS_ON;
    if (m_bDtr) bits |= MS_DSR_ON | MS_RLSD_ON;
    return bits;
}

int CLoopDevice::GetModemLines(uint32_t& dwModemStatus) {
    if (m_readFd < 0) return EBADF;
    std::lock_guard lock(m_mutex);
    dwModemStatus = ModemBitsLocked();
    return 0;
}

int CLoopDevice::SetLine(uint32_t dwFunction) {
    if (m_readFd < 0) return EBADF;
    std::lock_guard lock(m_mutex);
    const uint32_t before = ModemBitsLocked();
    if (int err = ApplyLineFunction(dwFunction, m_bDtr, m_bRts)) return err;
    // Only real changes count: raising RTS when it is already on gives 0 here, with no count and
    // no signal.
    const uint32_t changed = before ^ ModemBitsLocked();
    if (changed & MS_CTS_ON) ++m_counters.cts;
    if (changed & MS_DSR_ON) ++m_counters.dsr, ++m_counters.dcd;
    if (changed) SignalStatus();
    return 0;
}

int CLoopDevice::GetCounters(LineCounters& counters) {
    if (m_readFd < 0) return EBADF;
    std::lock_guard lock(m_mutex);
    counters = m_counters;
    return 0;
}

// The duration is ignored; the break is counted at once, without waiting.
int CLoopDevice::SendBreak(uint32_t) {
    if (m_readFd < 0) return EBADF;
    {
        std::lock_guard lock(m_mutex);
        ++m_counters.brk;
    }
    SignalStatus();
    return 0;
}

void CLoopDevice::SignalStatus() {
    m_status.Signal();
}

void CLoopDevice::DrainStatus() {
    m_status.Drain();
}

}  // namespace pelnor
