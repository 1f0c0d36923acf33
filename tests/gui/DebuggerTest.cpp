// The debugger through the main frame on the loopback port: F9 and the margin
// set breakpoints, F5 stops at one and goes on, the steps, the run-state
// window, the pause button, editing locked while paused, and breakpoints that
// follow their lines and are kept per file in the profile.
#include <QHelpEvent>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QToolBar>
#include <QToolTip>

#include "GuiTestSupport.h"
#include "dialogs/RunStateWindow.h"
#include "doc/LineNumberArea.h"
#include "ui/CommandIds.h"

using namespace pelnor;
using namespace pelnor::test;

Q_DECLARE_METATYPE(std::vector<int>)

class DebuggerTest : public QObject {
    Q_OBJECT
  private slots:
    void init();
    void breakpointStepsAndTheRunStateWindow();
    void pauseLocksEditingAndStopEndsThePause();
    void breakpointsFollowTheirLinesAndAreKeptPerFile();
    void stopOnTheInterruptChosenInTheMenu();
    void breakpointFollowsItsTextOnEnter_data();
    void breakpointFollowsItsTextOnEnter();
    void stepFromIdleStartsPausedAtTheFirstStatement_data();
    void stepFromIdleStartsPausedAtTheFirstStatement();
    void statusBarNamesTheLineAndThePause();
    void toolButtonsHaveTips();
    void conditionalBreakpointIsAskedForCheckedAndKept();
    void runStateWindowMarksChangesAndEmptiesAtStop();
    void keySchemeOfDevelopmentEnvironmentsIsKept();

  private:
    std::unique_ptr<Program> m_p;
    QAction* MenuItem(int nMenu, int nCommand) {
        for (QAction* a : m_p->Frame().menuBar()->actions()[nMenu]->menu()->actions()) {
            if (a->data().toInt() == nCommand) return a;
            if (a->menu())
                for (QAction* b : a->menu()->actions())
                    if (b->data().toInt() == nCommand) return b;
        }
        return nullptr;
    }
    QString PaneText() { return m_p->Frame().findChild<QLabel*>("PositionPane")->text(); }
    // The tip a tool-bar button shows when the mouse rests on it.
    QString TipOf(int nCommand) {
        QToolBar* bar = m_p->Frame().ToolBar();
        for (QAction* a : bar->actions()) {
            if (a->data().toInt() != nCommand) continue;
            QWidget* button = bar->widgetForAction(a);
            QHelpEvent hover(QEvent::ToolTip, QPoint(2, 2), button->mapToGlobal(QPoint(2, 2)));
            QApplication::sendEvent(button, &hover);
            const QString tip = QToolTip::isVisible() ? QToolTip::text() : QString();
            QToolTip::hideText();
            return tip;
        }
        return QStringLiteral("(no button)");
    }
    void Press(int key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        QTest::keyClick(Windows().SeqView(), static_cast<Qt::Key>(key), mods);
    }
    void PutCaretOnLine(int nLine) {
        CSeqEditView* pView = Windows().SeqView();
        pView->setTextCursor(QTextCursor(pView->document()->findBlockByNumber(nLine)));
    }
    bool WaitPaused() {
        return QTest::qWaitFor([this] { return m_p->Frame().Engine().IsPaused(); }, 5000);
    }
};

void DebuggerTest::init() {
    m_p.reset();
    m_p = std::make_unique<Program>();
    QVERIFY(m_p->Start());
}

