/*
 * Splits a "host:port" text and opens a TCP connection to it within one deadline. ParseNetAddress
 * only checks the text; ConnectBounded resolves the host and tries the addresses found in turn
 * until one accepts. The resolver call blocks, so it runs on a detached thread while the caller
 * waits in short slices, and the wait for a connection is sliced in the same way. Between slices
 * the host gets its turn and a stop request is looked at. Failures come back as errno values, with
 * kErrnoHostNotFound for a name that gives no address.
 */
#include "comm/NetAddress.h"

#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "comm/PortStop.h"

namespace pelnor {

namespace {

bool ParsePort(std::string_view text, uint16_t& nPort) {
    if (text.empty() || text.size() > 5) return false;
    unsigned value = 0;
    // For an unsigned value from_chars takes no sign and no leading blanks, and the end check
    // below refuses trailing text such as "80a".
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size()) return false;
    if (value == 0 || value > 65535) return false;
    nPort = static_cast<uint16_t>(value);
    return true;
}

// The resolver's answer, shared with the thread that asks it: a resolver that
// hangs beyond the deadline is left behind and finishes on its own.
struct Resolution {
    // Guards the fields below; the resolver thread fills them before the waiting side sees bDone.
    std::mutex mutex;
    std::condition_variable done;
    bool bDone = false;
    int nError = 0;
    std::vector<sockaddr_storage> addresses;
    std::vector<socklen_t> lengths;
};

// Holds a shared reference, so the result outlives a caller that gave up. getaddrinfo runs before
// the lock is taken, or the waiting side could not wake for its deadline or a stop.
void Resolve(const std::shared_ptr<Resolution>& pResult, const NetAddress& address) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_protocol = IPPROTO_TCP;
    addrinfo* pList = nullptr;
    const std::string port = std::to_string(address.nPort);
    const int rc = getaddrinfo(address.host.c_str(), port.c_str(), &hints, &pList);
    std::lock_guard lock(pResult->mutex);
    if (rc == 0) {
        for (const addrinfo* p = pList; p; p = p->ai_next) {
            sockaddr_storage storage{};
            std::memcpy(&storage, p->ai_addr, p->ai_addrlen);
            pResult->addresses.push_back(storage);
            pResult->lengths.push_back(p->ai_addrlen);
        }
        freeaddrinfo(pList);
    }
    // EAI_SYSTEM means the reason is in errno. An empty list counts as not found, so nError 0
    // comes with at least one address.
    if (rc == EAI_SYSTEM)
        pResult->nError = errno ? errno : kErrnoHostNotFound;
    else if (rc != 0 || pResult->addresses.empty())
        pResult->nError = kErrnoHostNotFound;
    pResult->bDone = true;
    pResult->done.notify_all();
}

int ResolveBounded(const NetAddress& address, std::chrono::steady_clock::time_point deadline,
                   std::vector<sockaddr_storage>& addresses, std::vector<socklen_t>& lengths) {
    auto pResult = std::make_shared<Resolution>();
    // The thread gets its own copies of the pointer and the address, since the caller's may be
    // gone when a late answer comes.
    std::thread(Resolve, pResult, address).detach();
    std::unique_lock lock(pResult->mutex);
    while (!pResult->bDone) {
        if (PortStopRequested()) return ECANCELED;
        if (std::chrono::steady_clock::now() >= deadline) return ETIMEDOUT;
        pResult->done.wait_until(
            lock, std::min(deadline, std::chrono::steady_clock::now() + kPortStopPollSlice));
        if (pResult->bDone) break;
        // Released so that the resolver can store its answer during the host's turn; the loop then
        // tests bDone before the stop and the deadline.
        lock.unlock();
        GivePortWaitTurn();
        lock.lock();
    }
    addresses = pResult->addresses;
    lengths = pResult->lengths;
    return pResult->nError;
}

