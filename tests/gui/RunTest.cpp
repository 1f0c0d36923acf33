// Runs through the main frame on the loopback port: F5 and F10, the three
// data windows filling, user buttons, compile errors and the window statements.
#include <fcntl.h>
#include <unistd.h>

#include <QAction>
#include <QFileInfo>
#include <QMdiArea>
#include <QMenu>
#include <QProcess>
#include <QStatusBar>
#include <QTextBlock>
#include <QTimer>
#include <QToolBar>
#include <atomic>
#include <thread>

#include "GuiTestSupport.h"
#include "dialogs/CommInfoDlg.h"
#include "exec/SeqEngine.h"
#include "ui/CommandIds.h"

using namespace pelnor;
using namespace pelnor::test;

// Drives whole runs through the main frame: a test puts a sequence into the editor, starts it, and
// waits until the run stops or settles in a waiting statement before it looks at windows, commands
// and recorded prompts. init() gives each test function and data row a freshly started Program in
// m_p, and a test that needs other profile text throws that one away and starts another. Entries
// reach the data windows a little after the engine writes them, so the event loop gets a short
// wait or a polling check before their text is read.
class RunTest : public QObject {
    Q_OBJECT
  private slots:
    void init();
    void f5RunFillsTheThreeWindows();
    void f5TwiceStartsOneRun();
    void userButtonRaisesItsInterrupt();
    void compileErrorSelectsItsLineAndLeavesEditorWritable();
    void windowStatementsChangeWindowStates_data();
    void windowStatementsChangeWindowStates();
    void clsClearsTheWindowAndItsModifiedFlag();
    void commInfoStatementShowsAndHides();
    void lockedCommandsWhileRunning();
    void userButtonModeFloatsToolBarAndMinimisesFrame();
    void doubleClickInLogJumpsToItsSequenceLine();
    void stopWhileReceivingFromAPtyPair();
    void runWithTheCompileProgressWindow();
    void endlessWaitsArmNoTimerThatEnds();

  private:
    // Held by pointer so that a test can destroy the started program before it builds the next
    // one. The two must not overlap, because Windows() and TheDesktopSettings() are reached
    // without naming a program.
    std::unique_ptr<Program> m_p;
    // Sends the key straight to the sequence editor, as if the user were typing there. Stop has
    // taken full effect when this returns, which is why the tests check the engine right after F10
    // without waiting.
    void Press(int key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        QTest::keyClick(Windows().SeqView(), static_cast<Qt::Key>(key), mods);
    }
};

// Qt Test calls this before each test function and again before each data row, so a case starts
// from its own windows and profile.
void RunTest::init() {
    m_p.reset();  // its prompt handlers go before the new ones come
    m_p = std::make_unique<Program>();
    QVERIFY(m_p->Start());
}

void RunTest::f5RunFillsTheThreeWindows() {
    // The loopback port gives back what SENDS writes, so RECES finds the same HELLO and the run
    // reaches END by itself.
    m_p->SetSequence("PORT(1)\nOPEN\nSENDS(\"HELLO\")\nRECES(\"HELLO\")\n% checked\nEND");
    Press(Qt::Key_F5);
    QVERIFY(m_p->WaitStopped());
    QVERIFY2(m_p->prompts.boxes.empty(), qPrintable(m_p->prompts.Texts().join('|')));
    QTest::qWait(20);  // the views take their batches on the next turn
    // 0x48 is H, the first byte sent, and the 0x4F looked for below is O, the last byte to come
    // back, so the two checks cover both ends of the text.
    QVERIFY2(Windows().SendView()->toPlainText().contains("0x48"),
             qPrintable(Windows().SendView()->toPlainText()));
    QVERIFY2(Windows().RecvView()->toPlainText().contains("0x4F"),
             qPrintable(Windows().RecvView()->toPlainText()));
    QVERIFY2(Windows().LogView()->toPlainText().contains("checked"),
             qPrintable(Windows().LogView()->toPlainText()));
    // Each entry ends with a line break, so the data windows end in an empty line.
    QVERIFY(Windows().RecvView()->toPlainText().endsWith('\n'));
    // Received data marks the document as modified although nobody typed into it.
    QVERIFY(Windows().RecvFrame()->Doc()->IsModified());
    QVERIFY(!Windows().SeqView()->isReadOnly());
    QVERIFY(m_p->Frame().IsCommandEnabled(cmd::Run));
    QVERIFY(!m_p->Frame().IsCommandEnabled(cmd::Stop));
    QVERIFY(m_p->Frame().PositionText().contains(U("バイト")));
}

