/*
 * Moves the selection between a sequence line and the data-window entries that belong to it.
 * OnCrossJump starts either from the sequence, searching the three data views by line number, or
 * from a data view, where the nearest entry head at or above the caret gives the sequence line and
 * the time to look for in the other two. Heads count sequence lines from 1 and text blocks count
 * from 0, so the number is reduced by 1 and held at 0 or above.
 */
#include "doc/LineJump.h"

#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <algorithm>

#include "text/Cp932.h"

namespace pelnor {

namespace {

// Characters of a line read for its entry head: the head and a little more.
constexpr int kHeadChars = kEntryHeadLength + 3;

// Cut before the conversion, so a long line costs little in a search that may read every line.
std::string LineHeadBytes(const QTextBlock& block) {
    return cp932::FromUtf8(block.text().left(kHeadChars).toStdString());
}

// The selection's end is its larger position, whichever way it was made. After SelectEntry that is
// the start of the following line, if there is one, so a repeated search moves on to the next
// match.
int LineOfSelectionEnd(const QPlainTextEdit* view) {
    return view->document()->findBlock(view->textCursor().selectionEnd()).blockNumber();
}

bool EntryMatches(const QTextBlock& block, int nLine, int nHours, int nMinutes, int nSeconds) {
    EntryHead head;
    if (!ParseEntryHead(LineHeadBytes(block), head)) return false;
    if (nLine == -1)
        return head.nHours == nHours && head.nMinutes == nMinutes && head.nSeconds == nSeconds;
    return std::max(head.nSeqLine - 1, 0) == nLine;
}

void SelectEntry(QPlainTextEdit* view, const QTextBlock& block) {
    QTextCursor cursor(view->document());
    const QTextBlock above = block.previous();
    // Shows the line above first, so the entry appears with some context before it.
    if (above.isValid()) {
        cursor.setPosition(above.position());
        view->setTextCursor(cursor);
        view->ensureCursorVisible();
    }
    const QTextBlock below = block.next();
    // The selection takes in the line break by ending where the next line starts. The last line
    // has no next one, and its length counts a separator, hence the minus 1.
    const int end = below.isValid() ? below.position() : block.position() + block.length() - 1;
    cursor.setPosition(block.position());
    cursor.setPosition(end, QTextCursor::KeepAnchor);
    view->setTextCursor(cursor);
    view->ensureCursorVisible();
}

}  // namespace

int FindEntry(QPlainTextEdit* view, int nLine, int nHours, int nMinutes, int nSeconds) {
    if (!view) return -1;
    QTextDocument* document = view->document();
    const int nStart = LineOfSelectionEnd(view);
    const int nCount = document->blockCount();
    // With 10 lines and a start at 6, the first pass reads 6 to 9 and the second 0 to 5, so no
    // line is read twice.
    for (int nPass = 0; nPass < 2; ++nPass) {
        const int nFrom = nPass == 0 ? nStart : 0;
        const int nTo = nPass == 0 ? nCount : nStart;
        for (QTextBlock block = document->findBlockByNumber(nFrom);
             block.isValid() && block.blockNumber() < nTo; block = block.next()) {
            if (EntryMatches(block, nLine, nHours, nMinutes, nSeconds)) {
                SelectEntry(view, block);
                return block.blockNumber();
            }
        }
    }
    QTextCursor cursor = view->textCursor();
    cursor.clearSelection();
    view->setTextCursor(cursor);
    return -1;
}

void SelectSeqLine(QPlainTextEdit* view, int nLine) {
    if (!view) return;
    QTextDocument* document = view->document();
    // The number comes from an entry and may lie beyond the present text, so it is clamped. A
    // document has at least one block, which keeps the upper bound from falling below 0.
    QTextBlock block =
        document->findBlockByNumber(std::clamp(nLine, 0, document->blockCount() - 1));
    QTextCursor cursor(document);
    cursor.setPosition(block.position());
    cursor.setPosition(block.position() + block.length() - 1, QTextCursor::KeepAnchor);
    view->setTextCursor(cursor);
    view->ensureCursorVisible();
}

void OnCrossJump(const CrossJumpContext& context) {
    if (context.activeKind == WindowKind::Seq) {
        if (!context.pSeqView) return;
        const int nLine = std::max(LineOfSelectionEnd(context.pSeqView), 0);
        // Views may be null here; FindEntry returns -1 for them.
        for (QPlainTextEdit* view : {context.pSendView, context.pRecvView, context.pLogView})
            FindEntry(view, nLine, 0, 0, 0);
        return;
    }
    QPlainTextEdit* focus = context.pFocusView;
    if (!focus) return;
    const int nReference = std::max(context.nCaretLine - 1, 0);
    EntryHead head;
    bool bFound = false;
    // Walks upwards so that the jump also works from a line below its entry's head.
    for (QTextBlock block = focus->document()->findBlockByNumber(nReference); block.isValid();
         block = block.previous()) {
        if (ParseEntryHead(LineHeadBytes(block), head)) {
            bFound = true;
            break;
        }
    }
    // Without a head at or above the caret, no selection changes.
    if (!bFound) return;
    SelectSeqLine(context.pSeqView, std::max(head.nSeqLine - 1, 0));

    QPlainTextEdit* others[2] = {};
    switch (context.activeKind) {
        case WindowKind::Send:
            others[0] = context.pRecvView, others[1] = context.pLogView;
            break;
        case WindowKind::Recv:
            others[0] = context.pSendView, others[1] = context.pLogView;
            break;
        case WindowKind::Log:
            others[0] = context.pSendView, others[1] = context.pRecvView;
            break;
        // Handled at the top of the function; listed so that the switch names each kind.
        case WindowKind::Seq:
            return;
    }
    for (QPlainTextEdit* view : others)
        FindEntry(view, -1, head.nHours, head.nMinutes, head.nSeconds);
}

void OnViewDoubleClick(const CrossJumpContext& context) {
    if (context.activeKind != WindowKind::Seq) OnCrossJump(context);
}

}  // namespace pelnor
