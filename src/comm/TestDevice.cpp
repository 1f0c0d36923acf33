/*
 * Imitates a serial port without hardware: a non-blocking pipe carries the received bytes from
 * Receive at its far end to Read at its near end, and Write appends to a string that TakeWritten
 * empties. The near end is also the event descriptor, so a poller wakes when bytes arrive. Changed
 * modem lines and raised errors go into counters and signal a separate status event. The near
 * descriptor tells whether the port is open, the far one whether the line is up. The public calls
 * share one mutex; helpers ending in Locked expect it to be held.
 */
#include "comm/TestDevice.h"

#include <fcntl.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace pelnor {

// A full pipe makes the non-blocking write fail, so the call returns false instead of waiting with
// the mutex held; bytes put in before that stay readable.
bool CTestDevice::Receive(std::string_view bytes) {
    std::lock_guard lock(m_mutex);
    if (m_farFd < 0) return false;
    size_t nPut = 0;
    while (nPut < bytes.size()) {
        const ssize_t put = ::write(m_farFd, bytes.data() + nPut, bytes.size() - nPut);
        if (put <= 0) return false;
        nPut += static_cast<size_t>(put);
    }
    return true;
}

std::string CTestDevice::TakeWritten() {
    std::lock_guard lock(m_mutex);
    std::string written;
    written.swap(m_written);
    return written;
}

void CTestDevice::SetModemLines(uint32_t dwModemStatus) {
    std::lock_guard lock(m_mutex);
    // XOR keeps just the lines that differ, so a drop counts like a rise. Going from CTS and DSR
    // on to DSR alone adds one to cts and nothing to dsr; the same status again signals nothing.
    const uint32_t changed = m_dwLines ^ dwModemStatus;
    m_dwLines = dwModemStatus;
    if (changed & MS_CTS_ON) ++m_counters.cts;
    if (changed & MS_DSR_ON) ++m_counters.dsr;
    if (changed & MS_RING_ON) ++m_counters.rng;
    if (changed & MS_RLSD_ON) ++m_counters.dcd;
    if (changed) SignalStatusLocked();
}

void CTestDevice::RaiseLineErrors(uint32_t dwErrors) {
    std::lock_guard lock(m_mutex);
    if (dwErrors & CE_BREAK) ++m_counters.brk;
    if (dwErrors & CE_FRAME) ++m_counters.frame;
    if (dwErrors & CE_OVERRUN) ++m_counters.overrun;
    if (dwErrors & CE_RXPARITY) ++m_counters.parity;
    if (dwErrors & CE_RXOVER) ++m_counters.bufOverrun;
    SignalStatusLocked();
}

void CTestDevice::HangUp() {
    std::lock_guard lock(m_mutex);
    // With the writing end closed, the reader gets end of file once the queued bytes are read. The
    // port still counts as open, since m_readFd stays.
    if (m_farFd >= 0) ::close(m_farFd);
    m_farFd = -1;
}

void CTestDevice::HoldWrites(bool bHold) {
    std::lock_guard lock(m_mutex);
    m_bHeld = bHold;
}

void CTestDevice::LimitWrites(size_t nRoom) {
    std::lock_guard lock(m_mutex);
    m_nWriteRoom = nRoom;
}

int CTestDevice::WriteCalls() const {
    std::lock_guard lock(m_mutex);
    return m_nWriteCalls;
}

void CTestDevice::FailWrites(int nErrno) {
    std::lock_guard lock(m_mutex);
    m_nWriteErrno = nErrno;
}

void CTestDevice::FailOpen(int nErrno) {
    std::lock_guard lock(m_mutex);
    m_nOpenErrno = nErrno;
}

void CTestDevice::SetWithoutModemLines(bool bWithout) {
    std::lock_guard lock(m_mutex);
    m_bWithoutLines = bWithout;
}

bool CTestDevice::IsOpen() const {
    std::lock_guard lock(m_mutex);
    return m_readFd >= 0;
}

int CTestDevice::OpenCount() const {
    std::lock_guard lock(m_mutex);
    return m_nOpenCount;
}

CommSettings CTestDevice::LastSettings() const {
    std::lock_guard lock(m_mutex);
    return m_settings;
}

bool CTestDevice::Dtr() const {
    std::lock_guard lock(m_mutex);
    return m_bDtr;
}

bool CTestDevice::Rts() const {
    std::lock_guard lock(m_mutex);
    return m_bRts;
}

void CTestDevice::SetRs485Result(int nErrno) {
    std::lock_guard lock(m_mutex);
    m_nRs485Errno = nErrno;
}

bool CTestDevice::Rs485Enabled(Rs485Settings& settings) const {
    std::lock_guard lock(m_mutex);
    // m_rs485 is shared with ToggleRtsAroundWrites, so the settings may come from there while the
    // result is false.
    settings = m_rs485;
    return m_bRs485;
}

bool CTestDevice::TogglesRts() const {
    std::lock_guard lock(m_mutex);
    return m_bToggles;
}

