// pelnor --run FILE... [OPTIONS]: compiles and runs sequences one after
// another without a window, each from a fresh engine and port map, the three
// data windows written live to standard output.
#include <fcntl.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QSocketNotifier>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "cli/Commands.h"
#include "cli/HeadlessHost.h"
#include "cli/JunitReport.h"
#include "cli/Output.h"
#include "cli/ProfilePorts.h"
#include "cli/RunJournal.h"
#include "cli/RunOutcome.h"
#include "cli/TimelineCommand.h"
#include "comm/PortMap.h"
#include "comm/PortStop.h"
#include "comm/PtyDevice.h"
#include "exec/SeqEngine.h"
#include "profile/Profile.h"
#include "seq/SeqCompiler.h"
#include "text/Cp932.h"
#include "util/SafeFile.h"
#include "util/TerminatingSignals.h"

namespace pelnor {

namespace {

// The terminating signals (util/TerminatingSignals.h: SIGINT, SIGTERM,
// SIGHUP, SIGQUIT, SIGUSR1 ...) reach the event loop through a pipe. The run
// never holds the loop (a write the line holds off waits across ticks), so a
// second signal needs nothing of its own: the first stops the run and the
// --save files are still written. Only when something outside the run holds
// the loop (standard output nobody reads) and a third signal comes before the
// loop took the first does the program end at once. The first signal names
// the outcome.
int g_signalPipe[2] = {-1, -1};
volatile sig_atomic_t g_nSignal = 0;
volatile sig_atomic_t g_nSignalsNotTaken = 0;

void OnSignal(int nSignal) {
    if (!g_nSignal) g_nSignal = nSignal;
    RequestPortStop();  // a network OPEN or close in progress gives up at once
    g_nSignalsNotTaken = g_nSignalsNotTaken + 1;
    if (g_nSignalsNotTaken >= 3) {
        RemovePtyLinksNow();  // what Close would have removed
        _exit(128 + g_nSignal);
    }
    const char c = 1;
    [[maybe_unused]] ssize_t n = write(g_signalPipe[1], &c, 1);
}

void CatchStopSignals(bool bCatch) {
    struct sigaction sa {};
    sa.sa_handler = bCatch ? OnSignal : SIG_DFL;
    sigemptyset(&sa.sa_mask);
    for (int nSignal : TerminatingSignals()) sigaction(nSignal, &sa, nullptr);
}

bool SaveWindows(CSeqEngine& engine, const std::string& prefix) {
    struct Out {
        const char* ext;
        CMonitorText& text;
    };
    const Out outs[] = {{".snd", engine.SendMonitor()},
                        {".rcv", engine.RecvMonitor()},
                        {".log", engine.LogMonitor()}};
    bool bOk = true;
    for (const Out& o : outs) {
        const std::string path = prefix + o.ext;
        if (!o.text.SaveDataFile(path)) {
            std::fprintf(stderr, "pelnor --run: cannot write %s: %s\n", path.c_str(),
                         OutputErrorText(errno, path).c_str());
            bOk = false;
        }
    }
    return bOk;
}

// The log window as UTF-8 text with LF line breaks.
std::string LogText(CSeqEngine& engine) {
    std::string text = cp932::ToUtf8(engine.LogMonitor().Text());
    std::erase(text, '\r');
    return text;
}

// --trace: "TRACE MICROSECONDS LINE: TEXT" on standard error for each statement,
// the line 1-based as the editor counts, the text in UTF-8.
class CStderrTrace : public IStatementTrace {
  public:
    CStderrTrace(CHeadlessHost& host) : m_host(host), m_nStart(host.MonotonicMicros()) {}
    void OnStatement(int nLine) override {
        std::string text = cp932::ToUtf8(m_host.Sequence().GetLine(nLine));
        while (!text.empty() && (text.back() == '\r' || text.back() == '\n')) text.pop_back();
        std::fprintf(stderr, "TRACE %lld %d: %s\n",
                     static_cast<long long>(m_host.MonotonicMicros() - m_nStart), nLine + 1,
                     text.c_str());
    }

