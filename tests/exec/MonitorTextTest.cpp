// The data-window text: capacity with the ten-line drop, listener, data-file form.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "exec/MonitorText.h"

namespace pelnor {
namespace {

struct RecordingListener : IMonitorListener {
    std::vector<std::string> events;
    void OnAppendLine(std::string_view line) override { events.push_back("+" + std::string(line)); }
    void OnRemoveHeadLines(int n) override { events.push_back("-" + std::to_string(n)); }
    void OnClear() override { events.push_back("clear"); }
};

TEST(MonitorText, FullWindowDropsTenOldestLinesBeforeTheEntryGoesIn) {
    CMonitorText text;
    const std::string line(98, 'x');  // 100 bytes with CR LF
    for (int i = 0; i < 550; ++i) text.AppendLine(line);
    ASSERT_EQ(text.Size(), kMonitorCapacity);
    RecordingListener listener;
    text.SetListener(&listener);
    text.AppendLine("new");
    EXPECT_EQ(text.LineCount(), 541);
    EXPECT_EQ(text.Size(), 54000u + 5u);
    EXPECT_EQ(text.Line(540), "new");
    EXPECT_EQ(listener.events, (std::vector<std::string>{"-10", "+new"}));
}

TEST(MonitorText, EntryThatFitsExactlyDropsNothing) {
    CMonitorText text(20);
    text.AppendLine("12345678");  // 10
    text.AppendLine("abcdefgh");  // 20: exactly full
    EXPECT_EQ(text.LineCount(), 2);
    text.AppendLine("z");  // fewer than ten lines: all of them go
    EXPECT_EQ(text.LineCount(), 1);
    EXPECT_EQ(text.Text(), "z\r\n");
}

TEST(MonitorText, DropsAsOftenAsNeededAndNeverCutsAnEntry) {
    CMonitorText text(300);
    for (int i = 0; i < 30; ++i) text.AppendLine("12345678");  // 300 bytes
    text.AppendLine(std::string(250, 'L'));
    EXPECT_LE(text.Size(), 300u);
    EXPECT_EQ(text.Line(text.LineCount() - 1), std::string(250, 'L'));
    EXPECT_EQ(text.LineCount(), 1);  // three drops of ten lines each
}

struct DataFileCase {
    std::vector<std::string> lines;
    std::string bytes;
};

class DataFile : public ::testing::TestWithParam<DataFileCase> {};

TEST_P(DataFile, LinesJoinedByCrLfTrailingBlanksCutEofAtTheEnd) {
    CMonitorText text;
    for (const std::string& line : GetParam().lines) text.AppendLine(line);
    EXPECT_EQ(text.DataFileBytes(), GetParam().bytes);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DataFile,
    ::testing::Values(DataFileCase{{}, "\x1A"}, DataFileCase{{"A", "B"}, "A\r\nB\r\n\x1A"},
                      DataFileCase{{"0x41(A)  ", " \t "}, "0x41(A)\r\n\r\n\x1A"},
                      DataFileCase{{"  lead"}, "  lead\r\n\x1A"}));

TEST(MonitorText, SaveWritesTheDataFileAndClearEmptiesTheWindow) {
    CMonitorText text;
    text.AppendLine("A  ");
    const std::string path = ::testing::TempDir() + "/monitor_save.log";
    ASSERT_TRUE(text.SaveDataFile(path));
    std::FILE* f = std::fopen(path.c_str(), "rb");
    ASSERT_NE(f, nullptr);
    char buf[16] = {};
    const size_t n = std::fread(buf, 1, sizeof buf, f);
    std::fclose(f);
    EXPECT_EQ(std::string(buf, n), "A\r\n\x1A");
    text.Clear();
    EXPECT_EQ(text.Size(), 0u);
    EXPECT_EQ(text.DataFileBytes(), "\x1A");
    EXPECT_FALSE(text.SaveDataFile("/nonexistent-dir/x.log"));
}

}  // namespace
}  // namespace pelnor
