#include "app/MainFrame.h"

#include <QApplication>
#include <QCloseEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMimeData>
#include <QTimer>
#include <QToolBar>

#include "app/PortWaitTurn.h"
#include "app/RecentFiles.h"
#include "comm/PortStop.h"
#include "dialogs/CommInfoDlg.h"
#include "dialogs/DesktopSettings.h"
#include "dialogs/StartupWindow.h"
#include "doc/DataView.h"
#include "doc/FindReplaceDlg.h"
#include "doc/SeqEditView.h"
#include "exec/SeqEngine.h"
#include "res/UiMessages.h"
#include "ui/CommandIds.h"
#include "ui/QtText.h"
#include "ui/UiPrompts.h"

namespace pelnor {

// The sequence window as the engine sees it: whichever view is registered now.
class CSeqViewProxy : public ISequenceView {
  public:
    explicit CSeqViewProxy(const CWindowRegistry& windows) : m_windows(windows) {}
    int GetLineCount() const override { return Seq() ? Seq()->GetLineCount() : 1; }
    std::string GetLine(int nLine) const override {
        return Seq() ? Seq()->GetLine(nLine) : std::string();
    }
    bool HasCp932Form(int nLine) const override { return !Seq() || Seq()->HasCp932Form(nLine); }
    uint64_t Revision() const override { return Seq() ? Seq()->Revision() : 0; }
    void SetSelection(TextPos anchor, TextPos caret, bool bScroll) override {
        if (Seq()) Seq()->SetSelection(anchor, caret, bScroll);
    }
    void SetReadOnly(bool bReadOnly) override {
        if (Seq()) Seq()->SetReadOnly(bReadOnly);
    }

  private:
    CSeqEditView* Seq() const { return m_windows.SeqView(); }
    const CWindowRegistry& m_windows;
};

CMainFrame::CMainFrame(CProfile& profile, CPortMap& ports)
    : m_profile(profile),
      m_ports(ports),
      m_pSeqViewProxy(std::make_unique<CSeqViewProxy>(m_windows)) {
    setWindowTitle(Text(ui::kAppTitle));
    if (TheDesktopSettings().bTopMost) setWindowFlag(Qt::WindowStaysOnTopHint, true);
    m_pCommInfoDlg = new CCommInfoDlg(this);
    m_pEngine = std::make_unique<CSeqEngine>(*this, *this, m_ports, this);
    m_pEngine->SetSettings(TheDesktopSettings().engine);
    m_pEngine->UseAutoRun(TheDesktopSettings().autoRun);
    m_pPortWaitTurn = std::make_unique<CPortWaitTurn>(
        [this] { return m_pEngine && m_pEngine->IsInTick(); }, cmd::Stop);
    m_pRecent = std::make_unique<CRecentFiles>(m_profile);

    m_pMdiArea = new QMdiArea(this);
    m_pMdiArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_pMdiArea->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setCentralWidget(m_pMdiArea);
    connect(m_pMdiArea, &QMdiArea::subWindowActivated, this, [this] {
        m_windows.SetActiveChild(ActiveChild());
        UpdateCommandStates();
    });
    connect(m_pCommInfoDlg, &CCommInfoDlg::shownChanged, this, [this] { UpdateCommandStates(); });
    connect(qApp, &QApplication::focusChanged, this, [this] { UpdateCommandStates(); });

    BuildCommandHandlers();
    SetUpDebugger();
    CreateActions();
    BuildMenus();
    CreateToolBar();
    ApplyKeyScheme();
    CreateStatusBar();
    setAcceptDrops(true);
    PlaceFrame();
    ShowStartupWindow(this);
    UpdateCommandStates();
}

CMainFrame::~CMainFrame() {
    // What the base class destroys later must not call back into this part.
    QObject::disconnect(qApp, nullptr, this, nullptr);
    for (QObject* child : findChildren<QObject*>())
        QObject::disconnect(child, nullptr, this, nullptr);
    for (auto& [nId, pTimer] : m_timers) pTimer->stop();
    // The data views mirror texts the engine owns: they let go first.
    for (CDataView* pView : findChildren<CDataView*>()) pView->DetachMonitor();
    m_pPortWaitTurn.reset();
    m_pEngine.reset();  // closes the port before the windows go
    // The windows go before the registry they report to.
    delete m_pMdiArea;
    m_pMdiArea = nullptr;
    if (m_pToolBar && !m_pToolBar->parent()) delete m_pToolBar;
}

ISequenceView& CMainFrame::SequenceView() {
    return *m_pSeqViewProxy;
}

// ---------------------------------------------------------------------------
// The frame's own events.

void CMainFrame::closeEvent(QCloseEvent* e) {
    // A run (or a pause) ends first when the user agrees; the automatic end
    // asks nothing.
    if (m_pEngine->IsRunning() && !m_bClosing) {
        enum { kStop, kCancel };
        if (AskChoice(this, Text(ui::kCloseWhileRunning), MsgIcon::Question,
                      {Text(ui::kStopAndClose), Text(ui::kCancelChoice)}, kCancel,
                      kCancel) != kStop) {
            e->ignore();
            return;
        }
        if (m_pPortWaitTurn->InTurn()) {
            // Asked in the turn of an OPEN that waits on its far end: the
            // OPEN gives up at the stop, and the window closes after it.
            RequestPortStop();
            e->ignore();
            AfterStatement([this] {
                StopRun();
                close();
            });
            return;
        }
        StopRun();
    }
    if (!CloseAllWindows()) {
        e->ignore();
        m_bClosing = false;
        return;
    }
    m_pEngine->OnStop();
    if (m_pFindDlg) m_pFindDlg->close();
    m_pCommInfoDlg->hide();
    if (m_pToolBar && !m_pToolBar->parent()) m_pToolBar->hide();
    e->accept();
}

void CMainFrame::changeEvent(QEvent* e) {
    QMainWindow::changeEvent(e);
    if (e->type() == QEvent::WindowStateChange) UpdateStatusPanes();
}

void CMainFrame::dragEnterEvent(QDragEnterEvent* e) {
    if (e->mimeData()->hasUrls()) e->acceptProposedAction();
}

void CMainFrame::dropEvent(QDropEvent* e) {
    const QList<QUrl> urls = e->mimeData()->urls();
    // Only the first dropped item counts, and it must be a local file. During a run the drop does
    // nothing, because opening a file could replace the sequence being executed.
    if (urls.isEmpty() || !urls.first().isLocalFile() || m_pEngine->IsRunning()) return;
    OpenDocumentFile(urls.first().toLocalFile());
}

}  // namespace pelnor
