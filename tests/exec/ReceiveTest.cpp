// Receive statements against the test device: end rules, split patterns,
// time-outs, files, read failures and the receive buffer's limit.
#include <dirent.h>
#include <unistd.h>

#include <climits>
#include <fstream>

#include "ExecFixture.h"

namespace pelnor {
namespace {

// Tests script a sequence, feed bytes with dev->Receive and move simulated time with host.Advance,
// then compare the engine's state with the log and receive windows. Time is in milliseconds, while
// TIME_OUT( and RECET( take seconds.
class ReceiveTest : public ExecFixture {
  protected:
    // Starts body after OPEN and lets the receive set up.
    void StartReceiving(const std::string& body) {
        // The helper returns void because gtest's fatal assertions can only be used in void
        // functions. A failure here leaves just this helper, not the test that called it.
        ASSERT_TRUE(Start("OPEN\n" + body + "\nEND\n"));
        // Outside speed mode one statement runs per 1 ms tick, so three ticks cover OPEN and the
        // set-up of a receive that follows it directly.
        host.Advance(3);
    }
};

// The pattern's first byte and its other two arrive in different polls, so the match has to carry
// over from one poll to the next.
TEST_F(ReceiveTest, StringPatternSplitOverPollsEndsWithItsLastByte) {
    StartReceiving("RECES(\"OK\\r\")\n%got it");
    ASSERT_TRUE(dev->Receive("xxO"));
    host.Advance(1);
    // All of "xxO" is taken, since any of these bytes may still precede or begin the pattern.
    EXPECT_EQ(engine.State().m_nRecvCount, 3);
    // "K\r" completes the pattern at byte 3 + 2 = 5. The four bytes of "tail" are not counted,
    // although they arrived together with it.
    ASSERT_TRUE(dev->Receive("K\rtail"));
    host.Advance(1);
    EXPECT_EQ(engine.State().m_nRecvCount, 5);  // stopped right after the pattern
    EXPECT_EQ(Received().back(), "【受信終了】 5 バイト受信");
    ASSERT_TRUE(host.RunUntilStopped());
    EXPECT_EQ(Log(), (Lines{"got it"}));
}

// RECE_ETX ends with byte 0x03 and must not swallow the check byte behind it, because RECEZ(1)
// would then wait for a byte that never comes. IF_BCC( needs both receives in the buffer: 0x41 +
// 0x42 + 0x03 = 0x86.
TEST_F(ReceiveTest, EtxLeavesTheBccInTheQueueForTheNextReceive) {
    StartReceiving(
        "RBUFF_CLR(1)\nRECE_ETX\nRECEZ(1)\nIF_BCC(\"GOOD\", \"\")\n%bad\nEND\n:GOOD\n%good");
    // The literal is split after \x02 because A and B are hex digits and would otherwise be read
    // as part of the escape.
    ASSERT_TRUE(
        dev->Receive(std::string("\x02"
                                 "AB\x03\x86",
                                 5)));
    ASSERT_TRUE(host.RunUntilStopped());
    // The buffer length spans both receives, 4 + 1, while the window reports an end line for each
    // one separately.
    EXPECT_EQ(engine.State().m_nRecvLen, 5);
    EXPECT_EQ(Log(), (Lines{"good"}));
    EXPECT_EQ(Received(),
              (Lines{"0x02(STX)   0x41(A)     0x42(B)     0x03(ETX)", "【受信終了】 4 バイト受信",
                     "0x86(---)", "【受信終了】 1 バイト受信"}));
}

// No ETX arrives, so only the time-out can end this receive. The bytes taken until then stay in
// the buffer and are counted, which is why IF_RECEZ(3 jumps to THREE.
TEST_F(ReceiveTest, TimeOutAfterThreeBytesKeepsThemAndReportsThem) {
    StartReceiving(
        "TIME_OUT(30)\nRECE_ETX\nIF_RECEZ(3, \"THREE\", \"\")\n%other\nEND\n:THREE\n%three");
    ASSERT_TRUE(dev->Receive("abc"));
    // With the 3 ms of StartReceiving this makes 29993 ms, still short of the 30000 ms limit.
    host.Advance(29990);
    EXPECT_TRUE(engine.IsRunning());
    EXPECT_TRUE(Log().empty());
    ASSERT_TRUE(host.RunUntilStopped(100));
    EXPECT_EQ(Log(), (Lines{"【受信タイムアウト】3 バイト受信", "three"}));
    // The time-out line takes the place of the normal end line in the receive window and also goes
    // to the log.
    EXPECT_EQ(Received().back(), "【受信タイムアウト】3 バイト受信");
    EXPECT_EQ(engine.State().m_nRecvLen, 3);
}

// "ab", ETX, "cd" arrive at once: the ETX receive takes three bytes, the next
// receive the two after them and then times out, and a size receive takes
// what comes later. In speed mode too, which polls a receive differently.
class BytesAfterAnEnd : public ReceiveTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(BytesAfterAnEnd, AreTheNextReceivesEvenWhenItTimesOut) {
    StartReceiving(std::string(GetParam()) +
                   "\nTIME_OUT(1)\nRECE_ETX\nRECES(\"zz\")\nRECEZ(2)\nIF_RECEBZ(7, \"\", \"BAD\")\n"
                   "IF_RECEX(1, \"61620363646566\", \"\", \"BAD\")\n%ok\nEND\n:BAD\n%bad");
    ASSERT_TRUE(
        dev->Receive("ab\x03"
                     "cd"));
    host.Advance(1100);
    EXPECT_EQ(Log(), (Lines{"【受信タイムアウト】2 バイト受信"}));
    ASSERT_TRUE(dev->Receive("ef"));
    ASSERT_TRUE(host.RunUntilStopped());
    EXPECT_EQ(Log().back(), "ok");
}

INSTANTIATE_TEST_SUITE_P(Cases, BytesAfterAnEnd, ::testing::Values("SPEED_OFF", "SPEED_ON"),
                         [](const auto& info) { return std::string(info.param); });

// A timed receive has no end pattern or size. The first one has its two bytes early and still
// lasts five seconds; the second gets none and ends after its two seconds without a time-out
// error.
TEST_F(ReceiveTest, TimedReceiveEndsAfterItsSecondsWhetherOrNotDataCame) {
    StartReceiving("RECET(5)\nRECET(2)");
    ASSERT_TRUE(dev->Receive("12"));
    // 3 + 4990 = 4993 ms, so the first receive is still collecting. The 20 ms further down carry
    // the clock past 5000.
    host.Advance(4990);
    EXPECT_EQ(engine.State().m_nRecvCount, 2);
    host.Advance(20);
    // The second receive may already be waiting here, but it has shown nothing yet, so the last
    // line is still the first one's.
    EXPECT_EQ(Received().back(), "【受信終了】 2 バイト受信");
    ASSERT_TRUE(host.RunUntilStopped(2100));
    EXPECT_EQ(Received().back(), "【受信終了】 0 バイト受信");
}

TEST_F(ReceiveTest, TimeOutZeroWaitsWithoutLimit) {
    StartReceiving("TIME_OUT(0)\nRECEZ(4)");
    host.Advance(60 * 1000);
    EXPECT_TRUE(engine.IsRunning());
    // Zero does not mean that the time is up at once: the timer's due time lies so far ahead that
    // the wait has no practical end.
    EXPECT_GT(host.DueIn(kTimerRecvTimeOut), 4000000000LL);
    ASSERT_TRUE(dev->Receive("1234"));
    EXPECT_TRUE(host.RunUntilStopped(10));
}

// Twenty letters, a to t, fill two receives of ten and add up to 20 in the buffer. After
// RBUFF_CLR(1) the waiting "yz" is still delivered and lands at position 1, because positions in
// IF_RECES( count from 1 and start again with the emptied buffer.
TEST_F(ReceiveTest, TwoSizeReceivesStackUpAndRbuffClrStartsAgainAtOne) {
    StartReceiving(
        "RECEZ(10)\nRECEZ(10)\nIF_RECEBZ(20, \"\", \"BAD\")\nRBUFF_CLR(1)\nRECEZ(2)\n"
        "IF_RECES(1, \"yz\", \"\", \"BAD\")\n%ok\nEND\n:BAD\n%bad");
    ASSERT_TRUE(dev->Receive("abcdefghijklmnopqrstyz"));
    ASSERT_TRUE(host.RunUntilStopped());
    EXPECT_EQ(Log(), (Lines{"ok"}));
}

// "abcdef" arrives and RECEZ(3) takes "abc"; "def" waits in the driver. Then
// RBUFF_CLR( and a one-byte receive while "g" arrives: 1 empties the buffer
// only, 0 drops the driver's queue only, 9 does both.
struct RbuffClrCase {
    const char* name;
    // Argument of RBUFF_CLR(.
    int nWhich;
    const char* buffer;  // the receive buffer at the end
};
// The case is named by its name, in the test name and where its parameter is printed.
void PrintTo(const RbuffClrCase& c, std::ostream* os) {
    *os << c.name;
}

class RbuffClr : public ReceiveTest, public ::testing::WithParamInterface<RbuffClrCase> {};

// The script checks the final buffer itself, first its length and then its content from position
// 1, and logs "ok" only if both agree. With 1, "d" is still in the queue and ends the receive.
// With 0, "abc" stays and "def" is lost, so "g" makes "abcg". With 9 only "g" is left.
TEST_P(RbuffClr, EmptiesTheBufferTheDriverQueueOrBoth) {
    const RbuffClrCase& c = GetParam();
    const std::string buffer = c.buffer;
    StartReceiving("RECEZ(3)\nRBUFF_CLR(" + std::to_string(c.nWhich) + ")\nRECEZ(1)\nIF_RECEBZ(" +
                   std::to_string(buffer.size()) + ", \"\", \"BAD\")\nIF_RECES(1, \"" + buffer +
                   "\", \"\", \"BAD\")\n%ok\nEND\n:BAD\n%bad");
    ASSERT_TRUE(dev->Receive("abcdef"));
    // These rounds let the clear run, and the one-byte receive take "d" if it is still there,
    // before "g" is sent. Sent any earlier, "g" could be dropped together with the queue.
    for (int i = 0; i < 10; ++i) {
        host.RunPosted(5);
        host.Advance(1);
    }
    if (engine.IsRunning()) {  // with the queue kept, "d" has ended the receive
        ASSERT_TRUE(dev->Receive("g"));
    }
    ASSERT_TRUE(host.RunUntilStopped());
    EXPECT_EQ(Log(), (Lines{"ok"}));
}

INSTANTIATE_TEST_SUITE_P(Cases, RbuffClr,
                         ::testing::Values(RbuffClrCase{"BufferOnly", 1, "d"},
                                           RbuffClrCase{"DriverQueueOnly", 0, "abcg"},
                                           RbuffClrCase{"Both", 9, "g"}),
                         [](const auto& info) { return std::string(info.param.name); });

// IF_RECEZ( counts the bytes of the last receive, not the buffer, which holds
// those of every receive since the last RBUFF_CLR(.
struct LastCountCase {
    const char* name;
    const char* receives;
    const char* input;
    // Bytes taken by the final receive, and bytes in the buffer after all of them. The two must
    // differ in each case, since the test expects IF_RECEZ( to accept the first and refuse the
    // second.
    int nLastCount, nBufferLength;
};
// The case is named by its name, in the test name and where its parameter is printed.
void PrintTo(const LastCountCase& c, std::ostream* os) {
    *os << c.name;
}

class LastReceiveCount : public ReceiveTest, public ::testing::WithParamInterface<LastCountCase> {};

// The middle check is the telling one: if IF_RECEZ( looked at the whole buffer, it would match the
// buffer length and jump to BAD. In SizeThenString "ab" goes to the first receive and "12XY" to
// the second, giving 4 against 6.
TEST_P(LastReceiveCount, IfRecezTestsTheLastReceive) {
    const LastCountCase& c = GetParam();
    const std::string last = std::to_string(c.nLastCount);
    const std::string length = std::to_string(c.nBufferLength);
    StartReceiving(std::string(c.receives) + "\nIF_RECEZ(" + last + ", \"\", \"BAD\")\nIF_RECEZ(" +
                   length + ", \"BAD\", \"\")\nIF_RECEBZ(" + length +
                   ", \"\", \"BAD\")\n%ok\nEND\n:BAD\n%bad");
    ASSERT_TRUE(dev->Receive(c.input));
    ASSERT_TRUE(host.RunUntilStopped());
    EXPECT_EQ(Log(), (Lines{"ok"}));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LastReceiveCount,
    ::testing::Values(LastCountCase{"TwoSizeReceives", "RECEZ(3)\nRECEZ(2)", "abcde", 2, 5},
                      LastCountCase{"SizeThenString", "RECEZ(2)\nRECES(\"XY\")", "ab12XY", 4, 6},
                      LastCountCase{"SizeThenControl", "RECEZ(4)\nRECE_ETX", "abcd\x03", 1, 5}),
    [](const auto& info) { return std::string(info.param.name); });

// NAK (0x15) is second in the list but first on the line, and it ends the receive as byte 2. The
// ACK (0x06) behind it stays unread, so the length is 2, and IF_NAK(2 finds the NAK at the 1-based
// position 2.
TEST_F(ReceiveTest, ControlCharacterSetEndsOnAnyOfItsCharacters) {
    StartReceiving(
        "RECE_CTRL(\"ACK\", \"NAK\", \"\", \"\", \"\")\nIF_NAK(2, \"\", \"BAD\")\n%nak "
        "second\nEND\n:BAD\n%bad");
    ASSERT_TRUE(dev->Receive("x\x15\x06"));
    ASSERT_TRUE(host.RunUntilStopped());
    EXPECT_EQ(engine.State().m_nRecvLen, 2);
    EXPECT_EQ(Log(), (Lines{"nak second"}));
}

// INT_RV( sets a handler for arriving data, but a receive statement takes incoming data itself and
// so drops that handler for good. The byte that comes after the receive has ended must not bring
// it back.
TEST_F(ReceiveTest, ReceiveInterruptIsCancelledByAReceiveStatement) {
    StartReceiving("INT_RV(\"RV\")\nRECEZ(1)\n:L\nSLEEP(0)\nGOTO(\"L\")\n:RV\n%rv\nRET");
    host.Advance(1);  // the first poll
    // -1 is the entry's value when no handler is set.
    EXPECT_EQ(engine.State().m_nVector[0], -1);
    ASSERT_TRUE(dev->Receive("1"));
    host.Advance(5);
    ASSERT_TRUE(dev->Receive("2"));
    // The sequence loops without end, so the test gives it a fair number of chances to call the
    // handler and then looks for silence in the log.
    host.RunPosted(200);
    host.Advance(5);
    EXPECT_TRUE(Log().empty());
}

// Here no receive statement runs, so the handler stays set. The handler reads nothing itself; its
// RBUFF_CLR(0) drops the waiting byte from the driver's queue before RET.
TEST_F(ReceiveTest, ReceivedDataRaisesTheReceiveInterrupt) {
    StartReceiving("INT_RV(\"RV\")\n:L\nSLEEP(0)\nGOTO(\"L\")\n:RV\n%rv\nRBUFF_CLR(0)\nRET");
    ASSERT_TRUE(dev->Receive("1"));
    // The sequence never stops by itself, so the rounds are bounded and end as soon as something
    // is logged.
    for (int i = 0; i < 50 && Log().empty(); ++i) {
        host.RunPosted(20);
        host.Advance(1);
    }
    EXPECT_EQ(Log(), (Lines{"rv"}));
}

// Two statements write to the same path. RECEF_ETX copies the bytes as they are received, then
// RBUFF_FILE appends the whole buffer, so the three bytes appear twice.
TEST_F(ReceiveTest, FileReceiveAppendsTheBytesToTheFile) {
    const std::string path = ::testing::TempDir() + "/recv_copy.bin";
    // Both statements append, so a file left from an earlier run would add its bytes to the
    // comparison.
    std::remove(path.c_str());
    StartReceiving("RECEF_ETX(\"" + path + "\")\nRBUFF_FILE(\"" + path + "\")");
    ASSERT_TRUE(dev->Receive("ab\x03"));
    ASSERT_TRUE(host.RunUntilStopped());
    std::ifstream in(path, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}),
              "ab\x03"
              "ab\x03");
}

