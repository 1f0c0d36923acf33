// Condition statements on a receive buffer filled by hand, on files, modem
// lines, message-box answers and the error states.
#include <cstring>
#include <fstream>

#include "ExecFixture.h"

namespace pelnor {
namespace {

// One row of the buffer table. The body puts prelude and condition into one sequence, copies
// received into the receive buffer and compares the log with expected. Received is a std::string
// so that its own size, not a terminator, fixes how many bytes arrive.
struct CondCase {
    const char* name;
    std::string received;  // receive buffer before the statement
    const char* prelude;   // settings before the condition
    const char* condition;
    const char* expected;  // "yes", "no", or the log line of a test that could not be evaluated
};
// The case is named by its name, in the test name and where its parameter is printed.
void PrintTo(const CondCase& c, std::ostream* os) {
    *os << c.name;
}

class Conditions : public ExecFixture, public ::testing::WithParamInterface<CondCase> {};

// The conditions in the table have "" as first target, which goes on with the next line, and "NO"
// as second. A condition that holds therefore logs "yes" and END keeps it from running on into
// :NO; one that does not hold jumps there and logs "no".
TEST_P(Conditions, TakeTheirTargets) {
    const CondCase& c = GetParam();
    host.SetSequence(std::string("SPEED_ON\n") + c.prelude + "\n" + c.condition +
                     "\n%yes\nEND\n:NO\n%no\n");
    ASSERT_TRUE(engine.OnRun());
    // The bytes go in after OnRun() but before the clock moves, so the condition finds them there.
    // The copy has no bound of its own: received must fit the receive buffer.
    std::memcpy(State().m_pRecvBuf.data(), c.received.data(), c.received.size());
    // No receive statement runs here, so both lengths are set by hand to match the copied bytes.
    State().m_nRecvLen = static_cast<int>(c.received.size());
    State().m_nRecvCount = State().m_nRecvLen;
    ASSERT_TRUE(host.RunUntilStopped());
    const std::string expected = c.expected;
    // Any other text is the message of a test that could not be evaluated. It is logged first, and
    // the run then still takes the second target, hence the "no" after it.
    if (expected == "yes" || expected == "no")
        EXPECT_EQ(Log(), (Lines{expected})) << c.condition;
    else
        EXPECT_EQ(Log(), (Lines{expected, "no"})) << c.condition;
}

// STX, "AB", ETX and the check byte, the sum of what follows STX up to and including ETX: 41 + 42
// + 03 = 86 hex. The literal is split because \x02 directly before "AB" would read A and B as
// further hex digits.
const std::string kBlock(
    "\x02"
    "AB\x03\x86",
    5);

// Positions count from 1: "ABC" at 3 ends on the last byte of "xyABC", while three bytes from 4
// would need a sixth. 95 5C is 表 in CP932, whose second byte must not act as a backslash. In the
// two-block case each block is right alone, but summed from the first STX to the last ETX the low
// byte is 42, not 86. RBCC2 sums without an ETX (41 + 42 = 83), and RBCC^ gives 80 ^ 01 ^ 17 = 96.
// The names become test names, so they must be unique and purely alphanumeric.
INSTANTIATE_TEST_SUITE_P(
    Buffer, Conditions,
    ::testing::Values(
        CondCase{"RecesEndingAtLastByte", "xyABC", "", "IF_RECES(3, \"ABC\", \"\", \"NO\")", "yes"},
        CondCase{"RecesOneBeyond", "xyABC", "", "IF_RECES(4, \"BC \", \"\", \"NO\")", "no"},
        CondCase{"RecesEscapedQuote", "x\"q", "", "IF_RECES(2, \"\\\"q\", \"\", \"NO\")", "yes"},
        CondCase{"RecesTrailByteBackslash", "\x95\x5C", "", "IF_RECES(1, \"表\", \"\", \"NO\")",
                 "yes"},
        CondCase{"RecesBlanksKept", "a b", "", "IF_RECES(1, \"a b \", \"\", \"NO\")", "no"},
        CondCase{"RecexMatch", "\x01\xFF", "", "IF_RECEX(1, \"01ff\", \"\", \"NO\")", "yes"},
        CondCase{"RecezZeroWhenNothing", "", "", "IF_RECEZ(0, \"\", \"NO\")", "yes"},
        CondCase{"RecebzCount", "abc", "", "IF_RECEBZ(2, \"\", \"NO\")", "no"},
        CondCase{"EtxSetAbove0x80", "a\x90", "ETX_CHAR(\"90\")", "IF_ETX(2, \"\", \"NO\")", "yes"},
        CondCase{"StxBeyondBuffer", "\x02", "", "IF_STX(2, \"\", \"NO\")", "no"},
        CondCase{"BccRight", kBlock, "", "IF_BCC(\"\", \"NO\")", "yes"},
        CondCase{"BccWrong",
                 std::string("\x02"
                             "AB\x03\x87",
                             5),
                 "", "IF_BCC(\"\", \"NO\")", "no"},
        CondCase{"BccUsesFirstStxOfEarlierBlock", "\x02Z\x03\x5D" + kBlock, "",
                 "IF_BCC(\"\", \"NO\")", "no"},
        CondCase{"BccShort", "\x02\x03", "", "IF_BCC(\"\", \"NO\")",
                 "【ＢＣＣ判断で３バイト未満受信】"},
        CondCase{"BccStxTooLate", "ab\x02\x03", "", "IF_BCC(\"\", \"NO\")",
                 "【ＢＣＣ判断でＳＴＸ未受信】"},
        CondCase{"BccNoEtx",
                 "\x02"
                 "ABC",
                 "", "IF_BCC(\"\", \"NO\")", "【ＢＣＣ判断でＥＴＸ／ＥＴＢ未受信】"},
        CondCase{"Rbcc2MirrorsSbcc2",
                 "\x02"
                 "AB\x83",
                 "RBCC2", "IF_BCC(\"\", \"NO\")", "yes"},
        CondCase{"XorMode", std::string("\x02\x80\x01\x17\x96", 5), "RBCC^", "IF_BCC(\"\", \"NO\")",
                 "yes"},
        CondCase{"IfLoopOutsideAnyLoop", "", "", "IF_LOOP(1, \"\", \"NO\")", "no"},
        CondCase{"MboxBeforeAnyAnswer", "", "", "IF_MBOX(\"\", \"NO\")", "no"},
        CondCase{"CommErrClear", "", "", "IF_COMMERR(\"\", \"NO\")", "yes"}),
    [](const auto& info) { return std::string(info.param.name); });

// Unlike a BCC or file test that fails with a message, this error does not count as false: both
// labels exist and would log "a" or "b", yet only the next line runs.
TEST_F(ExecFixture, CtsOnAClosedPortLogsErrorSixAndTakesNeitherTarget) {
    ASSERT_TRUE(RunToEnd("IF_CTS(\"A\", \"B\")\n%next\nEND\n:A\n%a\n:B\n%b"));
    EXPECT_EQ(Log(), (Lines{"【ライン状態取得エラー[6]】", "next"}));
}

TEST_F(ExecFixture, EveryModemLineConditionOnAClosedPortGoesOnWithTheNextLine) {
    // Each entry is just the start of a statement; the targets and the closing parenthesis are
    // appended below.
    for (const char* statement : {"IF_DSR(", "IF_RING(", "IF_RLSD("}) {
        ASSERT_TRUE(RunToEnd(std::string(statement) + "\"A\", \"B\")\n%next\nEND\n:A\n%a\n:B\n%b"))
            << statement;
        EXPECT_EQ(Log(), (Lines{"【ライン状態取得エラー[6]】", "next"})) << statement;
        // The log keeps the lines of earlier runs, so without this the second pass would find four
        // lines instead of two.
        engine.LogMonitor().Clear();
    }
}

// Each condition jumps over its own log line when its modem line is low, so the log names exactly
// the lines that are high. The sequence needs OPEN first, as a closed port would give errors
// instead of answers.
TEST_F(ExecFixture, ModemLineConditionsFollowTheDevice) {
    dev->SetModemLines(MS_DSR_ON | MS_RING_ON);
    ASSERT_TRUE(RunToEnd(
        "SPEED_ON\nOPEN\nIF_CTS(\"\", \"C0\")\n%cts\n:C0\nIF_DSR(\"\", \"D0\")\n%dsr\n:D0\n"
        "IF_RING(\"\", \"R0\")\n%ring\n:R0\nIF_RLSD(\"\", \"E\")\n%rlsd\n:E\n"));
    EXPECT_EQ(Log(), (Lines{"dsr", "ring"}));
}

TEST_F(ExecFixture, FileConditionsCompareContentsAndLength) {
    const std::string path = ::testing::TempDir() + "/cond.bin";
    // The temporary stream closes at the end of this statement, so all six bytes are on disk
    // before the sequence reads them.
    std::ofstream(path, std::ios::binary) << "HEAD\x01\x02";
    const std::string f = "\"" + path + "\"";
    // "EAD" covers bytes 2 to 4 and 0102 bytes 5 and 6. Two bytes from position 6 would need a
    // seventh, which logs the size error and goes to N3. The last two conditions swap their
    // targets, so a false result logs a line: IF_FILE on a missing path is false without a
    // message, IF_FILEZ logs one first.
    ASSERT_TRUE(
        RunToEnd("SPEED_ON\n"
                 "IF_FILES(" +
                 f +
                 ", 2, \"EAD\", \"\", \"N1\")\n%files\n:N1\n"
                 "IF_FILEX(" +
                 f +
                 ", 5, \"0102\", \"\", \"N2\")\n%filex\n:N2\n"
                 "IF_FILEX(" +
                 f +
                 ", 6, \"0203\", \"\", \"N3\")\n%not this\n:N3\n"
                 "IF_FILEZ(" +
                 f +
                 ", 6, \"\", \"N4\")\n%filez\n:N4\n"
                 "IF_FILE(\"/no/such\", \"N5\", \"\")\n%no file\n:N5\n"
                 "IF_FILEZ(\"/no/such\", 0, \"N6\", \"\")\n%missing is false\n:N6\n"));
    EXPECT_EQ(Log(), (Lines{"files", "filex", "【判断ファイルサイズエラー】[" + path + "]", "filez",
                            "no file", "【判断ファイルエラー】[/no/such]", "missing is false"}));
}

// File conditions on a file longer or shorter than what they compare, on its
// last bytes, and on a folder, which is no file to read.
TEST_F(ExecFixture, FileConditionsAtTheEndsOfTheFileAndOnAFolder) {
    const std::string path = ::testing::TempDir() + "/edge.bin";
    std::ofstream(path, std::ios::binary) << "HEAD\x01\x02";
    const std::string folder = ::testing::TempDir();
    struct Case {
        const char* name;
        std::string condition;  // the targets follow: "" when it holds, "NO" else
        std::vector<std::string> log;
    };
    const std::string f = "\"" + path + "\"", d = "\"" + folder + "\"";
    const std::string sizeError = "【判断ファイルサイズエラー】[" + path + "]";
    // The file is H E A D 01 02. A comparison ignores what follows its bytes, so "HE" matches, and
    // 440102 starts at the D (44 hex). Reaching past byte 6 logs the size error, whereas IF_FILEZ
    // wants the exact length and is quietly false for 5 and 7. A folder has no length to compare,
    // not even 0.
    const Case kCases[] = {
        {"PrefixOfALongerFile", "IF_FILES(" + f + ", 1, \"HE\"", {"yes"}},
        {"TheLastBytes", "IF_FILEX(" + f + ", 4, \"440102\"", {"yes"}},
        {"OneByteBeyondTheEnd", "IF_FILEX(" + f + ", 5, \"010203\"", {sizeError, "no"}},
        {"FirstByteBeyondTheEnd", "IF_FILES(" + f + ", 7, \"x\"", {sizeError, "no"}},
        {"LengthOneShort", "IF_FILEZ(" + f + ", 5", {"no"}},
        {"LengthOneLonger", "IF_FILEZ(" + f + ", 7", {"no"}},
        {"FolderIsNoFile", "IF_FILE(" + d, {"no"}},
        {"FolderHasNoLength",
         "IF_FILEZ(" + d + ", 0",
         {"【判断ファイルエラー】[" + folder + "]", "no"}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        // Each row expects the whole log, so lines of the row before must go first.
        engine.LogMonitor().Clear();
        ASSERT_TRUE(
            RunToEnd("SPEED_ON\n" + c.condition + ", \"\", \"NO\")\n%yes\nEND\n:NO\n%no\n"));
        EXPECT_EQ(Log(), c.log);
    }
}

TEST_F(ExecFixture, MboxYnAnswerDecidesIfMboxAndTheNextAnswerOverwritesIt) {
    // The boxes take these answers in order: No sends the first IF_MBOX to N1, past "yes 1", and
    // Yes lets the second go on to "yes 2". Had the first answer stayed in force, nothing would be
    // logged.
    host.m_answers = {IDNO, IDYES};
    ASSERT_TRUE(
        RunToEnd("SPEED_ON\nMBOX_YN(\"続けますか？\")\nIF_MBOX(\"\", \"N1\")\n%yes 1\n:N1\n"
                 "MBOX_YN(\"again\")\nIF_MBOX(\"\", \"N2\")\n%yes 2\n:N2\nMBOX(\"done\")\n"));
    EXPECT_EQ(Log(), (Lines{"yes 2"}));
    // The closing MBOX( is the third box; it shows the information icon where the yes/no box has
    // the question icon.
    ASSERT_EQ(host.m_boxes.size(), 3u);
    EXPECT_EQ(host.m_boxes[0].textUtf8, "続けますか？");
    EXPECT_EQ(host.m_boxes[0].icon, MsgIcon::Question);
    EXPECT_EQ(host.m_boxes[2].icon, MsgIcon::Information);
}

}  // namespace
}  // namespace pelnor
