// Send statements against the test device: bytes on the line, the send
// window, the send buffer, BCC and the failures.
#include <cstring>
#include <fstream>

#include "ExecFixture.h"

namespace pelnor {
namespace {

class SendTest : public ExecFixture {
  protected:
    std::string RunAndTakeWritten(const std::string& body) {
        EXPECT_TRUE(RunToEnd("SPEED_ON\nOPEN\n" + body + "\nEND\n"));
        return dev->TakeWritten();
    }
    static std::string TempFile(const std::string& name, const std::string& bytes) {
        const std::string path = ::testing::TempDir() + "/" + name;
        // The unnamed stream is destroyed at the end of this statement, so the bytes are in the
        // file before a sequence opens it. An existing file is overwritten.
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }
};

// A dump line holds up to five bytes, and each statement starts a new one. A byte without a
// printable character, such as 0xFF, is shown as (---).
TEST_F(SendTest, SendsKeepsBlanksAndSendxIgnoresBlanksAroundDigits) {
    EXPECT_EQ(RunAndTakeWritten("SENDS(\" A b \")\nSENDX(\" 41FF \")"), " A b A\xFF");
    EXPECT_EQ(Sent(), (Lines{"0x20( )     0x41(A)     0x20( )     0x62(b)     0x20( )  ",
                             "【送信終了】 5 バイト送信", "0x41(A)     0xFF(---)",
                             "【送信終了】 2 バイト送信"}));
}

// What a string argument sends, at the edges of its syntax: escapes, a quote
// inside, CP932 whose trail byte is a backslash, a string filling the longest
// line, and blanks at its ends.
TEST_F(SendTest, SendsSendsTheBytesOfItsStringAtTheEdgesOfItsSyntax) {
    // A line other than the last holds 253 bytes (with its line break, less than 256).
    const std::string longest(253 - std::string("SENDS(\"\")").size(), 'L');
    struct Case {
        const char* name;
        std::string statement;  // UTF-8
        std::string bytes;      // on the line (CP932)
    };
    const Case kCases[] = {
        {"EscapedQuoteInside", "SENDS(\"a\\\"b\")", "a\"b"},
        {"EscapedBackslashAndControls", "SENDS(\"\\\\\\r\\n\\t\")", "\\\r\n\t"},
        {"TrailByteIsABackslash", "SENDS(\"表示\")", "\x95\x5C\x8E\xA6"},
        {"TrailBackslashBeforeTheQuote", "SENDS(\"ソ\")", "\x83\x5C"},
        {"CommaAndParenthesisInside", "SENDS(\"(a, b)\")", "(a, b)"},
        {"PercentForm", "SENDS(\"%d%%\")", "%d%%"},
        {"BlanksAtBothEnds", "SENDS(\"\t x \")", "\t x "},
        {"LongestLine", "SENDS(\"" + longest + "\")", longest},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(RunAndTakeWritten(c.statement), c.bytes);
    }
}

// The sum leaves out the STX and includes the ETX. After the first SEND_BCC the last byte sent is
// 0x86 and no longer an ETX or ETB, so the second has no block to close and sends nothing; the
// length stays 5.
TEST_F(SendTest, BlockWithSum1BccCoversTextAndEtxAndASecondBccFails) {
    const std::string written =
        RunAndTakeWritten("SBUFF_CLR(1)\nSEND_STX\nSENDS(\"AB\")\nSEND_ETX\nSEND_BCC\nSEND_BCC");
    // 'A' + 'B' + ETX = 0x41 + 0x42 + 0x03 = 0x86
    EXPECT_EQ(written, std::string("\x02"
                                   "AB\x03\x86",
                                   5));
    const Lines sent = Sent();
    const auto bcc = std::find(sent.begin(), sent.end(), "0x86(BCC）");
    ASSERT_NE(bcc, sent.end());
    EXPECT_EQ(StampedLine(engine.SendMonitor(), static_cast<int>(bcc - sent.begin())), 7);
    EXPECT_EQ(sent.back(), "【ＢＣＣ送信する為のＥＴＸ／ＥＴＢ未送信エラー】【送信中止】");
    EXPECT_EQ(Log().back(), "【ＢＣＣ送信する為のＥＴＸ／ＥＴＢ未送信エラー】【送信中止】");
    EXPECT_EQ(engine.State().m_nSendLen, 5);
}

struct BccCase {
    const char* name;
    const char* body;
    std::string written;  // what went out on the line
    const char* last;     // last line of the send window
};
// The case is named by its name, in the test name and where its parameter is printed.
void PrintTo(const BccCase& c, std::ostream* os) {
    *os << c.name;
}

class SendBcc : public SendTest, public ::testing::WithParamInterface<BccCase> {};

// When no BCC can be formed, the expected bytes are just those of the earlier statements, and the
// last window line gives the reason.
TEST_P(SendBcc, ComputesOrReportsWhyNot) {
    EXPECT_EQ(RunAndTakeWritten(GetParam().body), GetParam().written);
    EXPECT_EQ(Sent().back(), GetParam().last);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SendBcc,
    ::testing::Values(
        BccCase{"StxAloneIsNotSearched", "SEND_STX\nSEND_BCC", "\x02",
                "【ＢＣＣ送信で２バイト未満送信】【送信中止】"},
        BccCase{"StxAsLastByteOfTwo", "SENDS(\"A\")\nSEND_STX\nSEND_BCC", "A\x02",
                "【ＢＣＣ送信する為のＳＴＸ未送信エラー】【送信中止】"},
        BccCase{"XorFoldedOverEtb", "SBCC^~\nSEND_STX\nSENDX(\"8001\")\nSEND_ETB\nSEND_BCC",
                std::string("\x02\x80\x01\x17\x69", 5), "【送信終了】 1 バイト送信"},
        BccCase{"Sbcc2EndsAtTheLastByteWithoutEtx", "SBCC2\nSEND_STX\nSENDS(\"AB\")\nSEND_BCC",
                std::string("\x02"
                            "AB\x83",
                            4),
                "【送信終了】 1 バイト送信"},
        BccCase{"SumFoldedComplementsWhenBit7IsSet", "SBCC+~\nSEND_STX\nSENDX(\"8203\")\nSEND_BCC",
                std::string("\x02\x82\x03\x7A", 4), "【送信終了】 1 バイト送信"},
        // The exact boundaries of the fold and of the byte the sum is kept in.
        BccCase{"SumJustBelowTheFold", "SBCC2\nSBCC+~\nSEND_STX\nSENDX(\"7F\")\nSEND_BCC",
                std::string("\x02\x7F\x7F", 3), "【送信終了】 1 バイト送信"},
        BccCase{"SumAtTheFold", "SBCC2\nSBCC+~\nSEND_STX\nSENDX(\"7F01\")\nSEND_BCC",
                std::string("\x02\x7F\x01\x7F", 4), "【送信終了】 1 バイト送信"},
        BccCase{"SumWrapsAtTheByte", "SBCC2\nSBCC+\nSEND_STX\nSENDX(\"FF01\")\nSEND_BCC",
                std::string("\x02\xFF\x01\x00", 4), "【送信終了】 1 バイト送信"},
        BccCase{"XorAllOnesFolds", "SBCC2\nSBCC^~\nSEND_STX\nSENDX(\"F00F\")\nSEND_BCC",
                std::string("\x02\xF0\x0F\x00", 4), "【送信終了】 1 バイト送信"},
        BccCase{"ChangedStxCharacterMovesTheRange",
                "SEND_STX\nSENDS(\"QAB\")\nSEND_ETX\nSTX_CHAR(\"51\")\nSEND_BCC",
                std::string("\x02QAB\x03\x86", 6), "【送信終了】 1 バイト送信"}),
    [](const auto& info) { return std::string(info.param.name); });

// SENDR( takes a 1-based start and a count: 2, 3 gives bytes 2 to 4, "ELL". 4, 3 would need byte 6
// of five and is refused as a whole, without sending the "LO" that is there.
TEST_F(SendTest, SendrEchoesReceivedBytesAndRefusesARangeBeyondThem) {
    ASSERT_TRUE(Start("SPEED_ON\nOPEN\nRECEZ(5)\nSENDR(2, 3)\nSENDR(4, 3)\nEND\n"));
    host.Advance(1);
    ASSERT_TRUE(dev->Receive("HELLO"));
    ASSERT_TRUE(host.RunUntilStopped());
    EXPECT_EQ(dev->TakeWritten(), "ELL");
    EXPECT_EQ(Sent().back(), "【送信する為の受信バッファデータ不足エラー】【送信中止】");
    EXPECT_EQ(Log().back(), "【送信する為の受信バッファデータ不足エラー】【送信中止】");
}

// Ranges at the end of the five received bytes: the last byte can be sent
// alone or as the end of the whole buffer; one byte beyond is refused.
struct SendrCase {
    const char* name;
    const char* range;
    const char* sent;  // nullptr: refused
};
// The case is named by its name, in the test name and where its parameter is printed.
void PrintTo(const SendrCase& c, std::ostream* os) {
    *os << c.name;
}

class SendrRange : public ExecFixture, public ::testing::WithParamInterface<SendrCase> {};

// A range is accepted when start + count - 1 is at most 5. A refused range puts nothing on the
// line and is reported in the log.
TEST_P(SendrRange, SendsTheBytesOrRefusesTheRange) {
    const SendrCase& c = GetParam();
    ASSERT_TRUE(Start(std::string("SPEED_ON\nOPEN\nRECEZ(5)\nSENDR(") + c.range + ")\nEND\n"));
    host.Advance(1);
    ASSERT_TRUE(dev->Receive("HELLO"));
    ASSERT_TRUE(host.RunUntilStopped());
    if (c.sent) {
        EXPECT_EQ(dev->TakeWritten(), c.sent);
        EXPECT_EQ(Sent().back(),
                  "【送信終了】 " + std::to_string(std::strlen(c.sent)) + " バイト送信");
    } else {
        EXPECT_EQ(dev->TakeWritten(), "");
        EXPECT_EQ(Log().back(), "【送信する為の受信バッファデータ不足エラー】【送信中止】");
    }
}

// 4, 2 ends at byte 5 and passes; 5, 2 ends at 6 and does not. 6, 1 starts behind the data, so
// even a single byte is refused.
INSTANTIATE_TEST_SUITE_P(Cases, SendrRange,
                         ::testing::Values(SendrCase{"WholeBuffer", "1, 5", "HELLO"},
                                           SendrCase{"LastByteAlone", "5, 1", "O"},
                                           SendrCase{"FirstByteAlone", "1, 1", "H"},
                                           SendrCase{"LastTwoBytes", "4, 2", "LO"},
                                           SendrCase{"OneBeyondTheWhole", "1, 6", nullptr},
                                           SendrCase{"OneBeyondFromTheLast", "5, 2", nullptr},
                                           SendrCase{"StartBehindTheLast", "6, 1", nullptr}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(SendTest, SendfSendsItsRangeInChunksOf256) {
    std::string content(700, '\0');
    for (size_t i = 0; i < content.size(); ++i) content[i] = static_cast<char>('a' + i % 26);
    const std::string path = TempFile("sendf.bin", content);
    EXPECT_EQ(RunAndTakeWritten("SENDF(\"" + path + "\", 11, 600)"), content.substr(10, 600));
    // The line took the range in one write; the window shows it in pieces of
    // 256 + 256 + 88 bytes: 52 + 52 + 18 dump lines, then the end line.
    EXPECT_EQ(dev->WriteCalls(), 1);
    EXPECT_EQ(engine.SendMonitor().LineCount(), 52 + 52 + 18 + 1);
    EXPECT_EQ(Sent().back(), "【送信終了】 600 バイト送信");
    EXPECT_EQ(StampedLine(engine.SendMonitor(), 52 + 52 + 18), 3);
    EXPECT_EQ(engine.State().m_nSendLen, 600);
}

// Speed mode holds short sends back and writes them together: a loop of
// one-byte sends costs a write per tick, not per byte, and shows each send
// as before. Nothing stays held while the run waits for an answer.
TEST_F(SendTest, SpeedModeWritesALoopOfShortSendsTogether) {
    EXPECT_EQ(RunAndTakeWritten("LOOP(200)\nSENDX(\"41\")\nLOOP_END"), std::string(200, 'A'));
    EXPECT_LE(dev->WriteCalls(), 2);
    EXPECT_EQ(engine.SendMonitor().LineCount(), 400);
    EXPECT_EQ(engine.State().m_nSendLen, 200);

    ASSERT_TRUE(Start("SPEED_ON\nOPEN\nSENDS(\"Q\")\nTIME_OUT(5)\nRECES(\"R\")\nEND\n"));
    host.Advance(3);
    EXPECT_EQ(dev->TakeWritten(), "Q");
    ASSERT_TRUE(dev->Receive("R"));
    ASSERT_TRUE(host.RunUntilStopped(100));
    EXPECT_FALSE(engine.EndedByFatalError());
}

// Bytes 2 to 6 are asked of a file that has five. The range is refused completely, not sent as far
// as it goes, and the run continues to the next statement.
TEST_F(SendTest, SendfReportsMissingFileAndShortFile) {
    const std::string path = TempFile("short.bin", "12345");
    RunAndTakeWritten("SENDF(\"" + path + "\", 2, 5)\nSENDF(\"/no/such/file\", 1, 1)");
    EXPECT_EQ(Log(), (Lines{"【送信ファイルサイズエラー】[" + path + "]",
                            "【送信ファイルエラー】[/no/such/file]"}));
    EXPECT_TRUE(dev->TakeWritten().empty());
}

// Without OPEN the write fails. The failed byte does not count in the send buffer, and IF_ERR( can
// branch on the error.
TEST_F(SendTest, WriteOnAClosedPortFailsWithCode6AndTheRunGoesOn) {
    ASSERT_TRUE(RunToEnd("SPEED_ON\nSENDS(\"A\")\nIF_ERR(\"\", \"ERR\")\nEND\n:ERR\n%err seen\n"));
    EXPECT_EQ(Log(), (Lines{"【ポートＷＲＩＴＥエラー[6]】【送信中止】", "err seen"}));
    EXPECT_EQ(Sent(), (Lines{"【ポートＷＲＩＴＥエラー[6]】【送信中止】"}));
    EXPECT_EQ(engine.State().m_nSendLen, 0);
}

// SENDF( fills the buffer to its last byte and is accepted. The single STX after it finds no room,
// which ends the run, unlike a failed write.
TEST_F(SendTest, FullSendBufferEndsTheRunBeforeAnythingIsSent) {
    const std::string path = TempFile("big.bin", std::string(kBufferSize, 'x'));
    RunAndTakeWritten("SENDF(\"" + path + "\", 1, 1000000)\nSEND_STX\n%not reached");
    EXPECT_TRUE(engine.EndedByFatalError());
    EXPECT_EQ(Log().back(), "【送信バッファオーバーフローエラー】");
    EXPECT_EQ(host.m_boxes.back().textUtf8,
              "送信バッファがいっぱいです。（送信バッファオーバーフローエラー）");
}

// SBUFF_CLR(1) removes "AB", so only "CD" is appended behind the file's old content. The path that
// cannot be opened costs a log line but does not end the run.
TEST_F(SendTest, SbuffClrEmptiesTheBufferAndSbuffFileAppendsIt) {
    const std::string path = TempFile("sbuff.bin", "old:");
    RunAndTakeWritten("SENDS(\"AB\")\nSBUFF_CLR(1)\nSENDS(\"CD\")\nSBUFF_FILE(\"" + path +
                      "\")\nSBUFF_CLR(9)\nSBUFF_FILE(\"/no/dir/x\")");
    std::ifstream in(path, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "old:CD");
    EXPECT_EQ(Log(), (Lines{"受信バッファクリア(SBUFF_FILE)エラー"}));
}

}  // namespace
}  // namespace pelnor

namespace pelnor {
namespace {

TEST_F(ExecFixture, WriteThatNeverCompletesFailsWithTheTimeOutCode) {
    ASSERT_TRUE(Start("OPEN\nSENDS(\"ABC\")\nEND\n"));
    host.Advance(1);
    // Set on the port object of this run, which Start has created, and before SENDS begins. 20 ms
    // keeps the test short and lies above the 15 ms checked first.
    engine.CommDlg()->m_dwWriteMarginMs = 20;
    dev->HoldWrites(true);
    // The held write waits across ticks on the run's clock, the statement still running.
    host.Advance(15);
    EXPECT_TRUE(engine.IsRunning());
    // Counted from 0, this is the SENDS line: the statement has not given way to END while its
    // write is held.
    EXPECT_EQ(engine.RunningLine(), 1);
    EXPECT_TRUE(Log().empty());
    ASSERT_TRUE(host.RunUntilStopped(100));
    EXPECT_EQ(Log(), (Lines{"【ポートＷＲＩＴＥエラー[1460]】【送信中止】"}));
    EXPECT_EQ(engine.State().m_nSendLen, 0);
}

// A write the line holds off leaves the statement in progress: the bytes are
// shown once the port took them, and Stop ends the statement at once.
TEST_F(ExecFixture, HeldWriteGoesOnAtTheNextTicksAndStopEndsIt) {
    ASSERT_TRUE(Start("OPEN\nSENDS(\"AB\")\nSEND_STX\nEND\n"));
    host.Advance(1);
    dev->HoldWrites(true);
    host.Advance(50);
    EXPECT_TRUE(engine.IsRunning());
    // Bytes count as sent only after the port has taken them, so neither the length nor the window
    // shows the held write.
    EXPECT_EQ(engine.State().m_nSendLen, 0);
    EXPECT_TRUE(Sent().empty());
    dev->HoldWrites(false);
    ASSERT_TRUE(host.RunUntilStopped(50));
    // "AB" and the STX, each sent once: the held write is completed, not repeated.
    EXPECT_EQ(engine.State().m_nSendLen, 3);
    EXPECT_EQ(Sent().size(), 4u);  // a dump and an end line for each statement

    ASSERT_TRUE(Start("OPEN\nSENDS(\"AB\")\nEND\n"));
    host.Advance(1);
    dev->HoldWrites(true);
    // The second run is stopped in the middle of its held write, and the bytes the port never took
    // must not be counted.
    host.Advance(20);
    engine.OnStop();
    EXPECT_FALSE(engine.IsRunning());
    EXPECT_EQ(engine.State().m_nSendLen, 0);
}

}  // namespace
}  // namespace pelnor

namespace pelnor {
namespace {

// A file goes to the line in writes as large as the line takes: a line that
// takes 300 bytes and then holds leaves the statement in progress with the
// first whole piece shown, and each byte later taken moves it on.
class SendfOnAFullLine : public ExecFixture {
  protected:
    void SetUp() override {
        std::string content(600, '\0');
        for (size_t i = 0; i < content.size(); ++i) content[i] = static_cast<char>(i);
        // A file of each test's own: ctest runs the tests at once.
        path = ::testing::TempDir() + "/sendf_full_line_" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".bin";
        std::ofstream(path, std::ios::binary) << content;
        dev->LimitWrites(300);
        ASSERT_TRUE(Start("OPEN\nSENDF(\"" + path + "\", 1, 600)\nEND\n"));
        host.Advance(1);
        engine.CommDlg()->m_dwWriteMarginMs = 20;
        host.Advance(5);
        ASSERT_TRUE(engine.IsRunning());
        ASSERT_EQ(dev->TakeWritten().size(), 300u);
        ASSERT_EQ(engine.State().m_nSendLen, 256);  // one whole piece shown
    }
    std::string path;
};

TEST_F(SendfOnAFullLine, WhatTheLineTookBeforeAFailureIsShownAndCounted) {
    dev->FailWrites(EIO);
    ASSERT_TRUE(host.RunUntilStopped(100));
    EXPECT_EQ(engine.State().m_nSendLen, 300);
    EXPECT_EQ(Log().back(), "【ポートＷＲＩＴＥエラー[1117]】【送信中止】 300 バイト送信");
    // 256 bytes in 52 dump lines, the 44 taken after them in 9, then the failure.
    EXPECT_EQ(engine.SendMonitor().LineCount(), 52 + 9 + 1);
}

// The time a held write may wait is reckoned for one piece from the moment
// the line last took bytes, as if the file went out a piece at a time: at
// 9600 8N1 a piece of 256 bytes takes 267 ms, its bound is 2 x 267 + 20 ms,
// while all 600 bytes would be allowed 1270 ms.
TEST_F(SendfOnAFullLine, AHeldFileFailsAfterTheBoundOfOnePiece) {
    host.Advance(500);
    EXPECT_TRUE(engine.IsRunning());
    ASSERT_TRUE(host.RunUntilStopped(100));
    EXPECT_EQ(Log().back(), "【ポートＷＲＩＴＥエラー[1460]】【送信中止】 300 バイト送信");
}

TEST_F(SendfOnAFullLine, RoomOnTheLineLetsTheRestGoOut) {
    dev->LimitWrites(SIZE_MAX);
    ASSERT_TRUE(host.RunUntilStopped(100));
    EXPECT_EQ(dev->TakeWritten().size(), 300u);
    EXPECT_EQ(engine.State().m_nSendLen, 600);
    EXPECT_EQ(Sent().back(), "【送信終了】 600 バイト送信");
    EXPECT_EQ(engine.SendMonitor().LineCount(), 52 + 52 + 18 + 1);
}

}  // namespace
}  // namespace pelnor
