// The program's four windows, found through plain references recorded when
// each is created (no ownership: the MDI area owns frames and views), the
// creation counter that decides the kind of a new window, and the caret
// figures the status bar shows.
#pragma once

#include "exec/ExecHost.h"

namespace pelnor {

class CChildFrame;
class CNewView;

// Kind of the window being built: 0 the first sequence window, 1 send data,
// 2 receive data, 3 log, 9 any later sequence window.
extern int g_nNextKind;

extern CChildFrame* g_pSeqFrame;
extern CChildFrame* g_pSendFrame;
extern CChildFrame* g_pRecvFrame;
extern CChildFrame* g_pLogFrame;
extern CNewView* g_pSeqView;
extern CNewView* g_pSendView;
extern CNewView* g_pRecvView;
extern CNewView* g_pLogView;
extern CNewView* g_pFocusView;       // the view that last had the focus
extern CChildFrame* g_pActiveChild;  // the active child as last recorded by the frame

// Caret figures of the view that handled input last (CP932 bytes, CR LF as two).
extern long g_nCaretLine;  // 1-based line of the caret or the selection's end
extern long g_nLineCount;
extern long g_nColumn;  // 1-based byte column
extern long g_nTextBytes;

// The frame and view recorded for a window kind (null while it does not exist).
CChildFrame* RegisteredFrame(WindowKind kind);
CNewView* RegisteredView(WindowKind kind);

// Forgets a frame or view that is being destroyed.
void UnregisterFrame(CChildFrame* pFrame);
void UnregisterView(CNewView* pView);
// Back to the state of a fresh start (tests build several main frames).
void ResetWindowRegistry();

}  // namespace pelnor
