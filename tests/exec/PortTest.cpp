// Port statements, line control, EXEC(, DELFILE(, windows and line events.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <fstream>
#include <thread>

#include "ExecFixture.h"

namespace pelnor {
namespace {

// Runs short sequence texts through the engine against a test device and compares what the device,
// log, files and windows show afterwards with what the statements ask for. Tests that must look at
// or disturb a run half way use Start and then move simulated time with host.Advance; the others
// use RunToEnd and check the result. The log is carried over from one run to the next within a
// test, so an exact comparison also covers the earlier runs. Child processes work in real time, so
// tests that start one poll for its files.
class PortTest : public ExecFixture {};

// BAUD(1200) is executed while the port is open at 19200 and must leave the line alone; only the
// OPEN after CLOSE brings it to the device.
TEST_F(PortTest, SettingsTakeEffectAtTheNextOpen) {
    ASSERT_TRUE(
        Start("SPEED_ON\nBAUD(19200)\nPARITY(E)\nOPEN\nBAUD(1200)\nSLEEP(1)\nCLOSE\nOPEN\n"
              "SLEEP(1)\nEND\n"));
    // Two milliseconds leave the run inside the first SLEEP(1), with the port open. The 1100
    // further on carry it past CLOSE and the second OPEN into the second SLEEP(1).
    host.Advance(2);
    EXPECT_EQ(dev->LastSettings().BaudRate, 19200u);
    EXPECT_EQ(dev->LastSettings().Parity, 2);
    host.Advance(1100);
    EXPECT_EQ(dev->LastSettings().BaudRate, 1200u);
    EXPECT_EQ(dev->OpenCount(), 2);
}

// Each value of each port statement, at the far ends of its set, as the
// device sees it when the port opens.
TEST_F(PortTest, EveryValueOfEveryPortSettingReachesTheDevice) {
    using Field = uint32_t (*)(const CommSettings&);
    // Kept apart from the table because every rate of the loop below shares it. The lambdas in the
    // table spell out uint32_t since a lambda converts to a Field only if its return type matches
    // exactly.
    const Field baud = [](const CommSettings& s) { return s.BaudRate; };
    struct Case {
        std::string statement;
        Field field;
        uint32_t value;
    };
    // The expected value is the device's code, not the number in the statement: STOP_BIT(1) gives
    // 0, STOP_BIT(M) gives 1 and STOP_BIT(2) gives 2.
    std::vector<Case> cases = {
        {"CTS_FLOW(0)", [](const CommSettings& s) -> uint32_t { return s.fOutxCtsFlow; }, 0},
        {"CTS_FLOW(1)", [](const CommSettings& s) -> uint32_t { return s.fOutxCtsFlow; }, 1},
        {"DSR_FLOW(0)", [](const CommSettings& s) -> uint32_t { return s.fOutxDsrFlow; }, 0},
        {"DSR_FLOW(1)", [](const CommSettings& s) -> uint32_t { return s.fOutxDsrFlow; }, 1},
        {"DTR_CTRL(0)", [](const CommSettings& s) -> uint32_t { return s.fDtrControl; }, 0},
        {"DTR_CTRL(2)", [](const CommSettings& s) -> uint32_t { return s.fDtrControl; }, 2},
        {"DSR_CTRL(0)", [](const CommSettings& s) -> uint32_t { return s.fDsrSensitivity; }, 0},
        {"DSR_CTRL(1)", [](const CommSettings& s) -> uint32_t { return s.fDsrSensitivity; }, 1},
        {"XOUT_CTRL(1)", [](const CommSettings& s) -> uint32_t { return s.fOutX; }, 1},
        {"XOUT_CTRL(0)", [](const CommSettings& s) -> uint32_t { return s.fOutX; }, 0},
        {"XIN_CTRL(1)", [](const CommSettings& s) -> uint32_t { return s.fInX; }, 1},
        {"XIN_CTRL(0)", [](const CommSettings& s) -> uint32_t { return s.fInX; }, 0},
        {"RTS_CTRL(0)", [](const CommSettings& s) -> uint32_t { return s.fRtsControl; }, 0},
        {"RTS_CTRL(3)", [](const CommSettings& s) -> uint32_t { return s.fRtsControl; }, 3},
        {"DATA_BIT(5)", [](const CommSettings& s) -> uint32_t { return s.ByteSize; }, 5},
        {"DATA_BIT(7)", [](const CommSettings& s) -> uint32_t { return s.ByteSize; }, 7},
        {"PARITY(N)", [](const CommSettings& s) -> uint32_t { return s.Parity; }, 0},
        {"PARITY(O)", [](const CommSettings& s) -> uint32_t { return s.Parity; }, 1},
        {"PARITY(E)", [](const CommSettings& s) -> uint32_t { return s.Parity; }, 2},
        {"PARITY(M)", [](const CommSettings& s) -> uint32_t { return s.Parity; }, 3},
        {"STOP_BIT(1)", [](const CommSettings& s) -> uint32_t { return s.StopBits; }, 0},
        {"STOP_BIT(M)", [](const CommSettings& s) -> uint32_t { return s.StopBits; }, 1},
        {"STOP_BIT(2)", [](const CommSettings& s) -> uint32_t { return s.StopBits; }, 2},
        {"XON_CHAR(\"00\")", [](const CommSettings& s) -> uint32_t { return s.XonChar; }, 0},
        {"XON_CHAR(\"FF\")", [](const CommSettings& s) -> uint32_t { return s.XonChar; }, 0xFF},
        {"XOFF_CHAR(\"00\")", [](const CommSettings& s) -> uint32_t { return s.XoffChar; }, 0},
        {"XOFF_CHAR(\"ff\")", [](const CommSettings& s) -> uint32_t { return s.XoffChar; }, 0xFF},
    };
    // Every rate of the table, from the first to the last.
    for (uint32_t rate : {110u, 300u, 600u, 1200u, 2400u, 4800u, 9600u, 14400u, 19200u, 38400u,
                          56000u, 57600u, 115200u, 128000u, 256000u})
        cases.push_back({"BAUD(" + std::to_string(rate) + ")", baud, rate});
    // All cases share one device, so LastSettings must be read after each run, before the next
    // OPEN replaces it. The trace names the statement that failed.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.statement);
        ASSERT_TRUE(RunToEnd("SPEED_ON\n" + c.statement + "\nOPEN\nEND\n"));
        EXPECT_EQ(c.field(dev->LastSettings()), c.value);
        EXPECT_EQ(engine.PortFailure(), 0u);
    }
    // The last port of PORT( opens the device mapped to COM9.
    ports.SetDevice(9, "test:dev");
    // The runs above have already opened this device many times, so only the increase by one shows
    // that port 9 led to it.
    const int nOpens = dev->OpenCount();
    ASSERT_TRUE(RunToEnd("SPEED_ON\nPORT(9)\nOPEN\nEND\n"));
    EXPECT_EQ(dev->OpenCount(), nOpens + 1);
    // Fewer than five data bits compile, but no port takes them: OPEN fails
    // with 87 as the system's own setting of the line would.
    ASSERT_TRUE(RunToEnd("SPEED_ON\nDATA_BIT(4)\nOPEN\nEND\n"));
    // As the log is not cleared between runs, this one line also shows that none of the settings
    // above logged an error.
    EXPECT_EQ(Log(), Lines{"【ポートＯＰＥＮ(OPEN)エラー[87]】"});
}

TEST_F(PortTest, SecondOpenFailsWith183AndAMissingDeviceReportsItsCode) {
    ports.SetDevice(3, "/dev/pelnor-no-such-tty");
    // The second OPEN meets the open port and gives 183. CLOSE has to come before the last OPEN,
    // which would otherwise give 183 again instead of trying port 3 and giving 2.
    ASSERT_TRUE(RunToEnd("SPEED_ON\nOPEN\nOPEN\nPORT(3)\nCLOSE\nOPEN\n"));
    EXPECT_EQ(Log(),
              (Lines{"【ポートＯＰＥＮ(OPEN)エラー[183]】", "【ポートＯＰＥＮ(OPEN)エラー[2]】"}));
}

// A port that cannot be opened fails the run's outcome even when the sequence
// goes on to END; an OPEN of the port already open is the sequence's own error.
TEST_F(PortTest, AFailedOpenIsAFailureOfThePortButASecondOpenIsNot) {
    struct Case {
        const char* name;
        // The errno the device's open fails with; 0 lets it open normally.
        int nOpenErrno;
        const char* text;
        // The code the run is expected to keep, 0 if the port itself did not fail.
        uint32_t dwFailure;
    };
    ports.SetDevice(3, "/dev/pelnor-no-such-tty");
    const Case kCases[] = {
        {"DeviceMissing", 0, "PORT(3)\nOPEN\nEND\n", 2},
        {"PermissionDenied", EACCES, "OPEN\nEND\n", 5},
        {"TestedByIfErrAndGoneOn", EACCES, "OPEN\nIF_ERR(\"OK\", \"E\")\n:OK\n:E\nEND\n", 5},
        {"MissingThenOpened", 0, "PORT(3)\nOPEN\nPORT(1)\nOPEN\nEND\n", 2},
        {"OpenedTwice", 0, "OPEN\nOPEN\nEND\n", 0},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        // Set for every case, 0 included, so that the EACCES of one case does not reach the next.
        dev->FailOpen(c.nOpenErrno);
        ASSERT_TRUE(RunToEnd(std::string("SPEED_ON\n") + c.text));
        EXPECT_FALSE(engine.EndedByFatalError());
        // A later success does not wipe the failure: MissingThenOpened still reports 2 after port
        // 1 has opened. EACCES is reported as 5.
        EXPECT_EQ(engine.PortFailure(), c.dwFailure);
        EXPECT_EQ(engine.PortFailedToOpen(), c.dwFailure != 0);
    }
}

TEST_F(PortTest, DeniedAccessLogsItsCodeAndTellsHowToGetAccessOnceOnly) {
    dev->FailOpen(EACCES);
    const std::string text = "SPEED_ON\nOPEN\nOPEN\nEND\n";
    ASSERT_TRUE(RunToEnd(text));
    ASSERT_TRUE(RunToEnd(text));
    EXPECT_EQ(Log(),
              (Lines{"【ポートＯＰＥＮ(OPEN)エラー[5]】", "【ポートＯＰＥＮ(OPEN)エラー[5]】",
                     "【ポートＯＰＥＮ(OPEN)エラー[5]】", "【ポートＯＰＥＮ(OPEN)エラー[5]】"}));
    // Two runs with two OPENs each make four log lines but a single box, so the hint is held back
    // across runs and not just within one.
    ASSERT_EQ(host.m_boxes.size(), 1u);
    EXPECT_NE(host.m_boxes[0].textUtf8.find("test:dev"), std::string::npos);
}

TEST_F(PortTest, DtrAndRtsSwitchTheLinesAndFailWith6WhenClosed) {
    ASSERT_TRUE(
        Start("SPEED_ON\nOPEN\nDTR_OFF\nRTS_ON\nSLEEP(1)\nDTR_ON\nRTS_OFF\nCLOSE\n"
              "DTR_ON\nDTR_OFF\nRTS_ON\nRTS_OFF\n"));
    // The run now stands in SLEEP(1), which keeps the port open with DTR off and RTS on while both
    // are checked.
    host.Advance(2);
    EXPECT_FALSE(dev->Dtr());
    EXPECT_TRUE(dev->Rts());
    ASSERT_TRUE(host.RunUntilStopped());
    EXPECT_EQ(Log(),
              (Lines{"【制御線制御(DTR_ON)エラー[6]】", "【制御線制御(DTR_OFF)エラー[6]】",
                     "【制御線制御(RTS_ON)エラー[6]】", "【制御線制御(RTS_OFF)エラー[6]】"}));
}

// The code a port statement's log line shows is the one IF_ERR( sees next;
// a statement that succeeds, or clears only its own buffer, leaves none.
TEST_F(PortTest, TheCodeOfAFailedPortStatementIsTheOneIfErrSees) {
    // With the port closed, RBUFF_CLR(9) and SBUFF_CLR(0) need the driver and fail with 6, while
    // the value 1 touches only the program's own buffer. In the last case both labels of IF_CTS
    // lead to the IF_ERR, so the level of the line does not matter.
    const struct {
        const char* statements;
        std::vector<std::string> log;
    } cases[] = {
        {"DTR_ON", {"【制御線制御(DTR_ON)エラー[6]】", "error"}},
        {"RTS_OFF", {"【制御線制御(RTS_OFF)エラー[6]】", "error"}},
        {"RBUFF_CLR(9)", {"【受信バッファクリア(RBUFF_CLR)エラー[6]】", "error"}},
        {"SBUFF_CLR(0)", {"【送信バッファクリア(SBUFF_CLR)エラー[6]】", "error"}},
        {"IF_CTS(\"A\", \"B\")", {"【ライン状態取得エラー[6]】", "error"}},
        {"OPEN\nOPEN", {"【ポートＯＰＥＮ(OPEN)エラー[183]】", "error"}},
        {"RBUFF_CLR(1)\nSBUFF_CLR(1)", {"none"}},
        {"OPEN\nDTR_ON\nRBUFF_CLR(9)\nSBUFF_CLR(9)\nIF_CTS(\"C\", \"D\")\n:C\n:D", {"none"}},
    };
    for (const auto& c : cases) {
        // Without this the lines of the earlier cases would still be in the log and spoil the
        // exact comparison.
        engine.LogMonitor().Clear();
        // A run without an error code goes on to %none, one with a code jumps to :E. The labels :A
        // and :B would log a or b if a failed IF_CTS jumped, but it has to go on to the next line.
        ASSERT_TRUE(RunToEnd(std::string(c.statements) +
                             "\nIF_ERR(\"\", \"E\")\n%none\nEND\n:E\n%error\nEND\n:A\n%a\n:B\n%b"))
            << c.statements;
        EXPECT_EQ(Log(), c.log) << c.statements;
    }
}

TEST_F(PortTest, ErrClrAndCommErrClrClearCrosswise) {
    // RBUFF_CLR(0) on the closed port sets code 6. ERR_CLR must leave it, so the first IF_ERR
    // jumps over its log line; COMMERR_CLR removes it, so the second one does not jump.
    ASSERT_TRUE(
        Start("SPEED_ON\nRBUFF_CLR(0)\nERR_CLR\nIF_ERR(\"\", \"E1\")\n%err clear\n:E1\n"
              "COMMERR_CLR\nIF_ERR(\"\", \"E2\")\n%err cleared by COMMERR_CLR\n:E2\nEND\n"));
    ASSERT_TRUE(host.RunUntilStopped());
    EXPECT_EQ(Log(),
              (Lines{"【受信バッファクリア(RBUFF_CLR)エラー[6]】", "err cleared by COMMERR_CLR"}));
}

TEST_F(PortTest, ExecStartsAProgramWithArgumentsWithoutAShell) {
    const std::string path = ::testing::TempDir() + "/exec_made_this";
    // A file left by an earlier run would make the test pass even if touch never ran.
    std::remove(path.c_str());
    // A shell would read the semicolon as the end of the command. Started directly, touch gets it
    // as a second file name and creates a file called ";".
    ASSERT_TRUE(RunToEnd("EXEC(\"touch " + path +
                         " ;\")\nEXEC(\"pelnor-no-such-program x\")\n"
                         "IF_ERR(\"\", \"E\")\nEND\n:E\n%failed as expected"));
    // touch makes its files one after the other while the run goes on: wait
    // for both, with a bound that only a program that never ran reaches.
    const std::string semicolonInTemp = ::testing::TempDir() + "/;";
    auto exists = [](const std::string& name) { return access(name.c_str(), F_OK) == 0; };
    bool bMade = false, bSemicolon = false;
    for (int i = 0; i < 1000 && !(bMade && bSemicolon); ++i) {
        bMade = exists(path);
        // Which of the two places holds the file depends on the directory the program was started
        // in, so both are tried.
        bSemicolon = exists(semicolonInTemp) || exists(";");  // ";" reached touch as an argument
        // Real time, since simulated time does not drive the child process; 1000 rounds of 10 ms
        // give it about ten seconds.
        if (!(bMade && bSemicolon)) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_TRUE(bMade);
    EXPECT_TRUE(bSemicolon);
    std::remove(";");
    std::remove(semicolonInTemp.c_str());
    EXPECT_EQ(Log(), (Lines{"【コマンド実行(EXEC)エラー[2]】", "failed as expected"}));
}

TEST_F(PortTest, DelfileDeletesAndAMissingFileSetsTheErrorCode) {
    const std::string path = ::testing::TempDir() + "/delete_me";
    std::ofstream(path) << "x";
    // The second DELFILE names the file the first has just removed. A single error line in the log
    // therefore shows that the first succeeded and the second failed with 2.
    ASSERT_TRUE(RunToEnd("DELFILE(\"" + path + "\")\nDELFILE(\"" + path +
                         "\")\nIF_ERR(\"\", \"E\")\nEND\n:E\n%missing"));
    EXPECT_NE(access(path.c_str(), F_OK), 0);
    EXPECT_EQ(Log(), (Lines{"【ファイル削除(DELFILE)エラー[2]】", "missing"}));
}

// File names in the sequence are CP932; on disk they are UTF-8.
TEST_F(PortTest, JapaneseFileNamesNameTheFilesTheFileSystemShowsUnderThem) {
    const std::string dir = ::testing::TempDir() + "/名前";
    mkdir(dir.c_str(), 0700);
    const std::string source = dir + "/送信データ.bin", copy = dir + "/受信コピー.bin",
                      whole = dir + "/受信全体.bin", made = dir + "/実行.txt";
    // The receive copy and RBUFF_FILE append to an existing file, so a leftover would turn "ABC"
    // into "ABCABC". The source needs no removal, as opening it for writing empties it.
    for (const std::string& f : {copy, whole, made}) std::remove(f.c_str());
    std::ofstream(source, std::ios::binary) << "ABC";
    // Port 2 gives back what is sent to it, so the three bytes of SENDF are what RECEZF receives
    // and RBUFF_FILE writes. IF_FILES has to read the source before DELFILE removes it.
    ASSERT_TRUE(RunToEnd("SPEED_ON\nPORT(2)\nOPEN\nSENDF(\"" + source + "\", 1, 3)\nRECEZF(3, \"" +
                         copy + "\")\nRBUFF_FILE(\"" + whole + "\")\nIF_FILES(\"" + source +
                         "\", 1, \"ABC\", \"\", \"N\")\n%same\n:N\n"
                         "DELFILE(\"" +
                         source + "\")\nEXEC(\"touch " + made + "\")\n"));
    EXPECT_EQ(Log(), (Lines{"same"}));
    EXPECT_EQ(Sent().back(), "【送信終了】 3 バイト送信");
    auto contents = [](const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    EXPECT_EQ(contents(copy), "ABC");
    EXPECT_EQ(contents(whole), "ABC");
    EXPECT_NE(access(source.c_str(), F_OK), 0);
    bool bMade = false;
    // The touch started by EXEC may still be running when the sequence has ended; this waits up to
    // about two seconds of real time.
    for (int i = 0; i < 200 && !bMade; ++i) {
        bMade = access(made.c_str(), F_OK) == 0;
        if (!bMade) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_TRUE(bMade);
}

TEST_F(PortTest, WindowStatementsSwitchOutputClearAndArrange) {
    // Gives WIN_RCV(CLS) a line to clear; with an empty monitor the count of 0 below would prove
    // nothing.
    engine.WriteMonitorText(engine.RecvMonitor(), "old");
    ASSERT_TRUE(
        RunToEnd("SPEED_ON\nWIN_LOG(NON)\n%hidden\nWIN_LOG(DSP)\n%shown\nWIN_RCV(CLS)\n"
                 "WIN_SEQ(ICO)\nWIN_SND(MAX)\nWIN_LOG(NOR)\nWIN_COM(NOR)\nWIN_COM(ICO)\n"
                 "WIN_CASCADE\nWIN_TILE\nWIN_SEQ(NON)\n%x\n"));
    // WIN_SEQ(NON) switches off the sequence window only, so the "x" after it still reaches the
    // log.
    EXPECT_EQ(Log(), (Lines{"shown", "x"}));
    EXPECT_EQ(engine.RecvMonitor().LineCount(), 0);
    // NON, DSP and CLS act on output and contents and must not appear here as window operations.
    EXPECT_EQ(host.m_windowOps, (Lines{"Seq:Minimized", "Send:Maximized", "Log:Normal", "Com:1",
                                       "Com:0", "Cascade", "Tile"}));
}

TEST_F(PortTest, RunningLineIsSelectedUnlessSwitchedOff) {
    ASSERT_TRUE(Start("%first\nWIN_SEQ(NON)\n%third\n"));
    host.Advance(1);
    EXPECT_EQ(host.m_view.SelectionAnchor().nLine, 0);
    // Column 6 is the end of "%first", which has six characters.
    EXPECT_EQ(host.m_view.SelectionCaret().nColumn, 6);  // the whole line
    host.Advance(2);
    EXPECT_EQ(host.m_view.SelectionAnchor().nLine, 1);
}

TEST_F(PortTest, LineErrorsAreRecordedWrittenInOrderAndRaiseTheirInterrupt) {
    ASSERT_TRUE(
        Start("OPEN\nINT_COMMERR(\"CE\")\n:L\nSLEEP(0)\nGOTO(\"L\")\n:CE\n"
              "IF_COMMERR(\"\", \"SEEN\")\n%none\nEND\n:SEEN\n%seen\nERR_CLR\nEND\n"));
    // Lets the sequence open the port, set its interrupt and reach the loop before the errors are
    // raised.
    host.Advance(3);
    dev->RaiseLineErrors(CE_RXPARITY | CE_FRAME);
    // The errors come in as posted work, which RunPosted handles without passing simulated time;
    // Advance then lets the sequence react. The bound ends the loop if the interrupt never comes.
    for (int i = 0; i < 100 && engine.IsRunning(); ++i) {
        host.RunPosted(20);
        host.Advance(1);
    }
    // The framing error is written first although the mask names parity first: both arrive in one
    // value, so the order is the engine's own.
    EXPECT_EQ(Log(), (Lines{"【フレーミングエラー】", "【パリティエラー】", "seen"}));
    EXPECT_EQ(Received(), (Lines{"【フレーミングエラー】", "【パリティエラー】"}));
    EXPECT_EQ(Sent(), (Lines{"【フレーミングエラー】", "【パリティエラー】"}));
    EXPECT_EQ(engine.State().m_dwCommErrors, 0u);
}

TEST_F(PortTest, HangUpStopsTheRunWithThePortErrorMessageOnce) {
    // Switched on beforehand so that the last check can show that the fatal error turns automatic
    // running off.
    engine.AutoRun().bAutoRun = true;
    engine.AutoRun().autoEnd = AutoEndState::Armed;
    ASSERT_TRUE(Start("OPEN\n:L\nSLEEP(0)\nGOTO(\"L\")\n"));
    host.Advance(3);
    dev->HangUp();
    for (int i = 0; i < 100 && engine.IsRunning(); ++i) {
        host.RunPosted(20);
        host.Advance(1);
    }
    EXPECT_FALSE(engine.IsRunning());
    EXPECT_TRUE(engine.EndedByFatalError());
    ASSERT_EQ(host.m_boxes.size(), 1u);
    EXPECT_EQ(host.m_boxes[0].textUtf8, "通信ポートでエラーです。");
    EXPECT_FALSE(engine.AutoRun().bAutoRun);
}

// A write that fails for the device (EIO, before any hang-up is noticed) is a
// statement failure and the run goes on to END; the port's failure is still
// kept for the outcome of the run.
TEST_F(PortTest, PortFailureIsKeptWhenTheRunGoesOnToEnd) {
    ASSERT_TRUE(Start("OPEN\nSENDS(\"A\")\nSENDS(\"B\")\nEND\n"));
    host.Advance(2);
    // Makes sure that "A" is out and "B" is not, so the failure set next hits the second SENDS
    // alone.
    ASSERT_EQ(dev->TakeWritten(), "A");
    dev->FailWrites(EIO);
    ASSERT_TRUE(host.RunUntilStopped(100));
    EXPECT_FALSE(engine.EndedByFatalError());
    EXPECT_EQ(Log(), (Lines{"【ポートＷＲＩＴＥエラー[1117]】【送信中止】"}));
    EXPECT_EQ(engine.PortFailure(), 1117u);
    // Lets writes succeed again; otherwise the next run would fail with EIO instead of timing out.
    dev->FailWrites(0);

    // A write that only timed out is no failure of the port.
    ASSERT_TRUE(Start("OPEN\nSENDS(\"A\")\nEND\n"));
    // Stops after OPEN, so that the short margin and the held writes are in place before SENDS
    // starts.
    host.Advance(1);
    // A margin of 20 ms lets the write time out well within the 100 given to RunUntilStopped.
    engine.CommDlg()->m_dwWriteMarginMs = 20;
    dev->HoldWrites(true);
    ASSERT_TRUE(host.RunUntilStopped(100));
    // Also shows that a new run starts without the 1117 kept by the one before.
    EXPECT_EQ(engine.PortFailure(), 0u);
}

}  // namespace
}  // namespace pelnor
