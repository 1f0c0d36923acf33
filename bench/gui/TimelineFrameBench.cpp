// Frame time of the timeline over a run of 1,000,000 events, offscreen: each
// frame is the layout of the visible range and its painting into an image
// the size of a wide window, as the window does on a wheel notch or a pan.
// Prints, for the whole run and views zoomed down to microseconds, the
// median and worst frame in ms, and the ratio of the median to a frame of an
// empty run (the lanes and the axis alone) measured in the same run.
//
//   gui_timeline_bench [EVENTS]      (QT_QPA_PLATFORM=offscreen for no display)
#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "doc/TimelinePaint.h"
#include "timeline/TimelineLayout.h"

using namespace pelnor;

namespace {

constexpr int kPlotWidth = 1600;
constexpr int kFrames = 60;

// A polling exchange: a NOTE and a send, an answer in pieces, now and then a
// modem-line change or a line error; about 1.2 ms apart.
void FillModel(CTimelineModel& model, size_t nEvents) {
    JournalEvent e;
    e.nTimeUs = 1'800'000'000'000'000;
    e.kind = JournalKind::Open;
    e.sText = "COM1 115200 8N1 cts=0 dsr=0 dtr=1 dsrsense=0 rts=1 xon=0 xoff=0 device=loop";
    model.Append(e);
    uint32_t nSeed = 1;
    auto next = [&nSeed] { return nSeed = nSeed * 1103515245u + 12345u; };
    for (size_t i = 1; i < nEvents; ++i) {
        e.nTimeUs += 400 + next() % 1600;
        e.bytes.clear();
        e.sText.clear();
        switch (i % 10) {
            case 0:
                e.kind = JournalKind::Note, e.sText = "line 12: SENDS(\"POLL\")";
                break;
            case 1:
                e.kind = JournalKind::Tx, e.bytes = {0x02, 'P', 'O', 'L', 'L', 0x03};
                break;
            case 2:
            case 3:
            case 4:
                e.kind = JournalKind::Rx, e.bytes = {0x02, '1', '2', '3'};
                break;
            case 5:
                e.kind = JournalKind::Rx, e.bytes = {0x03};
                break;
            case 6:
                e.kind = JournalKind::Lines, e.sText = (i / 10) % 2 ? "RTS=0" : "RTS=1";
                break;
            case 7:
                e.kind = JournalKind::Lines,
                e.sText = (i / 10) % 2 ? "CTS=0 DSR=1 RI=0 DCD=1" : "CTS=1 DSR=1 RI=0 DCD=1";
                break;
            case 8:
                e.kind = JournalKind::Tx, e.bytes = {0x06};
                break;
            default:
                e.kind = JournalKind::Error, e.sText = (i / 10) % 7 ? "PARITY" : "BREAK";
                break;
        }
        model.Append(e);
    }
}

struct Figures {
    double dMedianMs, dWorstMs;
};

// Frames of views that move a little each time, as a pan or a zoom does.
Figures Measure(const CTimelineModel& model, TimelineView view, double dPanPerFrame) {
    QImage image(tlgeo::kNameWidth + kPlotWidth, tlgeo::kHeight, QImage::Format_RGB32);
    std::vector<double> ms;
    // One frame first, unmeasured: the font and the image are made then.
    {
        QPainter painter(&image);
        PaintTimeline(painter, model, LayoutTimeline(model, view));
    }
    for (int i = 0; i < kFrames; ++i) {
        QElapsedTimer timer;
        timer.start();
        const TimelineScene scene = LayoutTimeline(model, view);
        QPainter painter(&image);
        PaintTimeline(painter, model, scene);
        painter.end();
        ms.push_back(timer.nsecsElapsed() / 1e6);
        view.nStartUs += static_cast<int64_t>(dPanPerFrame * double(view.nSpanUs));
    }
    std::sort(ms.begin(), ms.end());
    return {ms[ms.size() / 2], ms.back()};
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const size_t nEvents = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 1'000'000;
    CTimelineModel empty, model;
    QElapsedTimer build;
    build.start();
    FillModel(model, nEvents);
    const double dBuildMs = build.nsecsElapsed() / 1e6;
    std::printf(
        "timeline of %zu events (%zu sent and %zu received bursts, %zu gaps), built in "
        "%.0f ms\n",
        model.Events().size(), model.Bursts(true).size(), model.Bursts(false).size(),
        model.Gaps().size(), dBuildMs);
    JournalEvent e;
    e.nTimeUs = model.BeginUs();
    empty.Append(e);
    const Figures reference = Measure(empty, WholeRunView(empty, kPlotWidth), 0);
    std::printf("%-28s %9s %9s %8s\n", "view", "median ms", "worst ms", "ratio");
    std::printf("%-28s %9.2f %9.2f %8s\n", "empty run (reference)", reference.dMedianMs,
                reference.dWorstMs, "1.0");
    const TimelineView whole = WholeRunView(model, kPlotWidth);
    const int64_t nMiddle = whole.nStartUs + whole.nSpanUs / 2;
    struct Case {
        const char* pName;
        double dZoom;  // of the whole run
        double dPan;   // of the span per frame
    } cases[] = {
        {"whole run", 1, 0},
        {"whole run, zooming", 1, 0},
        {"1/100 of the run, panning", 0.01, 0.02},
        {"1/10000, panning", 1e-4, 0.02},
        {"about 10 ms, panning", 0, 0.05},
        {"about 100 us, panning", -1, 0.05},
    };
    bool bAllUnder = true;
    for (const Case& c : cases) {
        TimelineView view = whole;
        if (c.dZoom > 0) view = ZoomView(model, whole, c.dZoom, nMiddle);
        if (c.dZoom == 0) view = ZoomView(model, whole, 10'000.0 / double(whole.nSpanUs), nMiddle);
        if (c.dZoom < 0) view = ZoomView(model, whole, 100.0 / double(whole.nSpanUs), nMiddle);
        Figures f{};
        if (std::string_view(c.pName) == "whole run, zooming") {
            // Each frame one wheel notch in, about the middle.
            std::vector<double> ms;
            QImage image(tlgeo::kNameWidth + kPlotWidth, tlgeo::kHeight, QImage::Format_RGB32);
            for (int i = 0; i < kFrames; ++i) {
                QElapsedTimer timer;
                timer.start();
                view = ZoomView(model, view, 0.8, nMiddle);
                const TimelineScene scene = LayoutTimeline(model, view);
                QPainter painter(&image);
                PaintTimeline(painter, model, scene);
                painter.end();
                ms.push_back(timer.nsecsElapsed() / 1e6);
            }
            std::sort(ms.begin(), ms.end());
            f = {ms[ms.size() / 2], ms.back()};
        } else {
            f = Measure(model, view, c.dPan);
        }
        bAllUnder = bAllUnder && f.dWorstMs < 16;
        std::printf("%-28s %9.2f %9.2f %8.1f\n", c.pName, f.dMedianMs, f.dWorstMs,
                    f.dMedianMs / std::max(reference.dMedianMs, 1e-3));
    }
    std::printf("every frame under 16 ms: %s\n", bAllUnder ? "yes" : "no");
    return 0;
}
