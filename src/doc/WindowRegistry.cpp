/*
 * Keeps frame and view pointers in slots by window kind, casts views to the class their kind
 * holds, and clears a pointer wherever it is stored when its window goes.
 */
#include "doc/WindowRegistry.h"

#include "doc/DataView.h"
#include "doc/SeqEditView.h"

namespace pelnor {

// The sequence kind always holds the editor, the others a data view.
CSeqEditView* CWindowRegistry::SeqView() const {
    return static_cast<CSeqEditView*>(View(WindowKind::Seq));
}

CDataView* CWindowRegistry::DataView(WindowKind kind) const {
    return kind == WindowKind::Seq ? nullptr : static_cast<CDataView*>(View(kind));
}

void CWindowRegistry::Register(WindowKind kind, CChildFrame* pFrame, CNewView* pView) {
    m_frames[Index(kind)] = pFrame;
    m_views[Index(kind)] = pView;
}

void CWindowRegistry::Unregister(CChildFrame* pFrame) {
    // Compares pointers rather than kinds, so a replaced window that goes late leaves its
    // successor's slot alone.
    for (CChildFrame*& p : m_frames)
        if (p == pFrame) p = nullptr;
    if (m_pActiveChild == pFrame) m_pActiveChild = nullptr;
}

void CWindowRegistry::Unregister(CNewView* pView) {
    for (CNewView*& p : m_views)
        if (p == pView) p = nullptr;
    if (m_pFocusView == pView) m_pFocusView = nullptr;
}

}  // namespace pelnor
