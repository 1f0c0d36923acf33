// The cross-reference jump (F12 and the double click in a data window):
// between a sequence line and the data-window entries it wrote, and between
// entries of the same second in the three data windows.
#pragma once

#include <string_view>

#include "exec/EntryHead.h"
#include "exec/ExecHost.h"

class QPlainTextEdit;

namespace pelnor {

// Searches one data view from the line of its selection's end to the end and
// then from the top, and selects the first entry found: with nLine -1 the one
// stamped with the time, otherwise the one written by 0-based sequence line
// nLine. No match removes the selection. Returns the line found or -1.
int FindEntry(QPlainTextEdit* view, int nLine, int nHours, int nMinutes, int nSeconds);

// What the jump needs to know of the windows.
struct CrossJumpContext {
    WindowKind activeKind = WindowKind::Seq;
    QPlainTextEdit* pSeqView = nullptr;
    QPlainTextEdit* pSendView = nullptr;
    QPlainTextEdit* pRecvView = nullptr;
    QPlainTextEdit* pLogView = nullptr;
    // The focused data view (the active data window's view).
    QPlainTextEdit* pFocusView = nullptr;
    // 1-based caret line of the focused view (as the status bar shows it).
    int nCaretLine = 1;
};

void OnCrossJump(const CrossJumpContext& context);
// The double click in a view: the jump from a data window; nothing in the
// sequence window (there it only selects the word).
void OnViewDoubleClick(const CrossJumpContext& context);

// Selects a whole sequence line (without its line break) and scrolls it into view.
void SelectSeqLine(QPlainTextEdit* view, int nLine);

}  // namespace pelnor
