#include "doc/ChildFrame.h"

#include <QCloseEvent>

#include "doc/Doc.h"
#include "doc/NewView.h"
#include "doc/WindowRegistry.h"

namespace pelnor {

CChildFrame::CChildFrame(CWindowRegistry& windows, std::unique_ptr<CDoc> pDoc, CNewView* pView)
    : m_windows(windows), m_pDoc(std::move(pDoc)), m_pView(pView), m_nCounter(windows.NextKind()) {
    // No child window offers a Close command.
    setWindowFlags(Qt::SubWindow | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint);
    setAttribute(Qt::WA_DeleteOnClose);
    setWidget(pView);
    m_pDoc->SetFrame(this);
    m_pDoc->SetView(pView);
    pView->SetDoc(m_pDoc.get());
    pView->SetWindows(&windows);
    windows.Register(Kind(), this, pView);
}

CChildFrame::~CChildFrame() {
    if (m_pView) m_pView->SetDoc(nullptr);
    m_windows.Unregister(this);
}

WindowKind CChildFrame::Kind() const {
    return KindOfCounter(m_nCounter);
}

void CChildFrame::showEvent(QShowEvent* e) {
    QMdiSubWindow::showEvent(e);
    if (m_bShown) return;
    m_bShown = true;
    emit firstShown(this);
}

void CChildFrame::closeEvent(QCloseEvent* e) {
    if (!m_bCloseAllowed) {
        e->ignore();
        return;
    }
    if (!m_bDiscard && !m_pDoc->SaveModified()) {
        e->ignore();
        return;
    }
    QMdiSubWindow::closeEvent(e);
}

}  // namespace pelnor
