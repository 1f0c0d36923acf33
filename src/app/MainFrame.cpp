#include "app/MainFrame.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QMdiArea>
#include <QMimeData>
#include <QPageSetupDialog>
#include <QPrintDialog>
#include <QTimer>
#include <QToolBar>
#include <chrono>

#include "app/RecentFiles.h"
#include "comm/CommDlg.h"
#include "dialogs/CommInfoDlg.h"
#include "dialogs/CompileProgressDlg.h"
#include "dialogs/PortMapDlg.h"
#include "dialogs/StartupWindow.h"
#include "dialogs/SysEnvDlg.h"
#include "doc/ChildFrame.h"
#include "doc/Doc.h"
#include "doc/FindReplaceDlg.h"
#include "doc/HelpWindow.h"
#include "doc/KeywordHelp.h"
#include "doc/LineJump.h"
#include "doc/NewView.h"
#include "doc/WindowRegistry.h"
#include "exec/AppSettings.h"
#include "exec/SeqEngine.h"
#include "profile/Profile.h"
#include "res/UiMessages.h"
#include "ui/CommandIds.h"
#include "ui/DisplayFonts.h"
#include "ui/QtText.h"
#include "ui/ToolbarIcons.h"
#include "ui/UiPrompts.h"

#ifndef PELNOR_VERSION
#define PELNOR_VERSION "?"
#endif

namespace pelnor {

// The sequence window as the engine sees it: whichever view is registered now.
class CSeqViewProxy : public ISequenceView {
  public:
    explicit CSeqViewProxy(const CWindowRegistry& windows) : m_windows(windows) {}
    int GetLineCount() const override { return Seq() ? Seq()->GetLineCount() : 1; }
    std::string GetLine(int nLine) const override {
        return Seq() ? Seq()->GetLine(nLine) : std::string();
    }
    void SetSelection(TextPos anchor, TextPos caret, bool bScroll) override {
        if (Seq()) Seq()->SetSelection(anchor, caret, bScroll);
    }
    void SetReadOnly(bool bReadOnly) override {
        if (Seq()) Seq()->SetReadOnly(bReadOnly);
    }

  private:
    CNewView* Seq() const { return m_windows.SeqView(); }
    const CWindowRegistry& m_windows;
};

CMainFrame::CMainFrame(CProfile& profile, CPortMap& ports)
    : m_profile(profile),
      m_ports(ports),
      m_pSeqViewProxy(std::make_unique<CSeqViewProxy>(m_windows)) {
    setWindowTitle(Text(ui::kAppTitle));
    if (g_bTopMost) setWindowFlag(Qt::WindowStaysOnTopHint, true);
    m_pCommInfoDlg = new CCommInfoDlg(this);
    m_pEngine = std::make_unique<CSeqEngine>(*this, *this, m_ports, this);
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

    CreateActions();
    BuildMenus();
    CreateToolBar();
    CreateStatusBar();
    setAcceptDrops(true);
    resize(900, 640);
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
    for (CNewView* pView : findChildren<CNewView*>()) pView->DetachMonitor();
    m_pEngine.reset();  // closes the port before the windows go
    // The windows go before the registry they report to.
    delete m_pMdiArea;
    m_pMdiArea = nullptr;
    if (m_pToolBar && !m_pToolBar->parent()) delete m_pToolBar;
}

// ---------------------------------------------------------------------------
// Windows.

CChildFrame* CMainFrame::OnFileNew() {
    return CreateChild(QString());
}

namespace {

// Whether the file can be read, or, when it does not exist, created (the
// trial file is removed again); *pError tells why not.
bool CanReadOrCreate(const QString& path, QString* pError) {
    QFile file(path);
    if (file.exists()) {
        if (file.open(QIODevice::ReadOnly)) return true;
        *pError = file.errorString();
        return false;
    }
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
        *pError = file.errorString();
        return false;
    }
    file.close();
    file.remove();
    return true;
}

}  // namespace