void RunTest::f5TwiceStartsOneRun() {
    // Nothing is sent, so RECEZ(5) keeps waiting for its five bytes and holds the run open while
    // the second F5 arrives.
    m_p->SetSequence("% started\nPORT(1)\nOPEN\nRECEZ(5)\nEND");
    Press(Qt::Key_F5);
    QTRY_VERIFY(Windows().SeqView()->isReadOnly());
    QTRY_COMPARE(m_p->Frame().Engine().State().m_nPC, 3);
    Press(Qt::Key_F5);
    QTest::qWait(30);
    QVERIFY(m_p->Frame().Engine().IsRunning());
    QCOMPARE(m_p->Frame().Engine().State().m_nPC, 3);
    // A second start would have executed the first line once more and logged a second entry.
    QCOMPARE(Windows().LogView()->toPlainText().count(QStringLiteral("started")), 1);
    // The receive statement holds the counter on its own line; the status shows it.
    QVERIFY2(m_p->Frame().PositionText().startsWith(U("【実行中】4 行目")),
             qPrintable(m_p->Frame().PositionText()));
    QVERIFY(!m_p->Frame().IsCommandEnabled(cmd::Run));
    Press(Qt::Key_F10);
    QVERIFY(!m_p->Frame().Engine().IsRunning());
    QVERIFY(!Windows().SeqView()->isReadOnly());
}

void RunTest::userButtonRaisesItsInterrupt() {
    // The sequence circles between :WAIT and GOTO, so END can be reached only through the label
    // that INT_B1 ties to button 1. That the run stops at all already shows that the interrupt
    // arrived.
    m_p->SetSequence(
        "PORT(1)\nOPEN\nINT_B1(\"PRESSED\")\n:WAIT\nGOTO(\"WAIT\")\n:PRESSED\n% pressed\nEND");
    CMainFrame& frame = m_p->Frame();
    QVERIFY(!frame.IsCommandEnabled(cmd::UserButton1));
    QCOMPARE(frame.ToolTipText(cmd::UserButton1), QString());
    Press(Qt::Key_F5);
    // Polled, because the button is enabled when the run executes INT_B1, not when F5 is pressed.
    QTRY_VERIFY(frame.IsCommandEnabled(cmd::UserButton1));
    QVERIFY(!frame.IsCommandEnabled(cmd::UserButton1 + 1));
    QCOMPARE(frame.ToolTipText(cmd::UserButton1), QStringLiteral("PRESSED (SHIFT+F1)"));
    QCOMPARE(frame.Action(cmd::UserButton1)->statusTip(), U("PRESSED ラベルにジャンプ"));
    QCOMPARE(frame.ToolTipText(cmd::Run), U("実行 (F5)"));
    Press(Qt::Key_F1, Qt::ShiftModifier);
    QVERIFY(m_p->WaitStopped());
    QTest::qWait(10);
    // The search is case-sensitive: it finds the entry written after the jump, not the label's
    // name in capitals.
    QVERIFY(Windows().LogView()->toPlainText().contains("pressed"));
    // After Stop every button is off and has no tip.
    for (int n = 0; n < 9; ++n) {
        QVERIFY(!frame.IsCommandEnabled(cmd::UserButton1 + n));
        QCOMPARE(frame.ToolTipText(cmd::UserButton1 + n), QString());
    }
}

void RunTest::compileErrorSelectsItsLineAndLeavesEditorWritable() {
    m_p->SetSequence("PORT(1)\nOPEN\nNOT_A_STATEMENT(1)\nEND");
    Press(Qt::Key_F5);
    // The compile error is reported within the key press, so the box is already recorded here and
    // no wait is needed.
    QCOMPARE(m_p->prompts.boxes.size(), size_t(1));
    QCOMPARE(m_p->prompts.boxes[0].icon, MsgIcon::Stop);
    QVERIFY(!m_p->Frame().Engine().IsRunning());
    QVERIFY(!Windows().SeqView()->isReadOnly());
    QVERIFY(m_p->Frame().Engine().CommDlg() == nullptr);
    const QTextCursor cursor = Windows().SeqView()->textCursor();
    QCOMPARE(cursor.selectedText(), QStringLiteral("NOT_A_STATEMENT(1)"));
    // Blocks count from 0, so 2 is the third line, where the unknown statement stands.
    QCOMPARE(cursor.block().blockNumber(), 2);
    QVERIFY(m_p->Frame().IsCommandEnabled(cmd::Run));
    // Still editable: typing goes into the text.
    QTest::keyClicks(Windows().SeqView(), "X");
    // The sequence holds no X of its own, so finding one proves that the key was accepted.
    QVERIFY(Windows().SeqView()->toPlainText().contains('X'));
}

