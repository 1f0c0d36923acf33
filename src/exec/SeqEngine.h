// The executor: the run state, Run and Stop, the timer-driven tick and the
// statement handlers. Plain C++; everything outside comes through the host
// (IExecHost), the UI dispatcher and the port map handed to the port object.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "comm/CommHost.h"
#include "exec/Debugger.h"
#include "exec/EngineSettings.h"
#include "exec/ExecHost.h"
#include "exec/MonitorText.h"
#include "exec/RunState.h"
#include "exec/RunStateView.h"
#include "seq/SeqCode.h"
#include "seq/SeqCompiler.h"

namespace pelnor {

class CCommDlg;
class CPortMap;

// Timer identifiers of the executor.
constexpr uint32_t kTimerTick = 512;
constexpr uint32_t kTimerRecvTimeOut = 513;
constexpr uint32_t kTimerSleep = 276;
constexpr uint32_t kTimerInterval1 = 257;  // 257..265 for INT_T1( .. INT_T9(
constexpr uint32_t kTimerInterval9 = 265;
constexpr uint32_t kTimerForever = 0xFFFFFFFFu;  // 0 seconds: a wait without end

struct EngineProbe;  // tests: reaches the run state to set it up

// The run state is a private base, so the handlers name its fields (m_nPC,
// m_pRecvBuf, ...) directly and a run resets it with one assignment; others
// read it through State().
class CSeqEngine : public ICommEventHandler, private RunState {
  public:
    CSeqEngine(IExecHost& host, IUiDispatcher& ui, const CPortMap& ports, ICommInfoSink* pCommInfo);
    ~CSeqEngine() override;
    CSeqEngine(const CSeqEngine&) = delete;
    CSeqEngine& operator=(const CSeqEngine&) = delete;

    // --- Commands of the main frame -------------------------------------------
    // Run: compile (line, label and, when the text changed, code pass), a fresh
    // port object, the run state reset, the tick armed. Does nothing while
    // running. Returns true when the run started.
    bool OnRun();
    // Stop: every timer killed, the port object deleted, the automatic-run
    // states advanced or cleared. Callable in any state.
    void OnStop();
    // The host calls this when one of the executor's timers expires.
    void OnTimer(uint32_t nId);
    // Line events from the port object (UI thread).
    void OnCommEvents(uintptr_t hPort, uint32_t dwEvents) override;
    void OnCommFailed(uint32_t dwCode) override;
    void OnPortNote(const std::string& textCp932) override;
    // User button n (1..9) pressed: raises op::ButtonInterrupt(n) when the button is enabled.
    void PressUserButton(int n);

    // --- What the desktop program shows ---------------------------------------
    bool IsRunning() const { return m_bRunning != 0; }
    bool IsUserButtonOn(int n) const;          // n 1..9
    const char* UserButtonLabel(int n) const;  // CP932 label name, "" when none; n 1..9
    int RunningLine() const { return m_nPC; }  // 0-based line of the statement running
    CMonitorText& SendMonitor() { return m_sendMonitor; }
    CMonitorText& RecvMonitor() { return m_recvMonitor; }
    CMonitorText& LogMonitor() { return m_logMonitor; }
    CMonitorText& Monitor(WindowKind kind);  // Send, Recv or Log
    CSeqProgram& Program() { return m_program; }
    CCommDlg* CommDlg() { return m_pCommDlg.get(); }
    // A statement is under way: its host re-entered its event loop from within
    // it (a message box, an OPEN's turns, comm/PortStop.h). OnStop must wait
    // until it has returned, since the port object is still in use.
    bool IsInTick() const { return m_bInTicks; }

    // A receive waits with no tick due: only the port's line event (or the
    // receive's time-out timer, or Stop) lets the run go on. A host with a clock
    // of its own lets a line event that has happened arrive before time moves on.
    bool WaitsForLineEvent() const;

    // True when the last run ended through a fatal run error or a port failure.
    bool EndedByFatalError() const { return m_bFatalError; }
    // The run state as it stands (see RunState.h).
    const RunState& State() const { return *this; }

