/*
 * Checks how a host-and-port text is parsed, how a TCP connect with a deadline ends, and which
 * error number an errno is turned into. Two parameterised suites run tables of cases, one for
 * parsing and one for connects that fail, and plain tests cover the rest. The connect tests use
 * loopback sockets they set up themselves, except for the deadline that is already past. Where a
 * test binds its own socket, the kernel picks the port, and the test reads it back before
 * connecting.
 */
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <vector>

#include "comm/NetAddress.h"
#include "comm/NetErrorCodes.h"

namespace pelnor {
namespace {

using namespace std::chrono_literals;

// One address text with the expected result: host and nPort count only when nError is 0, so
// refused rows carry "" and 0 as fillers.
struct ParseCase {
    const char* name;
    const char* text;
    int nError;
    const char* host;
    uint16_t nPort;
};

// GoogleTest finds this overload by argument-dependent lookup, so it has to stay in the namespace
// of ParseCase; without it a failing case would be printed as raw bytes.
void PrintTo(const ParseCase& c, std::ostream* os) {
    *os << c.name;
}

class ParseAddress : public testing::TestWithParam<ParseCase> {};

TEST_P(ParseAddress, SplitsOrRefuses) {
    const ParseCase& c = GetParam();
    NetAddress address;
    EXPECT_EQ(ParseNetAddress(c.text, address), c.nError) << c.text;
    // After a refusal the address is not looked at, so these cases do not pin down what the parser
    // leaves in it.
    if (c.nError == 0) {
        EXPECT_EQ(address.host, c.host);
        EXPECT_EQ(address.nPort, c.nPort);
    }
}

// The port rows sit on both sides of the limits: 1 and 65535 pass, 0 and 65536 are refused. An
// IPv6 host needs its brackets, which are stripped from the result: "[::1]:65535" gives "::1".
INSTANTIATE_TEST_SUITE_P(
    Cases, ParseAddress,
    testing::Values(ParseCase{"Ipv4", "127.0.0.1:2217", 0, "127.0.0.1", 2217},
                    ParseCase{"HostName", "localhost:1", 0, "localhost", 1},
                    ParseCase{"Ipv6InBrackets", "[::1]:65535", 0, "::1", 65535},
                    ParseCase{"PortZero", "host:0", EINVAL, "", 0},
                    ParseCase{"PortTooHigh", "host:65536", EINVAL, "", 0},
                    ParseCase{"PortMissing", "host:", EINVAL, "", 0},
                    ParseCase{"NoColon", "host", EINVAL, "", 0},
                    ParseCase{"HostMissing", ":2217", EINVAL, "", 0},
                    ParseCase{"PortNotANumber", "host:22x", EINVAL, "", 0},
                    ParseCase{"PortWithSign", "host:+22", EINVAL, "", 0},
                    ParseCase{"Ipv6WithoutBrackets", "::1:2217", EINVAL, "", 0},
                    ParseCase{"NoColonAfterBracket", "[::1]2217", EINVAL, "", 0},
                    ParseCase{"BracketNotClosed", "[::1:2217", EINVAL, "", 0},
                    ParseCase{"BlankInHost", "a b:1", EINVAL, "", 0},
                    ParseCase{"PathAfterPort", "host:1/x", EINVAL, "", 0},
                    ParseCase{"Empty", "", EINVAL, "", 0}),
    [](const auto& info) { return std::string(info.param.name); });

// A loopback port with nothing listening: bound, never listened on.
class ClosedPort {
  public:
    // The port stays 0 in the bind, so the kernel assigns a free one and getsockname tells which.
    // Since listen is never called, a connect to it is refused.
    ClosedPort() {
        m_fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(m_fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
        socklen_t length = sizeof address;
        ::getsockname(m_fd, reinterpret_cast<sockaddr*>(&address), &length);
        m_nPort = ntohs(address.sin_port);
    }
    // The port is reserved only while the socket is open, so the object must outlive the connect
    // that uses it.
    ~ClosedPort() { ::close(m_fd); }
    uint16_t Port() const { return m_nPort; }

  private:
    int m_fd = -1;
    uint16_t m_nPort = 0;
};

struct ConnectCase {
    const char* name;
    std::string host;  // empty: 127.0.0.1 on a port nobody listens on
    int nError;
    uint32_t dwCode;
};
// The case is named by its name, in the test name and where its parameter is printed.
void PrintTo(const ConnectCase& c, std::ostream* os) {
    *os << c.name;
}

class ConnectFailure : public testing::TestWithParam<ConnectCase> {};

// The errno of each failure and the number the log shows for it. The bad host
// has an empty label, which the resolver refuses without asking a name server.
TEST_P(ConnectFailure, GivesItsErrorAndNumber) {
    const ConnectCase& c = GetParam();
    // Built for the host-name case too, where it only supplies a valid port number.
    ClosedPort closed;
    NetAddress address{c.host.empty() ? "127.0.0.1" : c.host, closed.Port()};
    int fd = -1;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(ConnectBounded(address, start + 2s, fd), c.nError);
    EXPECT_EQ(fd, -1);
    // The deadline is 2 s away, so ending within 1 s shows that the failure itself was reported
    // and not the deadline running out.
    EXPECT_LT(std::chrono::steady_clock::now() - start, 1s);
    EXPECT_EQ(NetErrorCodeFromErrno(c.nError), c.dwCode);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ConnectFailure,
    testing::Values(ConnectCase{"Refused", "", ECONNREFUSED, ERROR_CONNECTION_REFUSED},
                    ConnectCase{"HostNotFound", "no..such.host", kErrnoHostNotFound,
                                WSAHOST_NOT_FOUND}),
    [](const testing::TestParamInfo<ConnectCase>& info) { return info.param.name; });

TEST(NetErrorCodes, OtherErrnosAreLeftToThePortTable) {
    EXPECT_EQ(NetErrorCodeFromErrno(ENETUNREACH), ERROR_NETWORK_UNREACHABLE);
    EXPECT_EQ(NetErrorCodeFromErrno(EHOSTUNREACH), ERROR_HOST_UNREACHABLE);
    // Zero means the function has no number for that errno. ETIMEDOUT is among these, although
    // ConnectBounded can return it.
    for (int nErrno : {0, EIO, ETIMEDOUT, EINVAL, ENOTTY})
        EXPECT_EQ(NetErrorCodeFromErrno(nErrno), 0u);
}

TEST(ConnectBounded, ConnectsOverIpv4AndIpv6Loopback) {
    for (const char* host : {"127.0.0.1", "::1"}) {
        const bool bV6 = std::string(host) == "::1";
        const int listenFd = ::socket(bV6 ? AF_INET6 : AF_INET, SOCK_STREAM, 0);
        // Large enough and suitably aligned for either address family; length carries the size of
        // the one in use to bind.
        sockaddr_storage storage{};
        socklen_t length = 0;
        if (bV6) {
            auto* a = reinterpret_cast<sockaddr_in6*>(&storage);
            a->sin6_family = AF_INET6;
            a->sin6_addr = in6addr_loopback;
            length = sizeof *a;
        } else {
            auto* a = reinterpret_cast<sockaddr_in*>(&storage);
            a->sin_family = AF_INET;
            a->sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            length = sizeof *a;
        }
        ASSERT_EQ(::bind(listenFd, reinterpret_cast<sockaddr*>(&storage), length), 0) << host;
        ::listen(listenFd, 1);
        ::getsockname(listenFd, reinterpret_cast<sockaddr*>(&storage), &length);
        // The kernel filled in the port in network byte order, at the place the family's own
        // structure gives it.
        const uint16_t nPort = ntohs(bV6 ? reinterpret_cast<sockaddr_in6*>(&storage)->sin6_port
                                         : reinterpret_cast<sockaddr_in*>(&storage)->sin_port);
        int fd = -1;
        // No accept is needed: the kernel completes the handshake for a listening socket and
        // queues the connection.
        EXPECT_EQ(ConnectBounded({host, nPort}, std::chrono::steady_clock::now() + 2s, fd), 0)
            << host;
        EXPECT_GE(fd, 0);
        if (fd >= 0) ::close(fd);
        ::close(listenFd);
    }
}

TEST(ConnectBounded, ADeadlineAlreadyPastTimesOut) {
    int fd = -1;
    // The expired deadline decides the result: ETIMEDOUT is expected even where nothing listens on
    // port 9 and a connect would be refused.
    EXPECT_EQ(ConnectBounded({"127.0.0.1", 9}, std::chrono::steady_clock::now() - 1s, fd),
              ETIMEDOUT);
}

}  // namespace
}  // namespace pelnor

namespace pelnor {
namespace {

// A listener whose accept queue is full drops further connection requests:
// the connect neither succeeds nor fails, and the deadline ends it.
TEST(ConnectBounded, AListenerThatNeverAnswersEndsAtTheDeadline) {
    const int listenFd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(listenFd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::listen(listenFd, 0);
    socklen_t length = sizeof address;
    ::getsockname(listenFd, reinterpret_cast<sockaddr*>(&address), &length);
    const NetAddress target{"127.0.0.1", ntohs(address.sin_port)};
    std::vector<int> fillers;
    // Nothing accepts here, so connections that complete stay in the queue and fill it. An attempt
    // that finds it already full ends after its 200 ms and leaves no descriptor to keep.
    for (int i = 0; i < 2; ++i) {
        int fd = -1;
        if (ConnectBounded(target, std::chrono::steady_clock::now() + 200ms, fd) == 0)
            fillers.push_back(fd);
    }
    int fd = -1;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(ConnectBounded(target, start + 300ms, fd), ETIMEDOUT);
    const auto took = std::chrono::steady_clock::now() - start;
    // The lower bound proves that the call really waited, with 50 ms of slack below the 300 ms
    // deadline; the upper one leaves room for a slow machine.
    EXPECT_GE(took, 250ms);
    EXPECT_LT(took, 1s);
    for (int filler : fillers) ::close(filler);
    ::close(listenFd);
}

}  // namespace
}  // namespace pelnor
