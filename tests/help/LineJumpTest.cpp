// The cross-reference jump between the sequence window and the data windows.
#include <QPlainTextEdit>
#include <QTest>
#include <QTextBlock>

#include "doc/LineJump.h"

using namespace pelnor;

namespace {

// The line of the selection's end, and whether anything is selected.
struct Selection {
    // Counted from 0 as a block number, while the entries write sequence lines from 1: the entry [
    // 12] belongs to nLine 11.
    int nLine;
    bool bSelected;
};

// The line reported is the one where the selection starts. With nothing selected, that is the line
// of the caret, so this also serves to read the caret's place.
Selection SelectionOf(const QPlainTextEdit& view) {
    const QTextCursor cursor = view.textCursor();
    return {view.document()->findBlock(cursor.selectionStart()).blockNumber(),
            cursor.hasSelection()};
}

// A cursor built from a block stands at its start with no anchor elsewhere, so this also drops any
// selection the view had.
void PutCaret(QPlainTextEdit& view, int nLine) {
    QTextCursor cursor(view.document()->findBlockByNumber(nLine));
    view.setTextCursor(cursor);
}

// Qt returns the line breaks of a selection as paragraph separators (U+2029); they are turned into
// newlines so that the result compares with ordinary literals.
QString SelectedText(const QPlainTextEdit& view) {
    return view.textCursor().selectedText().replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
}

// Four windows as a run leaves them: a sequence and entries of lines 3 and 12
// (1-based) in the data windows, a dump with a continuation line in the receive window.
struct Windows {
    QPlainTextEdit seq, send, recv, log;
    Windows() {
        QStringList lines;
        // Each line carries its own 1-based number, so the selected text alone proves which line a
        // jump reached.
        for (int i = 1; i <= 20; ++i) lines << QStringLiteral("SEND_ENQ * line %1").arg(i);
        seq.setPlainText(lines.join('\n'));
        send.setPlainText(
            QStringLiteral("10:00.01 [    3] 0x05(ENQ)\n"
                           "10:00.02 [   12] 0x05(ENQ)\n"
                           "10:00.03 [    3] 0x05(ENQ)\n"
                           "10:00.04 [   12] 0x05(ENQ)\n"));
        recv.setPlainText(
            QStringLiteral("10:00.02 [   13] 0x41(A)     0x42(B)     0x43(C)\n"
                           "                 0x44(D)\n"
                           "10:00.04 [   13] 0x06(ACK)\n"));
        log.setPlainText(
            QStringLiteral("10:00.00 [    1] start\n"
                           "10:00.02 [   12] 【送信終了】 1 バイト送信\n"
                           "10:00.04 [   12] 【送信終了】 1 バイト送信\n"));
    }
    CrossJumpContext Context(WindowKind kind, QPlainTextEdit* focus) {
        // The context takes the caret line counted from 1, hence the + 1; without a focused view
        // it is 1.
        const int nCaret = focus ? SelectionOf(*focus).nLine + 1 : 1;
        return {kind, &seq, &send, &recv, &log, focus, nCaret};
    }
};

}  // namespace

class LineJumpTest : public QObject {
    Q_OBJECT
  private slots:
    void parseEntryLine_data();
    void parseEntryLine();
    void fromSequenceWindowMovesOnAndWrapsAround();
    void fromDataWindow_data();
    void fromDataWindow();
    void withoutEntryAboveNothingChanges();
    void findEntrySelectsWholeLineUpToTheNext();
    void doubleClickInSequenceWindowDoesNotJump();
};