    // --- The debugger (ExecDebug.cpp) --------------------------------------------
    // Breakpoints and stop settings; they outlive runs.
    CDebugger& Debugger() { return m_debugger; }
    const CDebugger& Debugger() const { return m_debugger; }
    bool IsPaused() const { return m_debugger.IsPaused(); }
    // Pause: no statement runs and the sequence's timers stand still (unless
    // the debugger lets time run on) until a command below goes on. Received
    // data stays in the driver's queue meanwhile. Stop works while paused.
    void Pause();
    void Continue();
    void StepInto();
    void StepOver();
    void StepOut();
    void RunToLine(int nLine);  // 0-based
    // The run state as the debugger shows it.
    RunStateView View();
    // What the conditions of breakpoints look at (ExecDebug.cpp).
    BreakState BreakStateNow();

    // --- What the host hands in -------------------------------------------------
    // The settings the engine runs with; the host hands in changes at once.
    void SetSettings(const EngineSettings& settings) { m_settings = settings; }
    const EngineSettings& Settings() const { return m_settings; }
    // The automatic run and end. The engine advances the state as a run ends;
    // by default it keeps its own, a host that shares it with others (the
    // desktop program) hands in its object, which must outlive the engine.
    void UseAutoRun(AutoRunState& state) { m_pAutoRun = &state; }
    AutoRunState& AutoRun() { return *m_pAutoRun; }
    // The code of the first failure of the port itself in the last run (the
    // line hung up, the device went away: 1117 and the like), whether or not
    // it ended the run; 0 when the port never failed.
    // A failed OPEN of a closed port counts as well (the device missing, no
    // permission), whether or not the sequence tests IF_ERR(.
    uint32_t PortFailure() const;
    // True when that first failure was an OPEN that failed.
    bool PortFailedToOpen() const { return m_bPortFailedToOpen && m_dwPortFailure != 0; }

    // --- Engine operations (also used by the tests) ---------------------------
    // Interrupts: a code (op::kInterrupt...) raises, -1 takes, -2 cancels the receive
    // interrupt, -3 the line-error one.
    int InterruptOp(int nCode);
    // Return and loop stacks: a line index pushes it, -1 pops; -1 after a fatal error.
    int CallStackOp(int nLine);
    int LoopStackOp(int nLine);
    void UpdateUserButtons();
    // nCount 0: pData is one text line (NUL-terminated); nCount > 0: a dump of that many bytes.
    void WriteMonitor(CMonitorText& view, int nCount, const void* pData);
    void WriteMonitorText(CMonitorText& view, std::string_view textCp932);
    // Argument nArg (1-based; 0 the line's own form) of the running statement
    // from the compiled program's constant pool (seq/StatementTable ConstantArgs).
    std::string_view Constant(int nArg) const { return m_program.Constant(m_nPC, nArg); }
    // 1 while a receive statement waits, 0 otherwise.
    int PollReceive();
    // The opcode ranges of the dispatch rows, in table order (first and last included).
    struct OpcodeRange {
        int nFirst, nLast;
    };
    static std::vector<OpcodeRange> DispatchRanges();

  private:
    friend struct EngineProbe;
    // What a handler tells the dispatch, which alone moves the program counter
    // on: the statement is done and the next line follows (Next), the same
    // but the tick ends (NextEndTick: SLEEP( waits on the next line), it chose
    // the line itself (Jump: a branch, jump, call, return or loop), or the
    // tick ends on the line (EndTick: the statement waits, or the run stopped).
    enum class Flow { Next, NextEndTick, Jump, EndTick };
    using Handler = Flow (CSeqEngine::*)(const SEQ_CODE&);
    struct DispatchTable;
    friend struct DispatchTable;

    void ResetRunState();
    bool Halted() const { return !m_bRunning || m_debugger.IsPaused(); }
    void PauseAt(PauseReason reason, int nLine, int nResumeLine);
    template <class Command>
    void GoOn(Command command);
    void RunTicks(bool bSleepEnded, bool bFromTickTimer);  // one tick, or due ticks back to back
    void ScheduleTick();
    void ReapChildren();          // collects programs started by EXEC( that have ended
    void Tick(bool bSleepEnded);  // steps 3 to 10 of one tick
    Flow Execute();               // dispatch of the statement at m_nPC: Next or EndTick
    // The one place the program counter moves on by a line: a statement done,
    // a receive or a held send that ended, a comment or label stepped over.
    void StepToNextLine() { ++m_nPC; }
    void ArmTick();
    void KillTick();
    void Park(uint32_t nWithinMs = kTimerForever);  // no tick before an event or nWithinMs
    void ParkForWrite(uint32_t nWithinMs);          // no tick before room on the line
    void AwaitRoomOnLine();  // a send in progress: at once after the yield, else parked
    void Unpark();           // back onto the tick grid after a park
    void WakeParked();       // an event that may let a parked statement progress
    void SetTimer(uint32_t nId, uint32_t nMs);
    void KillTimer(uint32_t nId);
    bool SpinOnReceive();
    void ShowRunningLine();
    void KeepStatementGap();  // normal mode: no statement sooner than kMinStatementGapMicros
    bool LineExists(int nLine) const;

