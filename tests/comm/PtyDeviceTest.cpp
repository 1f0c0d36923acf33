// pty:PATH: the link to the slave, what a program under test sees on it, and
// what is refused.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <thread>

#include "CommTestSupport.h"
#include "comm/CommDlg.h"
#include "comm/Journal.h"
#include "comm/PortMap.h"
#include "comm/PtyDevice.h"

namespace pelnor {
namespace {

using namespace std::chrono_literals;

// These tests play both ends of a pseudo terminal: CPtyDevice publishes a link to the slave, and
// the test opens that link as the program under test would. Each test gets a folder named after
// itself and the process id, so runs side by side do not share a link. Later tests put a CCommDlg
// over the same device through a CPortMap and pump a dispatcher by hand, since what they wait for
// arrives some time after the program acts. TearDown can only remove an empty folder, so a test
// that leaves another file there must delete it first.
class PtyDeviceTest : public ::testing::Test {
  protected:
    std::string m_dir =
        ::testing::TempDir() + "/pty_device_" +
        std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + "." +
        std::to_string(::getpid());
    // Built from m_dir, so it has to stay declared after it: members are initialized in the order
    // of declaration.
    std::string m_link = m_dir + "/ttyTEST";
    void SetUp() override { ::mkdir(m_dir.c_str(), 0755); }
    void TearDown() override {
        ::unlink(m_link.c_str());
        ::rmdir(m_dir.c_str());
    }
    // Gives an empty string when readlink fails, which covers a missing path as well as one that
    // is not a link. readlink does not terminate the text, so the length comes from its result.
    static std::string LinkTarget(const std::string& path) {
        char buf[256];
        const ssize_t n = readlink(path.c_str(), buf, sizeof buf - 1);
        return n < 0 ? "" : std::string(buf, static_cast<size_t>(n));
    }
    // The program under test: opens the link as a serial port.
    int OpenAsProgram() { return ::open(m_link.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK); }
    // Polls until n bytes are in or two seconds have passed, then returns what it has, so a
    // shortage shows up in the caller's comparison. The result can be longer than n, since each
    // read takes up to 64 bytes; surplus bytes therefore fail the comparison too.
    static std::string ReadFor(CPtyDevice& device, size_t n) {
        std::string got;
        const auto end = std::chrono::steady_clock::now() + 2s;
        while (got.size() < n && std::chrono::steady_clock::now() < end) {
            uint8_t buf[64];
            size_t nRead = 0;
            EXPECT_EQ(device.Read(buf, sizeof buf, nRead), 0);
            got.append(reinterpret_cast<char*>(buf), nRead);
            if (!nRead) std::this_thread::sleep_for(2ms);
        }
        return got;
    }
    // The program's descriptor is non-blocking, so a failed read is taken as "nothing yet" and
    // tried again. Expecting no bytes costs the full two seconds.
    static std::string ReadFd(int fd, size_t n) {
        std::string got;
        const auto end = std::chrono::steady_clock::now() + 2s;
        while (got.size() < n && std::chrono::steady_clock::now() < end) {
            char buf[64];
            const ssize_t k = ::read(fd, buf, sizeof buf);
            if (k > 0)
                got.append(buf, static_cast<size_t>(k));
            else
                std::this_thread::sleep_for(2ms);
        }
        return got;
    }
};

TEST_F(PtyDeviceTest, TheLinkLeadsTheProgramToTheSlaveAndGoesAtClose) {
    CPtyDevice device(m_link);
    ASSERT_EQ(device.Open(CommSettings{}), 0);
    EXPECT_EQ(LinkTarget(m_link), device.SlavePath());
    const int program = OpenAsProgram();
    ASSERT_GE(program, 0);
    // A NUL, a byte with the high bit set and a newline are the ones a terminal that is not raw,
    // or code that treats the data as text, would change or cut off.
    const uint8_t hello[] = {'H', 'I', 0x00, 0xFF, '\n'};
    size_t nWritten = 0;
    ASSERT_EQ(device.Write(hello, sizeof hello, nWritten), 0);
    EXPECT_EQ(nWritten, sizeof hello);
    // Raw both ways: no echo, no line editing, no CR/LF translation.
    EXPECT_EQ(ReadFd(program, 5), std::string("HI\0\xFF\n", 5));
    ASSERT_EQ(::write(program, "\r\x03ok", 4), 4);
    // Had the terminal echoed the five bytes sent earlier, the echo would stand ahead of these
    // four and the comparison would fail.
    EXPECT_EQ(ReadFor(device, 4), "\r\x03ok");
    ::close(program);
    device.Close();
    struct stat st {};
    // lstat looks at the link itself. stat follows it, and would also fail on a link left behind
    // whose slave is gone.
    EXPECT_NE(lstat(m_link.c_str(), &st), 0);
}

TEST_F(PtyDeviceTest, TheProgramClosingAndReopeningIsNoHangUp) {
    CPtyDevice device(m_link);
    ASSERT_EQ(device.Open(CommSettings{}), 0);
    // The second round covers a program that opens the link again after an earlier one has closed
    // it.
    for (int round = 0; round < 2; ++round) {
        const int program = OpenAsProgram();
        ASSERT_GE(program, 0);
        ASSERT_EQ(::write(program, "x", 1), 1);
        EXPECT_EQ(ReadFor(device, 1), "x");
        ::close(program);
        // Linux reports a hang-up on the master once the last slave descriptor is closed, and a
        // read there fails with EIO. The device must show neither, or the port would take a
        // restarted program for a lost line. A poll that times out is fine, as revents is then
        // zero.
        pollfd pfd{device.EventFd(), POLLIN, 0};
        ASSERT_GE(::poll(&pfd, 1, 50), 0);
        EXPECT_FALSE(pfd.revents & (POLLHUP | POLLERR)) << "round " << round;
        uint8_t buf[8];
        size_t nRead = 0;
        EXPECT_EQ(device.Read(buf, sizeof buf, nRead), 0);
    }
    // Bytes sent while the program is away wait for its next open.
    const uint8_t data[] = {'A', 'B'};
    size_t nWritten = 0;
    ASSERT_EQ(device.Write(data, 2, nWritten), 0);
    const int program = OpenAsProgram();
    EXPECT_EQ(ReadFd(program, 2), "AB");
    ::close(program);
}

// Each case puts something at the path and then opens the device on it. With EEXIST what was there
// must be untouched; with 0 the link must have been replaced by one to the new slave.
TEST_F(PtyDeviceTest, ThePathIsRefusedUnlessItIsFreeOrAStaleLinkOfOurs) {
    struct Case {
        const char* name;
        std::function<void(const std::string&)> make;
        int nErrno;
        bool bKept;
    };
    const Case cases[] = {
        {"a file", [](const std::string& p) { std::ofstream(p) << "keep me"; }, EEXIST, true},
        {"a link elsewhere",
         [](const std::string& p) { (void)!symlink("/etc/hostname", p.c_str()); }, EEXIST, true},
        {"a dangling link not into /dev/pts",
         [](const std::string& p) { (void)!symlink("/nonexistent/x", p.c_str()); }, EEXIST, true},
        {"a link to a live pseudo terminal",
         [](const std::string& p) {
             // Static, so the master stays open after the lambda returns. If it were closed, its
             // slave would vanish and the link would count as stale instead of live.
             static const int master = [] {
                 const int fd = posix_openpt(O_RDWR | O_NOCTTY);
                 grantpt(fd);
                 unlockpt(fd);
                 return fd;
             }();
             (void)!symlink(ptsname(master), p.c_str());
         },
         EEXIST, true},
        {"a stale link of a killed run",
         [](const std::string& p) { (void)!symlink("/dev/pts/999999", p.c_str()); }, 0, false},
    };
    for (const Case& c : cases) {
        c.make(m_link);
        const std::string before = LinkTarget(m_link);
        CPtyDevice device(m_link);
        EXPECT_EQ(device.Open(CommSettings{}), c.nErrno) << c.name;
        if (c.bKept) {
            EXPECT_EQ(LinkTarget(m_link), before) << c.name;
            // An empty target means the case made a plain file, so comparing link targets proves
            // nothing and the content is checked instead.
            if (before.empty()) {
                std::ifstream in(m_link);
                std::string text;
                std::getline(in, text);
                EXPECT_EQ(text, "keep me");
            }
        } else {
            EXPECT_EQ(LinkTarget(m_link), device.SlavePath()) << c.name;
        }
        device.Close();
        ::unlink(m_link.c_str());
    }
    // The folder of the link is not created on the way: a missing one fails the open.
    CPtyDevice noFolder(m_dir + "/missing/ttyX");
    EXPECT_EQ(noFolder.Open(CommSettings{}), ENOENT);
}

TEST_F(PtyDeviceTest, CloseLeavesALinkThatIsNoLongerOurs) {
    CPtyDevice device(m_link);
    ASSERT_EQ(device.Open(CommSettings{}), 0);
    ::unlink(m_link.c_str());
    // Stands for someone else replacing the link while the device is open. Close must not remove
    // by name alone.
    ASSERT_EQ(symlink("/etc/hostname", m_link.c_str()), 0);
    device.Close();
    EXPECT_EQ(LinkTarget(m_link), "/etc/hostname");
}

// The help tells the user how much waits for a program that has not opened
// PATH before sends time out: the figure must be what the kernel holds.
TEST_F(PtyDeviceTest, WhatWaitsForAProgramThatDoesNotReadIsWhatTheHelpSays) {
    std::ifstream page(PELNOR_HELP_DIR "/journal.html");
    const std::string html((std::istreambuf_iterator<char>(page)), {});
    const std::string mark = "たまったバイトが約 ";
    const size_t at = html.find(mark);
    // Rewording this sentence in the help page fails the test here, so the mark and the page have
    // to change together.
    ASSERT_NE(at, std::string::npos);
    const long nHelpKb = std::strtol(html.c_str() + at + mark.size(), nullptr, 10);

    CPtyDevice device(m_link);
    ASSERT_EQ(device.Open(CommSettings{}), 0);
    const std::string chunk(256, 'x');
    size_t nHeld = 0;
    // A full terminal is not an error: the write returns 0 and takes no bytes, which ends the
    // loop. nWritten starts at 1 only to enter it, and the 1 MiB cap ends the loop if the terminal
    // never fills.
    for (size_t nWritten = 1; nWritten && nHeld < 1 << 20;) {
        ASSERT_EQ(
            device.Write(reinterpret_cast<const uint8_t*>(chunk.data()), chunk.size(), nWritten),
            0);
        nHeld += nWritten;
    }
    // "About": within half the figure either way.
    EXPECT_GT(nHeld, size_t(nHelpKb) * 1024 / 2) << nHelpKb << " KB in the help";
    // With a figure of 4 in the help, the count would have to lie between 2048 and 6144 bytes,
    // both ends excluded.
    EXPECT_LT(nHeld, size_t(nHelpKb) * 1024 * 3 / 2) << nHelpKb << " KB in the help";
}

TEST_F(PtyDeviceTest, LinksOfOpenDevicesCanBeRemovedFromASignalHandler) {
    CPtyDevice device(m_link);
    ASSERT_EQ(device.Open(CommSettings{}), 0);
    // Called directly, with no signal raised. The device is still open, so the Close below meets a
    // link that is already gone.
    RemovePtyLinksNow();
    struct stat st {};
    EXPECT_NE(lstat(m_link.c_str(), &st), 0);
    device.Close();
}

TEST_F(PtyDeviceTest, NoModemLinesAndTheProgramsSettingsAreSeen) {
    CPtyDevice device(m_link);
    CommSettings dcb;
    dcb.BaudRate = 19200;
    dcb.Parity = 2;  // a pseudo terminal has no frame: accepted
    ASSERT_EQ(device.Open(dcb), 0);
    uint32_t dwLines = 0;
    LineCounters counters;
    // ENOTTY tells the caller that the lines do not exist, as opposed to lines that are all off.
    EXPECT_EQ(device.GetModemLines(dwLines), ENOTTY);
    EXPECT_EQ(device.SetLine(SETDTR), ENOTTY);
    EXPECT_EQ(device.GetCounters(counters), ENOTTY);

    CommSettings seen;
    ASSERT_TRUE(device.PeerSettings(seen));
    EXPECT_EQ(seen.BaudRate, 19200u);  // until the program sets its own
    const int program = OpenAsProgram();
    termios tio{};
    ASSERT_EQ(tcgetattr(program, &tio), 0);
    cfmakeraw(&tio);
    cfsetspeed(&tio, B57600);
    tio.c_cflag |= CSTOPB | CRTSCTS;
    ASSERT_EQ(tcsetattr(program, TCSANOW, &tio), 0);
    ASSERT_TRUE(device.PeerSettings(seen));
    EXPECT_EQ(seen.BaudRate, 57600u);
    // A code, not a count: CSTOPB reads back as 2, and its absence as 0, as the next test expects.
    EXPECT_EQ(seen.StopBits, 2);
    // cfmakeraw chose the eight data bits.
    EXPECT_EQ(seen.ByteSize, 8);
    EXPECT_EQ(seen.fOutxCtsFlow, 1u);
    ::close(program);
}

// The communication-information window shows the settings the program chose,
// once the port hears from it.
TEST_F(PtyDeviceTest, TheInformationWindowShowsTheProgramsSettings) {
    CPortMap ports;
    ports.SetDevice(1, "pty:" + m_link);
    test::QueueDispatcher ui;
    test::RecordingHandler handler;
    test::RecordingInfo info;
    CCommDlg port(ports, ui, &info);
    port.m_dcb.BaudRate = 9600;
    ASSERT_EQ(port.Open(&handler), 0u);
    EXPECT_EQ(info.shown.BaudRate, 9600u);  // the sequence's own, at the open
    const int program = OpenAsProgram();
    termios tio{};
    ASSERT_EQ(tcgetattr(program, &tio), 0);
    cfmakeraw(&tio);
    cfsetspeed(&tio, B115200);
    ASSERT_EQ(tcsetattr(program, TCSANOW, &tio), 0);
    // Sent after the settings are in place, so the port cannot hear from the program while the old
    // speed still holds.
    ASSERT_EQ(::write(program, "!", 1), 1);
    ASSERT_TRUE(ui.PumpUntil([&] { return info.shown.BaudRate == 115200; }));
    EXPECT_EQ(info.nShownPort, 1);
    EXPECT_EQ(info.shown.ByteSize, 8);
    EXPECT_EQ(info.shown.StopBits, 0);
    ::close(program);
}

// XOUT_CTRL(1) on a pseudo terminal holds the sends while the program under
// test has sent XOFF and lets them go at XON, as a tty's driver does; the two
// characters are the driver's, not data. Without it they are data like any other.
TEST_F(PtyDeviceTest, TheProgramsXoffHoldsTheSendsUntilItsXon) {
    for (const bool bSoftFlow : {true, false}) {
        SCOPED_TRACE(bSoftFlow ? "XOUT_CTRL(1)" : "XOUT_CTRL(0)");
        CPortMap ports;
        ports.SetDevice(1, "pty:" + m_link);
        test::QueueDispatcher ui;
        test::RecordingHandler handler;
        CCommDlg port(ports, ui, nullptr);
        // With CTS and DSR out of play, only the XOFF can hold the send.
        port.m_dcb.fOutxCtsFlow = port.m_dcb.fOutxDsrFlow = port.m_dcb.fDsrSensitivity = 0;
        port.m_dcb.fOutX = bSoftFlow;
        port.m_dcb.XonChar = 0x11;
        port.m_dcb.XoffChar = 0x13;
        ASSERT_EQ(port.Open(&handler), 0u);
        const int program = OpenAsProgram();
        ASSERT_GE(program, 0);
        // The literal is split because "\x13b" would be read as a single hex escape that swallows
        // the b.
        ASSERT_EQ(::write(program,
                          "a\x13"
                          "b",
                          3),
                  3);
        // The XOFF must have arrived before the write starts, or the bytes would go out unheld.
        ASSERT_TRUE(port.WaitForInput(2000000));

        const uint8_t data[] = {'X', 'Y', 'Z'};
        const CCommDlg::WriteState state = port.StartWrite(3, data);
        if (!bSoftFlow) {
            EXPECT_EQ(state, CCommDlg::WriteState::Done);
            EXPECT_EQ(ReadFd(program, 3), "XYZ");
            uint8_t got[8] = {};
            ASSERT_TRUE(ui.PumpUntil([&] { return port.WaitForInput(0); }));
            // Without flow control the 0x13 is handed over as data, hence three bytes here against
            // two in the other round.
            EXPECT_EQ(test::ReadCount(port, sizeof got, got), 3);
            EXPECT_EQ(std::string(reinterpret_cast<char*>(got), 3),
                      "a\x13"
                      "b");
            ::close(program);
            continue;
        }
        ASSERT_EQ(state, CCommDlg::WriteState::Pending);
        port.NotifyWhenWritable();
        // Gives a wrongly released send time to show itself before the state is checked again.
        ui.Pump(100ms);
        EXPECT_EQ(port.ContinueWrite(), CCommDlg::WriteState::Pending);
        EXPECT_EQ(ReadFd(program, 1), "");  // held: nothing reaches the program

        // The XON comes as data does: its arrival wakes the held send.
        handler.calls.clear();
        ASSERT_EQ(::write(program, "\x11", 1), 1);
        // The calls were cleared just before the XON, so an earlier EV_TXEMPTY cannot satisfy this
        // wait. The event only wakes the sender, which then calls ContinueWrite to learn that the
        // send is done.
        ASSERT_TRUE(ui.PumpUntil([&] {
            for (const auto& call : handler.calls)
                if (call.dwEvents & EV_TXEMPTY) return true;
            return false;
        }));
        EXPECT_EQ(port.ContinueWrite(), CCommDlg::WriteState::Done);
        EXPECT_EQ(ReadFd(program, 3), "XYZ");
        uint8_t got[8] = {};
        EXPECT_EQ(test::ReadCount(port, sizeof got, got), 2);  // the data without XOFF and XON
        EXPECT_EQ(std::string(reinterpret_cast<char*>(got), 2), "ab");
        ::close(program);
    }
}

// The settings the program under test chooses are journaled as it chooses
// them: a program that only listens leaves them too, and one that sends at
// once has them before its first bytes.
TEST_F(PtyDeviceTest, TheProgramsSettingsAreJournaledAsTheyChange) {
    // Lies in the test's folder, so it is deleted at the end of the test; otherwise TearDown could
    // not remove the folder.
    const std::string path = m_dir + "/settings.journal";
    CPortMap ports;
    ports.SetDevice(1, "pty:" + m_link);
    auto journal = std::make_shared<CJournalWriter>();
    ASSERT_EQ(journal->Open(path), 0);
    ports.SetJournal(journal);
    test::QueueDispatcher ui;
    test::RecordingHandler handler;
    {
        // The inner scope destroys the port before the journal is closed and read back.
        CCommDlg port(ports, ui, nullptr);
        ASSERT_EQ(port.Open(&handler), 0u);
        const int program = OpenAsProgram();
        termios tio{};
        ASSERT_EQ(tcgetattr(program, &tio), 0);
        cfmakeraw(&tio);
        cfsetspeed(&tio, B115200);
        ASSERT_EQ(tcsetattr(program, TCSANOW, &tio), 0);
        // Flushes first, so that events still held by the writer are in the file when it is
        // searched.
        auto noted = [&](const std::string& text) {
            journal->Flush();
            std::ifstream in(path);
            const std::string all((std::istreambuf_iterator<char>(in)), {});
            return all.find(text) != std::string::npos;
        };
        // The program only listens.
        EXPECT_TRUE(ui.PumpUntil([&] { return noted("far end settings: 115200 8N1"); }));

        // The new speed and the byte follow each other without a wait, which is the case where the
        // note could land behind the received data.
        cfsetspeed(&tio, B38400);
        ASSERT_EQ(tcsetattr(program, TCSANOW, &tio), 0);
        ASSERT_EQ(::write(program, "!", 1), 1);
        ASSERT_TRUE(ui.PumpUntil([&] { return port.WaitForInput(0); }));
        ui.Pump(50ms);
        uint8_t got[4];
        // Received bytes are journaled as they are handed out, so this read is what puts the Rx
        // event in the file.
        ASSERT_EQ(test::ReadCount(port, sizeof got, got), 1);
        ::close(program);
    }
    ASSERT_EQ(journal->Close(), 0);
    std::vector<JournalEvent> events;
    std::string sError;
    ASSERT_EQ(ReadJournal(path, events, sError), 0) << sError;
    int nNoteAt = -1, nRxAt = -1;
    for (size_t i = 0; i < events.size(); ++i) {
        if (events[i].sText.starts_with("far end settings: 38400")) nNoteAt = static_cast<int>(i);
        if (events[i].kind == JournalKind::Rx) nRxAt = static_cast<int>(i);
    }
    // Needed beside the comparison below: a note that was never found leaves -1, which would pass
    // as "before" the received byte.
    EXPECT_GE(nNoteAt, 0);
    EXPECT_LT(nNoteAt, nRxAt);
    ::unlink(path.c_str());
}

}  // namespace
}  // namespace pelnor