int CTestDevice::EnableRs485(const Rs485Settings& settings) {
    std::lock_guard lock(m_mutex);
    if (m_nRs485Errno) return m_nRs485Errno;
    m_bRs485 = true;
    m_rs485 = settings;
    return 0;
}

void CTestDevice::ToggleRtsAroundWrites(const Rs485Settings& settings) {
    std::lock_guard lock(m_mutex);
    m_bToggles = true;
    m_rs485 = settings;
}

int CTestDevice::Open(const CommSettings& settings) {
    std::lock_guard lock(m_mutex);
    if (m_readFd >= 0) return EBUSY;
    if (m_nOpenErrno) return m_nOpenErrno;
    if (settings.ByteSize < 5 || settings.ByteSize > 8 || settings.Parity > 4 ||
        settings.StopBits > 2 || settings.BaudRate == 0)
        return EINVAL;
    int fds[2];
    if (pipe2(fds, O_NONBLOCK | O_CLOEXEC) != 0) return errno;
    m_readFd = fds[0];
    m_farFd = fds[1];
    if (const int err = m_status.Open()) {
        CloseLocked();
        return err;
    }
    ++m_nOpenCount;
    m_settings = settings;
    // Modes, counters and written bytes start afresh with each open, while the scripted state
    // (holds, write room, error numbers, modem lines) carries over, so it can be set before the
    // open.
    m_bRs485 = m_bToggles = false;
    m_counters = {};
    m_written.clear();
    m_bDtr = settings.fDtrControl != 0;
    m_bRts = settings.fRtsControl != 0;
    return 0;
}

void CTestDevice::Close() {
    std::lock_guard lock(m_mutex);
    CloseLocked();
}

void CTestDevice::CloseLocked() {
    for (int* fd : {&m_readFd, &m_farFd})
        if (*fd >= 0) {
            ::close(*fd);
            *fd = -1;
        }
}

int CTestDevice::Read(uint8_t* pBuffer, size_t n, size_t& nRead) {
    nRead = 0;
    std::lock_guard lock(m_mutex);
    return ReadQueued(m_readFd, pBuffer, n, nRead);
}

int CTestDevice::Write(const uint8_t* pBuffer, size_t n, size_t& nWritten) {
    nWritten = 0;
    std::lock_guard lock(m_mutex);
    ++m_nWriteCalls;
    if (m_readFd < 0) return EBADF;
    if (m_farFd < 0) return EIO;
    if (m_nWriteErrno) return m_nWriteErrno;
    // A dropped CTS holds output only if the settings ask for CTS flow and the device has modem
    // lines; held means success with nothing taken.
    const bool bCtsHeld = m_settings.fOutxCtsFlow && !m_bWithoutLines && !(m_dwLines & MS_CTS_ON);
    if (m_bHeld || bCtsHeld) return 0;
    nWritten = std::min(n, m_nWriteRoom);
    // SIZE_MAX stands for no limit and is not reduced. With room for 10, a write of 16 takes 10
    // and the next takes 0.
    if (m_nWriteRoom != SIZE_MAX) m_nWriteRoom -= nWritten;
    m_written.append(reinterpret_cast<const char*>(pBuffer), nWritten);
    return 0;
}

int CTestDevice::BytesWaiting(size_t& n) {
    std::lock_guard lock(m_mutex);
    return BytesQueuedOn(m_readFd, n);
}

int CTestDevice::Purge(bool bReceive, bool) {
    std::lock_guard lock(m_mutex);
    if (m_readFd < 0) return EBADF;
    // Written bytes go straight to m_written, so there is no transmit queue to discard and the
    // second argument has no effect.
    if (bReceive) DiscardQueued(m_readFd);
    return 0;
}

int CTestDevice::GetModemLines(uint32_t& dwModemStatus) {
    dwModemStatus = 0;
    std::lock_guard lock(m_mutex);
    if (m_readFd < 0) return EBADF;
    if (m_bWithoutLines) return ENOTTY;
    if (m_farFd < 0) return EIO;
    dwModemStatus = m_dwLines;
    return 0;
}

int CTestDevice::SetLine(uint32_t dwFunction) {
    std::lock_guard lock(m_mutex);
    if (m_readFd < 0) return EBADF;
    if (m_bWithoutLines) return ENOTTY;
    if (int err = ApplyLineFunction(dwFunction, m_bDtr, m_bRts)) return err;
    return 0;
}

int CTestDevice::GetCounters(LineCounters& counters) {
    counters = {};
    std::lock_guard lock(m_mutex);
    if (m_readFd < 0) return EBADF;
    if (m_bWithoutLines) return ENOTTY;
    // Unlike GetModemLines, this still answers after a hang-up, so errors raised before it can be
    // read.
    counters = m_counters;
    return 0;
}

int CTestDevice::EventFd() const {
    std::lock_guard lock(m_mutex);
    return m_readFd;
}

int CTestDevice::StatusFd() const {
    std::lock_guard lock(m_mutex);
    return m_status.Fd();
}

void CTestDevice::DrainStatus() {
    std::lock_guard lock(m_mutex);
    m_status.Drain();
}

void CTestDevice::SignalStatusLocked() {
    m_status.Signal();
}

}  // namespace pelnor