    int StackOp(std::vector<int32_t>& stack, int32_t& nDepth, int nLine);

    // Shared failure procedures.
    Flow FatalError(std::string_view logCp932, std::string_view messageCp932);
    void LogLine(std::string_view textCp932);  // one text line to the log window
    uint32_t CommError() const;                // LastError of the port object, 0 without one

    // Sending and receiving helpers.
    bool SendRoomFor(int64_t nBytes);
    void SendEndLine(int nCount);
    void SendFailLine();
    void LogAndSend(std::string_view textCp932);  // to the log and the send-data window
    Flow SendBlock(const uint8_t* pData, int nCount);
    enum class SendEnd { Block, File, Bcc };  // which end and failure lines the send writes
    // A held send looks at the line at least this often (its bound, a device
    // that sends no event when it takes output again).
    static constexpr uint32_t kHeldWriteLookMs = 20;
    static constexpr uint32_t kStopAwaitedLookMs = 100;  // after an OPEN a stop cut short
    Flow StartSend(std::vector<uint8_t> bytes, SendEnd end, bool bShort = false);
    bool ContinueSend();  // true while the send in progress waits for the line
    void FlushHeldSends();
    bool WaitForRoomOnLine();  // speed mode: the line takes more within the yield
    void ShowSent(const uint8_t* pData, size_t nCount);
    void ShowTaken(size_t nTaken, bool bAll);
    void FinishSend(bool bFailed);
    void NotePortFailure(uint32_t dwError);  // keeps the first failure of the port itself
    bool CheckReceivedBcc();
    bool FileConditionHolds(const SEQ_CODE& code);  // IF_FILES(, IF_FILEX(, IF_FILEZ(
    void TellPermissionOnce();  // a port refused for lack of permission: told once per run
    void LogAndRecv(std::string_view textCp932);  // to the log and the receive-data window
    // The copy file of the receive in progress, opened at its first poll (and
    // again at the next one after a failure); null when it cannot be opened.
    std::FILE* RecvCopyFile();
    // Closes the copy file; false when the close found an error.
    bool CloseRecvCopy();

    // Handlers by family (ExecFlow, ExecInterrupt, ExecSend, ExecReceive,
    // ExecCondition, ExecPort, ExecWindow).
    Flow DoPortSetting(const SEQ_CODE& code);
    Flow DoOpen(const SEQ_CODE& code);
    Flow DoClose(const SEQ_CODE& code);
    Flow DoLineControl(const SEQ_CODE& code);
    Flow DoErrClr(const SEQ_CODE& code);
    Flow DoCommErrClr(const SEQ_CODE& code);
    Flow DoLogComment(const SEQ_CODE& code);
    Flow DoEnd(const SEQ_CODE& code);
    Flow DoGoto(const SEQ_CODE& code);
    Flow DoCall(const SEQ_CODE& code);
    Flow DoRet(const SEQ_CODE& code);
    Flow DoLoop(const SEQ_CODE& code);
    Flow DoLoopEnd(const SEQ_CODE& code);
    Flow DoLoopStop(const SEQ_CODE& code);
    Flow DoStackClr(const SEQ_CODE& code);
    Flow DoExec(const SEQ_CODE& code);
    Flow DoDelFile(const SEQ_CODE& code);
    Flow DoMboxYn(const SEQ_CODE& code);
    Flow DoMbox(const SEQ_CODE& code);
    Flow DoSpeed(const SEQ_CODE& code);
    Flow DoIntRv(const SEQ_CODE& code);
    Flow DoIntButton(const SEQ_CODE& code);
    Flow DoIntCommErr(const SEQ_CODE& code);
    Flow DoIntTimer(const SEQ_CODE& code);
    Flow DoSleep(const SEQ_CODE& code);
    Flow DoCtrlChar(const SEQ_CODE& code);
    Flow DoBccSetting(const SEQ_CODE& code);
    Flow DoTimeOut(const SEQ_CODE& code);
    Flow DoRbuffClr(const SEQ_CODE& code);
    Flow DoRbuffFile(const SEQ_CODE& code);
    Flow DoSbuffClr(const SEQ_CODE& code);
    Flow DoSbuffFile(const SEQ_CODE& code);
    Flow DoReceive(const SEQ_CODE& code);
    Flow DoSendF(const SEQ_CODE& code);
    Flow DoSendS(const SEQ_CODE& code);
    Flow DoSendX(const SEQ_CODE& code);
    Flow DoSendR(const SEQ_CODE& code);
    Flow DoSendCtrl(const SEQ_CODE& code);
    Flow DoSendBcc(const SEQ_CODE& code);
    Flow DoCondition(const SEQ_CODE& code);
    Flow DoWindow(const SEQ_CODE& code);