// Gives 0 with a connected, still non-blocking socket in fd, or an errno value with fd at -1.
int ConnectOne(const sockaddr_storage& address, socklen_t length,
               std::chrono::steady_clock::time_point deadline, int& fd) {
    fd = ::socket(address.ss_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, IPPROTO_TCP);
    if (fd < 0) return errno;
    int err = 0;
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), length) != 0) {
        err = errno;
        if (err == EINPROGRESS) {
            // In slices, so that a stop (Stop, a signal, --limit) ends the wait at
            // once; between them the host has its turn.
            pollfd pfd{fd, POLLOUT, 0};
            int ready = 0;
            bool bStopped = false;
            do {
                const int nSliceMs = std::min<int>(MillisecondsLeft(deadline),
                                                   static_cast<int>(kPortStopPollSlice.count()));
                ready = ::poll(&pfd, 1, nSliceMs);
                if (ready == 0) GivePortWaitTurn();
                // A stop counts only when the poll found nothing, so a connection finished in that
                // slice is still taken.
                bStopped = ready == 0 && PortStopRequested();
            } while ((ready < 0 && errno == EINTR) ||
                     (ready == 0 && !bStopped && MillisecondsLeft(deadline) > 0));
            if (bStopped)
                err = ECANCELED;
            else if (ready == 0)
                err = ETIMEDOUT;
            else if (ready < 0)
                err = errno;
            else {
                // Being ready only means that the attempt has ended; SO_ERROR holds 0 for success
                // or the reason it failed.
                socklen_t len = sizeof err;
                if (getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len) != 0) err = errno;
            }
        }
    }
    if (err) {
        ::close(fd);
        fd = -1;
        return err;
    }
    const int one = 1;
    // Small writes go out at once instead of waiting for earlier bytes to be acknowledged.
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    // A far end that vanished without closing (switched off, cable pulled) is
    // found within about 20 seconds, by probes while idle and by bytes that
    // go unacknowledged, and then shows as a hang-up like a closed one.
    const int idleS = 10, intervalS = 3, probes = 3, unackedMs = 20000;
    setsockopt(fd, SOL_SOCKET, SO_KEEPALIVE, &one, sizeof one);
    setsockopt(fd, IPPROTO_TCP, TCP_KEEPIDLE, &idleS, sizeof idleS);
    setsockopt(fd, IPPROTO_TCP, TCP_KEEPINTVL, &intervalS, sizeof intervalS);
    setsockopt(fd, IPPROTO_TCP, TCP_KEEPCNT, &probes, sizeof probes);
    setsockopt(fd, IPPROTO_TCP, TCP_USER_TIMEOUT, &unackedMs, sizeof unackedMs);
    return 0;
}

}  // namespace

int ParseNetAddress(std::string_view text, NetAddress& address) {
    address = {};
    std::string_view host, port;
    if (!text.empty() && text.front() == '[') {
        const size_t close = text.find(']');
        // Brackets keep the colons of an IPv6 address apart from the port: "[::1]:2000" has its
        // bracket at 4, giving host "::1" and port "2000".
        if (close == std::string_view::npos || close + 1 >= text.size() || text[close + 1] != ':')
            return EINVAL;
        host = text.substr(1, close - 1);
        port = text.substr(close + 2);
    } else {
        const size_t colon = text.find(':');
        // A second colon without brackets is refused, since it would be unclear where the port
        // begins.
        if (colon == std::string_view::npos || text.find(':', colon + 1) != std::string_view::npos)
            return EINVAL;
        host = text.substr(0, colon);
        port = text.substr(colon + 1);
    }
    if (host.empty() || !ParsePort(port, address.nPort)) return EINVAL;
    // The port is already stored here, so address is complete only when 0 is returned.
    for (const char c : host)
        if (static_cast<unsigned char>(c) <= ' ' || c == '/') return EINVAL;
    address.host = std::string(host);
    return 0;
}

int MillisecondsLeft(std::chrono::steady_clock::time_point deadline) {
    // Rounded up: 0.3 ms left gives 1, so a poll loop does not spin with zero timeouts just before
    // the deadline.
    const auto left =
        std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    return left.count() > 0 ? static_cast<int>(left.count()) : 0;
}

int ConnectBounded(const NetAddress& address, std::chrono::steady_clock::time_point deadline,
                   int& fd) {
    fd = -1;
    std::vector<sockaddr_storage> addresses;
    std::vector<socklen_t> lengths;
    if (int err = ResolveBounded(address, deadline, addresses, lengths)) return err;
    // Stands when the time is up before the first attempt; otherwise the error of the last address
    // tried is returned. All addresses share the deadline, so one that never answers can use up
    // the time of those after it.
    int err = ETIMEDOUT;
    for (size_t i = 0; i < addresses.size() && MillisecondsLeft(deadline) > 0; ++i)
        if ((err = ConnectOne(addresses[i], lengths[i], deadline, fd)) == 0) return 0;
    return err;
}

}  // namespace pelnor
