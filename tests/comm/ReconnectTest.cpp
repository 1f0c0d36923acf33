// The port object when its device goes away and is waited for: a pseudo
// terminal behind a link of the test's own, its far end closed and a new one
// linked in its place. The loss is one I/O line error, the port stays open, a
// send waits and goes out once when the device is back, the sequence's lines
// are kept, and past the limit the port fails as a failed wait does.
#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>

#include "CommTestSupport.h"
#include "comm/CommDlg.h"
#include "comm/ErrorCodes.h"
#include "comm/Journal.h"
#include "comm/PortMap.h"
#include "comm/TestDevice.h"
#include "text/Cp932.h"

namespace pelnor::test {
namespace {

namespace fs = std::filesystem;

std::string ReadSome(int fd, size_t n, std::chrono::milliseconds limit = 2000ms) {
    std::string got;
    const auto end = std::chrono::steady_clock::now() + limit;
    while (got.size() < n && std::chrono::steady_clock::now() < end) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 10) <= 0) continue;
        char buffer[256];
        const ssize_t r = ::read(fd, buffer, sizeof buffer);
        if (r > 0) got.append(buffer, static_cast<size_t>(r));
    }
    return got;
}

class ReconnectTest : public ::testing::Test {
  protected:
    ReconnectTest() {
        fs::remove(m_link);
        fs::create_symlink(m_pty->Path(), m_link);
        m_ports.SetDevice(1, m_link);
        m_ports.SetReconnectMs(3000);
        m_journal = std::make_shared<CJournalWriter>();
        EXPECT_EQ(m_journal->Open(m_journalPath), 0);
        m_ports.SetJournal(m_journal);
        m_port = std::make_unique<CCommDlg>(m_ports, m_ui, nullptr);
        CommSettings& dcb = m_port->m_dcb;
        dcb.fOutxCtsFlow = dcb.fOutxDsrFlow = dcb.fDsrSensitivity = 0;
        // As the engine does: line errors are taken when they are announced.
        m_handler.onNotify = [this](const Notification& call) {
            uint32_t dwErrors = 0;
            if (call.hPort && (call.dwEvents & EV_ERR) && m_port->ClearError(&dwErrors) == 0)
                m_errors |= dwErrors;
        };
    }
    ~ReconnectTest() override {
        m_port.reset();
        fs::remove(m_link);
        ::unlink(m_journalPath.c_str());
    }
    // The far end goes, its pty with it.
    void Unplug() {
        m_pty.reset();
        fs::remove(m_link);
    }
    void PlugAnother() {
        m_pty = std::make_unique<PtyPair>();
        fs::create_symlink(m_pty->Path(), m_link);
    }
    std::vector<std::string> Notes() {
        std::vector<JournalEvent> events;
        std::string sError;
        EXPECT_EQ(ReadJournal(m_journalPath, events, sError), 0) << sError;
        std::vector<std::string> notes;
        for (const JournalEvent& e : events)
            if (e.kind == JournalKind::Note) notes.push_back(e.sText);
        return notes;
    }

    std::string m_link = ::testing::TempDir() + "/reconnect_tty." + std::to_string(getpid());
    std::string m_journalPath = m_link + ".journal";
    std::unique_ptr<PtyPair> m_pty = std::make_unique<PtyPair>();
    CPortMap m_ports;
    QueueDispatcher m_ui;
    RecordingHandler m_handler;
    std::shared_ptr<CJournalWriter> m_journal;
    std::unique_ptr<CCommDlg> m_port;
    uint32_t m_errors = 0;
};

