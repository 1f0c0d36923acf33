/*
 * Carries bytes between a connected socket and the port with one thread. Incoming bytes go through
 * the optional filter into m_inbound and on to a pipe, which Read and BytesWaiting look at.
 * Outgoing bytes collect in m_out, which both the calling thread and the link's thread flush, so
 * m_outMutex guards it as m_inMutex guards m_inbound. Start comes before any traffic, and Stop
 * joins the thread before it closes the descriptors, because Run uses them without a lock.
 */
#include "comm/NetLink.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>

#include "comm/PortDevice.h"
#include "comm/PortStop.h"
#include "comm/TelnetCodec.h"

namespace pelnor {

namespace {

constexpr int kPipeBytes = 1 << 20;
constexpr size_t kChunk = 65536;

void CloseFd(int& fd) {
    if (fd >= 0) ::close(fd);
    fd = -1;
}

bool IsTransient(int err) {
    return err == EAGAIN || err == EWOULDBLOCK || err == EINTR;
}

}  // namespace

int CNetLink::Start(int fd, INetFilter* pFilter) {
    if (IsStarted()) return EBUSY;
    m_fd = fd;
    m_pFilter = pFilter;
    m_bStop = false;
    m_bHungUp = false;
    m_out.clear();
    m_inbound.clear();
    int fds[2];
    if (pipe2(fds, O_NONBLOCK | O_CLOEXEC) != 0) {
        const int err = errno;
        CloseFds();
        return err;
    }
    m_dataReadFd = fds[0];
    m_dataWriteFd = fds[1];
    // An unprivileged process is refused a size above the system's pipe limit, so 1048576 / 16 =
    // 65536 bytes is tried next; if that fails too, the pipe keeps the size it has.
    if (fcntl(m_dataWriteFd, F_SETPIPE_SZ, kPipeBytes) < 0)
        fcntl(m_dataWriteFd, F_SETPIPE_SZ, kPipeBytes / 16);
    m_wakeFd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (m_wakeFd < 0) {
        const int err = errno;
        CloseFds();
        return err;
    }
    m_thread = std::thread(&CNetLink::Run, this);
    return 0;
}

void CNetLink::Stop() {
    if (m_thread.joinable()) {
        // Until the far end has acknowledged every byte: closing while it still
        // sends would reset the connection and drop what it has not yet got.
        // During a stop the far end gets a short while only, and the loop
        // looks again at the stop, which may come while it drains.
        const auto start = std::chrono::steady_clock::now();
        auto limit = start + std::chrono::milliseconds(kDrainMs);
        while (!m_bHungUp && std::chrono::steady_clock::now() < limit) {
            if (PortStopRequested())
                limit = std::min(limit, start + std::chrono::milliseconds(kPortStopDrainMs));
            {
                std::lock_guard lock(m_outMutex);
                int nUnacked = 0;
                // TIOCOUTQ counts what the kernel still holds for the far end, so the wait ends
                // when both queues are empty; a failed query ends it too.
                if (m_out.empty() && (ioctl(m_fd, TIOCOUTQ, &nUnacked) != 0 || nUnacked == 0))
                    break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        // The flag goes before the wake-up: poll in Run has no timeout, and a thread woken first
        // could find m_bStop still false and sleep again.
        m_bStop = true;
        Wake();
        m_thread.join();
    }
    CloseFds();
}

void CNetLink::CloseFds() {
    if (m_fd >= 0) ::shutdown(m_fd, SHUT_RDWR);
    CloseFd(m_fd);
    CloseFd(m_dataReadFd);
    CloseFd(m_dataWriteFd);
    CloseFd(m_wakeFd);
}

void CNetLink::Wake() {
    const uint64_t one = 1;
    if (m_wakeFd >= 0) (void)!::write(m_wakeFd, &one, sizeof one);
}

void CNetLink::Run() {
    while (!m_bStop) {
        bool bOutPending = false;
        {
            std::lock_guard lock(m_outMutex);
            bOutPending = !m_out.empty();
        }
        bool bInPending = false;
        {
            std::lock_guard lock(m_inMutex);
            bInPending = !m_inbound.empty();
        }
        pollfd fds[3] = {{m_fd, 0, 0}, {m_dataWriteFd, 0, 0}, {m_wakeFd, POLLIN, 0}};
        // While the pipe is full nothing more is read: the sender is held by TCP.
        if (!bInPending) fds[0].events |= POLLIN;
        // POLLOUT is asked for only with output queued, since an idle socket is writable and would
        // make the loop spin.
        if (bOutPending) fds[0].events |= POLLOUT;
        if (bInPending) fds[1].events = POLLOUT;
        if (::poll(fds, 3, -1) < 0) {
            if (errno == EINTR) continue;
            break;
        }
        if (fds[2].revents & POLLIN) {
            uint64_t count = 0;
            (void)!::read(m_wakeFd, &count, sizeof count);
        }
        if (m_bStop) break;
        if (fds[1].revents) PushInbound();
        if (fds[0].revents & POLLOUT) {
            // HangUp runs under this lock and then takes m_inMutex, so another thread that holds
            // m_inMutex must not wait for m_outMutex.
            std::lock_guard lock(m_outMutex);
            if (!FlushLocked()) {
                HangUp();
                break;
            }
        }
        if (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) {
            if (!Receive()) {
                HangUp();
                break;
            }
        }
    }
}

bool CNetLink::Receive() {
    uint8_t chunk[kChunk];
    const ssize_t got = ::recv(m_fd, chunk, sizeof chunk, MSG_DONTWAIT);
    if (got == 0) return false;
    if (got < 0) return IsTransient(errno);
    // Held while the filter runs, so OnReceived must not call DiscardReceived, which would lock
    // the same mutex again.
    std::lock_guard lock(m_inMutex);
    if (m_pFilter)
        m_pFilter->OnReceived(chunk, static_cast<size_t>(got), m_inbound);
    else
        m_inbound.append(reinterpret_cast<const char*>(chunk), static_cast<size_t>(got));
    if (!m_inbound.empty()) {
        // What the non-blocking pipe does not take stays in m_inbound, ahead of later bytes; Run
        // then stops asking for POLLIN until PushInbound has emptied it.
        const ssize_t put = ::write(m_dataWriteFd, m_inbound.data(), m_inbound.size());
        if (put > 0) m_inbound.erase(0, static_cast<size_t>(put));
    }
    return true;
}

void CNetLink::PushInbound() {
    std::lock_guard lock(m_inMutex);
    if (m_inbound.empty()) return;
    const ssize_t put = ::write(m_dataWriteFd, m_inbound.data(), m_inbound.size());
    if (put > 0) m_inbound.erase(0, static_cast<size_t>(put));
}

// The far end has gone: what it sent and the pipe still holds stays readable,
// then closing the pipe's write end shows the hang-up to the port.
void CNetLink::HangUp() {
    // Set before the lock is taken, so QueueData and QueueCommand refuse before they lock, even
    // when OnHangUp calls them while Run holds m_outMutex.
    m_bHungUp = true;
    std::lock_guard lock(m_inMutex);
    if (!m_inbound.empty()) {
        const ssize_t put = ::write(m_dataWriteFd, m_inbound.data(), m_inbound.size());
        (void)put;
        m_inbound.clear();
    }
    CloseFd(m_dataWriteFd);
    if (m_pFilter) m_pFilter->OnHangUp();
}

bool CNetLink::FlushLocked() {
    size_t nSent = 0;
    while (nSent < m_out.size()) {
        const ssize_t put =
            ::send(m_fd, m_out.data() + nSent, m_out.size() - nSent, MSG_DONTWAIT | MSG_NOSIGNAL);
        if (put < 0) {
            if (IsTransient(errno)) break;
            // The queue goes with the failed socket, so Stop does not wait out its limit for bytes
            // that cannot leave.
            m_out.clear();
            return false;
        }
        nSent += static_cast<size_t>(put);
    }
    m_out.erase(0, nSent);
    return true;
}

int CNetLink::Read(uint8_t* pBuffer, size_t n, size_t& nRead) {
    return ReadQueued(m_dataReadFd, pBuffer, n, nRead);
}

int CNetLink::BytesWaiting(size_t& n) {
    return BytesQueuedOn(m_dataReadFd, n);
}

void CNetLink::DiscardReceived() {
    // Both stores are emptied under one lock, or the link's thread could move bytes from m_inbound
    // into the pipe in between.
    std::lock_guard lock(m_inMutex);
    m_inbound.clear();
    DiscardPipeFromFilter();
}

void CNetLink::DiscardPipeFromFilter() {
    if (m_dataReadFd >= 0) DiscardQueued(m_dataReadFd);
}

int CNetLink::QueueData(const uint8_t* pBytes, size_t n, bool bEscape, size_t& nTaken) {
    nTaken = 0;
    if (m_fd < 0) return EBADF;
    if (m_bHungUp) return EIO;
    std::lock_guard lock(m_outMutex);
    // What the socket takes at once makes room for more.
    if (!FlushLocked()) return EIO;
    if (m_out.size() >= kOutCapacity) return 0;
    // With 60000 bytes queued and n = 10000, 65536 - 60000 = 5536 are taken. The count is made
    // before escaping, so doubled 0xFF bytes can carry m_out past kOutCapacity.
    nTaken = std::min(n, kOutCapacity - m_out.size());
    if (bEscape)
        AppendEscaped(m_out, pBytes, nTaken);
    else
        m_out.append(reinterpret_cast<const char*>(pBytes), nTaken);
    if (!FlushLocked()) return EIO;
    // The thread may be sleeping in a poll that does not ask for POLLOUT; waking it makes it look
    // at m_out again.
    if (!m_out.empty()) Wake();
    return 0;
}

int CNetLink::QueueCommand(std::string_view wire) {
    if (m_fd < 0) return EBADF;
    if (m_bHungUp) return EIO;
    std::lock_guard lock(m_outMutex);
    if (!FlushLocked()) return EIO;
    // Commands may go beyond the data's room, but not without bound.
    if (m_out.size() + wire.size() > kOutCapacity + kCommandReserve) return ENOBUFS;
    m_out.append(wire);
    if (!FlushLocked()) return EIO;
    if (!m_out.empty()) Wake();
    return 0;
}

size_t CNetLink::QueuedOutBytes() {
    std::lock_guard lock(m_outMutex);
    return m_out.size();
}

}  // namespace pelnor
