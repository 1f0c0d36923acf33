// The program's four windows, found through plain references recorded when
// each is created (no ownership: the MDI area owns frames and views), the
// creation counter that decides the kind of a new window, and the caret
// figures the status bar shows. The main frame owns the one registry of the
// program; frames and views reach it through the frame that holds them.
#pragma once

#include "exec/ExecHost.h"

namespace pelnor {

class CChildFrame;
class CDataView;
class CNewView;
class CSeqEditView;

// Caret figures of a view (CP932 bytes, CR LF as two).
struct CaretFigures {
    long nCaretLine = 1;  // 1-based line of the caret or the selection's end
    long nLineCount = 1;
    long nColumn = 1;  // 1-based byte column
    long nTextBytes = 0;
};

class CWindowRegistry {
  public:
    // Kind of the window being built: 0 the first sequence window, 1 send
    // data, 2 receive data, 3 log, 9 any later sequence window.
    int NextKind() const { return m_nNextKind; }
    void SetNextKind(int nKind) { m_nNextKind = nKind; }

    // The frame and view recorded for a window kind (null while it does not exist).
    CChildFrame* Frame(WindowKind kind) const { return m_frames[Index(kind)]; }
    CNewView* View(WindowKind kind) const { return m_views[Index(kind)]; }
    CChildFrame* SeqFrame() const { return Frame(WindowKind::Seq); }
    CChildFrame* SendFrame() const { return Frame(WindowKind::Send); }
    CChildFrame* RecvFrame() const { return Frame(WindowKind::Recv); }
    CChildFrame* LogFrame() const { return Frame(WindowKind::Log); }
    CSeqEditView* SeqView() const;
    // The view of a data window kind (null for the sequence kind).
    CDataView* DataView(WindowKind kind) const;
    CDataView* SendView() const { return DataView(WindowKind::Send); }
    CDataView* RecvView() const { return DataView(WindowKind::Recv); }
    CDataView* LogView() const { return DataView(WindowKind::Log); }

    // Records the window of a kind, replacing the one recorded before.
    void Register(WindowKind kind, CChildFrame* pFrame, CNewView* pView);
    // Forgets a frame or view that is being destroyed.
    void Unregister(CChildFrame* pFrame);
    void Unregister(CNewView* pView);

    // The view that last had the focus.
    CNewView* FocusView() const { return m_pFocusView; }
    void SetFocusView(CNewView* pView) { m_pFocusView = pView; }
    // The active child as last recorded by the frame.
    CChildFrame* ActiveChild() const { return m_pActiveChild; }
    void SetActiveChild(CChildFrame* pFrame) { m_pActiveChild = pFrame; }

    // Caret figures of the view that handled input last.
    const CaretFigures& Caret() const { return m_caret; }
    CaretFigures& Caret() { return m_caret; }

  private:
    static int Index(WindowKind kind) { return static_cast<int>(kind) & 3; }

    int m_nNextKind = 0;
    CChildFrame* m_frames[4] = {};
    CNewView* m_views[4] = {};
    CNewView* m_pFocusView = nullptr;
    CChildFrame* m_pActiveChild = nullptr;
    CaretFigures m_caret;
};

}  // namespace pelnor
