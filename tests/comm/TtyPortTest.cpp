// The port object on a real tty: the slave of a pseudo-terminal pair, with the
// test on the master. Settings are read back from the master side.
// Purge, hang-up and closed-device errors, alike on every device, are in
// tests/net/DeviceContractTest.cpp.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include "CommTestSupport.h"
#include "comm/CommDlg.h"
#include "comm/ErrorCodes.h"
#include "comm/PortMap.h"
#include "comm/Termios2Rate.h"

namespace pelnor::test {
namespace {

class TtyPortTest : public ::testing::Test {
  protected:
    TtyPortTest() {
        m_ports.SetDevice(1, m_pty.Path());
        m_port = std::make_unique<CCommDlg>(m_ports, m_ui, &m_info);
    }
    termios MasterTermios() {
        termios tio{};
        EXPECT_EQ(tcgetattr(m_pty.Master(), &tio), 0);
        return tio;
    }
    std::string ReadMaster(size_t nWanted) {
        std::string text;
        while (text.size() < nWanted) {
            pollfd fd{m_pty.Master(), POLLIN, 0};
            if (poll(&fd, 1, 1000) <= 0) break;
            char buffer[4096];
            const ssize_t got = ::read(m_pty.Master(), buffer, sizeof buffer);
            if (got <= 0) break;
            text.append(buffer, static_cast<size_t>(got));
        }
        return text;
    }
    std::string ReadPort(size_t nWanted) {
        std::string text;
        const auto end = std::chrono::steady_clock::now() + 1s;
        uint8_t buffer[256];
        while (text.size() < nWanted && std::chrono::steady_clock::now() < end) {
            uint32_t n = 0;
            if (m_port->Read(sizeof buffer, buffer, n) != 0) break;
            text.append(reinterpret_cast<char*>(buffer), n);
            if (n == 0) std::this_thread::sleep_for(1ms);
        }
        return text;
    }

