// Interrupts: user buttons, interval timers, masking while a handler runs, SLEEP(.
#include <cstring>

#include "ExecFixture.h"

namespace pelnor {
namespace {

// Runs short sequences on the simulated clock, raises interrupts by button presses or interval
// timers, and reads from the log which handler ran and when. A sequence binds its handlers first
// and then waits in a SLEEP(0) loop, so a test must advance past the binding statements before it
// raises anything. A raised number waits in a pending queue until no handler is running; taking it
// uses up its vector and enters the handler, whose RET lifts the mask and resumes the interrupted
// code. Two tests write the vectors through State() to reach cases that a sequence alone does not
// produce.
class InterruptTest : public ExecFixture {};

// A main loop that logs nothing, with a handler for UB1.
const char kButtonLoop[] =
    "INT_B1(\"PRESSED\")\n"
    ":IDLE\nSLEEP(0)\nGOTO(\"IDLE\")\n"
    ":PRESSED\n%pressed\nINT_B1(\"PRESSED\")\nRET\n";

TEST_F(InterruptTest, ButtonIsEnabledWithItsLabelAndPressingTwiceQueuesOnce) {
    ASSERT_TRUE(Start(kButtonLoop));
    // One tick binds the button and the next enters SLEEP(0); the label between them takes no
    // tick.
    host.Advance(2);
    EXPECT_TRUE(engine.IsUserButtonOn(1));
    EXPECT_FALSE(engine.IsUserButtonOn(2));
    EXPECT_STREQ(engine.UserButtonLabel(1), "PRESSED");
    engine.PressUserButton(1);
    EXPECT_FALSE(engine.IsUserButtonOn(1));  // greyed while its request waits
    engine.PressUserButton(1);
    EXPECT_EQ(engine.State().m_nPending, 1);
    host.Advance(10);
    EXPECT_EQ(Log(), (Lines{"pressed"}));
    EXPECT_TRUE(engine.IsUserButtonOn(1));  // bound again by the handler
    engine.PressUserButton(1);
    host.Advance(10);
    EXPECT_EQ(Log(), (Lines{"pressed", "pressed"}));
}

TEST_F(InterruptTest, TakenButtonIsConsumedUntilBoundAgain) {
    ASSERT_TRUE(Start("INT_B2(\"H\")\n:L\nSLEEP(0)\nGOTO(\"L\")\n:H\n%h\nRET\n"));
    host.Advance(2);
    engine.PressUserButton(2);
    host.Advance(5);
    EXPECT_EQ(Log(), (Lines{"h"}));
    // Button n uses vector 10 + n, so button 2 is entry 12, and -1 marks an entry without a
    // handler. Unlike kButtonLoop, this handler does not bind itself again, so the second press
    // finds nothing to run.
    EXPECT_EQ(engine.State().m_nVector[12], -1);
    engine.PressUserButton(2);  // shown enabled, but its vector was consumed
    host.Advance(5);
    EXPECT_EQ(Log(), (Lines{"h"}));
}

// The first and the last of the nine buttons and of the nine interval timers
// each raise their own interrupt, and no other.
TEST_F(InterruptTest, FirstAndLastButtonAndTimerRaiseTheirOwnInterrupts) {
    const std::string kWait = "\n:L\nSLEEP(0)\nGOTO(\"L\")\n:H\n%hit\nRET\n";
    for (int n : {1, 9}) {
        SCOPED_TRACE("button " + std::to_string(n));
        const size_t nBefore = Log().size();  // the log keeps the earlier runs
        ASSERT_TRUE(Start("INT_B" + std::to_string(n) + "(\"H\")" + kWait));
        host.Advance(2);
        EXPECT_TRUE(engine.IsUserButtonOn(n));
        EXPECT_FALSE(engine.IsUserButtonOn(n == 1 ? 2 : 8));
        // For n = 9 the neighbour is 8, so an index that is off by one at either end of the range
        // would show up as an extra log line.
        engine.PressUserButton(n == 1 ? 2 : 8);  // a neighbour that is not bound
        host.Advance(5);
        EXPECT_EQ(Log().size(), nBefore);
        engine.PressUserButton(n);
        host.Advance(5);
        EXPECT_EQ(Log().size(), nBefore + 1);
        engine.OnStop();
    }
    for (int n : {1, 9}) {
        SCOPED_TRACE("timer " + std::to_string(n));
        const size_t nBefore = Log().size();
        ASSERT_TRUE(Start("INT_T" + std::to_string(n) + "(2, \"H\")" + kWait));
        host.Advance(1);
        // The timer ids are consecutive, so timer 9 is kTimerInterval1 + 8.
        const uint32_t nTimer = kTimerInterval1 + static_cast<uint32_t>(n - 1);
        EXPECT_EQ(host.DueIn(nTimer), 2000);
        EXPECT_EQ(host.IsArmed(n == 1 ? kTimerInterval1 + 1 : kTimerInterval9 - 1), false);
        // 2000 ms for the timer, and 10 more for the ticks that take the interrupt and run the
        // handler.
        host.Advance(2010);
        EXPECT_EQ(Log().size(), nBefore + 1);
        engine.OnStop();
    }
}

TEST_F(InterruptTest, ButtonsOffAndLabelsEmptyAfterStop) {
    ASSERT_TRUE(Start(kButtonLoop));
    host.Advance(2);
    engine.OnStop();
    EXPECT_FALSE(engine.IsUserButtonOn(1));
    EXPECT_STREQ(engine.UserButtonLabel(1), "");
}

TEST_F(InterruptTest, IntervalTimerFiresOnceAfterItsSeconds) {
    ASSERT_TRUE(Start("INT_T1(5, \"T\")\n:L\nSLEEP(0)\nGOTO(\"L\")\n:T\n%tick\nRET\n"));
    host.Advance(1);
    EXPECT_EQ(host.DueIn(kTimerInterval1), 5000);
    // Stops at 4991 ms, just short of the 5001 ms at which the timer is due; the next 20 ms cross
    // it. The 20000 ms after that would hold four more periods if the timer repeated.
    host.Advance(4990);
    EXPECT_TRUE(Log().empty());
    host.Advance(20);
    EXPECT_EQ(Log(), (Lines{"tick"}));
    host.Advance(20000);
    EXPECT_EQ(Log(), (Lines{"tick"}));
}

TEST_F(InterruptTest, InterruptRaisedInAHandlerIsTakenRightAfterItsRet) {
    ASSERT_TRUE(
        Start("INT_B1(\"H1\")\nINT_B2(\"H2\")\n:L\nSLEEP(0)\n%main\nGOTO(\"L\")\n"
              ":H1\n%h1 start\n%h1 end\nRET\n:H2\n%h2\nRET\n"));
    host.Advance(3);
    engine.PressUserButton(1);
    host.Advance(2);  // handler H1 has started
    engine.PressUserButton(2);
    host.Advance(20);
    const Lines log = Log();
    // Must stop the test here, because the slice below would run past the end of a shorter log.
    ASSERT_GE(log.size(), 4u);
    EXPECT_EQ(Lines(log.begin(), log.begin() + 4), (Lines{"h1 start", "h1 end", "h2", "main"}));
}

// Raised while a handler runs, in neither number order nor its reverse: at
// the RET they are taken in the order they were raised, one after another.
TEST_F(InterruptTest, InterruptsPendingWhenTheMaskLiftsAreTakenOldestFirst) {
    ASSERT_TRUE(
        Start("INT_B1(\"H1\")\nINT_B2(\"H2\")\nINT_B3(\"H3\")\nINT_B4(\"H4\")\n"
              ":L\nSLEEP(0)\n%main\nGOTO(\"L\")\n"
              ":H1\n%h1 start\n%h1 end\nRET\n:H2\n%h2\nRET\n:H3\n%h3\nRET\n:H4\n%h4\nRET\n"));
    host.Advance(5);
    engine.PressUserButton(1);
    host.Advance(2);  // handler H1 has started
    // The order 4, 2, 3 tells the rules apart: lowest number first would log h2, h3, h4, highest
    // first h4, h3, h2, and newest first h3, h2, h4.
    engine.PressUserButton(4);
    engine.PressUserButton(2);
    engine.PressUserButton(3);
    host.Advance(30);
    const Lines log = Log();
    ASSERT_GE(log.size(), 6u);
    EXPECT_EQ(Lines(log.begin(), log.begin() + 6),
              (Lines{"h1 start", "h1 end", "h4", "h2", "h3", "main"}));
}

// The mask is a single flag and not tied to call depth: the RET of SUB already clears it while H1
// is unfinished. The waiting H2 therefore runs between the CALL and "h1 end".
TEST_F(InterruptTest, CallInsideAHandlerUnmasksInterruptsAtItsRet) {
    ASSERT_TRUE(
        Start("INT_B1(\"H1\")\nINT_B2(\"H2\")\n:L\nSLEEP(0)\nGOTO(\"L\")\n"
              ":H1\n%h1 start\nCALL(\"SUB\")\n%h1 end\nRET\n:SUB\nRET\n:H2\n%h2\nRET\n"));
    host.Advance(3);
    engine.PressUserButton(1);
    host.Advance(2);
    engine.PressUserButton(2);
    host.Advance(20);
    const Lines log = Log();
    ASSERT_GE(log.size(), 3u);
    EXPECT_EQ(Lines(log.begin(), log.begin() + 3), (Lines{"h1 start", "h2", "h1 end"}));
}

TEST_F(InterruptTest, SleepEndsAfterItsTimeOrWhenAnInterruptIsTaken) {
    ASSERT_TRUE(Start("SLEEP(2)\n%woke\nEND\n"));
    // SLEEP(2) starts in the tick at 1 ms and is due at 2001 ms, so 1999 ms is still too early and
    // 2004 ms is enough.
    host.Advance(1999);
    EXPECT_TRUE(Log().empty());
    host.Advance(5);
    EXPECT_EQ(Log(), (Lines{"woke"}));

    ASSERT_TRUE(host.RunUntilStopped());
    ASSERT_TRUE(Start("INT_B1(\"H\")\nSLEEP(0)\n%after sleep\nEND\n:H\n%h\nRET\n"));
    host.Advance(100000);
    EXPECT_TRUE(engine.IsRunning());
    // 0xFFFFFFFF ms is 4294967295; about 100000 have passed, which leaves roughly 4294867000.
    EXPECT_GT(host.DueIn(kTimerSleep), 4000000000LL);  // 0 seconds: 0xFFFFFFFF ms
    engine.PressUserButton(1);
    host.Advance(5);
    // The handler returns behind the SLEEP, which is not started again for its remaining time.
    // "woke" is still there from the first run, as a new start keeps the log.
    EXPECT_EQ(Log(), (Lines{"woke", "h", "after sleep"}));
    EXPECT_FALSE(host.IsArmed(kTimerSleep));
}

// Calls InterruptOp directly, without a sequence: a number from 0 up raises that interrupt, -1
// takes the next pending one or returns -1 when there is none or the mask is set, and -2 cancels
// the receive interrupt.
TEST_F(InterruptTest, VectorResetAfterRaisingDropsTheInterrupt) {
    State().m_bRunning = 1;
    State().m_nVector[11] = 5;
    EXPECT_EQ(engine.InterruptOp(11), 11);
    EXPECT_EQ(engine.InterruptOp(11), 11);  // already pending: not queued twice
    EXPECT_EQ(engine.State().m_nPending, 1);
    State().m_nVector[0] = 7;
    engine.InterruptOp(0);
    engine.InterruptOp(-2);  // cancel receive interrupts
    EXPECT_EQ(engine.State().m_nVector[0], -1);
    // Two were pending, 11 and 0; the cancel removed 0 from the queue as well as clearing its
    // vector, and left 11 alone.
    EXPECT_EQ(engine.State().m_nPending, 1);
    State().m_bInInterrupt = 1;
    EXPECT_EQ(engine.InterruptOp(-1), -1);  // masked
    State().m_bInInterrupt = 0;
    EXPECT_EQ(engine.InterruptOp(-1), 11);
    EXPECT_EQ(engine.InterruptOp(-1), -1);
    State().m_nVector[20] = -1;
    // The return value is the number even when nothing was queued, so a caller cannot tell from it
    // whether the interrupt was accepted.
    EXPECT_EQ(engine.InterruptOp(20), 20);  // no handler: nothing queued
    EXPECT_EQ(engine.State().m_nPending, 0);
    State().m_bRunning = 0;
}

TEST_F(InterruptTest, DroppedInterruptCostsATickWithoutAStatement) {
    ASSERT_TRUE(Start("INT_B1(\"H\")\n:L\nSLEEP(0)\nGOTO(\"L\")\n:H\n%h\nRET\n"));
    host.Advance(2);
    engine.PressUserButton(1);
    // Only the vector is cleared here, so number 11 stays in the queue, unlike after a cancel with
    // -2. The missing handler is noticed when the entry is taken: it is discarded and the run goes
    // on.
    State().m_nVector[11] = -1;  // unbound between raising and taking
    host.Advance(5);
    EXPECT_TRUE(Log().empty());
    EXPECT_EQ(engine.State().m_nPending, 0);
    EXPECT_TRUE(engine.IsRunning());
}

}  // namespace
}  // namespace pelnor
