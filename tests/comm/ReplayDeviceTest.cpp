// replay:JOURNAL: answers after the recorded sends, with the recorded pauses,
// modem lines, where a run diverges from the journal, and which session of the
// journal each open of a port plays.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "CommTestSupport.h"
#include "comm/CommDlg.h"
#include "comm/Journal.h"
#include "comm/PortMap.h"
#include "comm/ReplayDevice.h"
#include "text/Cp932.h"

namespace pelnor {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// Writes small journals to a temporary file and plays them back through CReplayDevice.
// WriteJournal must come before Open; after that Send feeds the bytes a sequence would transmit,
// and Receive collects what the journal releases in answer. When the sent bytes leave the
// recording, the device raises its ioError counter and holds one text that says where. Times are
// checked against a steady clock with some slack below the recorded pause. This constant is the
// base time in microseconds to which each line's offset is added.
constexpr int64_t kStart = 1797575799LL * 1000000;

struct Line {
    int64_t nMs;  // after the start
    JournalKind kind;
    std::string data;  // bytes for TX and RX, text otherwise
    int nPort = 0;     // the port a two-port journal's line names
};

class ReplayDeviceTest : public ::testing::Test {
  protected:
    std::string m_path =
        ::testing::TempDir() + "/replay_device_" +
        std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + "." +
        std::to_string(::getpid());
    void TearDown() override { ::unlink(m_path.c_str()); }

    void WriteJournal(const std::vector<Line>& lines) {
        std::ofstream out(m_path, std::ios::binary);
        for (const Line& l : lines) {
            JournalEvent e;
            e.nTimeUs = kStart + l.nMs * 1000;
            e.nUtcOffsetSec = 32400;
            e.kind = l.kind;
            e.nPort = l.nPort;
            if (l.kind == JournalKind::Tx || l.kind == JournalKind::Rx)
                e.bytes.assign(l.data.begin(), l.data.end());
            else
                e.sText = l.data;
            out << FormatJournalLine(e) << '\n';
        }
    }
    static void Send(CReplayDevice& device, std::string_view bytes) {
        size_t nWritten = 0;
        ASSERT_EQ(
            device.Write(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), nWritten),
            0);
        ASSERT_EQ(nWritten, bytes.size());
    }
    // What arrives within the time, stopping early once n bytes came.
    static std::string Receive(CReplayDevice& device, size_t n, std::chrono::milliseconds limit) {
        std::string got;
        const auto end = Clock::now() + limit;
        while (got.size() < n && Clock::now() < end) {
            uint8_t buf[64];
            size_t nRead = 0;
            EXPECT_EQ(device.Read(buf, sizeof buf, nRead), 0);
            got.append(reinterpret_cast<char*>(buf), nRead);
            if (!nRead) std::this_thread::sleep_for(1ms);
        }
        return got;
    }
    static uint32_t IoErrors(CReplayDevice& device) {
        LineCounters c;
        EXPECT_EQ(device.GetCounters(c), 0);
        return c.ioError;
    }
    // The text of the divergence the device reports within two seconds.
    static std::string DivergenceText(CReplayDevice& device) {
        for (int i = 0; i < 400 && IoErrors(device) == 0; ++i) std::this_thread::sleep_for(5ms);
        return cp932::ToUtf8(device.TakeLineErrorText());
    }
};

const std::vector<Line> kExchange = {
    {0, JournalKind::Open, "COM1 9600 8N1 device=/dev/ttyUSB0"},
    {10, JournalKind::Note, "line 4: SENDS(\"ENQ\")"},
    {10, JournalKind::Tx, "\x05"},
    {310, JournalKind::Rx, "\x06"},
    {320, JournalKind::Tx,
     "\x02"
     "AB\x03"},
    {330, JournalKind::Rx, "OK"},
    {530, JournalKind::Rx, "!"},
    {600, JournalKind::Close, "COM1"},
    {700, JournalKind::Open, "COM1 9600 8N1 device=/dev/ttyUSB0"},
    {710, JournalKind::Rx, "second session"},
};

