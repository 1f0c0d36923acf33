// The desktop in daily use: which window stays active, what the status bar
// says, where the windows open and how they are remembered, the window menu,
// tiling and icons, the compile-progress window and the file dialogs.
#include <QMdiArea>
#include <QStatusBar>

#include "GuiTestSupport.h"
#include "ui/CommandIds.h"

using namespace pelnor;
using namespace pelnor::test;

class DesktopTest : public QObject {
    Q_OBJECT
  private slots:
    void sequenceWindowStaysActiveAfterOpenAndRun_data();
    void sequenceWindowStaysActiveAfterOpenAndRun();
};

// The window manager deactivates and activates the frame (another program,
// a dialog): the frame's focus decides which child window is active then.
static void ReactivateFrame(CMainFrame& frame) {
    QApplication::setActiveWindow(nullptr);
    QApplication::setActiveWindow(&frame);
    QTest::qWait(10);
}

void DesktopTest::sequenceWindowStaysActiveAfterOpenAndRun_data() {
    QTest::addColumn<int>("comp");  // the compile-progress window shown or not
    QTest::newRow("with compile progress") << 1;
    QTest::newRow("without") << 0;
}

void DesktopTest::sequenceWindowStaysActiveAfterOpenAndRun() {
    QFETCH(int, comp);
    Program p;
    p.profileText =
        "[通信ポート]\nCOM1=loop\n[システム環境]\nComp=" + QByteArray::number(comp) + "\n";
    const QString first = p.Path("first.seq"), second = p.Path("second.seq");
    WriteFile(first, "END");
    WriteFile(second, "PORT(1)\r\nOPEN\r\nSENDS(\"A\")\r\nEND");
    QVERIFY(p.Start({first}));
    // The second sequence replaces the first, so its window comes last in
    // the MDI area, after the data windows.
    p.prompts.paths = {second};
    p.Frame().ExecuteCommand(cmd::FileOpen);
    QCOMPARE(Windows().SeqFrame()->windowTitle(), U("シーケンス-[second.seq]"));
    QTest::keyClick(Windows().SeqView(), Qt::Key_F5);
    QVERIFY(p.WaitStopped());
    ReactivateFrame(p.Frame());
    QCOMPARE(p.Frame().MdiArea()->activeSubWindow(), Windows().SeqFrame());
    QCOMPARE(QApplication::focusWidget(), Windows().SeqView());
    QVERIFY(p.Frame().IsCommandEnabled(cmd::FileNew));
    QVERIFY(p.Frame().IsCommandEnabled(cmd::FileOpen));
}

QTEST_MAIN(DesktopTest)
#include "DesktopTest.moc"