void DebuggerTest::breakpointStepsAndTheRunStateWindow() {
    CMainFrame& frame = m_p->Frame();
    // 0 PORT / 1 OPEN / 2 SENDS / 3 RECES / 4 CALL / 5 %done / 6 END / 7 :SUB / 8 %in / 9 RET
    m_p->SetSequence(
        "PORT(1)\nOPEN\nSENDS(\"OK\\r\")\nRECES(\"\\r\")\nCALL(\"SUB\")\n% done\nEND\n"
        ":SUB\n% in sub\nRET");
    PutCaretOnLine(4);
    Press(Qt::Key_F9);
    QCOMPARE(Windows().SeqView()->Breakpoints(), std::vector<int>{4});
    Press(Qt::Key_F5);
    QVERIFY(WaitPaused());
    QCOMPARE(Windows().SeqView()->DebugLine(), 4);
    QVERIFY(Windows().SeqView()->isReadOnly());
    QVERIFY(frame.IsCommandEnabled(cmd::Run));  // F5 goes on
    QVERIFY(!frame.IsCommandEnabled(cmd::DebugPause));

    frame.ExecuteCommand(cmd::RunStateWindow);
    CRunStateWindow* pWnd = frame.RunStateWindow();
    QVERIFY(pWnd->isVisible());
    QVERIFY2(pWnd->StatusText().contains(U("5 行目 (ブレークポイント)")),
             qPrintable(pWnd->StatusText()));
    QCOMPARE(pWnd->ReceiveTitle(), U("受信バッファ: 3 バイト (最後の受信 3 バイト)"));
    QCOMPARE(pWnd->ReceiveText(), QStringLiteral("      1: 4F 4B 0D ") + QString(13 * 3, ' ') +
                                      QStringLiteral(" OK.\n"));
    QCOMPARE(pWnd->SendTitle(), U("送信バッファ: 3 バイト"));
    QVERIFY2(pWnd->LinesText().startsWith("CTS "), qPrintable(pWnd->LinesText()));

    Press(Qt::Key_F11);  // into the subroutine, past its label
    QVERIFY(WaitPaused());
    QCOMPARE(Windows().SeqView()->DebugLine(), 8);
    QCOMPARE(pWnd->StackTexts(), QStringList{U("5 行目から CALL( → 戻り先 6 行目")});
    // A stack line clicked shows that line in the editor.
    auto* stacks = pWnd->findChild<QListWidget*>("Stacks");
    QVERIFY(stacks);
    emit stacks->itemClicked(stacks->item(0));
    QCOMPARE(Windows().SeqView()->textCursor().blockNumber(), 4);

    Press(Qt::Key_F11, Qt::ShiftModifier);  // out: back after the CALL(
    QVERIFY(WaitPaused());
    QCOMPARE(Windows().SeqView()->DebugLine(), 5);
    QVERIFY(pWnd->StackTexts().isEmpty());
    Press(Qt::Key_F5);
    QVERIFY(m_p->WaitStopped());
    QCOMPARE(Windows().SeqView()->DebugLine(), -1);
    QVERIFY(!Windows().SeqView()->isReadOnly());
    QCOMPARE(pWnd->StatusText(), U("実行していません"));
    QVERIFY(Windows().LogView()->toPlainText().contains("in sub"));
}

void DebuggerTest::pauseLocksEditingAndStopEndsThePause() {
    CMainFrame& frame = m_p->Frame();
    m_p->SetSequence("INT_T1(1, \"T\")\n:L\nSLEEP(0)\nGOTO(\"L\")\n:T\n% tick\nRET");
    const QString text = Windows().SeqView()->toPlainText();
    Press(Qt::Key_F5);
    // Paused once the interval timer runs.
    QVERIFY(QTest::qWaitFor([&] { return !frame.Engine().View().timers.empty(); }, 2000));
    frame.ExecuteCommand(cmd::DebugPause);
    QVERIFY(frame.Engine().IsPaused());
    QVERIFY(frame.IsCommandEnabled(cmd::DebugStepOver));
    Press(Qt::Key_X);
    QCOMPARE(Windows().SeqView()->toPlainText(), text);
    QTest::qWait(1300);  // the interval timer stands still while paused
    QVERIFY(!Windows().LogView()->toPlainText().contains("tick"));
    {
        // Stop asks first: its default keeps the pause, its button ends the run.
        RealBoxes boxes(m_p->prompts);
        boxes.answers = {RealBoxes::Enter(), RealBoxes::Click(U("停止する(&S)"))};
        Press(Qt::Key_F10);
        QCOMPARE(boxes.texts, QStringList{U("一時停止中の実行を終了しますか？")});
        QVERIFY(frame.Engine().IsPaused());
        QApplication::setActiveWindow(&frame);
        Press(Qt::Key_F10);
        QCOMPARE(boxes.texts.size(), 2);
    }
    QVERIFY(!frame.Engine().IsRunning());
    QVERIFY(!frame.Engine().IsPaused());
    QCOMPARE(Windows().SeqView()->DebugLine(), -1);
    Press(Qt::Key_X);
    QVERIFY(Windows().SeqView()->toPlainText() != text);
}

