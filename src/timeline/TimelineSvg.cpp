/*
 * Writes a laid-out timeline as SVG text, appended piece by piece to one string. The scene says
 * where things go and which model entries they stand for, by index; the model supplies the times,
 * names and levels behind them. Both must therefore belong together: a scene laid out before the
 * model was cleared or refilled can point at the wrong entries or past the end. Since SVG paints
 * in document order, the order of the writer calls decides what covers what.
 */
#include "timeline/TimelineSvg.h"

#include <cerrno>
#include <cstdio>

#include "res/TimelineMessages.h"
#include "text/XmlText.h"
#include "util/SafeFile.h"

namespace pelnor {

namespace {

using namespace tlgeo;

void AppendEscaped(std::string& out, std::string_view text) {
    out += xmltext::Escaped(text);
}

// Two decimals keep the file small while placing shapes to a hundredth of a unit: 12.346 becomes
// 12.35.
std::string Num(double d) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.2f", d);
    return buf;
}

// Only the text is escaped. The fill and the anchor go into the attributes as they are, so they
// must be plain constants. In SVG, y is the baseline of the text, not its top.
void Text(std::string& out, double x, double y, std::string_view text, const char* pFill,
          const char* pAnchor = "start") {
    out += "<text x=\"" + Num(x) + "\" y=\"" + Num(y) + "\" fill=\"" + pFill + "\" text-anchor=\"" +
           pAnchor + "\">";
    AppendEscaped(out, text);
    out += "</text>\n";
}

// Builds the child element that viewers commonly show as a tooltip: the time since the first event
// of the model, the sequence line in brackets when one is known, then the details. nEvent must be
// a valid index into Events().
std::string Title(const CTimelineModel& model, uint32_t nEvent, std::string_view what) {
    const TimelineEventRef& e = model.Events()[nEvent];
    std::string out = "<title>" + FormatDuration(e.nTimeUs - model.BeginUs());
    if (e.nSeqLine > 0) out += " [" + std::to_string(e.nSeqLine) + "]";
    out += ' ';
    AppendEscaped(out, what);
    return out + "</title>";
}

// Starts with a blank so that it can follow another attribute or the element name directly.
std::string Us(int64_t t) {
    return " data-us=\"" + std::to_string(t) + "\"";
}

// Background first, as all later shapes are painted over it; then the start time, the grid and the
// row names.
void WriteFrame(std::string& out, const CTimelineModel& model, const TimelineScene& scene) {
    out += "<rect x=\"0\" y=\"0\" width=\"" + std::to_string(scene.nWidth) + "\" height=\"" +
           std::to_string(scene.nHeight) + "\" fill=\"#ffffff\"/>\n";
    Text(out, 4, 13, scene.sStartText, kTextColor);
    for (const auto& tick : scene.ticks) {
        out += "<line x1=\"" + Num(tick.x) + "\" y1=\"" + std::to_string(kAxisHeight - 6) +
               "\" x2=\"" + Num(tick.x) + "\" y2=\"" + std::to_string(scene.nHeight - kBottom) +
               "\" stroke=\"" + kGridColor + "\"/>\n";
        // A tick without a label still gets its grid line.
        if (!tick.sLabel.empty())
            Text(out, tick.x, kAxisHeight - 9, tick.sLabel, kTextColor, "middle");
    }
    for (int nRow = 0; nRow < kTimelineRowCount; ++nRow) {
        const int y = RowTop(nRow);
        out += "<line x1=\"0\" y1=\"" + std::to_string(y) + "\" x2=\"" +
               std::to_string(scene.nWidth) + "\" y2=\"" + std::to_string(y) + "\" stroke=\"" +
               kGridColor + "\"/>\n";
        // The added 4 moves the baseline below the middle of the row, so that the letters
        // themselves look centred.
        Text(out, 4, y + kRowHeight / 2 + 4, TimelineRowName(model, nRow), kTextColor);
    }
}

// A block can stand for several bursts drawn as one. Its data-us is then the start of the first
// burst, and its title gives their number instead of the bytes.
void WriteBlocks(std::string& out, const CTimelineModel& model, const TimelineScene& scene) {
    for (const auto& block : scene.blocks) {
        const bool bSent = block.nRow == static_cast<int>(TimelineRow::Sent);
        const TimelineBurst& first = model.Bursts(bSent)[block.nFirstBurst];
        const int y = RowTop(block.nRow) + 4;
        out += "<g class=\"" + std::string(bSent ? "tx" : "rx") + "\"" + Us(first.nStartUs) +
               " data-bursts=\"" + std::to_string(block.nBursts) + "\">";
        out += Title(model, first.nFirstEvent,
                     block.nBursts > 1 ? std::to_string(block.nBursts) + " bursts"
                                       : BurstLabel(model, bSent, first, 200));
        // A burst of a single event starts and ends at the same time, so the width is held to at
        // least 1.5 to keep it visible. The height leaves 4 units free above and below within the
        // row.
        out += "<rect x=\"" + Num(block.x0) + "\" y=\"" + std::to_string(y) + "\" width=\"" +
               Num(std::max(block.x1 - block.x0, 1.5)) + "\" height=\"" +
               std::to_string(kRowHeight - 8) + "\" fill=\"" + (bSent ? kSentColor : kRecvColor) +
               "\" fill-opacity=\"0.35\" stroke=\"" + (bSent ? kSentColor : kRecvColor) + "\"/>";
        if (!block.sLabel.empty()) {
            out += '\n';
            Text(out, block.x0 + 2, y + kRowHeight / 2 + 1, block.sLabel, kTextColor);
        }
        out += "</g>\n";
    }
}

// Where several gaps are drawn as one, the times and the title are those of the first. The title
// names the first event of the send, whereas data-us is the moment the gap begins, at the send's
// last event, so the two can differ.
void WriteGaps(std::string& out, const CTimelineModel& model, const TimelineScene& scene) {
    const int y = RowTop(static_cast<int>(TimelineRow::Gap)) + kRowHeight / 2;
    for (const auto& gap : scene.gaps) {
        const TimelineGap& g = model.Gaps()[gap.nFirstGap];
        out +=
            "<g class=\"gap\"" + Us(g.nFromUs) + " data-to-us=\"" + std::to_string(g.nToUs) + "\">";
        out += Title(model, model.Bursts(true)[g.nSendBurst].nFirstEvent,
                     FormatGapMs(g.nToUs - g.nFromUs));
        // Three strokes in one path: an upright of 10 units at x0, the level line from x0 to x1,
        // and an upright at x1.
        out += "<path d=\"M" + Num(gap.x0) + " " + std::to_string(y - 5) + " v10 M" + Num(gap.x0) +
               " " + std::to_string(y) + " H" + Num(gap.x1) + " M" + Num(gap.x1) + " " +
               std::to_string(y - 5) + " v10\" stroke=\"" + kGapColor + "\" fill=\"none\"/>";
        if (!gap.sLabel.empty()) {
            out += '\n';
            Text(out, gap.x0 + 2, y - 3, gap.sLabel, kGapColor);
        }
        out += "</g>\n";
    }
}

void WriteLines(std::string& out, const CTimelineModel& model, const TimelineScene& scene) {
    // SVG's y grows downwards, so on is 5 units below the top of the row and off 5 units above its
    // bottom.
    auto yOf = [](int nRow, int nLevel) {
        return RowTop(nRow) + (nLevel > 0 ? 5 : kRowHeight - 5);
    };
    for (const auto& level : scene.levels) {
        // An unknown level has no height of its own, so it fills the whole band between on and
        // off.
        if (level.nLevel < 0) {
            out += "<rect class=\"unknown\" x=\"" + Num(level.x0) + "\" y=\"" +
                   std::to_string(yOf(level.nRow, 1)) + "\" width=\"" + Num(level.x1 - level.x0) +
                   "\" height=\"" + std::to_string(yOf(level.nRow, 0) - yOf(level.nRow, 1)) +
                   "\" fill=\"" + kUnknownColor + "\" fill-opacity=\"0.3\"/>\n";
            continue;
        }
        const int y = yOf(level.nRow, level.nLevel);
        out += "<line class=\"level\" x1=\"" + Num(level.x0) + "\" y1=\"" + std::to_string(y) +
               "\" x2=\"" + Num(level.x1) + "\" y2=\"" + std::to_string(y) + "\" stroke=\"" +
               kLineColor + "\" stroke-width=\"1.5\"/>\n";
    }
    for (const auto& edge : scene.edges) {
        // Turns the row back into a line number. This needs the rows from Dtr on to stand in the
        // same order as TimelineLine; otherwise the edges of another line would be read.
        const int nLine = edge.nRow - static_cast<int>(TimelineRow::Dtr);
        const TimelineEdge& e = model.Edges(static_cast<TimelineLine>(nLine))[edge.nFirstEdge];
        const char* pName = TimelineRowName(edge.nRow);
        // The stroke spans both levels whichever way the line changed; the direction is told by
        // data-level, which is -1 when the level became unknown, and by the title.
        out += "<line class=\"edge\"" + Us(e.nTimeUs) + " data-line=\"" + pName +
               "\" data-level=\"" + std::to_string(e.nLevel) + "\" x1=\"" + Num(edge.x) +
               "\" y1=\"" + std::to_string(yOf(edge.nRow, 1)) + "\" x2=\"" + Num(edge.x) +
               "\" y2=\"" + std::to_string(yOf(edge.nRow, 0)) + "\" stroke=\"" + kLineColor +
               "\" stroke-width=\"" + (edge.bBusy ? "3" : "1.5") + "\">";
        out += Title(model, e.nEvent,
                     std::string(pName) + " " +
                         (e.nLevel < 0 ? "?"
                          : e.nLevel   ? tl::kLevelOn.utf8
                                       : tl::kLevelOff.utf8));
        out += "</line>\n";
    }
}

void WriteMarks(std::string& out, const CTimelineModel& model, const TimelineScene& scene) {
    const int y = RowTop(static_cast<int>(TimelineRow::Errors));
    for (const auto& mark : scene.marks) {
        const TimelineMark& m = model.Marks()[mark.nFirstMark];
        // Fault is taken from the first mark and is tested first; the break flag comes from the
        // drawn mark, which can stand for more than one.
        const char* pColor = m.bFault ? kFaultColor : mark.bBreak ? kBreakColor : kErrorColor;
        out += std::string("<g class=\"") + (m.bFault ? "mark fault" : "mark") + "\"" +
               Us(m.nTimeUs) + ">";
        out += Title(model, m.nEvent, m.sNames);
        // A diamond 10 wide and 16 high, centred on x: from its top at y + 4 to its right, bottom
        // and left corners, then closed. The label starts at x + 7, clear of the right corner at x
        // + 5.
        out += "<path d=\"M" + Num(mark.x) + " " + std::to_string(y + 4) +
               " l5 8 l-5 8 l-5 -8 z\" fill=\"" + pColor + "\"/>";
        if (!mark.sLabel.empty()) {
            out += '\n';
            Text(out, mark.x + 7, y + kRowHeight / 2 + 4, mark.sLabel, pColor);
        }
        out += "</g>\n";
    }
}

}  // namespace

