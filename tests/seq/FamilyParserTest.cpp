// Every statement family: the forms it accepts with the words they store, and
// the forms it refuses with the message shown.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "SeqTestText.h"

namespace pelnor::test {
namespace {

// The statement stands on line index 3 (shown as 4) between labels: A is line
// 0, B line 1, LOOP1 line 2 and NEXT the line right after the statement.
constexpr int kLine = 3;
// Wraps the statement in labels so that its jumps have targets: A resolves to 0, B to 1, LOOP1 to
// 2 and NEXT to 4. An empty target that means the next line also gives 4, which makes it equal to
// naming NEXT.
std::string Around(const std::string& line) {
    return ":A\n:B\n:LOOP1\n" + line + "\n:NEXT";
}

// The opcode is word 0 of the record. Text operands such as file names do not show up in the
// words, so a statement with only text has an empty list.
struct Accepted {
    std::string line;
    int32_t opcode;
    std::vector<int32_t> words;  // words 1 on; the rest keep the preset
};

// GoogleTest finds this overload through the namespace of its argument and prints the statement in
// place of raw bytes when a case fails.
void PrintTo(const Accepted& c, std::ostream* os) {
    *os << c.line;
}

class AcceptedStatement : public testing::TestWithParam<Accepted> {};

// Compiles the statement in its frame and compares all eleven words, so an operand stored in the
// wrong place fails just as a wrong value does.
TEST_P(AcceptedStatement, StoresItsOpcodeAndOperands) {
    const Accepted& c = GetParam();
    CompiledText t;
    ASSERT_TRUE(t.Compile(Around(c.line))) << t.Message();
    const SEQ_CODE& code = t.Record(kLine);
    EXPECT_EQ(code.nWord[0], c.opcode);
    for (int w = 1; w < 11; ++w) {
        // The list starts at word 1, hence the shift by one. For GOTO("B") the list is {1}: word 1
        // must be 1 and words 2 to 10 the preset.
        int32_t want = w <= static_cast<int>(c.words.size()) ? c.words[w - 1] : P;
        EXPECT_EQ(code.nWord[w], want) << "word " << w;
    }
}

// Numbers are read up to the first character that is not a digit, so 9600x gives 9600. Letters are
// matched without regard to case and stored as codes: N, O, E and M become 0 to 3. STOP_BIT stores
// a code too, so 1 becomes 0, M becomes 1 and 2 stays 2. Character operands are two hex digits in
// quotes, and blanks around them are dropped: " 11 " gives 0x11, which is 17.
INSTANTIATE_TEST_SUITE_P(
    Port, AcceptedStatement,
    testing::Values(Accepted{"PORT(9)", 0, {9}}, Accepted{"port(1)", 0, {1}},
                    Accepted{"BAUD(9600)", 1, {9600}}, Accepted{"BAUD(9600x)", 1, {9600}},
                    Accepted{"BAUD(110)", 1, {110}}, Accepted{"BAUD(256000)", 1, {256000}},
                    Accepted{"BAUD(14400)", 1, {14400}}, Accepted{"CTS_FLOW(0)", 2, {0}},
                    Accepted{"DSR_FLOW(1)", 3, {1}}, Accepted{"DTR_CTRL(2)", 4, {2}},
                    Accepted{"DSR_CTRL(1)", 5, {1}}, Accepted{"XOUT_CTRL(0)", 6, {0}},
                    Accepted{"XIN_CTRL(1)", 7, {1}}, Accepted{"RTS_CTRL(3)", 8, {3}},
                    Accepted{"DATA_BIT(8)", 9, {8}}, Accepted{"DATA_BIT(1)", 9, {1}},
                    Accepted{"PARITY(N)", 10, {0}}, Accepted{"PARITY(o)", 10, {1}},
                    Accepted{"PARITY(e)", 10, {2}}, Accepted{"PARITY(M)", 10, {3}},
                    Accepted{"STOP_BIT(1)", 11, {0}}, Accepted{"STOP_BIT(m)", 11, {1}},
                    Accepted{"STOP_BIT(2)", 11, {2}}, Accepted{"XON_CHAR(\"11\")", 12, {0x11}},
                    Accepted{"XON_CHAR(\" 11 \")", 12, {0x11}},
                    Accepted{"XOFF_CHAR(\"fF\")", 13, {0xFF}}, Accepted{"OPEN", 14, {}},
                    Accepted{"open", 14, {}}, Accepted{"CLOSE", 15, {}}, Accepted{"DTR_ON", 16, {}},
                    Accepted{"DTR_OFF", 17, {}}, Accepted{"RTS_ON", 18, {}},
                    Accepted{"RTS_OFF", 19, {}}, Accepted{"ERR_CLR", 20, {}},
                    Accepted{"COMMERR_CLR", 21, {}}));

INSTANTIATE_TEST_SUITE_P(
    Flow, AcceptedStatement,
    testing::Values(Accepted{"*", 101, {}}, Accepted{"* GOTO(\"nowhere\"", 101, {}},
                    Accepted{"%", 102, {}}, Accepted{"% \x95\x5C log", 102, {}},
                    Accepted{":C", 103, {}}, Accepted{"END", 104, {}},
                    Accepted{"GOTO(\"B\")", 105, {1}}, Accepted{"GOTO(\"  LOOP1  \")", 105, {2}},
                    Accepted{"CALL(\"NEXT\")", 106, {4}}, Accepted{"RET", 107, {}},
                    Accepted{"LOOP(1)", 108, {1}}, Accepted{"LOOP(30000)", 108, {30000}},
                    Accepted{"LOOP(12abc)", 108, {12}}, Accepted{"LOOP_END", 109, {}},
                    Accepted{"LOOP_STOP", 110, {}}, Accepted{"STACK_CLR", 111, {}},
                    Accepted{"EXEC(\"notepad log.txt\")", 112, {}},
                    Accepted{"DELFILE(\" x.dat \")", 113, {}}, Accepted{"MBOX_YN(\"\")", 114, {}},
                    Accepted{"MBOX(\"\")", 115, {}}, Accepted{"MBOX(\"a, b\")", 115, {}},
                    Accepted{"SPEED_ON", 116, {}}, Accepted{"SPEED_OFF", 117, {}}));

// An empty or blank label is stored as -1 here, not as the next line as in the conditions. The
// timer statements store the time in word 1 and the target in word 2, so INT_T2(30000, "") gives
// 30000 and -1. SLEEP may be 0, whereas a timer starts at 1.
INSTANTIATE_TEST_SUITE_P(
    Interrupt, AcceptedStatement,
    testing::Values(Accepted{"INT_RV(\"A\")", 200, {0}}, Accepted{"INT_RV(\"\")", 200, {-1}},
                    Accepted{"INT_B1(\"B\")", 201, {1}}, Accepted{"INT_B3(\"  \")", 203, {-1}},
                    Accepted{"INT_B9(\"NEXT\")", 209, {4}},
                    Accepted{"INT_COMMERR(\"LOOP1\")", 210, {2}},
                    Accepted{"INT_T1(1, \"A\")", 211, {1, 0}},
                    Accepted{"INT_T2(30000, \"\")", 212, {30000, -1}},
                    Accepted{"INT_T9(5, \"B\")", 219, {5, 1}}, Accepted{"SLEEP(0)", 220, {0}},
                    Accepted{"SLEEP(30000)", 220, {30000}}));

// The signs after RBCC and SBCC are part of the keyword, and each combination has its own opcode,
// so the longer form must be tried before the shorter one: RBCC+~ is 404 and RBCC+ is 405. Hex
// operands are stored as numbers, "0a" as 10. RBUFF_CLR takes a choice and not a range: 0 and 9
// pass while 2 is refused.
INSTANTIATE_TEST_SUITE_P(
    CtrlCharBccTimeBuffer, AcceptedStatement,
    testing::Values(
        Accepted{"STX_CHAR(\"02\")", 300, {2}}, Accepted{"stx_char(\" 0a \")", 300, {10}},
        Accepted{"ETB_CHAR(\"17\")", 301, {0x17}}, Accepted{"NAK_CHAR(\"00\")", 306, {0}},
        Accepted{"RBCC1", 400, {}}, Accepted{"RBCC2", 401, {}}, Accepted{"SBCC1", 402, {}},
        Accepted{"SBCC2", 403, {}}, Accepted{"RBCC+~", 404, {}}, Accepted{"RBCC+", 405, {}},
        Accepted{"rbcc^~", 406, {}}, Accepted{"RBCC^", 407, {}}, Accepted{"SBCC+~", 408, {}},
        Accepted{"SBCC+", 409, {}}, Accepted{"SBCC^~", 410, {}}, Accepted{"SBCC^", 411, {}},
        Accepted{"TIME_OUT(0)", 500, {0}}, Accepted{"TIME_OUT(30000)", 500, {30000}},
        Accepted{"RBUFF_CLR(0)", 501, {0}}, Accepted{"RBUFF_CLR(9)", 501, {9}},
        Accepted{"RBUFF_FILE(\"log.txt\")", 502, {}}, Accepted{"SBUFF_CLR(1)", 503, {1}},
        Accepted{"SBUFF_FILE(\"s.bin\")", 504, {}}));

// RECE_CTRL and RECEF_CTRL store each name as the opcode of its plain receive statement, STX as
// 615 and ETX as 617. Empty names are skipped, a repeated name counts once at its first place, and
// the slots left over hold 0. So ACK, ACK, NAK, ACK and an empty name become 620, 621, 0, 0, 0.
// Blanks around a name are dropped, as in " ACK ".
INSTANTIATE_TEST_SUITE_P(
    Receive, AcceptedStatement,
    testing::Values(
        Accepted{"RECETF(5, \"rx.dat\")", 600, {5}}, Accepted{"RECETF(0, \"rx.dat\")", 600, {0}},
        Accepted{"RECEXF(\" 0D0A \", \"rx.dat\")", 601, {}},
        Accepted{"RECESF(\" OK \", \"rx.dat\")", 602, {}},
        Accepted{"RECEZF(1000000, \"rx.dat\")", 603, {1000000}},
        Accepted{"RECEF_STX(\"f\")", 604, {}}, Accepted{"RECEF_NAK(\"f\")", 610, {}},
        Accepted{"RECET(0)", 611, {0}}, Accepted{"RECEX(\"0D0A\")", 612, {}},
        Accepted{"RECEX(\" 0d0a \")", 612, {}}, Accepted{"RECES(\" OK \")", 613, {}},
        Accepted{"RECEZ(1)", 614, {1}}, Accepted{"RECE_STX", 615, {}},
        Accepted{"RECE_ETX", 617, {}}, Accepted{"recE_nak", 621, {}},
        Accepted{"RECE_CTRL(\"\", \"STX\", \"ETX\", \"\", \"\")", 623, {615, 617, 0, 0, 0}},
        Accepted{"RECE_CTRL(\"ETX\", \"STX\", \"ETX\", \"\", \"\")", 623, {617, 615, 0, 0, 0}},
        Accepted{
            "RECE_CTRL(\"NAK\",\"ACK\",\"ENQ\",\"EOT\",\"ETB\")", 623, {621, 620, 619, 618, 616}},
        Accepted{"RECE_CTRL(\"\",\"\",\"\",\"\",\" ACK \")", 623, {620, 0, 0, 0, 0}},
        Accepted{"RECEF_CTRL(\"ACK\", \"ACK\", \"NAK\", \"ACK\", \"\", \"f\")",
                 622,
                 {620, 621, 0, 0, 0}}));

// A range may end at 1000000 at most: starting at 999991, ten bytes end at 999991 + 10 - 1 =
// 1000000. Blanks are real data for SENDS, so a text of two blanks is not empty. The second byte
// of the character 95 5C equals a backslash but must not be read as the start of an escape. SENDX
// drops blanks only around its digits.
INSTANTIATE_TEST_SUITE_P(
    Send, AcceptedStatement,
    testing::Values(Accepted{"SENDF(\"data.bin\", 1, 10)", 700, {1, 10}},
                    Accepted{"SENDF(\"data.bin\", 999991, 10)", 700, {999991, 10}},
                    Accepted{"SENDS(\"  \")", 701, {}}, Accepted{"SENDS(\"A\\r\\n\")", 701, {}},
                    Accepted{"SENDS(\"\x95\x5C\")", 701, {}},
                    Accepted{"SENDX(\"02414203\")", 702, {}},
                    Accepted{"SENDX(\" 0241 \")", 702, {}},
                    Accepted{"SENDR(1, 1000000)", 703, {1, 1000000}}, Accepted{"SEND_STX", 704, {}},
                    Accepted{"SEND_NAK", 710, {}}, Accepted{"SEND_BCC", 711, {}}));

// Numbers come first in the record, then the two targets, and an empty target becomes the line
// after the statement, 4. A searched text must end by position 1000000, so two bytes may start at
// 999999. The written \r\n has four characters but counts as the two bytes it stands for, and "
// 0D0A " likewise counts as two. Compared sizes may be 0, while positions start at 1.
INSTANTIATE_TEST_SUITE_P(
    Condition, AcceptedStatement,
    testing::Values(Accepted{"IF_RECES(999999, \"AB\", \"A\", \"B\")", 800, {999999, 0, 1}},
                    Accepted{"IF_RECES(999999, \"\\r\\n\", \"A\", \"B\")", 800, {999999, 0, 1}},
                    Accepted{"IF_RECEX(1, \"0D0A\", \"\", \"B\")", 801, {1, 4, 1}},
                    Accepted{"IF_RECEX(999999, \" 0D0A \", \"A\", \"B\")", 801, {999999, 0, 1}},
                    Accepted{"IF_RECEZ(0, \"A\", \"B\")", 802, {0, 0, 1}},
                    Accepted{"IF_RECEBZ(1000000, \"A\", \"\")", 803, {1000000, 0, 4}},
                    Accepted{"IF_BCC(\"A\", \"B\")", 804, {0, 1}},
                    Accepted{"IF_STX(1, \"A\", \"B\")", 805, {1, 0, 1}},
                    Accepted{"IF_NAK(1000000, \"A\", \"B\")", 811, {1000000, 0, 1}},
                    Accepted{"IF_CTS(\"A\", \"\")", 812, {0, 4}},
                    Accepted{"IF_DSR(\"B\", \"A\")", 813, {1, 0}},
                    Accepted{"IF_RING(\"A\", \"B\")", 814, {0, 1}},
                    Accepted{"IF_RLSD(\"A\", \"B\")", 815, {0, 1}},
                    Accepted{"IF_FILES(\"f\", 1, \" x \", \"A\", \"B\")", 816, {1, 0, 1}},
                    Accepted{"IF_FILEX(\"f\", 2, \"FF\", \"A\", \"B\")", 817, {2, 0, 1}},
                    Accepted{"IF_FILEZ(\"f\", 0, \"A\", \"B\")", 818, {0, 0, 1}},
                    Accepted{"IF_FILE(\"f\", \"A\", \"\")", 819, {0, 4}},
                    Accepted{"IF_MBOX(\"A\", \"B\")", 820, {0, 1}},
                    Accepted{"IF_ERR(\"A\", \"B\")", 821, {0, 1}},
                    Accepted{"IF_COMMERR(\"  A \", \"B\")", 822, {0, 1}},
                    Accepted{"IF_LOOP(30000, \"LOOP1\", \"\")", 823, {30000, 2, 4}}));

// The state is a bare word without quotes, in any case and with blanks around it allowed. WIN_COM
// has a numbering of its own: ICO is 0 and NOR is 1 there, but 2 and 3 for the other windows, so
// the two tables must not be merged.
INSTANTIATE_TEST_SUITE_P(
    Window, AcceptedStatement,
    testing::Values(Accepted{"WIN_SEQ(DSP)", 900, {0}}, Accepted{"WIN_SEQ(max)", 900, {4}},
                    Accepted{"WIN_LOG(cls)", 901, {5}}, Accepted{"WIN_SND(NOR)", 902, {3}},
                    Accepted{"WIN_RCV( MAX )", 903, {4}}, Accepted{"WIN_RCV(ICO)", 903, {2}},
                    Accepted{"WIN_COM(ICO)", 904, {0}}, Accepted{"WIN_COM(NOR)", 904, {1}},
                    Accepted{"WIN_CASCADE", 905, {}}, Accepted{"WIN_TILE", 906, {}}));

// Names the message a refused statement must show; each value is matched to one message helper in
// the test below.
enum class Why { Syntax, Undefined, Equal, Unrecognized };

// Only the statement and the reason are given, because the line number in the message is the same
// for each case.
struct Refused {
    std::string line;
    Why why;
};

// A separate overload is needed for this type; it too prints just the statement.
void PrintTo(const Refused& c, std::ostream* os) {
    *os << c.line;
}

class RefusedStatement : public testing::TestWithParam<Refused> {};

// The labels around the statement compile, so any error must come from the statement itself, and
// its message has to name that line.
TEST_P(RefusedStatement, ShowsItsMessageWithTheLineSelected) {
    const Refused& c = GetParam();
    CompiledText t;
    ASSERT_FALSE(t.Compile(Around(c.line)));
    // Messages count lines from 1, so index 3 is shown as 4.
    const int shown = kLine + 1;
    switch (c.why) {
        case Why::Syntax:
            EXPECT_EQ(t.Message(), SyntaxError(shown));
            break;
        case Why::Undefined:
            EXPECT_EQ(t.Message(), UndefinedLabel(shown));
            break;
        case Why::Equal:
            EXPECT_EQ(t.Message(), EqualTargets(shown));
            break;
        case Why::Unrecognized:
            EXPECT_EQ(t.Message(), Unrecognized(shown));
            break;
    }
    EXPECT_EQ(t.text.SelectionAnchor().nLine, kLine);
    // The caret stands behind the last byte of the statement, which means the whole line is
    // selected and not just the faulty operand.
    EXPECT_EQ(t.text.SelectionCaret().nColumn, static_cast<int>(c.line.size()));
}

// Short names for the tables below; Unrecognized is written out where it occurs.
constexpr Why S = Why::Syntax, U = Why::Undefined, E = Why::Equal;

// A keyword with operands is known only together with its parenthesis, so PORT alone is
// unrecognized while PORT() is a syntax error. A keyword without operands is matched by its
// beginning, which makes OPENX a syntax error of OPEN. Flags must be a single digit, so 00 fails
// although its value is 0. A number too large for the word must be refused and not wrap round to
// some valid rate.
INSTANTIATE_TEST_SUITE_P(
    Port, RefusedStatement,
    testing::Values(Refused{"PORT(0)", S}, Refused{"PORT(10)", S}, Refused{"PORT()", S},
                    Refused{"PORT", Why::Unrecognized}, Refused{"PORT(1,2)", S},
                    Refused{"PORT(\"1\")", S}, Refused{"BAUD(9601)", S}, Refused{"BAUD(-9600)", S},
                    Refused{"BAUD(99999999999999)", S}, Refused{"CTS_FLOW(00)", S},
                    Refused{"CTS_FLOW(x)", S}, Refused{"CTS_FLOW(2)", S}, Refused{"DTR_CTRL(3)", S},
                    Refused{"RTS_CTRL(4)", S}, Refused{"DATA_BIT(9)", S}, Refused{"DATA_BIT(0)", S},
                    Refused{"PARITY(S)", S}, Refused{"PARITY(NO)", S}, Refused{"STOP_BIT(1.5)", S},
                    Refused{"STOP_BIT(0)", S}, Refused{"XON_CHAR(11)", S},
                    Refused{"XON_CHAR(\"1G\")", S}, Refused{"XON_CHAR(\"111\")", S},
                    Refused{"XON_CHAR(\"1 1\")", S}, Refused{"OPEN()", S}, Refused{"OPEN NOW", S},
                    Refused{"OPENX", S}, Refused{"CLOSE(1)", S}));

// A jump needs a name, so an empty label is a syntax error, while a quoted name that no label
// carries is undefined; loop1 is undefined because labels keep their case. LOOP takes 1 to 30000,
// and 00 fails as 0 does. Two quoted operands are refused for MBOX, unlike one text with a comma
// in it. Nothing may follow the closing parenthesis, not even a remark.
INSTANTIATE_TEST_SUITE_P(
    Flow, RefusedStatement,
    testing::Values(Refused{"GOTO(\"\")", S}, Refused{"GOTO(LOOP1)", S},
                    Refused{"GOTO(\"loop1\")", U}, Refused{"GOTO(\"A\", \"B\")", S},
                    Refused{"GOTO()", S}, Refused{"CALL(\"Z\")", U},
                    Refused{"CALL(\"A\") * back", S}, Refused{"LOOP(0)", S},
                    Refused{"LOOP(30001)", S}, Refused{"LOOP(00)", S}, Refused{"LOOP(x)", S},
                    Refused{"EXEC(\"\")", S}, Refused{"EXEC(\"   \")", S},
                    Refused{"EXEC(notepad)", S}, Refused{"DELFILE(\"\")", S},
                    Refused{"MBOX(text)", S}, Refused{"MBOX_YN()", S},
                    Refused{"MBOX(\"a\", \"b\")", S}, Refused{"ENDX", S}, Refused{"END(1)", S},
                    Refused{"RET 1", S}, Refused{"LOOP_END()", S}, Refused{"SPEED_ONN", S}));

// Empty quotes are a valid operand, but empty parentheses are not. The quotes also decide the
// message: LBL without them is a syntax error, with them an undefined label. Times end at 30000,
// and 00 is refused for SLEEP although a single 0 is accepted.
INSTANTIATE_TEST_SUITE_P(
    Interrupt, RefusedStatement,
    testing::Values(Refused{"INT_B3()", S}, Refused{"INT_B3(LBL)", S},
                    Refused{"INT_B3(\"LBL\")", U}, Refused{"INT_RV(\"A\", \"B\")", S},
                    Refused{"INT_T2(0, \"A\")", S}, Refused{"INT_T2(30001, \"A\")", S},
                    Refused{"INT_T2(\"A\")", S}, Refused{"INT_T2(5, A)", S},
                    Refused{"INT_T2(5, \"Z\")", U}, Refused{"SLEEP(-1)", S},
                    Refused{"SLEEP(30001)", S}, Refused{"SLEEP(00)", S}, Refused{"SLEEP()", S},
                    Refused{"INT_X(\"A\")", Why::Unrecognized}));

// A control character needs exactly two hex digits within quotes, so "2" and "002" both fail even
// though they would give the same value as "02". A blank inside a keyword such as RBCC+ ~ is not
// skipped, and -0 fails because no sign is accepted.
INSTANTIATE_TEST_SUITE_P(
    CtrlCharBccTimeBuffer, RefusedStatement,
    testing::Values(Refused{"STX_CHAR(\"2\")", S}, Refused{"STX_CHAR(\"002\")", S},
                    Refused{"STX_CHAR(02)", S}, Refused{"STX_CHAR(\"0G\")", S},
                    Refused{"STX_CHAR(\"02\", \"03\")", S}, Refused{"RBCC+ ~", S},
                    Refused{"RBCC1()", S}, Refused{"SBCC^~x", S}, Refused{"TIME_OUT(30001)", S},
                    Refused{"TIME_OUT(-0)", S}, Refused{"RBUFF_CLR(2)", S},
                    Refused{"SBUFF_CLR(10)", S}, Refused{"RBUFF_FILE(\"\")", S},
                    Refused{"SBUFF_FILE(log.txt)", S}));

// At least one of the five names must be filled, and all five places must be written even when
// empty; RECEF_CTRL needs its file as a sixth. The names must be in capitals although keywords
// need not be. Hex data needs an even number of digits with no blank between them, and sizes run
// from 1 to 1000000, so 0 and 1000001 mark both edges.
INSTANTIATE_TEST_SUITE_P(
    Receive, RefusedStatement,
    testing::Values(Refused{"RECE_CTRL(\"\", \"\", \"\", \"\", \"\")", S},
                    Refused{"RECE_CTRL(\"stx\", \"\", \"\", \"\", \"\")", S},
                    Refused{"RECE_CTRL(STX, \"\", \"\", \"\", \"\")", S},
                    Refused{"RECE_CTRL(\"STX\", \"ETX\")", S},
                    Refused{"RECE_CTRL(\"STX\", \"\", \"\", \"\", \"\", \"f\")", S},
                    Refused{"RECEF_CTRL(\"STX\", \"\", \"\", \"\", \"\", \"\")", S},
                    Refused{"RECEF_CTRL(\"STX\", \"\", \"\", \"\", \"\")", S},
                    Refused{"RECEX(\"0D0\")", S}, Refused{"RECEX(\"0D 0A\")", S},
                    Refused{"RECEX(0D0A)", S}, Refused{"RECEX(\"\")", S}, Refused{"RECES(\"\")", S},
                    Refused{"RECES(OK)", S}, Refused{"RECEZ(0)", S}, Refused{"RECEZ(1000001)", S},
                    Refused{"RECET(30001)", S}, Refused{"RECETF(5, \"\")", S},
                    Refused{"RECETF(5)", S}, Refused{"RECEXF(\"0D\", rx)", S},
                    Refused{"RECESF(\"\", \"f\")", S}, Refused{"RECEZF(0, \"f\")", S},
                    Refused{"RECEF_ETX()", S}, Refused{"RECE_ETX()", S},
                    Refused{"RECE_ETX \"x\"", S}));

// The refused ranges end one byte too far: 2 + 1000000 - 1 and 999992 + 10 - 1 both give 1000001.
// Start and count must each be at least 1. The start passes on its own in both cases, so the check
// has to use the sum.
INSTANTIATE_TEST_SUITE_P(
    Send, RefusedStatement,
    testing::Values(Refused{"SENDS(\"\")", S}, Refused{"SENDS(ABC)", S},
                    Refused{"SENDS(\"A\", \"B\")", S}, Refused{"SENDX(\"024\")", S},
                    Refused{"SENDX(\"02 41\")", S}, Refused{"SENDX(\"\")", S},
                    Refused{"SENDX(0241)", S}, Refused{"SENDR(2, 1000000)", S},
                    Refused{"SENDR(0, 5)", S}, Refused{"SENDR(1, 0)", S},
                    Refused{"SENDF(\"data.bin\", 1)", S}, Refused{"SENDF(\"\", 1, 1)", S},
                    Refused{"SENDF(\"d\", 999992, 10)", S}, Refused{"SEND_BCC()", S},
                    Refused{"SEND_STX 1", S}, Refused{"SENDZ", Why::Unrecognized}));

INSTANTIATE_TEST_SUITE_P(
    Condition, RefusedStatement,
    testing::Values(
        Refused{"IF_CTS(\"\", \"\")", E}, Refused{"IF_CTS(\"\", \"NEXT\")", E},
        Refused{"IF_CTS(\"A\", \"A\")", E}, Refused{"IF_CTS(\"Z\", \"Z\")", U},
        Refused{"IF_CTS(\"A\", \"Z\")", U}, Refused{"IF_FILE(\"x.dat\", \"MISSING\", \"\")", U},
        Refused{"IF_RECES(1000000, \"AB\", \"A\", \"B\")", S},
        Refused{"IF_RECES(1, \"\", \"A\", \"B\")", S}, Refused{"IF_RECES(1, AB, \"A\", \"B\")", S},
        Refused{"IF_RECEX(1, \"0D0\", \"A\", \"B\")", S},
        Refused{"IF_RECEX(1000000, \"0D0A\", \"A\", \"B\")", S},
        Refused{"IF_STX(0, \"A\", \"B\")", S}, Refused{"IF_RECEZ(00, \"A\", \"B\")", S},
        Refused{"IF_RECEZ(1000001, \"A\", \"B\")", S}, Refused{"IF_LOOP(30001, \"A\", \"B\")", S},
        Refused{"IF_LOOP(0, \"A\", \"B\")", S}, Refused{"IF_BCC(\"A\")", S},
        Refused{"IF_BCC(\"A\", \"B\", \"\")", S}, Refused{"IF_BCC(A, \"B\")", S},
        Refused{"IF_FILE(\"\", \"A\", \"B\")", S}, Refused{"IF_FILEZ(f, 1, \"A\", \"B\")", S},
        Refused{"IF_FILES(\"f\", 1, \"\", \"A\", \"B\")", S},
        Refused{"IF_FILEX(\"f\", 1, \"0\", \"A\", \"B\")", S},
        // A number out of range is reported before an undefined target.
        Refused{"IF_STX(0, \"Z\", \"B\")", S}));

// Each window has its own set of states: CLS is accepted for WIN_LOG but not for WIN_SEQ, and
// WIN_COM refuses DSP and MAX. Quotes, which other families require around text, are an error
// here.
INSTANTIATE_TEST_SUITE_P(Window, RefusedStatement,
                         testing::Values(Refused{"WIN_SEQ(CLS)", S}, Refused{"WIN_COM(DSP)", S},
                                         Refused{"WIN_COM(MAX)", S}, Refused{"WIN_RCV(\"MAX\")", S},
                                         Refused{"WIN_LOG()", S}, Refused{"WIN_LOG(DSP, NON)", S},
                                         Refused{"WIN_TILE()", S}, Refused{"WIN_CASCADE 1", S},
                                         Refused{"WIN_X", Why::Unrecognized}));

}  // namespace
}  // namespace pelnor::test