void DebuggerTest::breakpointsFollowTheirLinesAndAreKeptPerFile() {
    const QString path = m_p->Path("bp.seq");
    WriteFile(path, "% a\r\n% b\r\n% c\r\nEND\r\n");
    QVERIFY(m_p->Frame().OpenDocumentFile(path));
    CSeqEditView* pView = Windows().SeqView();
    // A click in the margin beside line 3.
    auto* margin = pView->findChild<CLineNumberArea*>();
    QVERIFY(margin);
    const QRect line3 = pView->cursorRect(QTextCursor(pView->document()->findBlockByNumber(2)));
    QTest::mouseClick(margin, Qt::LeftButton, {}, QPoint(4, line3.center().y()));
    QCOMPARE(pView->Breakpoints(), std::vector<int>{2});
    QVERIFY(ReadFile(m_p->Path("Pelnor.ini")).contains("bp.seq=3"));
    // Two lines typed above it move it down; saving stores the new place.
    PutCaretOnLine(0);
    QTest::keyClicks(pView, "% new");
    Press(Qt::Key_Return);
    Press(Qt::Key_Return);
    QCOMPARE(pView->Breakpoints(), std::vector<int>{4});
    m_p->Frame().ExecuteCommand(cmd::FileSave);
    QVERIFY(ReadFile(m_p->Path("Pelnor.ini")).contains("bp.seq=5"));
    // Deleting the line takes its breakpoint with it.
    PutCaretOnLine(4);
    m_p->Frame().ExecuteCommand(cmd::DeleteLine);
    QVERIFY(pView->Breakpoints().empty());
    // Opened again, the file finds its stored breakpoints.
    m_p->prompts.answers = {IDNO};  // the deletion is not saved
    QVERIFY(m_p->Frame().OpenDocumentFile(path));
    QCOMPARE(Windows().SeqView()->Breakpoints(), std::vector<int>{4});
}

void DebuggerTest::stopOnTheInterruptChosenInTheMenu() {
    CMainFrame& frame = m_p->Frame();
    QMenu* choices = nullptr;
    for (QAction* a : frame.menuBar()->actions()[3]->menu()->actions())
        if (a->data().toInt() == cmd::DebugStopOnInterrupt) choices = a->menu();
    QVERIFY(choices);
    QAction* timer1 = nullptr;
    for (QAction* a : choices->actions())
        if (a->text() == U("タイマー 1 (INT_T1)")) timer1 = a;
    QVERIFY(timer1);
    timer1->trigger();
    QVERIFY(ReadFile(m_p->Path("Pelnor.ini")).contains("StopOnInterrupt=3"));
    // 0 INT_B1 / 1 INT_T1 / 2 :L / 3 SLEEP(0) / 4 GOTO / 5 :B / 6 %button / 7 RET / 8 :T
    // 9 %timer / 10 RET
    m_p->SetSequence(
        "INT_B1(\"B\")\nINT_T1(1, \"T\")\n:L\nSLEEP(0)\nGOTO(\"L\")\n:B\n% button\nRET\n:T\n% "
        "timer\nRET");
    Press(Qt::Key_F5);
    QVERIFY(QTest::qWaitFor([&] { return frame.IsCommandEnabled(cmd::UserButton1); }, 2000));
    frame.ExecuteCommand(cmd::UserButton1);  // not the chosen one: runs through
    QVERIFY(QTest::qWaitFor([&] { return Windows().LogView()->toPlainText().contains("button"); },
                            2000));
    QVERIFY(!frame.Engine().IsPaused());
    QVERIFY(WaitPaused());
    QCOMPARE(Windows().SeqView()->DebugLine(), 9);
    QVERIFY(!Windows().LogView()->toPlainText().contains("timer"));
}

QTEST_MAIN(DebuggerTest)
void DebuggerTest::breakpointFollowsItsTextOnEnter_data() {
    QTest::addColumn<int>("key");  // where the caret goes on the marked line
    QTest::addColumn<std::vector<int>>("breakpoints");
    QTest::newRow("Home then Enter: the text moves down")
        << int(Qt::Key_Home) << std::vector<int>{2};
    QTest::newRow("End then Enter: the text stays") << int(Qt::Key_End) << std::vector<int>{1};
    QTest::newRow("Enter in the middle") << int(Qt::Key_Right) << std::vector<int>{1};
}