std::string TimelineSvg(const CTimelineModel& model, const TimelineScene& scene) {
    std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    // The data attributes of the root record the start and span of the view and the place of the
    // plot, so that a reader of the file has them beside the data-us of the events.
    out += "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + std::to_string(scene.nWidth) +
           "\" height=\"" + std::to_string(scene.nHeight) + "\" viewBox=\"0 0 " +
           std::to_string(scene.nWidth) + " " + std::to_string(scene.nHeight) +
           "\" font-family=\"" + "DejaVu Sans Mono, monospace\" font-size=\"" +
           std::to_string(kFontPx) + "\" data-start-us=\"" + std::to_string(scene.view.nStartUs) +
           "\" data-span-us=\"" + std::to_string(scene.view.nSpanUs) + "\" data-plot-x=\"" +
           std::to_string(kNameWidth) + "\" data-plot-width=\"" +
           std::to_string(scene.view.nPlotWidth) + "\">\n";
    // Must stay outside the clipped group below, which starts at kNameWidth and would cut off the
    // row names to the left of it.
    WriteFrame(out, model, scene);
    // The lanes' content is clipped to the plot, so that clusters cut at the edges stay inside.
    out += "<clipPath id=\"plot\"><rect x=\"" + std::to_string(kNameWidth) + "\" y=\"0\" width=\"" +
           std::to_string(scene.view.nPlotWidth) + "\" height=\"" + std::to_string(scene.nHeight) +
           "\"/></clipPath>\n<g clip-path=\"url(#plot)\">\n";
    // Marks come last and so lie on top of anything they overlap.
    WriteBlocks(out, model, scene);
    WriteGaps(out, model, scene);
    WriteLines(out, model, scene);
    WriteMarks(out, model, scene);
    out += "</g>\n</svg>\n";
    return out;
}

// The document is complete in memory before the saving begins; the result of SaveFileWhole is
// passed on unchanged.
int WriteTimelineSvg(const std::string& path, const CTimelineModel& model,
                     const TimelineScene& scene) {
    return SaveFileWhole(path, TimelineSvg(model, scene));
}

}  // namespace pelnor
