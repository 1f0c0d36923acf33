// Entry layout of the data windows: time stamp, line number, dumps and byte names.
#include "ExecFixture.h"
#include "exec/EntryHead.h"

namespace pelnor {
namespace {

// Checks the text that the engine's log, send and receive windows get for each entry. The fixture
// tests set the run state first, since the line number, the control character names and the window
// switches are taken from it at the moment of writing, then call WriteMonitorText or WriteMonitor
// and compare what the window holds. The entry head is also tested without an engine, by
// formatting it and parsing it back. Most dump tests cut the first 17 characters, the width of
// that head, and compare only the byte columns.
class WriteMonitorTest : public ExecFixture {};

TEST_F(WriteMonitorTest, TextEntryCarriesTimeAndOneBasedLine) {
    // The program counter counts from zero and the head from one, so 11 is printed as 12,
    // right-aligned in five columns.
    State().m_nPC = 11;
    engine.WriteMonitorText(engine.LogMonitor(), "abc");
    EXPECT_EQ(engine.LogMonitor().Text(), "09:05.07 [   12] abc\r\n");
}

// The head the engine writes is the head the windows' jump reads back, at the
// ends of its fields: midnight, the last second of a day, the first and the
// last line a sequence has.
TEST(EntryHead, ReadsBackWhatItWrites) {
    struct Case {
        TimeOfDay time;
        int nSeqLine;
        const char* text;
    };
    // Each text is 17 characters long whatever the values: hours, minutes and seconds are
    // zero-filled, the line number is blank-filled. The second row also pins kMaxLines to 55000,
    // which uses all five columns.
    const Case kCases[] = {{{0, 0, 0}, 1, "00:00.00 [    1] "},
                           {{23, 59, 59}, kMaxLines, "23:59.59 [55000] "},
                           {{9, 5, 7}, 12, "09:05.07 [   12] "}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.text);
        // The array has room for the head alone and none for a terminating zero, so every use
        // below passes the length explicitly.
        char head[kEntryHeadLength];
        FormatEntryHead(head, c.time, c.nSeqLine);
        EXPECT_EQ(std::string(head, sizeof head), c.text);
        EntryHead read;
        // Fatal on failure, because the fields compared next mean nothing unless the parse
        // succeeded.
        ASSERT_TRUE(ParseEntryHead(std::string_view(head, sizeof head), read));
        EXPECT_EQ((std::vector<int>{read.nHours, read.nMinutes, read.nSeconds, read.nSeqLine}),
                  (std::vector<int>{c.time.nHour, c.time.nMinute, c.time.nSecond, c.nSeqLine}));
    }
}

TEST_F(WriteMonitorTest, SevenByteDumpMakesTwoLinesWithNamesAndSeparators) {
    State().m_nPC = 0;
    // Covers a named control character, printable letters, control bytes without a name and a byte
    // above 0x7F. Seven bytes split into five and two.
    const uint8_t bytes[] = {0x02, 0x41, 0x42, 0x03, 0x0D, 0x0A, 0x8A};
    engine.WriteMonitor(engine.RecvMonitor(), 7, bytes);
    // Only the first line carries the head; the second is indented by 17 blanks so that its bytes
    // stand under those above. Columns are 12 wide: 0x02(STX) takes 9 characters and 3 blanks,
    // 0x41(A) takes 7 and 5.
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
    // 0x41 would otherwise show as A and 0x90 as dashes. 0x02 loses its name because STX has moved
    // to 0x41.
    const uint8_t bytes[] = {0x41, 0x90, 0x02};
    engine.WriteMonitor(engine.SendMonitor(), 3, bytes);
    EXPECT_EQ(engine.SendMonitor().Line(0).substr(17), "0x41(STX)   0x90(ETX)   0x02(---)");
}

TEST_F(WriteMonitorTest, SwitchedOffWindowGetsNothing) {
    struct Case {
        // Pointers to members let one loop body pair each switch with the window it governs.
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
        // Switched on again so that the next round has just its own switch off.
        State().*c.pSwitch = 1;
    }
}

// Every byte value's entry, pinned: 52 lines of five entries with the default
// control characters.
TEST_F(WriteMonitorTest, DumpOfEveryByteValue) {
    // The rows have no head. An entry is padded to 9 characters even at the end of a row, so rows
    // ending in a printable character keep two trailing blanks.
    static const char* const kExpected[] = {
        "0x00(NUL)   0x01(---)   0x02(STX)   0x03(ETX)   0x04(EOT)",
        "0x05(ENQ)   0x06(ACK)   0x07(---)   0x08(---)   0x09(---)",
        "0x0A(---)   0x0B(---)   0x0C(---)   0x0D(---)   0x0E(---)",
        "0x0F(---)   0x10(---)   0x11(---)   0x12(---)   0x13(---)",
        "0x14(---)   0x15(NAK)   0x16(---)   0x17(ETB)   0x18(---)",
        "0x19(---)   0x1A(---)   0x1B(---)   0x1C(---)   0x1D(---)",
        "0x1E(---)   0x1F(---)   0x20( )     0x21(!)     0x22(\")  ",
        "0x23(#)     0x24($)     0x25(%)     0x26(&)     0x27(')  ",
        "0x28(()     0x29())     0x2A(*)     0x2B(+)     0x2C(,)  ",
        "0x2D(-)     0x2E(.)     0x2F(/)     0x30(0)     0x31(1)  ",
        "0x32(2)     0x33(3)     0x34(4)     0x35(5)     0x36(6)  ",
        "0x37(7)     0x38(8)     0x39(9)     0x3A(:)     0x3B(;)  ",
        "0x3C(<)     0x3D(=)     0x3E(>)     0x3F(?)     0x40(@)  ",
        "0x41(A)     0x42(B)     0x43(C)     0x44(D)     0x45(E)  ",
        "0x46(F)     0x47(G)     0x48(H)     0x49(I)     0x4A(J)  ",
        "0x4B(K)     0x4C(L)     0x4D(M)     0x4E(N)     0x4F(O)  ",
        "0x50(P)     0x51(Q)     0x52(R)     0x53(S)     0x54(T)  ",
        "0x55(U)     0x56(V)     0x57(W)     0x58(X)     0x59(Y)  ",
        "0x5A(Z)     0x5B([)     0x5C(\\)     0x5D(])     0x5E(^)  ",
        "0x5F(_)     0x60(`)     0x61(a)     0x62(b)     0x63(c)  ",
        "0x64(d)     0x65(e)     0x66(f)     0x67(g)     0x68(h)  ",
        "0x69(i)     0x6A(j)     0x6B(k)     0x6C(l)     0x6D(m)  ",
        "0x6E(n)     0x6F(o)     0x70(p)     0x71(q)     0x72(r)  ",
        "0x73(s)     0x74(t)     0x75(u)     0x76(v)     0x77(w)  ",
        "0x78(x)     0x79(y)     0x7A(z)     0x7B({)     0x7C(|)  ",
        "0x7D(})     0x7E(~)     0x7F(\x7F"
        ")     0x80(---)   0x81(---)",
        "0x82(---)   0x83(---)   0x84(---)   0x85(---)   0x86(---)",
        "0x87(---)   0x88(---)   0x89(---)   0x8A(---)   0x8B(---)",
        "0x8C(---)   0x8D(---)   0x8E(---)   0x8F(---)   0x90(---)",
        "0x91(---)   0x92(---)   0x93(---)   0x94(---)   0x95(---)",
        "0x96(---)   0x97(---)   0x98(---)   0x99(---)   0x9A(---)",
        "0x9B(---)   0x9C(---)   0x9D(---)   0x9E(---)   0x9F(---)",
        "0xA0(---)   0xA1(---)   0xA2(---)   0xA3(---)   0xA4(---)",
        "0xA5(---)   0xA6(---)   0xA7(---)   0xA8(---)   0xA9(---)",
        "0xAA(---)   0xAB(---)   0xAC(---)   0xAD(---)   0xAE(---)",
        "0xAF(---)   0xB0(---)   0xB1(---)   0xB2(---)   0xB3(---)",
        "0xB4(---)   0xB5(---)   0xB6(---)   0xB7(---)   0xB8(---)",
        "0xB9(---)   0xBA(---)   0xBB(---)   0xBC(---)   0xBD(---)",
        "0xBE(---)   0xBF(---)   0xC0(---)   0xC1(---)   0xC2(---)",
        "0xC3(---)   0xC4(---)   0xC5(---)   0xC6(---)   0xC7(---)",
        "0xC8(---)   0xC9(---)   0xCA(---)   0xCB(---)   0xCC(---)",
        "0xCD(---)   0xCE(---)   0xCF(---)   0xD0(---)   0xD1(---)",
        "0xD2(---)   0xD3(---)   0xD4(---)   0xD5(---)   0xD6(---)",
        "0xD7(---)   0xD8(---)   0xD9(---)   0xDA(---)   0xDB(---)",
        "0xDC(---)   0xDD(---)   0xDE(---)   0xDF(---)   0xE0(---)",
        "0xE1(---)   0xE2(---)   0xE3(---)   0xE4(---)   0xE5(---)",
        "0xE6(---)   0xE7(---)   0xE8(---)   0xE9(---)   0xEA(---)",
        "0xEB(---)   0xEC(---)   0xED(---)   0xEE(---)   0xEF(---)",
        "0xF0(---)   0xF1(---)   0xF2(---)   0xF3(---)   0xF4(---)",
        "0xF5(---)   0xF6(---)   0xF7(---)   0xF8(---)   0xF9(---)",
        "0xFA(---)   0xFB(---)   0xFC(---)   0xFD(---)   0xFE(---)",
        "0xFF(---)",
    };
    uint8_t bytes[256];
    // The counter is an int because a uint8_t would wrap from 255 to 0 and the loop would never
    // end.
    for (int i = 0; i < 256; ++i) bytes[i] = static_cast<uint8_t>(i);
    engine.WriteMonitor(engine.RecvMonitor(), 256, bytes);
    const CMonitorText& t = engine.RecvMonitor();
    // 256 bytes are 51 full lines and one byte over, 0xFF. Row i starts at byte 5 * i, so row 31
    // starts at 155, which is 0x9B.
    ASSERT_EQ(t.LineCount(), 52);
    for (int i = 0; i < 52; ++i) EXPECT_EQ(t.Line(i).substr(17), kExpected[i]) << "line " << i;
}

// The names follow the control characters as they are at each dump.
TEST_F(WriteMonitorTest, ChangedCharacterNameTakesEffectAtTheNextDump) {
    const uint8_t bytes[] = {0x02, 0x41};
    engine.WriteMonitor(engine.SendMonitor(), 2, bytes);
    State().m_cCtrl[0] = 0x41;  // STX_CHAR("41")
    engine.WriteMonitor(engine.SendMonitor(), 2, bytes);
    // Going back to the first value shows that names built for an earlier dump are not kept in
    // use.
    State().m_cCtrl[0] = 0x02;
    engine.WriteMonitor(engine.SendMonitor(), 2, bytes);
    const CMonitorText& t = engine.SendMonitor();
    ASSERT_EQ(t.LineCount(), 3);
    // Read after both changes: a line already written keeps the names it was written with.
    EXPECT_EQ(t.Line(0).substr(17), "0x02(STX)   0x41(A)  ");
    EXPECT_EQ(t.Line(1).substr(17), "0x02(---)   0x41(STX)");
    EXPECT_EQ(t.Line(2).substr(17), "0x02(STX)   0x41(A)  ");
}

}  // namespace
}  // namespace pelnor