void LineJumpTest::parseEntryLine_data() {
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<bool>("entry");
    QTest::addColumn<int>("hours");
    QTest::addColumn<int>("minutes");
    QTest::addColumn<int>("seconds");
    QTest::addColumn<int>("seqLine");
    QTest::newRow("text entry") << QByteArray("09:05.07 [   12] text") << true << 9 << 5 << 7 << 12;
    QTest::newRow("five digits") << QByteArray("23:59.59 [55000] ") << true << 23 << 59 << 59
                                 << 55000;
    // The opening bracket as tenth character is enough to make an entry; with no digits after it
    // the sequence line is 0. The row "too short" ends one character before it, and "bracket
    // elsewhere" has it as the ninth, so both are refused.
    QTest::newRow("bracket only") << QByteArray("12:34.56 [") << true << 12 << 34 << 56 << 0;
    QTest::newRow("continuation") << QByteArray("                 0x0A(---)") << false << 0 << 0
                                  << 0 << 0;
    QTest::newRow("too short") << QByteArray("09:05.07 ") << false << 0 << 0 << 0 << 0;
    QTest::newRow("bracket elsewhere")
        << QByteArray("9:05.07 [   12]") << false << 0 << 0 << 0 << 0;
}

void LineJumpTest::parseEntryLine() {
    QFETCH(QByteArray, line);
    QFETCH(bool, entry);
    EntryHead head;
    QCOMPARE(ParseEntryHead(std::string_view(line.constData(), line.size()), head), entry);
    // For a line that is no entry the contents of head are left unchecked; the zeros in those rows
    // only fill the columns.
    if (!entry) return;
    QFETCH(int, hours);
    QFETCH(int, minutes);
    QFETCH(int, seconds);
    QFETCH(int, seqLine);
    QCOMPARE(head.nHours, hours);
    QCOMPARE(head.nMinutes, minutes);
    QCOMPARE(head.nSeconds, seconds);
    QCOMPARE(head.nSeqLine, seqLine);
}

void LineJumpTest::fromSequenceWindowMovesOnAndWrapsAround() {
    Windows w;
    PutCaret(w.seq, 11);  // the line written as [   12]
    PutCaret(w.send, 2);

    OnCrossJump(w.Context(WindowKind::Seq, &w.seq));
    QCOMPARE(SelectionOf(w.send).nLine, 3);  // first match at or below the caret
    QCOMPARE(SelectionOf(w.log).nLine, 1);
    QVERIFY(!SelectionOf(w.recv).bSelected);  // no entry of line 12 there

    OnCrossJump(w.Context(WindowKind::Seq, &w.seq));
    QCOMPARE(SelectionOf(w.send).nLine, 1);  // wrapped around to the top
    QCOMPARE(SelectionOf(w.log).nLine, 2);

    OnCrossJump(w.Context(WindowKind::Seq, &w.seq));
    QCOMPARE(SelectionOf(w.send).nLine, 3);
    QCOMPARE(SelectionOf(w.log).nLine, 1);
}

void LineJumpTest::fromDataWindow_data() {
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("caretLine");
    QTest::addColumn<int>("seqLine");
    QTest::addColumn<int>("sendLine");
    QTest::addColumn<int>("recvLine");
    QTest::addColumn<int>("logLine");
    // -1: the window is not searched (the focused one) or loses its selection.
    QTest::newRow("send window") << int(WindowKind::Send) << 3 << 11 << -2 << 2 << 2;
    QTest::newRow("receive continuation line") << int(WindowKind::Recv) << 1 << 12 << 1 << -2 << 1;
    QTest::newRow("log window") << int(WindowKind::Log) << 1 << 11 << 1 << 0 << -2;
    // 10:00.00 occurs in the log alone, so the sequence window still jumps, to its first line,
    // while send and receive end with no selection.
    QTest::newRow("log line of no other time") << int(WindowKind::Log) << 0 << 0 << -1 << -1 << -2;
}

