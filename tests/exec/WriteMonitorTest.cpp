// Entry layout of the data windows: time stamp, line number, dumps and byte names.
#include "ExecFixture.h"

namespace pelnor {
namespace {

class WriteMonitorTest : public ExecFixture {};

TEST_F(WriteMonitorTest, TextEntryCarriesTimeAndOneBasedLine) {
    State().m_nPC = 11;
    engine.WriteMonitorText(engine.LogMonitor(), "abc");
    EXPECT_EQ(engine.LogMonitor().Text(), "09:05.07 [   12] abc\r\n");
}

TEST_F(WriteMonitorTest, SevenByteDumpMakesTwoLinesWithNamesAndSeparators) {
    State().m_nPC = 0;
    const uint8_t bytes[] = {0x02, 0x41, 0x42, 0x03, 0x0D, 0x0A, 0x8A};
    engine.WriteMonitor(engine.RecvMonitor(), 7, bytes);
    EXPECT_EQ(engine.RecvMonitor().Text(),
              "09:05.07 [    1] 0x02(STX)   0x41(A)     0x42(B)     0x03(ETX)   0x0D(---)\r\n"
              "                 0x0A(---)   0x8A(---)\r\n");
}

TEST_F(WriteMonitorTest, FiveBytesFillOneLineAndTheSixthStartsTheNext) {
    const uint8_t bytes[] = {0x00, 0x20, 0x7F, 0x80, 0x15, 0xFF};
    engine.WriteMonitor(engine.SendMonitor(), 5, bytes);
    engine.WriteMonitor(engine.SendMonitor(), 6, bytes);
    const CMonitorText& t = engine.SendMonitor();
    ASSERT_EQ(t.LineCount(), 3);
    EXPECT_EQ(t.Line(0).substr(17), "0x00(NUL)   0x20( )     0x7F(\x7F)     0x80(---)   0x15(NAK)");
    EXPECT_EQ(t.Line(2), "                 0xFF(---)");
}

TEST_F(WriteMonitorTest, ConfiguredCharacterNamesWinOverTheOtherRows) {
    State().m_cCtrl[0] = 0x41;  // STX_CHAR("41")
    State().m_cCtrl[2] = 0x90;  // ETX_CHAR("90")
    const uint8_t bytes[] = {0x41, 0x90, 0x02};
    engine.WriteMonitor(engine.SendMonitor(), 3, bytes);
    EXPECT_EQ(engine.SendMonitor().Line(0).substr(17), "0x41(STX)   0x90(ETX)   0x02(---)");
}

TEST_F(WriteMonitorTest, SwitchedOffWindowGetsNothing) {
    struct Case {
        uint8_t RunState::*pSwitch;
        CMonitorText& (CSeqEngine::*pView)();
    };
    const Case cases[] = {{&RunState::m_bLogOut, &CSeqEngine::LogMonitor},
                          {&RunState::m_bSendOut, &CSeqEngine::SendMonitor},
                          {&RunState::m_bRecvOut, &CSeqEngine::RecvMonitor}};
    for (const Case& c : cases) {
        State().*c.pSwitch = 0;
        engine.WriteMonitorText((engine.*c.pView)(), "x");
        const uint8_t b = 1;
        engine.WriteMonitor((engine.*c.pView)(), 1, &b);
        EXPECT_EQ((engine.*c.pView)().LineCount(), 0);
        State().*c.pSwitch = 1;
    }
}

}  // namespace
}  // namespace pelnor
