/*
 * Carries the port's bytes over a network connection by handing the work to m_link. Open parses
 * the address, connects and starts the link, and a second Open before Close gets EBUSY. Modem
 * lines, line switches and error counters do not exist here: those calls give ENOTTY on a started
 * link and EBADF otherwise.
 */
#include "comm/TcpDevice.h"

#include <cerrno>

#include "comm/NetAddress.h"

namespace pelnor {

int CTcpDevice::Open(const CommSettings& settings) {
    if (m_link.IsStarted()) return EBUSY;
    NetAddress address;
    if (int err = ParseNetAddress(m_address, address)) return err;
    int fd = -1;
    if (int err = ConnectBounded(address, std::chrono::steady_clock::now() + m_openTimeout, fd))
        return err;
    if (int err = m_link.Start(fd, nullptr)) return err;
    // Stored only once the link runs, so a failed Open leaves the earlier settings untouched.
    m_settings = settings;
    return 0;
}

void CTcpDevice::Close() {
    m_link.Stop();
}

int CTcpDevice::Read(uint8_t* pBuffer, size_t n, size_t& nRead) {
    return m_link.Read(pBuffer, n, nRead);
}

int CTcpDevice::Write(const uint8_t* pBuffer, size_t n, size_t& nWritten) {
    return m_link.QueueData(pBuffer, n, false, nWritten);
}

int CTcpDevice::BytesWaiting(size_t& n) {
    return m_link.BytesWaiting(n);
}

// The transmit flag is ignored: a request to purge output alone returns 0 and discards nothing.
int CTcpDevice::Purge(bool bReceive, bool) {
    if (!m_link.IsStarted()) return EBADF;
    if (bReceive) m_link.DiscardReceived();
    return 0;
}

int CTcpDevice::GetModemLines(uint32_t& dwModemStatus) {
    dwModemStatus = 0;
    return m_link.IsStarted() ? ENOTTY : EBADF;
}

int CTcpDevice::SetLine(uint32_t) {
    return m_link.IsStarted() ? ENOTTY : EBADF;
}

int CTcpDevice::GetCounters(LineCounters& counters) {
    counters = {};
    return m_link.IsStarted() ? ENOTTY : EBADF;
}

}  // namespace pelnor
