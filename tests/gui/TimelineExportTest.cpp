// The timeline window's export as the user does it: the export button, the
// file dialog's type chosen with the keys and a name typed without an ending.
// The file written has the ending and the format of the type chosen (SVG,
// PNG, pcapng, VCD), not always the first type's.
#include <QComboBox>
#include <QFileDialog>
#include <QImage>
#include <QLineEdit>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

#include "GuiTestSupport.h"
#include "doc/TimelineCanvas.h"
#include "doc/TimelineWindow.h"

using namespace pelnor;
using namespace pelnor::test;

namespace {

QByteArray SmallJournal() {
    return "2026-12-18T15:36:39.000000+09:00 OPEN COM1 9600 8N1 cts=0 dsr=0 dtr=1 dsrsense=0 "
           "rts=1 xon=0 xoff=0 device=loop\n"
           "2026-12-18T15:36:39.100000+09:00 TX 02 41 42 03\n"
           "2026-12-18T15:36:39.300000+09:00 RX 06\n"
           "2026-12-18T15:36:40.000000+09:00 CLOSE COM1\n";
}

QToolButton* ButtonOf(QWidget* window, const QString& text) {
    for (QToolBar* bar : window->findChildren<QToolBar*>())
        for (QAction* a : bar->actions())
            if (a->text() == text) return qobject_cast<QToolButton*>(bar->widgetForAction(a));
    return nullptr;
}

}  // namespace

class TimelineExportTest : public QObject {
    Q_OBJECT
  private slots:
    void typedNameGetsTheChosenTypesEnding_data();
    void typedNameGetsTheChosenTypesEnding();
    void visibleRangeCaptureKeepsThePortsSettings();
};

void TimelineExportTest::typedNameGetsTheChosenTypesEnding_data() {
    QTest::addColumn<int>("nTypeDown");  // Down presses from the first type, SVG
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("written");
    QTest::addColumn<QByteArray>("begins");
    QTest::newRow("SVG") << 0 << "chart"
                         << "chart.svg" << QByteArray("<?xml");
    QTest::newRow("PNG") << 1 << "chart"
                         << "chart.png" << QByteArray("\x89PNG");
    QTest::newRow("pcapng") << 2 << "cap"
                            << "cap.pcapng" << QByteArray("\x0a\x0d\x0d\x0a", 4);
    QTest::newRow("VCD") << 3 << "wires"
                         << "wires.vcd" << QByteArray("$date");
    QTest::newRow("own ending kept") << 1 << "given.png"
                                     << "given.png" << QByteArray("\x89PNG");
}

void TimelineExportTest::typedNameGetsTheChosenTypesEnding() {
    QFETCH(int, nTypeDown);
    QFETCH(QString, typed);
    QFETCH(QString, written);
    QFETCH(QByteArray, begins);
    Program p;
    QVERIFY(p.Start());
    WriteFile(p.Path("small.journal"), SmallJournal());
    CTimelineWindow* w = p.Frame().ShowTimeline();
    QVERIFY(w->OpenJournal(p.Path("small.journal")));
    SetFileDialogHandler({});  // the real dialog, as the user sees it

    // The dialog runs its own event loop: look for it from there until it shows.
    bool bDialogSeen = false;
    QTimer poll;
    poll.setInterval(20);
    int nPolls = 0;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!dialog) {
            if (++nPolls > 500) poll.stop();
            return;
        }
        poll.stop();
        bDialogSeen = true;
        auto* types = dialog->findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
        auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        if (!types || !name) return dialog->reject();
        types->setFocus();
        for (int i = 0; i < nTypeDown; ++i) QTest::keyClick(types, Qt::Key_Down);
        name->setFocus();
        QTest::keyClicks(name, p.Path(typed));
        QTest::keyClick(name, Qt::Key_Return);
    });
    QToolButton* exportWhole = ButtonOf(w, U("全体をエクスポート..."));
    QVERIFY(exportWhole);
    poll.start();
    QTest::mouseClick(exportWhole, Qt::LeftButton);
    QVERIFY(bDialogSeen);
    QVERIFY(p.prompts.boxes.empty());
    QFile out(p.Path(written));
    QVERIFY2(out.open(QIODevice::ReadOnly), qPrintable(written));
    QVERIFY(out.readAll().startsWith(begins));
    // Nothing under another type's name.
    for (const char* other : {".svg", ".png", ".pcapng", ".vcd"}) {
        const QString name = QFileInfo(written).completeBaseName() + QLatin1String(other);
        if (name != written) QVERIFY2(!QFile::exists(p.Path(name)), qPrintable(name));
    }
}

// Zoomed onto the receive, long after the OPEN: the VCD holds the receive
// alone, on the time axis of the OPEN it needs for the rate.
void TimelineExportTest::visibleRangeCaptureKeepsThePortsSettings() {
    Program p;
    QVERIFY(p.Start());
    WriteFile(p.Path("small.journal"), SmallJournal());
    CTimelineWindow* w = p.Frame().ShowTimeline();
    QVERIFY(w->OpenJournal(p.Path("small.journal")));
    TimelineView view = w->Canvas()->View();
    view.nStartUs = w->Model().BeginUs() + 250000;
    view.nSpanUs = 100000;
    w->Canvas()->SetView(view);
    QVERIFY(w->Export(p.Path("visible.vcd"), false));
    QFile f(p.Path("visible.vcd"));
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QString vcd = QString::fromLatin1(f.readAll());
    // TX is wire !, RX wire ": no TX start bit, the RX start bit 300 ms after the OPEN.
    QVERIFY(!vcd.contains(QStringLiteral("\n0!\n")));
    QVERIFY(vcd.contains(QStringLiteral("#300000000\n0\"\n")));
    // 0x06 at 9600 bit/s: the start bit and data bit 0 are low, data bit 1 rises.
    QVERIFY(vcd.contains(QStringLiteral("#300208333\n1\"\n")));
}

QTEST_MAIN(TimelineExportTest)
#include "TimelineExportTest.moc"
