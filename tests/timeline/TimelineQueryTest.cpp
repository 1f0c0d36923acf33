// The search bar's queries over a small session, what they refuse, and the
// statistics of the answer gaps.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "timeline/TimelineQuery.h"

namespace pelnor {
namespace {

constexpr int64_t kT0 = 1'800'000'000'000'000;

JournalEvent Event(int64_t nUs, const std::string& rest) {
    JournalEvent out;
    std::string sWhy;
    EXPECT_TRUE(ParseJournalLine(FormatJournalTime(kT0 + nUs, 0) + " " + rest, out, sWhy)) << rest;
    return out;
}

// 0 OPEN, 1 LINES, 2 TX ENQ, 3 RX NAK (gap 10 ms), 4 TX STX A, 5 RX ACK (gap 60 ms),
// 6 LINES RTS off, 7 ERROR, 8 LINES RTS on, 9 TX "AB", 10 RX 15 15 (gap 200 µs), 11 CLOSE.
CTimelineModel Session() {
    CTimelineModel model;
    for (const auto& [nUs, rest] : std::vector<std::pair<int64_t, std::string>>{
             {0, "OPEN COM1 9600 8N1 cts=0 dsr=0 dtr=1 dsrsense=0 rts=1 xon=0 xoff=0 device=x"},
             {100, "LINES CTS=1 DSR=1 RI=0 DCD=0"},
             {10'000, "TX 05"},
             {20'000, "RX 15"},
             {100'000, "TX 02 41"},
             {160'000, "RX 06"},
             {200'000, "LINES RTS=0"},
             {210'000, "ERROR PARITY FRAME: far end"},
             {300'000, "LINES RTS=1"},
             {400'000, "TX 41 42"},
             {400'200, "RX 15 15"},
             {500'000, "CLOSE COM1"}})
        model.Append(Event(nUs, rest));
    return model;
}

TEST(TimelineQuery, FindsTheEventsItNames) {
    const CTimelineModel model = Session();
    const struct {
        const char* pQuery;
        std::vector<uint32_t> want;
    } cases[] = {
        {"RX contains 15", {3, 10}},
        {"rx CONTAINS 15 15", {10}},
        {"受信 含む 06", {5}},
        {"TX contains \"AB\"", {9}},
        {"TX contains 41", {4, 9}},
        {"TX", {2, 4, 9}},
        {"gap > 50 ms", {4}},
        {"gap >= 10ms", {2, 4}},
        {"gap < 1 ms", {9}},
        {"gap <= 200 µs", {9}},
        {"応答 > 0.05 s", {4}},
        {"RTS", {6, 8}},
        {"rts off", {6}},
        {"CTS", {}},  // known at its first report, never changed
        {"ERROR", {7}},
        {"PARITY", {7}},
        {"error frame", {7}},
        {"BREAK", {}},
    };
    for (const auto& c : cases) {
        TimelineQuery query;
        ASSERT_TRUE(ParseTimelineQuery(c.pQuery, query)) << c.pQuery;
        EXPECT_EQ(FindTimelineEvents(model, query), c.want) << c.pQuery;
    }
}

TEST(TimelineQuery, RefusesWhatItCannotRead) {
    for (const char* pText :
         {"", "  ", "RX has 15", "RX contains", "RX contains 1G", "RX contains 123",
          "TX contains \"AB", "gap 50", "gap > ms", "gap > 5 min", "gap > -1", "RTS sideways",
          "error nonsense", "hello"}) {
        TimelineQuery query;
        EXPECT_FALSE(ParseTimelineQuery(pText, query)) << pText;
    }
}

TEST(TimelineQuery, GapStatisticsByNearestRank) {
    EXPECT_EQ(GapStatistics(CTimelineModel()).nCount, 0u);
    const TimelineGapStats stats = GapStatistics(Session());
    EXPECT_EQ(stats.nCount, 3u);
    EXPECT_EQ(stats.nMinUs, 200);
    EXPECT_EQ(stats.nMedianUs, 10'000);
    EXPECT_EQ(stats.nP99Us, 60'000);
    EXPECT_EQ(stats.nMaxUs, 60'000);
    // With 200 gaps the 99th percentile is the 198th time, not the greatest.
    CTimelineModel many;
    many.Append(Event(0, "OPEN COM1 9600 8N1 device=x"));
    for (int i = 1; i <= 200; ++i) {
        many.Append(Event(i * 1'000'000, "TX 05"));
        many.Append(Event(i * 1'000'000 + i * 100, "RX 06"));
    }
    const TimelineGapStats wide = GapStatistics(many);
    EXPECT_EQ(wide.nCount, 200u);
    EXPECT_EQ(wide.nMinUs, 100);
    EXPECT_EQ(wide.nMedianUs, 10'000);
    EXPECT_EQ(wide.nP99Us, 19'800);
    EXPECT_EQ(wide.nMaxUs, 20'000);
}

}  // namespace
}  // namespace pelnor