TEST_F(ReplayDeviceTest, AnswersOnlyAfterTheRecordedSendsWithTheRecordedPauses) {
    WriteJournal(kExchange);
    CReplayDevice device(m_path);
    ASSERT_EQ(device.Open(CommSettings{}), 0);
    EXPECT_EQ(Receive(device, 1, 400ms), "");  // nothing before the ENQ is sent
    // Taken before the send, so the measured time cannot come out shorter than the real pause. The
    // journal has 310 - 10 = 300 ms here, and the test accepts 280.
    const auto sent = Clock::now();
    Send(device, "\x05");
    EXPECT_EQ(Receive(device, 1, 2s), "\x06");
    EXPECT_GE(Clock::now() - sent, 280ms);
    // The block may come in other pieces than the journal's.
    Send(device,
         "\x02"
         "A");
    // Two of the block's three bytes match so far. The answer has to wait for the last one.
    EXPECT_EQ(Receive(device, 1, 100ms), "");
    Send(device, "B\x03");
    const auto blockSent = Clock::now();
    EXPECT_EQ(Receive(device, 2, 2s), "OK");
    EXPECT_EQ(Receive(device, 1, 2s), "!");
    // The "!" was recorded 530 - 320 = 210 ms after the block. The bound is lower because the
    // clock was read after Send had returned.
    EXPECT_GE(Clock::now() - blockSent, 190ms);
    // The session ends at its CLOSE: silence after it, not the next session.
    EXPECT_EQ(Receive(device, 1, 200ms), "");
    // Reaching the end of the session is not a divergence by itself; just further sends would be.
    EXPECT_EQ(IoErrors(device), 0u);
}

// The recorded 2000 ms become 200 ms at speed 10. The lower bound shows that a pause remains, and
// the upper one lies well below the undivided time.
TEST_F(ReplayDeviceTest, SpeedDividesThePauses) {
    WriteJournal({{0, JournalKind::Open, "COM1"},
                  {0, JournalKind::Tx, "?"},
                  {2000, JournalKind::Rx, "late"}});
    CReplayDevice device(m_path + "?speed=10");
    ASSERT_EQ(device.Open(CommSettings{}), 0);
    const auto sent = Clock::now();
    Send(device, "?");
    EXPECT_EQ(Receive(device, 4, 3s), "late");
    const auto took = Clock::now() - sent;
    EXPECT_GE(took, 180ms);
    EXPECT_LT(took, 1500ms);
}

