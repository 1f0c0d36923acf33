// The event-watch thread through the port object: events reach the notify
// target on the UI thread one set at a time, a hang-up is reported once and
// closes the port, and closing or deleting the port in any state neither
// deadlocks nor notifies.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "CommTestSupport.h"
#include "comm/CommDlg.h"
#include "comm/ErrorCodes.h"
#include "comm/PortMap.h"
#include "comm/TestDevice.h"

namespace pelnor::test {
namespace {

double ProcessCpuSeconds() {
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

class CommWatchTest : public ::testing::Test {
  protected:
    CommWatchTest() {
        m_ports.AttachDevice("test:w", m_device);
        m_ports.SetDevice(1, "test:w");
        m_port = std::make_unique<CCommDlg>(m_ports, m_ui, &m_info);
    }
    void Open() { ASSERT_EQ(m_port->Open(&m_handler), 0u); }
    bool WaitForCalls(size_t n, std::chrono::milliseconds limit = 2000ms) {
        return m_ui.PumpUntil([&] { return m_handler.calls.size() >= n; }, limit);
    }
    // Pumps for a while and tells whether anything was notified meanwhile.
    bool QuietFor(std::chrono::milliseconds span) {
        const size_t before = m_handler.calls.size();
        m_ui.PumpUntil([] { return false; }, span);
        return m_handler.calls.size() == before;
    }

    CPortMap m_ports;
    std::shared_ptr<CTestDevice> m_device = std::make_shared<CTestDevice>();
    QueueDispatcher m_ui;
    RecordingInfo m_info;
    RecordingHandler m_handler;
    std::unique_ptr<CCommDlg> m_port;
};

TEST_F(CommWatchTest, ReceivedDataIsNotifiedWithThePortHandleAndRefreshesTheLamps) {
    Open();
    const int nLampsAtOpen = m_info.nLampsShown;
    ASSERT_TRUE(m_device->Receive("A"));
    ASSERT_TRUE(WaitForCalls(1));
    EXPECT_EQ(m_handler.calls[0].hPort, m_port->PortHandle());
    EXPECT_EQ(m_handler.calls[0].dwEvents, EV_RXCHAR);
    EXPECT_EQ(m_info.nLampsShown, nLampsAtOpen + 1);
}

// Also where there are no modem lines to query: a pseudo terminal's events
// must not leave the query's failure behind as the error code.
TEST_F(CommWatchTest, PortEventResetsTheErrorCodeThroughTheLampRefresh) {
    for (bool bWithoutLines : {false, true}) {
        auto device = std::make_shared<CTestDevice>();
        device->SetWithoutModemLines(bWithoutLines);
        m_ports.AttachDevice("test:err", device);
        m_ports.SetDevice(2, "test:err");
        CCommDlg port(m_ports, m_ui, &m_info);
        port.m_nPort = 2;
        RecordingHandler handler;
        ASSERT_EQ(port.Open(&handler), 0u);
        port.SetLastError(87);
        ASSERT_TRUE(device->Receive("A"));
        ASSERT_TRUE(m_ui.PumpUntil([&] { return !handler.calls.empty(); }));
        EXPECT_EQ(port.LastError(), 0u) << bWithoutLines;
    }
}

TEST_F(CommWatchTest, UnreadDataIsNotifiedOnceAndDoesNotKeepTheThreadBusy) {
    Open();
    ASSERT_TRUE(m_device->Receive("unread"));
    ASSERT_TRUE(WaitForCalls(1));
    const double cpuBefore = ProcessCpuSeconds();
    EXPECT_TRUE(QuietFor(300ms));
    EXPECT_LT(ProcessCpuSeconds() - cpuBefore, 0.05);
    // New data while the old still waits is a new event.
    ASSERT_TRUE(m_device->Receive("more"));
    ASSERT_TRUE(WaitForCalls(2));
    EXPECT_EQ(m_handler.calls[1].dwEvents, EV_RXCHAR);
}

TEST_F(CommWatchTest, ThreadWaitsForEachNotificationToBeHandled) {
    Open();
    ASSERT_TRUE(m_device->Receive("1"));
    // While one notification waits on the UI side, later events are not posted.
    for (int i = 0; i < 100 && m_ui.Pending() == 0; ++i) std::this_thread::sleep_for(1ms);
    ASSERT_EQ(m_ui.Pending(), 1u);
    ASSERT_TRUE(m_device->Receive("2"));
    m_device->RaiseLineErrors(CE_FRAME);
    std::this_thread::sleep_for(50ms);
    EXPECT_EQ(m_ui.Pending(), 1u);
    ASSERT_TRUE(WaitForCalls(2));
    EXPECT_EQ(m_handler.calls[1].dwEvents & (EV_RXCHAR | EV_ERR), EV_RXCHAR | EV_ERR);
}

// A second error that arrives while the first is being handled is taken by
// that handling's ClearError; it is not announced again with nothing to report.
TEST_F(CommWatchTest, ErrorsTakenByClearErrorAreNotAnnouncedAgain) {
    Open();
    uint32_t dwTaken = 0;
    m_handler.onNotify = [&](const Notification& call) {
        uint32_t dwErrors = 0;
        if (call.dwEvents & EV_ERR) {
            ASSERT_EQ(m_port->ClearError(&dwErrors), 0u);
        }
        dwTaken |= dwErrors;
    };
    m_device->RaiseLineErrors(CE_FRAME);
    for (int i = 0; i < 200 && m_ui.Pending() == 0; ++i) std::this_thread::sleep_for(1ms);
    ASSERT_EQ(m_ui.Pending(), 1u);
    m_device->RaiseLineErrors(CE_RXPARITY);
    ASSERT_TRUE(WaitForCalls(1));
    EXPECT_EQ(dwTaken, CE_FRAME | CE_RXPARITY);
    EXPECT_TRUE(QuietFor(150ms));
    // A later error is announced as before.
    m_device->RaiseLineErrors(CE_BREAK);
    ASSERT_TRUE(WaitForCalls(2));
    EXPECT_EQ(m_handler.calls[1].dwEvents, EV_ERR);
    EXPECT_EQ(dwTaken, CE_FRAME | CE_RXPARITY | CE_BREAK);
}

struct LineEventCase {
    const char* name;
    std::function<void(CTestDevice&)> act;
    uint32_t dwMask;
};

TEST_F(CommWatchTest, ModemChangesAndLineErrorsAreNotified) {
    const LineEventCase cases[] = {
        {"CTS drops", [](CTestDevice& d) { d.SetModemLines(MS_DSR_ON | MS_RLSD_ON); }, EV_CTS},
        {"DSR drops", [](CTestDevice& d) { d.SetModemLines(MS_CTS_ON | MS_RLSD_ON); }, EV_DSR},
        {"both drop", [](CTestDevice& d) { d.SetModemLines(MS_RLSD_ON); }, EV_CTS | EV_DSR},
        {"ring only",
         [](CTestDevice& d) { d.SetModemLines(MS_CTS_ON | MS_DSR_ON | MS_RLSD_ON | MS_RING_ON); },
         0},
        {"framing error", [](CTestDevice& d) { d.RaiseLineErrors(CE_FRAME); }, EV_ERR},
        {"break", [](CTestDevice& d) { d.RaiseLineErrors(CE_BREAK); }, EV_ERR},
    };
    for (const LineEventCase& c : cases) {
        auto device = std::make_shared<CTestDevice>();
        m_ports.AttachDevice("test:lines", device);
        m_ports.SetDevice(2, "test:lines");
        CCommDlg port(m_ports, m_ui, &m_info);
        port.m_nPort = 2;
        RecordingHandler handler;
        ASSERT_EQ(port.Open(&handler), 0u) << c.name;
        c.act(*device);
        if (c.dwMask == 0) {
            m_ui.PumpUntil([] { return false; }, 50ms);
            EXPECT_TRUE(handler.calls.empty()) << c.name;
            continue;
        }
        ASSERT_TRUE(m_ui.PumpUntil([&] { return !handler.calls.empty(); })) << c.name;
        EXPECT_EQ(handler.calls[0].dwEvents, c.dwMask) << c.name;
    }
}

// Some drivers answer the counter query with EINVAL or ENOTTY once the port is
// open: that is a device without counters, not one that failed. Any other
// error is a failure of the device.
TEST_F(CommWatchTest, CounterQueryErrorsOtherThanNoCountersAreDeviceFailures) {
    class CCountersFailLater : public CTestDevice {
      public:
        int GetCounters(LineCounters& counters) override {
            const int err = CTestDevice::GetCounters(counters);
            return err ? err : nErrno.load();
        }
        std::atomic<int> nErrno{0};
    };
    const struct {
        int nErrno;
        bool bFailure;
    } cases[] = {{EINVAL, false}, {ENOTTY, false}, {EIO, true}, {ENXIO, true}};
    for (const auto& c : cases) {
        auto device = std::make_shared<CCountersFailLater>();
        m_ports.AttachDevice("test:counters", device);
        m_ports.SetDevice(2, "test:counters");
        CCommDlg port(m_ports, m_ui, &m_info);
        port.m_nPort = 2;
        RecordingHandler handler;
        ASSERT_EQ(port.Open(&handler), 0u) << c.nErrno;
        device->nErrno = c.nErrno;
        device->SetModemLines(MS_DSR_ON | MS_RLSD_ON);  // wakes the thread to sample
        if (c.bFailure) {
            ASSERT_TRUE(m_ui.PumpUntil([&] { return !handler.calls.empty(); })) << c.nErrno;
            EXPECT_EQ(handler.calls[0].hPort, 0u) << c.nErrno;
            EXPECT_FALSE(port.IsOpen()) << c.nErrno;
            continue;
        }
        // Still watched: data that arrives later is notified.
        ASSERT_TRUE(device->Receive("x"));
        ASSERT_TRUE(m_ui.PumpUntil([&] {
            for (const Notification& call : handler.calls)
                if (call.dwEvents & EV_RXCHAR) return true;
            return false;
        })) << c.nErrno;
        for (const Notification& call : handler.calls) EXPECT_NE(call.hPort, 0u) << c.nErrno;
        EXPECT_TRUE(port.IsOpen()) << c.nErrno;
    }
}

// A hang-up seen first on the descriptor a write would wait on (epoll reports
// it there unasked) is not room for output: no EV_TXEMPTY that nobody asked for.
TEST_F(CommWatchTest, HangUpOnTheWriteDescriptorIsNotRoomForOutput) {
    class CWriteHungUp : public CTestDevice {
      public:
        CWriteHungUp() {
            if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, m_fds) == 0) ::close(m_fds[1]);
        }
        ~CWriteHungUp() override { ::close(m_fds[0]); }
        int WriteWaitFd() const override { return m_fds[0]; }

      private:
        int m_fds[2] = {-1, -1};
    };
    auto device = std::make_shared<CWriteHungUp>();
    ASSERT_GE(device->WriteWaitFd(), 0);
    m_ports.AttachDevice("test:hungup", device);
    m_ports.SetDevice(2, "test:hungup");
    CCommDlg port(m_ports, m_ui, &m_info);
    port.m_nPort = 2;
    RecordingHandler handler;
    ASSERT_EQ(port.Open(&handler), 0u);
    m_ui.PumpUntil([] { return false; }, 200ms);
    for (const Notification& call : handler.calls) EXPECT_EQ(call.dwEvents & EV_TXEMPTY, 0u);
    ASSERT_TRUE(device->Receive("x"));  // still watched
    ASSERT_TRUE(m_ui.PumpUntil(
        [&] { return !handler.calls.empty() && (handler.calls.back().dwEvents & EV_RXCHAR); }));
    for (const Notification& call : handler.calls) EXPECT_EQ(call.dwEvents & EV_TXEMPTY, 0u);
}

TEST_F(CommWatchTest, LampsFollowTheLinesAfterAnEvent) {
    Open();
    m_device->SetModemLines(MS_DSR_ON | MS_RING_ON);
    ASSERT_TRUE(WaitForCalls(1));
    EXPECT_EQ(m_info.dwLamps, MS_DSR_ON | MS_RING_ON);
}

TEST_F(CommWatchTest, HangUpIsReportedOnceAsAFailedWaitAndClosesThePort) {
    Open();
    bool bClosedWhenTold = false;
    m_handler.onNotify = [&](const Notification& call) {
        if (call.hPort == 0) bClosedWhenTold = !m_port->IsOpen();
    };
    m_device->HangUp();
    ASSERT_TRUE(WaitForCalls(1));  // how soon is a figure of comm_bench
    EXPECT_EQ(m_handler.calls[0].hPort, 0u);
    EXPECT_EQ(m_handler.calls[0].dwCode, ERROR_IO_DEVICE);
    EXPECT_TRUE(bClosedWhenTold);
    EXPECT_FALSE(m_device->IsOpen());
    EXPECT_TRUE(QuietFor(100ms));
    EXPECT_EQ(m_handler.calls.size(), 1u);
}

TEST_F(CommWatchTest, CloseWhileTheThreadWaitsEndsItWithoutNotification) {
    Open();
    std::this_thread::sleep_for(20ms);
    // The thread waits without a timeout: a Close that failed to wake it would hang.
    const auto start = std::chrono::steady_clock::now();
    m_port->Close();
    EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);
    EXPECT_FALSE(m_device->IsOpen());
    EXPECT_TRUE(QuietFor(50ms));
}

