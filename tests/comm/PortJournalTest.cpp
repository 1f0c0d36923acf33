// The port object writing the session journal: what each operation records,
// when it reaches the file, and a journal that cannot be written.
#include <gtest/gtest.h>
#include <unistd.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "CommTestSupport.h"
#include "FileSizeLimit.h"
#include "comm/CommDlg.h"
#include "comm/ErrorCodes.h"
#include "comm/Journal.h"
#include "comm/PortMap.h"
#include "comm/TestDevice.h"
#include "text/Cp932.h"

namespace pelnor::test {
namespace {

class PortJournalTest : public ::testing::Test {
  protected:
    PortJournalTest() {
        m_ports.AttachDevice("test:a", m_device);
        m_ports.SetDevice(1, "test:a");
        m_ports.SetDevice(2, "loop");
        m_journal = std::make_shared<CJournalWriter>();
        EXPECT_EQ(m_journal->Open(m_path), 0);
        m_ports.SetJournal(m_journal);
        m_port = std::make_unique<CCommDlg>(m_ports, m_ui, nullptr);
        m_port->SetSourceOfSends(
            [this] { return m_nLine; },
            [](int n) { return cp932::FromUtf8("SENDS(\"送信" + std::to_string(n) + "\")"); });
    }
    ~PortJournalTest() override {
        m_port.reset();
        ::unlink(m_path.c_str());
    }
    std::vector<JournalEvent> Events() {
        std::vector<JournalEvent> events;
        std::string sError;
        EXPECT_EQ(ReadJournal(m_path, events, sError), 0) << sError;
        return events;
    }
    static std::vector<std::string> Describe(const std::vector<JournalEvent>& events) {
        std::vector<std::string> out;
        for (const JournalEvent& e : events) {
            std::string text(JournalKindName(e.kind));
            if (e.kind == JournalKind::Tx || e.kind == JournalKind::Rx)
                text += " " + std::string(e.bytes.begin(), e.bytes.end());
            else if (!e.sText.empty())
                text += " " + e.sText;
            out.push_back(text);
        }
        return out;
    }
    void Write(std::string_view bytes) {
        ASSERT_EQ(m_port->Write(static_cast<uint32_t>(bytes.size()),
                                reinterpret_cast<const uint8_t*>(bytes.data())),
                  0u);
    }

