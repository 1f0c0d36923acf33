// The engine: construction, Run and Stop, the tick and its scheduling, the
// dispatch and the shared failure procedures.
#include "exec/SeqEngine.h"

#include <sys/prctl.h>
#include <time.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "comm/CommDlg.h"
#include "comm/ErrorCodes.h"
#include "comm/PortStop.h"
#include "res/RunMessages.h"
#include "seq/Opcodes.h"

namespace pelnor {

namespace {

constexpr int64_t kMaxLagMicros = 20000;  // further behind, the schedule starts afresh
constexpr int kMaxCatchUpTicks = 20;      // due ticks run in one call of the timer at most
constexpr int kSpeedSpinPolls = 1000;     // a new receive is polled at most this often in its wait

}  // namespace

// The dispatch: one row per handler, naming the opcode or the opcode range
// (first and last) it runs. Every statement but the comment and the label,
// which the tick steps over, has exactly one row; an opcode without one is a
// program error.
struct CSeqEngine::DispatchTable {
    struct Row {
        int nFirst, nLast;
        Handler handler;
    };
    static constexpr Row kRows[] = {
        {op::PORT, op::XOFF_CHAR, &CSeqEngine::DoPortSetting},
        {op::OPEN, op::OPEN, &CSeqEngine::DoOpen},
        {op::CLOSE, op::CLOSE, &CSeqEngine::DoClose},
        {op::DTR_ON, op::RTS_OFF, &CSeqEngine::DoLineControl},
        {op::ERR_CLR, op::ERR_CLR, &CSeqEngine::DoErrClr},
        {op::COMMERR_CLR, op::COMMERR_CLR, &CSeqEngine::DoCommErrClr},
        {op::LOG_COMMENT, op::LOG_COMMENT, &CSeqEngine::DoLogComment},
        {op::END, op::END, &CSeqEngine::DoEnd},
        {op::GOTO, op::GOTO, &CSeqEngine::DoGoto},
        {op::CALL, op::CALL, &CSeqEngine::DoCall},
        {op::RET, op::RET, &CSeqEngine::DoRet},
        {op::LOOP, op::LOOP, &CSeqEngine::DoLoop},
        {op::LOOP_END, op::LOOP_END, &CSeqEngine::DoLoopEnd},
        {op::LOOP_STOP, op::LOOP_STOP, &CSeqEngine::DoLoopStop},
        {op::STACK_CLR, op::STACK_CLR, &CSeqEngine::DoStackClr},
        {op::EXEC, op::EXEC, &CSeqEngine::DoExec},
        {op::DELFILE, op::DELFILE, &CSeqEngine::DoDelFile},
        {op::MBOX_YN, op::MBOX_YN, &CSeqEngine::DoMboxYn},
        {op::MBOX, op::MBOX, &CSeqEngine::DoMbox},
        {op::SPEED_ON, op::SPEED_OFF, &CSeqEngine::DoSpeed},
        {op::INT_RV, op::INT_RV, &CSeqEngine::DoIntRv},
        {op::INT_B1, op::INT_B9, &CSeqEngine::DoIntButton},
        {op::INT_COMMERR, op::INT_COMMERR, &CSeqEngine::DoIntCommErr},
        {op::INT_T1, op::INT_T9, &CSeqEngine::DoIntTimer},
        {op::SLEEP, op::SLEEP, &CSeqEngine::DoSleep},
        {op::STX_CHAR, op::NAK_CHAR, &CSeqEngine::DoCtrlChar},
        {op::RBCC1, op::SBCC_XOR, &CSeqEngine::DoBccSetting},
        {op::TIME_OUT, op::TIME_OUT, &CSeqEngine::DoTimeOut},
        {op::RBUFF_CLR, op::RBUFF_CLR, &CSeqEngine::DoRbuffClr},
        {op::RBUFF_FILE, op::RBUFF_FILE, &CSeqEngine::DoRbuffFile},
        {op::SBUFF_CLR, op::SBUFF_CLR, &CSeqEngine::DoSbuffClr},
        {op::SBUFF_FILE, op::SBUFF_FILE, &CSeqEngine::DoSbuffFile},
        {op::RECETF, op::RECE_CTRL, &CSeqEngine::DoReceive},
        {op::SENDF, op::SENDF, &CSeqEngine::DoSendF},
        {op::SENDS, op::SENDS, &CSeqEngine::DoSendS},
        {op::SENDX, op::SENDX, &CSeqEngine::DoSendX},
        {op::SENDR, op::SENDR, &CSeqEngine::DoSendR},
        {op::SEND_STX, op::SEND_NAK, &CSeqEngine::DoSendCtrl},
        {op::SEND_BCC, op::SEND_BCC, &CSeqEngine::DoSendBcc},
        {op::IF_RECES, op::IF_LOOP, &CSeqEngine::DoCondition},
        {op::WIN_SEQ, op::WIN_TILE, &CSeqEngine::DoWindow},
    };
    static constexpr int kOpcodes = 1000;

