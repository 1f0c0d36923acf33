// The editor view: line commands through their keys, caret figures in CP932
// bytes, context-menu greying, the text limit, the data windows' clear
// command and replace.
#include <QClipboard>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMdiArea>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTextBlock>
#include <QTextLayout>

#include "GuiTestSupport.h"
#include "doc/FindReplaceDlg.h"
#include "doc/SequenceHighlighter.h"
#include "ui/CommandIds.h"
#include "ui/DisplayFonts.h"

using namespace pelnor;
using namespace pelnor::test;

namespace {

// Puts the caret at (line, character) of the view, with an optional selection
// of nSelect characters to the right.
void PlaceCaret(QPlainTextEdit* view, int nLine, int nChar, int nSelect = 0) {
    // A cursor built from a block starts at its first character. The Right moves after it count a
    // line break as one character, so nChar or nSelect can carry the caret onto a following line.
    QTextCursor c(view->document()->findBlockByNumber(nLine));
    c.movePosition(QTextCursor::Right, QTextCursor::MoveAnchor, nChar);
    // KeepAnchor leaves the anchor at nChar and moves the position alone, so the caret ends at the
    // right end of the selection.
    if (nSelect) c.movePosition(QTextCursor::Right, QTextCursor::KeepAnchor, nSelect);
    view->setTextCursor(c);
}

// Builds the view's context menu without showing it and returns command id -> enabled. The menu is
// owned here and dies on return together with its actions, which is why plain flags are copied
// out. QMap sorts by key, so callers compare keys() with a list in ascending order of the ids, not
// in menu order.
QMap<int, bool> MenuStates(CNewView* view) {
    std::unique_ptr<QMenu> menu(view->CreateContextMenu(nullptr));
    QMap<int, bool> states;
    for (QAction* a : menu->actions())
        if (!a->isSeparator()) states[a->data().toInt()] = a->isEnabled();
    return states;
}

}  // namespace

// One Program is started for the whole run and shared by the tests. init() brings the sequence
// window back to the front with an empty text, but it leaves the data windows, the prompts and the
// find dialog alone. A test that fills the log, sets a prompt hook or opens the dialog therefore
// has to put that back itself before it ends, or a later test starts from its leftovers.
class EditorTest : public QObject {
    Q_OBJECT
  private slots:
    void initTestCase();
    void cleanupTestCase() { m_p.reset(); }
    void init();
    void lineCommands_data();
    void lineCommands();
    void duplicateLineGoesThroughTheClipboard();
    void lineCommandsDoNothingInDataWindows();
    void goToTopAndBottom();
    void redoByItsKeyAndTheEditMenu();
    void newAndOpenWorkFromADataWindow();
    void caretFigures_data();
    void caretFigures();
    void caretFiguresDuringRunKeepOnlyTheLine();
    void sequenceContextMenuGreying();
    void dataContextMenuGreying();
    void textLimitCountsCp932Bytes();
    void clearInDataWindowRemovesSelectionOnly();
    void clearInSequenceWindowDoesNothing();
    void replaceAll();
    void findDialogKeysNeverEditTheText_data();
    void findDialogKeysNeverEditTheText();
    void findDirectionUp();
    void dataViewMirrorsItsText();
    void everyWindowUsesAJapaneseMonospaceFont();
    void highlighting_data();
    void highlighting();

  private:
    std::unique_ptr<Program> m_p;
};

void EditorTest::initTestCase() {
    m_p = std::make_unique<Program>();
    QVERIFY(m_p->Start());
}

// Runs before each test function and also before each data row, so rows do not see one another's
// text.
void EditorTest::init() {
    m_p->Frame().MdiArea()->setActiveSubWindow(Windows().SeqFrame());
    Windows().SeqView()->setFocus();
    // Besides emptying the text this drops the undo history. sequenceContextMenuGreying depends on
    // that when it expects undo and redo to be grey at its start.
    Windows().SeqView()->setPlainText(QString());
}

