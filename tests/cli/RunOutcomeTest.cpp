// A headless run's outcome as its exit status and its JUnit entry: which of
// several causes names them when more than one happened.
#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <string>

#include "cli/RunOutcome.h"

namespace pelnor {
namespace {

struct OutcomeCase {
    // Also becomes the name of the test, so it may hold only letters, digits and underscores.
    const char* name;
    // Changes a freshly made RunOutcome; what it leaves alone keeps its default.
    std::function<void(RunOutcome&)> set;
    int nStatus;
    const char* failureType;  // "" passed
    const char* failureMessage;
};
// GoogleTest finds this by argument-dependent lookup and prints the name in place of the raw bytes
// of the struct.
void PrintTo(const OutcomeCase& c, std::ostream* os) {
    *os << c.name;
}

class OutcomeOfARun : public testing::TestWithParam<OutcomeCase> {};

TEST_P(OutcomeOfARun, NamesItsStatusAndReportEntry) {
    const OutcomeCase& c = GetParam();
    RunOutcome o;
    c.set(o);
    EXPECT_EQ(ExitStatusOf(o), c.nStatus);
    // The two times differ so that a mix-up shows: the limit's message must carry the last one,
    // 2.5.
    const JunitCase entry = ReportCase("dir/a.seq", "a", o, 1.5, "log", 2.5);
    EXPECT_EQ(entry.name, "dir/a.seq");
    EXPECT_EQ(entry.className, "a");
    EXPECT_EQ(entry.failureType, c.failureType);
    EXPECT_EQ(entry.failureMessage, c.failureMessage);
    EXPECT_EQ(entry.systemOut, "log");
}

// The rows with several causes fix their order. Between a failed port and a limit or a signal,
// bStoppedFirst decides: with it the stop gives the status, without it the failed port gives 4.
INSTANTIATE_TEST_SUITE_P(
    Cases, OutcomeOfARun,
    testing::Values(
        OutcomeCase{"ReachedTheEnd", [](RunOutcome&) {}, 0, "", ""},
        OutcomeCase{"FileNotRead",
                    [](RunOutcome& o) { o.bFileError = true, o.message = "cannot read"; }, 2,
                    "file", "cannot read"},
        OutcomeCase{"CompileError",
                    [](RunOutcome& o) { o.bCompileError = true, o.message = "bad line"; }, 1,
                    "compile", "bad line"},
        OutcomeCase{"FatalWithoutMessage", [](RunOutcome& o) { o.bFatal = true; }, 4, "fatal",
                    "the run ended with a fatal error"},
        OutcomeCase{"PortHungUpAndTheRunWentOn", [](RunOutcome& o) { o.bPortFailed = true; }, 4,
                    "fatal", "the port failed during the run"},
        OutcomeCase{"PortNotOpened", [](RunOutcome& o) { o.bPortFailed = o.bOpenFailed = true; }, 4,
                    "fatal", "the port could not be opened"},
        OutcomeCase{"LimitBeforeThePortFailed",
                    [](RunOutcome& o) { o.bPortFailed = o.bLimitHit = o.bStoppedFirst = true; }, 3,
                    "limit", "stopped by --limit after 2.5 s"},
        OutcomeCase{"PortFailedBeforeTheLimit",
                    [](RunOutcome& o) { o.bPortFailed = o.bLimitHit = true; }, 4, "fatal",
                    "the port failed during the run"},
        OutcomeCase{"SignalBeforeThePortFailed",
                    [](RunOutcome& o) {
                        o.bPortFailed = o.bStoppedFirst = true;
                        // A signal's status is 128 plus its number: SIGTERM is 15, so 143.
                        o.nSignal = SIGTERM;
                    },
                    143, "signal", "stopped by SIGTERM"},
        OutcomeCase{"SignalOverLimit",
                    [](RunOutcome& o) {
                        // The signal wins over the limit without bStoppedFirst being set; SIGINT
                        // is 2, so the status is 130.
                        o.nSignal = SIGINT;
                        o.bLimitHit = true;
                    },
                    130, "signal", "stopped by SIGINT"},
        OutcomeCase{"SaveFailedAfterAnEnd", [](RunOutcome& o) { o.bSaveFailed = true; }, 2, "save",
                    "the --save files could not be written"},
        OutcomeCase{"CompileErrorOverEverythingElse",
                    [](RunOutcome& o) {
                        // Both flags are set, and the status must be the compile error's 1, not
                        // the failed save's 2.
                        o.bCompileError = o.bSaveFailed = true;
                        o.message = "bad line";
                    },
                    1, "compile", "bad line"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace pelnor

namespace pelnor {
namespace {

// The outputs of each file of a series: names of its own when there are
// several, the given ones for a single file; an output not asked for stays none.
TEST(OutputsOfASeries, EachFileGetsNamesOfItsOwn) {
    // The prefix has no extension, so the file's name goes at its end (out/run-a); in the others
    // it goes before the extension (out/r-a.journal).
    const RunOutputs given{"out/run", "out/r.journal", "out/t.svg", "cap.pcapng"};
    struct Case {
        const char* file;
        size_t nFiles;
        RunOutputs want;
    };
    // The folder of the sequence file is dropped from the added name, and its extension goes in
    // capitals too: b.SEQ adds "-b".
    const Case cases[] = {
        {"seq/a.seq", 1, given},
        {"seq/a.seq", 2, {"out/run-a", "out/r-a.journal", "out/t-a.svg", "cap-a.pcapng"}},
        {"b.SEQ", 3, {"out/run-b", "out/r-b.journal", "out/t-b.svg", "cap-b.pcapng"}},
        // A file name with dots keeps them; only its last extension goes.
        {"x/v1.2.seq",
         2,
         {"out/run-v1.2", "out/r-v1.2.journal", "out/t-v1.2.svg", "cap-v1.2.pcapng"}},
    };
    for (const Case& c : cases) {
        const RunOutputs got = OutputsForFile(given, c.file, c.nFiles);
        EXPECT_EQ(got.savePrefix, c.want.savePrefix) << c.file;
        EXPECT_EQ(got.journalPath, c.want.journalPath) << c.file;
        EXPECT_EQ(got.timelinePath, c.want.timelinePath) << c.file;
        EXPECT_EQ(got.exportPath, c.want.exportPath) << c.file;
    }
    // Two files, so that names would be added if there were any: an output that is not asked for
    // must not turn into "-a". The joined text is empty only when all four are.
    const RunOutputs none = OutputsForFile({}, "a.seq", 2);
    EXPECT_EQ(none.savePrefix + none.journalPath + none.timelinePath + none.exportPath, "");
}

}  // namespace
}  // namespace pelnor