CChildFrame* CMainFrame::OpenDocumentFile(const QString& path) {
    if (path.isEmpty()) return OnFileNew();
    // Refused before the current sequence window closes, so it stays.
    QString error;
    if (!CanReadOrCreate(path, &error)) {
        ShowMessageBox(
            this, Format(ui::kSeqOpenError, path.toUtf8().constData(), error.toUtf8().constData()),
            MsgIcon::Stop, PromptButtons::Ok);
        return nullptr;
    }
    return CreateChild(path);
}

CChildFrame* CMainFrame::CreateChild(const QString& path) {
    const int nCounter = m_windows.NextKind();
    const WindowKind kind = KindOfCounter(nCounter);
    if (nCounter == 9 && m_windows.SeqFrame()) {
        // The old sequence window closes first, with its prompt; cancelling
        // it keeps the old window and builds no new one.
        QPointer<CChildFrame> old = m_windows.SeqFrame();
        old->AllowClose(true);
        const bool bClosed = old->close();
        if (!bClosed && old) {
            old->AllowClose(false);
            return nullptr;
        }
        m_windows.Register(WindowKind::Seq, nullptr, nullptr);
    }
    auto pDoc = std::make_unique<CDoc>(nCounter);
    CDoc* pDocRaw = pDoc.get();
    auto* pView = new CNewView(kind);
    auto* pFrame = new CChildFrame(m_windows, std::move(pDoc), pView);
    if (kind == WindowKind::Seq) {
        if (!path.isEmpty() && !pDocRaw->OpenSequence(path)) {
            pFrame->SetDiscardOnClose(true);
            pFrame->AllowClose(true);
            delete pFrame;
            if (nCounter == 0) m_windows.SetNextKind(0);
            return nullptr;
        }
        pDocRaw->SetTitle(path.isEmpty() ? QStringLiteral("Untitled") : QFileInfo(path).fileName());
        if (!path.isEmpty()) {
            pDocRaw->SetPathName(QFileInfo(path).absoluteFilePath());
            m_pRecent->Add(path);
            RebuildRecentMenu();
        }
    } else {
        pDocRaw->SetTitle(QString());
        pFrame->setWindowTitle(pDocRaw->Title());
        pView->AttachMonitor(&m_pEngine->Monitor(kind));
    }
    pDocRaw->SetModifiedFlag(false);
    connect(pView, &CNewView::caretFiguresChanged, this, [this] { UpdateStatusPanes(); });
    connect(pView, &CNewView::commandRequested, this,
            [this](int nCommand) { ExecuteCommand(nCommand); });
    connect(pView, &CNewView::lineJumpRequested, this, [this] {
        QMetaObject::invokeMethod(
            this, [this] { OnLineJump(true); }, Qt::QueuedConnection);
    });
    connect(pFrame, &CChildFrame::firstShown, this, &CMainFrame::OnFirstShown);
    connect(pFrame, &QObject::destroyed, this, [this] {
        QMetaObject::invokeMethod(
            this, [this] { ShowMenuBar(!m_pMdiArea->subWindowList().isEmpty()); },
            Qt::QueuedConnection);
    });
    m_frames.push_back(pFrame);
    m_pMdiArea->addSubWindow(pFrame);
    if (kind == WindowKind::Seq) {
        pFrame->setWindowIcon(ApplicationIcon());
        pFrame->move(0, 0);
    }
    ShowMenuBar(true);
    pFrame->show();
    pView->setFocus();
    return pFrame;
}