TEST_F(ReconnectTest, ALostDeviceIsALineErrorAndASendWaitsForItsReturn) {
    ASSERT_EQ(m_port->Open(&m_handler), 0u);
    const uint8_t first[] = {'A', 'B'};
    ASSERT_EQ(m_port->Write(2, first), 0u);
    ASSERT_EQ(ReadSome(m_pty->Master(), 2), "AB");

    Unplug();
    ASSERT_TRUE(m_ui.PumpUntil([&] { return m_errors != 0; }));
    EXPECT_EQ(m_errors, CE_IOE);
    EXPECT_TRUE(m_port->IsOpen());
    EXPECT_TRUE(m_port->DeviceLost());
    ASSERT_EQ(m_handler.notes.size(), 1u);
    EXPECT_NE(cp932::ToUtf8(m_handler.notes[0]).find("【通信ポート切断】"), std::string::npos);
    uint8_t byte = 0;
    EXPECT_EQ(ReadCount(*m_port, 1, &byte), 0);  // nothing arrives, and nothing fails

    const uint8_t second[] = {'C', 'D', 'E'};
    ASSERT_EQ(m_port->StartWrite(3, second), CCommDlg::WriteState::Pending);
    PlugAnother();
    ASSERT_TRUE(m_ui.PumpUntil([&] { return !m_port->DeviceLost(); }, 3000ms));
    CCommDlg::WriteState state = CCommDlg::WriteState::Pending;
    ASSERT_TRUE(m_ui.PumpUntil([&] {
        state = m_port->ContinueWrite();
        return state != CCommDlg::WriteState::Pending;
    }));
    EXPECT_EQ(state, CCommDlg::WriteState::Done);
    // What went out before the loss is not sent again.
    EXPECT_EQ(ReadSome(m_pty->Master(), 3), "CDE");
    EXPECT_EQ(ReadSome(m_pty->Master(), 1, 100ms), "");
    ASSERT_EQ(m_handler.notes.size(), 2u);
    EXPECT_NE(cp932::ToUtf8(m_handler.notes[1]).find("【通信ポート再接続】"), std::string::npos);

    m_port->Close();
    const std::vector<std::string> notes = Notes();
    ASSERT_GE(notes.size(), 2u);
    EXPECT_EQ(notes[notes.size() - 2].rfind("port lost: ", 0), 0u) << notes[notes.size() - 2];
    EXPECT_EQ(notes.back().rfind("port back after ", 0), 0u) << notes.back();
    EXPECT_EQ(m_port->LineFailure(), 0u);
}

TEST_F(ReconnectTest, PastTheLimitThePortFailsOnce) {
    m_ports.SetReconnectMs(300);
    ASSERT_EQ(m_port->Open(&m_handler), 0u);
    const auto lostAt = std::chrono::steady_clock::now();
    Unplug();
    ASSERT_TRUE(m_ui.PumpUntil([&] { return !m_port->IsOpen(); }, 3000ms));
    EXPECT_GE(std::chrono::steady_clock::now() - lostAt, 250ms);
    size_t nFailures = 0;
    for (const Notification& call : m_handler.calls)
        if (call.hPort == 0) {
            ++nFailures;
            EXPECT_EQ(call.dwCode, ErrorCodeFromErrno(EIO));
        }
    EXPECT_EQ(nFailures, 1u);
    EXPECT_EQ(m_port->LineFailure(), ErrorCodeFromErrno(EIO));
    // A device that comes back after that is not opened by anyone.
    PlugAnother();
    m_ui.PumpUntil([] { return false; }, 300ms);
    EXPECT_FALSE(m_port->IsOpen());
}

// Closing the port while the device is waited for ends the wait at once.
TEST_F(ReconnectTest, ClosingWhileWaitingEndsTheWait) {
    ASSERT_EQ(m_port->Open(&m_handler), 0u);
    Unplug();
    ASSERT_TRUE(m_ui.PumpUntil([&] { return m_port->DeviceLost(); }));
    const auto closing = std::chrono::steady_clock::now();
    m_port->Close();
    EXPECT_LT(std::chrono::steady_clock::now() - closing, 500ms);
    EXPECT_FALSE(m_port->IsOpen());
    PlugAnother();
    m_ui.PumpUntil([] { return false; }, 200ms);
    EXPECT_FALSE(m_port->IsOpen());
}

// The device back takes DTR and RTS as the sequence left them, switches made
// while it was away included.
TEST(ReconnectLines, TheSequencesLinesArePutBack) {
    auto device = std::make_shared<CTestDevice>();
    CPortMap ports;
    ports.AttachDevice("test:a", device);
    ports.SetDevice(1, "test:a");
    ports.SetReconnectMs(3000);
    QueueDispatcher ui;
    RecordingHandler handler;
    CCommDlg port(ports, ui, nullptr);
    ASSERT_EQ(port.Open(&handler), 0u);
    ASSERT_TRUE(device->Dtr() && device->Rts());
    ASSERT_EQ(port.EscapeFunction(CLRDTR), 0u);
    device->FailOpen(ENOENT);  // unplugged: it does not open again until told
    device->HangUp();
    ASSERT_TRUE(ui.PumpUntil([&] { return port.DeviceLost(); }));
    ASSERT_EQ(port.EscapeFunction(CLRRTS), 0u);  // kept for the device's return
    EXPECT_EQ(ModemLines(port), 0);  // the far end's lines are off meanwhile
    device->FailOpen(0);
    ASSERT_TRUE(ui.PumpUntil([&] { return !port.DeviceLost(); }, 3000ms));
    EXPECT_EQ(device->OpenCount(), 2);
    EXPECT_FALSE(device->Dtr());
    EXPECT_FALSE(device->Rts());
    EXPECT_EQ(ModemLines(port), int32_t(MS_CTS_ON | MS_DSR_ON | MS_RLSD_ON));
}

}  // namespace
}  // namespace pelnor::test
