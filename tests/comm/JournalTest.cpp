/*
 * Exercises the journal text format from single values up to whole files, and the SHA-256 digests
 * that its sequence notes carry. The first tests need no file: they format an event, a time or a
 * settings text, parse it back and compare, and pin some exact texts so that writer and reader
 * cannot drift together. The writer tests then record events through a CJournalWriter, push them
 * out with Flush, HandOver or Close, and read the file back with ReadJournal. Most of them share a
 * fixture that gives the running test a path of its own and removes that file afterwards. Writing
 * may happen on another thread, so file contents are checked after a Flush or Close, or by
 * polling.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>
#include <vector>

#include "FileSizeLimit.h"
#include "comm/CommDlg.h"
#include "comm/Journal.h"
#include "util/Sha256.h"

namespace pelnor {
namespace {

// A file that cannot be opened reads as the empty string, just like an empty one, so a comparison
// with "" does not prove that the file exists. Binary mode keeps line ends as they are on disk.
std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// 2026-12-18T06:36:39Z
constexpr int64_t kSample = 1797575799LL * 1000000 + 123456;

TEST(JournalTimeTest, FormatsLocalTimeWithItsOffsetAndParsesBack) {
    // Offsets are seconds east of UTC and times are microseconds since 1970 in UTC. For example,
    // -(3 * 3600 + 1800) is -03:30, which turns 06:36:39 into 03:06:39; the minutes of a negative
    // offset count backwards too.
    const struct {
        int32_t nOffset;
        int64_t nTime;
        const char* text;
    } cases[] = {
        {9 * 3600, kSample, "2026-12-18T15:36:39.123456+09:00"},
        {0, kSample, "2026-12-18T06:36:39.123456+00:00"},
        {-(3 * 3600 + 1800), kSample, "2026-12-18T03:06:39.123456-03:30"},
        // The local date rolls over; leap day; the first microsecond.
        {-7 * 3600, 1797552000LL * 1000000, "2026-12-17T17:00:00.000000-07:00"},
        {9 * 3600, 1709164800LL * 1000000 + 1, "2024-02-29T09:00:00.000001+09:00"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FormatJournalTime(c.nTime, c.nOffset), c.text);
        int64_t nTime = 0;
        // Starts at a value that is in no row, so that the rows with offset 0 show that the parser
        // really stored it.
        int32_t nOffset = 1;
        ASSERT_TRUE(ParseJournalTime(c.text, nTime, nOffset)) << c.text;
        EXPECT_EQ(nTime, c.nTime) << c.text;
        EXPECT_EQ(nOffset, c.nOffset) << c.text;
    }
}

// A fraction may be left out or be shorter than six digits, and Z stands for offset zero. A zone
// is required, since without it the instant would be unknown.
TEST(JournalTimeTest, ParsingIsLenientOnlyWhereItIsUnambiguous) {
    int64_t nTime = 0;
    int32_t nOffset = 0;
    EXPECT_TRUE(ParseJournalTime("2026-12-18T06:36:39Z", nTime, nOffset));
    EXPECT_EQ(nTime, kSample - 123456);
    EXPECT_TRUE(ParseJournalTime("2026-12-18T15:36:39.1+09:00", nTime, nOffset));
    // ".1" is a tenth of a second, 100000 microseconds and not 1: kSample has 123456, so the
    // difference is 23456.
    EXPECT_EQ(nTime, kSample - 23456);
    // In turn: nothing at all, no time, no zone, month 13, a space for the T, a point with no
    // digit after it, an offset without its colon, and text after the zone.
    for (const char* bad :
         {"", "2026-12-18", "2026-12-18T15:36:39", "2026-13-18T15:36:39Z", "2026-12-18 15:36:39Z",
          "2026-12-18T15:36:39.+09:00", "2026-12-18T15:36:39+0900", "2026-12-18T15:36:39Zx"}) {
        EXPECT_FALSE(ParseJournalTime(bad, nTime, nOffset)) << bad;
    }
}

TEST(JournalLineTest, EveryKindSurvivesARoundTrip) {
    const std::vector<JournalEvent> events = {
        {kSample, 32400, JournalKind::Tx, {0x02, 0x41, 0x42, 0x03}, "", 0},
        {kSample, 32400, JournalKind::Rx, {0x00, 0xFF, 0x0A}, "", 0},
        {kSample, 32400, JournalKind::Rx, {}, "", 0},
        {kSample, 32400, JournalKind::Open, {}, "COM1 9600 8N1 device=/tmp/a b", 0},
        {kSample, 32400, JournalKind::Close, {}, "", 0},
        {kSample, 32400, JournalKind::Lines, {}, "CTS=1 DSR=0 RI=0 DCD=1", 0},
        {kSample, 32400, JournalKind::Error, {}, "FRAME: text", 0},
        // Line breaks, tabs and backslashes stay on one line; UTF-8 passes as it is.
        {kSample, 32400, JournalKind::Note, {}, "line 3: SEND(\"a\\b\")\r\n\t送信", 0},
        // A two-port journal names the port before the kind.
        {kSample, 32400, JournalKind::Tx, {0x02, 0x41}, "", 0, 2},
        {kSample, 32400, JournalKind::Note, {}, "fault: drop", 0, 9},
        {kSample, 32400, JournalKind::Close, {}, "", 0, 1},
        // A text that ends in an escaped character reads back whole.
        {kSample, 32400, JournalKind::Note, {}, "ends in a backslash \\", 0},
        {kSample, 32400, JournalKind::Note, {}, "ends in a line break\r\n", 0},
        {kSample, 32400, JournalKind::Error, {}, "tab\t", 0},
        {kSample, 32400, JournalKind::Note, {}, "\\", 0, 2},
    };
    for (const auto& event : events) {
        const std::string line = FormatJournalLine(event);
        // The reader takes a file line by line, so a raw line feed inside a text would split one
        // event into two. The escapes have to remove it.
        EXPECT_EQ(line.find('\n'), std::string::npos) << line;
        JournalEvent back;
        std::string sWhy;
        ASSERT_TRUE(ParseJournalLine(line, back, sWhy)) << line << ": " << sWhy;
        EXPECT_EQ(back.kind, event.kind) << line;
        EXPECT_EQ(back.nTimeUs, event.nTimeUs) << line;
        EXPECT_EQ(back.bytes, event.bytes) << line;
        EXPECT_EQ(back.sText, event.sText) << line;
        EXPECT_EQ(back.nPort, event.nPort) << line;
    }
    // The round trip above would also pass if both directions changed alike, which would leave
    // journals already on disk unreadable. These three texts hold the format itself still: 32400
    // seconds is +09:00, a backslash is doubled, and CR, LF and tab become \x0D, \x0A and \x09.
    EXPECT_EQ(FormatJournalLine(events[0]), "2026-12-18T15:36:39.123456+09:00 TX 02 41 42 03");
    EXPECT_EQ(FormatJournalLine(events[7]),
              "2026-12-18T15:36:39.123456+09:00 NOTE line 3: SEND(\"a\\\\b\")\\x0D\\x0A\\x09送信");
    EXPECT_EQ(FormatJournalLine(events[8]), "2026-12-18T15:36:39.123456+09:00 COM2 TX 02 41");
}

// The reasons are compared word for word because ReadJournal puts them into its message after file
// and line. Bytes are exactly two hex digits with one space between, so a doubled or trailing
// space is refused. A port is COM1 to COM9 and stands once; COM0, COM10 or a second port word is
// taken for the kind and refused as unknown.
TEST(JournalLineTest, LinesThatAreNotEventsAreRefusedWithAReason) {
    const std::pair<const char*, const char*> cases[] = {
        {"TX 01", "no time stamp"},
        {"2026-12-18T15:36:39.123456+09:00", "no kind"},
        {"2026-12-18T15:36:39.123456+09:00 tx 01", "unknown kind \"tx\""},
        {"2026-12-18T15:36:39.123456+09:00 TX 1", "bad hex bytes"},
        {"2026-12-18T15:36:39.123456+09:00 TX 0G", "bad hex bytes"},
        {"2026-12-18T15:36:39.123456+09:00 TX 01  02", "bad hex bytes"},
        {"2026-12-18T15:36:39.123456+09:00 RX 01 ", "bad hex bytes"},
        {"2026-12-18T15:36:39.123456+09:00 RX 0102", "bad hex bytes"},
        {"2026-12-18T15:36:39.123456+09:00 NOTE a\\q", "bad escape"},
        {"2026-12-18T15:36:39.123456+09:00 NOTE a\\x4", "bad escape"},
        {"2026-12-18T15:36:39.123456+09:00 COM2", "no kind"},
        {"2026-12-18T15:36:39.123456+09:00 COM2 COM1 TX 01", "unknown kind \"COM1\""},
        {"2026-12-18T15:36:39.123456+09:00 COM0 TX 01", "unknown kind \"COM0\""},
        {"2026-12-18T15:36:39.123456+09:00 COM10 TX 01", "unknown kind \"COM10\""},
    };
    for (const auto& [line, why] : cases) {
        JournalEvent event;
        std::string sWhy;
        EXPECT_FALSE(ParseJournalLine(line, event, sWhy)) << line;
        EXPECT_EQ(sWhy, why) << line;
    }
    // A CRLF file reads as well as an LF one.
    JournalEvent event;
    std::string sWhy;
    // The one carriage return at the end is dropped before the bytes are read; otherwise the
    // strict hex rule would refuse it. Lower case digits are accepted here although the writer
    // puts out upper case.
    EXPECT_TRUE(ParseJournalLine("2026-12-18T15:36:39.123456+09:00 RX 0d 0A\r", event, sWhy));
    EXPECT_EQ(event.bytes, (std::vector<uint8_t>{0x0D, 0x0A}));
}

TEST(JournalDataTest, OpenLinesAndErrorTexts) {
    // Parity and StopBits are codes, not counts: parity 2 prints as E and stop bits 1 as 1.5,
    // hence "7E1.5" below. The flow control fields in the expected text come from the defaults of
    // CommSettings, so changing a default changes this text.
    CommSettings dcb;
    dcb.BaudRate = 115200;
    dcb.ByteSize = 7;
    dcb.Parity = 2;
    dcb.StopBits = 1;
    const std::string open = JournalOpenText(3, dcb, "pty:/tmp/my dev");
    EXPECT_EQ(open,
              "COM3 115200 7E1.5 cts=1 dsr=1 dtr=1 dsrsense=1 rts=1 xon=0 xoff=0 "
              "device=pty:/tmp/my dev");
    // The device stands last in the text and runs to its end, which is why a path with spaces
    // needs no quoting. A field added after it would become part of the path.
    EXPECT_EQ(JournalOpenDevice(open), "pty:/tmp/my dev");
    EXPECT_EQ(JournalOpenDevice("COM1 9600 8N1"), "");
    EXPECT_EQ(JournalOpenPort(open), 3);
    EXPECT_EQ(JournalOpenPort("COM12"), 12);
    // Zero means that no port was found. The number must follow COM directly, be above zero and
    // end at a space or the end of the text, so "COM1x 9600" does not pass as port 1.
    for (const char* text : {"", "COM", "COM 9600", "COM1x 9600", "COM0", "COM-1", "LPT1"})
        EXPECT_EQ(JournalOpenPort(text), 0) << text;

    EXPECT_EQ(JournalLinesText(MS_CTS_ON | MS_RLSD_ON), "CTS=1 DSR=0 RI=0 DCD=1");
    for (uint32_t ms :
         {0u, MS_CTS_ON, MS_DSR_ON | MS_RING_ON, MS_CTS_ON | MS_DSR_ON | MS_RING_ON | MS_RLSD_ON}) {
        // Filled with bits beforehand, so that the row with no line on passes only if the parser
        // stores a zero.
        uint32_t back = 0xFFFF;
        ASSERT_TRUE(ParseJournalLines(JournalLinesText(ms), back));
        EXPECT_EQ(back, ms);
    }
    uint32_t ms = 0;
    EXPECT_FALSE(ParseJournalLines("DTR=1", ms));  // the sequence's own line, not the far end's
    EXPECT_FALSE(ParseJournalLines("CTS=2", ms));

    // The flags are joined by OR and carry no order, so the order of the words is the function's
    // own: OVERRUN comes before FRAME although FRAME is written first here.
    EXPECT_EQ(JournalErrorText(CE_FRAME | CE_OVERRUN), "OVERRUN FRAME");
    EXPECT_EQ(JournalErrorText(CE_IOE, "diverged"), "IOE: diverged");
}

// The path holds the test's name and the process id, so tests running side by side in several
// processes do not write to one file. The member is initialised as the fixture is built, when the
// current test is already known.
class JournalWriterTest : public ::testing::Test {
  protected:
    std::string m_path =
        ::testing::TempDir() + "/journal_writer_" +
        std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + "." +
        std::to_string(::getpid());
    // Runs after a failed ASSERT as well. The writer is a local of the test body and so is already
    // destroyed when the file is removed.
    void TearDown() override { ::unlink(m_path.c_str()); }
};

TEST_F(JournalWriterTest, EventsReachTheFileAtFlushInOrderWithTheLocalTime) {
    CJournalWriter writer;
    ASSERT_EQ(writer.Open(m_path), 0);
    const uint8_t bytes[] = {0x02, 0x41, 0x03};
    writer.RecordText(JournalKind::Open, "COM1 9600 8N1 device=loop");
    writer.RecordText(JournalKind::Note, "line 2: SEND(STX,\"A\",ETX)");
    writer.RecordBytes(JournalKind::Tx, bytes, 3);
    EXPECT_TRUE(writer.HasPending());
    EXPECT_EQ(ReadAll(m_path), "");  // nothing is written between flushes
    ASSERT_EQ(writer.Flush(), 0);
    EXPECT_FALSE(writer.HasPending());
    writer.RecordBytes(JournalKind::Rx, bytes, 3);
    // Left pending on purpose: no Flush follows, so the last two of the five events reach the file
    // only if Close writes what is still waiting.
    writer.RecordText(JournalKind::Close, "");
    ASSERT_EQ(writer.Close(), 0);

    std::vector<JournalEvent> events;
    std::string sError;
    ASSERT_EQ(ReadJournal(m_path, events, sError), 0) << sError;
    ASSERT_EQ(events.size(), 5u);
    const JournalKind kinds[] = {JournalKind::Open, JournalKind::Note, JournalKind::Tx,
                                 JournalKind::Rx, JournalKind::Close};
    for (size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(events[i].kind, kinds[i]);
        // File lines count from 1, the number that error messages use.
        EXPECT_EQ(events[i].nLine, static_cast<int>(i) + 1);
        // The offset belongs to the moment of the event, not to the time of reading, so it is
        // looked up for the event's own time; the two can differ across a change to summer time.
        EXPECT_EQ(events[i].nUtcOffsetSec, LocalUtcOffset(events[i].nTimeUs));
        if (i) {
            EXPECT_GE(events[i].nTimeUs, events[i - 1].nTimeUs);
        }
    }
    EXPECT_EQ(events[2].bytes, (std::vector<uint8_t>(bytes, bytes + 3)));
    EXPECT_EQ(events[4].sText, "");
    EXPECT_EQ(ReadAll(m_path).back(), '\n');
}

// The number of events is chosen so that their raw bytes alone exceed kFlushAt. In the file a byte
// takes three characters, so a block of 1000 becomes a line of 3036 with its stamp, kind and line
// feed, and the text passes the threshold well before the loop ends.
TEST_F(JournalWriterTest, ABacklogIsWrittenBeforeItGrowsLarge) {
    CJournalWriter writer;
    ASSERT_EQ(writer.Open(m_path), 0);
    const std::vector<uint8_t> block(1000, 0xA5);
    const int nEvents = static_cast<int>(CJournalWriter::kFlushAt / block.size()) + 2;
    for (int i = 0; i < nEvents; ++i)
        writer.RecordBytes(JournalKind::Rx, block.data(), block.size());
    // Written by the writer thread without a Flush.
    std::string written = ReadAll(m_path);
    // The writer thread runs on its own time, so the file is polled, for about two seconds at
    // most, instead of being read once. The loop ends as soon as the threshold is reached.
    for (int i = 0; i < 400 && written.size() < CJournalWriter::kFlushAt; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        written = ReadAll(m_path);
    }
    ASSERT_GE(written.size(), CJournalWriter::kFlushAt);
    EXPECT_EQ(written.back(), '\n');  // whole events only
    ASSERT_EQ(writer.Close(), 0);
    std::vector<JournalEvent> events;
    std::string sError;
    ASSERT_EQ(ReadJournal(m_path, events, sError), 0) << sError;
    // What the thread had not yet written is added by Close: no event is lost or written twice
    // where the two meet.
    EXPECT_EQ(events.size(), static_cast<size_t>(nEvents));
}

// HandOver on multiples of 7 and Flush on multiples of 11 mix the two ways out in changing
// patterns, and meet on multiples of 77, starting with 0. A Flush that overtook a batch handed
// over just before it would put later events first.
TEST_F(JournalWriterTest, AHandedOverBatchIsWrittenInOrderWithTheFlushedOnes) {
    CJournalWriter writer;
    ASSERT_EQ(writer.Open(m_path), 0);
    for (int i = 0; i < 2000; ++i) {
        const uint8_t byte = static_cast<uint8_t>(i);
        writer.RecordBytes(JournalKind::Tx, &byte, 1);
        if (i % 7 == 0) writer.HandOver();
        if (i % 11 == 0) {
            ASSERT_EQ(writer.Flush(), 0);
        }
    }
    ASSERT_EQ(writer.Close(), 0);
    std::vector<JournalEvent> events;
    std::string sError;
    ASSERT_EQ(ReadJournal(m_path, events, sError), 0) << sError;
    ASSERT_EQ(events.size(), 2000u);
    // The stored byte wraps at 256, so event 256 holds 0 again. The cast wraps the index in the
    // same way, and neighbours still differ, so a swap or a gap shows.
    for (int i = 0; i < 2000; ++i) ASSERT_EQ(events[i].bytes[0], static_cast<uint8_t>(i)) << i;
}

TEST_F(JournalWriterTest, AFailedWriteIsKeptAndNothingIsWrittenAfterIt) {
    CJournalWriter writer;
    ASSERT_EQ(writer.Open(m_path), 0);
    int nFailures = 0;
    writer.SetFailureHandler([&] { ++nFailures; });
    {
        // Eight bytes are less than the time stamp alone, so even this one short event cannot be
        // written whole. The limit holds for the whole process and ends with the block.
        test::CFileSizeLimit full(8);
        writer.RecordText(JournalKind::Note, "x");
        EXPECT_EQ(writer.Flush(), EFBIG);
        // Nothing new was recorded in between; the first error is returned again and the handler
        // is not called a second time.
        EXPECT_EQ(writer.Flush(), EFBIG);
        EXPECT_EQ(nFailures, 1);  // told once
        writer.RecordText(JournalKind::Note, "y");
        // After a failure an event is dropped, not queued. Otherwise the backlog would grow with
        // no way out, or a later write would continue after a half-written line.
        EXPECT_FALSE(writer.HasPending());
        EXPECT_EQ(writer.Error(), EFBIG);
    }
    // The limit is lifted by now and a write could succeed, yet Close still reports the first
    // error, so a caller that checks only Close learns that the journal is incomplete.
    EXPECT_EQ(writer.Close(), EFBIG);

    // The same writer is opened again after its failure: the result is this call's own error, not
    // the EFBIG kept from before, and the writer stays closed.
    EXPECT_EQ(writer.Open("/nonexistent-folder/journal.txt"), ENOENT);
    EXPECT_FALSE(writer.IsOpen());
}

TEST_F(JournalWriterTest, TheReaderNamesTheFileAndLineOfABadEvent) {
    std::ofstream(m_path) << "2026-12-18T15:36:39.123456+09:00 TX 41\n\n"
                             "2026-12-18T15:36:39.123456+09:00 RX 4\n";
    std::vector<JournalEvent> events;
    std::string sError;
    EXPECT_EQ(ReadJournal(m_path, events, sError), EINVAL);
    // The empty second line is skipped without an error but still counted, so the message says 3,
    // the line an editor would show.
    EXPECT_EQ(sError, m_path + ":3: bad hex bytes");
    EXPECT_EQ(ReadJournal(m_path + ".missing", events, sError), ENOENT);
    EXPECT_NE(sError.find(m_path + ".missing: "), std::string::npos);
    // The same bytes with no line feed after them: a write cut off by a kill.
    std::ofstream(m_path) << "2026-12-18T15:36:39.123456+09:00 TX 41\n"
                             "2026-12-18T15:36:39.123456+09:00 RX 4";
    // "RX 4" was an error above, where a line feed ended it. Without one, the line is left out and
    // the call succeeds with the events before it.
    ASSERT_EQ(ReadJournal(m_path, events, sError), 0) << sError;
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].kind, JournalKind::Tx);
    // Cut where what is left still reads ("RX 41 42 43" cut after 42): its
    // data may be short, so a last line without its line feed never counts.
    std::ofstream(m_path) << "2026-12-18T15:36:39.123456+09:00 TX 41\n"
                             "2026-12-18T15:36:39.123456+09:00 RX 41 42";
    ASSERT_EQ(ReadJournal(m_path, events, sError), 0) << sError;
    // The vector still held one event from the read before, so a size of 1 also shows that
    // ReadJournal replaces its contents and does not append.
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].kind, JournalKind::Tx);
}

// A tap records both its ports in one file: each line names its port, the
// listener is told it too, and lines without a port keep the single-port form.
TEST_F(JournalWriterTest, EventsOfTwoPortsNameTheirPortAndReadBack) {
    CJournalWriter writer;
    ASSERT_EQ(writer.Open(m_path), 0);
    std::vector<int> heard;
    writer.SetListener([&](const JournalEvent& e) { heard.push_back(e.nPort); });
    const uint8_t request[] = {0x02, 0x41}, reply[] = {0x06};
    writer.RecordBytes(JournalKind::Rx, request, 2, 1);
    writer.RecordBytes(JournalKind::Tx, request, 2, 2);
    writer.RecordBytes(JournalKind::Rx, reply, 1, 2);
    writer.RecordText(JournalKind::Note, "fault: drop", 2);
    writer.RecordText(JournalKind::Note, "no port");
    // A port that a line could not name is recorded as 0, no port. The event itself is kept, and
    // the listener hears 0 as well, the same as the file gets.
    writer.RecordText(JournalKind::Note, "out of range", 12);
    ASSERT_EQ(writer.Close(), 0);
    EXPECT_EQ(heard, (std::vector<int>{1, 2, 2, 2, 0, 0}));

    const std::string text = ReadAll(m_path);
    EXPECT_NE(text.find(" COM1 RX 02 41\n"), std::string::npos) << text;
    EXPECT_NE(text.find(" COM2 TX 02 41\n"), std::string::npos) << text;
    EXPECT_NE(text.find(" COM2 NOTE fault: drop\n"), std::string::npos) << text;
    // This text would also be found after a port word, as in " COM2 NOTE no port". That no port
    // was written is settled by the ports compared after reading back.
    EXPECT_NE(text.find(" NOTE no port\n"), std::string::npos) << text;
    std::vector<JournalEvent> events;
    std::string sError;
    ASSERT_EQ(ReadJournal(m_path, events, sError), 0) << sError;
    ASSERT_EQ(events.size(), 6u);
    const int ports[] = {1, 2, 2, 2, 0, 0};
    for (size_t i = 0; i < 6; ++i) EXPECT_EQ(events[i].nPort, ports[i]) << i;
    EXPECT_EQ(events[2].bytes, (std::vector<uint8_t>{0x06}));
}

// Time stamps are outside input: one outside 1970 to 9999 (in UTC or as
// written) is the line's error, so that no reader computes with it.
TEST_F(JournalWriterTest, TimeStampsOutsideTheYearsOfRecordingAreLineErrors) {
    // The limit applies to the instant in UTC, whatever date is written: 08:59:59+09:00 on the
    // first day of 1970 is 23:59:59 of the day before, and 23:59:59-00:01 at the end of 9999 is
    // already in the year 10000. Second 60 is accepted as such, but carries 23:59:60.1 past the
    // same end.
    const struct {
        const char* pStamp;
        const char* pWhy;  // nullptr: read
    } cases[] = {
        {"1970-01-01T00:00:00Z", nullptr},
        {"1970-01-01T09:00:00+09:00", nullptr},
        {"9999-12-31T23:59:59.999999Z", nullptr},
        {"9999-12-31T23:59:59.999999+01:00", nullptr},
        {"1969-12-31T23:59:59.999999Z", "time stamp before 1970"},
        {"1970-01-01T08:59:59+09:00", "time stamp before 1970"},
        {"0000-01-01T00:00:00Z", "time stamp before 1970"},
        {"9999-12-31T23:59:59-00:01", "time stamp after 9999"},
        {"9999-12-31T23:59:60.1Z", "time stamp after 9999"},
        {"2026-12-18T15:36:39+24:00", "no time stamp"},
    };
    for (const auto& c : cases) {
        std::ofstream(m_path) << "2026-12-18T15:36:39.123456+09:00 TX 41\n"
                              << c.pStamp << " RX 41\n";
        std::vector<JournalEvent> events;
        std::string sError;
        const int err = ReadJournal(m_path, events, sError);
        if (!c.pWhy) {
            EXPECT_EQ(err, 0) << c.pStamp << ": " << sError;
            // What reads is written back as it reads.
            ASSERT_EQ(events.size(), 2u);
            JournalEvent again;
            std::string sWhy;
            EXPECT_TRUE(ParseJournalLine(FormatJournalLine(events[1]), again, sWhy)) << sWhy;
            EXPECT_EQ(again.nTimeUs, events[1].nTimeUs);
        } else {
            EXPECT_EQ(err, EINVAL) << c.pStamp;
            EXPECT_EQ(sError, m_path + ":2: " + c.pWhy) << c.pStamp;
        }
    }
}

// What is not a journal file is refused at once, naming what it is.
TEST_F(JournalWriterTest, TheReaderRefusesWhatIsNoRegularFileOrTooLarge) {
    std::vector<JournalEvent> events;
    std::string sError;
    const std::string fifo = m_path + ".fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);  // nobody writes: an open would wait
    EXPECT_EQ(ReadJournal(fifo, events, sError), EINVAL);
    EXPECT_EQ(sError, fifo + ": is a FIFO, not a regular file");
    ::unlink(fifo.c_str());
    // A device like this reports no useful size and never ends, so the size bound alone would not
    // stop the reader; the kind of file has to be checked first.
    EXPECT_EQ(ReadJournal("/dev/zero", events, sError), EINVAL);
    EXPECT_EQ(sError, "/dev/zero: is a character device, not a regular file");
    EXPECT_EQ(ReadJournal("/", events, sError), EISDIR);
    // A sparse file one byte past the bound is refused before a byte is read.
    { std::ofstream create(m_path); }
    // Lengthening by truncate stores no data, so the test needs almost no disk space for a file
    // over the bound.
    ASSERT_EQ(::truncate(m_path.c_str(), static_cast<off_t>(kMaxJournalBytes) + 1), 0);
    EXPECT_EQ(ReadJournal(m_path, events, sError), EFBIG);
    EXPECT_EQ(sError, m_path + ": is larger than 1024 MB, the most that is read");
}

// The listener sees each event as the file gets it, at the same time; without
// a file it still sees them, and a listener taken away sees no more.
TEST_F(JournalWriterTest, TheListenerSeesWhatTheFileGetsWithOrWithoutAFile) {
    for (const bool bFile : {true, false}) {
        SCOPED_TRACE(bFile ? "with a file" : "without a file");
        CJournalWriter writer;
        if (bFile) {
            ASSERT_EQ(writer.Open(m_path), 0);
        }
        std::vector<JournalEvent> seen;
        writer.SetListener([&](const JournalEvent& e) { seen.push_back(e); });
        const uint8_t bytes[] = {0x02, 0x0A};
        writer.RecordText(JournalKind::Lines, "RTS=0");
        writer.RecordBytes(JournalKind::Tx, bytes, 2);
        // An empty function takes the listener away. The note recorded next is therefore missing
        // from what was seen, but is the third event in the file.
        writer.SetListener({});
        writer.RecordText(JournalKind::Note, "after");
        // With no file open, Flush and Close have nothing to do and report success, so callers
        // need not ask whether a journal is kept.
        EXPECT_EQ(writer.Flush(), 0);
        EXPECT_EQ(writer.Close(), 0);
        ASSERT_EQ(seen.size(), 2u);
        EXPECT_EQ(seen[0].kind, JournalKind::Lines);
        EXPECT_EQ(seen[0].sText, "RTS=0");
        EXPECT_EQ(seen[1].bytes, (std::vector<uint8_t>{0x02, 0x0A}));
        EXPECT_EQ(seen[1].nUtcOffsetSec, LocalUtcOffset(seen[1].nTimeUs));
        if (!bFile) continue;
        std::vector<JournalEvent> events;
        std::string sError;
        ASSERT_EQ(ReadJournal(m_path, events, sError), 0) << sError;
        ASSERT_EQ(events.size(), 3u);
        // Equal to the microsecond: the time is taken once per event and given to both listener
        // and file.
        for (size_t i = 0; i < 2; ++i) EXPECT_EQ(events[i].nTimeUs, seen[i].nTimeUs);
    }
}

// A name made up per run may already be taken (two runs in one second): the
// file there is kept and the new journal numbered; a file the user named is replaced.
TEST(JournalCreateTest, AnExistingFileIsKeptOrReplacedAsAsked) {
    const std::string dir = ::testing::TempDir() + "/journal_create." + std::to_string(getpid());
    ASSERT_EQ(::mkdir(dir.c_str(), 0755), 0);
    // A folder with a dot in its name, for the last row: the number has to go to the end of "run",
    // not before the dot of the folder.
    ASSERT_EQ(::mkdir((dir + "/d.x").c_str(), 0755), 0);
    // The number goes before the last dot of the file name, or at the end if there is none, and
    // counting starts at 2. A dot at the very start does not begin an extension, so ".hidden"
    // becomes ".hidden-2" and not "-2.hidden".
    const struct {
        const char* name;
        std::vector<const char*> taken;
        const char* created;  // with Existing::Keep
    } cases[] = {
        {"a.journal", {}, "a.journal"},
        {"a.journal", {"a.journal"}, "a-2.journal"},
        {"a.journal", {"a.journal", "a-2.journal"}, "a-3.journal"},
        {"a.b.journal", {"a.b.journal"}, "a.b-2.journal"},
        {"plain", {"plain"}, "plain-2"},
        {".hidden", {".hidden"}, ".hidden-2"},
        {"d.x/run", {"d.x/run"}, "d.x/run-2"},
    };
    for (const auto& c : cases) {
        for (const char* name : c.taken) std::ofstream(dir + "/" + name) << "earlier run\n";
        CJournalWriter writer;
        ASSERT_EQ(writer.Open(dir + "/" + c.name, CJournalWriter::Existing::Keep), 0) << c.name;
        // Path gives the name really used, which may differ from the one asked for. A caller that
        // tells the user where the journal is has to take it from here.
        EXPECT_EQ(writer.Path(), dir + "/" + c.created) << c.name;
        writer.RecordText(JournalKind::Note, "new");
        EXPECT_EQ(writer.Close(), 0);
        for (const char* name : c.taken) EXPECT_EQ(ReadAll(dir + "/" + name), "earlier run\n");
        for (const char* name : c.taken) ::unlink((dir + "/" + name).c_str());
        ::unlink((dir + "/" + c.created).c_str());
    }
    // Replace: the named file itself, emptied.
    std::ofstream(dir + "/named") << "earlier run\n";
    CJournalWriter writer;
    // Without a second argument Open replaces the file. Nothing is recorded before Close, so the
    // earlier text must be gone through opening alone.
    ASSERT_EQ(writer.Open(dir + "/named"), 0);
    EXPECT_EQ(writer.Path(), dir + "/named");
    EXPECT_EQ(writer.Close(), 0);
    EXPECT_EQ(ReadAll(dir + "/named"), "");
    // A folder that is not there is an error, not an endless search for a free name.
    EXPECT_EQ(writer.Open(dir + "/gone/a.journal", CJournalWriter::Existing::Keep), ENOENT);
    ::unlink((dir + "/named").c_str());
    ::rmdir((dir + "/d.x").c_str());
    ::rmdir(dir.c_str());
}

TEST_F(JournalWriterTest, TheSequenceIsNamedRightAfterTheFirstOpen) {
    CJournalWriter writer;
    ASSERT_EQ(writer.Open(m_path), 0);
    const std::string note = JournalSequenceNote("/home/a b/x y.seq", std::string(64, 'f'));
    // The note waits inside the writer until an Open event is recorded. The settings note recorded
    // next does not release it, so it ends up third in the file, after that note and the Open.
    writer.NoteAfterNextOpen(note);
    writer.RecordText(JournalKind::Note, "far end settings: 9600 8N1");
    writer.RecordText(JournalKind::Open, "COM1 9600 8N1 device=loop");
    writer.RecordText(JournalKind::Close, "COM1");
    writer.RecordText(JournalKind::Open, "COM1 9600 8N1 device=loop");  // once only
    ASSERT_EQ(writer.Close(), 0);
    std::vector<JournalEvent> events;
    std::string sError;
    ASSERT_EQ(ReadJournal(m_path, events, sError), 0) << sError;
    // Four events were recorded and one was inserted. Six would mean that the second Open had
    // brought the note again.
    ASSERT_EQ(events.size(), 5u);
    EXPECT_EQ(events[1].kind, JournalKind::Open);
    EXPECT_EQ(events[2].sText, note);
    EXPECT_EQ(events[4].kind, JournalKind::Open);
    std::string path, hash;
    ASSERT_TRUE(ParseJournalSequenceNote(events[2].sText, path, hash));
    EXPECT_EQ(path, "/home/a b/x y.seq");  // spaces and all: the hash is the last field
    EXPECT_EQ(hash, std::string(64, 'f'));
    EXPECT_FALSE(ParseJournalSequenceNote("line 3: SENDS(\"A\")", path, hash));
    // A hash with no path before it is refused, as is an ordinary note: both parts are needed to
    // find the sequence and to check it.
    EXPECT_FALSE(ParseJournalSequenceNote("sequence: sha256=00", path, hash));
}

TEST(Sha256Test, KnownDigestsAcrossTheBlockBoundaries) {
    EXPECT_EQ(Sha256Hex(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    EXPECT_EQ(Sha256Hex("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    // 56 bytes: the length no longer fits the last block.
    EXPECT_EQ(Sha256Hex("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq"),
              "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1");
    // A million bytes are exactly 15625 blocks of 64, so the padding needs a block of its own. The
    // size also takes the code through many blocks in one call.
    EXPECT_EQ(Sha256Hex(std::string(1000000, 'a')),
              "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0");
    // A file that cannot be read gives an empty text instead of a digest. It cannot be confused
    // with an empty file, since empty input has a digest of its own, the first one above.
    EXPECT_EQ(Sha256OfFile("/nonexistent/x.seq"), "");
}

}  // namespace
}  // namespace pelnor
