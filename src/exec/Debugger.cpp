// The sequence debugger's decisions at each statement, and the timer book.
#include "exec/Debugger.h"

#include <algorithm>

namespace pelnor {

void CDebugger::SetBreakpoint(int nLine, bool bOn) {
    if (nLine < 0) return;
    // Setting or clearing a plain breakpoint drops the line's condition, so a conditional
    // breakpoint set again this way stops every time.
    m_conditions.erase(nLine);
    if (bOn)
        m_breakpoints.insert(nLine);
    else
        m_breakpoints.erase(nLine);
    IndexBreakpoints();
}

void CDebugger::SetConditionalBreakpoint(int nLine, CBreakCondition condition) {
    if (nLine < 0) return;
    m_breakpoints.insert(nLine);
    m_conditions.insert_or_assign(nLine, std::move(condition));
    IndexBreakpoints();
}

// The pointer leads into the map, so it holds only until the line's condition is erased.
const CBreakCondition* CDebugger::ConditionAt(int nLine) const {
    auto it = m_conditions.find(nLine);
    return it == m_conditions.end() ? nullptr : &it->second;
}

int CDebugger::HitsAt(int nLine) const {
    auto it = m_hits.find(nLine);
    return it == m_hits.end() ? 0 : it->second;
}

void CDebugger::IndexBreakpoints() {
    // The set is sorted, so its last element sizes the index: breakpoints at 3 and 7 give 8
    // entries, with 1 at those two.
    m_bBreakAt.assign(m_breakpoints.empty() ? 0 : static_cast<size_t>(*m_breakpoints.rbegin()) + 1,
                      0);
    for (int nLine : m_breakpoints) m_bBreakAt[static_cast<size_t>(nLine)] = 1;
    Refresh();
}

void CDebugger::ClearBreakpoints() {
    m_breakpoints.clear();
    m_conditions.clear();
    IndexBreakpoints();
}

void CDebugger::Refresh() {
    // AtStatement skips Check while this is false, so a change to any of these five members must
    // be followed by Refresh.
    m_bActive = !m_breakpoints.empty() || m_nStopOnInterrupt != kStopOnNoInterrupt ||
                m_step != Step::None || m_nResumeLine >= 0 || m_pTrace != nullptr;
}

void CDebugger::Reset() {
    m_reason = PauseReason::None;
    m_step = Step::None;
    m_nResumeLine = -1;
    m_nCurrentLine = 0;
    m_nInterruptTaken = -1;
    m_hits.clear();
    Refresh();
}

void CDebugger::EnterPause(PauseReason reason, int nLine, int nResumeLine) {
    m_reason = reason;
    m_step = Step::None;
    m_nCurrentLine = nLine;
    m_nResumeLine = nResumeLine;
    Refresh();
}

// m_nResumeLine is left alone, because Check needs it to let the statement the run stopped at go
// through.
void CDebugger::Resume(Step step, int nArg) {
    m_reason = PauseReason::None;
    m_nInterruptTaken = -1;
    m_step = step;
    m_nStepArg = nArg;
    Refresh();
}

void CDebugger::Continue() {
    Resume(Step::None, 0);
}
void CDebugger::StepInto() {
    Resume(Step::Into, 0);
}
void CDebugger::StepOver(int nCallDepth) {
    Resume(Step::Over, nCallDepth);
}
void CDebugger::StepOut(int nCallDepth) {
    Resume(Step::Out, nCallDepth);
}
void CDebugger::RunToLine(int nLine) {
    Resume(Step::ToLine, nLine);
}

// A breakpoint on a comment, label or empty line stops at the statement after it.
// Every breakpoint line passed counts a hit, so a later one's count stays true.
bool CDebugger::BreakpointIn(int nFrom, int nLine) {
    // Without breakpoints the index is empty, nEnd is -1 and the loop does not run.
    const int nEnd = std::min(nLine, static_cast<int>(m_bBreakAt.size()) - 1);
    bool bStop = false;
    for (int n = std::max(std::min(nFrom, nLine), 0); n <= nEnd; ++n)
        if (m_bBreakAt[static_cast<size_t>(n)] && BreakpointStops(n)) bStop = true;
    return bStop;
}

bool CDebugger::BreakpointStops(int nLine) {
    const int nHits = ++m_hits[nLine];
    const CBreakCondition* pCondition = ConditionAt(nLine);
    if (!pCondition) return true;
    BreakState state = m_stateSource ? m_stateSource() : BreakState{};
    // Set after the source has filled the state, so the debugger's own count is the one "hits"
    // tests.
    state.nHits = nHits;
    return pCondition->Holds(state);
}

bool CDebugger::Check(int nFrom, int nLine, int nCallDepth, int nInterrupt) {
    // The statement the run stopped at runs when the run continues, unless an
    // interrupt is taken first.
    if (m_nResumeLine >= 0) {
        const int nResume = m_nResumeLine;
        // Used up by the first check, whatever its outcome, so a loop that returns to this line
        // can stop there again.
        m_nResumeLine = -1;
        Refresh();
        // Returning before BreakpointIn keeps the resumed statement from counting a second hit.
        if (nInterrupt < 0 && nLine == nResume) {
            if (m_pTrace) m_pTrace->OnStatement(nLine);
            return false;
        }
    }
    // Breakpoints are asked before the step tests, so hits also count during a step. From depth 1,
    // Over stops at depth 1 or 0, Out only at 0. A ToLine target of 12 stops at statement 14 when
    // the search began at 11.
    PauseReason reason = PauseReason::None;
    if (nInterrupt >= 0 &&
        (m_nStopOnInterrupt == kStopOnAnyInterrupt || m_nStopOnInterrupt == nInterrupt))
        reason = PauseReason::Interrupt;
    else if (BreakpointIn(nFrom, nLine))
        reason = PauseReason::Breakpoint;
    else if ((m_step == Step::Into) || (m_step == Step::Over && nCallDepth <= m_nStepArg) ||
             (m_step == Step::Out && nCallDepth < m_nStepArg) ||
             (m_step == Step::ToLine && nFrom <= m_nStepArg && m_nStepArg <= nLine))
        reason = PauseReason::Step;
    if (reason != PauseReason::None) {
        EnterPause(reason, nLine, nLine);
        m_nInterruptTaken = nInterrupt;
        return true;
    }
    if (m_pTrace) m_pTrace->OnStatement(nLine);
    return false;
}

void CTimerBook::Armed(uint32_t nId, int64_t nNowMicros, uint32_t nMs, bool bForever) {
    // Widening before the multiplication keeps long times from wrapping at 32 bits. Arming an id
    // again replaces its entry, a frozen remainder included.
    m_due[nId] = Entry{bForever ? INT64_MAX : nNowMicros + int64_t{nMs} * 1000, -1};
}

int64_t CTimerBook::Remaining(uint32_t nId, int64_t nNowMicros, bool bStoodStill) const {
    auto it = m_due.find(nId);
    if (it == m_due.end()) return -1;
    const Entry& entry = it->second;
    if (entry.nDue == INT64_MAX) return INT64_MAX;
    // Freeze leaves nDue as it was, so both answers are at hand: due at 5000000 and frozen at
    // 3000000, a timer asked at 4500000 has 2000000 left if time stood still, otherwise 500000.
    if (entry.nFrozenLeft >= 0 && bStoodStill) return entry.nFrozenLeft;
    return entry.nDue > nNowMicros ? entry.nDue - nNowMicros : 0;
}

}  // namespace pelnor
