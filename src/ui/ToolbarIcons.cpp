/*
 * Paints the program's icons with QPainter instead of loading image files. The tool-bar images
 * share one path: a drawing function works in a 30 by 15 coordinate space, and a helper runs it
 * once at normal and once at double resolution. The window icons are painted directly on square
 * pixmaps of several sizes. Nothing is cached, so each call paints its icon anew.
 */
#include "ui/ToolbarIcons.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <functional>

namespace pelnor {

namespace {

constexpr int kWidth = 30, kHeight = 15;

QPixmap Blank(int nScale) {
    QPixmap pixmap(kWidth * nScale, kHeight * nScale);
    // A new QPixmap has undefined contents, so it must be cleared before a shape that leaves parts
    // uncovered is drawn.
    pixmap.fill(Qt::transparent);
    return pixmap;
}

// Calls draw once per scale, so draw must give the same picture each time and keep to the 30 by 15
// space; at scale 2 the pixmap has 60 by 30 pixels.
QIcon Scaled(const std::function<void(QPainter&)>& draw) {
    QIcon icon;
    for (int nScale : {1, 2}) {
        QPixmap pixmap = Blank(nScale);
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.scale(nScale, nScale);
        draw(painter);
        painter.end();
        // Set only after painting: QPainter applies a pixmap's ratio itself, so an earlier call
        // would add to the scale above and enlarge the drawing twice.
        pixmap.setDevicePixelRatio(nScale);
        icon.addPixmap(pixmap);
    }
    return icon;
}

}  // namespace

QIcon UserButtonIcon(int nButton) {
    return Scaled([nButton](QPainter& p) {
        p.setPen(QPen(QColor(0x1f, 0x3a, 0x68), 1));
        p.setBrush(QColor(0x3d, 0x6f, 0xb6));
        // The half-unit offset centres the 1-wide pen on whole pixels: the outline runs from 0.5
        // to 29.5 and covers columns 0 and 29 exactly.
        p.drawRoundedRect(QRectF(0.5, 0.5, kWidth - 1, kHeight - 1), 3, 3);
        QFont font;
        font.setPixelSize(10);
        font.setBold(true);
        p.setFont(font);
        p.setPen(Qt::white);
        p.drawText(QRectF(0, 0, kWidth, kHeight), Qt::AlignCenter,
                   QStringLiteral("UB%1").arg(nButton));
    });
}

QIcon RunIcon() {
    return Scaled([](QPainter& p) {
        QPainterPath triangle;
        triangle.moveTo(10, 1.5);
        triangle.lineTo(22, 7.5);
        triangle.lineTo(10, 13.5);
        triangle.closeSubpath();
        p.setPen(QPen(QColor(0x1b, 0x5e, 0x20), 1));
        p.setBrush(QColor(0x43, 0xa0, 0x47));
        p.drawPath(triangle);
    });
}

QIcon StopIcon() {
    return Scaled([](QPainter& p) {
        p.setPen(QPen(QColor(0x8e, 0x1b, 0x1b), 1));
        p.setBrush(QColor(0xd3, 0x2f, 0x2f));
        p.drawRect(QRectF(10.5, 2.5, 10, 10));
    });
}

QIcon PauseIcon() {
    return Scaled([](QPainter& p) {
        p.setPen(QPen(QColor(0x1a, 0x3e, 0x8e), 1));
        p.setBrush(QColor(0x42, 0x6e, 0xd3));
        // With the pen the bars cover 11 to 15 and 16 to 20, which leaves a gap of one unit.
        p.drawRect(QRectF(11.5, 2.5, 3, 10));
        p.drawRect(QRectF(16.5, 2.5, 3, 10));
    });
}

QIcon ApplicationIcon() {
    QIcon icon;
    for (int nSize : {16, 32, 64}) {
        QPixmap pixmap(nSize, nSize);
        pixmap.fill(Qt::transparent);
        QPainter p(&pixmap);
        p.setRenderHint(QPainter::Antialiasing);
        // The coordinates below belong to a 32 by 32 space: size 16 is drawn at 0.5, size 64 at 2.
        p.scale(nSize / 32.0, nSize / 32.0);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0x2b, 0x4c, 0x7e));
        p.drawRoundedRect(QRectF(1, 1, 30, 30), 5, 5);
        // A nine-pin connector outline with two lines leaving it.
        p.setBrush(QColor(0xe8, 0xee, 0xf6));
        QPainterPath shell;
        shell.moveTo(5, 9);
        shell.lineTo(27, 9);
        shell.lineTo(24, 20);
        shell.lineTo(8, 20);
        shell.closeSubpath();
        p.drawPath(shell);
        p.setBrush(QColor(0x2b, 0x4c, 0x7e));
        for (int i = 0; i < 5; ++i) p.drawEllipse(QPointF(8.5 + i * 3.75, 12.5), 1.1, 1.1);
        // The lower row starts about half a spacing further right (8.5 + 1.875 is nearly 10.4), so
        // its four pins sit between the five above.
        for (int i = 0; i < 4; ++i) p.drawEllipse(QPointF(10.4 + i * 3.75, 16.5), 1.1, 1.1);
        p.setPen(QPen(QColor(0xff, 0xc1, 0x07), 2));
        p.drawLine(QPointF(12, 20), QPointF(12, 29));
        p.setPen(QPen(QColor(0x66, 0xbb, 0x6a), 2));
        p.drawLine(QPointF(20, 20), QPointF(20, 29));
        p.end();
        icon.addPixmap(pixmap);
    }
    return icon;
}

QIcon DataWindowIcon(char cLetter, const QColor& colour) {
    QIcon icon;
    for (int nSize : {16, 32}) {
        QPixmap pixmap(nSize, nSize);
        pixmap.fill(Qt::transparent);
        QPainter p(&pixmap);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(colour);
        p.drawRoundedRect(QRectF(0.5, 0.5, nSize - 1, nSize - 1), nSize / 5.0, nSize / 5.0);
        QFont font;
        // The letter takes three quarters of the height: 12 pixels at size 16, 24 at size 32.
        font.setPixelSize(nSize * 3 / 4);
        font.setBold(true);
        p.setFont(font);
        p.setPen(Qt::white);
        p.drawText(QRectF(0, 0, nSize, nSize), Qt::AlignCenter, QString(QLatin1Char(cLetter)));
        p.end();
        icon.addPixmap(pixmap);
    }
    return icon;
}

}  // namespace pelnor
