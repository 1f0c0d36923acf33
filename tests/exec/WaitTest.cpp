// How a run waits: while the statement cannot progress no tick is due, the
// events that end the wait wake it, and the tick grid goes on afterwards as
// if every tick of the wait had run.
#include "ExecFixture.h"

namespace pelnor {
namespace {

class WaitTest : public ExecFixture {
  protected:
    // No tick within the next hour: the host may sleep until an event.
    bool NoTickDue() const {
        const int64_t nDue = host.DueIn(kTimerTick);
        return nDue < 0 || nDue > 3'600'000;
    }
};

struct WaitCase {
    const char* name;
    const char* sequence;
};
// The case is named by its name, in the test name and where its parameter is printed.
void PrintTo(const WaitCase& c, std::ostream* os) {
    *os << c.name;
}

class WaitNoTickTest : public WaitTest, public ::testing::WithParamInterface<WaitCase> {};

TEST_P(WaitNoTickTest, WaitingStatementLeavesNoTickDue) {
    ASSERT_TRUE(Start(GetParam().sequence));
    host.Advance(5);
    ASSERT_TRUE(engine.IsRunning());
    EXPECT_TRUE(NoTickDue()) << "tick due in " << host.DueIn(kTimerTick) << " ms";
    host.Advance(1000);
    EXPECT_TRUE(engine.IsRunning());
    EXPECT_TRUE(NoTickDue());
}

INSTANTIATE_TEST_SUITE_P(
    Waits, WaitNoTickTest,
    ::testing::Values(WaitCase{"Receive", "OPEN\nTIME_OUT(0)\nRECES(\"OK\")\n"},
                      WaitCase{"ReceiveWithTimeOut", "OPEN\nTIME_OUT(60)\nRECEZ(3)\n"},
                      WaitCase{"TimedReceive", "OPEN\nRECET(60)\n"},
                      WaitCase{"SpeedModeReceive", "SPEED_ON\nOPEN\nRECE_ETX\n"},
                      WaitCase{"Sleep", "SLEEP(60)\n"},
                      WaitCase{"ButtonWait", "INT_B1(\"B\")\nSLEEP(0)\n:B\nRET\n"},
                      WaitCase{"SleepWithTimerPending", "INT_T1(30, \"T\")\nSLEEP(0)\n:T\nRET\n"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(WaitTest, DataForAWaitingReceiveIsTakenOnItsLineEvent) {
    ASSERT_TRUE(Start("OPEN\nTIME_OUT(0)\nRECES(\"OK\")\n%got\n"));
    host.Advance(5);
    ASSERT_TRUE(NoTickDue());
    ASSERT_TRUE(dev->Receive("OK"));
    ASSERT_TRUE(host.RunUntilStopped(10));
    EXPECT_EQ(Log(), (Lines{"got"}));
}

// Each case wakes a parked SLEEP( some milliseconds into it; the statements
// after the wake then run one per tick, without a burst making up for the
// ticks the wait did not run.
struct WakeCase {
    const char* name;
    const char* sequence;
    int nQuietMs;  // how long the sleep lasts before the wake
    bool bButton;  // the test wakes it with button 1 after that; else its own timer
};
// The case is named by its name, in the test name and where its parameter is printed.
void PrintTo(const WakeCase& c, std::ostream* os) {
    *os << c.name;
}

class WakeTest : public WaitTest, public ::testing::WithParamInterface<WakeCase> {};

TEST_P(WakeTest, StatementsAfterTheWakeRunOnePerTick) {
    const WakeCase& c = GetParam();
    ASSERT_TRUE(Start(c.sequence));
    host.Advance(c.nQuietMs - 2);
    EXPECT_TRUE(Log().empty());
    if (c.bButton) engine.PressUserButton(1);
    // The first line after the wake runs within a few ticks of it; from then
    // on at most one line a millisecond (a tick may share its instant with the
    // wake), never the burst of the ticks the wait did not run.
    for (int i = 0; i < 100 && Log().empty(); ++i) host.AdvanceMicros(100);
    ASSERT_FALSE(Log().empty());
    EXPECT_LE(Log().size(), 2u);
    for (size_t nMs = 1; nMs <= 4; ++nMs) {
        host.Advance(1);
        EXPECT_LE(Log().size(), nMs + 2) << nMs << " ms after the first line";
        EXPECT_GE(Log().size(), nMs);
    }
    ASSERT_TRUE(host.RunUntilStopped(20));
    EXPECT_EQ(Log().size(), 8u);
}

INSTANTIATE_TEST_SUITE_P(
    Wakes, WakeTest,
    ::testing::Values(
        WakeCase{"ButtonAfter10ms",
                 "INT_B1(\"B\")\nSLEEP(0)\n:B\n%1\n%2\n%3\n%4\n%5\n%6\n%7\n%8\nEND\n", 10, true},
        WakeCase{"ButtonAfter3s",
                 "INT_B1(\"B\")\nSLEEP(0)\n:B\n%1\n%2\n%3\n%4\n%5\n%6\n%7\n%8\nEND\n", 3000, true},
        WakeCase{"SleepEnds", "SLEEP(1)\n%1\n%2\n%3\n%4\n%5\n%6\n%7\n%8\nEND\n", 1000, false},
        WakeCase{"IntervalTimer",
                 "INT_T1(1, \"T\")\nSLEEP(0)\n:T\n%1\n%2\n%3\n%4\n%5\n%6\n%7\n%8\nEND\n", 1000,
                 false}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace pelnor