// Every file receive appends what it received to its copy file (statement
// lines, each with FILE for the file name).
struct CopyFileCase {
    const char* name;
    const char* statement;  // with FILE for the file name
    // Bytes fed to the device, and the file content expected afterwards.
    std::string input, copied;
};
// The case is named by its name, in the test name and where its parameter is printed.
void PrintTo(const CopyFileCase& c, std::ostream* os) {
    *os << c.name;
}

class CopyFile : public ReceiveTest, public ::testing::WithParamInterface<CopyFileCase> {};

TEST_P(CopyFile, HoldsWhatTheReceiveTook) {
    const CopyFileCase& c = GetParam();
    const std::string path = ::testing::TempDir() + "/recv_copy_" + c.name + ".bin";
    std::remove(path.c_str());
    std::string statement = c.statement;
    for (size_t at; (at = statement.find("FILE")) != std::string::npos;)
        statement.replace(at, 4, path);
    StartReceiving(statement);
    ASSERT_TRUE(dev->Receive(c.input));
    ASSERT_TRUE(host.RunUntilStopped());
    std::ifstream in(path, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), c.copied);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CopyFile,
    ::testing::Values(CopyFileCase{"ControlSet",
                                   "RECEF_CTRL(\"ACK\", \"NAK\", \"\", \"\", \"\", \"FILE\")",
                                   "x\x15", "x\x15"},
                      CopyFileCase{"Size", "RECEZF(3, \"FILE\")", "abc", "abc"},
                      CopyFileCase{"String", "RECESF(\"OK\", \"FILE\")", "12OK", "12OK"},
                      // A second receive into the same file appends behind the first.
                      CopyFileCase{"SizeThenString",
                                   "RECEZF(2, \"FILE\")\nRECESF(\"OK\", \"FILE\")", "abxOK",
                                   "abxOK"},
                      CopyFileCase{"ControlThenSize", "RECEF_ETX(\"FILE\")\nRECEZF(1, \"FILE\")",
                                   "a\x03z", "a\x03z"}),
    [](const auto& info) { return std::string(info.param.name); });

