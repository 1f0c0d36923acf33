// Run, Stop and the user-buttons-only display.
#include <QApplication>
#include <QTimer>
#include <QToolBar>

#include "app/MainFrame.h"
#include "app/PortWaitTurn.h"
#include "app/RunRecorder.h"
#include "comm/PortStop.h"
#include "dialogs/DesktopSettings.h"
#include "doc/ChildFrame.h"
#include "doc/Doc.h"
#include "exec/SeqEngine.h"
#include "res/UiMessages.h"
#include "ui/QtText.h"
#include "ui/UiPrompts.h"

namespace pelnor {

void CMainFrame::OnRun() {
    if (m_pEngine->IsPaused()) {
        m_pEngine->Continue();
        UpdateCommandStates();
        return;
    }
    if (m_pEngine->IsRunning()) return;
    CChildFrame* pSeq = m_windows.SeqFrame();
    if (!m_pRecorder->BeginRun(pSeq ? pSeq->Doc()->PathName() : QString())) return;
    SyncBreakpoints();
    m_pEngine->SetSettings(TheDesktopSettings().engine);
    m_pEngine->OnRun();
    if (!m_pEngine->IsRunning()) m_pRecorder->EndRun();
    UpdateCommandStates();
}

void CMainFrame::OnStop() {
    // A paused run is being looked at: a key pressed by habit must not end it.
    if (m_pEngine->IsPaused()) {
        enum { kStop, kKeep };
        if (AskChoice(this, Text(ui::kStopPausedPrompt), MsgIcon::Question,
                      {Text(ui::kStopRun), Text(ui::kKeepPaused)}, kKeep, kKeep) != kStop)
            return;
    }
    // A network port's close does not wait on its far end, and an OPEN
    // under way (the Stop came in its turn) gives up at once.
    RequestPortStop();
    if (m_bStopAwaited) return;
    m_bStopAwaited = true;
    OutsidePortWait([this] {
        m_bStopAwaited = false;
        StopRun();
    });
}

void CMainFrame::StopRun() {
    m_pEngine->OnStop();
    UpdateCommandStates();
}

void CMainFrame::OutsidePortWait(std::function<void()> fn) {
    if (m_pPortWaitTurn->InTurn())
        AfterStatement(std::move(fn));
    else
        fn();
}

void CMainFrame::AfterStatement(std::function<void()> fn) {
    if (!m_pEngine->IsInTick()) {
        fn();
        return;
    }
    // Looked at again from the event loop; the OPEN ends within a slice of
    // its wait once the port's stop is asked for.
    constexpr int kLookAgainMs = 1;
    QTimer::singleShot(kLookAgainMs, this,
                       [this, fn = std::move(fn)]() mutable { AfterStatement(std::move(fn)); });
}

// The signal's handler has asked the port to stop already (comm/PortStop.h).
void CMainFrame::EndBySignal() {
    OutsidePortWait([this] {
        m_pEngine->OnStop();  // the port closes: a pty link goes, the journal is closed
        for (const auto& p : m_frames) {
            if (!p) continue;
            p->Doc()->WriteRescueCopy();
            p->Doc()->SetModifiedFlag(false);  // the data windows' texts are not asked for
        }
        m_bClosing = true;
        close();
        QApplication::quit();
    });
}

void CMainFrame::EnterUserButtonMode() {
    if (!TheDesktopSettings().bUserB) return;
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
    if (TheDesktopSettings().bUserB && isMinimized()) showNormal();  // the tool bar stays floating
}

}  // namespace pelnor
