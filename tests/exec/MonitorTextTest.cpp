// The data-window text: capacity with the ten-line drop, listener, data-file form.
#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "exec/MonitorText.h"

namespace pelnor {
namespace {

// Writes each call down as text in the order it came: + and the line, - and the number of dropped
// lines, or clear. One comparison then checks both content and order.
struct RecordingListener : IMonitorListener {
    std::vector<std::string> events;
    void OnAppendLine(std::string_view line) override { events.push_back("+" + std::string(line)); }
    void OnRemoveHeadLines(int n) override { events.push_back("-" + std::to_string(n)); }
    void OnClear() override { events.push_back("clear"); }
};

TEST(MonitorText, FullWindowDropsTenOldestLinesBeforeTheEntryGoesIn) {
    CMonitorText text;
    const std::string line(98, 'x');  // 100 bytes with CR LF
    // 550 lines of 100 bytes are 55000, which fills the window to its last byte without a drop.
    for (int i = 0; i < 550; ++i) text.AppendLine(line);
    ASSERT_EQ(text.Size(), kMonitorCapacity);
    RecordingListener listener;
    // The listener is set only now, so that the 550 lines above are not among its events.
    text.SetListener(&listener);
    text.AppendLine("new");
    // 550 lines less ten plus the new one make 541. The size falls by 1000 to 54000 and grows by
    // the three letters and their CR LF.
    EXPECT_EQ(text.LineCount(), 541);
    EXPECT_EQ(text.Size(), 54000u + 5u);
    EXPECT_EQ(text.Line(540), "new");
    // The listener hears of the drop first, so a view that follows it never holds more than the
    // window does.
    EXPECT_EQ(listener.events, (std::vector<std::string>{"-10", "+new"}));
}

// The times that link entries to port events stay with their lines through
// the drops and the compaction of a long run, and the link finds the entry
// written at or just after an event, skipping the untimed lines inside entries.
TEST(MonitorText, EntryTimesStayWithTheirLinesThroughDropsAndCompaction) {
    CMonitorText text(1000);
    for (int i = 1; i <= 400; ++i) {
        text.AppendLine("entry " + std::to_string(i), int64_t{i} * 1000);
        text.AppendLine("  more", 0);
    }
    const int nLast = text.LineCount() - 2;
    EXPECT_EQ(text.Line(nLast), "entry 400");
    EXPECT_EQ(text.TimeOfLine(nLast), 400000);
    EXPECT_EQ(text.TimeOfLine(nLast + 1), 0);
    const int nFirst = 0;
    const int64_t nFirstTime = text.TimeOfLine(nFirst);
    EXPECT_EQ(text.Line(nFirst), "entry " + std::to_string(nFirstTime / 1000));
    struct Case {
        int64_t nAt, nWithin;
        std::string want;  // "" for none
    } cases[] = {{399000, 0, "entry 399"},
                 {398500, 1000, "entry 399"},  // the entry written just after
                 {398500, 100, ""},            // too long after
                 {401000, 5000, ""},           // after the last
                 {0, 1'000'000, "entry " + std::to_string(nFirstTime / 1000)}};
    for (const Case& c : cases) {
        const int n = text.FirstLineAtOrAfter(c.nAt, c.nWithin);
        EXPECT_EQ(n < 0 ? "" : std::string(text.Line(n)), c.want) << c.nAt;
    }
    text.Clear();
    EXPECT_EQ(text.FirstLineAtOrAfter(0, 1'000'000), -1);
    EXPECT_EQ(text.TimeOfLine(0), 0);
}

TEST(MonitorText, EntryThatFitsExactlyDropsNothing) {
    CMonitorText text(20);
    text.AppendLine("12345678");  // 10
    // The limit itself is allowed: two entries of 8 + 2 bytes fill 20 bytes, and only the next one
    // forces a drop.
    text.AppendLine("abcdefgh");  // 20: exactly full
    EXPECT_EQ(text.LineCount(), 2);
    text.AppendLine("z");  // fewer than ten lines: all of them go
    EXPECT_EQ(text.LineCount(), 1);
    EXPECT_EQ(text.Text(), "z\r\n");
}

TEST(MonitorText, DropsAsOftenAsNeededAndNeverCutsAnEntry) {
    CMonitorText text(300);
    for (int i = 0; i < 30; ++i) text.AppendLine("12345678");  // 300 bytes
    // The entry needs 252 bytes. After one drop 200 bytes are still in use and after two 100, and
    // 100 + 252 = 352 is over 300, so the third drop must go too.
    text.AppendLine(std::string(250, 'L'));
    EXPECT_LE(text.Size(), 300u);
    EXPECT_EQ(text.Line(text.LineCount() - 1), std::string(250, 'L'));
    EXPECT_EQ(text.LineCount(), 1);  // three drops of ten lines each
}

// Many times the window's capacity in lines of every length from empty to
// longer than the window, against a plain model of the ten-line drop: the
// kept lines, the size and the listener's events stay exact however often
// the window has filled and emptied.
TEST(MonitorText, LongRunKeepsExactlyWhatTheTenLineDropLeaves) {
    constexpr size_t kCapacity = 1000;
    CMonitorText text(kCapacity);
    RecordingListener listener;
    text.SetListener(&listener);
    std::deque<std::string> model;
    size_t nModelSize = 0;
    std::vector<std::string> expected;
    uint32_t nSeed = 12345;
    for (int i = 0; i < 20000; ++i) {
        // A fixed seed gives the same lines in every run, so a failure can be repeated from the
        // number in its message.
        nSeed = nSeed * 1103515245u + 12345u;
        // Every 997th line, the first one included, is longer than the whole window, the others
        // have 0 to 89 characters. The upper bits are used because the low bits of such a
        // generator repeat after a short period.
        const size_t nLen = i % 997 == 0 ? kCapacity + 5 : (nSeed >> 16) % 90;
        const std::string line(nLen, static_cast<char>('a' + i % 26));
        // The check for an empty model ends the loop for a line that can never fit. Such a line
        // goes in alone and leaves the size at 1007, above the capacity, until the next line drops
        // it.
        while (!model.empty() && nModelSize + nLen + 2 > kCapacity) {
            const size_t nDrop = std::min<size_t>(model.size(), 10);
            for (size_t k = 0; k < nDrop; ++k) {
                // The 2 is the CR LF that each kept line carries in the size but not in its own
                // text.
                nModelSize -= model.front().size() + 2;
                model.pop_front();
            }
            expected.push_back("-" + std::to_string(nDrop));
        }
        model.push_back(line);
        nModelSize += nLen + 2;
        expected.push_back("+" + line);
        text.AppendLine(line);
        ASSERT_EQ(text.Size(), nModelSize) << "after line " << i;
        ASSERT_EQ(text.LineCount(), static_cast<int>(model.size())) << "after line " << i;
        // Size and count are checked after each line, the full contents only at every 101st line
        // and for the last 99.
        if (i % 101 == 0 || i > 19900) {
            for (size_t k = 0; k < model.size(); ++k)
                ASSERT_EQ(text.Line(static_cast<int>(k)), model[k])
                    << "line " << k << " after " << i;
            ASSERT_EQ(text.Text().size(), nModelSize);
        }
    }
    EXPECT_EQ(listener.events, expected);
    // An index before the first or behind the last line gives an empty text instead of reading
    // outside the window.
    EXPECT_EQ(text.Line(-1), "");
    EXPECT_EQ(text.Line(text.LineCount()), "");
    // Clearing comes after the comparison of the events, since it would add one that the model
    // does not have. The append shows that the window starts again from nothing.
    text.Clear();
    text.AppendLine("after");
    EXPECT_EQ(text.Text(), "after\r\n");
}

struct DataFileCase {
    const char* name;
    std::vector<std::string> lines;
    std::string bytes;
};
void PrintTo(const DataFileCase& c, std::ostream* os) {
    *os << c.name;
}

class DataFile : public ::testing::TestWithParam<DataFileCase> {};

TEST_P(DataFile, LinesJoinedByCrLfTrailingBlanksCutEofAtTheEnd) {
    CMonitorText text;
    for (const std::string& line : GetParam().lines) text.AppendLine(line);
    EXPECT_EQ(text.DataFileBytes(), GetParam().bytes);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DataFile,
    ::testing::Values(DataFileCase{"Empty", {}, "\x1A"},
                      DataFileCase{"TwoLines", {"A", "B"}, "A\r\nB\r\n\x1A"},
                      DataFileCase{
                          "TrailingBlanksCut", {"0x41(A)  ", " \t "}, "0x41(A)\r\n\r\n\x1A"},
                      DataFileCase{"LeadingBlanksKept", {"  lead"}, "  lead\r\n\x1A"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(MonitorText, SaveWritesTheDataFileAndClearEmptiesTheWindow) {
    CMonitorText text;
    text.AppendLine("A  ");
    const std::string path = ::testing::TempDir() + "/monitor_save.log";
    ASSERT_TRUE(text.SaveDataFile(path));
    // Binary mode shows the CR LF and the 0x1A as they are on disk.
    std::FILE* f = std::fopen(path.c_str(), "rb");
    ASSERT_NE(f, nullptr);
    // The buffer is larger than the four bytes expected, so extra bytes in the file would be read
    // too and fail the comparison.
    char buf[16] = {};
    const size_t n = std::fread(buf, 1, sizeof buf, f);
    std::fclose(f);
    EXPECT_EQ(std::string(buf, n), "A\r\n\x1A");
    text.Clear();
    EXPECT_EQ(text.Size(), 0u);
    EXPECT_EQ(text.DataFileBytes(), "\x1A");
    // A file that cannot be created is reported through the return value.
    EXPECT_FALSE(text.SaveDataFile("/nonexistent-dir/x.log"));
}

}  // namespace
}  // namespace pelnor