    std::string m_path =
        ::testing::TempDir() + "/port_journal_" +
        std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + "." +
        std::to_string(::getpid());
    std::shared_ptr<CTestDevice> m_device = std::make_shared<CTestDevice>();
    CPortMap m_ports;
    QueueDispatcher m_ui;
    RecordingHandler m_handler;
    std::shared_ptr<CJournalWriter> m_journal;
    std::unique_ptr<CCommDlg> m_port;
    int m_nLine = 0;
};

TEST_F(PortJournalTest, EachOperationIsRecordedWithTheLineThatSentOrRead) {
    m_port->m_nPort = 2;
    ASSERT_EQ(m_port->Open(&m_handler), 0u);
    m_nLine = 3;
    Write("AB");
    Write("C");  // the same line: no second note
    m_nLine = 4;
    Write("D");
    m_nLine = 6;  // the receive statement
    ASSERT_TRUE(m_ui.PumpUntil([&] {
        uint8_t buf[8];
        uint32_t nRead = 0;
        return m_port->Read(sizeof buf, buf, nRead) == 0 && nRead > 0;
    }));
    Write("E");  // the same line, but a receive came between: the line is named again
    ASSERT_EQ(m_port->EscapeFunction(CLRDTR), 0u);
    m_port->Close();
    const std::vector<std::string> events = Describe(Events());
    ASSERT_GE(events.size(), 11u);
    EXPECT_EQ(events[0],
              "OPEN COM2 9600 8N1 cts=1 dsr=1 dtr=1 dsrsense=1 rts=1 xon=0 xoff=0 device=loop");
    EXPECT_EQ(events[1], "LINES CTS=1 DSR=1 RI=0 DCD=1");
    EXPECT_EQ(events[2], "NOTE line 4: SENDS(\"送信3\")");
    EXPECT_EQ(events[3], "TX AB");
    EXPECT_EQ(events[4], "TX C");
    EXPECT_EQ(events[5], "NOTE line 5: SENDS(\"送信4\")");
    EXPECT_EQ(events[6], "TX D");
    // A receive is the line that reads it, not the one that sent before.
    EXPECT_EQ(events[7], "NOTE line 7: SENDS(\"送信6\")");
    EXPECT_EQ(events[8].substr(0, 3), "RX ");
    EXPECT_EQ(events[9], "NOTE line 7: SENDS(\"送信6\")");
    EXPECT_EQ(events[10], "TX E");
    // DTR drives DSR and DCD on the plug: the switch, then the far end's lines.
    EXPECT_NE(std::find(events.begin(), events.end(), "LINES DTR=0"), events.end());
    EXPECT_EQ(events.back(), "CLOSE COM2");
}

TEST_F(PortJournalTest, EventsReachTheFileWhenTheCurrentTaskEnds) {
    m_port->m_nPort = 1;
    ASSERT_EQ(m_port->Open(&m_handler), 0u);
    Write("x");
    EXPECT_EQ(Events().size(), 0u);  // still the same task of the UI thread
    m_ui.Pump();
    // Handed to the journal's writer at the end of the task: OPEN, LINES, NOTE, TX.
    ASSERT_TRUE(m_ui.PumpUntil([&] { return Events().size() == 4; }));
    // As the engine does: line errors are taken when they are announced.
    m_handler.onNotify = [&](const Notification& call) {
        uint32_t dwErrors = 0;
        if (call.dwEvents & EV_ERR) m_port->ClearError(&dwErrors);
    };
    m_device->SetModemLines(MS_DSR_ON);
    m_device->RaiseLineErrors(CE_FRAME | CE_BREAK);
    ASSERT_TRUE(m_ui.PumpUntil([&] { return Events().size() >= 6; }));
    const std::vector<std::string> events = Describe(Events());
    // One event or two, depending on how fast the watch thread saw them.
    const std::set<std::string> last(events.begin() + 4, events.end());
    EXPECT_EQ(last, (std::set<std::string>{"ERROR FRAME BREAK", "LINES CTS=0 DSR=1 RI=0 DCD=0"}));
}

// Short sends held behind go out in one write when flushed, named in the
// journal by the lines they came from; what a full line did not take goes
// first with the next write; a purge of the output drops what is held.
TEST_F(PortJournalTest, HeldSendsGoOutTogetherInTheirOrderWithTheirLines) {
    m_port->m_nPort = 1;
    ASSERT_EQ(m_port->Open(&m_handler), 0u);
    const auto hold = [&](std::string_view bytes) {
        return m_port->HoldBehind(static_cast<uint32_t>(bytes.size()),
                                  reinterpret_cast<const uint8_t*>(bytes.data()));
    };
    m_nLine = 3;
    ASSERT_TRUE(hold("A"));
    ASSERT_TRUE(hold("B"));
    m_nLine = 4;
    ASSERT_TRUE(hold("C"));
    EXPECT_EQ(m_device->TakeWritten(), "");
    EXPECT_TRUE(m_port->FlushBehind());
    EXPECT_EQ(m_device->TakeWritten(), "ABC");
    EXPECT_EQ(m_device->WriteCalls(), 1);

    m_device->LimitWrites(2);
    ASSERT_TRUE(hold("XYZ"));
    EXPECT_FALSE(m_port->FlushBehind());  // the line took two bytes
    EXPECT_EQ(m_device->TakeWritten(), "XY");
    m_device->LimitWrites(SIZE_MAX);
    Write("Q");
    EXPECT_EQ(m_device->TakeWritten(), "ZQ");

    ASSERT_TRUE(hold("P"));
    ASSERT_EQ(m_port->Purge(PURGE_TXABORT | PURGE_TXCLEAR), 0u);
    EXPECT_TRUE(m_port->FlushBehind());
    m_port->Close();
    EXPECT_EQ(m_device->TakeWritten(), "");
    const std::vector<std::string> events = Describe(Events());
    const std::vector<std::string> sends(events.begin() + 2, events.end() - 1);
    EXPECT_EQ(sends, (std::vector<std::string>{"NOTE line 4: SENDS(\"送信3\")", "TX AB",
                                               "NOTE line 5: SENDS(\"送信4\")", "TX C", "TX XY",
                                               "TX Z", "TX Q"}));
}

// A held send that the device refuses is lost, as it would be in the
// driver's queue: the failure is kept for the engine and fails the next write.
TEST_F(PortJournalTest, AFailedFlushIsKeptAndFailsTheNextWrite) {
    m_port->m_nPort = 1;
    ASSERT_EQ(m_port->Open(&m_handler), 0u);
    const uint8_t byte = 'E';
    ASSERT_TRUE(m_port->HoldBehind(1, &byte));
    m_device->FailWrites(EIO);
    EXPECT_TRUE(m_port->FlushBehind());
    EXPECT_FALSE(m_port->HoldBehind(1, &byte));
    m_device->FailWrites(0);
    EXPECT_EQ(m_port->StartWrite(1, &byte), CCommDlg::WriteState::Failed);
    EXPECT_EQ(m_port->LastError(), 1117u);
    EXPECT_EQ(m_port->TakeBehindFailure(), 0u);  // reported once, by the write
    EXPECT_EQ(m_port->StartWrite(1, &byte), CCommDlg::WriteState::Done);
}

// Received bytes are recorded as the port object hands them out: those it
// read from the device along with them and then purged never reached the
// program and are not in the journal.
TEST_F(PortJournalTest, ReceivedBytesAreRecordedOnceAsTheyAreTaken) {
    m_port->m_nPort = 1;
    ASSERT_EQ(m_port->Open(&m_handler), 0u);
    ASSERT_TRUE(
        m_device->Receive("ab\x03"
                          "cd"));
    uint8_t byte = 0;
    for (int i = 0; i < 3; ++i) ASSERT_EQ(ReadCount(*m_port, 1, &byte), 1);
    ASSERT_EQ(m_port->Purge(PURGE_RXABORT | PURGE_RXCLEAR), 0u);
    m_port->Close();
    std::vector<std::string> received;
    for (const JournalEvent& e : Events())
        if (e.kind == JournalKind::Rx) received.emplace_back(e.bytes.begin(), e.bytes.end());
    EXPECT_EQ(received, (std::vector<std::string>{"a", "b", "\x03"}));
}

TEST_F(PortJournalTest, AJournalThatCannotBeWrittenEndsThePort) {
    char path[] = "/tmp/pelnor_journal_XXXXXX";
    ::close(::mkstemp(path));
    ASSERT_EQ(m_journal->Open(path), 0);
    ::unlink(path);
    m_port->m_nPort = 1;
    ASSERT_EQ(m_port->Open(&m_handler), 0u);
    {
        CFileSizeLimit full(8);
        Write("x");
        ASSERT_TRUE(m_ui.PumpUntil([&] { return !m_port->IsOpen(); }));
    }
    ASSERT_EQ(m_handler.calls.size(), 1u);
    EXPECT_EQ(m_handler.calls[0].hPort, 0u);
    EXPECT_EQ(m_handler.calls[0].dwCode, ErrorCodeFromErrno(EFBIG));
    EXPECT_EQ(m_journal->Error(), EFBIG);
}

// The OPEN line names what the open did beyond the line settings: the
// latency lowered or kept, RTS following the send by the driver's RS-485
// mode with the port's delays and polarity, or by the port's own toggling
// (with a note of what that costs) where the driver has no such mode.
TEST_F(PortJournalTest, TheOpenLineNamesLatencyAndRs485) {
    PtyPair pty;
    ASSERT_FALSE(pty.Path().empty());
    const struct {
        const char* name;
        std::string device;
        int nRs485Errno;
        const char* notes;
        bool bFallbackNote;
    } cases[] = {
        {"driver", "test:a?rs485-delay-before=3,rs485-rts=low", 0, "rs485=driver ", false},
        {"no driver mode", "test:a", ENOTTY, "rs485=toggle ", true},
        {"pty", pty.Path(), 0, "latency=none rs485=toggle ", true},
        {"pty, latency kept", pty.Path() + "?latency=driver", 0, "latency=driver rs485=toggle ",
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(m_journal->Open(m_path), 0);
        m_ports.SetDevice(1, c.device);
        m_device->SetRs485Result(c.nRs485Errno);
        m_port->m_nPort = 1;
        m_port->m_dcb.fRtsControl = 3;
        m_port->m_dcb.fOutxCtsFlow = 0;
        ASSERT_EQ(m_port->Open(&m_handler), 0u);
        if (c.device.starts_with("test:")) {
            Rs485Settings taken;
            EXPECT_EQ(m_device->Rs485Enabled(taken), c.nRs485Errno == 0);
            EXPECT_EQ(m_device->TogglesRts(), c.nRs485Errno != 0);
            if (c.nRs485Errno == 0) {
                EXPECT_EQ(taken.nDelayBeforeMs, 3u);
                EXPECT_TRUE(taken.bRtsLowOnSend);
            }
        }
        m_port->Close();
        const std::vector<std::string> events = Describe(Events());
        ASSERT_GE(events.size(), 2u);
        EXPECT_EQ(events[0],
                  "OPEN COM1 9600 8N1 cts=0 dsr=1 dtr=1 dsrsense=1 rts=3 xon=0 "
                  "xoff=0 " +
                      std::string(c.notes) + "device=" + c.device);
        const bool bNoted = events[1].starts_with(
            "NOTE rs485 by RTS toggling: the driver has "
            "no RS-485 mode (Inappropriate ioctl");
        EXPECT_EQ(bNoted, c.bFallbackNote) << events[1];
    }
}

}  // namespace
}  // namespace pelnor::test
