/*
 * Checks CTcpDevice over loopback connections: the bytes that come back, the error codes, and how
 * writing and closing behave against a slow far end. The fixture tests talk to an echo process
 * started for each test, the output test to a socat process that stops reading, and the close test
 * to a listener run by its own thread. The remaining tests start from device strings and need no
 * peer. Where there is a peer, it must be listening before Open, because the device takes its port
 * from it.
 */
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <thread>

#include "NetPeers.h"
#include "NetTestIo.h"
#include "comm/NetAddress.h"
#include "comm/NetDeviceFactory.h"
#include "comm/TcpDevice.h"

namespace pelnor {
namespace {

using test::CPeerProcess;

class TcpDeviceTest : public testing::Test {
  protected:
    // A fatal failure here makes gtest skip the test body, so no test asks a peer that did not
    // start for its address.
    void SetUp() override { ASSERT_TRUE(test::StartEchoServer(m_echo)) << m_echo.Output(); }

    CPeerProcess m_echo;
};

TEST_F(TcpDeviceTest, EveryByteComesBackUnchanged) {
    CTcpDevice device(m_echo.Address());
    ASSERT_EQ(device.Open(CommSettings{}), 0);
    const std::string block = test::AllByteValues();
    ASSERT_TRUE(test::WriteAll(device, block));
    EXPECT_EQ(test::ReadBytes(device, block.size()), block);
    // Starts at 99 so that the zero expected below must have been written by BytesWaiting.
    size_t nWaiting = 99;
    EXPECT_EQ(device.BytesWaiting(nWaiting), 0);
    EXPECT_EQ(nWaiting, 0u);
}

// No modem lines and no counters, as on a pseudo terminal; any settings open.
TEST_F(TcpDeviceTest, HasNoModemLinesAndKeepsTheSettings) {
    CTcpDevice device(m_echo.Address());
    CommSettings settings;
    settings.BaudRate = 14400;
    settings.ByteSize = 5;
    settings.Parity = 3;
    settings.StopBits = 1;
    ASSERT_EQ(device.Open(settings), 0);
    EXPECT_EQ(device.Settings().BaudRate, 14400u);
    EXPECT_EQ(device.Settings().Parity, 3);
    uint32_t dwLines = 0;
    LineCounters counters;
    EXPECT_EQ(device.GetModemLines(dwLines), ENOTTY);
    EXPECT_EQ(device.GetCounters(counters), ENOTTY);
    EXPECT_EQ(device.SetLine(SETDTR), ENOTTY);
    EXPECT_EQ(device.StatusFd(), -1);
    EXPECT_EQ(device.StatusIntervalMs(), -1);
}

// A far end that reads nothing: once the socket and the queue are full, Write
// takes nothing more instead of buffering without end.
TEST(TcpDevice, OutputIsHeldWhenTheFarEndDoesNotRead) {
    CPeerProcess sink;
    // With -u data flows only from the socket to sleep, which never reads its input, so the pipe
    // fills and socat stops reading. Port 0 takes any free port, known only from the line that -d
    // -d makes socat log.
    ASSERT_TRUE(sink.Start({"/usr/bin/socat", "-d", "-d", "-u",
                            "TCP-LISTEN:0,bind=127.0.0.1,reuseaddr,rcvbuf=4096", "EXEC:sleep 30"},
                           "listening on AF=2 127.0.0.1:"));
    CTcpDevice device(sink.Address());
    ASSERT_EQ(device.Open(CommSettings{}), 0);
    const std::string chunk(65536, 'x');
    size_t nTotal = 0, nWritten = 0;
    // Ends at the first Write that succeeds but takes nothing. The 256 MiB cap, 4096 full chunks,
    // makes endless buffering fail the test instead of running on.
    do {
        ASSERT_EQ(
            device.Write(reinterpret_cast<const uint8_t*>(chunk.data()), chunk.size(), nWritten),
            0);
        nTotal += nWritten;
    } while (nWritten && nTotal < (256u << 20));
    EXPECT_EQ(nWritten, 0u);
    EXPECT_LT(nTotal, 64u << 20);
}

// A far end that reads slowly and talks all the while: what was written just
// before Close still reaches it whole, without the connection being reset.
TEST(TcpDevice, CloseDeliversWhatWasWrittenWhileTheFarEndTalks) {
    const int listenFd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(listenFd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ::listen(listenFd, 1);
    socklen_t length = sizeof address;
    ::getsockname(listenFd, reinterpret_cast<sockaddr*>(&address), &length);
    const size_t nTotal = 256 * 1024;
    std::atomic<size_t> nReceived{0};
    std::atomic<bool> bReset{false};
    std::thread far([&] {
        const int fd = ::accept(listenFd, nullptr, nullptr);
        std::atomic<bool> bDone{false};
        // Nothing reads this chatter on the device's side. Closing a TCP socket with unread input
        // can send a reset, which may destroy data still under way. MSG_NOSIGNAL turns a send on a
        // closed connection into an error instead of a fatal SIGPIPE.
        std::thread talk([&] {
            const char chatter[64] = {};
            while (!bDone && ::send(fd, chatter, sizeof chatter, MSG_NOSIGNAL) > 0)
                std::this_thread::sleep_for(std::chrono::microseconds(200));
        });
        char buffer[16384];
        for (;;) {
            // Zero is an orderly end, negative an error such as a reset. At 16 KiB a read, the 256
            // KiB need at least 16 reads with a pause after each, so Close runs while data is
            // outstanding.
            const ssize_t got = ::recv(fd, buffer, sizeof buffer, 0);
            if (got < 0) bReset = true;
            if (got <= 0) break;
            nReceived += static_cast<size_t>(got);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        // The talker uses fd and bDone by reference, so it is joined before either goes away.
        bDone = true;
        talk.join();
        ::close(fd);
    });
    CTcpDevice device("127.0.0.1:" + std::to_string(ntohs(address.sin_port)));
    ASSERT_EQ(device.Open(CommSettings{}), 0);
    ASSERT_TRUE(test::WriteAll(device, std::string(nTotal, 'w')));
    device.Close();
    // The reader leaves its loop only when the connection ends, so the join must follow Close;
    // after it both results are final.
    far.join();
    ::close(listenFd);
    EXPECT_EQ(nReceived.load(), nTotal);
    EXPECT_FALSE(bReset.load());
}

struct OpenFailureCase {
    const char* name;
    std::string device;
    int nError;
};
// The case is named by its name, in the test name and where its parameter is printed.
void PrintTo(const OpenFailureCase& c, std::ostream* os) {
    *os << c.name;
}

class TcpOpenFailure : public testing::TestWithParam<OpenFailureCase> {};

// The factory accepts these strings by their scheme; a bad port or host shows only as the result
// of Open.
TEST_P(TcpOpenFailure, ReportsTheCause) {
    auto device = CreateNetworkDevice(GetParam().device);
    ASSERT_NE(device, nullptr);
    EXPECT_EQ(device->Open(CommSettings{}), GetParam().nError);
    EXPECT_EQ(device->EventFd(), -1);
}

// The empty label between the two dots makes the host name invalid, so its lookup fails whatever
// names the network knows.
INSTANTIATE_TEST_SUITE_P(
    Cases, TcpOpenFailure,
    testing::Values(OpenFailureCase{"NoPort", "tcp://127.0.0.1", EINVAL},
                    OpenFailureCase{"BadPort", "TCP://127.0.0.1:http", EINVAL},
                    OpenFailureCase{"HostNotFound", "tcp://no..such.host:2217", kErrnoHostNotFound},
                    OpenFailureCase{"Rfc2217HostNotFound", "rfc2217://no..such.host:2217",
                                    kErrnoHostNotFound}),
    [](const testing::TestParamInfo<OpenFailureCase>& info) { return info.param.name; });

TEST(NetDeviceFactory, KnowsOnlyTheNetworkForms) {
    EXPECT_NE(dynamic_cast<CTcpDevice*>(CreateNetworkDevice("tcp://h:1").get()), nullptr);
    EXPECT_NE(CreateNetworkDevice("RFC2217://h:1"), nullptr);
    for (const char* other : {"loop", "/dev/ttyS0", "tcp:/h:1", "rfc2217:", "udp://h:1", ""}) {
        EXPECT_EQ(CreateNetworkDevice(other), nullptr) << other;
        EXPECT_FALSE(IsNetworkDevice(other)) << other;
    }
}

}  // namespace
}  // namespace pelnor