void DebuggerTest::breakpointFollowsItsTextOnEnter() {
    QFETCH(int, key);
    QFETCH(std::vector<int>, breakpoints);
    m_p->SetSequence("% a\n% b\nEND");
    PutCaretOnLine(1);
    Press(Qt::Key_F9);
    Press(Qt::Key_End);
    Press(Qt::Key_Home);
    Press(key);
    Press(Qt::Key_Return);
    QCOMPARE(Windows().SeqView()->Breakpoints(), breakpoints);
    const int nLine = breakpoints.front();
    QVERIFY(Windows().SeqView()->document()->findBlockByNumber(nLine).text().startsWith('%'));
    // Undone, the line and its mark are where they were.
    Press(Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(Windows().SeqView()->toPlainText(), QStringLiteral("% a\n% b\nEND"));
}

void DebuggerTest::stepFromIdleStartsPausedAtTheFirstStatement_data() {
    QTest::addColumn<int>("key");
    QTest::newRow("F8") << int(Qt::Key_F8);
    QTest::newRow("F11") << int(Qt::Key_F11);
}

// A step from idle runs the sequence and pauses before its first statement
// (past the label); nothing has run yet.
void DebuggerTest::stepFromIdleStartsPausedAtTheFirstStatement() {
    QFETCH(int, key);
    m_p->SetSequence(":TOP\nPORT(1)\n% logged\nOPEN\nEND");
    Press(key);
    QVERIFY(WaitPaused());
    QCOMPARE(Windows().SeqView()->DebugLine(), 1);
    QVERIFY(Windows().SeqView()->isReadOnly());
    // Paused before a statement, the status bar names that statement's line.
    QTRY_VERIFY2(PaneText().startsWith(U("【一時停止中】2 行目")), qPrintable(PaneText()));
    Press(Qt::Key_F8);  // the next step runs PORT(1) only
    QTRY_COMPARE(Windows().SeqView()->DebugLine(), 2);
    QVERIFY(!Windows().LogView()->toPlainText().contains("logged"));
    Press(Qt::Key_F5);
    QVERIFY(m_p->WaitStopped());
}

// The status bar counts lines as the editor does, and tells a pause from a run.
void DebuggerTest::statusBarNamesTheLineAndThePause() {
    // 1 PORT / 2 OPEN / 3 SLEEP / 4 RECEZ / 5 END
    m_p->SetSequence("PORT(1)\nOPEN\nSLEEP(1)\nRECEZ(5)\nEND");
    Press(Qt::Key_F5);
    QTRY_VERIFY2(PaneText().startsWith(U("【実行中】3 行目")), qPrintable(PaneText()));
    QTRY_VERIFY2(PaneText().startsWith(U("【実行中】4 行目")), qPrintable(PaneText()));
    Press(Qt::Key_F5, Qt::ControlModifier);  // pause
    QVERIFY(WaitPaused());
    QTRY_VERIFY2(PaneText().startsWith(U("【一時停止中】4 行目")), qPrintable(PaneText()));
}

// Loops have a list of their own; from one pause to the next the changed loop
// count and receive row are marked; the buffer box shows whole rows; after Stop
// nothing of the run is left.
void DebuggerTest::runStateWindowMarksChangesAndEmptiesAtStop() {
    // 0 PORT / 1 OPEN / 2 LOOP / 3 SENDS / 4 RECEZ / 5 LOOP_END / 6 SLEEP / 7 END
    m_p->SetSequence("PORT(1)\nOPEN\nLOOP(3)\nSENDS(\"AB\")\nRECEZ(2)\nLOOP_END\nSLEEP(60)\nEND");
    MenuItem(2, cmd::RunStateWindow)->trigger();
    CRunStateWindow* pWnd = m_p->Frame().RunStateWindow();
    QVERIFY(pWnd->isVisible());
    PutCaretOnLine(3);
    Press(Qt::Key_F9);
    Press(Qt::Key_F5);
    QVERIFY(WaitPaused());
    QCOMPARE(pWnd->LoopTexts(), QStringList{U("3 行目の LOOP(3): 残り 3 回")});
    QVERIFY(pWnd->StackTexts().isEmpty());
    auto* loops = pWnd->findChild<QListWidget*>("Loops");
    QVERIFY(loops->item(0)->background() != QBrush(CRunStateWindow::ChangedColour()));
    Press(Qt::Key_F5);  // one round: two bytes in, one round less
    QTRY_COMPARE(pWnd->LoopTexts(), QStringList{U("3 行目の LOOP(3): 残り 2 回")});
    QVERIFY2(pWnd->StatusText().endsWith(U("このブレークポイントに来た回数: 2")),
             qPrintable(pWnd->StatusText()));
    QCOMPARE(loops->item(0)->background(), QBrush(CRunStateWindow::ChangedColour()));
    QCOMPARE(pWnd->ChangedRows().size(), 1);
    QVERIFY2(pWnd->ChangedRows()[0].endsWith("AB"), qPrintable(pWnd->ChangedRows().join('|')));
    QVERIFY(pWnd->findChild<QLabel*>("Lines")->styleSheet().isEmpty());  // the lines stayed
    // The box shows eight rows and a whole row's text.
    auto* box = pWnd->findChild<QPlainTextEdit*>("Receive");
    const QFontMetrics metrics(box->font());
    QVERIFY(box->viewport()->height() >= 8 * metrics.lineSpacing());
    QVERIFY(box->viewport()->width() >= metrics.horizontalAdvance(pWnd->ChangedRows()[0]));
    Press(Qt::Key_F9);  // off: on to the SLEEP
    Press(Qt::Key_F5);
    QTRY_VERIFY(!m_p->Frame().Engine().IsPaused());
    Press(Qt::Key_F10);
    QVERIFY(m_p->WaitStopped());
    QTRY_COMPARE(pWnd->StatusText(), U("実行していません"));
    QVERIFY(pWnd->StackTexts().isEmpty() && pWnd->LoopTexts().isEmpty());
    QVERIFY(pWnd->InterruptTexts().isEmpty() && pWnd->TimerTexts().isEmpty());
    QVERIFY(pWnd->ReceiveText().isEmpty());
    QCOMPARE(pWnd->SendTitle(), U("送信バッファ: 0 バイト"));
}

// The condition typed into its dialog (a text that is no condition is shown
// what is wrong and asked again), the run stops only when it holds, and the
// profile keeps it with the breakpoint.
void DebuggerTest::conditionalBreakpointIsAskedForCheckedAndKept() {
    const QString path = m_p->Path("cond.seq");
    // 0 LOOP(5) / 1 %round / 2 LOOP_END / 3 END
    WriteFile(path, "LOOP(5)\r\n%round\r\nLOOP_END\r\nEND\r\n");
    QVERIFY(m_p->Frame().OpenDocumentFile(path));
    PutCaretOnLine(1);
    QStringList typed{"hits >", "hits = 3"};
    QStringList labels;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* dialog = qobject_cast<QInputDialog*>(QApplication::activeModalWidget());
        if (!dialog || typed.isEmpty()) return;
        labels << dialog->labelText();
        auto* edit = dialog->findChild<QLineEdit*>();
        edit->selectAll();
        QTest::keyClicks(edit, typed.takeFirst());
        QTest::keyClick(edit, Qt::Key_Return);
    });
    poll.start(20);
    MenuItem(3, cmd::DebugEditCondition)->trigger();
    QCOMPARE(labels.size(), 2);
    QVERIFY2(labels[0].startsWith(U("2 行目で止まる条件")), qPrintable(labels[0]));
    QCOMPARE(m_p->prompts.boxes.size(), size_t{1});
    QVERIFY2(m_p->prompts.boxes[0].text.contains(U("7 文字目")),
             qPrintable(m_p->prompts.boxes[0].text));
    CSeqEditView* pView = Windows().SeqView();
    QCOMPARE(pView->Breakpoints(), std::vector<int>{1});
    QCOMPARE(pView->BreakpointCondition(1), QStringLiteral("hits = 3"));
    QVERIFY(ReadFile(m_p->Path("Pelnor.ini")).contains("2:hits%20%3D%203"));
    QApplication::setActiveWindow(&m_p->Frame());  // as the closing dialog leaves it
    Press(Qt::Key_F5);
    QVERIFY(WaitPaused());
    QCOMPARE(m_p->Frame().Engine().Debugger().HitsAt(1), 3);
    QTRY_COMPARE(Windows().LogView()->toPlainText().count("round"), 2);
    Press(Qt::Key_F5);
    QVERIFY(m_p->WaitStopped());
    QTRY_COMPARE(Windows().LogView()->toPlainText().count("round"), 5);
    // Opened again: the breakpoint keeps its condition.
    QVERIFY(m_p->Frame().OpenDocumentFile(path));
    QCOMPARE(Windows().SeqView()->BreakpointCondition(1), QStringLiteral("hits = 3"));
}