// The caret is given as a zero-based line and a column in characters. A selection above zero marks
// the rows in which the command has to leave the text alone.
void EditorTest::lineCommands_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("line");
    QTest::addColumn<int>("column");
    QTest::addColumn<int>("selection");
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("expected");
    const int Y = Qt::Key_Y, T = Qt::Key_T, A = Qt::Key_A;
    // Ctrl+Y takes a line with the break after it. The last line has none, so just "B" goes and an
    // empty second line stays: "A\n".
    QTest::newRow("Ctrl+Y on the last line keeps the break before it")
        << "A\nB" << 1 << 0 << 0 << Y << "A\n";
    // Caret column 1 shows that the whole line goes wherever the caret stands in it.
    QTest::newRow("Ctrl+Y on the first line") << "A\nB" << 0 << 1 << 0 << Y << "B";
    QTest::newRow("Ctrl+Y on the only line") << "ABC" << 0 << 1 << 0 << Y << "";
    QTest::newRow("Ctrl+T mid line") << "ABCDEF\nX" << 0 << 3 << 0 << T << "ABC\nX";
    // At the line end there is nothing left to cut, and the break must survive; removing it would
    // join the lines to "ABCX".
    QTest::newRow("Ctrl+T at line end does nothing") << "ABC\nX" << 0 << 3 << 0 << T << "ABC\nX";
    QTest::newRow("Ctrl+A mid line") << "X\nABCDEF" << 1 << 3 << 0 << A << "X\nDEF";
    QTest::newRow("Ctrl+A at line start does nothing") << "X\nABC" << 1 << 0 << 0 << A << "X\nABC";
    // Column 2 is two characters, although they are four bytes in CP932: the command cuts by
    // characters, unlike the caret figures, which count bytes.
    QTest::newRow("Ctrl+A over full-width text") << "あいう" << 0 << 2 << 0 << A << "う";
    QTest::newRow("Ctrl+Y with a selection does nothing") << "A\nB" << 0 << 0 << 1 << Y << "A\nB";
    QTest::newRow("Ctrl+T with a selection does nothing") << "ABC" << 0 << 0 << 1 << T << "ABC";
    QTest::newRow("Ctrl+A with a selection does nothing") << "ABC" << 0 << 1 << 1 << A << "ABC";
}

// The command is given as a key press to the view rather than through RunCommand, so the key
// binding is tested along with the edit.
void EditorTest::lineCommands() {
    QFETCH(QString, text);
    QFETCH(int, line);
    QFETCH(int, column);
    QFETCH(int, selection);
    QFETCH(int, key);
    QFETCH(QString, expected);
    Windows().SeqView()->setPlainText(text);
    PlaceCaret(Windows().SeqView(), line, column, selection);
    QTest::keyClick(Windows().SeqView(), static_cast<Qt::Key>(key), Qt::ControlModifier);
    QCOMPARE(Windows().SeqView()->toPlainText(), expected);
}

// Ctrl+B puts the caret's line, break included, on the clipboard and inserts it in front of that
// line. The previous clipboard content is lost, which this test fixes as expected behaviour.
void EditorTest::duplicateLineGoesThroughTheClipboard() {
    Windows().SeqView()->setPlainText("A\nB\nC");
    PlaceCaret(Windows().SeqView(), 1, 1);
    QTest::keyClick(Windows().SeqView(), Qt::Key_B, Qt::ControlModifier);
    QCOMPARE(Windows().SeqView()->toPlainText(), QStringLiteral("A\nB\nB\nC"));
    // The clipboard gets CR LF, while the document's own text has a bare "\n".
    QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("B\r\n"));
    // The caret stands after the copy, at the start of the original line.
    QCOMPARE(Windows().SeqView()->textCursor().blockNumber(), 2);
    QCOMPARE(Windows().SeqView()->textCursor().positionInBlock(), 0);
    // The last line has no break to copy.
    PlaceCaret(Windows().SeqView(), 3, 0);
    // Without a break the copy lands in the same line: "C" in front of "C" gives "CC" instead of a
    // new line.
    QTest::keyClick(Windows().SeqView(), Qt::Key_B, Qt::ControlModifier);
    QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("C"));
    QCOMPARE(Windows().SeqView()->toPlainText(), QStringLiteral("A\nB\nB\nCC"));
}