TEST_F(CommWatchTest, CloseWithANotificationInFlightDropsIt) {
    Open();
    ASSERT_TRUE(m_device->Receive("x"));
    for (int i = 0; i < 1000 && m_ui.Pending() == 0; ++i) std::this_thread::sleep_for(1ms);
    ASSERT_EQ(m_ui.Pending(), 1u);
    m_port->Close();  // the thread waits in the hop: Close must release it
    EXPECT_TRUE(QuietFor(50ms));
    // A new open gets a new handle; the old notification stays dropped.
    Open();
    ASSERT_TRUE(m_device->Receive("y"));
    ASSERT_TRUE(WaitForCalls(1));
    EXPECT_EQ(m_handler.calls[0].hPort, m_port->PortHandle());
}

TEST_F(CommWatchTest, DeletingThePortWithANotificationInFlightDropsIt) {
    Open();
    ASSERT_TRUE(m_device->Receive("x"));
    for (int i = 0; i < 1000 && m_ui.Pending() == 0; ++i) std::this_thread::sleep_for(1ms);
    m_port.reset();
    EXPECT_FALSE(m_device->IsOpen());
    EXPECT_TRUE(QuietFor(50ms));
}

// The main frame stops the run from inside the notification, which deletes
// the port object while its handler is on the stack.
TEST_F(CommWatchTest, HandlerMayDeleteThePortObject) {
    struct Case {
        const char* name;
        std::function<void(CTestDevice&)> act;
    };
    const Case cases[] = {
        {"events", [](CTestDevice& d) { d.Receive("x"); }},
        {"failed wait", [](CTestDevice& d) { d.HangUp(); }},
    };
    for (const Case& c : cases) {
        auto device = std::make_shared<CTestDevice>();
        m_ports.AttachDevice("test:del", device);
        m_ports.SetDevice(2, "test:del");
        auto port = std::make_unique<CCommDlg>(m_ports, m_ui, &m_info);
        port->m_nPort = 2;
        RecordingHandler handler;
        handler.onNotify = [&](const Notification&) { port.reset(); };
        ASSERT_EQ(port->Open(&handler), 0u) << c.name;
        c.act(*device);
        ASSERT_TRUE(m_ui.PumpUntil([&] { return !handler.calls.empty(); })) << c.name;
        EXPECT_EQ(port, nullptr) << c.name;
        EXPECT_FALSE(device->IsOpen()) << c.name;
        m_ui.PumpUntil([] { return false; }, 30ms);
        EXPECT_EQ(handler.calls.size(), 1u) << c.name;
    }
}

