/*
 * Draws a laid-out scene through QPainter, for a widget or for an exported image. PaintTimeline
 * sets the font, paints the frame over the whole scene, then clips to the plot and paints blocks,
 * gaps, line levels and marks, the later ones lying over the earlier. The helpers change pen and
 * brush freely and count on PaintTimeline to save and restore the painter. Horizontal positions
 * come from the scene in pixels, while the heights inside a row are worked out here.
 * ExportTimeline either renders a PNG through TimelineImage or hands the scene to the SVG writer.
 */
#include "doc/TimelinePaint.h"

#include <QBuffer>
#include <QFile>
#include <QFont>
#include <QPainter>
#include <QPainterPath>
#include <cstring>
#include <vector>

#include "timeline/TimelineSvg.h"
#include "util/SafeFile.h"

namespace pelnor {

namespace {

using namespace tlgeo;

QColor Color(const char* pHex) {
    return QColor(QString::fromLatin1(pHex));
}

QString Utf8(const std::string& text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// Runs before the clip is set, because the row names stand left of the plot. The metrics come from
// the painter's font, so that must be set before too.
void PaintFrame(QPainter& p, const CTimelineModel& model, const TimelineScene& scene) {
    p.fillRect(QRect(0, 0, scene.nWidth, scene.nHeight), Qt::white);
    p.setPen(Color(kTextColor));
    p.drawText(QPointF(4, 13), Utf8(scene.sStartText));
    const QFontMetricsF metrics(p.font());
    for (const auto& tick : scene.ticks) {
        p.setPen(Color(kGridColor));
        p.drawLine(QPointF(tick.x, kAxisHeight - 6), QPointF(tick.x, scene.nHeight - kBottom));
        p.setPen(Color(kTextColor));
        const QString label = Utf8(tick.sLabel);
        // Centred on the tick: a label 40 wide at x 300 starts at 280.
        p.drawText(QPointF(tick.x - metrics.horizontalAdvance(label) / 2, kAxisHeight - 9), label);
    }
    for (int nRow = 0; nRow < kTimelineRowCount; ++nRow) {
        const int y = RowTop(nRow);
        p.setPen(Color(kGridColor));
        p.drawLine(0, y, scene.nWidth, y);
        p.setPen(Color(kTextColor));
        p.drawText(QPointF(4, y + kRowHeight / 2 + 4),
                   QString::fromUtf8(TimelineRowName(model, nRow)));
    }
}

// The shapes of a kind go to the painter in one call: a dense run is
// thousands of them a frame.
void PaintBlocks(QPainter& p, const TimelineScene& scene) {
    std::vector<QRectF> rects[2];
    for (const auto& block : scene.blocks) {
        const bool bSent = block.nRow == static_cast<int>(TimelineRow::Sent);
        // At least 1.5 wide, so a very short burst still shows: a block from 100 to 100.2 is drawn
        // to 101.5.
        rects[bSent ? 0 : 1].emplace_back(block.x0, RowTop(block.nRow) + 4,
                                          std::max(block.x1 - block.x0, 1.5), kRowHeight - 8);
    }
    for (int i = 0; i < 2; ++i) {
        QColor color = Color(i == 0 ? kSentColor : kRecvColor);
        // The pen takes the colour before its alpha is lowered, so the outline stays solid round a
        // see-through fill.
        p.setPen(color);
        color.setAlphaF(0.35f);
        p.setBrush(color);
        p.drawRects(rects[i].data(), static_cast<int>(rects[i].size()));
    }
    p.setBrush(Qt::NoBrush);
    p.setPen(Color(kTextColor));
    // The labels come after both kinds of block, so no fill covers them.
    for (const auto& block : scene.blocks)
        if (!block.sLabel.empty())
            p.drawText(QPointF(block.x0 + 2, RowTop(block.nRow) + 4 + kRowHeight / 2 + 1),
                       Utf8(block.sLabel));
}

void PaintGaps(QPainter& p, const TimelineScene& scene) {
    const int y = RowTop(static_cast<int>(TimelineRow::Gap)) + kRowHeight / 2;
    std::vector<QLineF> lines;
    lines.reserve(scene.gaps.size() * 3);
    // Three lines a gap: an upright at each end and the bar between them, hence the reserve of
    // three times the count.
    for (const auto& gap : scene.gaps) {
        lines.emplace_back(gap.x0, y - 5, gap.x0, y + 5);
        lines.emplace_back(gap.x0, y, gap.x1, y);
        lines.emplace_back(gap.x1, y - 5, gap.x1, y + 5);
    }
    p.setPen(Color(kGapColor));
    p.drawLines(lines.data(), static_cast<int>(lines.size()));
    for (const auto& gap : scene.gaps)
        if (!gap.sLabel.empty()) p.drawText(QPointF(gap.x0 + 2, y - 3), Utf8(gap.sLabel));
}

void PaintLines(QPainter& p, const TimelineScene& scene) {
    // Y grows downwards, so a positive level lies 5 below the row's top and level 0 lies 5 above
    // its bottom. In a row that starts at 100, level 1 is drawn at 105.
    auto yOf = [](int nRow, int nLevel) {
        return RowTop(nRow) + (nLevel > 0 ? 5 : kRowHeight - 5);
    };
    std::vector<QLineF> lines, busy;
    std::vector<QRectF> unknown;
    lines.reserve(scene.levels.size() + scene.edges.size());
    for (const auto& level : scene.levels) {
        // A negative level is an unknown one and becomes a hatched box between the two heights
        // instead of a line.
        if (level.nLevel < 0) {
            unknown.emplace_back(level.x0, yOf(level.nRow, 1), level.x1 - level.x0,
                                 yOf(level.nRow, 0) - yOf(level.nRow, 1));
            continue;
        }
        const int y = yOf(level.nRow, level.nLevel);
        lines.emplace_back(level.x0, y, level.x1, y);
    }
    // An edge joins the two heights. Busy ones are collected apart because they need a pen twice
    // as thick.
    for (const auto& edge : scene.edges)
        (edge.bBusy ? busy : lines)
            .emplace_back(edge.x, yOf(edge.nRow, 1), edge.x, yOf(edge.nRow, 0));
    p.setPen(Qt::NoPen);
    p.setBrush(QBrush(Color(kUnknownColor), Qt::BDiagPattern));
    p.drawRects(unknown.data(), static_cast<int>(unknown.size()));
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(Color(kLineColor), 1.5));
    p.drawLines(lines.data(), static_cast<int>(lines.size()));
    p.setPen(QPen(Color(kLineColor), 3));
    p.drawLines(busy.data(), static_cast<int>(busy.size()));
}

// A fault a tap put on the line has a colour of its own, as in the SVG.
void PaintMarks(QPainter& p, const CTimelineModel& model, const TimelineScene& scene) {
    const int y = RowTop(static_cast<int>(TimelineRow::Errors));
    p.setPen(Qt::NoPen);
    for (const auto& mark : scene.marks) {
        // nFirstMark indexes the model's marks, so the scene must have been laid out from this
        // same model. The fault colour wins over the break colour, and that one over the error
        // colour.
        const bool bFault = model.Marks()[mark.nFirstMark].bFault;
        const QColor color = Color(bFault ? kFaultColor : mark.bBreak ? kBreakColor : kErrorColor);
        QPainterPath diamond;
        diamond.moveTo(mark.x, y + 4);
        diamond.lineTo(mark.x + 5, y + 12);
        diamond.lineTo(mark.x, y + 20);
        diamond.lineTo(mark.x - 5, y + 12);
        diamond.closeSubpath();
        p.fillPath(diamond, color);
        if (!mark.sLabel.empty()) {
            p.setPen(color);
            p.drawText(QPointF(mark.x + 7, y + kRowHeight / 2 + 4), Utf8(mark.sLabel));
            p.setPen(Qt::NoPen);
        }
    }
}

}  // namespace

void PaintTimeline(QPainter& p, const CTimelineModel& model, const TimelineScene& scene) {
    // A caller such as the canvas goes on painting with the same painter, so the font, clip, pen
    // and brush set here must not leak out.
    p.save();
    QFont font(QStringLiteral("DejaVu Sans Mono"));
    // Asks for another fixed-width font where the named one isn't installed.
    font.setStyleHint(QFont::Monospace);
    font.setPixelSize(kFontPx);
    p.setFont(font);
    PaintFrame(p, model, scene);
    p.setClipRect(QRect(kNameWidth, 0, scene.view.nPlotWidth, scene.nHeight));
    PaintBlocks(p, scene);
    PaintGaps(p, scene);
    PaintLines(p, scene);
    PaintMarks(p, model, scene);
    p.restore();
}

QImage TimelineImage(const CTimelineModel& model, const TimelineScene& scene) {
    QImage image(scene.nWidth, scene.nHeight, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    // Smoothing is turned on for the image here and not in PaintTimeline, which leaves that choice
    // to its caller.
    painter.setRenderHint(QPainter::Antialiasing, true);
    PaintTimeline(painter, model, scene);
    return image;
}

QString ExportTimeline(const QString& path, const CTimelineModel& model,
                       const TimelineScene& scene) {
    // Case doesn't matter, so RUN.PNG is a PNG too; a name with another ending, or none, goes to
    // the SVG writer.
    if (path.endsWith(QStringLiteral(".png"), Qt::CaseInsensitive)) {
        // Encoded in memory first, so a failed encoding returns before the file is touched.
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        if (!TimelineImage(model, scene).save(&buffer, "PNG")) return QStringLiteral("PNG");
        const int err = SaveFileWhole(QFile::encodeName(path).toStdString(),
                                      std::string_view(png.constData(), png.size()));
        return err ? QString::fromLocal8Bit(
                         OutputErrorText(err, QFile::encodeName(path).toStdString()))
                   : QString();
    }
    if (const int err = WriteTimelineSvg(QFile::encodeName(path).toStdString(), model, scene))
        return QString::fromLocal8Bit(OutputErrorText(err, QFile::encodeName(path).toStdString()));
    return {};
}

}  // namespace pelnor