// Calls RunCommand directly, because its return value is part of the check: false says that the
// view did not carry out the command.
void EditorTest::lineCommandsDoNothingInDataWindows() {
    CDataView* log = Windows().LogView();
    log->Monitor()->AppendLine("ABC");
    log->Monitor()->AppendLine("DEF");
    // Appended lines go to the monitor first; the flush brings them into the view, so that the
    // text saved below is the complete one.
    log->FlushPending();
    const QString before = log->toPlainText();
    for (int nCommand :
         {cmd::DeleteLine, cmd::DeleteToLineEnd, cmd::DeleteToLineStart, cmd::DuplicateLine}) {
        // Column 1 of "ABC" has text on both sides, so each of the four commands would have
        // something to change if it ran.
        PlaceCaret(log, 0, 1);
        QVERIFY(!log->RunCommand(nCommand));
        QCOMPARE(log->toPlainText(), before);
    }
    // init() does not empty the log, and dataContextMenuGreying expects to find it empty.
    log->Monitor()->Clear();
}

// Ctrl+A and Ctrl+Y stay the line commands; redo is Ctrl+Shift+Z and an item
// of the Edit menu.
void EditorTest::redoByItsKeyAndTheEditMenu() {
    CSeqEditView* pView = Windows().SeqView();
    QTest::keyClicks(pView, "ABC");
    // The three typed letters form one undo step, so a single Ctrl+Z empties the text.
    QTest::keyClick(pView, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(pView->toPlainText(), QString());
    QTest::keyClick(pView, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    QCOMPARE(pView->toPlainText(), QStringLiteral("ABC"));
    // Undone once more, so that the menu item has something to redo.
    QTest::keyClick(pView, Qt::Key_Z, Qt::ControlModifier);
    QAction* redo = nullptr;
    // The second menu of the bar is searched by command id, which keeps the lookup independent of
    // the item's caption.
    for (QAction* a : m_p->Frame().menuBar()->actions()[1]->menu()->actions())
        if (a->data().toInt() == cmd::EditRedo) redo = a;
    QVERIFY(redo);
    QCOMPARE(redo->text(), U("やり直し(&R)\tCtrl+Shift+Z"));
    // The item's enabled state is brought up to date when the menu is about to show. The menu is
    // not really opened here, so the signal is sent by hand, and again after the redo.
    emit m_p->Frame().menuBar()->actions()[1]->menu()->aboutToShow();
    QVERIFY(redo->isEnabled());
    // trigger() has no effect on a disabled action, hence the check before it.
    redo->trigger();
    QCOMPARE(pView->toPlainText(), QStringLiteral("ABC"));
    emit m_p->Frame().menuBar()->actions()[1]->menu()->aboutToShow();
    QVERIFY(!redo->isEnabled());
    QTest::keyClick(pView, Qt::Key_A, Qt::ControlModifier);  // still: delete to the line start
    // Select-all would have left "ABC" standing; the empty text proves that the line command ran.
    QCOMPARE(pView->toPlainText(), QString());
}

// With a data window active, Ctrl+O offers the file dialog as the recent
// files do, and the file opens in the sequence window.
void EditorTest::newAndOpenWorkFromADataWindow() {
    const QString path = m_p->Path("other.seq");
    WriteFile(path, "% other\r\nEND\r\n");
    m_p->Frame().MdiArea()->setActiveSubWindow(Windows().RecvFrame());
    Windows().RecvView()->setFocus();
    // The record is emptied first, so that the count of one below covers this key press alone. The
    // path that follows is the answer the file dialog will give.
    m_p->prompts.dialogs.clear();
    m_p->prompts.paths = {path};
    QTest::keyClick(Windows().RecvView(), Qt::Key_O, Qt::ControlModifier);
    QCOMPARE(m_p->prompts.dialogs.size(), size_t{1});
    // The comparison is retried for a while, so the file need not be loaded by the time the key
    // press returns. The CR LF of the file shows as "\n" in the view.
    QTRY_COMPARE(Windows().SeqView()->toPlainText(), QStringLiteral("% other\nEND\n"));
    QVERIFY(m_p->Frame().IsCommandEnabled(cmd::FileNew));
}

// Ctrl+Down goes to the start of the last line, not to the end of the text: block 2, position 0,
// in front of "LAST".
void EditorTest::goToTopAndBottom() {
    Windows().SeqView()->setPlainText("A\nB\nLAST");
    PlaceCaret(Windows().SeqView(), 1, 1);
    QTest::keyClick(Windows().SeqView(), Qt::Key_Down, Qt::ControlModifier);
    QCOMPARE(Windows().SeqView()->textCursor().blockNumber(), 2);
    QCOMPARE(Windows().SeqView()->textCursor().positionInBlock(), 0);
    QTest::keyClick(Windows().SeqView(), Qt::Key_Up, Qt::ControlModifier);
    QCOMPARE(Windows().SeqView()->textCursor().position(), 0);
}

// The status reads caret line/line count, column, size of the text. Lines and columns count from
// 1, and the column is the number of CP932 bytes in front of the caret plus one.
void EditorTest::caretFigures_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("line");
    QTest::addColumn<int>("column");
    QTest::addColumn<int>("selection");
    QTest::addColumn<QString>("status");
    QTest::newRow("empty text") << "" << 0 << 0 << 0 << "1/1 行､1 列､0 バイト";
    // 2 + 2 + 1 = 5 bytes: the break is one character in the document but is counted as CR LF.
    QTest::newRow("CR LF counts two") << "AB\nC" << 1 << 1 << 0 << "2/2 行､2 列､5 バイト";
    // Two characters of two bytes each lie before the caret, so the column is 4 + 1 = 5.
    QTest::newRow("two full-width characters") << "あい" << 0 << 2 << 0 << "1/1 行､5 列､4 バイト";
    // A tab is one byte and is not widened to its tab stop, so the column after it is 2.
    QTest::newRow("one tab") << "\tX" << 0 << 1 << 0 << "1/1 行､2 列､2 バイト";
    QTest::newRow("half-width katakana is one byte")
        << "ｱｲ" << 0 << 2 << 0 << "1/1 行､3 列､2 バイト";
    QTest::newRow("selection counts its end")
        << "ABC\nDEF" << 0 << 1 << 4 << "2/2 行､2 列､8 バイト";
    // The empty line adds its break: 3 + 2 + 0 + 2 + 1 = 8.
    QTest::newRow("caret on an empty line") << "ABC\n\nX" << 1 << 0 << 0 << "2/3 行､1 列､8 バイト";
}

void EditorTest::caretFigures() {
    QFETCH(QString, text);
    QFETCH(int, line);
    QFETCH(int, column);
    QFETCH(int, selection);
    QFETCH(QString, status);
    Windows().SeqView()->setPlainText(text);
    PlaceCaret(Windows().SeqView(), line, column, selection);
    QCOMPARE(m_p->Frame().PositionText(), status);
}

// While the view is read-only, a caret move updates the line but not the column.
void EditorTest::caretFiguresDuringRunKeepOnlyTheLine() {
    Windows().SeqView()->setPlainText("ABC\nDEF");
    PlaceCaret(Windows().SeqView(), 0, 3);
    Windows().SeqView()->SetReadOnly(true);
    PlaceCaret(Windows().SeqView(), 1, 1);
    QCOMPARE(Windows().Caret().nCaretLine, 2L);
    QCOMPARE(Windows().Caret().nColumn, 4L);  // still the figure from before the run
    Windows().SeqView()->SetReadOnly(false);
    // Leaving read-only brings the column up to date at once, without another caret move: one byte
    // in front of the caret gives 2.
    QCOMPARE(Windows().Caret().nColumn, 2L);
}

void EditorTest::sequenceContextMenuGreying() {
    QMap<int, bool> s = MenuStates(Windows().SeqView());
    QCOMPARE(s.keys(),
             (QList<int>{cmd::EditCopy, cmd::EditCut, cmd::EditFind, cmd::EditPaste,
                         cmd::EditReplace, cmd::EditSelectAll, cmd::EditUndo, cmd::EditRedo}));
    QVERIFY(!s[cmd::EditUndo] && !s[cmd::EditRedo] && !s[cmd::EditCut] && !s[cmd::EditCopy]);
    QVERIFY(!s[cmd::EditFind] && !s[cmd::EditReplace] && !s[cmd::EditSelectAll]);
    QVERIFY(s[cmd::EditPaste]);
    // Typed rather than set with setPlainText, because undo is enabled only if there is an edit to
    // take back.
    QTest::keyClicks(Windows().SeqView(), "ABC");
    PlaceCaret(Windows().SeqView(), 0, 0, 2);
    s = MenuStates(Windows().SeqView());
    QVERIFY(s[cmd::EditUndo] && s[cmd::EditCut] && s[cmd::EditCopy] && s[cmd::EditFind] &&
            s[cmd::EditSelectAll]);
}

// A data window's menu has just four commands, none of which changes text except clear, and all
// four are grey while the window is empty.
void EditorTest::dataContextMenuGreying() {
    CDataView* log = Windows().LogView();
    QMap<int, bool> s = MenuStates(log);
    QCOMPARE(s.keys(),
             (QList<int>{cmd::EditClear, cmd::EditCopy, cmd::EditFind, cmd::EditSelectAll}));
    QVERIFY(!s[cmd::EditClear] && !s[cmd::EditCopy] && !s[cmd::EditFind] && !s[cmd::EditSelectAll]);
    log->Monitor()->AppendLine("ENTRY");
    log->FlushPending();
    PlaceCaret(log, 0, 0, 2);
    s = MenuStates(log);
    QVERIFY(s[cmd::EditClear] && s[cmd::EditCopy] && s[cmd::EditFind] && s[cmd::EditSelectAll]);
    log->Monitor()->Clear();
}

void EditorTest::textLimitCountsCp932Bytes() {
    // 27,498 lines "A" joined by CR LF: 27,498 + 2 * 27,497 = 82,492 bytes is too
    // much; build exactly 54,999 bytes instead: 18,333 lines of "A" (3 bytes each
    // with the break) minus the last break.
    QStringList lines;
    for (int i = 0; i < 18333; ++i) lines << "A";
    Windows().SeqView()->setPlainText(lines.join('\n'));
    // The third field of the status is the size: 18,333 letters plus 18,332 breaks of two bytes
    // make 54,997.
    QCOMPARE(m_p->Frame().PositionText().section(U("､"), 2), U("54997 バイト"));
    Windows().SeqView()->moveCursor(QTextCursor::End);
    QTest::keyClicks(Windows().SeqView(), "BC");  // 54,999 bytes
    QTest::keyClicks(Windows().SeqView(), "D");   // 55,000: still allowed
    QCOMPARE(Windows().Caret().nTextBytes, 55000L);
    // Both keys must be refused in full: "E" would make 55,001 bytes, and Return, counted as CR
    // LF, 55,002.
    QTest::keyClick(Windows().SeqView(), Qt::Key_E);  // one byte too many
    QTest::keyClick(Windows().SeqView(), Qt::Key_Return);
    QCOMPARE(Windows().Caret().nTextBytes, 55000L);
    QVERIFY(Windows().SeqView()->toPlainText().endsWith("ABCD"));
    // A replacement that shrinks the text is fine.
    PlaceCaret(Windows().SeqView(), 18332, 1, 3);
    // The event is built by hand so that it can carry a full-width character as its text.
    QKeyEvent typed(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, U("あ"));
    QApplication::sendEvent(Windows().SeqView(), &typed);
    QCOMPARE(Windows().Caret().nTextBytes, 54999L);
    // Two bytes do not fit into the one that is left. The paste is dropped whole, not cut down to
    // "X", so the size stays the same.
    QApplication::clipboard()->setText("XY");
    Windows().SeqView()->paste();
    QCOMPARE(Windows().Caret().nTextBytes, 54999L);
    // Text committed by an input method counts the same.
    QInputMethodEvent composed;
    // One character but two bytes, so it is refused at 54,999; the single-byte "x" after it just
    // fits.
    composed.setCommitString(U("漢"));
    QApplication::sendEvent(Windows().SeqView(), &composed);
    QCOMPARE(Windows().Caret().nTextBytes, 54999L);
    composed.setCommitString(U("x"));
    QApplication::sendEvent(Windows().SeqView(), &composed);
    QCOMPARE(Windows().Caret().nTextBytes, 55000L);
}

// Ctrl+D works on the view that has the focus, so the log window is restored, activated and
// focused first. The test follows three things together: the view's text, the monitor's lines and
// the document's modified flag.
void EditorTest::clearInDataWindowRemovesSelectionOnly() {
    CDataView* log = Windows().LogView();
    for (const char* line : {"ONE", "TWO", "THREE"}) log->Monitor()->AppendLine(line);
    log->FlushPending();
    QVERIFY(Windows().LogFrame()->Doc()->IsModified());
    Windows().LogFrame()->showNormal();
    m_p->Frame().MdiArea()->setActiveSubWindow(Windows().LogFrame());
    log->setFocus();
    QCOMPARE(Windows().FocusView(), log);
    PlaceCaret(log, 1, 0, 4);  // "TWO" and its break
    QTest::keyClick(log, Qt::Key_D, Qt::ControlModifier);
    QCOMPARE(log->toPlainText(), QStringLiteral("ONE\nTHREE\n"));
    // The clear must remove the line from the monitor as well as from the view, or the two would
    // no longer agree.
    QCOMPARE(log->Monitor()->LineCount(), 2);
    // Clearing a selection resets the flag even though two entries are still there.
    QVERIFY(!Windows().LogFrame()->Doc()->IsModified());
    // No selection: everything goes.
    QTest::keyClick(log, Qt::Key_D, Qt::ControlModifier);
    QCOMPARE(log->toPlainText(), QString());
    QCOMPARE(log->Monitor()->LineCount(), 0);
    // New entries make it modified again, and they mirror after the clear.
    log->Monitor()->AppendLine("FOUR");
    log->FlushPending();
    QCOMPARE(log->toPlainText(), QStringLiteral("FOUR\n"));
    QVERIFY(Windows().LogFrame()->Doc()->IsModified());
    // Leaves the log empty and minimized for the tests that follow.
    log->Monitor()->Clear();
    Windows().LogFrame()->showMinimized();
}

void EditorTest::clearInSequenceWindowDoesNothing() {
    Windows().SeqView()->setPlainText("KEEP");
    QTest::keyClick(Windows().SeqView(), Qt::Key_D, Qt::ControlModifier);
    QCOMPARE(Windows().SeqView()->toPlainText(), QStringLiteral("KEEP"));
}

void EditorTest::replaceAll() {
    Windows().SeqView()->setPlainText("SENDS(\"a\")\nsends(\"b\")\nSENDS(\"c\")");
    CFindReplaceDlg dialog(nullptr);
    dialog.Open(true, "sends(");
    dialog.SetReplaceWith("SENDS(");
    QCOMPARE(dialog.ReplaceAllIn(Windows().SeqView()), 3);  // case ignored
    QCOMPARE(Windows().SeqView()->toPlainText(),
             QStringLiteral("SENDS(\"a\")\nSENDS(\"b\")\nSENDS(\"c\")"));
}

void EditorTest::findDialogKeysNeverEditTheText_data() {
    QTest::addColumn<bool>("bReplace");
    QTest::newRow("find") << false;
    QTest::newRow("replace") << true;
}

// Enter, again and again, in the find window: it finds, says when nothing is
// left, and the keys stay the window's, even after a message box gave the
// focus to the main window; after 閉じる and reopening, Enter still finds.
void EditorTest::findDialogKeysNeverEditTheText() {
    QFETCH(bool, bReplace);
    CSeqEditView* seq = Windows().SeqView();
    seq->setPlainText("AB\nAB");
    seq->moveCursor(QTextCursor::Start);
    seq->setFocus();
    m_p->prompts.onBoxClosed = [this] {  // as a real box does when it closes
        QApplication::setActiveWindow(&m_p->Frame());
        // With the focus back in the text, a Return that went there would replace the selected
        // "AB" by a line break, and the text comparisons below would fail.
        Windows().SeqView()->setFocus();
    };
    m_p->prompts.boxes.clear();
    m_p->Frame().ExecuteCommand(bReplace ? cmd::EditReplace : cmd::EditFind);
    auto* dialog = m_p->Frame().findChild<CFindReplaceDlg*>();
    QVERIFY(dialog && dialog->isVisible());
    // Activation takes place asynchronously. Without the wait, focusWidget() could still be the
    // sequence view and the letters would be typed into the text.
    QVERIFY(QTest::qWaitForWindowActive(dialog));
    QTest::keyClicks(QApplication::focusWidget(), "AB");
    // Looks up the focus anew at each press and sends the key there, as a keyboard does. Sending
    // it to the dialog directly would hide a lost focus.
    auto enter = [] { QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return); };
    enter();
    QCOMPARE(seq->textCursor().blockNumber(), 0);
    QCOMPARE(seq->textCursor().selectedText(), QString("AB"));
    enter();
    QCOMPARE(seq->textCursor().blockNumber(), 1);
    enter();  // nothing more: the box
    QCOMPARE(m_p->prompts.boxes.size(), size_t(1));
    // Two more presses after the box has handed the focus to the main window: the dialog must have
    // taken it back by now.
    enter();
    enter();
    QCOMPARE(seq->toPlainText(), QString("AB\nAB"));
    QVERIFY(dialog->isAncestorOf(QApplication::focusWidget()));

    QPushButton* close = nullptr;
    for (QPushButton* button : dialog->findChildren<QPushButton*>())
        if (button->text() == U("閉じる")) close = button;
    QVERIFY(close);
    // Leaves the focus on the close button, so that reopening has to move it. If it stayed there,
    // the Enter below would close the dialog instead of finding.
    close->setFocus();
    QTest::mouseClick(close, Qt::LeftButton);
    QVERIFY(!dialog->isVisible());
    // The search goes on from the caret, which stood at the last match; from the start there is
    // something to find again.
    seq->moveCursor(QTextCursor::Start);
    m_p->Frame().ExecuteCommand(bReplace ? cmd::EditReplace : cmd::EditFind);
    QVERIFY(QTest::qWaitForWindowActive(dialog));
    enter();
    QVERIFY(dialog->isVisible());
    QCOMPARE(seq->textCursor().selectedText(), QString("AB"));
    QCOMPARE(seq->toPlainText(), QString("AB\nAB"));
    // The prompts belong to the shared Program, so the hook would otherwise move the focus in
    // later tests too.
    m_p->prompts.onBoxClosed = nullptr;
    dialog->hide();
}

