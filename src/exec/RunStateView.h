// What the debugger shows of a run: a read-only picture of the run state taken
// by CSeqEngine::View(). Lines are 0-based; the buffers point into the engine
// and stay valid until the run goes on.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "exec/Debugger.h"

namespace pelnor {

struct RunStateView {
    bool bRunning = false;
    bool bPaused = false;
    PauseReason reason = PauseReason::None;
    int nInterruptTaken = -1;  // the interrupt a stop on interrupts stopped at
    int nCurrentLine = 0;      // the statement about to run, or the one waiting
    bool bWaiting = false;     // a receive or SLEEP( waits
    int nHits = 0;             // times the current line's breakpoint was reached (0: none)

    struct CallFrame {
        int nReturnLine;  // where RET goes on
        int nCallerLine;  // the CALL( line, or the statement an interrupt came before
        bool bInterrupt;  // pushed by an interrupt rather than a CALL(
    };
    std::vector<CallFrame> calls;  // outermost first
    struct LoopFrame {
        int nLoopLine;  // the LOOP( line
        int nCount;     // the count it was started with
        int nLeft;      // rounds left, this one included
    };
    std::vector<LoopFrame> loops;  // outermost first

    bool bInterruptsMasked = false;  // a handler runs: interrupts wait for its RET
    struct BoundInterrupt {
        int nCode;  // op::kInterrupt...
        int nHandlerLine;
    };
    std::vector<BoundInterrupt> bound;
    std::vector<int> pending;  // raised and not yet taken, oldest first

    struct Timer {
        uint32_t nId;              // kTimerInterval1.., kTimerSleep, kTimerRecvTimeOut
        int64_t nRemainingMicros;  // INT64_MAX: a wait without end
    };
    std::vector<Timer> timers;

    uint32_t dwError = 0;           // error code of the port object
    uint32_t dwLineErrors = 0;      // line errors of the last line-error event
    std::span<const uint8_t> recv;  // the receive buffer
    int nLastRecvCount = 0;         // bytes the last receive took
    std::span<const uint8_t> send;  // the send buffer
    int32_t nModemLines = -1;       // MS_ bits; -1 without an open port
};

}  // namespace pelnor
