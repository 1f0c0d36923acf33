// What the timeline's desktop tests share: journals made here, the colour
// and place of a point of the picture, and the wheel.
#pragma once

#include <QApplication>
#include <QByteArray>
#include <QColor>
#include <QWheelEvent>

#include "timeline/TimelineLayout.h"

namespace pelnor::test {

// 15:36:39 local time plus the offset given, in the journal's form.
inline QByteArray Stamp(int nMs, int nUs = 0) {
    return QStringLiteral("2026-12-18T15:36:%1.%2+09:00")
        .arg(39 + nMs / 1000, 2, 10, QLatin1Char('0'))
        .arg((nMs % 1000) * 1000 + nUs, 6, 10, QLatin1Char('0'))
        .toLatin1();
}

inline QByteArray SmallJournal() {
    QByteArray j;
    j += Stamp(0) +
         " OPEN COM1 9600 8N1 cts=0 dsr=0 dtr=1 dsrsense=0 rts=1 xon=0 xoff=0 device=loop\n";
    j += Stamp(1) + " LINES CTS=1 DSR=1 RI=0 DCD=1\n";
    j += Stamp(100) + " NOTE line 3: SENDS(\"AB\")\n";
    j += Stamp(100) + " TX 02 41 42 03\n";
    j += Stamp(300) + " RX 06\n";
    j += Stamp(500) + " LINES RTS=0\n";
    j += Stamp(700) + " ERROR PARITY\n";
    j += Stamp(1000) + " CLOSE COM1\n";
    return j;
}

inline bool Near(const QColor& got, const char* pWant) {
    const QColor want(QString::fromLatin1(pWant));
    return std::abs(got.red() - want.red()) < 40 && std::abs(got.green() - want.green()) < 40 &&
           std::abs(got.blue() - want.blue()) < 40;
}

inline void Wheel(QWidget* w, QPointF at, int nDelta, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    QWheelEvent e(at, w->mapToGlobal(at), QPoint(), QPoint(0, nDelta), Qt::NoButton, mods,
                  Qt::NoScrollPhase, false);
    QApplication::sendEvent(w, &e);
}

// Three exchanges at 9600 8N1: answers after 10 ms, 60 ms and 200 µs.
inline QByteArray ExchangesJournal() {
    QByteArray j;
    j += Stamp(0) +
         " OPEN COM1 9600 8N1 cts=0 dsr=0 dtr=1 dsrsense=0 rts=1 xon=0 xoff=0 device=loop\n";
    j += Stamp(10) + " TX 05\n";
    j += Stamp(20) + " RX 15\n";
    j += Stamp(100) + " TX 02 41\n";
    j += Stamp(160) + " RX 06\n";
    j += Stamp(200) + " LINES RTS=0\n";
    j += Stamp(300) + " LINES RTS=1\n";
    j += Stamp(400) + " TX 41 42\n";
    j += Stamp(400, 200) + " RX 15 15\n";
    j += Stamp(500) + " CLOSE COM1\n";
    return j;
}

inline QPoint At(const TimelineScene& scene, int64_t nUs, TimelineRow row) {
    return QPoint(static_cast<int>(std::lround(scene.XOf(nUs))),
                  tlgeo::RowTop(static_cast<int>(row)) + tlgeo::kRowHeight / 2);
}

}  // namespace pelnor::test
