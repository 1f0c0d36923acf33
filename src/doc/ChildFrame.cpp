#include "doc/ChildFrame.h"

#include <QCloseEvent>

#include "doc/Doc.h"
#include "doc/NewView.h"
#include "doc/WindowRegistry.h"

namespace pelnor {

CChildFrame::CChildFrame(std::unique_ptr<CDoc> pDoc, CNewView* pView)
    : m_pDoc(std::move(pDoc)), m_pView(pView), m_nCounter(g_nNextKind) {
    // No child window offers a Close command.
    setWindowFlags(Qt::SubWindow | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint);
    setAttribute(Qt::WA_DeleteOnClose);
    setWidget(pView);
    m_pDoc->SetFrame(this);
    m_pDoc->SetView(pView);
    pView->SetDoc(m_pDoc.get());
    switch (m_nCounter) {
        case 1:
            g_pSendFrame = this;
            g_pSendView = pView;
            break;
        case 2:
            g_pRecvFrame = this;
            g_pRecvView = pView;
            break;
        case 3:
            g_pLogFrame = this;
            g_pLogView = pView;
            break;
        default:
            g_pSeqFrame = this;
            g_pSeqView = pView;
            break;
    }
}

CChildFrame::~CChildFrame() {
    if (m_pView) m_pView->SetDoc(nullptr);
    UnregisterFrame(this);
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
