// Where the timeline's events go for a visible time range and a pixel width:
// the one layout the desktop window paints and the SVG writer writes, so both
// show the same picture. Work per frame grows with the width, not with the
// number of events: events closer than a pixel are drawn as one.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "timeline/TimelineModel.h"

namespace pelnor {

// The rows from top to bottom.
enum class TimelineRow { Sent, Recv, Gap, Dtr, Rts, Cts, Dsr, Ring, Rlsd, Errors };
constexpr int kTimelineRowCount = 10;

namespace tlgeo {
constexpr int kNameWidth = 64;   // the lane names left of the plot
constexpr int kAxisHeight = 36;  // the start time and the time ticks above the lanes
constexpr int kRowHeight = 26;
constexpr int kBottom = 6;
constexpr double kCharWidth = 7;  // of the 11-pixel monospace labels
constexpr int kFontPx = 11;
constexpr int kHeight = kAxisHeight + kTimelineRowCount * kRowHeight + kBottom;
inline int RowTop(int nRow) {
    return kAxisHeight + nRow * kRowHeight;
}
// "#RRGGBB" colours, shared by the painter and the SVG.
constexpr const char* kSentColor = "#1e88e5";
constexpr const char* kRecvColor = "#43a047";
constexpr const char* kGapColor = "#8e24aa";
constexpr const char* kLineColor = "#37474f";
constexpr const char* kErrorColor = "#e53935";
constexpr const char* kBreakColor = "#fb8c00";
constexpr const char* kFaultColor = "#8e24aa";  // a fault a tap put on the line
constexpr const char* kGridColor = "#e0e0e0";
constexpr const char* kTextColor = "#212121";
constexpr const char* kCursorColor = "#d81b60";
constexpr const char* kUnknownColor = "#9e9e9e";  // a line whose level is not known
}  // namespace tlgeo

// The visible range: nSpanUs microseconds starting at nStartUs over nPlotWidth pixels.
struct TimelineView {
    int64_t nStartUs = 0;
    int64_t nSpanUs = 1000000;
    int nPlotWidth = 800;
};

// The whole run with a little room at both ends.
TimelineView WholeRunView(const CTimelineModel& model, int nPlotWidth);
// The same view zoomed by a factor (below 1: in) about a time, kept within
// the run and at least kMinSpanPerPixelUs a pixel.
TimelineView ZoomView(const CTimelineModel& model, const TimelineView& view, double dFactor,
                      int64_t nAboutUs);
constexpr double kMinSpanUsPerPixel = 0.05;

struct TimelineScene {
    struct Block {  // one burst, or bursts closer than a pixel
        double x0, x1;
        int nRow;
        std::string sLabel;  // UTF-8, cut to the room up to the next block
        uint32_t nFirstBurst, nBursts;
    };
    struct Level {  // a modem line holding a level (-1: unknown, drawn hatched in grey)
        double x0, x1;
        int nRow, nLevel;
    };
    struct Edge {  // a change of level; bBusy: several within this pixel
        double x;
        int nRow;
        bool bBusy;
        uint32_t nFirstEdge;
    };
    struct Mark {
        double x;
        std::string sLabel;
        bool bBreak;
        uint32_t nFirstMark, nMarks;
    };
    struct Gap {
        double x0, x1;
        std::string sLabel;  // "12.3 ms"
        uint32_t nFirstGap, nGaps;
    };
    struct Tick {
        double x;
        std::string sLabel;
    };

    TimelineView view;
    int64_t nOriginUs = 0;  // the run's first event: tick times count from it
    int nWidth = 0, nHeight = tlgeo::kHeight;
    std::string sStartText;  // the local date and time at the left edge
    std::vector<Block> blocks;
    std::vector<Level> levels;
    std::vector<Edge> edges;
    std::vector<Mark> marks;
    std::vector<Gap> gaps;
    std::vector<Tick> ticks;

    double XOf(int64_t nTimeUs) const;
    int64_t TimeAt(double x) const;
};

TimelineScene LayoutTimeline(const CTimelineModel& model, const TimelineView& view);

// The names of the rows as the lane column shows them (UTF-8).
const char* TimelineRowName(int nRow);
// The row's name for this model: a tap's data rows are A→B and B→A.
const char* TimelineRowName(const CTimelineModel& model, int nRow);
// A burst's bytes as a label of at most nMaxChars characters: the dumps'
// names in parentheses for control characters, text where printable, the
// hex code in parentheses for other bytes, "…" where it is cut.
std::string BurstLabel(const CTimelineModel& model, bool bSent, const TimelineBurst& burst,
                       size_t nMaxChars);
// "12.3 ms", "0.35 ms", "1520 ms".
std::string FormatGapMs(int64_t nUs);
// "350 µs", "12.35 ms", "1.234 s".
std::string FormatDuration(int64_t nUs);

// One event in a line of text: "TX +12.345 ms [3] 4 バイト (STX)AB(ETX)",
// "LINES +1.200 ms [5] RTS オフ", "ERROR +3.000 ms PARITY".
std::string DescribeTimelineEvent(const CTimelineModel& model, int nEvent);

// The journal event nearest a point of the picture, or -1: a block, an edge,
// a mark or a gap (its send) within a few pixels.
int HitTimelineEvent(const CTimelineModel& model, const TimelineScene& scene, double x, double y);

// The time of the edge nearest x within nPx pixels, for a cursor to snap to:
// a burst's start or end, a line's change, an error mark. None when no edge is that near.
std::optional<int64_t> SnapTimelineTime(const CTimelineModel& model, const TimelineScene& scene,
                                        double x, double nPx);
// The event of the next (or previous) edge of a lane strictly after (before)
// a time: a burst's start in the data lanes, a gap's send, a line's change,
// an error mark; -1 when there is none.
int StepTimelineEdge(const CTimelineModel& model, int nRow, int64_t nFromUs, bool bForward);

}  // namespace pelnor
