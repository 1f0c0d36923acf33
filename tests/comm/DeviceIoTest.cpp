// The one read and write rule of every device, on real descriptors: what a
// read of nothing, of a closed far end and of a bad descriptor gives.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <vector>

#include "comm/PortDevice.h"

namespace pelnor {
namespace {

struct Pipe {
    int fds[2] = {-1, -1};
    Pipe() { EXPECT_EQ(pipe2(fds, O_NONBLOCK | O_CLOEXEC), 0); }
    ~Pipe() {
        for (int fd : fds)
            if (fd >= 0) ::close(fd);
    }
    void CloseWriteEnd() {
        ::close(fds[1]);
        fds[1] = -1;
    }
};

TEST(DeviceIo, ReadsWhatWaitsNothingIsNoErrorAndAClosedFarEndIsIo) {
    Pipe p;
    uint8_t buf[8];
    size_t n = 99;
    EXPECT_EQ(ReadQueued(p.fds[0], buf, sizeof buf, n), 0);  // nothing waits
    EXPECT_EQ(n, 0u);
    size_t put = 0;
    const uint8_t bytes[] = {1, 2, 3};
    ASSERT_EQ(WriteQueued(p.fds[1], bytes, sizeof bytes, put), 0);
    EXPECT_EQ(put, 3u);
    EXPECT_EQ(ReadQueued(p.fds[0], buf, 2, n), 0);
    EXPECT_EQ(n, 2u);
    p.CloseWriteEnd();
    EXPECT_EQ(ReadQueued(p.fds[0], buf, sizeof buf, n), 0);  // the last byte first
    EXPECT_EQ(n, 1u);
    EXPECT_EQ(ReadQueued(p.fds[0], buf, sizeof buf, n), EIO);
    EXPECT_EQ(ReadQueued(-1, buf, sizeof buf, n), EBADF);
    EXPECT_EQ(WriteQueued(-1, bytes, 1, put), EBADF);
}

TEST(DeviceIo, AFullLineTakesNothingAndAReaderGoneIsItsError) {
    Pipe p;
    std::vector<uint8_t> lots(1 << 20, 0x55);
    size_t put = 0, total = 0;
    do {
        ASSERT_EQ(WriteQueued(p.fds[1], lots.data(), lots.size(), put), 0);
        total += put;
    } while (put > 0);
    EXPECT_GT(total, 0u);
    ::close(p.fds[0]);
    p.fds[0] = -1;
    // The programs ignore SIGPIPE, so that a write to a reader gone fails.
    const auto old = ::signal(SIGPIPE, SIG_IGN);
    EXPECT_EQ(WriteQueued(p.fds[1], lots.data(), 1, put), EPIPE);
    ::signal(SIGPIPE, old);
}

TEST(DeviceIo, TheStatusEventWakesItsWaiterUntilDrained) {
    CStatusEvent status;
    EXPECT_EQ(status.Fd(), -1);
    status.Signal();  // closed: nothing happens
    ASSERT_EQ(status.Open(), 0);
    pollfd fd{status.Fd(), POLLIN, 0};
    EXPECT_EQ(::poll(&fd, 1, 0), 0);
    status.Signal();
    status.Signal();
    EXPECT_EQ(::poll(&fd, 1, 0), 1);
    status.Drain();
    EXPECT_EQ(::poll(&fd, 1, 0), 0);
    status.Close();
    EXPECT_EQ(status.Fd(), -1);
}

}  // namespace
}  // namespace pelnor
