// The desktop in daily use: which window stays active, what the status bar
// says, where the windows open and how they are remembered, the window menu,
// tiling and icons, the compile-progress window and the file dialogs.
#include <QClipboard>
#include <QMdiArea>
#include <QMenu>
#include <QStatusBar>
#include <QStyle>
#include <QStyleOptionTitleBar>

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
    void noWindowOffersClose();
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

void DesktopTest::noWindowOffersClose() {
    Program p;
    QVERIFY(p.Start());
    for (WindowKind kind : {WindowKind::Seq, WindowKind::Send, WindowKind::Recv, WindowKind::Log}) {
        CChildFrame* f = Windows().Frame(kind);
        QStyleOptionTitleBar bar;
        bar.initFrom(f);
        bar.rect = QRect(0, 0, 300, 24);
        bar.titleBarFlags = f->windowFlags();
        bar.subControls = QStyle::SC_All;
        // The application's style would have one; the window's has none.
        QVERIFY(!QApplication::style()
                     ->subControlRect(QStyle::CC_TitleBar, &bar, QStyle::SC_TitleBarCloseButton, f)
                     .isEmpty());
        QVERIFY(f->style()
                    ->subControlRect(QStyle::CC_TitleBar, &bar, QStyle::SC_TitleBarCloseButton, f)
                    .isEmpty());
        QStringList items;
        for (const QAction* action : f->systemMenu()->actions()) {
            items << action->text();
            QVERIFY(!action->shortcuts().contains(QKeySequence(QKeySequence::Close)));
        }
        QVERIFY2(!items.join('|').contains(U("閉じる")), qPrintable(items.join('|')));
        QVERIFY(!items.isEmpty() && !items.last().isEmpty());  // no separator left at the end
    }
}

QTEST_MAIN(DesktopTest)
#include "DesktopTest.moc"
