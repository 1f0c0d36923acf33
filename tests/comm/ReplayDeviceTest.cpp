// replay:JOURNAL: answers after the recorded sends, with the recorded pauses,
// modem lines, and where a run diverges from the journal.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "comm/CommDlg.h"
#include "comm/Journal.h"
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
    // The differences between these offsets are the pauses the replay has to reproduce.
    int64_t nMs;  // after the start
    JournalKind kind;
    std::string data;  // bytes for TX and RX, text otherwise
};

// The path carries the test name and the process id, so parallel runs do not overwrite each
// other's journal.
class ReplayDeviceTest : public ::testing::Test {
  protected:
    std::string m_path =
        ::testing::TempDir() + "/replay_device_" +
        std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + "." +
        std::to_string(::getpid());
    void TearDown() override { ::unlink(m_path.c_str()); }

    // Opening the stream truncates the file, so a second call in one test replaces the first
    // journal. The stream closes on return, which puts the text on disk before a device opens it.
    void WriteJournal(const std::vector<Line>& lines) {
        std::ofstream out(m_path, std::ios::binary);
        for (const Line& l : lines) {
            JournalEvent e;
            // Milliseconds to microseconds: an offset of 310 becomes kStart + 310000.
            e.nTimeUs = kStart + l.nMs * 1000;
            e.nUtcOffsetSec = 32400;
            e.kind = l.kind;
            if (l.kind == JournalKind::Tx || l.kind == JournalKind::Rx)
                e.bytes.assign(l.data.begin(), l.data.end());
            else
                e.sText = l.data;
            out << FormatJournalLine(e) << '\n';
        }
    }
    // Write must take the whole block at once, even after the replay has stopped on a mismatch. A
    // failed ASSERT leaves just this helper, and the calling test goes on.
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
        // A check for silence asks for one byte and therefore waits out the whole limit, while an
        // expected answer returns as soon as it is complete.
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
    // The first session ends at its CLOSE: silence after it.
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
