// The sequence debugger on the simulated clock: breakpoints, pause and go on,
// the steps, the stops on interrupts and fatal errors, and the run-state view.
#include "ExecFixture.h"

namespace pelnor {
namespace {

class DebuggerTest : public ExecFixture {
  protected:
    CDebugger& Dbg() { return engine.Debugger(); }
    // Runs until the run pauses or ends (or the limit passes); true when paused.
    bool RunToPause(int64_t nLimitMs = 10000) {
        for (int64_t n = 0; n < nLimitMs && engine.IsRunning() && !engine.IsPaused(); ++n)
            host.Advance(1);
        return engine.IsPaused();
    }
    int Line() { return engine.View().nCurrentLine; }
};

// 0 LOOP(3) / 1 %round / 2 LOOP_END / 3 %after / 4 END
const char kLoop[] = "LOOP(3)\n%round\nLOOP_END\n%after\nEND\n";

TEST_F(DebuggerTest, BreakpointInALoopStopsEveryRoundBeforeItsStatementRuns) {
    Dbg().SetBreakpoint(1, true);
    ASSERT_TRUE(Start(kLoop));
    for (int nLeft = 3; nLeft >= 1; --nLeft) {
        ASSERT_TRUE(RunToPause());
        const RunStateView v = engine.View();
        EXPECT_EQ(v.reason, PauseReason::Breakpoint);
        EXPECT_EQ(v.nCurrentLine, 1);
        ASSERT_EQ(v.loops.size(), 1u);
        EXPECT_EQ(v.loops[0].nLoopLine, 0);
        EXPECT_EQ(v.loops[0].nCount, 3);
        EXPECT_EQ(v.loops[0].nLeft, nLeft);
        EXPECT_EQ(Log().size(), static_cast<size_t>(3 - nLeft));  // the round has not run yet
        host.Advance(50);
        EXPECT_EQ(Log().size(), static_cast<size_t>(3 - nLeft));  // paused: nothing runs
        engine.Continue();
    }
    EXPECT_FALSE(RunToPause());
    EXPECT_EQ(Log(), (Lines{"round", "round", "round", "after"}));
}

TEST_F(DebuggerTest, BreakpointOnACommentOrLabelLineStopsAtTheNextStatement) {
    // 0 %a / 1 * note / 2 (empty) / 3 :L / 4 %b / 5 END
    const char kText[] = "%a\n* note\n\n:L\n%b\nEND\n";
    for (int nBreak : {1, 2, 3}) {
        SCOPED_TRACE(nBreak);
        Dbg().ClearBreakpoints();
        Dbg().SetBreakpoint(nBreak, true);
        ASSERT_TRUE(Start(kText));
        ASSERT_TRUE(RunToPause());
        EXPECT_EQ(Line(), 4);
        EXPECT_EQ(Log().back(), "a");
        engine.OnStop();
    }
}

TEST_F(DebuggerTest, BreakpointsOutliveTheRunAndRemovedOnesNoLongerStop) {
    Dbg().SetBreakpoint(3, true);
    ASSERT_TRUE(Start(kLoop));
    ASSERT_TRUE(RunToPause());
    engine.Continue();
    EXPECT_FALSE(RunToPause());
    ASSERT_TRUE(Start(kLoop));  // a second run stops again
    ASSERT_TRUE(RunToPause());
    EXPECT_EQ(Line(), 3);
    Dbg().SetBreakpoint(3, false);
    engine.OnStop();
    ASSERT_TRUE(Start(kLoop));
    EXPECT_FALSE(RunToPause());
}

// A main loop and a handler of button 1 and of the interval timer 1.
// 0 INT_B1("H") / 1 INT_T1(2, "T") / 2 :L / 3 SLEEP(0) / 4 GOTO("L")
// 5 :H / 6 %h / 7 INT_B1("H") / 8 RET / 9 :T / 10 %t / 11 RET
const char kHandlers[] =
    "INT_B1(\"H\")\nINT_T1(2, \"T\")\n:L\nSLEEP(0)\nGOTO(\"L\")\n"
    ":H\n%h\nINT_B1(\"H\")\nRET\n:T\n%t\nRET\n";

TEST_F(DebuggerTest, BreakpointInAnInterruptHandlerShowsTheInterruptedLineOnTheStack) {
    Dbg().SetBreakpoint(6, true);
    ASSERT_TRUE(Start(kHandlers));
    host.Advance(5);
    engine.PressUserButton(1);
    ASSERT_TRUE(RunToPause());
    const RunStateView v = engine.View();
    EXPECT_EQ(v.nCurrentLine, 6);
    EXPECT_TRUE(v.bInterruptsMasked);
    ASSERT_EQ(v.calls.size(), 1u);
    EXPECT_TRUE(v.calls[0].bInterrupt);
    EXPECT_EQ(v.calls[0].nReturnLine, v.calls[0].nCallerLine);
    engine.Continue();
    host.Advance(10);
    EXPECT_EQ(Log(), (Lines{"h"}));
    EXPECT_FALSE(engine.IsPaused());
}

TEST_F(DebuggerTest, StopOnInterruptsTakesAnyOrOnlyTheChosenOne) {
    struct Case {
        int nChoice;
        bool bStopsAtButton, bStopsAtTimer;
    };
    const Case kCases[] = {
        {kStopOnAnyInterrupt, true, true},
        {op::TimerInterrupt(1), false, true},
        {op::ButtonInterrupt(1), true, false},
        {kStopOnNoInterrupt, false, false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.nChoice);
        Dbg().SetStopOnInterrupt(c.nChoice);
        const size_t nLogged = Log().size();  // the windows keep earlier runs' lines
        ASSERT_TRUE(Start(kHandlers));
        host.Advance(5);
        engine.PressUserButton(1);
        host.Advance(5);
        EXPECT_EQ(engine.IsPaused(), c.bStopsAtButton);
        if (c.bStopsAtButton) {
            EXPECT_EQ(engine.View().reason, PauseReason::Interrupt);
            EXPECT_EQ(engine.View().nInterruptTaken, op::ButtonInterrupt(1));
            EXPECT_EQ(Line(), 6);  // the handler's first statement, not yet run
            EXPECT_EQ(Log().size(), nLogged);
            engine.Continue();
        }
        host.Advance(2100);
        EXPECT_EQ(engine.IsPaused(), c.bStopsAtTimer);
        if (c.bStopsAtTimer) {
            EXPECT_EQ(Line(), 10);
        }
        engine.OnStop();
    }
    Dbg().SetStopOnInterrupt(kStopOnNoInterrupt);
}

// 0 %main / 1 CALL("S") / 2 %back / 3 END / 4 :S / 5 %s1 / 6 CALL("S2") / 7 %s2 / 8 RET
// 9 :S2 / 10 %inner / 11 RET
const char kCalls[] =
    "%main\nCALL(\"S\")\n%back\nEND\n:S\n%s1\nCALL(\"S2\")\n%s2\nRET\n:S2\n%inner\nRET\n";

TEST_F(DebuggerTest, StepsIntoOverAndOutFollowTheCallDepth) {
    Dbg().SetBreakpoint(0, true);
    ASSERT_TRUE(Start(kCalls));
    ASSERT_TRUE(RunToPause());
    struct Step {
        void (CSeqEngine::*command)();
        int nLineAfter;
        size_t nDepthAfter;
    };
    const Step kSteps[] = {
        {&CSeqEngine::StepInto, 1, 0},  // %main ran
        {&CSeqEngine::StepInto, 5, 1},  // into S, past its label
        {&CSeqEngine::StepOver, 6, 1},
        {&CSeqEngine::StepOver, 7, 1},  // the CALL( to S2 ran through
        {&CSeqEngine::StepOut, 2, 0},   // back in the main level after RET
    };
    for (const Step& s : kSteps) {
        (engine.*s.command)();
        ASSERT_TRUE(RunToPause());
        EXPECT_EQ(engine.View().reason, PauseReason::Step);
        EXPECT_EQ(Line(), s.nLineAfter);
        EXPECT_EQ(engine.View().calls.size(), s.nDepthAfter);
    }
    EXPECT_EQ(Log(), (Lines{"main", "s1", "inner", "s2"}));
    engine.StepOut();  // at the main level: runs to the end
    EXPECT_FALSE(RunToPause());
    EXPECT_EQ(Log().back(), "back");
}

TEST_F(DebuggerTest, StepOverACallThatTakesAnInterruptStopsAfterTheCall) {
    // 0 INT_B1("H") / 1 CALL("S") / 2 %after / 3 END / 4 :S / 5 SLEEP(1) / 6 %s / 7 RET
    // 8 :H / 9 %h / 10 RET
    Dbg().SetBreakpoint(1, true);
    ASSERT_TRUE(
        Start("INT_B1(\"H\")\nCALL(\"S\")\n%after\nEND\n:S\nSLEEP(1)\n%s\nRET\n:H\n%h\nRET\n"));
    ASSERT_TRUE(RunToPause());
    engine.StepOver();
    host.Advance(100);
    EXPECT_FALSE(engine.IsPaused());
    engine.PressUserButton(1);  // taken inside S, during its SLEEP(
    ASSERT_TRUE(RunToPause());
    EXPECT_EQ(Line(), 2);
    EXPECT_TRUE(engine.View().calls.empty());
    EXPECT_EQ(Log(), (Lines{"h", "s"}));
}

TEST_F(DebuggerTest, RunToLineStopsThereAndAtBreakpointsOnTheWay) {
    Dbg().SetBreakpoint(0, true);
    ASSERT_TRUE(Start(kCalls));
    ASSERT_TRUE(RunToPause());
    engine.RunToLine(7);
    ASSERT_TRUE(RunToPause());
    EXPECT_EQ(Line(), 7);
    EXPECT_EQ(engine.View().calls.size(), 1u);
    EXPECT_EQ(engine.View().calls[0].nCallerLine, 1);
    EXPECT_FALSE(engine.View().calls[0].bInterrupt);
    Dbg().SetBreakpoint(8, true);
    engine.RunToLine(3);
    ASSERT_TRUE(RunToPause());
    EXPECT_EQ(engine.View().reason, PauseReason::Breakpoint);
    EXPECT_EQ(Line(), 8);
    engine.RunToLine(3);
    ASSERT_TRUE(RunToPause());
    EXPECT_EQ(Line(), 3);
}

TEST_F(DebuggerTest, TimeStandsStillWhilePausedUnlessLetRunOn) {
    // 0 INT_T1(2, "T") / 1 :L / 2 SLEEP(0) / 3 GOTO("L") / 4 :T / 5 %t / 6 RET
    const char kText[] = "INT_T1(2, \"T\")\n:L\nSLEEP(0)\nGOTO(\"L\")\n:T\n%t\nRET\n";
    for (bool bStill : {true, false}) {
        SCOPED_TRACE(bStill);
        Dbg().SetTimeStandsStill(bStill);
        engine.LogMonitor().Clear();
        ASSERT_TRUE(Start(kText));
        host.Advance(1500);
        engine.Pause();
        ASSERT_TRUE(engine.IsPaused());
        EXPECT_TRUE(engine.View().bWaiting);  // paused in SLEEP(0)
        const RunStateView v = engine.View();
        ASSERT_FALSE(v.timers.empty());
        EXPECT_EQ(v.timers[0].nId, kTimerInterval1);
        EXPECT_NEAR(static_cast<double>(v.timers[0].nRemainingMicros), 500000.0, 2000.0);
        host.Advance(5000);
        EXPECT_TRUE(Log().empty());
        engine.Continue();
        host.Advance(10);
        EXPECT_EQ(Log().empty(), bStill);  // run on: due at once
        host.Advance(500);
        EXPECT_EQ(Log(), (Lines{"t"}));
        engine.OnStop();
    }
    Dbg().SetTimeStandsStill(true);
}

TEST_F(DebuggerTest, ReceiveTimeOutStandsStillWhilePaused) {
    // 0 TIME_OUT(2) / 1 OPEN / 2 RECES("OK") / 3 END
    ASSERT_TRUE(Start("TIME_OUT(2)\nOPEN\nRECES(\"OK\")\nEND\n"));
    host.Advance(1500);
    engine.Pause();
    ASSERT_EQ(engine.View().timers.size(), 1u);
    EXPECT_EQ(engine.View().timers[0].nId, kTimerRecvTimeOut);
    EXPECT_FALSE(host.IsArmed(kTimerRecvTimeOut));
    host.Advance(10000);
    EXPECT_TRUE(Received().empty());
    engine.Continue();
    EXPECT_NEAR(static_cast<double>(host.DueIn(kTimerRecvTimeOut)), 500.0, 3.0);
    host.Advance(450);
    EXPECT_TRUE(engine.IsRunning());
    EXPECT_TRUE(host.RunUntilStopped(200));
    EXPECT_EQ(Received(), (Lines{"【受信タイムアウト】0 バイト受信"}));
}

// A write the line holds off keeps its bound on the run's time: a long pause
// does not make it fail the moment the run goes on.
TEST_F(DebuggerTest, HeldWriteBoundStandsStillWhilePaused) {
    // 0 OPEN / 1 SENDS("AB") / 2 END
    ASSERT_TRUE(Start("OPEN\nSENDS(\"AB\")\nEND\n"));
    host.Advance(1);
    engine.CommDlg()->m_dwWriteMarginMs = 20;
    dev->HoldWrites(true);
    host.Advance(10);
    engine.Pause();
    ASSERT_TRUE(engine.IsPaused());
    host.Advance(5000);
    engine.Continue();
    host.Advance(5);
    EXPECT_TRUE(engine.IsRunning());
    EXPECT_TRUE(Log().empty());
    dev->HoldWrites(false);
    ASSERT_TRUE(host.RunUntilStopped(100));
    EXPECT_TRUE(Log().empty());
    EXPECT_EQ(engine.State().m_nSendLen, 2);
    EXPECT_EQ(dev->TakeWritten(), "AB");
}

// Stop while paused in a held write: the run ends at once, with no timer left
// armed, the port closed and the next run starting clean.
TEST_F(DebuggerTest, StopWhilePausedInAHeldWriteEndsTheRun) {
    ASSERT_TRUE(Start("INT_T1(1, \"T\")\nOPEN\nSENDS(\"AB\")\nEND\n:T\nRET\n"));
    host.Advance(2);
    dev->HoldWrites(true);
    host.Advance(10);
    engine.Pause();
    ASSERT_TRUE(engine.IsPaused());
    engine.OnStop();
    EXPECT_FALSE(engine.IsRunning());
    EXPECT_FALSE(engine.IsPaused());
    EXPECT_FALSE(dev->IsOpen());
    for (uint32_t nId : {kTimerTick, kTimerInterval1, kTimerSleep, kTimerRecvTimeOut})
        EXPECT_FALSE(host.IsArmed(nId)) << nId;
    dev->HoldWrites(false);
    dev->TakeWritten();
    ASSERT_TRUE(RunToEnd("OPEN\nSENDS(\"CD\")\nEND\n"));
    EXPECT_EQ(dev->TakeWritten(), "CD");
    EXPECT_TRUE(Log().empty());
}

TEST_F(DebuggerTest, DataArrivingWhilePausedStaysQueuedUntilTheRunGoesOn) {
    // 0 OPEN / 1 RECES("OK") / 2 %got / 3 END
    ASSERT_TRUE(Start("OPEN\nRECES(\"OK\")\n%got\nEND\n"));
    host.Advance(3);
    engine.Pause();
    ASSERT_TRUE(dev->Receive("OK"));
    host.RunPosted(200);
    host.Advance(20);
    EXPECT_TRUE(Received().empty());
    EXPECT_EQ(engine.View().recv.size(), 0u);
    EXPECT_EQ(Line(), 1);
    engine.StepInto();  // the receive ends, the run stops at the statement after it
    ASSERT_TRUE(RunToPause());
    EXPECT_EQ(Line(), 2);
    const RunStateView v = engine.View();
    EXPECT_EQ(std::string(v.recv.begin(), v.recv.end()), "OK");
    EXPECT_EQ(v.nLastRecvCount, 2);
    EXPECT_GE(v.nModemLines, 0);
    EXPECT_FALSE(Received().empty());
}

TEST_F(DebuggerTest, StopWhilePausedEndsTheRunAndNoTimerFiresAfterIt) {
    Dbg().SetBreakpoint(5, true);
    ASSERT_TRUE(Start(kHandlers));
    host.Advance(5);
    engine.PressUserButton(1);
    ASSERT_TRUE(RunToPause());
    engine.OnStop();
    EXPECT_FALSE(engine.IsRunning());
    EXPECT_FALSE(engine.IsPaused());
    EXPECT_FALSE(host.IsArmed(kTimerInterval1));
    EXPECT_FALSE(host.IsArmed(kTimerTick));
    engine.Continue();  // nothing to go on with
    host.Advance(3000);
    EXPECT_TRUE(Log().empty());
}

TEST_F(DebuggerTest, FatalErrorStopsWithTheStateReadableAndGoingOnEndsTheRun) {
    // 0 LOOP(2) / 1 %x / 2 RET
    Dbg().SetStopOnFatalError(true);
    ASSERT_TRUE(Start("LOOP(2)\n%x\nRET\n"));
    ASSERT_TRUE(RunToPause());
    const RunStateView v = engine.View();
    EXPECT_EQ(v.reason, PauseReason::FatalError);
    EXPECT_EQ(v.nCurrentLine, 2);
    EXPECT_EQ(v.loops.size(), 1u);
    EXPECT_TRUE(engine.IsRunning());
    EXPECT_EQ(host.m_boxes.size(), 1u);
    engine.Continue();
    EXPECT_FALSE(engine.IsRunning());
    EXPECT_TRUE(engine.EndedByFatalError());
    Dbg().SetStopOnFatalError(false);
}

TEST_F(DebuggerTest, PauseBetweenStatementsShowsTheNextOneAndStepRunsIt) {
    // 0 %a / 1 * c / 2 %b / 3 %c / 4 END
    ASSERT_TRUE(Start("%a\n* c\n%b\n%c\nEND\n"));
    engine.Pause();
    EXPECT_EQ(Line(), 0);
    host.Advance(20);
    EXPECT_TRUE(Log().empty());
    engine.StepInto();
    ASSERT_TRUE(RunToPause());
    EXPECT_EQ(Line(), 2);
    EXPECT_EQ(Log(), (Lines{"a"}));
    engine.Continue();
    EXPECT_FALSE(RunToPause());
    EXPECT_EQ(Log(), (Lines{"a", "b", "c"}));
}

}  // namespace
}  // namespace pelnor
