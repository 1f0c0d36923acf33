// Conditions of conditional breakpoints: what they read (and where a text
// that is not one goes wrong), what they decide over a run state, and the
// debugger stopping only when its line's condition holds.
#include <gtest/gtest.h>

#include "ExecFixture.h"
#include "comm/CommDlg.h"
#include "exec/BreakCondition.h"
#include "text/Cp932.h"

namespace pelnor {
namespace {

struct Case {
    const char* szCondition;
    const char* szRecv;  // the receive buffer
    int32_t nLines;      // MS_ bits, -1 no open port
    int nHits;
    bool bHolds;
};

// Each condition over a small state; together they cover every test, the
// operators and their binding, and the edges of the byte search.
const Case kHolds[] = {
    {"rx has \"OK\"", "xxOK\r", -1, 1, true},
    {"RX HAS \"OK\"", "xxOK\r", -1, 1, true},  // words in any case
    {"rx has \"OK\"", "xxO", -1, 1, false},
    {"rx has \"OK\\r\"", "OK\r", -1, 1, true},
    {"rx has \"\\x02A\"",
     "\x02"
     "A",
     -1, 1, true},
    {"rx has 4F 4B 0D", "OK\r", -1, 1, true},
    {"rx has 4f 4b", "O K", -1, 1, false},  // bytes in a row, not apart
    {"rx has 15", "\x15", -1, 1, true},     // hex, not the number fifteen
    {"rx has \"OK\"", "", -1, 1, false},
    {"rxlen >= 3", "abc", -1, 1, true},
    {"rxlen > 3", "abc", -1, 1, false},
    {"rxlen = 0", "", -1, 1, true},
    {"rxlen != 0", "", -1, 1, false},
    {"hits == 3", "", -1, 3, true},
    {"hits = 3", "", -1, 2, false},
    {"hits < 2", "", -1, 1, true},
    {"hits <= 2", "", -1, 2, true},
    {"cts off", "", 0, 1, true},
    {"cts low", "", 0, 1, true},
    {"cts on", "", MS_CTS_ON, 1, true},
    {"dsr high", "", MS_CTS_ON, 1, false},
    {"ring on", "", MS_RING_ON, 1, true},
    {"rlsd off", "", MS_RLSD_ON, 1, false},
    {"cts off", "", -1, 1, false},  // no open port: no line is anything
    {"not cts on", "", -1, 1, true},
    {"rx has \"A\" and hits > 1", "A", -1, 1, false},
    {"rx has \"A\" or hits > 1", "", -1, 2, true},
    {"hits = 1 or hits = 2 and rxlen = 5", "", -1, 1, true},  // and binds first
    {"(hits = 1 or hits = 2) and rxlen = 5", "", -1, 1, false},
    {"not (rx has \"E\") and dsr on", "OK", MS_DSR_ON, 1, true},
};

TEST(BreakConditionTest, DecidesOverTheRunState) {
    for (const Case& c : kHolds) {
        SCOPED_TRACE(c.szCondition);
        BreakConditionError error;
        const auto condition = CBreakCondition::Parse(c.szCondition, &error);
        ASSERT_TRUE(condition) << cp932::ToUtf8(error.textCp932);
        const std::string_view recv(c.szRecv);
        const BreakState state{
            std::span(reinterpret_cast<const uint8_t*>(recv.data()), recv.size()), c.nLines,
            c.nHits};
        EXPECT_EQ(condition->Holds(state), c.bHolds);
    }
}

struct Bad {
    const char* szCondition;
    int nColumn;
    const char* szSays;  // part of the message
};

const Bad kBad[] = {
    {"", 1, "条件がありません"},
    {"   ", 4, "条件がありません"},
    {"rx", 3, "has"},
    {"rx has", 7, "16 進 2 桁"},
    {"rx has \"\"", 8, "16 進 2 桁"},
    {"rx has \"OK", 8, "閉じていません"},
    {"rx has \"\\q\"", 9, "xNN"},
    {"rx has 4", 8, "16 進 2 桁"},
    {"hits 3", 6, "比較"},
    {"hits >= x", 9, "の数"},
    {"hits >= 3x", 9, "の数"},
    {"rxlen > 1234567890", 9, "の数"},
    {"cts", 4, "on か off"},
    {"cts up", 5, "on か off"},
    {"lines on", 1, "rx has"},
    {"hits = 1 and", 13, "途中で終わって"},
    {"(hits = 1", 10, "閉じ括弧"},
    {"hits = 1)", 9, "後が条件として読めません"},
    {"hits = 1 hits = 2", 10, "後が条件として読めません"},
};

TEST(BreakConditionTest, SaysWhereATextIsNoCondition) {
    for (const Bad& b : kBad) {
        SCOPED_TRACE(b.szCondition);
        BreakConditionError error;
        EXPECT_FALSE(CBreakCondition::Parse(b.szCondition, &error));
        EXPECT_EQ(error.nColumn, b.nColumn);
        const std::string text = cp932::ToUtf8(error.textCp932);
        EXPECT_NE(text.find(b.szSays), std::string::npos) << text;
        EXPECT_EQ(text.find(std::to_string(b.nColumn) + " 文字目"), 0u) << text;
    }
}

class ConditionalBreakpointTest : public ExecFixture {
  protected:
    bool RunToPause(int64_t nLimitMs = 10000) {
        for (int64_t n = 0; n < nLimitMs && engine.IsRunning() && !engine.IsPaused(); ++n)
            host.Advance(1);
        return engine.IsPaused();
    }
    void Break(int nLine, const char* szCondition) {
        auto condition = CBreakCondition::Parse(szCondition);
        ASSERT_TRUE(condition);
        engine.Debugger().SetConditionalBreakpoint(nLine, std::move(*condition));
    }
};

// 0 LOOP(5) / 1 %round / 2 LOOP_END / 3 END: the hit count is the round.
TEST_F(ConditionalBreakpointTest, HitCountStopsInTheRoundAskedFor) {
    Break(1, "hits = 3");
    ASSERT_TRUE(Start("LOOP(5)\n%round\nLOOP_END\nEND\n"));
    ASSERT_TRUE(RunToPause());
    EXPECT_EQ(Log().size(), 2u);  // two rounds ran, the third waits
    EXPECT_EQ(engine.Debugger().HitsAt(1), 3);
    engine.Continue();
    EXPECT_FALSE(RunToPause());  // no other round matches
    EXPECT_EQ(Log().size(), 5u);
    // A new run counts from the start again.
    ASSERT_TRUE(Start("LOOP(5)\n%round\nLOOP_END\nEND\n"));
    ASSERT_TRUE(RunToPause());
    EXPECT_EQ(engine.Debugger().HitsAt(1), 3);
}

// The condition looks at the receive buffer as the line is reached.
TEST_F(ConditionalBreakpointTest, ReceiveBufferHoldingBytesStops) {
    // 0 OPEN / 1 :L / 2 RECEZ(1) / 3 %got / 4 GOTO
    Break(3, "rx has \"OK\"");
    ASSERT_TRUE(Start("OPEN\n:L\nRECEZ(1)\n%got\nGOTO(\"L\")\n"));
    host.Advance(3);
    ASSERT_TRUE(dev->Receive("O"));
    host.Advance(5);
    EXPECT_FALSE(engine.IsPaused());
    ASSERT_TRUE(dev->Receive("K"));
    ASSERT_TRUE(RunToPause(200));
    EXPECT_EQ(engine.View().nCurrentLine, 3);
}

// A line that is low stops; with no port the condition never holds.
TEST_F(ConditionalBreakpointTest, ModemLineStateStops) {
    Break(2, "cts off");
    dev->SetModemLines(MS_CTS_ON);
    ASSERT_TRUE(Start("OPEN\n:L\n%tick\nSLEEP(1)\nGOTO(\"L\")\n"));
    host.Advance(2500);
    EXPECT_FALSE(engine.IsPaused());
    EXPECT_EQ(engine.Debugger().HitsAt(2), 3);
    dev->SetModemLines(0);
    ASSERT_TRUE(RunToPause(2000));
    EXPECT_EQ(engine.View().nCurrentLine, 2);
}

TEST_F(ConditionalBreakpointTest, PlainBreakpointOnTheLineDropsTheCondition) {
    Break(1, "hits = 3");
    engine.Debugger().SetBreakpoint(1, true);
    EXPECT_EQ(engine.Debugger().ConditionAt(1), nullptr);
    ASSERT_TRUE(Start("LOOP(5)\n%round\nLOOP_END\nEND\n"));
    ASSERT_TRUE(RunToPause());
    EXPECT_TRUE(Log().empty());
}

}  // namespace
}  // namespace pelnor
