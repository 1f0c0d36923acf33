/*
 * Plays a telnet com port server for one client on a loopback port, on a thread of its own. Run
 * accepts the client and feeds what it receives to the decoder, which fills m_data and reports
 * options and com port messages through OnNegotiation and OnSubnegotiation, where the replies are
 * sent. Those callbacks run inside Feed with m_mutex already held, so they answer through
 * SendLocked, while the methods a test calls take the mutex themselves. Tests wait on m_changed,
 * which Run notifies after each chunk it has worked through.
 */
#include "FakeComPortServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>

#include "comm/Rfc2217Device.h"

namespace pelnor::test {

using namespace telnet;

// The port is left 0 so that the kernel picks a free one, and getsockname reads it back, which
// makes Address() valid once the constructor returns. The thread starts last because Run uses the
// listening and wake descriptors at once.
CFakeComPortServer::CFakeComPortServer(Mode mode) : m_mode(mode) {
    m_listenFd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(m_listenFd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::listen(m_listenFd, 1);
    socklen_t length = sizeof address;
    ::getsockname(m_listenFd, reinterpret_cast<sockaddr*>(&address), &length);
    m_nPort = ntohs(address.sin_port);
    m_wakeFd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    m_thread = std::thread(&CFakeComPortServer::Run, this);
}

// The order matters: flag, wake, join, and only then close, since the thread may still be polling
// or receiving on these descriptors until it is joined.
CFakeComPortServer::~CFakeComPortServer() {
    {
        std::lock_guard lock(m_mutex);
        m_bStop = true;
    }
    // An eventfd takes an 8-byte count. Run does not read it back, so it stays readable and ends
    // whichever poll comes next.
    const uint64_t one = 1;
    (void)!::write(m_wakeFd, &one, sizeof one);
    m_thread.join();
    for (int fd : {m_listenFd, m_clientFd, m_wakeFd})
        if (fd >= 0) ::close(fd);
}

void CFakeComPortServer::Run() {
    pollfd accept[2] = {{m_listenFd, POLLIN, 0}, {m_wakeFd, POLLIN, 0}};
    // Waits without limit for a client; the wake descriptor lets the destructor end a server
    // nobody connected to.
    if (::poll(accept, 2, -1) <= 0 || accept[1].revents) return;
    const int fd = ::accept4(m_listenFd, nullptr, nullptr, SOCK_CLOEXEC);
    {
        std::lock_guard lock(m_mutex);
        m_clientFd = fd;
    }
    // HangUp locks m_mutex itself, so the block above must have released it first.
    if (m_mode == Mode::HangUpAtOnce) {
        HangUp();
        return;
    }
    for (;;) {
        pollfd fds[2] = {{fd, POLLIN, 0}, {m_wakeFd, POLLIN, 0}};
        {
            std::lock_guard lock(m_mutex);
            // poll skips a negative descriptor, so the client's bytes stay unread in the socket
            // while the wake descriptor is still watched.
            if (m_bDeaf) fds[0].fd = -1;
        }
        if (::poll(fds, 2, m_bDeaf ? 50 : 200) < 0) return;
        if (fds[1].revents) return;
        if (!(fds[0].revents & (POLLIN | POLLHUP | POLLERR))) continue;
        uint8_t chunk[4096];
        // Receives without the lock, so that test calls are not held up. The result is 0 when the
        // client closes or after HangUp shuts the socket down, and the thread ends.
        const ssize_t got = ::recv(fd, chunk, sizeof chunk, 0);
        if (got <= 0) return;
        std::lock_guard lock(m_mutex);
        if (m_bStop || m_bHungUp) return;
        m_decoder.Feed(chunk, static_cast<size_t>(got), m_data, *this);
        // An echo is escaped again, so a data byte 0xFF goes out as two. Clearing m_data keeps
        // Data() empty and stops the next chunk from repeating this one.
        if (m_bEcho && !m_data.empty()) {
            std::string wire;
            AppendEscaped(wire, reinterpret_cast<const uint8_t*>(m_data.data()), m_data.size());
            m_data.clear();
            // send may take only part: of 10 bytes with 4 taken, the next round sends the 6 from
            // offset 4.
            for (size_t nSent = 0; nSent < wire.size();) {
                const ssize_t put =
                    ::send(fd, wire.data() + nSent, wire.size() - nSent, MSG_NOSIGNAL);
                if (put <= 0) return;
                nSent += static_cast<size_t>(put);
            }
        }
        m_changed.notify_all();
    }
}

// Records the option before looking at the mode, so a silent server still shows what the client
// asked. Refuse answers DONT and stops there; Answer agrees in both directions and follows with a
// first modem state.
void CFakeComPortServer::OnNegotiation(uint8_t nCommand, uint8_t nOption) {
    m_negotiations.push_back({nCommand, nOption});
    if (m_mode == Mode::Silent) return;
    if (nOption == OPT_COM_PORT && nCommand == WILL) {
        std::string wire;
        AppendNegotiation(wire, m_mode == Mode::Refuse ? DONT : DO, OPT_COM_PORT);
        if (m_mode == Mode::Answer) AppendNegotiation(wire, WILL, OPT_COM_PORT);
        SendLocked(wire);
        if (m_mode == Mode::Answer) {
            std::string state;
            AppendSubnegotiation(state, OPT_COM_PORT,
                                 std::string{char(comport::NOTIFY_MODEMSTATE + 100), char(0x30)});
            SendLocked(state);
        }
    }
}

// Every com port message with a payload is kept, whatever the mode; only Answer goes on to reply.
// The check for an empty payload also guarantees the sub-command byte read below.
void CFakeComPortServer::OnSubnegotiation(uint8_t nOption, std::string_view payload) {
    if (nOption != OPT_COM_PORT || payload.empty()) return;
    m_messages.emplace_back(payload);
    if (m_mode != Mode::Answer) return;
    const uint8_t nCommand = static_cast<uint8_t>(payload[0]);
    std::string value(payload.substr(1));
    // Only the DTR and RTS switches count here, so with AnswerLines(false) other SET_CONTROL
    // requests are still confirmed.
    const bool bLineSwitch = nCommand == comport::SET_CONTROL && value.size() == 1 &&
                             (value[0] == comport::DTR_ON || value[0] == comport::DTR_OFF ||
                              value[0] == comport::RTS_ON || value[0] == comport::RTS_OFF);
    if (!m_bAnswerLines && bLineSwitch) return;
    if (nCommand == comport::NOTIFY_MODEMSTATE) {
        if (!m_bAnswerLines) return;
        std::string wire;
        AppendSubnegotiation(
            wire, OPT_COM_PORT,
            std::string{char(comport::NOTIFY_MODEMSTATE + 100), char(m_nModemState)});
        SendLocked(wire);
        return;
    }
    // Settings are confirmed by returning their value under the sub-command plus 100. Anything
    // else is recorded without a reply.
    const bool bConfirms = nCommand == comport::SET_BAUDRATE || nCommand == comport::SET_DATASIZE ||
                           nCommand == comport::SET_PARITY || nCommand == comport::SET_STOPSIZE ||
                           nCommand == comport::SET_CONTROL || nCommand == comport::PURGE_DATA;
    if (!bConfirms) return;
    if (nCommand == comport::SET_BAUDRATE && m_nConfirmRate) {
        // The rate travels as four bytes, high byte first: 9600 becomes 00 00 25 80.
        const uint32_t n = htonl(m_nConfirmRate);
        value.assign(reinterpret_cast<const char*>(&n), 4);
    }
    std::string wire;
    AppendSubnegotiation(wire, OPT_COM_PORT, std::string(1, char(nCommand + 100)) + value);
    SendLocked(wire);
}

// The caller must hold m_mutex. Without a client, or after a hang-up, the bytes are dropped
// silently.
void CFakeComPortServer::SendLocked(const std::string& wire) {
    if (m_clientFd >= 0 && !m_bHungUp)
        (void)!::send(m_clientFd, wire.data(), wire.size(), MSG_NOSIGNAL);
}

void CFakeComPortServer::StopReading() {
    std::lock_guard lock(m_mutex);
    m_bDeaf = true;
}

void CFakeComPortServer::Send(const std::string& wire) {
    std::lock_guard lock(m_mutex);
    SendLocked(wire);
}

void CFakeComPortServer::SendComPort(uint8_t nCommand, const std::string& value) {
    // Later requests for the modem state are answered from the lines kept here, while the message
    // itself carries the value whole. The lock ends with this block because Send takes it again.
    if (nCommand == comport::NOTIFY_MODEMSTATE && !value.empty()) {
        std::lock_guard lock(m_mutex);
        m_nModemState = static_cast<uint8_t>(value[0]) & comport::MODEM_LINES;
    }
    std::string wire;
    AppendSubnegotiation(wire, OPT_COM_PORT, std::string(1, char(nCommand + 100)) + value);
    Send(wire);
}

void CFakeComPortServer::HangUp() {
    std::lock_guard lock(m_mutex);
    // Shuts down rather than closes, as Run may still be using the descriptor; the destructor
    // closes it after the join.
    if (m_clientFd >= 0) ::shutdown(m_clientFd, SHUT_RDWR);
    m_bHungUp = true;
}

std::string CFakeComPortServer::Data() const {
    std::lock_guard lock(m_mutex);
    return m_data;
}

std::vector<std::string> CFakeComPortServer::ComPortMessages() const {
    std::lock_guard lock(m_mutex);
    return m_messages;
}

std::vector<CFakeComPortServer::Negotiation> CFakeComPortServer::Negotiations() const {
    std::lock_guard lock(m_mutex);
    return m_negotiations;
}

// The predicate runs with m_mutex held, so it must not call the server's own locking methods.
// Returns false if it still fails after 3 s.
bool CFakeComPortServer::WaitForMessages(
    const std::function<bool(const std::vector<std::string>&)>& pred) {
    std::unique_lock lock(m_mutex);
    return m_changed.wait_for(lock, std::chrono::seconds(3), [&] { return pred(m_messages); });
}

// Counts everything since the start, not just new bytes: a caller that has taken 5 and wants 3
// more passes 8.
bool CFakeComPortServer::WaitForData(size_t nBytes) {
    std::unique_lock lock(m_mutex);
    return m_changed.wait_for(lock, std::chrono::seconds(3),
                              [&] { return m_data.size() >= nBytes; });
}

}  // namespace pelnor::test
