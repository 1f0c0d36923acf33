/*
 * Turns a timeline model and a view of it (start time, span, plot width) into a scene of drawing
 * items, and answers what the pointer and the keys ask about it: the event under a point, the time
 * to snap to, the next event of a row, the text of an event. LayoutTimeline puts the view into a
 * usable range and calls a Layout function for each kind of item; those for model data share
 * ForEachCluster, which joins what starts in the same pixel. Scene items refer to the model by
 * index, so HitTimelineEvent needs the model its scene was laid out from. The binary searches need
 * the model's lists in the order of time and of events.
 */
#include "timeline/TimelineLayout.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "exec/ByteNames.h"
#include "res/TimelineMessages.h"

namespace pelnor {

namespace {

constexpr double kMinTickPx = 90;
constexpr double kHitPx = 4;

// The clusters of items (sorted by start time) that touch the view: items
// whose starts fall into the same pixel are one cluster, found by binary
// search so that dense runs cost one step a pixel. Calls fn(first, end).
template <typename T, typename StartFn, typename EndFn, typename Fn>
void ForEachCluster(const std::vector<T>& items, const TimelineScene& scene, StartFn start,
                    EndFn end, Fn fn) {
    const int64_t nViewEnd = scene.view.nStartUs + scene.view.nSpanUs;
    auto byEnd = [&](const T& item, int64_t t) { return end(item) < t; };
    auto byStart = [&](const T& item, int64_t t) { return start(item) < t; };
    // Searched by end, not by start, so that a burst which began left of the view and reaches into
    // it is kept. The ends must therefore be in order as well as the starts.
    size_t i = static_cast<size_t>(
        std::lower_bound(items.begin(), items.end(), scene.view.nStartUs, byEnd) - items.begin());
    while (i < items.size() && start(items[i]) <= nViewEnd) {
        const double x0 = scene.XOf(start(items[i]));
        // The first time that belongs to the next pixel: an item at x 100.4 is joined by those
        // that start before x 101. TimeAt rounds up, so an item starting right at that time opens
        // the next cluster.
        const int64_t nNextPixelUs = scene.TimeAt(std::floor(x0) + 1.0);
        // The search starts at i + 1, so a cluster holds at least one item and the loop moves on,
        // whatever the rounding gives.
        size_t j =
            static_cast<size_t>(std::lower_bound(items.begin() + static_cast<std::ptrdiff_t>(i) + 1,
                                                 items.end(), nNextPixelUs, byStart) -
                                items.begin());
        fn(i, j);
        i = j;
    }
}

// Pulls a far coordinate to 2 pixels past the edge of the plot, so that a burst which began long
// before the view still gives a block reaching that edge. std::clamp needs its lower bound not
// above the upper one; a plot width of at least 1 sees to that.
double Clamp(const TimelineScene& scene, double x) {
    return std::clamp(x, tlgeo::kNameWidth - 2.0, double(scene.nWidth) + 2.0);
}

// A byte with a name gives the name in parentheses, printable ASCII gives itself, and the rest
// give two hex digits: 0x9C without a name becomes "(9C)". One byte may thus take several
// characters, which BurstLabel has to allow for.
void AppendByteText(std::string& out, uint8_t b) {
    if (const std::string_view name = DumpByteName(b, kDefaultCtrlChars); !name.empty()) {
        out += '(';
        out += name;
        out += ')';
    } else if (b >= 0x20 && b < 0x7F) {
        out += static_cast<char>(b);
    } else {
        static constexpr char kHex[] = "0123456789ABCDEF";
        out += '(';
        out += kHex[b >> 4];
        out += kHex[b & 15];
        out += ')';
    }
}

// Room below zero is caught first, because converting a negative double to size_t is undefined. A
// part of a character does not count.
size_t LabelChars(double dRoomPx) {
    return dRoomPx <= 0 ? 0 : static_cast<size_t>(dRoomPx / tlgeo::kCharWidth);
}

void LayoutBlocks(const CTimelineModel& model, bool bSent, TimelineScene& scene) {
    const std::vector<TimelineBurst>& bursts = model.Bursts(bSent);
    const int nRow = static_cast<int>(bSent ? TimelineRow::Sent : TimelineRow::Recv);
    ForEachCluster(
        bursts, scene, [](const TimelineBurst& b) { return b.nStartUs; },
        [](const TimelineBurst& b) { return b.nEndUs; },
        [&](size_t i, size_t j) {
            // A cluster becomes one block from the start of its first burst to the end of its
            // last, with the index and the count to find them again.
            TimelineScene::Block block{Clamp(scene, scene.XOf(bursts[i].nStartUs)),
                                       Clamp(scene, scene.XOf(bursts[j - 1].nEndUs)),
                                       nRow,
                                       {},
                                       static_cast<uint32_t>(i),
                                       static_cast<uint32_t>(j - i)};
            if (j == i + 1) {
                // 1e300 stands for "no next burst", which leaves the width of the scene as the
                // limit. The label may run past its own block, up to where the next burst starts.
                const double dNext = j < bursts.size() ? scene.XOf(bursts[j].nStartUs) : 1e300;
                const double dRoom = std::min<double>(dNext, scene.nWidth) - block.x0 - 4;
                block.sLabel = BurstLabel(model, bSent, bursts[i], LabelChars(dRoom));
            }
            scene.blocks.push_back(std::move(block));
        });
}

// A line's trace: its levels, and an edge where it changed between on and
// off. Becoming known (at the open, at the first report) or unknown (at the
// close) is no edge: the unknown stretch is drawn in a style of its own.
void LayoutLine(const CTimelineModel& model, int nLine, TimelineScene& scene) {
    const std::vector<TimelineEdge>& edges = model.Edges(static_cast<TimelineLine>(nLine));
    const int nRow = static_cast<int>(TimelineRow::Dtr) + nLine;
    // The level at the left end of the view is that of the last edge at or before its start;
    // without one it is -1, unknown.
    auto before = std::upper_bound(edges.begin(), edges.end(), scene.view.nStartUs,
                                   [](int64_t t, const TimelineEdge& e) { return t < e.nTimeUs; });
    int nLevel = before == edges.begin() ? -1 : std::prev(before)->nLevel;
    // Before the run's first event there is no trace at all.
    double x = std::max<double>(tlgeo::kNameWidth, Clamp(scene, scene.XOf(model.BeginUs())));
    ForEachCluster(
        edges, scene, [](const TimelineEdge& e) { return e.nTimeUs; },
        [](const TimelineEdge& e) { return e.nTimeUs; },
        [&](size_t i, size_t j) {
            const double xe = Clamp(scene, scene.XOf(edges[i].nTimeUs));
            // Stretches without width are left out, as when the edge lies at the start of the
            // trace.
            if (xe > x) scene.levels.push_back({x, xe, nRow, nLevel});
            int nChanges = 0, nWas = nLevel;
            size_t nFirst = i;
            for (size_t k = i; k < j; ++k) {
                // The count goes up only when the levels before and after are both known, and
                // nFirst keeps the first such edge. Unknown, on, off, on within one pixel makes
                // two changes, and nFirst is the edge to off.
                if (nWas >= 0 && edges[k].nLevel >= 0 && nChanges++ == 0) nFirst = k;
                nWas = edges[k].nLevel;
            }
            if (nChanges > 0)
                scene.edges.push_back({xe, nRow, nChanges > 1, static_cast<uint32_t>(nFirst)});
            // Of several edges in one pixel, the last one's level is carried on to the right.
            nLevel = edges[j - 1].nLevel;
            x = std::max(x, xe);
        });
    // The trace ends at the last event: what comes later is not known yet.
    const double xEnd = Clamp(scene, scene.XOf(model.EndUs()));
    if (xEnd > x) scene.levels.push_back({x, xEnd, nRow, nLevel});
}

void LayoutMarks(const CTimelineModel& model, TimelineScene& scene) {
    const std::vector<TimelineMark>& marks = model.Marks();
    ForEachCluster(
        marks, scene, [](const TimelineMark& m) { return m.nTimeUs; },
        [](const TimelineMark& m) { return m.nTimeUs; },
        [&](size_t i, size_t j) {
            // x needs no clamping here: a mark is a point in time, and the clusters start with
            // those inside the view.
            TimelineScene::Mark mark{scene.XOf(marks[i].nTimeUs),
                                     {},
                                     false,
                                     static_cast<uint32_t>(i),
                                     static_cast<uint32_t>(j - i)};
            // One break among the joined marks makes the whole mark a break.
            for (size_t k = i; k < j; ++k) mark.bBreak = mark.bBreak || marks[k].bBreak;
            const double dNext = j < marks.size() ? scene.XOf(marks[j].nTimeUs) : scene.nWidth;
            const size_t nChars = LabelChars(std::min<double>(dNext, scene.nWidth) - mark.x - 8);
            // The names are shown whole or not at all, unlike a burst's label, which may be cut.
            if (j == i + 1 && marks[i].sNames.size() <= nChars) mark.sLabel = marks[i].sNames;
            scene.marks.push_back(std::move(mark));
        });
}

void LayoutGaps(const CTimelineModel& model, TimelineScene& scene) {
    const std::vector<TimelineGap>& gaps = model.Gaps();
    ForEachCluster(
        gaps, scene, [](const TimelineGap& g) { return g.nFromUs; },
        [](const TimelineGap& g) { return g.nToUs; },
        [&](size_t i, size_t j) {
            // Joined gaps are drawn as one, from the start of the first to the end of the last.
            TimelineScene::Gap gap{Clamp(scene, scene.XOf(gaps[i].nFromUs)),
                                   Clamp(scene, scene.XOf(gaps[j - 1].nToUs)),
                                   {},
                                   static_cast<uint32_t>(i),
                                   static_cast<uint32_t>(j - i)};
            if (j == i + 1) {
                const std::string label = FormatGapMs(gaps[i].nToUs - gaps[i].nFromUs);
                const double dNext = j < gaps.size() ? scene.XOf(gaps[j].nFromUs) : scene.nWidth;
                const double dRoom = std::min<double>(dNext, scene.nWidth) - gap.x0 - 4;
                // Left off when it does not fit, since a number cut short would read as another
                // time.
                if (label.size() <= LabelChars(dRoom)) gap.sLabel = label;
            }
            scene.gaps.push_back(std::move(gap));
        });
}

// The tick steps, as an oscilloscope or a logic analyser offers them: 1, 2
// and 5 times a power of ten below a second, then whole seconds, minutes,
// hours and days that a clock face divides evenly.
int64_t NextTickStep(int64_t nStep) {
    static constexpr int64_t kClockSteps[] = {
        1'000'000,      2'000'000,      5'000'000,     10'000'000,    15'000'000,
        30'000'000,     60'000'000,     120'000'000,   300'000'000,   600'000'000,
        900'000'000,    1'800'000'000,  3'600'000'000, 7'200'000'000, 10'800'000'000,
        21'600'000'000, 43'200'000'000, 86'400'000'000};
    // nPow becomes the largest power of ten not above nStep, and nDigit the leading digit: 200
    // gives 100 and 2, so the next step is 500, and 500 goes on to 1000. From 500,000 the result
    // is 1,000,000, where the clock steps take over.
    if (nStep < 1'000'000) {
        int64_t nPow = 1;
        while (nPow * 10 <= nStep) nPow *= 10;
        const int64_t nDigit = nStep / nPow;
        return nDigit < 2 ? 2 * nPow : nDigit < 5 ? 5 * nPow : 10 * nPow;
    }
    for (const int64_t n : kClockSteps)
        if (n > nStep) return n;
    // Above a day the step doubles. Where doubling would overflow the step itself comes back,
    // which LayoutTicks takes as "there is no larger one".
    return nStep > INT64_MAX / 2 ? nStep : nStep * 2;
}

// Fraction digits that show a multiple of nStepUs exactly in units of nUnitUs.
int FractionDigits(int64_t nStepUs, int64_t nUnitUs) {
    // Each digit makes the unit ten times finer until it divides the step. A step of 200 µs shown
    // in ms (1000 µs) needs one digit, a step of 50 µs two.
    int nDigits = 0;
    for (int64_t n = nUnitUs; n > 1 && nStepUs % n != 0; n /= 10) ++nDigits;
    return nDigits;
}

std::string TickText(int64_t nRelUs, int64_t nStepUs) {
    const char* pSign = nRelUs < 0 ? "-" : "+";
    const int64_t nAbs = nRelUs < 0 ? -nRelUs : nRelUs;
    char buf[64];
    if (nAbs == 0) return "0";
    // The unit depends on the step as well as on the value, so labels of one axis can differ in
    // it: with a step of 500 µs the ticks read "+500 µs", "+1 ms" with one decimal ("+1.0 ms") and
    // "+1.5 ms".
    if (nAbs < 1000 && nStepUs < 1000) {
        std::snprintf(buf, sizeof buf, "%s%lld µs", pSign, static_cast<long long>(nAbs));
    } else if (nAbs < 1'000'000 && nStepUs < 1'000'000) {
        std::snprintf(buf, sizeof buf, "%s%.*f ms", pSign, FractionDigits(nStepUs, 1000),
                      nAbs / 1e3);
    } else if (nAbs < 60'000'000) {
        std::snprintf(buf, sizeof buf, "%s%.*f s", pSign, FractionDigits(nStepUs, 1'000'000),
                      nAbs / 1e6);
    } else {
        // Minutes and seconds, with the hours in front past the hour: +17:05.25, +1:02:00.
        const int nDigits = FractionDigits(nStepUs, 1'000'000);
        const long long nSec = nAbs / 1'000'000, nFrac = nAbs % 1'000'000;
        char frac[16] = "";
        if (nDigits > 0) {
            std::snprintf(frac, sizeof frac, ".%06lld", nFrac);
            // Cuts the six digits down to nDigits, the 1 being the decimal point: at a step of
            // 50,000 µs, ".250000" becomes ".25". Nothing but zeros is lost for a multiple of the
            // step.
            frac[1 + nDigits] = '\0';
        }
        if (nSec >= 3600)
            std::snprintf(buf, sizeof buf, "%s%lld:%02lld:%02lld%s", pSign, nSec / 3600,
                          nSec / 60 % 60, nSec % 60, frac);
        else
            std::snprintf(buf, sizeof buf, "%s%lld:%02lld%s", pSign, nSec / 60, nSec % 60, frac);
    }
    return buf;
}

// The characters of a label as drawn (µ is one character of two bytes).
double TextPx(const std::string& text) {
    size_t nChars = 0;
    // Bytes of the form 10xxxxxx continue a UTF-8 character and are not counted.
    for (const char c : text) nChars += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    return double(nChars) * tlgeo::kCharWidth;
}

// Ticks at clean steps at least kMinTickPx apart and wide enough for their
// labels, labelled with the time since the run's first event in the unit
// that suits the zoom.
void LayoutTicks(TimelineScene& scene) {
    // LayoutTimeline has made the width and the span at least 1, so this is above zero and can be
    // divided by below.
    const double dUsPerPx = double(scene.view.nSpanUs) / scene.view.nPlotWidth;
    const int64_t nRel0 = scene.view.nStartUs - scene.nOriginUs;
    const int64_t nRelEnd = nRel0 + scene.view.nSpanUs;
    int64_t nStep = 1;
    // At 1000 µs a pixel a step must cover 90,000 µs, so the search stops at 100,000 and the ticks
    // stand 100 pixels apart. The second condition ends the loop when no larger step exists.
    while (nStep < dUsPerPx * kMinTickPx && NextTickStep(nStep) != nStep)
        nStep = NextTickStep(nStep);
    // The longest label (at either end of the view) must fit between two ticks.
    for (int nTries = 0; nTries < 8; ++nTries) {
        const double dLabelPx =
            std::max(TextPx(TickText(nRel0, nStep)), TextPx(TickText(nRelEnd, nStep))) +
            2 * tlgeo::kCharWidth;
        // The left side is the distance between two ticks in pixels. A larger step can change the
        // label's unit and digits, so the label is measured again at each try.
        if (nStep / dUsPerPx >= dLabelPx || NextTickStep(nStep) == nStep) break;
        nStep = NextTickStep(nStep);
    }
    // The first multiple of the step that is not left of the view. Division cuts toward zero,
    // which rounds down for positive times, hence the added nStep - 1, and up for negative ones:
    // with a step of 100, 250 gives 300 and -250 gives -200.
    int64_t nRel = (nRel0 >= 0 ? (nRel0 + nStep - 1) / nStep : -(-nRel0 / nStep)) * nStep;
    for (; nRel <= nRelEnd; nRel += nStep) {
        const std::string label = TickText(nRel, nStep);
        const double x = scene.XOf(scene.nOriginUs + nRel);
        // A label that would run past either end of the plot is left off; its line stays.
        const double dHalf = TextPx(label) / 2;
        const bool bFits = x - dHalf >= tlgeo::kNameWidth - 4 && x + dHalf <= scene.nWidth;
        scene.ticks.push_back({x, bFits ? label : ""});
    }
}

}  // namespace

double TimelineScene::XOf(int64_t nTimeUs) const {
    // The view starts at kNameWidth, right of the row names. With a span of 1,000,000 µs on 500
    // pixels, a time 250,000 µs after the start lies 125 pixels into the plot.
    return tlgeo::kNameWidth +
           double(nTimeUs - view.nStartUs) * view.nPlotWidth / double(view.nSpanUs);
}

int64_t TimelineScene::TimeAt(double x) const {
    // Rounds up to the first whole microsecond not left of x. At 2.5 µs a pixel, one pixel into
    // the plot gives 3: an event at 2 still belongs to the pixel before. ForEachCluster needs this
    // to part its clusters.
    return view.nStartUs + static_cast<int64_t>(std::ceil((x - tlgeo::kNameWidth) *
                                                          double(view.nSpanUs) / view.nPlotWidth));
}

TimelineView WholeRunView(const CTimelineModel& model, int nPlotWidth) {
    TimelineView view;
    view.nPlotWidth = std::max(nPlotWidth, 1);
    // A run of one event, or of none, lasts 0 µs; at least 1000 keeps the span usable as a
    // divisor.
    const int64_t nRun = std::max<int64_t>(model.EndUs() - model.BeginUs(), 1000);
    // A margin of a fiftieth at either end: a run of 10 s gets 200 ms on both sides and a span of
    // 10.4 s.
    const int64_t nPad = std::max<int64_t>(nRun / 50, 1);
    view.nStartUs = model.BeginUs() - nPad;
    view.nSpanUs = nRun + 2 * nPad;
    return view;
}

TimelineView ZoomView(const CTimelineModel& model, const TimelineView& view, double dFactor,
                      int64_t nAboutUs) {
    const TimelineView whole = WholeRunView(model, view.nPlotWidth);
    const double dMin = std::max(1.0, kMinSpanUsPerPixel * view.nPlotWidth);
    // A factor below 1 zooms in. The upper limit is raised to dMin because the whole of a short
    // run can span less than that, and std::clamp needs its limits in order.
    const double dSpan =
        std::clamp(double(view.nSpanUs) * dFactor, dMin, std::max(double(whole.nSpanUs), dMin));
    TimelineView out = view;
    // The share of the view that lies left of nAboutUs. Keeping it the same holds that time in its
    // place on the screen: at a quarter of a 1000 µs view, halving the span puts the new start 125
    // µs before it.
    const double dAt = double(nAboutUs - view.nStartUs) / double(view.nSpanUs);
    out.nSpanUs = static_cast<int64_t>(std::llround(dSpan));
    out.nStartUs = nAboutUs - static_cast<int64_t>(std::llround(dAt * dSpan));
    return out;
}

TimelineScene LayoutTimeline(const CTimelineModel& model, const TimelineView& view) {
    TimelineScene scene;
    scene.view = view;
    // Both values are used as divisors in XOf, TimeAt or LayoutTicks, so zero and negative ones
    // are raised to 1.
    scene.view.nPlotWidth = std::max(view.nPlotWidth, 1);
    scene.view.nSpanUs = std::max<int64_t>(view.nSpanUs, 1);
    scene.nOriginUs = model.BeginUs();
    scene.nWidth = tlgeo::kNameWidth + scene.view.nPlotWidth;
    // Without events there is no time to show: no date of 1970 on an empty axis.
    if (model.Empty()) return scene;
    const std::string start = FormatJournalTime(view.nStartUs, model.UtcOffset());
    // Keeps the first ten characters and the fifteen from index 11, with a space in place of the
    // one between. substr throws if its start lies past the end, so the text from
    // FormatJournalTime must have at least 11 characters.
    scene.sStartText = start.substr(0, 10) + " " + start.substr(11, 15);
    LayoutTicks(scene);
    // Both directions put their blocks into the same list, where nRow tells them apart.
    LayoutBlocks(model, true, scene);
    LayoutBlocks(model, false, scene);
    LayoutGaps(model, scene);
    for (int nLine = 0; nLine < kTimelineLineCount; ++nLine) LayoutLine(model, nLine, scene);
    LayoutMarks(model, scene);
    return scene;
}

const char* TimelineRowName(int nRow) {
    switch (static_cast<TimelineRow>(nRow)) {
        case TimelineRow::Sent:
            return tl::kSentLane.utf8;
        case TimelineRow::Recv:
            return tl::kRecvLane.utf8;
        case TimelineRow::Gap:
            return tl::kGapLane.utf8;
        case TimelineRow::Dtr:
            return "DTR";
        case TimelineRow::Rts:
            return "RTS";
        case TimelineRow::Cts:
            return "CTS";
        case TimelineRow::Dsr:
            return "DSR";
        case TimelineRow::Ring:
            return "RING";
        case TimelineRow::Rlsd:
            return "RLSD";
        case TimelineRow::Errors:
            return tl::kErrorLane.utf8;
    }
    // Reached for a number that is no row. The switch has no default, so that a compiler can warn
    // when a row is added without a name.
    return "";
}

const char* TimelineRowName(const CTimelineModel& model, int nRow) {
    // In a tap the two data rows carry names of their own; the other rows keep the common ones.
    if (model.IsTap() && static_cast<TimelineRow>(nRow) == TimelineRow::Sent)
        return tl::kTapSentLane.utf8;
    if (model.IsTap() && static_cast<TimelineRow>(nRow) == TimelineRow::Recv)
        return tl::kTapRecvLane.utf8;
    return TimelineRowName(nRow);
}

std::string BurstLabel(const CTimelineModel& model, bool bSent, const TimelineBurst& burst,
                       size_t nMaxChars) {
    // One character leaves no room for a byte with "…" after it.
    if (nMaxChars < 2) return {};
    const uint8_t* p = model.Bytes(bSent).data() + burst.nFirstByte;
    std::string out;
    for (uint32_t i = 0; i < burst.nBytes; ++i) {
        // The length before this byte, so that its text can be taken back whole: "(9C)" is never
        // cut in the middle.
        const size_t nWas = out.size();
        AppendByteText(out, p[i]);
        const bool bLast = i + 1 == burst.nBytes;
        // Room for "…" after this byte unless it is the last one.
        if (out.size() + (bLast ? 0 : 1) > nMaxChars) {
            // With room for 3, "ABCD" becomes "AB…": C would need a fourth place for the "…".
            // "ABC" fits whole, as its last byte needs no room after it. If not even the first
            // byte fits, the label is empty and not a lone "…".
            out.resize(nWas);
            return nWas == 0 ? std::string() : out + "…";
        }
    }
    return out;
}

std::string FormatGapMs(int64_t nUs) {
    const double dMs = nUs / 1000.0;
    char buf[32];
    // Fewer decimals as the gap grows: "2.50 ms", "12.3 ms", "250 ms".
    std::snprintf(buf, sizeof buf, "%.*f ms", dMs < 10 ? 2 : dMs < 100 ? 1 : 0, dMs);
    return buf;
}

std::string FormatDuration(int64_t nUs) {
    char buf[40];
    // The unit is chosen by the size and the number printed with its sign, so -1500 gives "-1.500
    // ms".
    const int64_t nAbs = nUs < 0 ? -nUs : nUs;
    if (nAbs < 1000)
        std::snprintf(buf, sizeof buf, "%lld µs", static_cast<long long>(nUs));
    else if (nAbs < 1000000)
        std::snprintf(buf, sizeof buf, "%.3f ms", nUs / 1e3);
    else
        std::snprintf(buf, sizeof buf, "%.6f s", nUs / 1e6);
    return buf;
}

std::string DescribeTimelineEvent(const CTimelineModel& model, int nEvent) {
    // The -1 that HitTimelineEvent and StepTimelineEdge return for "nothing" ends here and gives
    // an empty text.
    if (nEvent < 0 || static_cast<size_t>(nEvent) >= model.Events().size()) return {};
    const TimelineEventRef& e = model.Events()[static_cast<size_t>(nEvent)];
    std::string out(JournalKindName(e.kind));
    out += " +" + FormatDuration(e.nTimeUs - model.BeginUs());
    if (e.nSeqLine > 0) out += " [" + std::to_string(e.nSeqLine) + "]";
    const uint32_t n = static_cast<uint32_t>(nEvent);
    if (e.kind == JournalKind::Tx || e.kind == JournalKind::Rx) {
        const bool bSent = e.kind == JournalKind::Tx;
        const auto& bursts = model.Bursts(bSent);
        // A burst can cover several events, so the one wanted is the last whose first event is not
        // after n: with bursts starting at events 3 and 9, event 5 finds the first. The byte count
        // and the label are those of the whole burst.
        auto it =
            std::upper_bound(bursts.begin(), bursts.end(), n,
                             [](uint32_t v, const TimelineBurst& b) { return v < b.nFirstEvent; });
        if (it != bursts.begin()) {
            const TimelineBurst& burst = *std::prev(it);
            out += " " + std::to_string(burst.nBytes) + " " + tl::kEventBytes.utf8 + " " +
                   BurstLabel(model, bSent, burst, 80);
        }
    }
    // Edges and marks are in the order of their events: found by binary search.
    for (int nLine = 0; nLine < kTimelineLineCount; ++nLine) {
        const auto& edges = model.Edges(static_cast<TimelineLine>(nLine));
        auto it =
            std::lower_bound(edges.begin(), edges.end(), n,
                             [](const TimelineEdge& edge, uint32_t v) { return edge.nEvent < v; });
        // One event can change several lines, and each is added in turn. A line that became
        // unknown is left out.
        if (it != edges.end() && it->nEvent == n && it->nLevel >= 0)
            out += std::string(" ") + TimelineRowName(static_cast<int>(TimelineRow::Dtr) + nLine) +
                   " " + (it->nLevel ? tl::kLevelOn.utf8 : tl::kLevelOff.utf8);
    }
    const auto& marks = model.Marks();
    auto mark = std::lower_bound(marks.begin(), marks.end(), n,
                                 [](const TimelineMark& m, uint32_t v) { return m.nEvent < v; });
    if (mark != marks.end() && mark->nEvent == n) out += " " + mark->sNames;
    return out;
}

int HitTimelineEvent(const CTimelineModel& model, const TimelineScene& scene, double x, double y) {
    // The axis and the row names hold no events. With y below the axis the division cannot be
    // negative, so the cast rounds down to the row.
    if (y < tlgeo::kAxisHeight || x < tlgeo::kNameWidth) return -1;
    const int nRow = static_cast<int>((y - tlgeo::kAxisHeight) / tlgeo::kRowHeight);
    int nBest = -1;
    // One more than kHitPx and compared with <, so an item less than 5 pixels away is hit.
    double dBest = kHitPx + 1;
    auto consider = [&](double x0, double x1, uint32_t nEvent) {
        // 0 inside the item, else the distance to its nearer end.
        const double d = x < x0 ? x0 - x : x > x1 ? x - x1 : 0;
        // On equal distances the item considered first stays.
        if (d < dBest) {
            dBest = d;
            nBest = static_cast<int>(nEvent);
        }
    };
    for (const auto& block : scene.blocks) {
        if (block.nRow != nRow) continue;
        const auto& bursts = model.Bursts(nRow == static_cast<int>(TimelineRow::Sent));
        // Of several bursts in one pixel, the first.
        consider(block.x0, std::max(block.x1, block.x0 + 2), bursts[block.nFirstBurst].nFirstEvent);
    }
    // A gap answers with the first event of the burst sent before it, having no event index of its
    // own here.
    if (nRow == static_cast<int>(TimelineRow::Gap))
        for (const auto& gap : scene.gaps)
            consider(gap.x0, gap.x1,
                     model.Bursts(true)[model.Gaps()[gap.nFirstGap].nSendBurst].nFirstEvent);
    for (const auto& edge : scene.edges) {
        if (edge.nRow != nRow) continue;
        const int nLine = nRow - static_cast<int>(TimelineRow::Dtr);
        consider(edge.x, edge.x,
                 model.Edges(static_cast<TimelineLine>(nLine))[edge.nFirstEdge].nEvent);
    }
    if (nRow == static_cast<int>(TimelineRow::Errors))
        for (const auto& mark : scene.marks)
            consider(mark.x, mark.x, model.Marks()[mark.nFirstMark].nEvent);
    return nBest;
}

namespace {

// The real changes of a line: between on and off, not becoming known or unknown.
template <typename Fn>
void ForEachChange(const std::vector<TimelineEdge>& edges, Fn fn) {
    // Starts at 1 because the first edge has no level before it to compare with.
    for (size_t i = 1; i < edges.size(); ++i)
        if (edges[i - 1].nLevel >= 0 && edges[i].nLevel >= 0) fn(edges[i]);
}

}  // namespace

std::optional<int64_t> SnapTimelineTime(const CTimelineModel& model, const TimelineScene& scene,
                                        double x, double nPx) {
    const int64_t nAt = scene.TimeAt(x);
    // The reach is given in pixels and turned into times, so it covers more time the further the
    // view is zoomed out.
    const int64_t nFrom = scene.TimeAt(x - nPx), nTo = scene.TimeAt(x + nPx);
    std::optional<int64_t> best;
    auto consider = [&](int64_t t) {
        if (t < nFrom || t > nTo) return;
        // With two candidates equally near, the one considered first stays.
        if (!best || std::llabs(t - nAt) < std::llabs(*best - nAt)) best = t;
    };
    for (const bool bSent : {true, false}) {
        const auto& bursts = model.Bursts(bSent);
        // Searched by end, so a burst that began before the reach and ends within it can still
        // offer its end. For one that spans the whole reach, consider turns both ends away.
        auto it = std::lower_bound(bursts.begin(), bursts.end(), nFrom,
                                   [](const TimelineBurst& b, int64_t t) { return b.nEndUs < t; });
        for (; it != bursts.end() && it->nStartUs <= nTo; ++it) {
            consider(it->nStartUs);
            consider(it->nEndUs);
        }
    }
    // Only the edges near x are looked at, found by halving: a drag snaps at every move.
    for (int nLine = 0; nLine < kTimelineLineCount; ++nLine) {
        const auto& edges = model.Edges(static_cast<TimelineLine>(nLine));
        auto it = std::lower_bound(edges.begin(), edges.end(), nFrom,
                                   [](const TimelineEdge& e, int64_t t) { return e.nTimeUs < t; });
        for (; it != edges.end() && it->nTimeUs <= nTo; ++it)
            if (it != edges.begin() && std::prev(it)->nLevel >= 0 && it->nLevel >= 0)
                consider(it->nTimeUs);
    }
    const auto& marks = model.Marks();
    auto mark = std::lower_bound(marks.begin(), marks.end(), nFrom,
                                 [](const TimelineMark& m, int64_t t) { return m.nTimeUs < t; });
    for (; mark != marks.end() && mark->nTimeUs <= nTo; ++mark) consider(mark->nTimeUs);
    // Empty when nothing lies within the reach; the caller then has no time to snap to.
    return best;
}

// Collects the times and events of one row and returns the nearest event strictly after or before
// nFromUs, or -1. The lists must be in time order, since the first match is taken.
int StepTimelineEdge(const CTimelineModel& model, int nRow, int64_t nFromUs, bool bForward) {
    std::vector<std::pair<int64_t, uint32_t>> items;  // time, event
    const TimelineRow row = static_cast<TimelineRow>(nRow);
    if (row == TimelineRow::Sent || row == TimelineRow::Recv) {
        for (const TimelineBurst& b : model.Bursts(row == TimelineRow::Sent))
            items.emplace_back(b.nStartUs, b.nFirstEvent);
    } else if (row == TimelineRow::Gap) {
        // Stepping through gaps lands on the burst sent before the gap, the same event that a hit
        // on the gap gives.
        for (const TimelineGap& g : model.Gaps()) {
            const TimelineBurst& send = model.Bursts(true)[g.nSendBurst];
            items.emplace_back(send.nStartUs, send.nFirstEvent);
        }
    } else if (row == TimelineRow::Errors) {
        for (const TimelineMark& m : model.Marks()) items.emplace_back(m.nTimeUs, m.nEvent);
    } else if (nRow >= static_cast<int>(TimelineRow::Dtr) && nRow < kTimelineRowCount) {
        const int nLine = nRow - static_cast<int>(TimelineRow::Dtr);
        ForEachChange(model.Edges(static_cast<TimelineLine>(nLine)),
                      [&](const TimelineEdge& e) { items.emplace_back(e.nTimeUs, e.nEvent); });
    }
    // Strict comparisons make a step leave the time it stands on. Events that share one time are
    // passed in a single step.
    if (bForward) {
        for (const auto& [t, nEvent] : items)
            if (t > nFromUs) return static_cast<int>(nEvent);
    } else {
        for (auto it = items.rbegin(); it != items.rend(); ++it)
            if (it->first < nFromUs) return static_cast<int>(it->second);
    }
    return -1;
}

}  // namespace pelnor
