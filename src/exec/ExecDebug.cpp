// The debugger's side of the engine: pausing and going on, the step commands
// and the run-state view.
#include "comm/CommDlg.h"
#include "exec/SeqEngine.h"
#include "seq/Opcodes.h"

namespace pelnor {

namespace {

// Tells the opcodes that keep the run inside one statement over many ticks. Pause() uses it to
// choose where to stop, View() to report a waiting run.
bool IsWait(int nOpcode) {
    return op::IsReceive(nOpcode) || nOpcode == op::SLEEP;
}

}  // namespace

// Stops the run: no tick, the sequence's timers off the clock. nResumeLine >= 0:
// stopped before that statement, none runs.
void CSeqEngine::PauseAt(PauseReason reason, int nLine, int nResumeLine) {
    m_debugger.EnterPause(reason, nLine, nResumeLine);
    // The opcode of the statement before would otherwise still count as a wait, in View() and for
    // received data in OnCommNotify(). With -1 it is kept, because that wait goes on after the
    // pause.
    if (nResumeLine >= 0) m_nOpcode = op::EMPTY;
    KillTick();
    // One clock reading serves both the freeze and the stood-still time that GoOn() adds up later.
    m_nPausedAtMicros = m_host.MonotonicMicros();
    m_timerBook.Freeze(m_nPausedAtMicros, [this](uint32_t nId) { m_host.KillTimer(nId); });
    m_host.OnPauseChanged(true);
}

void CSeqEngine::Pause() {
    if (!m_bRunning || m_debugger.IsPaused()) return;
    // A wait is stopped in the middle: its own line is shown and no resume line is given, so it
    // continues rather than starts again.
    if (IsWait(m_nOpcode)) {
        PauseAt(PauseReason::User, m_debugger.CurrentLine(), -1);
        return;
    }
    int nLine = m_nPC;
    while (LineExists(nLine) &&
           op::IsSteppedOver(m_program.m_pSeqCode[static_cast<size_t>(nLine)].nWord[0]))
        ++nLine;
    PauseAt(PauseReason::User, nLine, nLine);
}

// Goes on from a pause with the debugger's command; after a fatal error the run ends.
template <class Command>
void CSeqEngine::GoOn(Command command) {
    if (!m_bRunning || !m_debugger.IsPaused()) return;
    // After a fatal error each command only ends the run: the command is not called and the frozen
    // timers are not armed again here.
    if (m_bFatalPending) {
        m_bFatalPending = false;
        AutoRun().Cancel();
        OnStop();
        m_bFatalError = true;
        return;
    }
    command();
    const int64_t nNow = m_host.MonotonicMicros();
    // A pause from 5,000,000 to 8,000,000 microseconds adds 3,000,000. The total grows only when
    // time stands still, in step with how Thaw() sets the timers.
    if (m_debugger.TimeStandsStill()) m_nStoodStillMicros += nNow - m_nPausedAtMicros;
    m_timerBook.Thaw(nNow, m_debugger.TimeStandsStill(),
                     [this](uint32_t nId, uint32_t nMs) { m_host.SetTimer(nId, nMs); });
    m_host.OnPauseChanged(false);
    // The tick due before the pause is given up, and a full tick period starts now.
    m_nNextTickDue = nNow + kTickMicros;
    ArmTick();
}

void CSeqEngine::Continue() {
    GoOn([this] { m_debugger.Continue(); });
}
void CSeqEngine::StepInto() {
    GoOn([this] { m_debugger.StepInto(); });
}
void CSeqEngine::StepOver() {
    GoOn([this] { m_debugger.StepOver(m_nCallDepth); });
}
void CSeqEngine::StepOut() {
    GoOn([this] { m_debugger.StepOut(m_nCallDepth); });
}
void CSeqEngine::RunToLine(int nLine) {
    GoOn([this, nLine] { m_debugger.RunToLine(nLine); });
}

BreakState CSeqEngine::BreakStateNow() {
    BreakState state;
    state.recv = std::span<const uint8_t>(m_pRecvBuf.data(), static_cast<size_t>(m_nRecvLen));
    uint32_t dwLines = 0;
    if (m_pCommDlg && m_pCommDlg->IsOpen() && m_pCommDlg->GetModemStatus(dwLines) == 0)
        state.nModemLines = static_cast<int32_t>(dwLines);
    return state;
}

RunStateView CSeqEngine::View() {
    RunStateView v;
    v.bRunning = m_bRunning != 0;
    v.bPaused = m_debugger.IsPaused();
    v.reason = m_debugger.Reason();
    v.nInterruptTaken = m_debugger.InterruptTaken();
    v.nCurrentLine = m_debugger.CurrentLine();
    v.nHits = m_debugger.HitsAt(v.nCurrentLine);
    v.bWaiting = v.bRunning && IsWait(m_nOpcode);
    for (int i = 0; i < m_nCallDepth; ++i) {
        const int nReturn = m_pCallStack[static_cast<size_t>(i)];
        // A CALL( pushes the line after it; an interrupt the statement it came before.
        const bool bCall =
            LineExists(nReturn - 1) &&
            m_program.m_pSeqCode[static_cast<size_t>(nReturn - 1)].nWord[0] == op::CALL;
        v.calls.push_back({nReturn, bCall ? nReturn - 1 : nReturn, !bCall});
    }
    for (int i = 0; i < m_nLoopDepth; ++i) {
        const int nLoop = m_pLoopStack[static_cast<size_t>(i)];
        const SEQ_CODE& record = m_program.m_pSeqCode[static_cast<size_t>(nLoop)];
        v.loops.push_back({nLoop, record.nWord[1], record.nWord[2]});
    }
    v.bInterruptsMasked = m_bInInterrupt != 0;
    for (int nCode = 0; nCode < kInterruptCodes; ++nCode)
        if (m_nVector[nCode] != -1) v.bound.push_back({nCode, m_nVector[nCode]});
    v.pending.assign(m_nPendingQueue, m_nPendingQueue + m_nPending);
    const int64_t nNow = m_host.MonotonicMicros();
    auto addTimer = [&](uint32_t nId) {
        const int64_t nLeft = m_timerBook.Remaining(nId, nNow, m_debugger.TimeStandsStill());
        if (nLeft >= 0) v.timers.push_back({nId, nLeft});
    };
    for (uint32_t nId = kTimerInterval1; nId <= kTimerInterval9; ++nId) addTimer(nId);
    addTimer(kTimerSleep);
    addTimer(kTimerRecvTimeOut);
    v.dwError = CommError();
    v.dwLineErrors = m_dwCommErrors;
    v.recv = std::span<const uint8_t>(m_pRecvBuf.data(), static_cast<size_t>(m_nRecvLen));
    v.nLastRecvCount = m_nRecvCount;
    v.send = std::span<const uint8_t>(m_pSendBuf.data(), static_cast<size_t>(m_nSendLen));
    uint32_t dwLines = 0;
    if (m_pCommDlg && m_pCommDlg->IsOpen() && m_pCommDlg->GetModemStatus(dwLines) == 0)
        v.nModemLines = static_cast<int32_t>(dwLines);
    return v;
}

}  // namespace pelnor