void CMainFrame::OnFirstShown(CChildFrame* pFrame) {
    if (pFrame->Kind() == WindowKind::Seq) {
        // The main caption: the application title up to its first "】", then
        // the sequence's "-[name]".
        QString main = windowTitle();
        const qsizetype nEnd = main.indexOf(QStringLiteral("】"));
        if (nEnd >= 0) main.truncate(nEnd + 1);
        QString own = pFrame->windowTitle();
        const qsizetype nLast = own.lastIndexOf(QLatin1Char(']'));
        if (nLast >= 0) own.truncate(nLast);
        const qsizetype nOpen = own.indexOf(QStringLiteral("-["));
        if (nOpen >= 0) main += QStringLiteral("-[") + own.mid(nOpen + 2) + QLatin1Char(']');
        setWindowTitle(main);
    } else {
        pFrame->setWindowTitle(pFrame->Doc()->Title());
        switch (pFrame->Kind()) {
            case WindowKind::Send:
                pFrame->setWindowIcon(DataWindowIcon('S', QColor(0x1e, 0x88, 0xe5)));
                break;
            case WindowKind::Recv:
                pFrame->setWindowIcon(DataWindowIcon('R', QColor(0x43, 0xa0, 0x47)));
                break;
            default:
                pFrame->setWindowIcon(DataWindowIcon('L', QColor(0x6d, 0x4c, 0x41)));
                break;
        }
        pFrame->showMinimized();
    }
    m_windows.SetNextKind(m_windows.NextKind() + 1);
    if (m_windows.NextKind() <= 3) {
        OnFileNew();
        return;
    }
    m_windows.SetNextKind(9);
    if (m_windows.SeqFrame()) {
        m_pMdiArea->setActiveSubWindow(m_windows.SeqFrame());
        if (m_windows.SeqView()) m_windows.SeqView()->setFocus();
    }
    if (g_bAutoRun)
        QMetaObject::invokeMethod(
            this, [this] { ExecuteCommand(cmd::Run); }, Qt::QueuedConnection);
}

CChildFrame* CMainFrame::ActiveChild() const {
    return qobject_cast<CChildFrame*>(m_pMdiArea->currentSubWindow());
}

CNewView* CMainFrame::ActiveView() const {
    if (m_windows.FocusView()) return m_windows.FocusView();
    CChildFrame* pFrame = ActiveChild();
    return pFrame ? pFrame->View() : nullptr;
}

bool CMainFrame::CloseAllWindows() {
    std::vector<QPointer<CChildFrame>> frames;
    for (const auto& p : m_frames)
        if (p) frames.push_back(p);
    for (const auto& p : frames)
        if (p && !p->Doc()->SaveModified()) return false;
    for (const auto& p : frames) {
        if (!p) continue;
        p->SetDiscardOnClose(true);
        p->AllowClose(true);
        p->close();
    }
    return true;
}