TEST_F(CommWatchTest, HandlerMayCloseThePort) {
    Open();
    m_handler.onNotify = [&](const Notification&) { m_port->Close(); };
    ASSERT_TRUE(m_device->Receive("x"));
    ASSERT_TRUE(WaitForCalls(1));
    EXPECT_FALSE(m_port->IsOpen());
    EXPECT_EQ(m_port->LastError(), 0u);  // no lamp refresh on the closed port
}

// A device on which one more byte arrives while a read takes what waits, and
// the watch thread is given the time to count the queue before the read
// returns. It keeps the line functions it was asked for.
class CArrivalDuringRead : public CTestDevice {
  public:
    std::atomic<bool> m_bArriveAtNextRead{false};

    int Read(uint8_t* pBuffer, size_t n, size_t& nRead) override {
        const int err = CTestDevice::Read(pBuffer, n, nRead);
        if (m_bArriveAtNextRead.exchange(false)) {
            std::unique_lock lock(m_mutex);
            const int nLooksBefore = m_nLooks;
            Receive("+");
            m_looked.wait_for(lock, 200ms, [&] { return m_nLooks > nLooksBefore; });
        }
        return err;
    }
    int BytesWaiting(size_t& n) override {
        {
            std::lock_guard lock(m_mutex);
            ++m_nLooks;
        }
        m_looked.notify_all();
        return CTestDevice::BytesWaiting(n);
    }
    int SetLine(uint32_t dwFunction) override {
        {
            std::lock_guard lock(m_mutex);
            m_lineFunctions.push_back(dwFunction);
        }
        return CTestDevice::SetLine(dwFunction);
    }
    std::vector<uint32_t> TakeLineFunctions() {
        std::lock_guard lock(m_mutex);
        return std::exchange(m_lineFunctions, {});
    }

