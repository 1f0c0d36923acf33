// The main frame as the engine's host (timers, clocks, the sequence view,
// compile progress, window states, message boxes), as its dispatcher to the
// GUI thread and as the sink of the communication-information window.
#include <QMdiArea>
#include <QTime>
#include <QTimer>
#include <chrono>

#include "app/MainFrame.h"
#include "app/RunRecorder.h"
#include "comm/CommDlg.h"
#include "dialogs/CommInfoDlg.h"
#include "dialogs/CompileProgressDlg.h"
#include "doc/ChildFrame.h"
#include "exec/SeqEngine.h"
#include "ui/QtText.h"
#include "ui/UiPrompts.h"

namespace pelnor {

// Carries the engine's requests over to Qt: numbered one-shot timers whose expiry calls OnTimer
// with the same number, clock readings, the compile progress dialog, window states and message
// boxes. A timer is made on the first request for its number and restarted on later ones, so a
// number has one pending wait at most. OnRunStateChanged passes a run's start or end on to the
// timeline, the tool bar mode, the recorder and the command states. Post and PostCloseRequest
// queue their work on the frame's event loop and return before it is done.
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
    // The stopped timer stays in the map for SetTimer to start again; a number that was never set
    // is ignored.
    auto it = m_timers.find(nId);
    if (it != m_timers.end()) it->second->stop();
}

int64_t CMainFrame::MonotonicMicros() {
    using namespace std::chrono;
    // The steady clock does not follow changes of the system time, so only differences between two
    // readings mean anything.
    return duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count();
}

TimeOfDay CMainFrame::LocalTime() {
    const QTime now = QTime::currentTime();
    return {now.hour(), now.minute(), now.second()};
}

ICompileProgress* CMainFrame::CreateCompileProgress() {
    return new CCompileProgressDlg(this);
}

void CMainFrame::DestroyCompileProgress(ICompileProgress* pProgress) {
    // The cast is unchecked: pProgress must come from CreateCompileProgress. Null is harmless to
    // delete.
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

void CMainFrame::OnRunStateChanged(bool bRunning) {
    FeedTimeline(bRunning);
    if (bRunning)
        EnterUserButtonMode();
    else
        LeaveUserButtonMode();
    // The recorder is made together with the document menus, hence the null test.
    if (!bRunning && m_pRecorder) m_pRecorder->EndRun();
    UpdateCommandStates();
    emit runStateChanged(bRunning);
}

void CMainFrame::OnUserButtonsChanged() {
    UpdateUserButtonTips();
    UpdateCommandStates();
}

void CMainFrame::PostCloseRequest() {
    // Queued even when called on the GUI thread, so the caller's stack unwinds before the window
    // closes. m_bClosing is set in the same step, just ahead of close().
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
    // Without an engine or its CCommDlg there are no queue sizes to read, and 2048 is shown for
    // both.
    CCommDlg* pComm = m_pEngine ? m_pEngine->CommDlg() : nullptr;
    m_pCommInfoDlg->ShowSettings(settings, pComm ? pComm->m_dwInQueue : 2048,
                                 pComm ? pComm->m_dwOutQueue : 2048);
}

void CMainFrame::ShowModemLamps(uint32_t dwModemStatus) {
    m_pCommInfoDlg->ShowModemLamps(dwModemStatus);
}

}  // namespace pelnor
