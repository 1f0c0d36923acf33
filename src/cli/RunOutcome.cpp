/*
 * Turns the flags of a finished run into an exit status and a JUnit entry, and derives the output
 * names for the files of a series. Status and entry come from two ladders over the same flags,
 * tested from the top so that the first cause that holds wins. The ladders share no code, so a
 * cause that is added or moved has to be changed in both.
 */
#include "cli/RunOutcome.h"

#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <utility>

namespace pelnor {

int ExitStatusOf(const RunOutcome& o) {
    if (o.bFileError) return kExitUsage;
    if (o.bCompileError) return kExitCompile;
    // A port failure counts here only if nothing stopped the run before it: with bLimitHit,
    // bPortFailed and bStoppedFirst set the result is 3, without bStoppedFirst it is 4.
    if (o.bFatal || (o.bPortFailed && !o.bStoppedFirst)) return kExitFatal;
    // The shell's convention for a death by signal: SIGINT (2) gives 130.
    if (o.nSignal) return 128 + o.nSignal;
    if (o.bLimitHit) return kExitLimit;
    return o.bSaveFailed ? kExitUsage : kExitEnd;
}

namespace {

std::string SignalName(int nSignal) {
    // Real-time signals have no abbreviation, so sigabbrev_np would return null for them; they are
    // named by their offset instead.
    if (nSignal >= SIGRTMIN && nSignal <= SIGRTMAX)
        return "SIGRTMIN+" + std::to_string(nSignal - SIGRTMIN);
    const char* pName = sigabbrev_np(nSignal);
    return pName ? std::string("SIG") + pName : "signal " + std::to_string(nSignal);
}

}  // namespace

JunitCase ReportCase(const std::string& file, const std::string& className, const RunOutcome& o,
                     double dSeconds, std::string log, double dLimitSeconds) {
    JunitCase c{file, className, dSeconds, false, "", "", std::move(log)};
    auto fail = [&](const char* type, std::string message) {
        c.failureType = type;
        c.failureMessage = std::move(message);
    };
    char limit[64];
    std::snprintf(limit, sizeof limit, "stopped by --limit after %g s", dLimitSeconds);
    if (o.bFileError)
        fail("file", o.message);
    else if (o.bCompileError)
        fail("compile", o.message);
    else if (o.bFatal)
        fail("fatal", o.message.empty() ? "the run ended with a fatal error" : o.message);
    else if (o.bPortFailed && !o.bStoppedFirst)
        fail("fatal",
             o.bOpenFailed ? "the port could not be opened" : "the port failed during the run");
    else if (o.nSignal)
        fail("signal", std::string("stopped by ") + SignalName(o.nSignal));
    else if (o.bLimitHit)
        fail("limit", limit);
    else if (o.bSaveFailed)
        fail("save",
             o.saveFailure.empty() ? "the --save files could not be written" : o.saveFailure);
    return c;
}

std::string Stem(const std::string& file) {
    return std::filesystem::path(file).stem().string();
}

namespace {

// "out.svg" with the file's stem: "out-NAME.svg".
std::string PathForFile(const std::string& path, const std::string& file) {
    if (path.empty()) return path;
    // "plots/out.svg" and "dir/a.seq" give "plots/out-a.svg": the folder is that of the output,
    // not of the sequence.
    const std::filesystem::path p(path);
    return (p.parent_path() / (p.stem().string() + "-" + Stem(file) + p.extension().string()))
        .string();
}

}  // namespace

RunOutputs OutputsForFile(const RunOutputs& given, const std::string& file, size_t nFiles) {
    if (nFiles < 2) return given;
    RunOutputs o;
    o.savePrefix = given.savePrefix.empty() ? "" : given.savePrefix + "-" + Stem(file);
    o.journalPath = PathForFile(given.journalPath, file);
    o.timelinePath = PathForFile(given.timelinePath, file);
    o.exportPath = PathForFile(given.exportPath, file);
    return o;
}

}  // namespace pelnor
