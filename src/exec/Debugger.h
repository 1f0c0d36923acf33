// The sequence debugger's decisions: breakpoints, the stop on an interrupt or
// a fatal error, the step commands and the statement trace. The engine asks it
// at every statement whether to stop (AtStatement); it freezes and thaws the
// sequence's timers through the timer book below.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <vector>

#include "exec/BreakCondition.h"

namespace pelnor {

// Why a run is paused.
enum class PauseReason { None, User, Breakpoint, Step, Interrupt, FatalError };

// Told of every statement a run executes, just before it runs (pelnor --run --trace).
class IStatementTrace {
  public:
    virtual ~IStatementTrace() = default;
    virtual void OnStatement(int nLine) = 0;  // 0-based line
};

// Stop-on-interrupt choices besides an interrupt code (op::kInterrupt...).
constexpr int kStopOnNoInterrupt = -2;
constexpr int kStopOnAnyInterrupt = -1;

class CDebugger {
  public:
    // --- Settings kept across runs --------------------------------------------
    void SetBreakpoint(int nLine, bool bOn);
    // A breakpoint that stops only when its condition holds as its line is
    // reached (the hit count counts every time the line is reached).
    void SetConditionalBreakpoint(int nLine, CBreakCondition condition);
    const CBreakCondition* ConditionAt(int nLine) const;
    // How many times a breakpoint's line was reached in this run.
    int HitsAt(int nLine) const;
    // What conditions look at; the engine gives its run state.
    void SetStateSource(std::function<BreakState()> source) { m_stateSource = std::move(source); }
    void ClearBreakpoints();
    const std::set<int>& Breakpoints() const { return m_breakpoints; }
    // kStopOnNoInterrupt, kStopOnAnyInterrupt or one interrupt code.
    void SetStopOnInterrupt(int nChoice) { m_nStopOnInterrupt = nChoice, Refresh(); }
    int StopOnInterrupt() const { return m_nStopOnInterrupt; }
    void SetStopOnFatalError(bool bOn) { m_bStopOnFatal = bOn; }
    bool StopOnFatalError() const { return m_bStopOnFatal; }
    // Default: the sequence's timers and time-outs stand still while paused.
    // Off: they run on, and those that came due meanwhile fire as the run continues.
    void SetTimeStandsStill(bool bOn) { m_bTimeStandsStill = bOn; }
    bool TimeStandsStill() const { return m_bTimeStandsStill; }
    void SetTrace(IStatementTrace* pTrace) { m_pTrace = pTrace, Refresh(); }

    // --- The run's debugging state ---------------------------------------------
    bool IsPaused() const { return m_reason != PauseReason::None; }
    PauseReason Reason() const { return m_reason; }
    int InterruptTaken() const { return m_nInterruptTaken; }  // the stop's interrupt, -1 none
    // The statement the run stands at: paused at a statement, the one about to
    // run; paused in a wait (receive, SLEEP(), the one that waits.
    int CurrentLine() const { return m_nCurrentLine; }

    // A run starts or ends: no pause and no step is carried over.
    void Reset();
    // The engine stops the run at nLine; nResumeLine is the statement that runs
    // first when it continues (-1 when the run stopped inside a wait).
    void EnterPause(PauseReason reason, int nLine, int nResumeLine);
    // Continue: runs until a stop. The step commands: the next statement (into
    // handlers and subroutines), the next one at this call depth or above (a
    // CALL( and an interrupt taken meanwhile run through), the next one above this
    // depth (at the main level: to the next stop), the next one at nLine.
    void Continue();
    void StepInto();
    void StepOver(int nCallDepth);
    void StepOut(int nCallDepth);
    void RunToLine(int nLine);
    // A run just started stops before its first statement (a step from idle).
    void PauseAtNextStatement() { Resume(Step::Into, 0); }

