// The desktop in daily use: which window stays active, what the status bar
// says, where the windows open and how they are remembered, the window menu,
// tiling and icons, the compile-progress window and the file dialogs.
#include <QClipboard>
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
    void fullSequenceSaysWhyInTheStatusBar_data();
    void fullSequenceSaysWhyInTheStatusBar();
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

void DesktopTest::fullSequenceSaysWhyInTheStatusBar_data() {
    QTest::addColumn<int>("way");
    QTest::newRow("a typed key") << 0;
    QTest::newRow("Enter") << 1;
    QTest::newRow("a paste") << 2;
    QTest::newRow("an input method") << 3;
}

void DesktopTest::fullSequenceSaysWhyInTheStatusBar() {
    QFETCH(int, way);
    Program p;
    QVERIFY(p.Start());
    // 18,334 lines "A" with CR LF between them: exactly 55,000 bytes.
    QStringList lines;
    for (int i = 0; i < 18334; ++i) lines << "A";
    p.SetSequence(lines.join('\n'));
    CSeqEditView* pView = Windows().SeqView();
    pView->moveCursor(QTextCursor::End);
    QTest::keyClick(pView, Qt::Key_Left);
    QCOMPARE(Windows().Caret().nTextBytes, 55000L);
    QVERIFY(p.Frame().MessageText().isEmpty());
    if (way == 0) {
        QTest::keyClick(pView, Qt::Key_B);
    } else if (way == 1) {
        QTest::keyClick(pView, Qt::Key_Return);
    } else if (way == 2) {
        QApplication::clipboard()->setText("XY");
        pView->paste();
    } else {
        QInputMethodEvent composed;
        composed.setCommitString(U("漢"));
        QApplication::sendEvent(pView, &composed);
    }
    QCOMPARE(pView->toPlainText(), lines.join('\n'));
    QCOMPARE(p.Frame().MessageText(), U("シーケンスは 55000 バイトまでです。これ以上入力できません "
                                        "(削除してから入力して下さい)。"));
}

QTEST_MAIN(DesktopTest)
#include "DesktopTest.moc"