  private:
    CHeadlessHost& m_host;
    const int64_t m_nStart;
};

struct RunContext {
    const RunOptions& options;
    const CPortMap& ports;
    std::string savePrefix;    // for this file, empty for none
    std::string journalPath;   // for this file, empty for none
    std::string timelinePath;  // for this file, empty for none
    std::string exportPath;    // for this file, empty for none
};

// A limit that passed inside the statement that ended the run still counts.
void NoteLimitPassedInTheLastStatement(RunOutcome& outcome, CSeqEngine& engine,
                                       const CHeadlessHost& host, int64_t nStartMicros,
                                       const RunOptions& options) {
    if (outcome.bLimitHit || options.dLimitSeconds <= 0 || engine.EndedByFatalError()) return;
    const auto nLimitMicros = static_cast<int64_t>(options.dLimitSeconds * 1e6);
    if (host.StoppedAtMicros() - nStartMicros < nLimitMicros) return;
    outcome.bLimitHit = true;
    if (engine.PortFailure() == 0 && !g_nSignal) outcome.bStoppedFirst = true;
}

// The outputs of a run, written once its port is closed (so the timeline
// holds the whole run): the picture, the journal's end and the --save files.
void WriteRunOutputs(RunOutcome& outcome, const RunContext& run, CPortMap& ports,
                     RunTimeline& timeline, CSeqEngine& engine) {
    // A picture that cannot be written is an output that cannot be written.
    if (!run.timelinePath.empty() &&
        !timeline.Write(ports, run.timelinePath, run.options.nTimelineWidth)) {
        outcome.bSaveFailed = true;
        outcome.saveFailure = "the timeline " + run.timelinePath + " could not be written";
    }
    if (!run.exportPath.empty() && !timeline.WriteCapture(ports, run.exportPath)) {
        outcome.bSaveFailed = true;
        if (!outcome.saveFailure.empty()) outcome.saveFailure += "; ";
        outcome.saveFailure += "the capture " + run.exportPath + " could not be written";
    }
    if (!FinishRunJournal(ports)) {
        // The port error the failure caused says nothing of the journal: name it.
        outcome.bFatal = true;
        if (!outcome.message.empty()) outcome.message += "\n";
        outcome.message += "the journal " + run.journalPath + " could not be written";
    }
    if (!run.savePrefix.empty() && !outcome.bCompileError && !SaveWindows(engine, run.savePrefix)) {
        outcome.bSaveFailed = true;
        if (!outcome.saveFailure.empty()) outcome.saveFailure += "; ";
        outcome.saveFailure += "the --save files could not be written";
    }
}

// Runs one sequence to its end (END, a fatal error, --limit or a signal).
RunOutcome RunSequence(const std::string& file, const RunContext& run, std::string* pLog) {
    RunOutcome outcome;
    QObject context;
    CHeadlessHost host(&context);
    host.SetAnswer(run.options.bAnswerYes ? IDYES : IDNO);
    std::string error;
    if (!host.Sequence().LoadFile(file, &error)) {
        std::fprintf(stderr, "pelnor --run: %s: %s\n", file.c_str(), error.c_str());
        outcome.bFileError = true;
        outcome.message = file + ": " + error;
        return outcome;
    }
    CPortMap ports = run.ports;  // this run's, with its journal
    if (!run.journalPath.empty()) {
        outcome.message = StartRunJournal(ports, run.journalPath, file);
        if (!outcome.message.empty()) {
            outcome.bFileError = true;
            return outcome;
        }
    }
    RunTimeline timeline;
    if (!run.timelinePath.empty() || !run.exportPath.empty()) timeline.Listen(ports);
    CSeqEngine engine(host, host, ports, nullptr);
    // No compile-progress window and no automatic end: the run ends the process anyway.
    engine.SetSettings(EngineSettings{.bComp = false, .bLine = true, .bRunLine = true});
    host.Attach(&engine);
    CLivePrinter sendPrinter("SND ", host.Flusher()), recvPrinter("RCV ", host.Flusher()),
        logPrinter("LOG ", host.Flusher());
    engine.SendMonitor().SetListener(&sendPrinter);
    engine.RecvMonitor().SetListener(&recvPrinter);
    engine.LogMonitor().SetListener(&logPrinter);

    QSocketNotifier signalNotifier(g_signalPipe[0], QSocketNotifier::Read);
    QObject::connect(&signalNotifier, &QSocketNotifier::activated, &context, [&] {
        char buf[16];
        while (read(g_signalPipe[0], buf, sizeof buf) > 0) {
        }
        g_nSignalsNotTaken = 0;
        if (engine.IsRunning() && engine.PortFailure() == 0) outcome.bStoppedFirst = true;
        engine.OnStop();
    });
    QTimer limit;
    limit.setSingleShot(true);
    limit.setTimerType(Qt::PreciseTimer);
    QObject::connect(&limit, &QTimer::timeout, &context, [&] {
        if (!engine.IsRunning()) return;
        outcome.bLimitHit = true;
        if (engine.PortFailure() == 0) outcome.bStoppedFirst = true;
        engine.OnStop();
    });

    CStderrTrace trace(host);
    if (run.options.bTrace) engine.Debugger().SetTrace(&trace);
    const int64_t nStartMicros = host.MonotonicMicros();
    if (!engine.OnRun()) {
        outcome.bCompileError = true;
    } else {
        if (run.options.dLimitSeconds > 0) {
            const int nLimitMs =
                static_cast<int>(std::min(run.options.dLimitSeconds * 1000.0, 2.0e9));
            limit.start(nLimitMs);
            // Also for an OPEN that holds the loop (a network port that does not answer).
            SetPortStopDeadline(std::chrono::steady_clock::now() +
                                std::chrono::milliseconds(nLimitMs));
        }
        if (engine.IsRunning() && !g_nSignal) QCoreApplication::exec();
        engine.OnStop();  // idle by now; makes sure the port is closed
        NoteLimitPassedInTheLastStatement(outcome, engine, host, nStartMicros, run.options);
        outcome.bPortFailed = engine.PortFailure() != 0;
        outcome.bOpenFailed = engine.PortFailedToOpen();
    }
    outcome.nSignal = g_nSignal;
    outcome.bFatal = engine.EndedByFatalError();
    outcome.message = host.LastStopMessage();
    WriteRunOutputs(outcome, run, ports, timeline, engine);
    *pLog = LogText(engine);
    return outcome;
}

int RefuseRun(const std::string& what) {
    std::fprintf(stderr, "pelnor --run: %s\n(see pelnor --help)\n", what.c_str());
    return kExitUsage;
}

// With --save or --record and several files, each file's name makes its own prefix.
bool SavePrefixesAreDistinct(const RunOptions& options, std::string* pClash) {
    if ((options.savePrefix.empty() && options.journalPath.empty() &&
         options.timelinePath.empty() && options.exportPath.empty()) ||
        options.files.size() < 2)
        return true;
    std::set<std::string> stems;
    for (const std::string& f : options.files)
        if (!stems.insert(Stem(f)).second) return *pClash = Stem(f), false;
    return true;
}

}  // namespace

int RunHeadless(const RunOptions& options, char* argv0) {
    CProfile profile;
    if (!profile.Load(CProfile::DefaultPath())) {
        const CProfile::LoadProblem problem = profile.LastLoadProblem();
        std::fprintf(stderr, "pelnor --run: profile %s %s; the defaults are used\n",
                     profile.Path().c_str(),
                     problem == CProfile::LoadProblem::NotRegular ? "is not a regular file"
                     : problem == CProfile::LoadProblem::TooLarge ? "is larger than 4 MB"
                                                                  : "cannot be read");
    }
    CPortMap ports;
    LoadPortMap(ports, profile);
    for (const std::string& o : options.portOverrides)
        if (!ports.ApplyOverride(o)) return RefuseRun("--port takes N=DEVICE, not " + o);
    ports.SetReconnectMs(static_cast<uint32_t>(options.dReconnectSeconds * 1000 + 0.5));
    // A report that cannot be written is known before the runs, not after them
    // (standard output takes the one report at the end only).
    if (!options.junitPath.empty() && PlainStreamOf(options.junitPath) == PlainStream::None &&
        !WriteJunitReport(options.junitPath, {}, ""))
        return RefuseRun("cannot write " + options.junitPath + ": " +
                         OutputErrorText(errno, options.junitPath));
    if (std::string clash; !SavePrefixesAreDistinct(options, &clash))
        return RefuseRun("two sequence files are named " + clash +
                         "; --save, --record, --timeline and --export need distinct names");

    int nQtArgc = 1;
    char* qtArgv[] = {argv0, nullptr};
    QCoreApplication app(nQtArgc, qtArgv);
    // Block-buffered: a dump line is not a write of its own, and the writing
    // happens beside the run; the host flushes within 100 ms, on Stop and
    // before its messages on standard error.
    UseBlockOutput();
    if (pipe2(g_signalPipe, O_CLOEXEC | O_NONBLOCK) != 0) return kExitUsage;
    CatchStopSignals(true);

    const std::string timestamp = LocalTimestamp();
    std::vector<JunitCase> cases;
    int nWorst = kExitEnd;
    for (const std::string& file : options.files) {
        if (g_nSignal) {  // a signal ends the series: the rest is reported as not run
            cases.push_back({file, Stem(file), 0, true, "", "not run: the series was stopped", ""});
            continue;
        }
        const RunOutputs outputs = OutputsForFile(
            {options.savePrefix, options.journalPath, options.timelinePath, options.exportPath},
            file, options.files.size());
        RunContext run{
            options,           ports, outputs.savePrefix, outputs.journalPath, outputs.timelinePath,
            outputs.exportPath};
        const auto started = std::chrono::steady_clock::now();
        std::string log;
        const RunOutcome outcome = RunSequence(file, run, &log);
        const double dSeconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        nWorst = std::max(nWorst, ExitStatusOf(outcome));
        cases.push_back(
            ReportCase(file, Stem(file), outcome, dSeconds, std::move(log), options.dLimitSeconds));
    }
    CatchStopSignals(false);
    if (!FinishOutput()) nWorst = std::max<int>(nWorst, kExitUsage);
    if (!options.junitPath.empty() && !WriteJunitReport(options.junitPath, cases, timestamp)) {
        std::fprintf(stderr, "pelnor --run: cannot write %s: %s\n", options.junitPath.c_str(),
                     OutputErrorText(errno, options.junitPath).c_str());
        nWorst = std::max<int>(nWorst, kExitUsage);
    }
    return nWorst;
}

}  // namespace pelnor