void LineJumpTest::fromDataWindow() {
    QFETCH(int, kind);
    QFETCH(int, caretLine);
    QFETCH(int, seqLine);
    QFETCH(int, sendLine);
    QFETCH(int, recvLine);
    QFETCH(int, logLine);
    Windows w;
    // The order has to follow the values of WindowKind, because kind is used as an index; the loop
    // at the end skips the sequence window with i + 1.
    QPlainTextEdit* views[] = {&w.seq, &w.send, &w.recv, &w.log};
    QPlainTextEdit* focus = views[kind];
    // The other windows' carets stand on their last line, so that each search wraps.
    for (QPlainTextEdit* view : {&w.send, &w.recv, &w.log})
        PutCaret(*view, view->document()->blockCount() - 1);
    // Must come after the loop, which moves the focused window's caret to the last line as well.
    PutCaret(*focus, caretLine);
    OnCrossJump(w.Context(WindowKind(kind), focus));

    const Selection seq = SelectionOf(w.seq);
    QCOMPARE(seq.nLine, seqLine);
    // The sequence line is selected without its line break, unlike an entry in a data window.
    QCOMPARE(SelectedText(w.seq), QStringLiteral("SEND_ENQ * line %1").arg(seqLine + 1));
    const int expected[] = {sendLine, recvLine, logLine};
    for (int i = 0; i < 3; ++i) {
        // -2 marks the focused window, whose selection is not checked; -1 asks for a window
        // without a selection.
        if (expected[i] == -2) continue;
        const Selection s = SelectionOf(*views[i + 1]);
        QCOMPARE(s.bSelected, expected[i] >= 0);
        if (expected[i] >= 0) QCOMPARE(s.nLine, expected[i]);
    }
}

void LineJumpTest::withoutEntryAboveNothingChanges() {
    Windows w;
    // The first line is a continuation with no entry above it. The entry below must not be taken
    // in its place.
    w.recv.setPlainText(QStringLiteral("                 0x44(D)\n10:00.04 [   13] 0x06(ACK)"));
    PutCaret(w.recv, 0);
    PutCaret(w.seq, 5);
    QTextCursor sendSelection(w.send.document());
    sendSelection.setPosition(0);
    sendSelection.setPosition(5, QTextCursor::KeepAnchor);
    w.send.setTextCursor(sendSelection);

    OnCrossJump(w.Context(WindowKind::Recv, &w.recv));
    QCOMPARE(SelectionOf(w.seq).nLine, 5);
    QVERIFY(!SelectionOf(w.seq).bSelected);
    // A search without a match would have removed this selection, so its survival shows that the
    // send window was not searched at all.
    QCOMPARE(SelectedText(w.send), QStringLiteral("10:00"));
}

void LineJumpTest::findEntrySelectsWholeLineUpToTheNext() {
    Windows w;
    // With -1 as the line the entry is sought by its time, here 10:00.04; the result is the block
    // number of the entry.
    QCOMPARE(FindEntry(&w.log, -1, 10, 0, 4), 2);
    QCOMPARE(SelectedText(w.log), QStringLiteral("10:00.04 [   12] 【送信終了】 1 バイト送信\n"));
    // The last line has no following line: the selection ends with the text.
    w.log.setPlainText(QStringLiteral("10:00.00 [    1] start\n10:00.09 [    7] end"));
    // Here the line decides and the time is ignored: 6, counted from 0, finds [    7] although
    // that entry is of 10:00.09 and the time passed is 0.
    QCOMPARE(FindEntry(&w.log, 6, 0, 0, 0), 1);
    QCOMPARE(SelectedText(w.log), QStringLiteral("10:00.09 [    7] end"));
    // No match: the selection goes, the caret stays.
    QCOMPARE(FindEntry(&w.log, 99, 0, 0, 0), -1);
    QVERIFY(!w.log.textCursor().hasSelection());
    // characterCount() includes the final paragraph separator, so one less is the end of the text,
    // where the selection before had ended.
    QCOMPARE(w.log.textCursor().position(), w.log.document()->characterCount() - 1);
}

void LineJumpTest::doubleClickInSequenceWindowDoesNotJump() {
    Windows w;
    PutCaret(w.seq, 11);
    OnViewDoubleClick(w.Context(WindowKind::Seq, &w.seq));
    QVERIFY(!SelectionOf(w.send).bSelected);
    QVERIFY(!SelectionOf(w.log).bSelected);
}

QTEST_MAIN(LineJumpTest)
#include "LineJumpTest.moc"