void RunTest::windowStatementsChangeWindowStates_data() {
    QTest::addColumn<QString>("statement");
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("state");  // 0 minimised, 1 normal, 2 maximised
    QTest::newRow("log normal") << "WIN_LOG(NOR)" << int(WindowKind::Log) << 1;
    QTest::newRow("send maximised") << "WIN_SND(MAX)" << int(WindowKind::Send) << 2;
    QTest::newRow("receive normal") << "WIN_RCV(NOR)" << int(WindowKind::Recv) << 1;
    QTest::newRow("sequence minimised") << "WIN_SEQ(ICO)" << int(WindowKind::Seq) << 0;
    QTest::newRow("sequence maximised") << "WIN_SEQ(MAX)" << int(WindowKind::Seq) << 2;
    // The log window starts as an icon, so it is opened first to give ICO something to change.
    QTest::newRow("log back to icon") << "WIN_LOG(NOR)\nWIN_LOG(ICO)" << int(WindowKind::Log) << 0;
}

void RunTest::windowStatementsChangeWindowStates() {
    QFETCH(QString, statement);
    QFETCH(int, kind);
    QFETCH(int, state);
    m_p->SetSequence(statement + "\nEND");
    Press(Qt::Key_F5);
    QVERIFY(m_p->WaitStopped());
    // The entries must stand in the order of the WindowKind values, since kind is used as the
    // index: a reordered enum would make the rows check the wrong window.
    CChildFrame* frames[] = {Windows().SeqFrame(), Windows().SendFrame(), Windows().RecvFrame(),
                             Windows().LogFrame()};
    CChildFrame* f = frames[kind];
    // A normal window is one that is neither minimised nor maximised, so a row with state 1
    // expects false from both calls.
    QCOMPARE(f->isMinimized(), state == 0);
    QCOMPARE(f->isMaximized(), state == 2);
}

void RunTest::clsClearsTheWindowAndItsModifiedFlag() {
    // CLS drops the two entries before it and NON keeps later ones out, so of the four texts just
    // the third may remain.
    m_p->SetSequence("% one\n% two\nWIN_LOG(CLS)\n% three\nWIN_LOG(NON)\n% hidden\nEND");
    Press(Qt::Key_F5);
    QVERIFY(m_p->WaitStopped());
    QTest::qWait(10);
    const QString log = Windows().LogView()->toPlainText();
    QVERIFY2(!log.contains("one") && log.contains("three") && !log.contains("hidden"),
             qPrintable(log));
    // Cleared, then written again: modified again.
    QVERIFY(Windows().LogFrame()->Doc()->IsModified());
    // Here the clearing is the last thing that touches the log, so nothing written afterwards can
    // set the modified flag again.
    m_p->SetSequence("% one\nWIN_LOG(CLS)\nEND");
    Press(Qt::Key_F5);
    QVERIFY(m_p->WaitStopped());
    QTest::qWait(10);
    QCOMPARE(Windows().LogView()->toPlainText(), QString());
    QVERIFY(!Windows().LogFrame()->Doc()->IsModified());
}

void RunTest::commInfoStatementShowsAndHides() {
    CMainFrame& frame = m_p->Frame();
    m_p->SetSequence("WIN_COM(NOR)\nEND");
    Press(Qt::Key_F5);
    QVERIFY(m_p->WaitStopped());
    QVERIFY(frame.CommInfo()->isVisible());
    QVERIFY(frame.CommInfo()->IsShown());
    // Refreshes the check mark by hand, so that the test does not depend on when the idle update
    // comes.
    frame.UpdateCommandStates();
    QVERIFY(frame.Action(cmd::CommInfo)->isChecked());
    m_p->SetSequence("WIN_COM(ICO)\nEND");
    Press(Qt::Key_F5);
    QVERIFY(m_p->WaitStopped());
    QVERIFY(!frame.CommInfo()->isVisible());
    QVERIFY(!frame.Action(cmd::CommInfo)->isChecked());
}