void CMainFrame::closeEvent(QCloseEvent* e) {
    // While a sequence runs the program cannot be closed, except by the
    // automatic end.
    if (m_pEngine->IsRunning() && !m_bClosing) {
        e->ignore();
        return;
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
    if (urls.isEmpty() || !urls.first().isLocalFile() || m_pEngine->IsRunning()) return;
    OpenDocumentFile(urls.first().toLocalFile());
}

// ---------------------------------------------------------------------------
// The executor's host.

void CMainFrame::SetTimer(uint32_t nId, uint32_t nMilliseconds) {
    QTimer*& pTimer = m_timers[nId];
    if (!pTimer) {
        pTimer = new QTimer(this);
        pTimer->setSingleShot(true);
        pTimer->setTimerType(Qt::PreciseTimer);
        connect(pTimer, &QTimer::timeout, this, [this, nId] { m_pEngine->OnTimer(nId); });
    }
    // A wait longer than a Qt timer holds is the endless one (0xFFFFFFFF ms): it never ends.
    if (nMilliseconds > static_cast<uint32_t>(INT32_MAX))
        pTimer->stop();
    else
        pTimer->start(static_cast<int>(nMilliseconds));
}

void CMainFrame::KillTimer(uint32_t nId) {
    auto it = m_timers.find(nId);
    if (it != m_timers.end()) it->second->stop();
}

int64_t CMainFrame::MonotonicMicros() {
    using namespace std::chrono;
    return duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count();
}

TimeOfDay CMainFrame::LocalTime() {
    const QTime now = QTime::currentTime();
    return {now.hour(), now.minute(), now.second()};
}

ISequenceView& CMainFrame::SequenceView() {
    return *m_pSeqViewProxy;
}

ICompileProgress* CMainFrame::CreateCompileProgress() {
    return new CCompileProgressDlg(this);
}

void CMainFrame::DestroyCompileProgress(ICompileProgress* pProgress) {
    delete static_cast<CCompileProgressDlg*>(pProgress);
}

void CMainFrame::SetWindowState(WindowKind kind, ShowState state) {
    CChildFrame* pFrame = m_windows.Frame(kind);
    if (!pFrame) return;
    switch (state) {
        case ShowState::Minimized:
            pFrame->showMinimized();
            break;
        case ShowState::Normal:
            pFrame->showNormal();
            break;
        case ShowState::Maximized:
            pFrame->showMaximized();
            break;
    }
}

void CMainFrame::ShowCommInfo(bool bShow) {
    m_pCommInfoDlg->ShowWindow(bShow);
}

void CMainFrame::CascadeWindows() {
    m_pMdiArea->cascadeSubWindows();
}

void CMainFrame::TileWindows() {
    TileHorizontally(true);
}

// Tiles the windows that are not minimised: side by side, or one above the other.
void CMainFrame::TileHorizontally(bool bSideBySide) {
    std::vector<QMdiSubWindow*> windows;
    for (QMdiSubWindow* w : m_pMdiArea->subWindowList(QMdiArea::CreationOrder))
        if (w->isVisible() && !w->isMinimized() && w->isEnabled()) windows.push_back(w);
    if (windows.empty()) return;
    const QRect area = m_pMdiArea->viewport()->rect();
    const int n = static_cast<int>(windows.size());
    for (int i = 0; i < n; ++i) {
        windows[i]->showNormal();
        if (bSideBySide) {
            const int x0 = area.width() * i / n, x1 = area.width() * (i + 1) / n;
            windows[i]->setGeometry(x0, 0, x1 - x0, area.height());
        } else {
            const int y0 = area.height() * i / n, y1 = area.height() * (i + 1) / n;
            windows[i]->setGeometry(0, y0, area.width(), y1 - y0);
        }
    }
}

// Lines the minimised windows up along the bottom of the MDI area.
void CMainFrame::ArrangeIcons() {
    const QRect area = m_pMdiArea->viewport()->rect();
    int x = 0, y = area.height();
    for (QMdiSubWindow* w : m_pMdiArea->subWindowList(QMdiArea::CreationOrder)) {
        if (!w->isMinimized()) continue;
        const QSize size = w->size();
        if (x > 0 && x + size.width() > area.width()) {
            x = 0;
            y -= size.height();
        }
        w->move(x, y - size.height());
        x += size.width();
    }
}

void CMainFrame::OnRunStateChanged(bool bRunning) {
    if (bRunning)
        EnterUserButtonMode();
    else
        LeaveUserButtonMode();
    UpdateCommandStates();
    emit runStateChanged(bRunning);
}

void CMainFrame::OnUserButtonsChanged() {
    UpdateUserButtonTips();
    UpdateCommandStates();
}

void CMainFrame::PostCloseRequest() {
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_bClosing = true;
            close();
        },
        Qt::QueuedConnection);
}

int CMainFrame::MessageBox(std::string_view textCp932, MsgIcon icon, MsgButtons buttons) {
    return ShowMessageBox(this, FromCp932(textCp932), icon,
                          buttons == MsgButtons::YesNo ? PromptButtons::YesNo : PromptButtons::Ok);
}

void CMainFrame::Post(std::function<void()> fn) {
    QMetaObject::invokeMethod(this, std::move(fn), Qt::QueuedConnection);
}