    Handler h[kOpcodes] = {};
    DispatchTable() {
        for (const Row& row : kRows)
            for (int nOp = row.nFirst; nOp <= row.nLast; ++nOp) h[nOp] = row.handler;
    }
};

std::vector<CSeqEngine::OpcodeRange> CSeqEngine::DispatchRanges() {
    std::vector<OpcodeRange> ranges;
    for (const DispatchTable::Row& row : DispatchTable::kRows)
        ranges.push_back({row.nFirst, row.nLast});
    return ranges;
}

// The wait is short and its end matters: the thread's timer slack (50 us by
// default) is narrowed for it, so that a tick catching up loses little.
void IExecHost::SleepMicros(int64_t nMicros) {
    if (nMicros <= 0) return;
    const int nSlack = prctl(PR_GET_TIMERSLACK);
    prctl(PR_SET_TIMERSLACK, 1000UL);  // nanoseconds
    timespec wait{static_cast<time_t>(nMicros / 1000000),
                  static_cast<long>(nMicros % 1000000 * 1000)};
    while (clock_nanosleep(CLOCK_MONOTONIC, 0, &wait, &wait) == EINTR) {
    }
    if (nSlack > 0) prctl(PR_SET_TIMERSLACK, static_cast<unsigned long>(nSlack));
}

CSeqEngine::CSeqEngine(IExecHost& host, IUiDispatcher& ui, const CPortMap& ports,
                       ICommInfoSink* pCommInfo)
    : m_host(host), m_ui(ui), m_ports(ports), m_pCommInfo(pCommInfo) {
    m_debugger.SetStateSource([this] { return BreakStateNow(); });
}

CSeqEngine::~CSeqEngine() {
    m_pCommDlg.reset();
    ReapChildren();
}

CMonitorText& CSeqEngine::Monitor(WindowKind kind) {
    switch (kind) {
        case WindowKind::Send:
            return m_sendMonitor;
        case WindowKind::Recv:
            return m_recvMonitor;
        default:
            return m_logMonitor;
    }
}

bool CSeqEngine::IsUserButtonOn(int n) const {
    return n >= 1 && n <= kUserButtons && m_bUserButtonOn[n - 1] != 0;
}

const char* CSeqEngine::UserButtonLabel(int n) const {
    return n >= 1 && n <= kUserButtons ? m_szUserButtonLabel[n - 1] : "";
}

// A fresh state by assignment: the buffers come zeroed from the allocator
// instead of being cleared byte by byte.
void CSeqEngine::ResetRunState() {
    static_cast<RunState&>(*this) = RunState{};
}

// ---- Run and Stop --------------------------------------------------------------

bool CSeqEngine::OnRun() {
    if (m_bRunning) return false;
    ISequenceView& view = m_host.SequenceView();
    view.SetReadOnly(true);
    CSeqCompiler compiler(m_program, view, m_host);
    bool bOk = compiler.CompileLines() && compiler.CompileLabels();
    // The records and their constants stand until the text changes.
    const uint64_t nRevision = view.Revision();
    if (bOk && (nRevision == 0 || nRevision != m_program.m_nRevision)) {
        ICompileProgress* pProgress = m_settings.bComp ? m_host.CreateCompileProgress() : nullptr;
        bOk = compiler.CompileCode(pProgress);
        if (pProgress) m_host.DestroyCompileProgress(pProgress);
    }
    if (!bOk) {
        view.SetReadOnly(false);
        AutoRun().Cancel();
        return false;
    }
    m_pCommDlg.reset();
    ClearPortStop();  // a stop of the run before belongs to that run
    m_pCommDlg = std::make_unique<CCommDlg>(m_ports, m_ui, m_pCommInfo);
    m_pCommDlg->SetSourceOfSends([this] { return m_nPC; },
                                 [this](int n) { return std::string(m_program.Constant(n, 0)); });
    m_pCommDlg->SetClock([this] { return m_host.MonotonicMicros() - m_nStoodStillMicros; });
    ResetRunState();
    m_debugger.Reset();
    m_timerBook.Clear();
    m_bFatalPending = false;
    m_nStoodStillMicros = 0;
    m_bRunning = 1;
    m_bFatalError = false;
    m_dwPortFailure = 0;
    m_bPortFailedToOpen = false;
    m_sendJob = SendJob{};
    m_host.OnRunStateChanged(true);
    UpdateUserButtons();
    m_nNextTickDue = m_host.MonotonicMicros() + kTickMicros;
    m_nLastStatementAt = m_nNextTickDue - kTickMicros - kMinStatementGapMicros;
    m_bTickWanted = false;
    m_bParked = false;
    SetTimer(kTimerTick, 1);
    return true;
}

void CSeqEngine::OnStop() {
    KillTick();
    for (uint32_t id = kTimerInterval1; id <= kTimerInterval9; ++id) KillTimer(id);
    KillTimer(kTimerSleep);
    if (m_nRecvTimer != 0) {
        KillTimer(m_nRecvTimer);
        m_nRecvTimer = 0;
    }
    m_host.SequenceView().SetReadOnly(false);
    const bool bWasRunning = m_bRunning != 0;
    const bool bWasPaused = m_debugger.IsPaused();
    m_bRunning = 0;
    m_debugger.Reset();
    m_timerBook.Clear();
    m_bFatalPending = false;
    if (bWasPaused) m_host.OnPauseChanged(false);
    UpdateUserButtons();
    // A hang-up the watch thread saw whose notice has not arrived yet still counts.
    if (m_pCommDlg && m_pCommDlg->LineFailure() && !m_dwPortFailure)
        m_dwPortFailure = m_pCommDlg->LineFailure();
    m_sendJob.bActive = m_sendJob.bWriting = false;
    m_pRecvCopy.reset();  // every poll flushed its bytes: nothing is left to tell
    m_pCommDlg.reset();
    std::memset(m_szUserButtonLabel, 0, sizeof m_szUserButtonLabel);
    ReapChildren();
    if (bWasRunning) m_host.OnRunStateChanged(false);
    AutoRunState& autoRun = AutoRun();
    if (autoRun.bAutoRun && autoRun.autoEnd == AutoEndState::EndReached) {
        autoRun.autoEnd = AutoEndState::Armed;
        m_host.PostCloseRequest();
        return;
    }
    autoRun.Cancel();
}

// ---- Timers and the tick -------------------------------------------------------

void CSeqEngine::SetTimer(uint32_t nId, uint32_t nMs) {
    if (nId != kTimerTick)
        m_timerBook.Armed(nId, m_host.MonotonicMicros(), nMs, nMs == kTimerForever);
    m_host.SetTimer(nId, nMs);
}
void CSeqEngine::KillTimer(uint32_t nId) {
    if (nId != kTimerTick) m_timerBook.Killed(nId);
    m_host.KillTimer(nId);
}

void CSeqEngine::ArmTick() {
    m_bTickWanted = true;
    m_bParked = false;
    if (!m_bInTicks) ScheduleTick();
}

// The statement running cannot progress before an event: a receive waits for
// data or its time-out, SLEEP( for its timer or an interrupt, a write for room
// on the line or its bound. The host is told when the next tick is due (never,
// or nWithinMs); the port's line events, the executor's own timers and the
// interrupts (buttons, interval timers) wake the run before that.
void CSeqEngine::Park(uint32_t nWithinMs) {
    m_bTickWanted = false;
    m_bParked = true;
    SetTimer(kTimerTick, nWithinMs);
}

// A write the line holds off: the run sleeps until the device can take more
// (EV_TXEMPTY), a modem line changes (EV_CTS, EV_DSR) or nWithinMs pass. A
// device that offers nothing to wait on is looked at again at the next tick.
void CSeqEngine::ParkForWrite(uint32_t nWithinMs) {
    if (m_pCommDlg && m_pCommDlg->NotifyWhenWritable())
        Park(nWithinMs);
    else
        ArmTick();
}

// A send the line has not taken all of: in speed mode, one that was still
// going out when the tick's yield came goes on at the next tick at once, after
// the event loop had its turn; any other waits for room, parked.
void CSeqEngine::AwaitRoomOnLine() {
    if (m_bSpeed && m_host.MonotonicMicros() >= m_nYieldAt)
        ArmTick();
    else
        ParkForWrite(kHeldWriteLookMs);
}

// Ends a park: the tick grid goes on from the first grid time not before now,
// as it would have had every tick of the wait run, so no missed tick is made up.
void CSeqEngine::Unpark() {
    if (!m_bParked) return;
    m_bParked = false;
    const int64_t nNow = m_host.MonotonicMicros();
    if (nNow > m_nNextTickDue)
        m_nNextTickDue += (nNow - m_nNextTickDue + kTickMicros - 1) / kTickMicros * kTickMicros;
}

bool CSeqEngine::WaitsForLineEvent() const {
    return m_bParked && op::IsReceive(m_nOpcode);
}

void CSeqEngine::WakeParked() {
    if (!m_bParked || !m_bRunning) return;
    Unpark();
    ArmTick();
}

void CSeqEngine::KillTick() {
    m_bTickWanted = false;
    m_bParked = false;
    KillTimer(kTimerTick);
}

// Arms timer 512 for the next due tick, so that ticks keep a 1 ms grid of the
// monotonic clock however late the host's timer fires.
void CSeqEngine::ScheduleTick() {
    if (m_debugger.IsPaused()) return;
    const int64_t nNow = m_host.MonotonicMicros();
    if (nNow - m_nNextTickDue > kMaxLagMicros) m_nNextTickDue = nNow;
    const int64_t nDelay = m_nNextTickDue - nNow;
    const uint32_t nMs = nDelay <= 0 ? 0 : static_cast<uint32_t>((nDelay + 999) / 1000);
    SetTimer(kTimerTick, nMs);
}

void CSeqEngine::OnTimer(uint32_t nId) {
    KillTimer(nId);
    if (!m_bRunning) return;
    if (nId >= kTimerInterval1 && nId <= kTimerInterval9) {
        InterruptOp(op::TimerInterrupt(static_cast<int>(nId - kTimerInterval1) + 1));
        return;
    }
    if (nId == m_nRecvTimer && nId != 0) {
        m_nRecvTimer = 0;
        RunTicks(false, false);
    } else if (nId == kTimerSleep) {
        RunTicks(true, false);
    } else {
        RunTicks(false, true);
    }
}

// Runs one tick and, when woken by the tick timer and behind the clock,
// further due ticks at once (each statement still waits out the minimum gap);
// then arms the tick once if it is wanted.
void CSeqEngine::RunTicks(bool bSleepEnded, bool bFromTickTimer) {
    // A message box inside a tick: no tick starts meanwhile; none while paused.
    if (m_bInTicks || m_debugger.IsPaused()) return;
    Unpark();
    m_bInTicks = true;
    for (int n = 0;; ++n) {
        m_bTickWanted = false;
        Tick(bSleepEnded);
        bSleepEnded = false;
        if (!m_bTickWanted || !m_bRunning || !bFromTickTimer) break;
        m_nNextTickDue += kTickMicros;
        // A stop asked for (Stop in an OPEN's turn, --limit, a signal) is the host's next step.
        if (m_bSpeed || n + 1 >= kMaxCatchUpTicks || PortStopRequested()) break;
        if (m_host.MonotonicMicros() < m_nNextTickDue) break;
    }
    FlushHeldSends();
    m_bInTicks = false;
    if (m_bTickWanted && m_bRunning) ScheduleTick();
}

// Speed mode holds short sends back to write them together (CCommDlg::
// HoldBehind); no tick ends with bytes held. A line too full to take them
// all wakes the run when it has room, as a send it holds off does, and the
// next tick writes the rest. A flush that failed is reported as a failed
// send would be: the log's write error, and the port's failure.
void CSeqEngine::FlushHeldSends() {
    if (!m_pCommDlg) return;
    if (!m_pCommDlg->FlushBehind() && m_bParked && !m_pCommDlg->NotifyWhenWritable())
        Park(kHeldWriteLookMs);
    if (const uint32_t dwError = m_pCommDlg->TakeBehindFailure()) {
        LogLine(FormatText(runmsg::kWriteError, static_cast<int>(dwError)));
        NotePortFailure(dwError);
    }
}

bool CSeqEngine::LineExists(int nLine) const {
    return nLine >= 0 && nLine + 1 < kLineStartEntries && m_program.m_pLineStart[nLine + 1] != 0;
}

void CSeqEngine::Tick(bool bSleepEnded) {
    KillTick();
    m_nYieldAt = m_host.MonotonicMicros() + kSpeedYieldMicros;
    if (m_sendJob.bActive) {
        if (ContinueSend()) {  // a send the line holds off waits as a receive does
            AwaitRoomOnLine();
            return;
        }
        StepToNextLine();  // the held send ended
    }
    if (!m_bRunning) return;
    // In speed mode a receive that was woken goes on reading as it does after
    // its set-up, rather than taking each further piece through the watch thread.
    const bool bSpin = m_bSpeed && op::IsReceive(m_nOpcode);
    if (bSpin ? !SpinOnReceive() : PollReceive() == 1) {
        if (!Halted()) Park();
        return;
    }
    if (Halted()) return;
    for (uint32_t nStatements = 1;; ++nStatements) {
        const int nCode = InterruptOp(-1);
        int nTaken = -1;
        if (nCode >= 0) {
            KillTimer(kTimerSleep);
            if (m_nVector[nCode] == -1) {
                ArmTick();
                return;
            }
            if (CallStackOp(m_nPC) == -1) return;
            m_nPC = m_nVector[nCode];
            m_bInInterrupt = 1;
            m_nVector[nCode] = -1;
            nTaken = nCode;
        } else if (m_nOpcode == op::SLEEP && !bSleepEnded) {
            Park();
            return;
        }
        const int nFrom = m_nPC;
        while (LineExists(m_nPC)) {
            const int nOp = m_program.m_pSeqCode[static_cast<size_t>(m_nPC)].nWord[0];
            if (!op::IsSteppedOver(nOp)) break;
            StepToNextLine();
        }
        if (!m_bSpeed) KeepStatementGap();
        if (m_debugger.AtStatement(nFrom, m_nPC, m_nCallDepth, nTaken)) {
            PauseAt(m_debugger.Reason(), m_nPC, m_nPC);
            return;
        }
        ShowRunningLine();
        // Taken after the trace saw the statement: the next one, waited for from
        // here, is seen at least the gap later however late this one was seen.
        if (!m_bSpeed) m_nLastStatementAt = m_host.MonotonicMicros();
        if (Execute() == Flow::EndTick && !SpinOnReceive()) return;
        if (Halted() || m_nPC == -1) return;
        if (!m_bSpeed) {
            ArmTick();
            return;
        }
        if (PollReceive() == 1) {
            ArmTick();
            return;
        }
        if (Halted()) return;
        bSleepEnded = false;
        if ((nStatements & 1023) == 0 && m_host.MonotonicMicros() >= m_nYieldAt) {
            ArmTick();  // speed mode: let Stop and line events in
            return;
        }
    }
}

// Speed mode: a receive that has just been set up, or that data woke, waits
// on the port for a short while before the tick ends, so that an answer
// arriving within that time is taken without waiting for the line event to
// travel to this thread. No wait goes past the tick's yield: a loop of
// receives of data that keeps coming hands back control as any loop does.
// True when the receive ended meanwhile and the tick goes on with the next
// statement. The wait sleeps in the kernel and polls only when data came, so
// a copy file that cannot be opened is logged once per arrival, not per spin.
bool CSeqEngine::SpinOnReceive() {
    if (!m_bSpeed || Halted() || !op::IsReceive(m_nOpcode)) return false;
    int64_t nEnd = std::min(m_host.MonotonicMicros() + kSpeedSpinMicros, m_nYieldAt);
    // Bounded also by count, for a line that reports ready and yields nothing.
    for (int nPoll = 0; nPoll < kSpeedSpinPolls; ++nPoll) {
        const int32_t nCountBefore = m_nRecvCount;
        if (PollReceive() == 0) {
            if (Halted()) return false;
            KillTick();  // the set-up asked for a tick; this one goes on instead
            return true;
        }
        const int64_t nNow = m_host.MonotonicMicros();
        // Data that keeps coming is read here as it comes, up to the yield,
        // not each piece through the watch thread.
        if (m_nRecvCount != nCountBefore) nEnd = std::min(nNow + kSpeedSpinMicros, m_nYieldAt);
        const int64_t nLeft = nEnd - nNow;
        // Sleeps in the kernel until data arrives: nothing is read in vain.
        if (nLeft <= 0 || !m_pCommDlg ||
            !m_pCommDlg->WaitForInput(std::min(nLeft, kSpeedSpinMicros)))
            return false;
    }
    return false;
}

// A timer that fired late lets due ticks run back to back to keep the grid;
// the statements of those ticks still start no closer than the minimum gap:
// the tick waits out the rest of it (less than a tick) before its statement.
void CSeqEngine::KeepStatementGap() {
    const int64_t nEarliest = m_nLastStatementAt + kMinStatementGapMicros;
    const int64_t nNow = m_host.MonotonicMicros();
    if (nNow < nEarliest) m_host.SleepMicros(nEarliest - nNow);
}

void CSeqEngine::ShowRunningLine() {
    if (!m_bShowLine) return;
    ISequenceView& view = m_host.SequenceView();
    if (LineExists(m_nPC)) {
        const int32_t* pStart = m_program.m_pLineStart.data();
        const int nEnd = m_settings.bLine ? pStart[m_nPC + 1] - 1 - pStart[m_nPC] : 0;
        view.SetSelection(TextPos{m_nPC, 0}, TextPos{m_nPC, std::max(nEnd, 0)},
                          m_settings.bRunLine);
    } else {
        const TextPos end{std::max(m_nPC - 1, 0), 1 << 20};
        view.SetSelection(end, end, m_settings.bRunLine);
    }
}

CSeqEngine::Flow CSeqEngine::Execute() {
    static const DispatchTable table;
    m_nOpcode =
        LineExists(m_nPC) ? m_program.m_pSeqCode[static_cast<size_t>(m_nPC)].nWord[0] : op::END;
    if (m_nOpcode < 0 || m_nOpcode >= DispatchTable::kOpcodes || table.h[m_nOpcode] == nullptr)
        return FatalError(runmsg::kProgramErrorLog.cp932, runmsg::kProgramErrorBox.cp932);
    static const SEQ_CODE kEndRecord = {{op::END}};
    const SEQ_CODE& code =
        LineExists(m_nPC) ? m_program.m_pSeqCode[static_cast<size_t>(m_nPC)] : kEndRecord;
    const Handler handler = table.h[m_nOpcode];
    switch ((this->*handler)(code)) {
        case Flow::Next:
            StepToNextLine();
            return Flow::Next;
        case Flow::NextEndTick:
            StepToNextLine();
            return Flow::EndTick;
        case Flow::Jump:
            return Flow::Next;
        case Flow::EndTick:
            break;
    }
    return Flow::EndTick;
}

// ---- Shared procedures -----------------------------------------------------------

CSeqEngine::Flow CSeqEngine::FatalError(std::string_view logCp932, std::string_view messageCp932) {
    if (m_debugger.StopOnFatalError() && m_bRunning && !m_debugger.IsPaused()) {
        // The run ends when it is told to go on; until then its state can be read.
        LogLine(logCp932);
        m_host.MessageBox(messageCp932, MsgIcon::Stop, MsgButtons::Ok);
        m_bFatalPending = true;
        PauseAt(PauseReason::FatalError, m_debugger.CurrentLine(), -1);
        return Flow::EndTick;
    }
    AutoRun().Cancel();
    OnStop();
    m_bFatalError = true;
    LogLine(logCp932);
    m_host.MessageBox(messageCp932, MsgIcon::Stop, MsgButtons::Ok);
    return Flow::EndTick;
}

void CSeqEngine::LogLine(std::string_view textCp932) {
    WriteMonitorText(m_logMonitor, textCp932);
}

uint32_t CSeqEngine::PortFailure() const {
    if (m_dwPortFailure) return m_dwPortFailure;
    return m_pCommDlg ? m_pCommDlg->LineFailure() : 0;
}

void CSeqEngine::NotePortFailure(uint32_t dwError) {
    if (!m_dwPortFailure && IsPortFailure(dwError)) m_dwPortFailure = dwError;
}

uint32_t CSeqEngine::CommError() const {
    return m_pCommDlg ? m_pCommDlg->LastError() : 0;
}

}  // namespace pelnor