  private:
    std::mutex m_mutex;
    std::condition_variable m_looked;
    int m_nLooks = 0;
    std::vector<uint32_t> m_lineFunctions;
};

// The watch thread counts the input queue for the DTR handshake while a read
// moves what waits from the device into the port object: those bytes still
// wait, and the line held down for a full queue stays down.
TEST_F(CommWatchTest, ArrivalDuringAReadCountsTheBytesTheReadIsTakingFromTheDevice) {
    auto device = std::make_shared<CArrivalDuringRead>();
    m_ports.AttachDevice("test:race", device);
    m_ports.SetDevice(2, "test:race");
    m_port->m_nPort = 2;
    m_port->m_dcb.fDtrControl = 2;
    m_port->m_dcb.fOutxCtsFlow = 0;
    m_port->m_dwInQueue = 16;
    Open();
    ASSERT_TRUE(device->Receive(std::string(14, 'q')));
    ASSERT_TRUE(WaitForCalls(1));
    ASSERT_FALSE(device->Dtr()) << "14 of 16 waiting";
    device->TakeLineFunctions();
    device->m_bArriveAtNextRead = true;
    uint8_t byte = 0;
    ASSERT_EQ(ReadCount(*m_port, 1, &byte), 1);
    ASSERT_TRUE(WaitForCalls(2));  // the watch thread is done with the arrival
    const std::vector<uint32_t> functions = device->TakeLineFunctions();
    EXPECT_EQ(std::count(functions.begin(), functions.end(), SETDTR), 0)
        << "DTR raised with 13 bytes held and 1 in the device";
    EXPECT_FALSE(device->Dtr());
    CommStat stat;
    ASSERT_EQ(m_port->ClearError(nullptr, &stat), 0u);
    EXPECT_EQ(stat.cbInQue, 14u);
}

}  // namespace
}  // namespace pelnor::test