void CMainFrame::ShowSettings(int, const CommSettings& settings) {
    CCommDlg* pComm = m_pEngine ? m_pEngine->CommDlg() : nullptr;
    m_pCommInfoDlg->ShowSettings(settings, pComm ? pComm->m_dwInQueue : 2048,
                                 pComm ? pComm->m_dwOutQueue : 2048);
}

void CMainFrame::ShowModemLamps(uint32_t dwModemStatus) {
    m_pCommInfoDlg->ShowModemLamps(dwModemStatus);
}

// ---------------------------------------------------------------------------
// Run, Stop and the user-buttons-only display.

void CMainFrame::OnRun() {
    m_pEngine->OnRun();
    UpdateCommandStates();
}

void CMainFrame::OnStop() {
    m_pEngine->OnStop();
    UpdateCommandStates();
}

void CMainFrame::EnterUserButtonMode() {
    if (!g_bUserB) return;
    if (!m_bUserButtonMode) {
        // The tool bar becomes a window of its own at the frame's top-left corner.
        const QPoint corner = normalGeometry().topLeft();
        removeToolBar(m_pToolBar);
        m_pToolBar->setParent(nullptr, Qt::Tool | Qt::WindowStaysOnTopHint | Qt::WindowTitleHint);
        m_pToolBar->setOrientation(Qt::Horizontal);
        m_pToolBar->move(corner);
        m_pToolBar->adjustSize();
        m_pToolBar->show();
        m_bUserButtonMode = true;
    }
    if (!isMinimized()) showMinimized();
}

void CMainFrame::LeaveUserButtonMode() {
    if (g_bUserB && isMinimized()) showNormal();  // the tool bar stays floating
}

// ---------------------------------------------------------------------------
// Commands.

void CMainFrame::ExecuteCommand(int nCommand) {
    if (!IsCommandEnabled(nCommand)) return;
    if (nCommand >= cmd::UserButton1 && nCommand <= cmd::UserButton9) {
        m_pEngine->PressUserButton(nCommand - cmd::UserButton1 + 1);
        UpdateCommandStates();
        return;
    }
    if (nCommand >= cmd::FileMru1 && nCommand <= cmd::FileMru5) {
        const int n = nCommand - cmd::FileMru1;
        if (n < m_pRecent->Files().size()) OpenDocumentFile(m_pRecent->Files()[n]);
        return;
    }
    switch (nCommand) {
        case cmd::Run:
            OnRun();
            break;
        case cmd::Stop:
            OnStop();
            break;
        case cmd::FileNew:
            OnFileNew();
            break;
        case cmd::FileOpen:
            OnFileOpen();
            break;
        case cmd::FileSave:
            m_windows.SetActiveChild(ActiveChild());
            pelnor::OnFileSave(m_windows);
            RebuildRecentMenu();
            break;
        case cmd::FileSaveAs:
            m_windows.SetActiveChild(ActiveChild());
            pelnor::OnFileSaveAs(m_windows);
            if (CChildFrame* pSeq = m_windows.SeqFrame();
                pSeq && m_windows.ActiveChild() == pSeq && !pSeq->Doc()->PathName().isEmpty())
                m_pRecent->Add(pSeq->Doc()->PathName());
            RebuildRecentMenu();
            break;
        case cmd::FilePrint:
            OnPrint();
            break;
        case cmd::FilePrintSetup:
            OnPrintSetup();
            break;
        case cmd::AppExit:
            close();
            break;
        case cmd::EditFind:
            OnFind(false);
            break;
        case cmd::EditReplace:
            OnFind(true);
            break;
        case cmd::EditRepeat:
            OnFindNext();
            break;
        case cmd::CommInfo:
            OnCommInfoCommand();
            break;
        case cmd::WindowCascade:
            m_pMdiArea->cascadeSubWindows();
            break;
        case cmd::WindowTile:
            TileHorizontally(false);
            break;
        case cmd::WindowArrange:
            ArrangeIcons();
            break;
        case cmd::SystemEnvironment:
            OnSystemEnvironment();
            break;
        case cmd::SeqFont:
            OnFontCommand(WindowKind::Seq);
            break;
        case cmd::SendFont:
            OnFontCommand(WindowKind::Send);
            break;
        case cmd::RecvFont:
            OnFontCommand(WindowKind::Recv);
            break;
        case cmd::LogFont:
            OnFontCommand(WindowKind::Log);
            break;
        case cmd::PortMap:
            OnPortMap();
            break;
        case cmd::HelpContents:
        case cmd::ContextHelp:
            ShowHelpContents();
            break;
        case cmd::KeywordHelp:
            OnKeywordHelp(ActiveView());
            break;
        case cmd::LineJumpKey:
            OnLineJump(false);
            break;
        case cmd::LineJump:
            OnLineJump(true);
            break;
        case cmd::AppAbout:
            OnAbout();
            break;
        default:
            OnEditCommand(nCommand);
            break;
    }
    UpdateCommandStates();
}