    // The engine's hook, before the statement at nLine runs: nFrom is the first
    // line this statement was looked for at (comment and label lines between
    // are stepped over), nInterrupt the interrupt taken just before it, -1
    // none. True: stop here, the statement does not run.
    bool AtStatement(int nFrom, int nLine, int nCallDepth, int nInterrupt) {
        m_nCurrentLine = nLine;
        return m_bActive && Check(nFrom, nLine, nCallDepth, nInterrupt);
    }

  private:
    enum class Step { None, Into, Over, Out, ToLine };
    bool Check(int nFrom, int nLine, int nCallDepth, int nInterrupt);
    bool BreakpointIn(int nFrom, int nLine);
    bool BreakpointStops(int nLine);
    void Refresh();
    void IndexBreakpoints();
    void Resume(Step step, int nArg);

    std::set<int> m_breakpoints;                  // 0-based lines
    std::vector<char> m_bBreakAt;                 // by line, for the check at every statement
    std::map<int, CBreakCondition> m_conditions;  // by line
    std::map<int, int> m_hits;                    // by line, in this run
    std::function<BreakState()> m_stateSource;
    int m_nStopOnInterrupt = kStopOnNoInterrupt;
    bool m_bStopOnFatal = false;
    bool m_bTimeStandsStill = true;
    IStatementTrace* m_pTrace = nullptr;

    PauseReason m_reason = PauseReason::None;
    Step m_step = Step::None;
    int m_nStepArg = 0;  // call depth of Over and Out, the line of ToLine
    int m_nResumeLine = -1;
    int m_nCurrentLine = 0;
    int m_nInterruptTaken = -1;
    bool m_bActive = false;  // anything to check at a statement
};

// When each of the sequence's timers comes due, so that a pause can freeze
// them and the run-state view can show their remaining time.
class CTimerBook {
  public:
    void Armed(uint32_t nId, int64_t nNowMicros, uint32_t nMs, bool bForever);
    void Killed(uint32_t nId) { m_due.erase(nId); }
    void Clear() { m_due.clear(); }
    // Remaining microseconds of an armed timer at nNowMicros (0 when due), -1 not
    // armed, INT64_MAX a wait without end; while frozen with bStoodStill, what
    // was left at the freeze.
    int64_t Remaining(uint32_t nId, int64_t nNowMicros, bool bStoodStill) const;
    // Freeze: every timer with an end is taken off the host's clock (the
    // callback kills it) and its remaining time kept.
    template <class KillFn>
    void Freeze(int64_t nNowMicros, KillFn kill);
    // Thaw: the kept timers go back on the clock (the callback arms one for
    // milliseconds); with bStoodStill their remaining time is that of the
    // freeze, otherwise what is left of it now (0: due at once).
    template <class ArmFn>
    void Thaw(int64_t nNowMicros, bool bStoodStill, ArmFn arm);

  private:
    struct Entry {
        int64_t nDue;         // microseconds; INT64_MAX without end
        int64_t nFrozenLeft;  // remaining at the freeze, -1 while running
    };
    std::map<uint32_t, Entry> m_due;
};

template <class KillFn>
void CTimerBook::Freeze(int64_t nNowMicros, KillFn kill) {
    for (auto& [nId, entry] : m_due) {
        if (entry.nDue == INT64_MAX || entry.nFrozenLeft >= 0) continue;
        entry.nFrozenLeft = entry.nDue > nNowMicros ? entry.nDue - nNowMicros : 0;
        kill(nId);
    }
}

template <class ArmFn>
void CTimerBook::Thaw(int64_t nNowMicros, bool bStoodStill, ArmFn arm) {
    for (auto& [nId, entry] : m_due) {
        if (entry.nFrozenLeft < 0) continue;
        int64_t nLeft = entry.nFrozenLeft;
        if (!bStoodStill) nLeft = entry.nDue > nNowMicros ? entry.nDue - nNowMicros : 0;
        entry.nFrozenLeft = -1;
        entry.nDue = nNowMicros + nLeft;
        arm(nId, static_cast<uint32_t>((nLeft + 999) / 1000));
    }
}

}  // namespace pelnor
