// pelnor --run FILE [OPTIONS]: compiles and runs a sequence without a window,
// the three data windows written live to standard output.
#include <fcntl.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QSocketNotifier>
#include <QTimer>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "cli/Commands.h"
#include "cli/HeadlessHost.h"
#include "cli/ProfilePorts.h"
#include "comm/PortMap.h"
#include "exec/SeqEngine.h"
#include "profile/Profile.h"
#include "seq/SeqCompiler.h"

namespace pelnor {

namespace {

enum ExitStatus { kExitEnd = 0, kExitCompile = 1, kExitUsage = 2, kExitLimit = 3, kExitFatal = 4 };
constexpr int kExitInterrupted = 130;  // stopped by SIGINT or SIGTERM

struct RunOptions {
    std::string file;
    std::vector<std::string> portOverrides;
    std::string savePrefix;
    int nAnswer = IDNO;
    double dLimitSeconds = 0;
};

int UsageError(const char* what, const char* arg) {
    std::fprintf(stderr, "pelnor --run: %s%s%s\n(see pelnor --help)\n", what, arg ? " " : "",
                 arg ? arg : "");
    return kExitUsage;
}

// argv[1] is "--run". Returns -1 when the options are good, else the exit status.
int ParseOptions(int argc, char** argv, RunOptions& options) {
    for (int i = 2; i < argc; ++i) {
        const char* a = argv[i];
        auto value = [&](const char* name) -> const char* {
            if (i + 1 >= argc) {
                UsageError("missing value of", name);
                return nullptr;
            }
            return argv[++i];
        };
        if (std::strcmp(a, "--port") == 0) {
            const char* v = value(a);
            if (!v) return kExitUsage;
            options.portOverrides.emplace_back(v);
        } else if (std::strcmp(a, "--save") == 0) {
            const char* v = value(a);
            if (!v) return kExitUsage;
            options.savePrefix = v;
        } else if (std::strcmp(a, "--answer") == 0) {
            const char* v = value(a);
            if (!v) return kExitUsage;
            if (std::strcmp(v, "yes") == 0)
                options.nAnswer = IDYES;
            else if (std::strcmp(v, "no") == 0)
                options.nAnswer = IDNO;
            else
                return UsageError("--answer takes yes or no, not", v);
        } else if (std::strcmp(a, "--limit") == 0) {
            const char* v = value(a);
            if (!v) return kExitUsage;
            char* pEnd = nullptr;
            options.dLimitSeconds = std::strtod(v, &pEnd);
            if (pEnd == v || *pEnd != '\0' || !(options.dLimitSeconds > 0) ||
                !std::isfinite(options.dLimitSeconds))
                return UsageError("--limit takes a positive number of seconds, not", v);
        } else if (a[0] == '-' && a[1] == '-') {
            return UsageError("unknown option", a);
        } else if (options.file.empty()) {
            options.file = a;
        } else {
            return UsageError("more than one sequence file:", a);
        }
    }
    if (options.file.empty()) return UsageError("no sequence file given", nullptr);
    return -1;
}

// SIGINT and SIGTERM reach the event loop through a pipe. A second one while
// the first still waits (the loop is held, e.g. by a write that flow control
// holds off) ends the program at once.
int g_signalPipe[2] = {-1, -1};
volatile sig_atomic_t g_bSignalPending = 0;

void OnSignal(int) {
    if (g_bSignalPending) _exit(kExitInterrupted);
    g_bSignalPending = 1;
    const char c = 1;
    [[maybe_unused]] ssize_t n = write(g_signalPipe[1], &c, 1);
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
                         std::strerror(errno));
            bOk = false;
        }
    }
    return bOk;
}

}  // namespace

int RunHeadless(int argc, char** argv) {
    RunOptions options;
    if (const int nStatus = ParseOptions(argc, argv, options); nStatus >= 0) return nStatus;

    CProfile profile;
    profile.Load(CProfile::DefaultPath());
    CPortMap ports;
    LoadPortMap(ports, profile);
    for (const std::string& o : options.portOverrides)
        if (!ports.ApplyOverride(o)) return UsageError("--port takes N=DEVICE, not", o.c_str());

    int nQtArgc = 1;
    char* qtArgv[] = {argv[0], nullptr};
    QCoreApplication app(nQtArgc, qtArgv);
    QObject context;
    CHeadlessHost host(&context);
    host.SetAnswer(options.nAnswer);
    std::string error;
    if (!host.Sequence().LoadFile(options.file, &error)) {
        std::fprintf(stderr, "pelnor --run: %s: %s\n", options.file.c_str(), error.c_str());
        return kExitUsage;
    }
    std::setvbuf(stdout, nullptr, _IOLBF, 0);

    CSeqEngine engine(host, host, ports, nullptr);
    // No compile-progress window and no automatic end: the run ends the process anyway.
    engine.SetSettings(EngineSettings{.bComp = false, .bLine = true, .bRunLine = true});
    host.Attach(&engine);
    CLivePrinter sendPrinter("SND "), recvPrinter("RCV "), logPrinter("LOG ");
    engine.SendMonitor().SetListener(&sendPrinter);
    engine.RecvMonitor().SetListener(&recvPrinter);
    engine.LogMonitor().SetListener(&logPrinter);

    bool bLimitHit = false, bInterrupted = false;
    if (pipe2(g_signalPipe, O_CLOEXEC | O_NONBLOCK) != 0) return kExitUsage;
    QSocketNotifier signalNotifier(g_signalPipe[0], QSocketNotifier::Read);
    QObject::connect(&signalNotifier, &QSocketNotifier::activated, &context, [&] {
        char buf[16];
        while (read(g_signalPipe[0], buf, sizeof buf) > 0) {
        }
        bInterrupted = true;
        engine.OnStop();
    });
    struct sigaction sa {};
    sa.sa_handler = OnSignal;
    sigemptyset(&sa.sa_mask);
    sigaction(SIGINT, &sa, nullptr);
    sigaction(SIGTERM, &sa, nullptr);

    QTimer limit;
    limit.setSingleShot(true);
    limit.setTimerType(Qt::PreciseTimer);
    QObject::connect(&limit, &QTimer::timeout, &context, [&] {
        if (!engine.IsRunning()) return;
        bLimitHit = true;
        engine.OnStop();
    });

    g_bSeqChanged = true;
    if (!engine.OnRun()) return kExitCompile;
    if (options.dLimitSeconds > 0)
        limit.start(static_cast<int>(std::min(options.dLimitSeconds * 1000.0, 2.0e9)));
    if (engine.IsRunning()) app.exec();
    engine.OnStop();  // idle by now; makes sure the port is closed

    signal(SIGINT, SIG_DFL);
    signal(SIGTERM, SIG_DFL);
    std::fflush(stdout);
    const bool bSaved = options.savePrefix.empty() || SaveWindows(engine, options.savePrefix);
    if (engine.EndedByFatalError()) return kExitFatal;
    if (bInterrupted) return kExitInterrupted;
    if (bLimitHit) return kExitLimit;
    return bSaved ? kExitEnd : kExitUsage;
}

}  // namespace pelnor