bool CMainFrame::IsCommandEnabled(int nCommand) const {
    const bool bRunning = m_pEngine->IsRunning();
    const bool bLocked = m_windows.SeqView() ? m_windows.SeqView()->isReadOnly() : bRunning;
    if (nCommand >= cmd::UserButton1 && nCommand <= cmd::UserButton9)
        return m_pEngine->IsUserButtonOn(nCommand - cmd::UserButton1 + 1);
    if (nCommand >= cmd::FileMru1 && nCommand <= cmd::FileMru5)
        return !bLocked && nCommand - cmd::FileMru1 < m_pRecent->Files().size();
    const CNewView* pView = ActiveView();
    switch (nCommand) {
        case cmd::Run:
            return !bRunning;
        case cmd::Stop:
            return bRunning;
        case cmd::FileNew:
        case cmd::FileOpen:
            return !bLocked && (!m_windows.SeqFrame() || ActiveChild() == m_windows.SeqFrame());
        case cmd::FileSave:
        case cmd::FileSaveAs:
            return !bLocked && ActiveChild() != nullptr;
        case cmd::FilePrint:
        case cmd::FilePrintSetup:
        case cmd::AppExit:
        case cmd::AppAbout:
        case cmd::SystemEnvironment:
        case cmd::SeqFont:
        case cmd::SendFont:
        case cmd::RecvFont:
        case cmd::LogFont:
        case cmd::PortMap:
            return !bLocked;
        case cmd::EditUndo:
            return !bLocked && pView && !pView->isReadOnly() &&
                   pView->document()->isUndoAvailable();
        case cmd::EditCut:
            return !bLocked && pView && !pView->isReadOnly() && pView->textCursor().hasSelection();
        case cmd::EditPaste:
            return !bLocked && pView && !pView->isReadOnly();
        case cmd::EditReplace:
            return !bLocked && pView && !pView->isReadOnly() && !pView->document()->isEmpty();
        case cmd::EditCopy:
            return pView && pView->textCursor().hasSelection();
        case cmd::EditSelectAll:
        case cmd::EditFind:
        case cmd::EditRepeat:
            return pView && !pView->document()->isEmpty();
        default:
            return true;
    }
}

void CMainFrame::OnEditCommand(int nCommand) {
    CNewView* pView = ActiveView();
    if (!pView) return;
    switch (nCommand) {
        case cmd::EditUndo:
            pView->undo();
            break;
        case cmd::EditCut:
            pView->cut();
            break;
        case cmd::EditCopy:
            pView->copy();
            break;
        case cmd::EditPaste:
            pView->paste();
            break;
        case cmd::EditSelectAll:
            pView->selectAll();
            break;
        default:
            pView->RunCommand(nCommand);
            break;
    }
}

void CMainFrame::OnFileOpen() {
    FileDialogRequest request;
    request.bSave = false;
    request.filter = Text(ui::kSeqFilter);
    request.defaultSuffix = QStringLiteral("seq");
    const QString path = ShowFileDialog(this, request);
    if (!path.isEmpty()) OpenDocumentFile(path);
}

