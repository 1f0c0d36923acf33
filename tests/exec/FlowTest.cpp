// The tick and flow statements: one statement per tick, speed mode, jumps,
// calls, loops, the stacks and their fatal errors, END and the automatic end.
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <memory>

#include "ExecFixture.h"

namespace pelnor {
namespace {

class FlowTest : public ExecFixture {};

TEST_F(FlowTest, OneStatementPerTickAndSkippedLinesCostNothing) {
    // Six lines but only three ticks: the comment, the empty line and the label between the two
    // log statements are passed over on the way to the next statement.
    ASSERT_TRUE(Start("%one\n* comment\n\n:LABEL\n%two\nEND\n"));
    EXPECT_TRUE(Log().empty());
    host.Advance(1);
    EXPECT_EQ(Log(), (Lines{"one"}));
    host.Advance(1);
    EXPECT_EQ(Log(), (Lines{"one", "two"}));
    EXPECT_EQ(StampedLine(engine.LogMonitor(), 1), 5);
    host.Advance(1);
    EXPECT_FALSE(engine.IsRunning());
}

// When each statement ran, with the host's timer firing on time or late: the
// n-th statement never before n ms after the start (no tick early), late
// timers cost no ticks (the grid catches up instead of drifting), and no two
// statements start less than 0.9 ms apart while it catches up.
class TickGrid : public ExecFixture, public ::testing::WithParamInterface<int64_t> {};

TEST_P(TickGrid, NoTickComesEarlyAndLateTimersCostNoTicks) {
    const int64_t nLate = GetParam();
    host.m_nTimerLateMicros = nLate;
    constexpr int kStatements = 30;
    std::string text;
    for (int i = 1; i <= kStatements; ++i) text += "%" + std::to_string(i) + "\n";
    // The trace sees each statement as it starts, on the simulated clock.
    struct StartTimes : IStatementTrace {
        explicit StartTimes(CTestHost& h) : host(h) {}
        void OnStatement(int) override { at.push_back(host.MonotonicMicros()); }
        CTestHost& host;
        std::vector<int64_t> at;
    } starts(host);
    engine.Debugger().SetTrace(&starts);
    ASSERT_TRUE(Start(text + "END\n"));
    const int64_t nStart = host.MonotonicMicros();
    while (engine.IsRunning() && host.MonotonicMicros() - nStart < 1000000) host.AdvanceMicros(50);
    engine.Debugger().SetTrace(nullptr);
    ASSERT_EQ(starts.at.size(), static_cast<size_t>(kStatements + 1));  // and END
    const std::vector<int64_t>& ranAt = starts.at;
    for (int n = 1; n <= kStatements; ++n)
        EXPECT_GE(ranAt[n - 1] - nStart, n * 1000) << "statement " << n;
    EXPECT_LE(ranAt[kStatements - 1] - nStart, kStatements * 1000 + 2 * nLate + 2000);
    for (int n = 1; n <= kStatements; ++n)
        EXPECT_GE(ranAt[n] - ranAt[n - 1], 900) << "statements " << n << " and " << n + 1;
}

INSTANTIATE_TEST_SUITE_P(TimerLateMicros, TickGrid, ::testing::Values(0, 300, 999, 1500, 4000),
                         [](const auto& info) { return std::to_string(info.param) + "us"; });

TEST_F(FlowTest, EndOfTextEndsLikeEndAfterTrailingComments) {
    // The first tick runs %a. The second finds only a comment and a label before the end of the
    // text and ends the run as END would, with no error and no tick left armed.
    ASSERT_TRUE(Start("%a\n* last comment\n:TAIL\n"));
    host.Advance(1);
    EXPECT_TRUE(engine.IsRunning());
    host.Advance(1);
    EXPECT_FALSE(engine.IsRunning());
    EXPECT_FALSE(engine.EndedByFatalError());
    EXPECT_FALSE(host.IsArmed(kTimerTick));
}

TEST_F(FlowTest, LogCommentIsTrimmedAndAnEmptyOneWritesNothing) {
    // The third line holds one full-width blank, which is trimmed just like the ASCII ones. It and
    // the bare % leave nothing to write, so only one entry appears.
    ASSERT_TRUE(RunToEnd("%   spaced text  \n%\n%　\nEND"));
    EXPECT_EQ(Log(), (Lines{"spaced text"}));
}

TEST_F(FlowTest, GotoLandsOnTheLabelAndTheNextStatementRunsInTheFollowingTick) {
    // GOTO uses up its own tick and only moves the position. %after therefore needs a second tick,
    // and the label between them costs none.
    ASSERT_TRUE(Start("GOTO(\"B\")\n%skipped\n:B\n%after\n"));
    host.Advance(1);  // GOTO
    EXPECT_TRUE(Log().empty());
    host.Advance(1);
    EXPECT_EQ(Log(), (Lines{"after"}));
}

TEST_F(FlowTest, SpeedModeRunsALongLoopWithinOneTick) {
    // The loop body and LOOP_END each run 30000 times, so more than 60000 statements, END
    // included, are done in the one tick below.
    ASSERT_TRUE(Start("SPEED_ON\nLOOP(30000)\nSTX_CHAR(\"41\")\nLOOP_END\n%done\nEND\n"));
    host.Advance(1);
    EXPECT_EQ(Log(), (Lines{"done"}));
    EXPECT_FALSE(engine.IsRunning());
}

TEST_F(FlowTest, SpeedOffReturnsToOneStatementPerTick) {
    // The first tick runs SPEED_ON, %a and SPEED_OFF together. From then on a tick is worth one
    // statement again, so %b comes with the second tick and %c is not reached yet.
    ASSERT_TRUE(Start("SPEED_ON\n%a\nSPEED_OFF\n%b\n%c\n"));
    host.Advance(1);
    EXPECT_EQ(Log(), (Lines{"a"}));
    host.Advance(1);
    EXPECT_EQ(Log(), (Lines{"a", "b"}));
}

TEST_F(FlowTest, CallAndRetReturnBehindTheCall) {
    ASSERT_TRUE(RunToEnd("SPEED_ON\nCALL(\"SUB\")\n%back\nEND\n:SUB\n%in sub\nRET\n"));
    EXPECT_EQ(Log(), (Lines{"in sub", "back"}));
}

// Three outer passes times two inner ones give six entries. IF_LOOP looks at the innermost loop:
// in its pass 2 it jumps to SECOND, in pass 1 it goes on to the next line. The inner count starts
// again with each outer pass.
TEST_F(FlowTest, NestedLoopsRunTheInnerBodySixTimesAndIfLoopSeesItsPass) {
    ASSERT_TRUE(RunToEnd(
        "SPEED_ON\nLOOP(3)\nLOOP(2)\nIF_LOOP(2, \"SECOND\", \"\")\n%first pass\nGOTO(\"NEXT\")\n"
        ":SECOND\n%second pass\n:NEXT\nLOOP_END\nLOOP_END\nEND\n"));
    EXPECT_EQ(Log(), (Lines{"first pass", "second pass", "first pass", "second pass", "first pass",
                            "second pass"}));
}

// The jump to OUT happens in pass 1 and does not touch the loop's stack entry, so the first
// IF_LOOP(1 still finds that pass. LOOP_STOP then drops the entry, and the same question leads to
// NO.
TEST_F(FlowTest, GotoOutOfALoopLeavesItsEntryAndLoopStopRemovesIt) {
    ASSERT_TRUE(RunToEnd(
        "SPEED_ON\nLOOP(5)\nGOTO(\"OUT\")\nLOOP_END\n:OUT\nIF_LOOP(1, \"\", \"NO\")\n"
        "%still in loop 1\nLOOP_STOP\nIF_LOOP(1, \"\", \"NO\")\n%wrong\n:NO\n%no loop\nEND\n"));
    EXPECT_EQ(Log(), (Lines{"still in loop 1", "no loop"}));
}

struct StackFault {
    const char* name;
    const char* sequence;
    const char* log;
    const char* box;
};
// The case is named by its name, in the test name and where its parameter is printed.
void PrintTo(const StackFault& c, std::ostream* os) {
    *os << c.name;
}

class StackFaults : public ExecFixture, public ::testing::WithParamInterface<StackFault> {};

TEST_P(StackFaults, EndTheRunWithLogLineAndMessage) {
    // Both states are set the way an END would answer with a close request. A fatal error must
    // clear them instead and leave the program open, so that the message stays in view.
    engine.AutoRun().bAutoRun = true;
    engine.AutoRun().autoEnd = AutoEndState::Armed;
    ASSERT_TRUE(RunToEnd(GetParam().sequence));
    EXPECT_TRUE(engine.EndedByFatalError());
    ASSERT_FALSE(Log().empty());
    EXPECT_EQ(Log().back(), GetParam().log);
    ASSERT_EQ(host.m_boxes.size(), 1u);
    EXPECT_EQ(host.m_boxes[0].textUtf8, GetParam().box);
    EXPECT_EQ(host.m_boxes[0].icon, MsgIcon::Stop);
    EXPECT_FALSE(engine.AutoRun().bAutoRun);
    EXPECT_EQ(engine.AutoRun().autoEnd, AutoEndState::Off);
    EXPECT_FALSE(host.m_bCloseRequested);
}

// The first three cases need a stack entry that was never made. In StackClrInsideACall the entry
// existed, but STACK_CLR throws it away before RET looks for it, so the error is the same as for a
// RET without a CALL.
INSTANTIATE_TEST_SUITE_P(
    Cases, StackFaults,
    ::testing::Values(StackFault{"RetWithoutCall", "RET\n", "【スタックエラー】",
                                 "戻り先がありません。（スタックエラー）"},
                      StackFault{"LoopEndWithoutLoop", "LOOP_END\n", "【スタックエラー】",
                                 "戻り先がありません。（スタックエラー）"},
                      StackFault{"LoopStopWithoutLoop", "LOOP_STOP\n", "【スタックエラー】",
                                 "戻り先がありません。（スタックエラー）"},
                      StackFault{"EndlessRecursion", "SPEED_ON\n:A\nCALL(\"A\")\n",
                                 "【スタックオーバーフローエラー】",
                                 "スタックオーバーフローが発生しました。"},
                      StackFault{"StackClrInsideACall", "CALL(\"S\")\nEND\n:S\nSTACK_CLR\nRET\n",
                                 "【スタックエラー】", "戻り先がありません。（スタックエラー）"}),
    [](const auto& info) { return std::string(info.param.name); });

// The CALL that finds no room must leave the depth at exactly kStackSize and not count past the
// end of the stack.
TEST_F(FlowTest, RecursionOverflowsAtThirtyThousandEntries) {
    ASSERT_TRUE(RunToEnd("SPEED_ON\n:A\nCALL(\"A\")\n"));
    EXPECT_EQ(engine.State().m_nCallDepth, kStackSize);
}

struct AutoEndCase {
    const char* name;
    const char* sequence;  // ends with END, or at the end of its text
    bool bAutoRun;
    AutoEndState autoEnd;
    bool bCloseRequested;
    bool bAutoRunAfter;
    AutoEndState autoEndAfter;
};

void PrintTo(const AutoEndCase& c, std::ostream* os) {
    *os << c.name;
}

constexpr AutoEndState kOff = AutoEndState::Off, kArmed = AutoEndState::Armed;

class AutoEnd : public ExecFixture, public ::testing::WithParamInterface<AutoEndCase> {};

TEST_P(AutoEnd, EndAdvancesOrClearsTheAutomaticRunStates) {
    engine.AutoRun().bAutoRun = GetParam().bAutoRun;
    engine.AutoRun().autoEnd = GetParam().autoEnd;
    ASSERT_TRUE(RunToEnd(GetParam().sequence));
    EXPECT_EQ(host.m_bCloseRequested, GetParam().bCloseRequested);
    EXPECT_EQ(engine.AutoRun().bAutoRun, GetParam().bAutoRunAfter);
    EXPECT_EQ(engine.AutoRun().autoEnd, GetParam().autoEndAfter);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, AutoEnd,
    ::testing::Values(AutoEndCase{"EndAutoRunArmed", "END\n", true, kArmed, true, true, kArmed},
                      AutoEndCase{"EndAutoRunOnly", "END\n", true, kOff, false, false, kOff},
                      AutoEndCase{"EndArmedOnly", "END\n", false, kArmed, false, false, kOff},
                      AutoEndCase{"TextEndAutoRunArmed", "%a\n* tail\n", true, kArmed, true, true,
                                  kArmed},
                      AutoEndCase{"TextEndAutoRunOnly", "%a\n", true, kOff, false, false, kOff}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(FlowTest, StopByTheUserInAnAutomaticRunClearsBothStates) {
    engine.AutoRun().bAutoRun = true;
    engine.AutoRun().autoEnd = AutoEndState::Armed;
    // This sequence never ends by itself, so the stop below is what ends the run. Both states are
    // set as for a close request at END, yet a stop by the user must not close the program.
    ASSERT_TRUE(Start(":A\nGOTO(\"A\")\n"));
    host.Advance(5);
    engine.OnStop();
    EXPECT_FALSE(engine.AutoRun().bAutoRun);
    EXPECT_EQ(engine.AutoRun().autoEnd, AutoEndState::Off);
    EXPECT_FALSE(host.m_bCloseRequested);
}

TEST_F(FlowTest, SpeedModeEndlessLoopYieldsWithTheTickArmedSoStopGetsIn) {
    ASSERT_TRUE(Start("SPEED_ON\n:A\nGOTO(\"A\")\n"));
    // Speed mode never leaves this loop through a statement, so the tick has to give up on elapsed
    // time. The moving clock is what lets the call to Advance return.
    host.m_nClockStepPerRead = 1000;  // the clock moves while the tick runs
    host.Advance(1);
    EXPECT_TRUE(engine.IsRunning());
    // Giving up is only a pause: the run is still on and the next tick is already armed. OnStop
    // must then disarm it, or a tick would fire after the run has ended.
    EXPECT_TRUE(host.IsArmed(kTimerTick));
    engine.OnStop();
    EXPECT_FALSE(host.IsArmed(kTimerTick));
}

// A far end that never tires: there is always room for one byte more and
// always one byte more to read, and the line says so at once. It notes the
// clock of the host at the last byte it took or gave.
class CTirelessFarEnd : public CTestDevice {
  public:
    explicit CTirelessFarEnd(std::function<int64_t()> nowMs)
        : m_nowMs(std::move(nowMs)), m_readyFd(eventfd(1, EFD_CLOEXEC)) {}
    ~CTirelessFarEnd() override { ::close(m_readyFd); }
    int Write(const uint8_t* pBuffer, size_t n, size_t& nWritten) override {
        const int err = CTestDevice::Write(pBuffer, std::min<size_t>(n, 1), nWritten);
        if (nWritten) m_nLastByteMs = m_nowMs();
        return err;
    }
    int Read(uint8_t* pBuffer, size_t n, size_t& nRead) override {
        nRead = n ? 1 : 0;
        if (n) pBuffer[0] = 'x';
        m_nLastByteMs = m_nowMs();
        return 0;
    }
    int EventFd() const override { return m_readyFd; }
    int WriteWaitFd() const override { return m_readyFd; }
    int64_t LastByteMs() const { return m_nLastByteMs; }

  private:
    std::function<int64_t()> m_nowMs;
    int m_readyFd;
    int64_t m_nLastByteMs = 0;
};

// Speed mode: sends that wait for room and receives that read on while data
// keeps coming share the tick's yield, however many of them the tick runs, so
// that Stop and line events get in; the run goes on at the next ticks.
TEST_F(FlowTest, SpeedModeWaitsOnTheLineHandBackControlWithinTheYield) {
    const struct {
        const char* name;
        const char* loop;
    } cases[] = {
        {"sends", ":A\nSENDS(\"0123456789\")\nGOTO(\"A\")\n"},
        {"receives", ":A\nRECEZ(5)\nGOTO(\"A\")\n"},
    };
    for (const auto& c : cases) {
        auto line = std::make_shared<CTirelessFarEnd>([this] { return host.NowMs(); });
        ports.AttachDevice("test:tireless", line);
        ports.SetDevice(3, "test:tireless");
        host.m_nClockStepPerRead = 0;
        ASSERT_TRUE(Start(std::string("SPEED_ON\nPORT(3)\nOPEN\n") + c.loop)) << c.name;
        host.m_nClockStepPerRead = 50;  // the clock moves as the tick reads it
        const int64_t nTickStartMs = host.NowMs();
        engine.OnTimer(kTimerTick);  // one tick, as the host's tick timer runs it
        ASSERT_TRUE(engine.IsRunning()) << c.name;
        const int64_t nFirstTickEndMs = line->LastByteMs();
        EXPECT_LE(nFirstTickEndMs - nTickStartMs, 21) << c.name << ": one tick ran past the yield";
        host.Advance(100);
        EXPECT_GT(line->LastByteMs(), nFirstTickEndMs) << c.name;
        engine.OnStop();
        // What the sends wrote went out whole and in order across the ticks.
        const std::string written = line->TakeWritten();
        for (size_t i = 0; i < written.size(); ++i)
            ASSERT_EQ(written[i], static_cast<char>('0' + i % 10)) << c.name << " byte " << i;
    }
}

}  // namespace
}  // namespace pelnor
