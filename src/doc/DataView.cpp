/*
 * Keeps a read-only text view in step with a monitor text that reports appended lines, removed
 * head lines and clearing. Reports only change counters and a queue; a zero-delay timer then
 * applies them to the document in one edit. Three numbers must stay in step: the lines in the
 * document, how many of those are due for removal, and how many queued lines were dropped before
 * being shown. Clearing goes through the monitor where there is one, so that both texts end up the
 * same.
 */
#include "doc/DataView.h"

#include <QMenu>
#include <QTimer>
#include <algorithm>

#include "doc/Doc.h"
#include "res/UiMessages.h"
#include "ui/CommandIds.h"
#include "ui/QtText.h"

namespace pelnor {

CDataView::CDataView(WindowKind kind, QWidget* parent) : CNewView(kind, parent) {
    // Otherwise each mirrored append and removal would be kept on the undo stack.
    document()->setUndoRedoEnabled(false);
    QPlainTextEdit::setReadOnly(true);
    // Must follow setReadOnly, which sets interaction flags of its own and would drop the keyboard
    // selection.
    setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
}

CDataView::~CDataView() {
    // The monitor may live longer than the view and must not call into it afterwards.
    if (m_pMonitor) m_pMonitor->SetListener(nullptr);
}

// A data window takes no text from the clipboard or a drop.
void CDataView::insertFromMimeData(const QMimeData*) {}

// ---------------------------------------------------------------------------
// Mirroring the engine's text of a data window. Appends and removals are
// gathered and applied once per event-loop turn, so a fast line keeps the
// window repainting.

void CDataView::AttachMonitor(CMonitorText* pMonitor) {
    if (m_pMonitor) m_pMonitor->SetListener(nullptr);
    m_pMonitor = pMonitor;
    m_pending.clear();
    m_nPendingSkip = 0;
    m_nDocRemovals = 0;
    m_bLoading = true;
    clear();
    m_bLoading = false;
    m_nDocLines = 0;
    if (!pMonitor) return;
    // The lines already there take the same path as new ones, so they show at the next flush, not
    // on return. Passing null only empties the view.
    for (int i = 0; i < pMonitor->LineCount(); ++i) OnAppendLine(pMonitor->Line(i));
    pMonitor->SetListener(this);
}

void CDataView::DetachMonitor() {
    if (m_pMonitor) m_pMonitor->SetListener(nullptr);
    m_pMonitor = nullptr;
}

void CDataView::OnAppendLine(std::string_view lineCp932) {
    m_pending << FromCp932(lineCp932);
    SchedulePendingFlush();
}

void CDataView::OnRemoveHeadLines(int nLines) {
    // Head lines are the oldest, so the document's lines go first and the queue's after them. With
    // 10 lines shown, 5 queued and 12 to remove, 10 come from the document and 2 from the queue. A
    // count beyond what is held is cut down.
    const int nFromDoc = std::min(nLines, m_nDocLines - m_nDocRemovals);
    m_nDocRemovals += nFromDoc;
    // Lines not yet shown are dropped by moving past them, not by erasing.
    const int nFromPending =
        std::min<int>(nLines - nFromDoc, static_cast<int>(m_pending.size()) - m_nPendingSkip);
    m_nPendingSkip += nFromPending;
    // Erasing at the front moves what remains, so it waits until it pays: 5000 skipped of 9000 are
    // erased, 5000 of 12000 stay.
    if (m_nPendingSkip > 4096 && m_nPendingSkip * 2 > m_pending.size()) {
        m_pending.erase(m_pending.begin(), m_pending.begin() + m_nPendingSkip);
        m_nPendingSkip = 0;
    }
    SchedulePendingFlush();
}

void CDataView::OnClear() {
    m_pending.clear();
    m_nPendingSkip = 0;
    m_nDocRemovals = 0;
    m_nDocLines = 0;
    m_bLoading = true;
    clear();
    m_bLoading = false;
    if (Doc()) Doc()->SetModifiedFlag(false);
}

void CDataView::SchedulePendingFlush() {
    if (m_bFlushScheduled) return;
    m_bFlushScheduled = true;
    QTimer::singleShot(0, this, &CDataView::FlushPending);
}

void CDataView::FlushPending() {
    // Lowered first, so that lines arriving from now on schedule a new flush. When this is called
    // directly, the timer still pending finds nothing to do and returns below.
    m_bFlushScheduled = false;
    if (m_nDocRemovals == 0 && m_pending.size() == m_nPendingSkip) {
        m_pending.clear();
        m_nPendingSkip = 0;
        return;
    }
    QTextCursor cursor(document());
    cursor.beginEditBlock();
    if (m_nDocRemovals > 0) {
        cursor.movePosition(QTextCursor::Start);
        // Each mirrored line ends in a line feed, so an empty block follows the last one. Removing
        // 3 of 3 lines therefore still has a third next block to reach.
        cursor.movePosition(QTextCursor::NextBlock, QTextCursor::KeepAnchor, m_nDocRemovals);
        cursor.removeSelectedText();
        m_nDocLines -= m_nDocRemovals;
        m_nDocRemovals = 0;
    }
    if (m_pending.size() > m_nPendingSkip) {
        QString text;
        for (qsizetype i = m_nPendingSkip; i < m_pending.size(); ++i) {
            text += m_pending[i];
            text += QLatin1Char('\n');
        }
        cursor.movePosition(QTextCursor::End);
        cursor.insertText(text);
        m_nDocLines += static_cast<int>(m_pending.size()) - m_nPendingSkip;
    }
    m_pending.clear();
    m_nPendingSkip = 0;
    cursor.endEditBlock();
    // New entries go to the end, where the caret follows them.
    QTextCursor end(document());
    end.movePosition(QTextCursor::End);
    setTextCursor(end);
}

// ---------------------------------------------------------------------------
// The context menu and Clear.

QMenu* CDataView::CreateContextMenu(QWidget* parent) {
    auto* menu = new QMenu(parent);
    const bool bEmpty = document()->isEmpty();
    AddContextItem(menu, ui::kCtxCopy, cmd::EditCopy, textCursor().hasSelection());
    AddContextItem(menu, ui::kCtxSelectAll, cmd::EditSelectAll, !bEmpty);
    menu->addSeparator();
    AddContextItem(menu, ui::kCtxFind, cmd::EditFind, !bEmpty);
    menu->addSeparator();
    AddContextItem(menu, ui::kCtxClear, cmd::EditClear, !bEmpty);
    return menu;
}

bool CDataView::RunCommand(int nCommand) {
    if (nCommand != cmd::EditClear) return CNewView::RunCommand(nCommand);
    ClearAll();
    return true;
}

void CDataView::ClearAll() {
    QTextCursor cursor = textCursor();
    // characterCount includes the document's closing separator: "A\nB\n" counts 5 and a full
    // selection ends at 4. Selecting everything thus counts as clearing everything, as does no
    // selection.
    const bool bAll =
        !cursor.hasSelection() ||
        (cursor.selectionStart() == 0 && cursor.selectionEnd() >= document()->characterCount() - 1);
    if (bAll) {
        if (m_pMonitor)
            m_pMonitor->Clear();  // the listener clears this view
        else
            OnClear();
    } else {
        m_bLoading = true;
        cursor.removeSelectedText();
        m_bLoading = false;
        // Queued lines must be in the document before its text is read, or they would be lost when
        // the monitor is refilled from it.
        if (m_pMonitor) {
            // The engine's text follows what is left: line by line, as the view shows it.
            FlushPending();
            QStringList lines = toPlainText().split(QLatin1Char('\n'));
            // The last line feed leaves an empty piece after the split, which is no line of its
            // own.
            if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
            // With the listener still set, the clear and each append would come back to this view
            // while the list is being written.
            m_pMonitor->SetListener(nullptr);
            m_pMonitor->Clear();
            for (const QString& line : lines) m_pMonitor->AppendLine(ToCp932(line));
            // Attaching again empties the view and recounts its lines, as the partial removal left
            // m_nDocLines out of date.
            AttachMonitor(m_pMonitor);
            FlushPending();
        }
    }
    if (Doc()) Doc()->SetModifiedFlag(false);
    UpdateCaretFigures();
}

}  // namespace pelnor
