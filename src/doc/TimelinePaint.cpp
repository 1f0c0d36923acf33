#include "doc/TimelinePaint.h"

#include <QFile>
#include <QFont>
#include <QPainter>
#include <QPainterPath>
#include <cstring>

#include "timeline/TimelineSvg.h"

namespace pelnor {

namespace {

using namespace tlgeo;

QColor Color(const char* pHex) {
    return QColor(QString::fromLatin1(pHex));
}

QString Utf8(const std::string& text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

void PaintFrame(QPainter& p, const TimelineScene& scene) {
    p.fillRect(QRect(0, 0, scene.nWidth, scene.nHeight), Qt::white);
    p.setPen(Color(kTextColor));
    p.drawText(QPointF(4, 13), Utf8(scene.sStartText));
    const QFontMetricsF metrics(p.font());
    for (const auto& tick : scene.ticks) {
        p.setPen(Color(kGridColor));
        p.drawLine(QPointF(tick.x, kAxisHeight - 6), QPointF(tick.x, scene.nHeight - kBottom));
        p.setPen(Color(kTextColor));
        const QString label = Utf8(tick.sLabel);
        p.drawText(QPointF(tick.x - metrics.horizontalAdvance(label) / 2, kAxisHeight - 9), label);
    }
    for (int nRow = 0; nRow < kTimelineRowCount; ++nRow) {
        const int y = RowTop(nRow);
        p.setPen(Color(kGridColor));
        p.drawLine(0, y, scene.nWidth, y);
        p.setPen(Color(kTextColor));
        p.drawText(QPointF(4, y + kRowHeight / 2 + 4), QString::fromUtf8(TimelineRowName(nRow)));
    }
}

void PaintBlocks(QPainter& p, const TimelineScene& scene) {
    for (const auto& block : scene.blocks) {
        const bool bSent = block.nRow == static_cast<int>(TimelineRow::Sent);
        QColor color = Color(bSent ? kSentColor : kRecvColor);
        const int y = RowTop(block.nRow) + 4;
        p.setPen(color);
        color.setAlphaF(0.35f);
        p.setBrush(color);
        p.drawRect(QRectF(block.x0, y, std::max(block.x1 - block.x0, 1.5), kRowHeight - 8));
        if (!block.sLabel.empty()) {
            p.setPen(Color(kTextColor));
            p.drawText(QPointF(block.x0 + 2, y + kRowHeight / 2 + 1), Utf8(block.sLabel));
        }
    }
    p.setBrush(Qt::NoBrush);
}

void PaintGaps(QPainter& p, const TimelineScene& scene) {
    const int y = RowTop(static_cast<int>(TimelineRow::Gap)) + kRowHeight / 2;
    p.setPen(Color(kGapColor));
    for (const auto& gap : scene.gaps) {
        p.drawLine(QPointF(gap.x0, y - 5), QPointF(gap.x0, y + 5));
        p.drawLine(QPointF(gap.x0, y), QPointF(gap.x1, y));
        p.drawLine(QPointF(gap.x1, y - 5), QPointF(gap.x1, y + 5));
        if (!gap.sLabel.empty()) p.drawText(QPointF(gap.x0 + 2, y - 3), Utf8(gap.sLabel));
    }
}

void PaintLines(QPainter& p, const TimelineScene& scene) {
    auto yOf = [](int nRow, int nLevel) {
        return RowTop(nRow) + (nLevel > 0 ? 5 : kRowHeight - 5);
    };
    QPen pen(Color(kLineColor), 1.5);
    p.setPen(pen);
    for (const auto& level : scene.levels) {
        if (level.nLevel < 0) continue;
        const int y = yOf(level.nRow, level.nLevel);
        p.drawLine(QPointF(level.x0, y), QPointF(level.x1, y));
    }
    for (const auto& edge : scene.edges) {
        pen.setWidthF(edge.bBusy ? 3 : 1.5);
        p.setPen(pen);
        p.drawLine(QPointF(edge.x, yOf(edge.nRow, 1)), QPointF(edge.x, yOf(edge.nRow, 0)));
    }
}

void PaintMarks(QPainter& p, const TimelineScene& scene) {
    const int y = RowTop(static_cast<int>(TimelineRow::Errors));
    p.setPen(Qt::NoPen);
    for (const auto& mark : scene.marks) {
        const QColor color = Color(mark.bBreak ? kBreakColor : kErrorColor);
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

void PaintTimeline(QPainter& p, const CTimelineModel& /*model*/, const TimelineScene& scene) {
    p.save();
    QFont font(QStringLiteral("DejaVu Sans Mono"));
    font.setStyleHint(QFont::Monospace);
    font.setPixelSize(kFontPx);
    p.setFont(font);
    PaintFrame(p, scene);
    p.setClipRect(QRect(kNameWidth, 0, scene.view.nPlotWidth, scene.nHeight));
    PaintBlocks(p, scene);
    PaintGaps(p, scene);
    PaintLines(p, scene);
    PaintMarks(p, scene);
    p.restore();
}

QImage TimelineImage(const CTimelineModel& model, const TimelineScene& scene) {
    QImage image(scene.nWidth, scene.nHeight, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing, true);
    PaintTimeline(painter, model, scene);
    return image;
}

QString ExportTimeline(const QString& path, const CTimelineModel& model,
                       const TimelineScene& scene) {
    if (path.endsWith(QStringLiteral(".png"), Qt::CaseInsensitive)) {
        QImage image = TimelineImage(model, scene);
        if (image.save(path, "PNG")) return {};
        QFile probe(path);
        return probe.open(QIODevice::WriteOnly) ? QStringLiteral("PNG") : probe.errorString();
    }
    if (const int err = WriteTimelineSvg(QFile::encodeName(path).toStdString(), model, scene))
        return QString::fromLocal8Bit(std::strerror(err));
    return {};
}

}  // namespace pelnor
