// The timeline model and its layout, from events made here: which bytes make
// one burst, which send a gap is measured from, the lines' levels, the
// labels, the clusters of a dense run, and what a click hits.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "timeline/TimelineLayout.h"
#include "timeline/TimelineSvg.h"

namespace pelnor {
namespace {

// Builds journal events from short tables, feeds them to the timeline model, and checks both the
// model and the scene laid out from it. Make turns an Ev into a journal line and parses it back,
// and Model appends the results in table order, so an event number expected by a test is its place
// in its table. Times are microseconds: tables give them relative to kT0, the model holds them
// absolute, and the checks add or subtract kT0 to compare.
constexpr int64_t kT0 = 1'800'000'000'000'000;

struct Ev {
    int64_t nUs;  // after kT0
    JournalKind kind;
    std::string text;  // the hex bytes of TX and RX, else the text
    int nPort = 0;     // the port a tap journal's line names
};

JournalEvent Make(const Ev& e) {
    JournalEvent out;
    std::string sWhy;
    const std::string line = FormatJournalTime(kT0 + e.nUs, 0) + " " +
                             (e.nPort ? "COM" + std::to_string(e.nPort) + " " : "") +
                             std::string(JournalKindName(e.kind)) +
                             (e.text.empty() ? "" : " " + e.text);
    EXPECT_TRUE(ParseJournalLine(line, out, sWhy)) << line << ": " << sWhy;
    return out;
}

CTimelineModel Model(const std::vector<Ev>& events) {
    CTimelineModel model;
    for (const Ev& e : events) model.Append(Make(e));
    return model;
}

// The two open texts differ in more than speed: here dtr=1 and rts=1, below dtr=0 and rts=2. The
// level test relies on the second, the descriptions on the first.
const std::string kOpen9600 =
    "COM1 9600 8N1 cts=0 dsr=0 dtr=1 dsrsense=0 rts=1 xon=0 xoff=0 device=x";
const std::string kOpen115k =
    "COM1 115200 8N1 cts=0 dsr=0 dtr=0 dsrsense=0 rts=2 xon=0 xoff=0 device=x";
constexpr JournalKind TX = JournalKind::Tx, RX = JournalKind::Rx, OPEN = JournalKind::Open,
                      CLOSE = JournalKind::Close, LINES = JournalKind::Lines;

// What one event list must produce: the number of send and receive bursts, and the answer gaps in
// order.
struct BurstCase {
    const char* pName;
    std::vector<Ev> events;
    size_t nSent, nRecv;
    std::vector<std::pair<int64_t, int64_t>> gaps;  // from, to (after kT0)
};

TEST(TimelineModel, BurstsAndAnswerGaps) {
    const BurstCase cases[] = {
        // 9600 8N1: a character takes 1.04 ms, five of them end a burst.
        {"receives 1 ms apart are one burst",
         {{0, OPEN, kOpen9600}, {10, RX, "41"}, {1010, RX, "42"}},
         0,
         1,
         {}},
        {"three receives 1 ms apart are one burst",
         {{0, OPEN, kOpen9600}, {10, RX, "41"}, {1010, RX, "42"}, {2010, RX, "43"}},
         0,
         1,
         {}},
        {"three sends make one burst, the answer's gap runs from the third",
         {{0, OPEN, kOpen9600},
          {100, TX, "02"},
          {1100, TX, "41"},
          {2100, TX, "03"},
          {9100, RX, "06"}},
         1,
         1,
         {{2100, 9100}}},
        {"a pause of six characters ends it",
         {{0, OPEN, kOpen9600}, {10, RX, "41"}, {6010, RX, "42"}},
         0,
         2,
         {}},
        // 115200: the pause that ends a burst is never shorter than 2 ms.
        {"fast lines keep 2 ms",
         {{0, OPEN, kOpen115k}, {10, RX, "41"}, {1900, RX, "42"}, {4000, RX, "43"}},
         0,
         2,
         {}},
        {"the gap runs from the send's last event",
         {{0, OPEN, kOpen9600},
          {100, TX, "02"},
          {1100, TX, "03"},
          {9100, RX, "06"},
          {9500, RX, "06"}},
         1,
         1,
         {{1100, 9100}}},
        {"a send ends a receive burst however close",
         {{0, OPEN, kOpen9600}, {100, RX, "41"}, {200, TX, "42"}, {300, RX, "43"}},
         1,
         2,
         {{200, 300}}},
        {"only a receive after a send is an answer",
         {{0, OPEN, kOpen9600},
          {100, RX, "41"},
          {20000, RX, "42"},
          {40000, TX, "05"},
          {41000, RX, "06"},
          {60000, RX, "07"}},
         1,
         4,
         {{40000, 41000}}},
        {"no gap across a close and a new open",
         {{0, OPEN, kOpen9600},
          {100, TX, "05"},
          {200, CLOSE, "COM1"},
          {300, OPEN, kOpen9600},
          {400, RX, "06"}},
         1,
         1,
         {}},
        {"an empty receive is no burst",
         {{0, OPEN, kOpen9600}, {100, TX, "05"}, {200, RX, ""}},
         1,
         0,
         {}},
    };
    for (const BurstCase& c : cases) {
        SCOPED_TRACE(c.pName);
        const CTimelineModel model = Model(c.events);
        EXPECT_EQ(model.Bursts(true).size(), c.nSent);
        EXPECT_EQ(model.Bursts(false).size(), c.nRecv);
        ASSERT_EQ(model.Gaps().size(), c.gaps.size());
        for (size_t i = 0; i < c.gaps.size(); ++i) {
            EXPECT_EQ(model.Gaps()[i].nFromUs - kT0, c.gaps[i].first);
            EXPECT_EQ(model.Gaps()[i].nToUs - kT0, c.gaps[i].second);
        }
    }
}

TEST(TimelineModel, LevelsFromOpenSwitchesReportsAndClose) {
    const CTimelineModel model = Model({{0, OPEN, kOpen115k},
                                        {10, LINES, "CTS=1 DSR=0 RI=0 DCD=1"},
                                        {20, LINES, "CTS=1 DSR=0 RI=0 DCD=1"},  // no change
                                        {30, LINES, "DTR=1"},
                                        {40, LINES, "CTS=0 DSR=0 RI=1 DCD=1"},
                                        {50, CLOSE, "COM1"}});
    // Reduces a line's edges to pairs of time after kT0 and level, where 1 is on, 0 is off and -1
    // is unknown, as after a close.
    auto levels = [&](TimelineLine line) {
        std::vector<std::pair<int64_t, int>> out;
        for (const TimelineEdge& e : model.Edges(line)) out.emplace_back(e.nTimeUs - kT0, e.nLevel);
        return out;
    };
    using L = std::vector<std::pair<int64_t, int>>;
    // dtr=0 at the open is DTR off; rts=2 (handshake) is RTS on.
    EXPECT_EQ(levels(TimelineLine::Dtr), (L{{0, 0}, {30, 1}, {50, -1}}));
    EXPECT_EQ(levels(TimelineLine::Rts), (L{{0, 1}, {50, -1}}));
    // The open event says nothing of the input lines, so CTS has its first edge at the first
    // report, at 10. The identical report at 20 adds no edge.
    EXPECT_EQ(levels(TimelineLine::Cts), (L{{10, 1}, {40, 0}, {50, -1}}));
    EXPECT_EQ(levels(TimelineLine::Dsr), (L{{10, 0}, {50, -1}}));
    EXPECT_EQ(levels(TimelineLine::Ring), (L{{10, 0}, {40, 1}, {50, -1}}));
    EXPECT_EQ(levels(TimelineLine::Rlsd), (L{{10, 1}, {50, -1}}));
}

TEST(TimelineModel, ErrorsBreaksNotedLinesAndLateEvents) {
    const CTimelineModel model =
        Model({{0, OPEN, kOpen9600},
               {10, JournalKind::Note, "line 7: SENDS(\"A\")"},
               {20, TX, "41"},
               {30, JournalKind::Error, "FRAME BREAK: far end"},
               {25, JournalKind::Error, "PARITY"},  // earlier than the last
               {40, RX, "41"}});
    ASSERT_EQ(model.Marks().size(), 2u);
    // Only the part before the colon is the error's name; "far end" is left out.
    EXPECT_EQ(model.Marks()[0].sNames, "FRAME BREAK");
    EXPECT_TRUE(model.Marks()[0].bBreak);
    EXPECT_FALSE(model.Marks()[1].bBreak);
    // A time that goes back is placed at the latest time so far: the axis never runs backwards.
    EXPECT_EQ(model.Marks()[1].nTimeUs, kT0 + 30);
    EXPECT_EQ(model.Events()[0].nSeqLine, 0);
    EXPECT_EQ(model.Events()[2].nSeqLine, 7);
    EXPECT_EQ(model.Events()[5].nSeqLine, 7);
}

// A tap's journal: the rows show A to B and B to A once, from the equipment's
// side (COM2), whatever COM1 mirrors and when its CLOSE comes; each fault is a mark.
TEST(TimelineModel, ATapJournalIsDrawnFromTheEquipmentsSideWithItsFaults) {
    const std::string open2 = "COM2" + kOpen9600.substr(4);
    const CTimelineModel model =
        Model({{0, OPEN, kOpen9600, 1},
               {0, OPEN, open2, 2},
               {10, RX, "41 42 43", 1},
               {11, JournalKind::Note, "fault: a>b drop byte 2 (42)", 2},
               {12, TX, "41 43", 2},
               {30000, RX, "06", 2},
               {30001, TX, "06", 1},
               {30002, CLOSE, "COM1", 1},
               {30010, JournalKind::Note, "fault: b>a break 250 ms before byte 2 (15)", 1},
               {30020, RX, "15", 2},
               {40000, CLOSE, "COM2", 2}});
    EXPECT_TRUE(model.IsTap());
    EXPECT_EQ(model.Bytes(true), (std::vector<uint8_t>{0x41, 0x43}));
    EXPECT_EQ(model.Bytes(false), (std::vector<uint8_t>{0x06, 0x15}));
    ASSERT_EQ(model.Gaps().size(), 1u);
    EXPECT_EQ(model.Gaps()[0].nFromUs, kT0 + 12);
    ASSERT_EQ(model.Marks().size(), 2u);
    EXPECT_TRUE(model.Marks()[0].bFault);
    EXPECT_EQ(model.Marks()[0].sNames, "a>b drop byte 2 (42)");
    EXPECT_FALSE(model.Marks()[0].bBreak);
    EXPECT_TRUE(model.Marks()[1].bBreak);
    // COM1's CLOSE leaves the equipment's lines as they were.
    EXPECT_EQ(model.Edges(TimelineLine::Dtr).back().nTimeUs, kT0 + 40000);
    EXPECT_STREQ(TimelineRowName(model, static_cast<int>(TimelineRow::Sent)), "A→B");
    EXPECT_STREQ(TimelineRowName(model, static_cast<int>(TimelineRow::Recv)), "B→A");
    EXPECT_STREQ(TimelineRowName(Model({{0, TX, "41"}}), static_cast<int>(TimelineRow::Sent)),
                 "送信");
}

TEST(TimelineLayout, BurstLabelsAreCutToTheRoom) {
    const CTimelineModel model = Model({{0, TX, "02 41 42 03 00 0D 7F 8E"}});
    const TimelineBurst& burst = model.Bursts(true)[0];
    // The full label has 29 characters. Names are kept whole and the ellipsis counts as one
    // character: at 28 the last name goes, leaving 25 plus the ellipsis, and 8 just fits "(STX)AB"
    // with it. At 5 "(STX)" alone would fit, but a cut label must show the ellipsis, so nothing is
    // drawn.
    const struct {
        size_t nChars;
        const char* pWant;
    } cases[] = {
        {100, "(STX)AB(ETX)(NUL)(0D)(7F)(8E)"},
        {29, "(STX)AB(ETX)(NUL)(0D)(7F)(8E)"},
        {28, "(STX)AB(ETX)(NUL)(0D)(7F)…"},
        {8, "(STX)AB…"},
        {6, "(STX)…"},
        {5, ""},  // not even the first name and the ellipsis
        {1, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(BurstLabel(model, true, burst, c.nChars), c.pWant) << c.nChars;
}

TEST(TimelineLayout, GapAndDurationTexts) {
    // A gap is rounded for reading, 17487 µs to 17.5 ms, while a duration keeps every microsecond,
    // 12345 µs as 12.345 ms.
    EXPECT_EQ(FormatGapMs(350), "0.35 ms");
    EXPECT_EQ(FormatGapMs(17487), "17.5 ms");
    EXPECT_EQ(FormatGapMs(1520000), "1520 ms");
    EXPECT_EQ(FormatDuration(350), "350 µs");
    EXPECT_EQ(FormatDuration(12345), "12.345 ms");
    EXPECT_EQ(FormatDuration(1234567), "1.234567 s");
}

// 20,000 exchanges 50 µs apart over 800 pixels: blocks in clusters of a
// pixel, each burst in exactly one, and a block where each cluster starts.
TEST(TimelineLayout, DenseRunsClusterByPixelAndLoseNothing) {
    CTimelineModel model;
    model.Append(Make({0, OPEN, kOpen115k}));
    // Sends come every 5,000 µs with a receive 2,490 µs after each, so no two bursts merge in the
    // model. The run lasts about 100 s, which puts roughly 25 exchanges on each of the 800 pixels.
    for (int i = 0; i < 20000; ++i) {
        model.Append(Make({10 + i * 5000, TX, "05"}));
        model.Append(Make({2500 + i * 5000, RX, "06"}));
    }
    const TimelineScene scene = LayoutTimeline(model, WholeRunView(model, 800));
    size_t nSent = 0, nBlocks = 0;
    for (const auto& block : scene.blocks) {
        if (block.nRow != static_cast<int>(TimelineRow::Sent)) continue;
        ++nBlocks;
        // Blocks must come in burst order, each starting where the one before left off. With the
        // total checked after the loop, this shows that no burst is dropped or counted twice.
        EXPECT_EQ(block.nFirstBurst, nSent);
        EXPECT_DOUBLE_EQ(block.x0, scene.XOf(model.Bursts(true)[block.nFirstBurst].nStartUs));
        // A block that stands for several bursts has no single text to show, so only a block of
        // one may carry a label.
        EXPECT_TRUE(block.sLabel.empty() || block.nBursts == 1);
        nSent += block.nBursts;
    }
    EXPECT_EQ(nSent, 20000u);
    // About one block per pixel is expected. The upper bound catches clusters that are split too
    // finely, the lower one clusters that swallow their neighbours.
    EXPECT_LE(nBlocks, 801u);
    EXPECT_GE(nBlocks, 700u);
    size_t nGaps = 0;
    // Gaps are clustered as well, so their counts are added up rather than the entries counted.
    for (const auto& gap : scene.gaps) nGaps += gap.nGaps;
    EXPECT_EQ(nGaps, 20000u);
    // Zoomed in on one exchange, each burst is a block of its own with its label.
    const TimelineView close = ZoomView(model, WholeRunView(model, 800), 1e-4, kT0 + 50000 * 5);
    // The factor 1e-4 asks for about 10 ms of the 100 s run, around the send at 250,010 µs. Bursts
    // 2.5 ms apart are then far more than a pixel from each other.
    const TimelineScene near = LayoutTimeline(model, close);
    // Without blocks the loop below would pass without checking anything.
    ASSERT_FALSE(near.blocks.empty());
    for (const auto& block : near.blocks) {
        EXPECT_EQ(block.nBursts, 1u);
        // At the right edge there may be no room for a name.
        if (block.x0 < near.nWidth - 60) {
            EXPECT_FALSE(block.sLabel.empty()) << block.x0;
        }
    }
}

// The scene's size follows the width, not the time the run spans: a journal
// whose stamps run over a century (a clock far off, a corrupt file) is drawn
// with as much work as one that lasts a second, whole and zoomed in.
TEST(TimelineLayout, ACenturyIsDrawnWithTheWorkOfASecond) {
    constexpr int64_t kSecond = 1'000'000, kCentury = int64_t{3'155'760'000} * kSecond;
    constexpr int kWidth = 400, kExchanges = 3000;
    for (const int64_t nSpanUs : {kSecond, kCentury}) {
        CTimelineModel model;
        model.Append(Make({0, OPEN, kOpen115k}));
        const int64_t nStep = nSpanUs / kExchanges;
        for (int i = 0; i < kExchanges; ++i) {
            model.Append(Make({1 + i * nStep, TX, "05"}));
            model.Append(Make({1 + i * nStep + nStep / 2, RX, "06"}));
            model.Append(Make({1 + i * nStep + nStep / 2 + 1, LINES, i % 2 ? "CTS=1" : "CTS=0"}));
        }
        const TimelineView whole = WholeRunView(model, kWidth);
        for (const double dZoom : {1.0, 1e-3, 1e-9}) {
            const TimelineScene scene =
                LayoutTimeline(model, ZoomView(model, whole, dZoom, kT0 + nSpanUs / 3));
            const size_t nItems = scene.blocks.size() + scene.levels.size() + scene.edges.size() +
                                  scene.marks.size() + scene.gaps.size();
            SCOPED_TRACE(testing::Message() << "span " << nSpanUs << " zoom " << dZoom);
            EXPECT_LE(scene.ticks.size(), size_t{kWidth / 90 + 2});
            // At most a cluster a pixel in each lane and line.
            EXPECT_LE(nItems, size_t{kWidth} * (kTimelineRowCount + 2 * kTimelineLineCount));
            EXPECT_LT(TimelineSvg(model, scene).size(), size_t{2} << 20);
        }
    }
}

TEST(TimelineLayout, ZoomStaysBetweenMicrosecondsAndTheWholeRun) {
    const CTimelineModel model = Model({{0, TX, "05"}, {2'000'000, RX, "06"}});
    const TimelineView whole = WholeRunView(model, 1000);
    // The whole-run view leaves a margin at both ends, so the first and last events do not sit on
    // its edge.
    EXPECT_LT(whole.nStartUs, kT0);
    EXPECT_GT(whole.nStartUs + whole.nSpanUs, kT0 + 2'000'000);
    TimelineView view = whole;
    // A factor below 1 narrows the span. A hundred halvings go far past the limit, so the span
    // must stop at the smallest one allowed for 1000 pixels.
    for (int i = 0; i < 100; ++i) view = ZoomView(model, view, 0.5, kT0 + 1'000'000);
    EXPECT_EQ(view.nSpanUs, static_cast<int64_t>(kMinSpanUsPerPixel * 1000));
    // The time zoomed about stays in the same place.
    EXPECT_NEAR(double(kT0 + 1'000'000 - view.nStartUs) / double(view.nSpanUs),
                double(kT0 + 1'000'000 - whole.nStartUs) / double(whole.nSpanUs), 0.01);
    // Doubling as often runs into the other limit: the span ends exactly at that of the whole run,
    // not beyond it.
    for (int i = 0; i < 100; ++i) view = ZoomView(model, view, 2, kT0 + 1'000'000);
    EXPECT_EQ(view.nSpanUs, whole.nSpanUs);
}

TEST(TimelineLayout, ClicksHitTheEventOfTheirLane) {
    const CTimelineModel model = Model({{0, OPEN, kOpen9600},
                                        {100000, TX, "05"},
                                        {400000, RX, "06"},
                                        {500000, LINES, "RTS=0"},
                                        {700000, JournalKind::Error, "OVERRUN"}});
    const TimelineScene scene = LayoutTimeline(model, WholeRunView(model, 1000));
    // Ten pixels below the top of a row, to land inside its lane.
    auto rowY = [](TimelineRow row) { return tlgeo::RowTop(static_cast<int>(row)) + 10.0; };
    auto xAt = [&](int64_t nUs) { return scene.XOf(kT0 + nUs); };
    // The result is the event's index in the list above, and a click two or three pixels off still
    // counts.
    EXPECT_EQ(HitTimelineEvent(model, scene, xAt(100000) + 2, rowY(TimelineRow::Sent)), 1);
    EXPECT_EQ(HitTimelineEvent(model, scene, xAt(400000) - 3, rowY(TimelineRow::Recv)), 2);
    // 250,000 lies midway between the send at 100,000 and the answer at 400,000. A click inside a
    // gap gives the send it is measured from, event 1.
    EXPECT_EQ(HitTimelineEvent(model, scene, xAt(250000), rowY(TimelineRow::Gap)), 1);
    EXPECT_EQ(HitTimelineEvent(model, scene, xAt(500000), rowY(TimelineRow::Rts)), 3);
    EXPECT_EQ(HitTimelineEvent(model, scene, xAt(700000) + 1, rowY(TimelineRow::Errors)), 4);
    // The right time in another lane, or nothing near.
    EXPECT_EQ(HitTimelineEvent(model, scene, xAt(100000), rowY(TimelineRow::Recv)), -1);
    EXPECT_EQ(HitTimelineEvent(model, scene, xAt(300000), rowY(TimelineRow::Sent)), -1);
    EXPECT_EQ(HitTimelineEvent(model, scene, 10, rowY(TimelineRow::Sent)), -1);
}

TEST(TimelineLayout, EventsDescribedInOneLine) {
    const CTimelineModel model = Model({{0, OPEN, kOpen9600},
                                        {10, JournalKind::Note, "line 4: SENDS(\"AB\")"},
                                        {1000, TX, "02 41"},
                                        {2000, TX, "42 03"},
                                        {12000, LINES, "RTS=0"},
                                        {13500, JournalKind::Error, "OVERRUN: lost"},
                                        {20000, CLOSE, "COM1"}});
    const char* const want[] = {
        "OPEN +0 µs DTR オン RTS オン",
        "NOTE +10 µs [4]",
        "TX +1.000 ms [4] 4 バイト (STX)AB(ETX)",
        "TX +2.000 ms [4] 4 バイト (STX)AB(ETX)",  // the burst it belongs to
        "LINES +12.000 ms [4] RTS オフ",
        "ERROR +13.500 ms [4] OVERRUN",
        "CLOSE +20.000 ms [4]",  // every line unknown again: no level to name
    };
    for (int i = 0; i < 7; ++i) EXPECT_EQ(DescribeTimelineEvent(model, i), want[i]) << i;
    EXPECT_EQ(DescribeTimelineEvent(model, 7), "");
    EXPECT_EQ(DescribeTimelineEvent(model, -1), "");
}

TEST(TimelineLayout, AnEmptyRunHasLanesButNoTimes) {
    const CTimelineModel model;
    const TimelineScene scene = LayoutTimeline(model, WholeRunView(model, 500));
    EXPECT_TRUE(scene.blocks.empty() && scene.levels.empty() && scene.marks.empty());
    // No start date of 1970 and no ticks counting from nothing.
    EXPECT_TRUE(scene.ticks.empty());
    EXPECT_EQ(scene.sStartText, "");
    EXPECT_EQ(scene.nWidth, tlgeo::kNameWidth + 500);
}

// The labels of the ticks in a view of a long run, and the step between them.
struct AxisCase {
    const char* pName;
    int64_t nRunUs;    // the run's length
    int64_t nStartUs;  // the view, after the run's first event
    int64_t nSpanUs;
    std::vector<std::string> labels;  // the first labels in view
    int64_t nStepUs;
};

void PrintTo(const AxisCase& c, std::ostream* os) {
    *os << c.pName;
}

class AxisUnits : public ::testing::TestWithParam<AxisCase> {};

TEST_P(AxisUnits, TicksAtCleanStepsInTheUnitOfTheZoom) {
    const AxisCase& c = GetParam();
    const CTimelineModel model = Model({{0, TX, "41"}, {c.nRunUs, TX, "42"}});
    TimelineView view;
    view.nStartUs = kT0 + c.nStartUs;
    view.nSpanUs = c.nSpanUs;
    view.nPlotWidth = 1000;
    const TimelineScene scene = LayoutTimeline(model, view);
    ASSERT_GE(scene.ticks.size(), c.labels.size() + 1);
    // A tick too near an end of the plot for its label has none.
    std::vector<std::string> labels;
    for (const auto& tick : scene.ticks)
        if (!tick.sLabel.empty() && labels.size() < c.labels.size()) labels.push_back(tick.sLabel);
    EXPECT_EQ(labels, c.labels);
    const double dStepPx = scene.ticks[1].x - scene.ticks[0].x;
    EXPECT_NEAR(dStepPx, double(c.nStepUs) * 1000 / double(c.nSpanUs), 1e-6);
    // Every label has room between its neighbours.
    for (const auto& tick : scene.ticks)
        EXPECT_LE(double(tick.sLabel.size()) * tlgeo::kCharWidth, dStepPx) << tick.sLabel;
}

INSTANTIATE_TEST_SUITE_P(
    Zooms, AxisUnits,
    ::testing::Values(
        AxisCase{"MicrosecondsNearTheStart", 100'000, 9'000, 100, {"+9.01 ms", "+9.02 ms"}, 10},
        AxisCase{"SmallSpanAfterSomeMs", 100'000, 9'000, 5'000, {"+9.5 ms", "+10.0 ms"}, 500},
        AxisCase{"MicrosecondsAtTheStart", 100'000, 0, 800, {"0", "+100 µs", "+200 µs"}, 100},
        AxisCase{"Seconds", 60'000'000, 0, 30'000'000, {"0", "+5 s", "+10 s"}, 5'000'000},
        AxisCase{"LongRunMinutes",
                 3'000'000'000,
                 0,
                 3'000'000'000,
                 {"0", "+5:00", "+10:00"},
                 300'000'000},
        AxisCase{"HoursAndMinutes",
                 20'000'000'000,
                 0,
                 20'000'000'000,
                 {"0", "+30:00", "+1:00:00"},
                 1'800'000'000},
        AxisCase{"DeepZoomInALongRun",
                 3'000'000'000,
                 1'025'989'000,
                 10'000,
                 {"+17:05.990", "+17:05.991", "+17:05.992"},
                 1'000},
        AxisCase{"MillisecondsAfterAnHour",
                 5'000'000'000,
                 3'725'000'000,
                 1'000'000,
                 {"+1:02:05.1", "+1:02:05.2", "+1:02:05.3"},
                 100'000}),
    [](const auto& info) { return std::string(info.param.pName); });

TEST(TimelineLayout, CursorsSnapAndKeysStepToRealEdgesOnly) {
    const CTimelineModel model = Model({{0, OPEN, kOpen9600},
                                        {10000, LINES, "CTS=1 DSR=0 RI=0 DCD=0"},  // known: no edge
                                        {20000, TX, "41 42"},
                                        {30000, RX, "06"},
                                        {50000, LINES, "CTS=0 DSR=0 RI=0 DCD=0"},
                                        {60000, JournalKind::Error, "PARITY"},
                                        {100000, CLOSE, "COM1"}});
    TimelineView view;
    view.nStartUs = kT0;
    view.nSpanUs = 100000;
    view.nPlotWidth = 1000;  // 100 µs a pixel
    const TimelineScene scene = LayoutTimeline(model, view);
    auto snap = [&](int64_t nUs) {
        const auto t = SnapTimelineTime(model, scene, scene.XOf(kT0 + nUs), 6);
        return t ? *t - kT0 : -1;
    };
    EXPECT_EQ(snap(20400), 20000);  // a burst's start, 4 px away
    EXPECT_EQ(snap(29500), 30000);
    EXPECT_EQ(snap(50300), 50000);  // CTS falls
    EXPECT_EQ(snap(59900), 60000);  // the mark
    EXPECT_EQ(snap(10000), -1);     // CTS becoming known is no edge
    EXPECT_EQ(snap(40000), -1);
    auto step = [&](TimelineRow row, int64_t nFrom, bool bForward) {
        return StepTimelineEdge(model, static_cast<int>(row), kT0 + nFrom, bForward);
    };
    EXPECT_EQ(step(TimelineRow::Cts, 0, true), 4);
    EXPECT_EQ(step(TimelineRow::Cts, 50000, true), -1);
    EXPECT_EQ(step(TimelineRow::Cts, 50000, false), -1);  // the first report is not one
    EXPECT_EQ(step(TimelineRow::Gap, 0, true), 2);        // a gap by its send
    EXPECT_EQ(step(TimelineRow::Gap, 20000, true), -1);   // from the send it stands for
    EXPECT_EQ(step(TimelineRow::Recv, 99999, false), 3);
    EXPECT_EQ(step(TimelineRow::Errors, 0, true), 5);
    EXPECT_EQ(step(TimelineRow::Ring, 0, true), -1);
}

TEST(TimelineLayout, UnknownLevelsAreNoEdges) {
    // RING never changes: known at the first report, unknown again at the close.
    const CTimelineModel model = Model({{0, OPEN, kOpen9600},
                                        {10, LINES, "CTS=1 DSR=0 RI=0 DCD=0"},
                                        {500, LINES, "CTS=0 DSR=0 RI=0 DCD=0"},
                                        {1000, CLOSE, "COM1"}});
    const TimelineScene scene = LayoutTimeline(model, WholeRunView(model, 1000));
    auto count = [&](TimelineRow row, int nLevel) {
        int n = 0;
        for (const auto& level : scene.levels)
            n += level.nRow == int(row) && level.nLevel == nLevel;
        return n;
    };
    auto edges = [&](TimelineRow row) {
        return std::count_if(scene.edges.begin(), scene.edges.end(),
                             [&](const auto& e) { return e.nRow == int(row); });
    };
    EXPECT_EQ(edges(TimelineRow::Ring), 0);
    EXPECT_EQ(edges(TimelineRow::Rts), 0);
    EXPECT_EQ(edges(TimelineRow::Cts), 1);  // the one real change, at 500
    // Before its first report the line is unknown and drawn as such.
    EXPECT_EQ(count(TimelineRow::Ring, -1), 1);
    EXPECT_EQ(count(TimelineRow::Ring, 0), 1);
    for (const auto& level : scene.levels)
        EXPECT_GE(level.x0, scene.XOf(kT0) - 1e-9);  // nothing before the run
}

}  // namespace
}  // namespace pelnor