    PtyPair m_pty;
    CPortMap m_ports;
    QueueDispatcher m_ui;
    RecordingInfo m_info;
    RecordingHandler m_handler;
    // Declared last and so destroyed first, while the map, dispatcher, info and handler it was
    // given still exist.
    std::unique_ptr<CCommDlg> m_port;
};

TEST_F(TtyPortTest, OpensRawAndNonBlocking) {
    ASSERT_FALSE(m_pty.Path().empty());
    ASSERT_EQ(m_port->Open(&m_handler), 0u);
    const termios tio = MasterTermios();
    EXPECT_EQ(tio.c_lflag & (ICANON | ECHO | ISIG | IEXTEN), 0u);
    EXPECT_EQ(tio.c_oflag & OPOST, 0u);
    EXPECT_EQ(tio.c_iflag & (ICRNL | INLCR | IGNCR | ISTRIP | IXON | IXOFF), 0u);
    EXPECT_EQ(tio.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
    EXPECT_EQ(tio.c_cflag & (PARENB | CSTOPB), 0u);
    EXPECT_NE(tio.c_cflag & CREAD, 0u);
    EXPECT_NE(tio.c_cflag & CLOCAL, 0u);
    // CTS output flow is on by default.
    EXPECT_NE(tio.c_cflag & CRTSCTS, 0u);
    uint32_t nRate = 0;
    ASSERT_EQ(GetTermios2Rate(m_pty.Master(), nRate), 0);
    EXPECT_EQ(nRate, 9600u);
    uint8_t buffer[4];
    EXPECT_EQ(ReadCount(*m_port, sizeof buffer, buffer), 0);  // nothing waiting: no block
}

TEST_F(TtyPortTest, EveryRateOfTheBaudStatementReachesTheLine) {
    for (uint32_t nRate : {110u, 300u, 600u, 1200u, 2400u, 4800u, 9600u, 14400u, 19200u, 38400u,
                           56000u, 57600u, 115200u, 128000u, 256000u}) {
        CCommDlg port(m_ports, m_ui, nullptr);
        port.m_dcb.BaudRate = nRate;
        ASSERT_EQ(port.Open(&m_handler), 0u) << nRate;
        uint32_t nApplied = 0;
        ASSERT_EQ(GetTermios2Rate(m_pty.Master(), nApplied), 0);
        EXPECT_EQ(nApplied, nRate);
    }
}

TEST_F(TtyPortTest, FlowControlSettingsReachTermios) {
    struct Case {
        bool bCts, bOutX, bInX;
        uint8_t cXon, cXoff;
    };
    const Case cases[] = {
        {false, false, false, 0, 0},
        {true, true, false, 0x11, 0x13},
        {false, false, true, 0x05, 0x06},
        {false, true, true, 0x41, 0x42},
    };
    for (const Case& c : cases) {
        CCommDlg port(m_ports, m_ui, nullptr);
        port.m_dcb.fOutxCtsFlow = c.bCts;
        port.m_dcb.fOutX = c.bOutX;
        port.m_dcb.fInX = c.bInX;
        port.m_dcb.XonChar = c.cXon;
        port.m_dcb.XoffChar = c.cXoff;
        ASSERT_EQ(port.Open(&m_handler), 0u);
        const termios tio = MasterTermios();
        EXPECT_EQ((tio.c_cflag & CRTSCTS) != 0, c.bCts);
        EXPECT_EQ((tio.c_iflag & IXON) != 0, c.bOutX);
        EXPECT_EQ((tio.c_iflag & IXOFF) != 0, c.bInX);
        EXPECT_EQ(tio.c_cc[VSTART], c.cXon);
        EXPECT_EQ(tio.c_cc[VSTOP], c.cXoff);
    }
}

// Pseudo terminals keep CS8 and drop PARENB: what they cannot do fails the open
// with 87 instead of running with another frame format.
TEST_F(TtyPortTest, FrameFormatsThePseudoTerminalRefusesFailTheOpen) {
    struct Case {
        uint8_t nSize, nParity, nStop;
    };
    const Case cases[] = {{7, 0, 0}, {8, 1, 0}, {8, 2, 0}, {8, 3, 0},
                          {8, 4, 0}, {8, 0, 1}, {6, 0, 1}};
    for (const Case& c : cases) {
        CCommDlg port(m_ports, m_ui, nullptr);
        port.m_dcb.ByteSize = c.nSize;
        port.m_dcb.Parity = c.nParity;
        port.m_dcb.StopBits = c.nStop;
        EXPECT_EQ(port.Open(&m_handler), ERROR_INVALID_PARAMETER)
            << int(c.nSize) << int(c.nParity) << int(c.nStop);
        EXPECT_FALSE(port.IsOpen());
    }
    // Two stop bits are a format the pair keeps.
    m_port->m_dcb.StopBits = 2;
    ASSERT_EQ(m_port->Open(&m_handler), 0u);
    EXPECT_NE(MasterTermios().c_cflag & CSTOPB, 0u);
}

TEST_F(TtyPortTest, SecondOpenerIsRefusedUntilThePortCloses) {
    ASSERT_EQ(m_port->Open(&m_handler), 0u);
    CCommDlg other(m_ports, m_ui, nullptr);
    EXPECT_EQ(other.Open(&m_handler), ERROR_ACCESS_DENIED);
    EXPECT_FALSE(other.LastOpenWasPermissionDenied());
    m_port->Close();
    EXPECT_EQ(other.Open(&m_handler), 0u);
}

TEST_F(TtyPortTest, BytesPassBothWaysUnchanged) {
    m_port->m_dcb.fOutxCtsFlow = 0;
    ASSERT_EQ(m_port->Open(&m_handler), 0u);
    std::string all;
    for (int i = 0; i < 256; ++i) all.push_back(static_cast<char>(i));
    ASSERT_EQ(m_port->Write(static_cast<uint32_t>(all.size()),
                            reinterpret_cast<const uint8_t*>(all.data())),
              0u);
    EXPECT_EQ(ReadMaster(all.size()), all);
    ASSERT_EQ(::write(m_pty.Master(), all.data(), all.size()), static_cast<ssize_t>(all.size()));
    EXPECT_EQ(ReadPort(all.size()), all);
}

TEST_F(TtyPortTest, LargeWriteWaitsForTheFarEndToRead) {
    ASSERT_EQ(m_port->Open(&m_handler), 0u);
    const std::string block(256 * 1024, 'b');
    std::string received;
    std::thread reader([&] { received = ReadMaster(block.size()); });
    EXPECT_EQ(m_port->Write(static_cast<uint32_t>(block.size()),
                            reinterpret_cast<const uint8_t*>(block.data())),
              0u);
    reader.join();
    EXPECT_EQ(received.size(), block.size());
}

TEST_F(TtyPortTest, FarEndThatNeverReadsMakesTheWriteTimeOut) {
    // A pseudo terminal takes any rate: a high one keeps the bound short.
    m_port->m_dcb.BaudRate = 100000000;
    m_port->m_dwWriteMarginMs = 100;
    ASSERT_EQ(m_port->Open(&m_handler), 0u);
    const std::string block(1024 * 1024, 'n');
    EXPECT_EQ(m_port->Write(static_cast<uint32_t>(block.size()),
                            reinterpret_cast<const uint8_t*>(block.data())),
              ERROR_TIMEOUT);
}

TEST_F(TtyPortTest, PseudoTerminalHasNoModemLines) {
    ASSERT_EQ(m_port->Open(&m_handler), 0u);
    EXPECT_EQ(m_info.nSettingsShown, 1);
    EXPECT_EQ(m_info.nLampsShown, 0);
    uint32_t dwStatus = 0;
    EXPECT_EQ(m_port->GetModemStatus(dwStatus), ERROR_INVALID_FUNCTION);
    EXPECT_EQ(m_port->EscapeFunction(SETRTS), ERROR_INVALID_FUNCTION);
}

TEST_F(TtyPortTest, ArrivalIsNotifiedAndUnreadDataIsNotNotifiedAgain) {
    ASSERT_EQ(m_port->Open(&m_handler), 0u);
    ASSERT_EQ(::write(m_pty.Master(), "a", 1), 1);
    ASSERT_TRUE(m_ui.PumpUntil([&] { return !m_handler.calls.empty(); }));
    EXPECT_EQ(m_handler.calls[0].dwEvents, EV_RXCHAR);
    m_ui.PumpUntil([] { return false; }, 100ms);
    EXPECT_EQ(m_handler.calls.size(), 1u);
    ASSERT_EQ(::write(m_pty.Master(), "b", 1), 1);
    ASSERT_TRUE(m_ui.PumpUntil([&] { return m_handler.calls.size() == 2; }));
    EXPECT_EQ(ReadPort(2), "ab");
}

// One read takes everything the tty has: what follows the control character
// a byte-by-byte reader stopped at still waits for the next reader, counts as
// waiting, and is not announced again before more arrives.
TEST_F(TtyPortTest, BytesAfterWhereTheReaderStoppedStayWaitingInOrder) {
    ASSERT_EQ(m_port->Open(&m_handler), 0u);
    ASSERT_EQ(::write(m_pty.Master(),
                      "ab\x03"
                      "cd",
                      5),
              5);
    CommStat stat;
    ASSERT_TRUE(m_ui.PumpUntil(
        [&] { return m_port->ClearError(nullptr, &stat) == 0 && stat.cbInQue == 5; }));
    std::string upToEtx;
    uint8_t byte = 0;
    while (upToEtx.size() < 5 && (upToEtx.empty() || upToEtx.back() != '\x03')) {
        ASSERT_EQ(ReadCount(*m_port, 1, &byte), 1);
        upToEtx.push_back(static_cast<char>(byte));
    }
    EXPECT_EQ(upToEtx, "ab\x03");
    ASSERT_EQ(m_port->ClearError(nullptr, &stat), 0u);
    EXPECT_EQ(stat.cbInQue, 2u);
    EXPECT_TRUE(m_port->WaitForInput(0));
    m_ui.PumpUntil([] { return false; }, 100ms);
    const size_t nCalls = m_handler.calls.size();
    m_ui.PumpUntil([] { return false; }, 100ms);
    EXPECT_EQ(m_handler.calls.size(), nCalls);
    ASSERT_EQ(::write(m_pty.Master(), "e", 1), 1);
    ASSERT_TRUE(m_ui.PumpUntil([&] { return m_handler.calls.size() > nCalls; }));
    EXPECT_EQ(ReadPort(3), "cde");
}

}  // namespace
}  // namespace pelnor::test

namespace pelnor::test {
namespace {

// A write that waits for room asks for one EV_TXEMPTY: at once while the line
// takes output, else only once the far end has read, and never unasked.
TEST_F(TtyPortTest, WritableIsNotifiedOncePerRequestWhenTheLineHasRoom) {
    ASSERT_EQ(m_port->Open(&m_handler), 0u);
    auto txEmpties = [&] {
        size_t n = 0;
        for (const Notification& c : m_handler.calls) n += (c.dwEvents & EV_TXEMPTY) ? 1 : 0;
        return n;
    };
    ASSERT_TRUE(m_port->NotifyWhenWritable());
    ASSERT_TRUE(m_ui.PumpUntil([&] { return txEmpties() == 1; }));
    m_ui.PumpUntil([] { return false; }, 100ms);
    EXPECT_EQ(txEmpties(), 1u) << "reported again without a request";

    // Fill the line's output through a second descriptor of the same tty; the
    // kernel moves written bytes on to the master side a little later, so the
    // line is full once a pause has made no room.
    const int fd = ::open(m_pty.Path().c_str(), O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    const std::string block(4096, 'x');
    size_t nQueued = 0;
    for (int nRound = 0; nRound < 100; ++nRound) {
        size_t nThisRound = 0;
        for (ssize_t n; (n = ::write(fd, block.data(), block.size())) > 0;)
            nThisRound += static_cast<size_t>(n);
        nQueued += nThisRound;
        if (nRound > 0 && nThisRound == 0) break;
        std::this_thread::sleep_for(50ms);
    }
    ::close(fd);
    ASSERT_TRUE(m_port->NotifyWhenWritable());
    m_ui.PumpUntil([] { return false; }, 200ms);
    EXPECT_EQ(txEmpties(), 1u) << "reported while the line is full";
    EXPECT_EQ(ReadMaster(nQueued).size(), nQueued);
    EXPECT_TRUE(m_ui.PumpUntil([&] { return txEmpties() == 2; }));
}

// The in-thread wait of a write in progress: it sleeps while the line is
// full, wakes once the far end reads, and wakes at once when cancelled.
TEST_F(TtyPortTest, WaitForWriteRoomSleepsUntilTheFarEndReadsOrTheWriteIsCancelled) {
    m_port->m_dwWriteMarginMs = 60000;
    ASSERT_EQ(m_port->Open(&m_handler), 0u);
    EXPECT_FALSE(m_port->WaitForWriteRoom(1000)) << "no write in progress";
    const std::string block(1024 * 1024, 'w');
    ASSERT_EQ(m_port->StartWrite(static_cast<uint32_t>(block.size()),
                                 reinterpret_cast<const uint8_t*>(block.data())),
              CCommDlg::WriteState::Pending);
    // The kernel moves bytes on to the master side a little after the write:
    // the line is full once a whole wait has made no room.
    bool bFull = false;
    for (int nRound = 0; nRound < 100 && !bFull; ++nRound) {
        bFull = !m_port->WaitForWriteRoom(50000);
        if (!bFull) {
            ASSERT_EQ(m_port->ContinueWrite(), CCommDlg::WriteState::Pending);
        }
    }
    ASSERT_TRUE(bFull);
    std::thread reader([&] { ReadMaster(4096); });
    EXPECT_TRUE(m_port->WaitForWriteRoom(2000000));
    reader.join();
    EXPECT_EQ(m_port->ContinueWrite(), CCommDlg::WriteState::Pending);
    m_port->CancelPendingWrite();
    const auto start = std::chrono::steady_clock::now();
    EXPECT_TRUE(m_port->WaitForWriteRoom(2000000));
    EXPECT_LT(std::chrono::steady_clock::now() - start, 1s);
    EXPECT_EQ(m_port->ContinueWrite(), CCommDlg::WriteState::Failed);
    EXPECT_EQ(m_port->LastError(), ERROR_IO_PENDING);
}

TEST_F(TtyPortTest, WritableRequestOnAClosedPortIsRefused) {
    EXPECT_FALSE(m_port->NotifyWhenWritable());
    ASSERT_EQ(m_port->Open(&m_handler), 0u);
    m_port->Close();
    EXPECT_FALSE(m_port->NotifyWhenWritable());
}

}  // namespace
}  // namespace pelnor::test
