// Makes the pictures of the timeline window for the documentation: opens a
// session journal in the window, shows the whole run, and saves the window
// as a PNG. Runs offscreen (QT_QPA_PLATFORM=offscreen) or under an X server.
//
//   gui_timeline_shot JOURNAL OUTPUT.png [WIDTH]
#include <QApplication>
#include <QPixmap>
#include <cstdio>
#include <cstdlib>

#include "doc/TimelineCanvas.h"
#include "doc/TimelineWindow.h"

using namespace pelnor;

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (argc < 3) {
        std::fprintf(stderr, "usage: gui_timeline_shot JOURNAL OUTPUT.png [WIDTH]\n");
        return 2;
    }
    CTimelineWindow window;
    window.resize(argc > 3 ? std::atoi(argv[3]) : 1200, window.height());
    window.show();
    if (!window.OpenJournal(QString::fromLocal8Bit(argv[1]))) return 1;
    QApplication::processEvents();
    window.Canvas()->ShowWholeRun();
    QApplication::processEvents();
    if (!window.grab().save(QString::fromLocal8Bit(argv[2]), "PNG")) {
        std::fprintf(stderr, "gui_timeline_shot: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