void CMainFrame::OnFind(bool bReplace) {
    if (!m_pFindDlg) {
        m_pFindDlg = new CFindReplaceDlg(this);
        connect(m_pFindDlg, &CFindReplaceDlg::findNext, this, [this] { OnFindNext(); });
        connect(m_pFindDlg, &CFindReplaceDlg::replaceOne, this, [this] {
            if (CNewView* pView = ActiveView(); pView && !pView->isReadOnly())
                m_pFindDlg->ReplaceIn(pView);
        });
        connect(m_pFindDlg, &CFindReplaceDlg::replaceAll, this, [this] {
            if (CNewView* pView = ActiveView(); pView && !pView->isReadOnly())
                m_pFindDlg->ReplaceAllIn(pView);
        });
    }
    CNewView* pView = ActiveView();
    const QString selected = pView ? pView->textCursor().selectedText() : QString();
    m_pFindDlg->Open(bReplace, selected.contains(QChar::ParagraphSeparator) ? QString() : selected);
}

void CMainFrame::OnFindNext() {
    CNewView* pView = ActiveView();
    if (!pView || !m_pFindDlg || m_pFindDlg->FindWhat().isEmpty()) {
        OnFind(false);
        return;
    }
    if (!pView->FindText(m_pFindDlg->FindWhat(), m_pFindDlg->MatchCase()))
        ShowMessageBox(this, Format(ui::kNotFound, m_pFindDlg->FindWhat().toUtf8().constData()),
                       MsgIcon::Information, PromptButtons::Ok);
}

void CMainFrame::OnFontCommand(WindowKind kind) {
    if (!ChooseDisplayFont(this, kind, m_profile)) return;
    for (const auto& p : m_frames)
        if (p && p->Kind() == kind) p->View()->ApplyDisplayFont();
}

void CMainFrame::OnSystemEnvironment() {
    CSysEnvDlg dialog(m_profile, this);
    if (dialog.exec() != QDialog::Accepted) return;
    const bool bOnTop = windowFlags().testFlag(Qt::WindowStaysOnTopHint);
    if (bOnTop != g_bTopMost) {
        const QRect place = geometry();
        setWindowFlag(Qt::WindowStaysOnTopHint, g_bTopMost);
        setGeometry(place);
        show();
    }
}

void CMainFrame::OnPortMap() {
    CPortMapDlg dialog(m_ports, m_profile, this);
    dialog.exec();
}

void CMainFrame::OnAbout() {
    ShowAboutBox(this, Format(ui::kAboutText, PELNOR_VERSION));
}

void CMainFrame::OnPrint() {
    CNewView* pView = ActiveView();
    if (!pView) return;
    QPrintDialog dialog(&m_printer, this);
    if (dialog.exec() == QDialog::Accepted) pView->print(&m_printer);
}

void CMainFrame::OnPrintSetup() {
    QPageSetupDialog dialog(&m_printer, this);
    dialog.exec();
}

void CMainFrame::OnCommInfoCommand() {
    m_pCommInfoDlg->ShowWindow(!m_pCommInfoDlg->IsShown());
}

void CMainFrame::OnLineJump(bool bFromDoubleClick) {
    CChildFrame* pActive = ActiveChild();
    if (!pActive) return;
    if (bFromDoubleClick && !pActive->IsDataWindow()) return;
    CrossJumpContext context;
    context.activeKind = pActive->Kind();
    context.pSeqView = m_windows.SeqView();
    context.pSendView = m_windows.SendView();
    context.pRecvView = m_windows.RecvView();
    context.pLogView = m_windows.LogView();
    context.pFocusView = pActive->View();
    context.nCaretLine = static_cast<int>(m_windows.Caret().nCaretLine);
    OnCrossJump(context);
}

}  // namespace pelnor