    // Receive polling (ExecReceive): reads what the kind asks for into the buffer.
    enum class ReadEnd { Waiting, Ended, ReadFailed, Overflow };
    ReadEnd ReadForPoll(int& nRead, uint32_t& dwError);

    IExecHost& m_host;
    EngineSettings m_settings;
    AutoRunState m_ownAutoRun;
    AutoRunState* m_pAutoRun = &m_ownAutoRun;
    IUiDispatcher& m_ui;
    const CPortMap& m_ports;
    ICommInfoSink* m_pCommInfo;
    std::unique_ptr<CCommDlg> m_pCommDlg;
    CSeqProgram m_program;
    CMonitorText m_sendMonitor;
    CMonitorText m_recvMonitor;
    CMonitorText m_logMonitor;

    // Tick scheduling against the monotonic clock.
    static constexpr int64_t kTickMicros = 1000;  // the tick grid
    // Speed mode hands back control this often; it waits this long in the
    // kernel for a new receive's data or for room for a send before it parks.
    static constexpr int64_t kSpeedYieldMicros = 20000;
    static constexpr int64_t kSpeedSpinMicros = 1000;
    // Normal mode: two statements start at least this far apart, so that a
    // line switched on by one and off by the next stays so for about a tick.
    static constexpr int64_t kMinStatementGapMicros = 900;
    int64_t m_nLastStatementAt = 0;  // microseconds: when the last statement began to run
    int64_t m_nYieldAt = 0;          // microseconds: the tick in progress hands back control then
    int64_t m_nNextTickDue = 0;      // microseconds
    bool m_bInTicks = false;         // inside RunTicks: arming is deferred to its end
    bool m_bTickWanted = false;
    bool m_bParked = false;  // the tick timer waits for an event instead of the clock
    bool m_bFatalError = false;
    bool m_bPermissionTold = false;  // the device-access hint was shown (once a program life)
    std::vector<int> m_children;     // processes started by EXEC( not yet collected

    CDebugger m_debugger;
    CTimerBook m_timerBook;        // the sequence's timers, for pausing and the view
    bool m_bFatalPending = false;  // paused at a fatal error: going on ends the run
    // Time spent paused with the timers standing still, and when the pause
    // began: a held write's bound is measured on the run's time without it.
    int64_t m_nStoodStillMicros = 0;
    int64_t m_nPausedAtMicros = 0;
    uint32_t m_dwPortFailure = 0;      // see PortFailure
    bool m_bPortFailedToOpen = false;  // see PortFailedToOpen

    // The send statement in progress.
    struct SendJob {
        std::vector<uint8_t> bytes;  // everything the statement sends
        size_t nShown = 0;           // bytes written, shown and kept so far
        size_t nWriteFrom = 0;       // where the port object's write in progress began
        SendEnd end = SendEnd::Block;
        bool bShort = false;    // SENDF(: fewer bytes than asked for could be read
        bool bActive = false;   // a send statement is in progress
        bool bWriting = false;  // the port object holds a pending write of the rest
        std::string fileName;   // SENDF(: the file, for its size error
    } m_sendJob;

    // The receive in progress keeps its copy file open from poll to poll
    // instead of opening it for every poll; each poll's bytes are flushed.
    struct FileCloser {
        void operator()(std::FILE* f) const { std::fclose(f); }
    };
    std::unique_ptr<std::FILE, FileCloser> m_pRecvCopy;
};

}  // namespace pelnor