void RunTest::lockedCommandsWhileRunning() {
    CMainFrame& frame = m_p->Frame();
    // The receive gets no data, so the run stays open until F10 while the locked commands are
    // tried.
    m_p->SetSequence("PORT(1)\nOPEN\nRECEZ(5)\nEND");
    Press(Qt::Key_F5);
    QTRY_VERIFY(Windows().SeqView()->isReadOnly());
    for (int nCommand :
         {cmd::AppExit, cmd::AppAbout, cmd::FilePrint, cmd::SeqFont, cmd::LogFont, cmd::FileNew,
          cmd::FileOpen, cmd::FileSave, cmd::SystemEnvironment, cmd::EditPaste})
        QVERIFY2(!frame.IsCommandEnabled(nCommand), qPrintable(QString::number(nCommand)));
    // The window cannot be closed during a run.
    frame.close();
    QVERIFY(frame.isVisible());
    // Line commands change nothing while running.
    const QString before = Windows().SeqView()->toPlainText();
    Press(Qt::Key_Y, Qt::ControlModifier);
    QCOMPARE(Windows().SeqView()->toPlainText(), before);
    // The context menu still opens.
    std::unique_ptr<QMenu> menu(Windows().SeqView()->CreateContextMenu(nullptr));
    QVERIFY(!menu->actions().isEmpty());
    Press(Qt::Key_F10);
    QVERIFY(frame.IsCommandEnabled(cmd::AppExit));
}

void RunTest::userButtonModeFloatsToolBarAndMinimisesFrame() {
    // The profile text has to be in place before Start, and init() has already started its
    // program, so that one is replaced.
    m_p.reset();
    m_p = std::make_unique<Program>();
    m_p->profileText += "UserB=1\n";
    QVERIFY(m_p->Start());
    CMainFrame& frame = m_p->Frame();
    QVERIFY(!frame.ToolBar()->isWindow());
    m_p->SetSequence("PORT(1)\nOPEN\nRECEZ(5)\nEND");
    frame.ExecuteCommand(cmd::Run);
    // ExecuteCommand starts the run before it returns, so these states are read without waiting.
    // The tool bar must be a window of its own by now, or it would disappear along with the
    // minimised frame and its buttons could not be reached.
    QVERIFY(frame.Engine().IsRunning());
    QVERIFY(frame.isMinimized());
    QVERIFY(frame.ToolBar()->isWindow());
    QVERIFY(frame.ToolBar()->isVisible());
    frame.ExecuteCommand(cmd::Stop);
    QVERIFY(!frame.isMinimized());
    QVERIFY(frame.ToolBar()->isWindow());  // stays floating
    // Closed by the user, it comes back at the next idle update.
    frame.ToolBar()->close();
    QVERIFY(!frame.ToolBar()->isVisible());
    frame.UpdateCommandStates();
    QVERIFY(frame.ToolBar()->isVisible());
}

void RunTest::doubleClickInLogJumpsToItsSequenceLine() {
    m_p->SetSequence("* first\n% alpha\n% beta\nEND");
    Press(Qt::Key_F5);
    QVERIFY(m_p->WaitStopped());
    QTest::qWait(10);
    // The log window starts minimised and has to be opened and activated before there is text to
    // click on.
    Windows().LogFrame()->showNormal();
    m_p->Frame().MdiArea()->setActiveSubWindow(Windows().LogFrame());
    Windows().LogView()->setFocus();
    // The second entry was written by sequence line 3.
    const QTextBlock entry = Windows().LogView()->document()->findBlockByNumber(1);
    QVERIFY(entry.text().contains("beta"));
    QTextCursor c(entry);
    c.movePosition(QTextCursor::EndOfBlock);
    Windows().LogView()->setTextCursor(c);
    const QRect r = Windows().LogView()->cursorRect();
    // cursorRect() is given in viewport coordinates, hence the viewport as the target. The cursor
    // stands behind the last character, so the click goes 4 pixels to its left to land on the
    // entry's text.
    QTest::mouseDClick(Windows().LogView()->viewport(), Qt::LeftButton, {},
                       r.center() - QPoint(4, 0));
    QTRY_COMPARE(Windows().SeqView()->textCursor().selectedText(), QStringLiteral("% beta"));
}

