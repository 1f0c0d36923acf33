// The child windows: building the four at start-up and each later
// sequence window, finding the active one, closing and arranging them.
#include <QFileInfo>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QStatusBar>

#include "app/MainFrame.h"
#include "app/RecentFiles.h"
#include "dialogs/DesktopSettings.h"
#include "doc/ChildFrame.h"
#include "doc/DataView.h"
#include "doc/Doc.h"
#include "doc/SeqEditView.h"
#include "exec/SeqEngine.h"
#include "res/UiMessages.h"
#include "ui/CommandIds.h"
#include "ui/QtText.h"
#include "ui/ToolbarIcons.h"
#include "ui/UiPrompts.h"

namespace pelnor {

namespace {
// Creates, places, lists, arranges and closes the MDI child windows. The counter in m_windows
// drives creation: CreateChild builds the kind it stands for, and OnFirstShown advances it and
// calls OnFileNew until the four start-up windows are up. It then rests at 9, where a new sequence
// window replaces the existing one. Closing everything settles the save questions first, so that a
// cancelled close leaves all windows open.
constexpr int kStatusNoticeMs = 5000;  // how long a notice stays in the message pane
}  // namespace

// Returns null if the user keeps the old sequence window or the file cannot be opened. The path
// matters only to a sequence window.
CChildFrame* CMainFrame::CreateChild(const QString& path) {
    const int nCounter = m_windows.NextKind();
    const WindowKind kind = KindOfCounter(nCounter);
    if (nCounter == 9 && m_windows.SeqFrame()) {
        // The old sequence window closes first, with its prompt; cancelling
        // it keeps the old window and builds no new one.
        QPointer<CChildFrame> old = m_windows.SeqFrame();
        // Read before close(), while the old window still has its geometry and state.
        const WindowPlacement oldPlace{old->NormalGeometry(), old->State()};
        old->AllowClose(true);
        const bool bClosed = old->close();
        // The close was refused, so the permission given above is taken back.
        if (!bClosed && old) {
            old->AllowClose(false);
            return nullptr;
        }
        m_windows.Register(WindowKind::Seq, nullptr, nullptr);
        // ActiveView prefers the focus view, so it must not go on pointing into the closed window.
        if (m_windows.FocusView() == old->View()) m_windows.SetFocusView(nullptr);
        m_seqPlacement = oldPlace;  // the new window takes the old one's place
    }
    auto pDoc = std::make_unique<CDoc>(nCounter);
    // Ownership moves into the frame below; this pointer keeps the document reachable.
    CDoc* pDocRaw = pDoc.get();
    CSeqEditView* pSeqView = kind == WindowKind::Seq ? new CSeqEditView : nullptr;
    CDataView* pDataView = pSeqView ? nullptr : new CDataView(kind);
    CNewView* pView = pSeqView ? static_cast<CNewView*>(pSeqView) : pDataView;
    auto* pFrame = new CChildFrame(m_windows, std::move(pDoc), pView);
    if (kind == WindowKind::Seq) {
        // The frame is not yet in m_frames or the MDI area, so a failed open can simply delete it.
        // Setting the counter to 0 makes the next call build the first window again.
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
        // Comes after SetPathName, because the breakpoints are looked up by the document's path.
        RestoreBreakpoints(pSeqView, pDocRaw->PathName());
    } else {
        pDocRaw->SetTitle(QString());
        pFrame->setWindowTitle(pDocRaw->Title());
        pDataView->AttachMonitor(&m_pEngine->Monitor(kind));
    }
    // Whatever the set-up above marked as changed is cleared, so the window starts out unmodified.
    pDocRaw->SetModifiedFlag(false);
    connect(pView, &CNewView::caretFiguresChanged, this, [this] { UpdateStatusPanes(); });
    connect(pView, &CNewView::commandRequested, this,
            [this](int nCommand) { ExecuteCommand(nCommand); });
    connect(pView, &CNewView::lineJumpRequested, this, [this] {
        // Queued, so the jump is handled only after the view has returned from emitting the
        // signal.
        QMetaObject::invokeMethod(
            this, [this] { OnLineJump(true); }, Qt::QueuedConnection);
    });
    if (pSeqView)
        connect(pSeqView, &CSeqEditView::textLimitReached, this,
                [this] { statusBar()->showMessage(Text(ui::kSeqTextFull), kStatusNoticeMs); });
    // Must be connected before show(), or the first showing would be missed and the start-up chain
    // would stop.
    connect(pFrame, &CChildFrame::firstShown, this, &CMainFrame::OnFirstShown);
    connect(pFrame, &QObject::destroyed, this, [this] {
        // Queued because the dying window may still be in the list while the signal is sent. When
        // the last one is gone, the idle menus return.
        QMetaObject::invokeMethod(
            this, [this] { ShowMenuBar(!m_pMdiArea->subWindowList().isEmpty()); },
            Qt::QueuedConnection);
    });
    m_frames.push_back(pFrame);
    m_pMdiArea->addSubWindow(pFrame);
    if (kind == WindowKind::Seq) pFrame->setWindowIcon(ApplicationIcon());
    PlaceChild(pFrame);
    ShowMenuBar(true);
    pFrame->show();
    if (kind == WindowKind::Seq) {
        // The place taken over from a replaced window wins over the one stored in the profile.
        const std::optional<WindowPlacement> place =
            m_seqPlacement ? m_seqPlacement : ReadPlacement(m_profile, PlacementKey(kind));
        if (place && place->state == ShowState::Maximized) pFrame->showMaximized();
        // The status bar shows the figures of the text just opened.
        m_windows.SetFocusView(pView);
        pView->UpdateCaretFigures();
    }
    pView->setFocus();
    return pFrame;
}

void CMainFrame::OnFirstShown(CChildFrame* pFrame) {
    if (pFrame->Kind() == WindowKind::Seq) {
        // The main caption: the application title up to its first "】", then
        // the sequence's "-[name]".
        QString main = windowTitle();
        // Cutting here also removes a name appended earlier, so captions do not grow with each new
        // sequence. Without the bracket the whole title is kept.
        const qsizetype nEnd = main.indexOf(QStringLiteral("】"));
        if (nEnd >= 0) main.truncate(nEnd + 1);
        QString own = pFrame->windowTitle();
        // The last "]" is the closing one, as the name may contain others: "X-[a]b.seq]" yields
        // "a]b.seq".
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
        const std::optional<WindowPlacement> stored =
            ReadPlacement(m_profile, PlacementKey(pFrame->Kind()));
        // A data window with no stored placement starts minimised.
        SetWindowState(pFrame->Kind(), stored ? stored->state : ShowState::Minimized);
    }
    // At start-up the counter goes from 0 to 4, and each of the first three showings calls
    // OnFileNew for the next window. A later sequence window raises 9 to 10, passes both tests
    // below and is set back to 9.
    m_windows.SetNextKind(m_windows.NextKind() + 1);
    if (m_windows.NextKind() <= 3) {
        OnFileNew();
        return;
    }
    if (m_windows.NextKind() == 4) FitDefaultSequenceWindow();
    m_windows.SetNextKind(9);
    if (m_windows.SeqFrame()) {
        m_pMdiArea->setActiveSubWindow(m_windows.SeqFrame());
        if (m_windows.SeqView()) m_windows.SeqView()->setFocus();
    }
    // Reached only once the start-up windows are complete. Run is queued, so it starts from the
    // event loop and not inside the showing of a window.
    if (TheDesktopSettings().autoRun.bAutoRun)
        QMetaObject::invokeMethod(
            this, [this] { ExecuteCommand(cmd::Run); }, Qt::QueuedConnection);
}

CChildFrame* CMainFrame::ActiveChild() const {
    // Unlike activeSubWindow, currentSubWindow still names the window while another application is
    // in front.
    return qobject_cast<CChildFrame*>(m_pMdiArea->currentSubWindow());
}

CNewView* CMainFrame::ActiveView() const {
    if (m_windows.FocusView()) return m_windows.FocusView();
    CChildFrame* pFrame = ActiveChild();
    return pFrame ? pFrame->View() : nullptr;
}

bool CMainFrame::CloseAllWindows() {
    // Guarded copies, because closing can destroy frames while the loops below are running.
    std::vector<QPointer<CChildFrame>> frames;
    for (const auto& p : m_frames)
        if (p) frames.push_back(p);
    std::vector<CChildFrame*> unsaved;
    for (const auto& p : frames)
        if (p && p->Doc()->NeedsSavePrompt()) unsaved.push_back(p);
    // Several unsaved windows share one question; a single one uses its document's own prompt.
    if (unsaved.size() > 1) {
        if (!SaveSeveral(unsaved)) return false;
    } else {
        for (const auto& p : frames)
            if (p && !p->Doc()->SaveModified()) return false;
    }
    // Has to happen while the windows still exist and after the last chance to cancel.
    SavePlacements();
    for (const auto& p : frames) {
        if (!p) continue;
        // The save questions are settled by now, so closing must not ask again.
        p->SetDiscardOnClose(true);
        p->AllowClose(true);
        p->close();
    }
    return true;
}

// One question for every window whose changes would be lost: save them all
// (each through its own dialog), none, or go back. False: the program stays.
bool CMainFrame::SaveSeveral(const std::vector<CChildFrame*>& unsaved) {
    // Automatic end is switched off before the question and is not restored here, whatever the
    // answer.
    TheDesktopSettings().autoRun.autoEnd = AutoEndState::Off;
    QStringList names;
    for (CChildFrame* pFrame : unsaved) names << QStringLiteral("  ") + KindName(pFrame->Kind());
    // The values are positions in the button list below, so both must keep the same order.
    enum { kAll, kNone, kCancel };
    const int nChoice = AskChoice(
        this, Format(ui::kSaveSeveralPrompt, names.join(QLatin1Char('\n')).toUtf8().constData()),
        MsgIcon::Question, {Text(ui::kSaveAll), Text(ui::kSaveNone), Text(ui::kCancelChoice)}, kAll,
        kCancel);
    if (nChoice == kNone) return true;
    if (nChoice != kAll) return false;
    for (CChildFrame* pFrame : unsaved) {
        SaveBeforeClose(pFrame);
        // The first save that fails or is cancelled stops the close; windows saved before it stay
        // saved.
        if (!pFrame->Doc()->m_bSaveOk) return false;
    }
    return true;
}

// Tiles the windows that are not minimised: side by side, or one above the other.
void CMainFrame::TileHorizontally(bool bSideBySide) {
    std::vector<QMdiSubWindow*> windows;
    for (QMdiSubWindow* w : m_pMdiArea->subWindowList(QMdiArea::CreationOrder))
        if (w->isVisible() && !w->isMinimized() && w->isEnabled()) windows.push_back(w);
    if (windows.empty()) return;
    // The icons go to the bottom first, since AreaAboveIcons measures from where they stand.
    ArrangeIcons();
    const QRect area = AreaAboveIcons();
    const int n = static_cast<int>(windows.size());
    for (int i = 0; i < n; ++i) {
        windows[i]->showNormal();
        if (bSideBySide) {
            // Computing both edges from the full width spreads the rounding without gaps: 100
            // pixels for 3 windows give edges 0, 33, 66 and 100.
            const int x0 = area.width() * i / n, x1 = area.width() * (i + 1) / n;
            windows[i]->setGeometry(x0, 0, x1 - x0, area.height());
        } else {
            const int y0 = area.height() * i / n, y1 = area.height() * (i + 1) / n;
            windows[i]->setGeometry(0, y0, area.width(), y1 - y0);
        }
    }
}

// Lines the minimised windows up along the bottom of the MDI area, above
// every other window.
void CMainFrame::ArrangeIcons() {
    const QRect area = m_pMdiArea->viewport()->rect();
    int x = 0, y = area.height();
    for (QMdiSubWindow* w : m_pMdiArea->subWindowList(QMdiArea::CreationOrder)) {
        if (!w->isMinimized()) continue;
        const QSize size = w->size();
        // Starts a new row upwards. With a 500 by 300 area and 200 by 30 icons, two stand at y 270
        // and the third goes to x 0, y 240. The test on x keeps an icon wider than the area from
        // leaving an empty row.
        if (x > 0 && x + size.width() > area.width()) {
            x = 0;
            y -= size.height();
        }
        w->move(x, y - size.height());
        w->raise();
        x += size.width();
    }
}

QRect CMainFrame::AreaAboveIcons() const {
    QRect area = m_pMdiArea->viewport()->rect();
    for (const QMdiSubWindow* w : m_pMdiArea->subWindowList())
        if (w->isMinimized() && w->isVisible() && w->geometry().top() < area.bottom())
            area.setBottom(std::max(area.top() + area.height() / 2, w->geometry().top() - 1));
    return area;
}

void CMainFrame::FillWindowList() {
    // Removes only the entries added last time; the fixed items of the menu stay.
    for (QAction* action : m_windowEntries) {
        m_pWindowMenu->removeAction(action);
        action->deleteLater();
    }
    m_windowEntries.clear();
    const QList<QMdiSubWindow*> windows = m_pMdiArea->subWindowList(QMdiArea::CreationOrder);
    if (windows.isEmpty()) return;
    m_windowEntries.push_back(m_pWindowMenu->addSeparator());
    int n = 0;
    for (QMdiSubWindow* w : windows) {
        const QString title = QString(w->windowTitle()).replace('&', QStringLiteral("&&"));
        QAction* action = m_pWindowMenu->addAction(QStringLiteral("&%1 %2").arg(++n).arg(title));
        action->setCheckable(true);
        action->setChecked(w == m_pMdiArea->activeSubWindow());
        // The window may be destroyed before the entry is chosen; the guarded pointer is then null
        // and the click does nothing.
        QPointer<QMdiSubWindow> target = w;
        connect(action, &QAction::triggered, this, [this, target] {
            if (target) ActivateChild(target);
        });
        m_windowEntries.push_back(action);
    }
}

// Chosen from the window list: a minimised window is restored first.
void CMainFrame::ActivateChild(QMdiSubWindow* pWindow) {
    if (pWindow->isMinimized()) pWindow->showNormal();
    m_pMdiArea->setActiveSubWindow(pWindow);
    if (QWidget* view = pWindow->widget()) view->setFocus();
    // Brings the commands in line with the newly active window at once, without waiting for the
    // timer.
    UpdateCommandStates();
}

}  // namespace pelnor
