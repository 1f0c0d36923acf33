// Run and Stop: compile failures, reuse of the compiled program, fresh run
// state and port object, and Stop in any state.
#include <cstdio>
#include <fstream>

#include "ExecFixture.h"

namespace pelnor {
namespace {

class RunStopTest : public ExecFixture {};

TEST_F(RunStopTest, CompileErrorLeavesTheEditorWritableAndNothingArmed) {
    engine.AutoRun().bAutoRun = true;
    engine.AutoRun().autoEnd = AutoEndState::Armed;
    host.SetSequence("%ok\nGOTO (\"X\")\n");
    EXPECT_FALSE(engine.OnRun());
    EXPECT_FALSE(engine.IsRunning());
    EXPECT_FALSE(host.m_view.IsReadOnly());
    EXPECT_EQ(engine.CommDlg(), nullptr);
    EXPECT_FALSE(host.IsArmed(kTimerTick));
    EXPECT_FALSE(engine.AutoRun().bAutoRun);
    EXPECT_EQ(engine.AutoRun().autoEnd, AutoEndState::Off);
    ASSERT_EQ(host.m_boxes.size(), 1u);
    EXPECT_EQ(host.m_boxes[0].icon, MsgIcon::Stop);
}

TEST_F(RunStopTest, RunWhileRunningStartsNothingAndTheEditorIsReadOnly) {
    // An endless loop keeps the run alive until OnStop, so the second OnRun surely meets a running
    // engine.
    ASSERT_TRUE(Start(":A\nGOTO(\"A\")\n"));
    EXPECT_TRUE(host.m_view.IsReadOnly());
    EXPECT_FALSE(engine.OnRun());
    engine.OnStop();
    EXPECT_FALSE(host.m_view.IsReadOnly());
    EXPECT_EQ(engine.CommDlg(), nullptr);
    engine.OnStop();  // idle: nothing happens
    EXPECT_FALSE(engine.IsRunning());
}

TEST_F(RunStopTest, UnchangedSequenceIsNotRecompiledAndEditingForcesTheCodePass) {
    ASSERT_TRUE(RunToEnd("LOOP(2)\nLOOP_END\n"));
    EXPECT_EQ(engine.Program().m_nRevision, host.m_view.Revision());
    engine.Program().m_pSeqCode[0].nWord[1] = 1;  // visible only when the program is reused
    ASSERT_TRUE(engine.OnRun());
    host.RunUntilStopped();
    EXPECT_EQ(engine.Program().m_pSeqCode[0].nWord[1], 1);
    host.SetSequence("LOOP(2)\nLOOP_END\n");  // the same text again is a new revision
    ASSERT_TRUE(engine.OnRun());
    host.RunUntilStopped();
    EXPECT_EQ(engine.Program().m_pSeqCode[0].nWord[1], 2);
}

// Compiled once: a run takes its strings, data, names and log texts from the
// program compiled at Run, never again from the text, whatever the text
// became meanwhile.
TEST_F(RunStopTest, ARunUsesTheTextItCompiledNotTheTextAsItIsNow) {
    const std::string path = ::testing::TempDir() + "/compiled_once.bin";
    std::remove(path.c_str());
    ASSERT_TRUE(Start("OPEN\nSENDS(\"AB\")\n%logged\nSENDX(\"4344\")\nSBUFF_FILE(\"" + path +
                      "\")\nEND\n"));
    host.SetSequence("OPEN\nSENDS(\"xy\")\n%other\nSENDX(\"7A7A\")\nSBUFF_FILE(\"/nowhere/f\")\n");
    ASSERT_TRUE(host.RunUntilStopped());
    EXPECT_EQ(dev->TakeWritten(), "ABCD");
    EXPECT_EQ(Log(), (Lines{"logged"}));
    std::ifstream in(path, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "ABCD");
}

// The first run changes settings away from their defaults. They are still readable after it ends,
// and only the next start resets them and provides a port object with default values.
TEST_F(RunStopTest, EveryRunStartsFromFreshStateAndPortDefaults) {
    ASSERT_TRUE(
        RunToEnd("SPEED_ON\nBAUD(1200)\nSTX_CHAR(\"41\")\nTIME_OUT(9)\nWIN_LOG(NON)\nSPEED_ON\n"));
    // STX_CHAR( takes hex digits, so "41" becomes 0x41.
    EXPECT_EQ(engine.State().m_cCtrl[0], 0x41);
    ASSERT_TRUE(Start("SLEEP(0)\n"));
    EXPECT_EQ(engine.State().m_cCtrl[0], 0x02);
    EXPECT_EQ(engine.State().m_nTimeOut, 0);
    EXPECT_EQ(engine.State().m_bLogOut, 1);
    EXPECT_EQ(engine.State().m_bSpeed, 0);
    ASSERT_NE(engine.CommDlg(), nullptr);
    EXPECT_EQ(engine.CommDlg()->m_dcb.BaudRate, 9600u);
    EXPECT_EQ(engine.CommDlg()->m_nPort, 1);
}

TEST_F(RunStopTest, StopKillsEveryExecutorTimer) {
    ASSERT_TRUE(
        Start("INT_T1(5, \"T\")\nINT_T9(7, \"T\")\nTIME_OUT(3)\nOPEN\nRECEZ(1)\n:T\nRET\n"));
    // The ten ticks bring the run to the waiting receive, whose time-out timer is then armed
    // beside the two interval timers and the tick.
    host.Advance(10);
    for (uint32_t id : {kTimerInterval1, kTimerInterval9, kTimerRecvTimeOut, kTimerTick})
        EXPECT_TRUE(host.IsArmed(id)) << id;
    engine.OnStop();
    for (uint32_t id :
         {kTimerInterval1, kTimerInterval9, kTimerRecvTimeOut, kTimerTick, kTimerSleep})
        EXPECT_FALSE(host.IsArmed(id)) << id;
    EXPECT_EQ(engine.State().m_nRecvTimer, 0u);
}

TEST_F(RunStopTest, UnknownOpcodeIsAProgramError) {
    ASSERT_TRUE(Start("%a\n%b\n"));
    // The instruction is changed after Start but before any tick, so the run meets it as its
    // second statement.
    engine.Program().m_pSeqCode[1].nWord[0] = 999;
    ASSERT_TRUE(host.RunUntilStopped());
    EXPECT_EQ(Log().back(), "【プログラムエラー】");
    EXPECT_EQ(host.m_boxes.back().textUtf8, "プログラムエラーです。（ごめんなさい！）");
}

TEST_F(RunStopTest, TicksKeepTheClockGridWhenTheHostFiresLate) {
    host.m_nTimerLateMicros = 300;  // every timer fires 0.3 ms after it is due
    ASSERT_TRUE(Start(":A\n%x\nGOTO(\"A\")\n"));
    host.Advance(1000);
    // Two statements per pass: about 500 passes a second, not 1000 / 1.3 / 2.
    EXPECT_GE(engine.LogMonitor().LineCount(), 495);
    // Were each tick timed from the late firing before it, the period would grow to 1.3 ms and
    // only about 385 passes would fit, below the lower bound.
    EXPECT_LE(engine.LogMonitor().LineCount(), 501);
}

}  // namespace
}  // namespace pelnor