void RunTest::stopWhileReceivingFromAPtyPair() {
    // A real line: COM1 is one end of a socat pty pair, flooded from the other.
    QTemporaryDir dir;
    const QString a = dir.filePath("a"), b = dir.filePath("b");
    QProcess socat;
    socat.start("socat", {"pty,raw,echo=0,link=" + a, "pty,raw,echo=0,link=" + b});
    QVERIFY(socat.waitForStarted());
    // waitForStarted() tells that the process runs, not that it has made its ptys, so the links
    // are polled before they are used.
    QTRY_VERIFY(QFile::exists(a) && QFile::exists(b));
    m_p.reset();
    m_p = std::make_unique<Program>();
    m_p->profileText = "[通信ポート]\nCOM1=" + QFileInfo(a).canonicalFilePath().toUtf8() +
                       "\n[システム環境]\nComp=0\n";
    QVERIFY(m_p->Start());
    std::atomic<bool> bWriting{true};
    std::thread writer([&] {
        const int fd = ::open(QFile::encodeName(b).constData(), O_WRONLY | O_NOCTTY);
        // The ten digits are followed by 246 zero bytes. The digit 0 is the byte 0x30, which the
        // receive window shows as 0x30(0).
        const char chunk[256] = "0123456789";
        while (fd >= 0 && bWriting) (void)!::write(fd, chunk, sizeof chunk);
        if (fd >= 0) ::close(fd);
    });
    // CTS and DSR flow control are switched off because a pty has no modem lines. The loop has no
    // END, so F10 has to break into a run that is busy receiving.
    m_p->SetSequence(
        "PORT(1)\nCTS_FLOW(0)\nDSR_FLOW(0)\nOPEN\n:LOOP\nRECEZ(4096)\nRBUFF_CLR(1)\nGOTO("
        "\"LOOP\")");
    Press(Qt::Key_F5);
    QTRY_VERIFY(Windows().RecvView()->toPlainText().contains("0x30(0)"));
    QVERIFY(m_p->Frame().Engine().IsRunning());
    Press(Qt::Key_F10);
    QVERIFY(!m_p->Frame().Engine().IsRunning());
    QVERIFY(m_p->Frame().Engine().CommDlg() == nullptr);  // the port is closed
    QVERIFY2(m_p->prompts.boxes.empty(), qPrintable(m_p->prompts.Texts().join('|')));
    // The order matters: once the port is closed nobody drains the line, and the writer may be
    // blocked in write(). Clearing the flag and ending socat releases that write and lets the loop
    // finish; joining first could wait forever.
    bWriting = false;
    socat.terminate();
    socat.waitForFinished(2000);
    writer.join();
}

void RunTest::runWithTheCompileProgressWindow() {
    m_p.reset();
    m_p = std::make_unique<Program>();
    // Comp=1 has to be given here because the profile text that the test support supplies leaves
    // the progress window off.
    m_p->profileText = "[通信ポート]\nCOM1=loop\n[システム環境]\nComp=1\n";
    QVERIFY(m_p->Start());
    QVERIFY(TheDesktopSettings().engine.bComp);
    m_p->SetSequence("% compiled with the window\nEND");
    Press(Qt::Key_F5);
    QVERIFY(m_p->WaitStopped());
    QTRY_VERIFY(Windows().LogView()->toPlainText().contains("compiled with the window"));
    QVERIFY(m_p->Frame().isEnabled());  // the window gave the frame back
    const uint64_t nCompiled = m_p->Frame().Engine().Program().m_nRevision;
    QCOMPARE(nCompiled, Windows().SeqView()->Revision());
    // Unchanged text: the next Run reuses the compiled program; an edit asks for a new code pass.
    QTest::keyClick(Windows().SeqView(), Qt::Key_End);
    QTest::keyClicks(Windows().SeqView(), " ");
    QVERIFY(Windows().SeqView()->Revision() != nCompiled);
}

// Qt Test finds the slots through the class's meta object, so the test defined below this line
// runs like the others.
QTEST_MAIN(RunTest)
// SLEEP(0) and a receive under TIME_OUT(0) wait until Stop or an interrupt: no
// timer of the main frame may end them after the longest interval Qt holds.
void RunTest::endlessWaitsArmNoTimerThatEnds() {
    CMainFrame& frame = m_p->Frame();
    for (const char* sequence : {"SLEEP(0)\nEND", "PORT(1)\nOPEN\nRECEZ(5)\nEND"}) {
        m_p->SetSequence(sequence);
        Press(Qt::Key_F5);
        QTest::qWait(50);
        QVERIFY(frame.Engine().IsRunning());
        // The limit of 30,000,000 ms is 8 hours 20 minutes. An endless wait imitated with the
        // longest QTimer interval, 2,147,483,647 ms or about 24.8 days, would have far more than
        // that left and fail here, while shorter periodic timers pass.
        for (const QTimer* pTimer : frame.findChildren<QTimer*>())
            QVERIFY2(!pTimer->isActive() || pTimer->remainingTime() < 30000000,
                     qPrintable(QString::number(pTimer->remainingTime())));
        Press(Qt::Key_F10);
        QVERIFY(m_p->WaitStopped());
    }
}

#include "RunTest.moc"