// A pause longer than an hour (a recording left on overnight, a stamp in the
// year 9000) is played as an hour and said so in the log; its length is never
// computed past what a clock holds, whatever the speed.
TEST_F(ReplayDeviceTest, PausesLongerThanAnHourAreCutWithANote) {
    constexpr int64_t kYearMs = int64_t{31'557'600'000};
    WriteJournal({{0, JournalKind::Open, "COM1"},
                  {10, JournalKind::Tx, "?"},
                  {10 + 7000 * kYearMs, JournalKind::Rx, "late"},
                  {20 + 7000 * kYearMs, JournalKind::Rx, "!"},
                  {30 + 7001 * kYearMs, JournalKind::Rx, "later"}});
    const struct {
        const char* pSpeed;
        const char* pNote;
    } cases[] = {
        {"", "ジャーナル 3 行目の前（ほか 1 か所）"},
        // Every pause divided by a tiny speed is past the hour.
        {"?speed=1e-300", "ジャーナル 2 行目の前（ほか 3 か所）"},
        {"?speed=1e300", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pSpeed);
        CReplayDevice device(m_path + c.pSpeed);
        ASSERT_EQ(device.Open(CommSettings{}), 0);
        const std::string note = cp932::ToUtf8(device.TakeOpenNoteText());
        if (!c.pNote) {
            EXPECT_EQ(note, "");
            continue;
        }
        EXPECT_EQ(note,
                  std::string("【リプレイ】3600 秒を超える待ちは 3600 秒に縮めます: ") + c.pNote);
        Send(device, "?");
        EXPECT_EQ(Receive(device, 1, 100ms), "");
        const auto closing = Clock::now();
        device.Close();
        EXPECT_LT(Clock::now() - closing, 1s);
    }
}

// The block differs in its third byte, where the journal has B (42) and C (43) is sent. The two
// bytes before it match and raise no error.
TEST_F(ReplayDeviceTest, ADifferentByteStopsTheReplayWithItsJournalLine) {
    WriteJournal(kExchange);
    CReplayDevice device(m_path);
    ASSERT_EQ(device.Open(CommSettings{}), 0);
    Send(device, "\x05");
    EXPECT_EQ(Receive(device, 1, 2s), "\x06");
    Send(device,
         "\x02"
         "AC\x03");
    // The mismatch may be noticed after Write has returned, so the counter is polled for about a
    // second.
    for (int i = 0; i < 200 && IoErrors(device) == 0; ++i) std::this_thread::sleep_for(5ms);
    EXPECT_EQ(IoErrors(device), 1u);
    EXPECT_EQ(cp932::ToUtf8(device.TakeLineErrorText()),
              "【リプレイ不一致】ジャーナル 5 行目の 3 バイト目: 記録 42、送信 43");
    EXPECT_EQ(device.TakeLineErrorText(), "");  // taken once
    EXPECT_EQ(Receive(device, 1, 400ms), "");   // no answer after that
    Send(device, "anything");
    EXPECT_EQ(IoErrors(device), 1u);  // counted once
}

TEST_F(ReplayDeviceTest, BytesSentAfterTheJournalsEndDivergeToo) {
    WriteJournal({{0, JournalKind::Open, "COM1"}, {5, JournalKind::Tx, "A"}});
    CReplayDevice device(m_path);
    ASSERT_EQ(device.Open(CommSettings{}), 0);
    Send(device, "AZ");
    for (int i = 0; i < 200 && IoErrors(device) == 0; ++i) std::this_thread::sleep_for(5ms);
    EXPECT_EQ(IoErrors(device), 1u);
    EXPECT_EQ(cp932::ToUtf8(device.TakeLineErrorText()),
              "【リプレイ不一致】ジャーナルの終わり（2 行目）の後に送信: 5A");
}

TEST_F(ReplayDeviceTest, ModemLinesAndLineErrorsOfTheFarEndArePlayed) {
    WriteJournal({{0, JournalKind::Open, "COM1"},
                  {0, JournalKind::Lines, "CTS=1 DSR=1 RI=0 DCD=0"},
                  {1, JournalKind::Lines, "DTR=0"},  // the sequence's own switch: not played
                  {50, JournalKind::Lines, "CTS=0 DSR=1 RI=1 DCD=1"},
                  {60, JournalKind::Error, "FRAME PARITY: noise"}});
    CReplayDevice device(m_path);
    ASSERT_EQ(device.Open(CommSettings{}), 0);
    uint32_t dwLines = 0;
    ASSERT_EQ(device.GetModemLines(dwLines), 0);
    EXPECT_EQ(dwLines, MS_CTS_ON | MS_DSR_ON);  // at once: the lines at the start
    // Accepted although it changes nothing in the replay: a journal that records the far end's
    // lines counts as a port with modem lines.
    EXPECT_EQ(device.SetLine(CLRDTR), 0);
    LineCounters c;
    // The parity error belongs to the last journal line, so once it is counted the earlier lines
    // have been played as well. The wait gives up after about two seconds.
    for (int i = 0; i < 400 && c.parity == 0; ++i) {
        std::this_thread::sleep_for(5ms);
        device.GetCounters(c);
    }
    ASSERT_EQ(device.GetModemLines(dwLines), 0);
    EXPECT_EQ(dwLines, MS_DSR_ON | MS_RING_ON | MS_RLSD_ON);
    // CTS fell once, RI and DCD rose once. The state at 0 ms is the starting point and counts as
    // no change, otherwise CTS would stand at 2.
    EXPECT_EQ(c.cts, 1u);
    EXPECT_EQ(c.rng, 1u);
    EXPECT_EQ(c.dcd, 1u);
    // A single ERROR line can name several errors, and each raises its own counter.
    EXPECT_EQ(c.frame, 1u);
    EXPECT_EQ(c.parity, 1u);

    // A journal without the far end's lines has none, as the pseudo terminal it came from.
    WriteJournal({{0, JournalKind::Open, "COM1"}, {1, JournalKind::Lines, "RTS=1"}});
    CReplayDevice noLines(m_path);
    ASSERT_EQ(noLines.Open(CommSettings{}), 0);
    EXPECT_EQ(noLines.GetModemLines(dwLines), ENOTTY);
    EXPECT_EQ(noLines.SetLine(SETDTR), ENOTTY);
}

// A run that opened COM1, switched to COM2, and opened COM1 again with other
// settings; every session answers the same send differently.
const std::vector<Line> kSessions = {
    {0, JournalKind::Open, "COM1 9600 8N1 device=/dev/ttyUSB0"},
    {10, JournalKind::Tx, "A"},
    {20, JournalKind::Rx, "one"},
    {30, JournalKind::Close, "COM1"},
    {40, JournalKind::Open, "COM2 9600 8N1 device=/dev/ttyUSB1"},
    {50, JournalKind::Tx, "A"},
    {60, JournalKind::Rx, "com2"},
    {70, JournalKind::Close, "COM2"},
    {80, JournalKind::Note, "between the sessions"},
    {90, JournalKind::Open, "COM1 19200 7E1 device=/dev/ttyUSB0"},
    {100, JournalKind::Tx, "A"},
    {110, JournalKind::Rx, "two"},
    {120, JournalKind::Close, "COM1"},
};

TEST_F(ReplayDeviceTest, EachOpenOfAPortPlaysItsOwnSessionInTurn) {
    WriteJournal(kSessions);
    const struct {
        int nPort, nSession;
        const char* answer;  // to "A"; empty: the open is past the port's last session
        const char* after;   // the report of a byte sent after the session
    } cases[] = {
        {1, 1, "one", "ジャーナル 4 行目の CLOSE の後に送信: 5A"},
        // COM2's session in between is not COM1's, and the settings are not compared.
        {1, 2, "two", "ジャーナル 13 行目の CLOSE の後に送信: 5A"},
        {2, 1, "com2", "ジャーナル 8 行目の CLOSE の後に送信: 5A"},
        // Past the end: silent, and the first byte sent names the journal's end.
        {1, 3, "", "ジャーナルの終わり（13 行目）の後に送信: 41"},
        {2, 2, "", "ジャーナルの終わり（13 行目）の後に送信: 41"},
        // No session of COM3 in the journal: every session counts, in order.
        {3, 2, "com2", "ジャーナル 8 行目の CLOSE の後に送信: 5A"},
        {0, 3, "two", "ジャーナル 13 行目の CLOSE の後に送信: 5A"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("COM" + std::to_string(c.nPort) + " open " + std::to_string(c.nSession));
        CReplayDevice device(m_path, c.nPort, c.nSession);
        ASSERT_EQ(device.Open(CommSettings{}), 0);
        Send(device, "A");
        const std::string answer = c.answer;
        EXPECT_EQ(Receive(device, answer.size() + 1, answer.empty() ? 100ms : 300ms), answer);
        if (!answer.empty()) Send(device, "Z");
        EXPECT_EQ(DivergenceText(device), "【リプレイ不一致】" + std::string(c.after));
    }

    // A journal without OPEN is a single session.
    WriteJournal({{0, JournalKind::Tx, "A"}, {10, JournalKind::Rx, "only"}});
    for (int nSession : {1, 2}) {
        CReplayDevice device(m_path, 1, nSession);
        ASSERT_EQ(device.Open(CommSettings{}), 0);
        Send(device, "A");
        EXPECT_EQ(Receive(device, 5, nSession == 1 ? 300ms : 100ms), nSession == 1 ? "only" : "");
    }
}

// The port object of a run counts the opens of each port number; the next
// run's port object starts again at the first session.
TEST_F(ReplayDeviceTest, ARunPlaysTheSessionsInTurnAndTheNextRunStartsOver) {
    WriteJournal(kSessions);
    CPortMap ports;
    ports.SetDevice(1, "replay:" + m_path);
    ports.SetDevice(2, "replay:" + m_path);
    test::QueueDispatcher ui;
    test::RecordingHandler handler;
    const auto exchange = [&](CCommDlg& port, int nPort, size_t nAnswer) {
        port.m_nPort = nPort;
        EXPECT_EQ(port.Open(&handler), 0u);
        EXPECT_EQ(port.Write(1, reinterpret_cast<const uint8_t*>("A")), 0u);
        std::string got;
        const auto end = Clock::now() + 1s;
        while (got.size() < nAnswer && Clock::now() < end) {
            uint8_t buf[16];
            uint32_t n = 0;
            if (port.Read(sizeof buf, buf, n) == 0) got.append(reinterpret_cast<char*>(buf), n);
            std::this_thread::sleep_for(1ms);
        }
        return got;
    };
    {
        CCommDlg run(ports, ui, nullptr);
        EXPECT_EQ(exchange(run, 1, 3), "one");
        run.Close();
        EXPECT_EQ(exchange(run, 2, 4), "com2");
        run.Close();
        EXPECT_EQ(exchange(run, 1, 3), "two");
        run.Close();
        // The third open of COM1 has no session: the send diverges.
        EXPECT_EQ(exchange(run, 1, 0), "");
        uint32_t dwErrors = 0;
        for (int i = 0; i < 400 && !(dwErrors & CE_IOE); ++i) {
            std::this_thread::sleep_for(5ms);
            ASSERT_EQ(run.ClearError(&dwErrors), 0u);
        }
        EXPECT_EQ(dwErrors, CE_IOE);
        EXPECT_EQ(cp932::ToUtf8(run.TakeLineErrorText()),
                  "【リプレイ不一致】ジャーナルの終わり（13 行目）の後に送信: 41");
    }
    CCommDlg nextRun(ports, ui, nullptr);
    EXPECT_EQ(exchange(nextRun, 1, 3), "one");
}

// A tap's journal: COM1 is the program under test, COM2 the equipment. Opened
// as COM2 the device plays the equipment: COM2's TX is what it must be sent,
// COM2's RX what it answers; COM1's lines, its CLOSE among them, are not its own.
TEST_F(ReplayDeviceTest, AsTheEquipmentOfATapJournalItPlaysTheCom2Session) {
    using K = JournalKind;
    WriteJournal({{0, K::Open, "COM1 9600 8N1 device=pty:/tmp/app", 1},
                  {0, K::Open, "COM2 9600 8N1 device=/dev/ttyUSB0", 2},
                  {10, K::Rx, "Q1", 1},
                  {10, K::Tx, "Q1", 2},
                  {60, K::Rx, "A1", 2},
                  {60, K::Tx, "A1", 1},
                  {70, K::Close, "COM1", 1},
                  {80, K::Note, "fault: a>b drop byte 3 (51)", 2},
                  {90, K::Tx, "Q2", 2},
                  {100, K::Rx, "A2", 2},
                  {120, K::Close, "COM2", 2}});
    for (const bool bOwnOnly : {false, true}) {
        SCOPED_TRACE(bOwnOnly ? "own sessions only" : "any session");
        CReplayDevice device(m_path, 2, 1, bOwnOnly);
        ASSERT_EQ(device.Open(CommSettings{}), 0);
        Send(device, "Q1");
        EXPECT_EQ(Receive(device, 2, 2000ms), "A1");
        Send(device, "Q2");
        EXPECT_EQ(Receive(device, 2, 2000ms), "A2");
        EXPECT_EQ(IoErrors(device), 0u);
        device.Close();
    }
    // The equipment's side of a tap needs a session of COM2 and says so.
    WriteJournal({{0, K::Open, "COM1 9600 8N1 device=loop"}, {5, K::Tx, "Q"}, {9, K::Rx, "A"}});
    CReplayDevice plain(m_path, 2, 1, false);
    EXPECT_EQ(plain.Open(CommSettings{}), 0);  // a sequence's replay plays what there is
    plain.Close();
    CReplayDevice own(m_path, 2, 1, true);
    EXPECT_EQ(own.Open(CommSettings{}), ENOENT);
    const std::string text = cp932::ToUtf8(own.TakeOpenErrorText());
    EXPECT_NE(text.find("COM2 のセッションがありません"), std::string::npos) << text;
    EXPECT_NE(text.find(m_path), std::string::npos) << text;
}

// A session recorded on a fast link received more at once than the pipe to
// the reader holds: the replay waits for the reader instead of counting an
// overrun, and a reader that comes late still gets every byte in order.
TEST_F(ReplayDeviceTest, ReceivedBytesWaitForTheReaderAndNoneIsLost) {
    std::string block(300000, '\0');
    for (size_t i = 0; i < block.size(); ++i) block[i] = static_cast<char>(i * 7);
    WriteJournal({{0, JournalKind::Open, "COM1 115200 8N1 device=tcp://peer:1"},
                  {1, JournalKind::Rx, block.substr(0, 200000)},
                  {2, JournalKind::Rx, block.substr(200000)},
                  {3, JournalKind::Tx, "A"},
                  {4, JournalKind::Rx, "after"}});
    CReplayDevice device(m_path);
    ASSERT_EQ(device.Open(CommSettings{}), 0);
    std::this_thread::sleep_for(100ms);  // the reader is busy while the block arrives
    std::string got;
    const auto end = Clock::now() + 10s;
    while (got.size() < block.size() && Clock::now() < end) {
        uint8_t buf[4096];
        size_t nRead = 0;
        ASSERT_EQ(device.Read(buf, sizeof buf, nRead), 0);
        got.append(reinterpret_cast<char*>(buf), nRead);
        if (!nRead) std::this_thread::sleep_for(1ms);
    }
    EXPECT_TRUE(got == block) << got.size() << " of " << block.size() << " bytes";
    LineCounters c;
    ASSERT_EQ(device.GetCounters(c), 0);
    EXPECT_EQ(c.bufOverrun, 0u);
    Send(device, "A");
    EXPECT_EQ(Receive(device, 5, 2s), "after");
}

// ParseForm splits off the speed at "?speed=", not at the first question mark, so "a?b.journal"
// stays one file name. A speed has to be a number above zero, and the file name may not be empty.
TEST_F(ReplayDeviceTest, TheDeviceStringAndTheJournalMustBeGood) {
    const struct {
        const char* form;
        bool bGood;
        const char* file;
        double dSpeed;
    } forms[] = {
        {"a.journal", true, "a.journal", 1},
        {"a.journal?speed=10", true, "a.journal", 10},
        {"a?b.journal?speed=0.5", true, "a?b.journal", 0.5},
        {"a.journal?speed=0", false, "", 0},
        {"a.journal?speed=-1", false, "", 0},
        {"a.journal?speed=fast", false, "", 0},
        {"a.journal?speed=", false, "", 0},
        {"", false, "", 0},
        {"?speed=2", false, "", 0},
    };
    for (const auto& s : forms) {
        std::string file;
        double dSpeed = 0;
        EXPECT_EQ(CReplayDevice::ParseForm(s.form, file, dSpeed), s.bGood) << s.form;
        // The outputs are compared for accepted forms alone; a refused form promises nothing about
        // them.
        if (s.bGood) {
            EXPECT_EQ(file, s.file);
            EXPECT_EQ(dSpeed, s.dSpeed);
        }
    }
    // The error code alone does not say which file or line: the device tells it, once.
    CReplayDevice missing(m_path + ".missing");
    EXPECT_EQ(missing.Open(CommSettings{}), ENOENT);
    EXPECT_EQ(cp932::ToUtf8(missing.TakeOpenErrorText()),
              "【リプレイ】ジャーナルを読めません: " + m_path +
                  ".missing: ファイルまたはディレクトリがありません。");
    EXPECT_EQ(missing.TakeOpenErrorText(), "");
    std::ofstream(m_path) << "\nnot a journal\n";
    CReplayDevice bad(m_path);
    EXPECT_EQ(bad.Open(CommSettings{}), EINVAL);
    const std::string why = cp932::ToUtf8(bad.TakeOpenErrorText());
    // A find result of 0 means that the text starts this way. The reason after the line number is
    // left open.
    EXPECT_EQ(why.find("【リプレイ】ジャーナルを読めません: " + m_path + ":2: "), 0u) << why;
    CReplayDevice badSpeed(m_path + "?speed=x");
    EXPECT_EQ(badSpeed.Open(CommSettings{}), EINVAL);
}

}  // namespace
}  // namespace pelnor
