// The host's turn in the waits of an OPEN (comm/PortStop.h): given between
// the slices, only on the thread that set it, never within itself, with no
// lock of the device held; a stop asked for in a turn ends the wait at once.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <thread>
#include <vector>

#include "FakeComPortServer.h"
#include "comm/NetAddress.h"
#include "comm/PortStop.h"
#include "comm/Rfc2217Device.h"

namespace pelnor {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// A listener that never accepts, its queue full: a new connect hangs.
class FullBacklog {
  public:
    FullBacklog() {
        m_fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof a;
        ::bind(m_fd, reinterpret_cast<sockaddr*>(&a), len);
        ::listen(m_fd, 0);
        ::getsockname(m_fd, reinterpret_cast<sockaddr*>(&a), &len);
        m_target = {"127.0.0.1", ntohs(a.sin_port)};
        for (int i = 0; i < 2; ++i) {
            int fd = -1;
            if (ConnectBounded(m_target, Clock::now() + 200ms, fd) == 0) m_fillers.push_back(fd);
        }
    }
    ~FullBacklog() {
        for (int fd : m_fillers) ::close(fd);
        ::close(m_fd);
    }
    const NetAddress& Target() const { return m_target; }

  private:
    int m_fd = -1;
    NetAddress m_target;
    std::vector<int> m_fillers;
};

class PortWaitTurnTest : public testing::Test {
  protected:
    void TearDown() override {
        SetPortWaitTurn({});
        ClearPortStop();
    }
};

TEST_F(PortWaitTurnTest, AStopAskedForInATurnEndsAConnectThatHangs) {
    FullBacklog farEnd;
    int nTurns = 0;
    SetPortWaitTurn([&] {
        if (++nTurns == 3) RequestPortStop();
    });
    int fd = -1;
    const auto start = Clock::now();
    EXPECT_EQ(ConnectBounded(farEnd.Target(), start + 3s, fd), ECANCELED);
    EXPECT_LT(Clock::now() - start, 1s);
    EXPECT_EQ(nTurns, 3);  // the wait looked at the stop right after the turn
    EXPECT_EQ(fd, -1);
}

TEST_F(PortWaitTurnTest, OnlyTheThreadThatSetItGetsTurns) {
    FullBacklog farEnd;
    std::atomic<int> nTurns{0};
    SetPortWaitTurn([&] { ++nTurns; });
    std::thread other([&] {
        int fd = -1;
        EXPECT_EQ(ConnectBounded(farEnd.Target(), Clock::now() + 100ms, fd), ETIMEDOUT);
    });
    other.join();
    EXPECT_EQ(nTurns, 0);
    int fd = -1;
    EXPECT_EQ(ConnectBounded(farEnd.Target(), Clock::now() + 100ms, fd), ETIMEDOUT);
    EXPECT_GT(nTurns, 5);  // one a slice
}

TEST_F(PortWaitTurnTest, NoTurnWithinATurnAndNoneOnceTakenBack) {
    int nTurns = 0;
    SetPortWaitTurn([&] {
        ++nTurns;
        GivePortWaitTurn();  // a wait inside the host's turn
    });
    GivePortWaitTurn();
    EXPECT_EQ(nTurns, 1);
    SetPortWaitTurn({});
    GivePortWaitTurn();
    EXPECT_EQ(nTurns, 1);
}

// The negotiation with a server that accepts and never answers: the turn may
// use the device (its lock is free) and a stop in it ends the OPEN.
TEST_F(PortWaitTurnTest, ASilentComPortServerGivesTurnsWithTheDeviceFree) {
    test::CFakeComPortServer server(test::CFakeComPortServer::Mode::Silent);
    CRfc2217Device device(server.Address());
    int nTurns = 0;
    SetPortWaitTurn([&] {
        (void)device.WriteWaitFd();  // takes the device's lock
        if (++nTurns == 3) RequestPortStop();
    });
    const auto start = Clock::now();
    EXPECT_EQ(device.Open(CommSettings{}), ECANCELED);
    EXPECT_LT(Clock::now() - start, 1s);
    EXPECT_EQ(nTurns, 3);
}

}  // namespace
}  // namespace pelnor