// How many of this process's descriptors are open on path.
int DescriptorsOn(const std::string& path) {
    char real[PATH_MAX] = {};
    // Links under /proc/self/fd hold resolved absolute paths, so path must be resolved before
    // comparing; even a doubled slash after TempDir() would spoil the match. A file that does not
    // exist cannot be resolved and counts as not open.
    if (!::realpath(path.c_str(), real)) return 0;
    int n = 0;
    DIR* dir = ::opendir("/proc/self/fd");
    // -1 matches no expected count, so the caller fails instead of passing on a scan that never
    // took place.
    if (!dir) return -1;
    while (const dirent* entry = ::readdir(dir)) {
        // readlink adds no terminating zero, hence the cleared buffer and the size less one. For
        // "." and ".." it fails, which the test for a positive length skips.
        char target[PATH_MAX] = {};
        const std::string link = std::string("/proc/self/fd/") + entry->d_name;
        if (::readlink(link.c_str(), target, sizeof target - 1) > 0 && std::string(real) == target)
            ++n;
    }
    ::closedir(dir);
    return n;
}

std::string FileText(const std::string& path) {
    // The stream is closed again on return, so reading the file does not add to a later
    // DescriptorsOn count. A missing file reads as an empty string.
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The copy file stays open while the receive waits, holds each poll's bytes
// at once, and is closed when the receive ends or the run is stopped.
TEST_F(ReceiveTest, CopyFileIsFlushedAtEveryPollAndClosedAtTheEndAndOnStop) {
    const std::string path = ::testing::TempDir() + "/recv_copy_open.bin";
    std::remove(path.c_str());
    StartReceiving("RECEZF(4, \"" + path + "\")\nRECEZF(9, \"" + path + "\")");
    ASSERT_TRUE(dev->Receive("ab"));
    host.Advance(5);
    // Two of four bytes are in, so the receive is still waiting: the bytes can be seen only
    // because they were flushed, not because the file was closed.
    EXPECT_EQ(FileText(path), "ab");
    EXPECT_EQ(DescriptorsOn(path), 1);
    // "cd" completes the first receive and "X" is left for the second, which opens the same file
    // again and appends.
    ASSERT_TRUE(dev->Receive("cdX"));
    host.Advance(5);
    // Lines count from 0 here: OPEN is 0 and the second receive is 2.
    EXPECT_EQ(engine.RunningLine(), 2);
    EXPECT_EQ(FileText(path), "abcdX");
    EXPECT_EQ(DescriptorsOn(path), 1);  // the second receive's, not a leftover of the first
    engine.OnStop();
    EXPECT_EQ(DescriptorsOn(path), 0);
    EXPECT_TRUE(Log().empty());
}

// The missing directory makes each attempt to open the file fail. The number of polls is not fixed
// exactly, so the test asks for at least two reports and checks that nothing else was logged. The
// two bytes still reach the buffer and end the receive.
TEST_F(ReceiveTest, UnwritableFileIsReportedAtEveryPollAndReceptionGoesOn) {
    StartReceiving("RECEZF(2, \"/no/such/dir/f\")");
    host.Advance(2);
    ASSERT_TRUE(dev->Receive("12"));
    ASSERT_TRUE(host.RunUntilStopped());
    const Lines log = Log();
    EXPECT_GE(log.size(), 2u);
    for (const std::string& line : log) EXPECT_EQ(line, "【受信データファイルエラー】");
    EXPECT_EQ(engine.State().m_nRecvLen, 2);
}

// The sequence has no OPEN, so the first read fails. The receive is broken off with 0 bytes, but
// the run goes on, and IF_ERR( sees the failure and jumps to E.
TEST_F(ReceiveTest, ReadOnAClosedPortEndsTheReceiveWithTheReadError) {
    ASSERT_TRUE(RunToEnd("RECEZ(1)\nIF_ERR(\"\", \"E\")\nEND\n:E\n%err"));
    EXPECT_EQ(Log(), (Lines{"【ポートＲＥＡＤエラー[6]】【受信中止】 0 バイト受信", "err"}));
}

// The buffer holds 1000000 bytes. After 999998 there is room for the one-byte pattern, so the
// second receive may start; "A" and "B" then fill the buffer and "C" finds no place.
TEST_F(ReceiveTest, BufferThatFillsDuringAReceiveEndsTheRun) {
    StartReceiving("RECEZ(999998)\nRECES(\"Z\")\n%not reached");
    std::string bulk(999998, 'x');
    // The bytes go in 4096 at a time with a tick after each, so that polls can empty the device's
    // queue in between. substr shortens the last piece, here to 574 bytes.
    for (size_t i = 0; i < bulk.size(); i += 4096) {
        ASSERT_TRUE(dev->Receive(std::string_view(bulk).substr(i, 4096)));
        host.Advance(1);
    }
    host.Advance(2);
    ASSERT_EQ(engine.State().m_nRecvLen, 999998);
    ASSERT_TRUE(dev->Receive("ABC"));
    ASSERT_TRUE(host.RunUntilStopped(10));
    EXPECT_TRUE(engine.EndedByFatalError());
    // The bytes that still fitted are kept, so the length stops at the limit and not before the
    // failing block.
    EXPECT_EQ(engine.State().m_nRecvLen, kBufferSize);
    EXPECT_EQ(Log().back(), "【受信バッファオーバーフローエラー】");
    EXPECT_EQ(host.m_boxes.back().textUtf8,
              "受信バッファがいっぱいです。（受信バッファオーバーフローエラー）");
}

// The last byte of the buffer is a byte like any other: only one beyond it overflows.
TEST_F(ReceiveTest, ReceiveThatExactlyFillsTheBufferIsAccepted) {
    // IF_RECEZ( confirms that the receive counted all 1000000 bytes, not just that the run went
    // on.
    StartReceiving("RECEZ(1000000)\nIF_RECEZ(1000000, \"\", \"BAD\")\n%full\nEND\n:BAD\n%bad");
    const std::string bulk(1000000, 'x');
    for (size_t i = 0; i < bulk.size(); i += 4096) {
        ASSERT_TRUE(dev->Receive(std::string_view(bulk).substr(i, 4096)));
        host.Advance(1);
    }
    ASSERT_TRUE(host.RunUntilStopped());
    EXPECT_FALSE(engine.EndedByFatalError());
    EXPECT_EQ(Log(), (Lines{"full"}));
    EXPECT_TRUE(host.m_boxes.empty());
}

// One byte is free but "ZZ" needs two, so the pattern could never be completed in the buffer. The
// run ends when the second receive is set up, without waiting for more data, and the length stays
// 999999.
TEST_F(ReceiveTest, PatternThatCannotFitEndsTheRunAtSetUp) {
    StartReceiving("RECEZ(999999)\nRECES(\"ZZ\")");
    std::string bulk(999999, 'x');
    for (size_t i = 0; i < bulk.size(); i += 4096) {
        ASSERT_TRUE(dev->Receive(std::string_view(bulk).substr(i, 4096)));
        host.Advance(1);
    }
    ASSERT_TRUE(host.RunUntilStopped(10));
    EXPECT_TRUE(engine.EndedByFatalError());
    EXPECT_EQ(engine.State().m_nRecvLen, 999999);
}

}  // namespace
}  // namespace pelnor