void EditorTest::findDirectionUp() {
    CSeqEditView* seq = Windows().SeqView();
    seq->setPlainText("AB1\nAB2\nAB3");
    seq->moveCursor(QTextCursor::End);
    m_p->Frame().ExecuteCommand(cmd::EditFind);
    auto* dialog = m_p->Frame().findChild<CFindReplaceDlg*>();
    QVERIFY(dialog && QTest::qWaitForWindowActive(dialog));
    dialog->SetSearchUp(true);
    QTest::keyClicks(QApplication::focusWidget(), "AB");
    for (int nLine : {2, 1, 0}) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QCOMPARE(seq->textCursor().blockNumber(), nLine);
    }
    dialog->SetSearchUp(false);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QCOMPARE(seq->textCursor().blockNumber(), 1);
    dialog->hide();
}

void EditorTest::dataViewMirrorsItsText() {
    // A small window that keeps dropping its oldest lines while entries arrive
    // between the view's updates and right after them.
    CMonitorText text(300);
    CDataView view(WindowKind::Recv);
    view.AttachMonitor(&text);
    // The monitor keeps CP932 bytes with CR LF; converted to the view's form, its text is what the
    // view must show at the points of comparison.
    auto expected = [&] {
        return QString::fromStdString(cp932::ToUtf8(text.Text())).replace("\r\n", "\n");
    };
    for (int i = 0; i < 400; ++i) {
        // The length runs from 0 to 36 and the number makes the entry unique; i = 40 gives
        // "ooo40". A line dropped, doubled or cut at the wrong place thus shows up in the
        // comparison.
        text.AppendLine(std::string(static_cast<size_t>(i % 37), 'a' + i % 26) + std::to_string(i));
        if (i % 7 == 0) view.FlushPending();
        if (i % 53 == 0) {
            // Flushes again because not every multiple of 53 is one of 7: at i = 53 the entries
            // since 49 are still pending.
            view.FlushPending();
            QCOMPARE(view.toPlainText(), expected());
        }
    }
    view.FlushPending();
    QCOMPARE(view.toPlainText(), expected());
    text.Clear();
    // Appended before the view has been flushed after the clear: the old text must go and the new
    // line must still arrive.
    text.AppendLine("\x82\xa0");
    view.FlushPending();
    QCOMPARE(view.toPlainText(), U("あ\n"));
    // The view is declared after the text and so is destroyed first; the text lets go of its
    // listener before that.
    text.SetListener(nullptr);
}

