// How one sequence's headless run ended, and what that makes of it: the exit
// status of pelnor --run and the run's entry in the JUnit report.
#pragma once

#include <string>

#include "cli/JunitReport.h"

namespace pelnor {

enum ExitStatus { kExitEnd = 0, kExitCompile = 1, kExitUsage = 2, kExitLimit = 3, kExitFatal = 4 };

struct RunOutcome {
    bool bFileError = false;     // the file could not be read
    bool bCompileError = false;  // Run refused it
    bool bFatal = false;         // a fatal run error or a port failure ended it
    bool bPortFailed = false;    // the port failed at some point (the run may have gone on)
    bool bOpenFailed = false;    // that failure was an OPEN that failed (no device, no access)
    bool bStoppedFirst = false;  // --limit or a signal stopped it before the port failed
    bool bLimitHit = false;      // --limit stopped it
    int nSignal = 0;             // the signal that stopped it, or 0
    bool bSaveFailed = false;    // a --save file or the --timeline picture could not be written
    std::string saveFailure;     // which, for the report
    std::string message;         // the error message box, UTF-8
};

// The one place that turns a run's outcome into its exit status. A port that
// failed names the status unless --limit or a signal stopped the run first.
int ExitStatusOf(const RunOutcome& o);

// The report's entry for a run (className: the file's name without folder and
// extension); a failure for anything but a clean end, named by the same
// order of causes as the exit status.
JunitCase ReportCase(const std::string& file, const std::string& className, const RunOutcome& o,
                     double dSeconds, std::string log, double dLimitSeconds);

// The outputs of one run: the --save prefix and the journal, timeline and
// capture files ("" for none).
struct RunOutputs {
    std::string savePrefix, journalPath, timelinePath, exportPath;
};

// A sequence file's name without folder and extension: "dir/a.seq" is "a".
std::string Stem(const std::string& file);
// The outputs of one file of a series of nFiles: with several each file gets
// names of its own, PREFIX-NAME for the saves and OUT-NAME.EXT for the files,
// so that each still opens as what it is; with one, the names as given.
RunOutputs OutputsForFile(const RunOutputs& given, const std::string& file, size_t nFiles);

}  // namespace pelnor