namespace pelnor {
namespace {

// Each pass sends one byte and receives one. At one statement per tick a hundred passes would take
// some 300 ms; speed mode finishes them in a single Advance(1). Nothing clears the buffer, so the
// hundred answers add up to its length.
TEST_F(ExecFixture, SpeedModeTakesAnAnswerThatIsAlreadyThereWithinTheSameTick) {
    ASSERT_TRUE(
        Start("SPEED_ON\nPORT(2)\nOPEN\nLOOP(100)\nSENDS(\"x\")\nRECEZ(1)\nLOOP_END\n%done\n"));
    host.Advance(1);
    EXPECT_EQ(Log(), (Lines{"done"}));
    EXPECT_EQ(engine.State().m_nRecvLen, 100);
}

}  // namespace
}  // namespace pelnor

namespace pelnor {
namespace {

TEST_F(ExecFixture, DataArrivingWhileAReceiveWaitsIsPolledWithoutWaitingForATick) {
    ASSERT_TRUE(Start("OPEN\nRECEZ(3)\n%after\n"));
    host.Advance(2);
    ASSERT_TRUE(dev->Receive("abc"));
    // Only posted work runs here, so a receive that relied on the tick timer would use up the
    // hundred rounds with a count of 0.
    for (int i = 0; i < 100 && engine.State().m_nRecvCount == 0; ++i) host.RunPosted(20);
    EXPECT_EQ(engine.State().m_nRecvCount, 3);  // no simulated time has passed
    EXPECT_EQ(Received().back(), "【受信終了】 3 バイト受信");
}

// The interrupt falls due at 1 s, the receive gives up at 3 s. The handler must wait for the
// receive to end, but then runs before the next statement, which gives the order in the log.
TEST_F(ExecFixture, IntervalTimerExpiringDuringAReceiveIsTakenAfterIt) {
    ASSERT_TRUE(
        Start("OPEN\nINT_T2(1, \"T\")\nTIME_OUT(3)\nRECEZ(5)\n%after receive\nEND\n"
              ":T\n%timer\nRET\n"));
    // 2500 ms lies between the two, with the interrupt already pending and the receive still open.
    host.Advance(2500);
    EXPECT_TRUE(Log().empty());  // raised at 1 s, held while the receive waits
    EXPECT_EQ(engine.State().m_nPending, 1);
    ASSERT_TRUE(host.RunUntilStopped(1000));
    EXPECT_EQ(Log(), (Lines{"【受信タイムアウト】0 バイト受信", "timer", "after receive"}));
}

}  // namespace
}  // namespace pelnor

namespace pelnor {
namespace {

// Speed mode polls a receive it has just set up many times within its tick;
// a copy file that cannot be opened is still reported once per tick's poll.
TEST_F(ExecFixture, SpeedModeReportsAnUnwritableCopyFileOncePerTick) {
    ASSERT_TRUE(Start("SPEED_ON\nOPEN\nRECESF(\"OK\", \"/no/such/dir/f\")\n%after\n"));
    host.Advance(5);
    const Lines log = Log();
    EXPECT_GE(log.size(), 1u);
    // Five ticks, and one report of leeway for the start. A report for each poll within a tick
    // would go far beyond six.
    EXPECT_LE(log.size(), 6u);
    // The receive is still alive after its file errors and ends normally on its pattern.
    ASSERT_TRUE(dev->Receive("OK"));
    ASSERT_TRUE(host.RunUntilStopped(10));
    EXPECT_EQ(Log().back(), "after");
    EXPECT_EQ(engine.State().m_nRecvLen, 2);
}

}  // namespace
}  // namespace pelnor
