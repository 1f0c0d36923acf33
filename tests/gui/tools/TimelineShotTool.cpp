// Makes the pictures of the timeline window for the documentation: opens a
// session journal in the window, shows the whole run, and saves the window
// as a PNG. With "tools" it also shows the table of answer times, with the
// first exchange chosen (cursors A and B on its gap), and the search bar.
// Runs offscreen (QT_QPA_PLATFORM=offscreen) or under an X server.
//
//   gui_timeline_shot JOURNAL OUTPUT.png [WIDTH [tools]]
#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QPixmap>
#include <QTableView>
#include <QToolBar>
#include <cstdio>
#include <cstdlib>

#include "doc/TimelineCanvas.h"
#include "doc/TimelineTools.h"
#include "doc/TimelineWindow.h"
#include "res/TimelineMessages.h"
#include "ui/QtText.h"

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
    if (argc > 4 && QString::fromLocal8Bit(argv[4]) == QStringLiteral("tools")) {
        for (QAction* action : window.findChild<QToolBar*>()->actions())
            if (action->text() == Text(tl::kGapTable)) action->trigger();
        window.resize(window.width(), window.height() + 200);
        QApplication::processEvents();
        QTableView* table = window.GapTable()->Table();
        if (table->model()->rowCount() > 0) table->selectRow(0);
        window.SearchBar()->show();
        window.SearchBar()->Field()->setText(QStringLiteral("RX contains 15"));
        window.SearchBar()->Next();
    }
    QApplication::processEvents();
    if (!window.grab().save(QString::fromLocal8Bit(argv[2]), "PNG")) {
        std::fprintf(stderr, "gui_timeline_shot: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