void EditorTest::everyWindowUsesAJapaneseMonospaceFont() {
    for (WindowKind kind : {WindowKind::Seq, WindowKind::Send, WindowKind::Recv, WindowKind::Log}) {
        CNewView* view = Windows().View(kind);
        QCOMPARE(view->font(), DisplayFont(view->Kind()));
        // QFontInfo describes the font that was really matched, while font() merely repeats the
        // request. A machine without the face would pass the comparison above and fail here.
        const QFontInfo info(view->font());
        // (fontconfig calls the CJK monospace faces "dual", not fixed pitch.)
        QVERIFY2(info.family().contains("Mono CJK JP"), qPrintable(info.family()));
        // Tab stops every four average characters.
        QCOMPARE(view->tabStopDistance(), 4 * QFontMetricsF(view->font()).averageCharWidth());
    }
}

// Start and length count characters of the line. One range of the given part must match both
// exactly.
void EditorTest::highlighting_data() {
    QTest::addColumn<QString>("line");
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("length");
    QTest::addColumn<int>("part");
    using P = CSequenceHighlighter::Part;
    // The opening parenthesis belongs to the keyword: five letters and "(" make 6. The string
    // after it starts at 6 and includes both quotes.
    QTest::newRow("keyword with arguments") << "SENDS(\"AB\")" << 0 << 6 << int(P::Keyword);
    QTest::newRow("its string") << "SENDS(\"AB\")" << 6 << 4 << int(P::String);
    QTest::newRow("keyword case ignored, after blanks") << "  open" << 2 << 4 << int(P::Keyword);
    // All six characters must form one keyword; a shorter entry that matches the beginning must
    // not win.
    QTest::newRow("longest table entry first") << "RBCC+~" << 0 << 6 << int(P::Keyword);
    QTest::newRow("label") << ":LOOP1" << 0 << 6 << int(P::Label);
    QTest::newRow("comment") << "* note" << 0 << 6 << int(P::Comment);
    QTest::newRow("log comment") << "% sent" << 0 << 6 << int(P::LogComment);
    // Two characters and two quotes make 4; counted in CP932 bytes it would be 6.
    QTest::newRow("full-width string") << U("MBOX(\"あい\")") << 5 << 4 << int(P::String);
}

void EditorTest::highlighting() {
    QFETCH(QString, line);
    QFETCH(int, start);
    QFETCH(int, length);
    QFETCH(int, part);
    Windows().SeqView()->setPlainText(line);
    // The highlighter is a child of the document, not of the view.
    auto* highlighter = Windows().SeqView()->document()->findChild<CSequenceHighlighter*>();
    QVERIFY(highlighter);
    const QTextCharFormat expected =
        highlighter->FormatOf(static_cast<CSequenceHighlighter::Part>(part));
    // A syntax highlighter puts its colours in the block's layout and not in the text's own
    // character formats, so they are read from there.
    const auto formats = Windows().SeqView()->document()->firstBlock().layout()->formats();
    bool bFound = false;
    for (const QTextLayout::FormatRange& r : formats)
        bFound = bFound || (r.start == start && r.length == length && r.format == expected);
    QVERIFY(bFound);
    // A word outside the table gives length 0, the sign that there is nothing to colour as a
    // keyword.
    QCOMPARE(KeywordLength("NOT_A_KEYWORD"), 0);
}

QTEST_MAIN(EditorTest)
#include "EditorTest.moc"