void DebuggerTest::toolButtonsHaveTips() {
    QCOMPARE(TipOf(cmd::Run), U("実行 (F5)"));
    QCOMPARE(TipOf(cmd::DebugPause), U("一時停止 (Ctrl+F5)"));
    QCOMPARE(TipOf(cmd::Stop), U("停止 (F10)"));
    QCOMPARE(TipOf(cmd::Timeline), U("タイムライン"));
}

// Chosen in the options menu and kept in the profile: F10 steps over, Shift+F5
// stops, the user buttons move to Ctrl+Shift, Ctrl+A selects all and Ctrl+Y
// redoes, and the menus and tips name the new keys.
void DebuggerTest::keySchemeOfDevelopmentEnvironmentsIsKept() {
    QAction* ide = MenuItem(4, cmd::KeySchemeIde);
    QVERIFY(ide);
    ide->trigger();
    QVERIFY(ReadFile(m_p->Path("Pelnor.ini")).contains("Scheme=1"));
    QVERIFY(MenuItem(3, cmd::DebugStepOver)->text().endsWith("\tF10"));
    QVERIFY(MenuItem(4, cmd::KeySchemeIde)->isChecked());
    QCOMPARE(TipOf(cmd::Stop), U("停止 (Shift+F5)"));
    // 0 PORT / 1 OPEN / 2 INT_B1 / 3 % before / 4 % after / 5 :L / 6 SLEEP / 7 GOTO / 8 :B
    // 9 % button / 10 RET
    m_p->SetSequence(
        "PORT(1)\nOPEN\nINT_B1(\"B\")\n% before\n% after\n:L\nSLEEP(1)\nGOTO(\"L\")\n:B\n% "
        "button\nRET");
    PutCaretOnLine(3);
    Press(Qt::Key_F9);
    Press(Qt::Key_F5);
    QVERIFY(WaitPaused());
    QCOMPARE(Windows().SeqView()->DebugLine(), 3);
    Press(Qt::Key_F10);  // steps over, does not stop
    QVERIFY(WaitPaused());
    QTRY_COMPARE(Windows().SeqView()->DebugLine(), 4);
    QVERIFY(m_p->Frame().Engine().IsRunning());
    Press(Qt::Key_F5);
    QTRY_VERIFY(m_p->Frame().IsCommandEnabled(cmd::UserButton1));
    Press(Qt::Key_F1, Qt::ShiftModifier);  // not a user button any more
    QTest::qWait(50);
    QVERIFY(!Windows().LogView()->toPlainText().contains("button"));
    Press(Qt::Key_F1, Qt::ControlModifier | Qt::ShiftModifier);
    QTRY_VERIFY(Windows().LogView()->toPlainText().contains("button"));
    Press(Qt::Key_F5, Qt::ShiftModifier);  // Stop (not paused: nothing asked)
    QVERIFY(m_p->WaitStopped());
    QVERIFY(m_p->prompts.boxes.empty());
    // Ctrl+A selects all, Ctrl+Y redoes.
    Press(Qt::Key_A, Qt::ControlModifier);
    QCOMPARE(Windows().SeqView()->textCursor().selectedText().size(),
             Windows().SeqView()->toPlainText().size());
    Press(Qt::Key_Delete);
    QVERIFY(Windows().SeqView()->toPlainText().isEmpty());
    Press(Qt::Key_Z, Qt::ControlModifier);
    QVERIFY(!Windows().SeqView()->toPlainText().isEmpty());
    Press(Qt::Key_Y, Qt::ControlModifier);
    QVERIFY(Windows().SeqView()->toPlainText().isEmpty());
    // The next start over the same profile keeps the scheme.
    const QByteArray profile = ReadFile(m_p->Path("Pelnor.ini"));
    m_p.reset();
    m_p = std::make_unique<Program>();
    m_p->profileText = profile;
    QVERIFY(m_p->Start());
    QVERIFY(MenuItem(3, cmd::DebugStepOver)->text().endsWith("\tF10"));
    QVERIFY(MenuItem(4, cmd::KeySchemeIde)->isChecked());
    QCOMPARE(TipOf(cmd::Stop), U("停止 (Shift+F5)"));
    MenuItem(4, cmd::KeySchemeClassic)->trigger();  // the default again for the next test
    QVERIFY(MenuItem(3, cmd::DebugStepOver)->text().endsWith("\tF8"));
}

#include "DebuggerTest.moc"
