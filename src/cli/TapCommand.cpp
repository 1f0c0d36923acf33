/*
 * Runs the tap between two devices and turns what passes into live output, a journal, saved
 * windows and reports. The engine hands data and log lines to the windows object, which appends
 * them to text windows whose listeners print the lines. Events take a second path, through the
 * journal writer, to its file and to a list kept for the timeline and the capture. A signal only
 * writes a byte to a pipe the engine watches, so it leads through the same closing steps as the
 * limit.
 */
#include "cli/TapCommand.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <memory>
#include <mutex>

#include "capture/Capture.h"
#include "cli/JunitReport.h"
#include "cli/Output.h"
#include "cli/TimelineCommand.h"
#include "comm/Journal.h"
#include "comm/PtyDevice.h"
#include "comm/ReplayDevice.h"
#include "exec/ByteNames.h"
#include "exec/ExecHost.h"
#include "exec/MonitorText.h"
#include "tap/TapEngine.h"
#include "text/Cp932.h"

namespace pelnor {

namespace {

constexpr int kExitUsage = 2;
constexpr int kExitFailed = 4;

int g_stopWriteFd = -1;

// A handler may only call async-signal-safe functions, and write is one. The pipe is non-blocking,
// so a full one drops the byte instead of blocking; it is readable already, so the stop is not
// lost.
void OnStopSignal(int) {
    const char c = 's';
    (void)!::write(g_stopWriteFd, &c, 1);
}

// SIGINT, SIGTERM and SIGHUP end the tap as its normal end: they make the
// read end of the pipe readable, which the tap's poll watches.
int InstallStopSignals(int fds[2]) {
    if (pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) return errno;
    g_stopWriteFd = fds[1];
    struct sigaction sa {};
    sa.sa_handler = OnStopSignal;
    sigemptyset(&sa.sa_mask);
    for (int sig : {SIGINT, SIGTERM, SIGHUP}) sigaction(sig, &sa, nullptr);
    return 0;
}

TimeOfDay Now() {
    const std::time_t now = std::time(nullptr);
    std::tm tm{};
    localtime_r(&now, &tm);
    return TimeOfDay{tm.tm_hour, tm.tm_min, tm.tm_sec};
}

// Prints every line a data window gets behind its prefix, in UTF-8.
class CLinePrinter : public IMonitorListener {
  public:
    explicit CLinePrinter(const char* prefix) : m_prefix(prefix) {}
    void OnAppendLine(std::string_view lineCp932) override {
        WriteOutLine(m_prefix,
                     cp932::IsAscii(lineCp932) ? std::string(lineCp932) : cp932::ToUtf8(lineCp932));
    }
    // Lines already printed cannot be taken back, so trimming or clearing a window leaves the
    // output alone.
    void OnRemoveHeadLines(int) override {}
    void OnClear() override {}

  private:
    const char* m_prefix;
};

// The tap's three data windows: A to B in the send window, B to A in the
// receive window, what happened in the log.
class CTapWindows : public ITapListener {
  public:
    // The windows hold pointers to printers in this same object, so it must not be copied or moved
    // once built.
    CTapWindows() {
        m_send.SetListener(&m_sendPrinter);
        m_recv.SetListener(&m_recvPrinter);
        m_log.SetListener(&m_logPrinter);
    }
    void OnTapData(int nDirection, const uint8_t* pBytes, size_t n) override {
        AppendMonitorEntry(nDirection == 0 ? m_send : m_recv, Now(), 0, kDefaultCtrlChars,
                           static_cast<int>(n), pBytes);
        m_bDirty = true;
    }
    void OnTapLog(std::string_view textCp932) override {
        // The copy supplies the terminating null that the text needs below and a string_view does
        // not promise.
        const std::string text(textCp932);
        AppendMonitorEntry(m_log, Now(), 0, kDefaultCtrlChars, 0, text.c_str());
        m_logText.append(cp932::ToUtf8(text)).append("\n");
        m_bDirty = true;
    }
    void OnTapBatchEnd() override {
        // Flushes once a batch rather than once a line, and not at all when nothing was added
        // since the last flush.
        if (m_bDirty) FlushOut();
        m_bDirty = false;
    }
    bool Save(const std::string& prefix) const {
        const std::pair<const char*, const CMonitorText*> outs[] = {
            {".snd", &m_send}, {".rcv", &m_recv}, {".log", &m_log}};
        for (const auto& [ext, text] : outs)
            if (!text->SaveDataFile(prefix + ext)) {
                std::fprintf(stderr, "pelnor --tap: cannot write %s%s: %s\n", prefix.c_str(), ext,
                             std::strerror(errno));
                return false;
            }
        return true;
    }
    const std::string& LogText() const { return m_logText; }

  private:
    // The printers stand before the windows, so they are destroyed after the texts that point to
    // them.
    CLinePrinter m_sendPrinter{"SND "}, m_recvPrinter{"RCV "}, m_logPrinter{"LOG "};
    CMonitorText m_send, m_recv, m_log;
    std::string m_logText;  // UTF-8, for the report
    bool m_bDirty = false;
};

// The journal (with --record) and the events of the timeline and the capture
// (with --timeline and --export).
struct TapRecording {
    std::shared_ptr<CJournalWriter> journal;
    std::mutex mutex;
    std::vector<JournalEvent> events;
};

// Leaves rec.journal null when neither a journal nor events are wanted. For events alone a writer
// is made but not opened: it then serves only to pass them to the listener. The listener holds a
// reference to rec, so rec must live until FinishRecording takes it off.
bool StartRecording(const RunOptions& run, TapRecording& rec) {
    const bool bKeepEvents = !run.timelinePath.empty() || !run.exportPath.empty();
    if (run.journalPath.empty() && !bKeepEvents) return true;
    rec.journal = std::make_shared<CJournalWriter>();
    if (!run.journalPath.empty()) {
        if (const int err = rec.journal->Open(run.journalPath)) {
            std::fprintf(stderr, "pelnor --tap: cannot create the journal %s: %s\n",
                         run.journalPath.c_str(), std::strerror(err));
            return false;
        }
    }
    if (bKeepEvents)
        rec.journal->SetListener([&rec](const JournalEvent& event) {
            std::lock_guard lock(rec.mutex);
            rec.events.push_back(event);
        });
    return true;
}

// Everything written after the tap: false when something could not be.
bool FinishRecording(const RunOptions& run, TapRecording& rec) {
    bool bOk = true;
    if (rec.journal) {
        rec.journal->SetListener({});
        // A writer that was not opened has no file to lose, so its result from Close is ignored.
        if (const int err = rec.journal->Close(); err && !run.journalPath.empty()) {
            std::fprintf(stderr, "pelnor --tap: the journal %s: %s\n", run.journalPath.c_str(),
                         std::strerror(err));
            bOk = false;
        }
    }
    if (!run.timelinePath.empty()) {
        std::lock_guard lock(rec.mutex);
        // The &= calls the function whatever bOk is, so a journal that failed does not keep the
        // timeline from being written.
        bOk &= WriteRunTimeline(rec.events, run.timelinePath, run.nTimelineWidth, "pelnor --tap");
    }
    if (!run.exportPath.empty()) {
        std::lock_guard lock(rec.mutex);
        std::string sError;
        if (WriteCapture(rec.events, run.exportPath, sError) != 0) {
            std::fprintf(stderr, "pelnor --tap: cannot write the capture %s\n", sError.c_str());
            bOk = false;
        }
    }
    return bOk;
}

// --record naming the journal that B replays would empty it before it is read.
bool RecordsOverItsReplay(const TapOptions& tap, const RunOptions& run) {
    std::string replayed;
    double dSpeed = 1;
    if (run.journalPath.empty() || !tap.deviceB.starts_with("replay:") ||
        !CReplayDevice::ParseForm(tap.deviceB.substr(7), replayed, dSpeed))
        return false;
    struct stat a {
    }, b{};
    // Device and inode match for two spellings or links of one file, such as a.jnl and ./a.jnl.
    // When either file cannot be examined, as with a --record file not created yet, only the names
    // are left to compare.
    if (::stat(replayed.c_str(), &a) != 0 || ::stat(run.journalPath.c_str(), &b) != 0)
        return replayed == run.journalPath;
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

uint64_t SeedOf(const TapOptions& tap) {
    if (tap.bSeedGiven) return tap.nSeed;
    return static_cast<uint64_t>(std::chrono::system_clock::now().time_since_epoch().count() &
                                 0x7FFFFFFFFFFFFFFF);
}

}  // namespace

int RunTapCommand(const TapOptions& tap, const RunOptions& run) {
    TapSettings settings;
    settings.deviceA = tap.deviceA;
    settings.deviceB = tap.deviceB;
    settings.dLimitSeconds = run.dLimitSeconds;
    settings.nSeed = SeedOf(tap);
    for (const std::string& text : tap.faults) {
        TapFaultRule rule;
        std::string why;
        if (ParseTapFault(text, rule, why)) settings.faults.push_back(std::move(rule));
    }
    if (RecordsOverItsReplay(tap, run)) {
        std::fprintf(stderr,
                     "pelnor --tap: --record %s is the journal B replays; record to another file\n",
                     run.journalPath.c_str());
        return kExitUsage;
    }
    // An empty report is written first, so that an unwritable path is found before the devices are
    // opened rather than after a long run. The real report takes its place at the end.
    if (!run.junitPath.empty() && !WriteJunitReport(run.junitPath, {}, "")) {
        std::fprintf(stderr, "pelnor --tap: cannot write %s: %s\n", run.junitPath.c_str(),
                     std::strerror(errno));
        return kExitUsage;
    }
    int stopFds[2] = {-1, -1};
    // Installed before the devices are opened: a signal during Open leaves its byte in the pipe
    // for Run to find. The pipe is not closed afterwards, as the handlers stay in place and may
    // still write to it.
    if (const int err = InstallStopSignals(stopFds)) {
        std::fprintf(stderr, "pelnor --tap: %s\n", std::strerror(err));
        return kExitFailed;
    }
    TapRecording rec;
    if (!StartRecording(run, rec)) return kExitUsage;
    const std::string timestamp = LocalTimestamp();
    const auto started = std::chrono::steady_clock::now();
    CTapWindows windows;
    CTapEngine engine(settings, windows, rec.journal);
    // Stays Failed when Open fails, since Run is then skipped.
    TapEnd end = TapEnd::Failed;
    if (engine.Open() == 0) {
        windows.OnTapBatchEnd();
        end = engine.Run(stopFds[0]);
    }
    // Comes before FinishRecording, which takes the listener off and closes the journal, so that
    // events up to here can still be recorded.
    engine.Close();
    RemovePtyLinksNow();
    windows.OnTapBatchEnd();
    bool bWritten = FinishRecording(run, rec);
    if (end == TapEnd::Failed)
        std::fprintf(stderr, "pelnor --tap: %s\n", engine.FailureText().c_str());
    if (!run.savePrefix.empty()) bWritten &= windows.Save(run.savePrefix);
    if (!run.junitPath.empty()) {
        const double dSeconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        JunitCase c{"tap " + tap.deviceA + " " + tap.deviceB,
                    "tap",
                    dSeconds,
                    false,
                    "",
                    "",
                    windows.LogText()};
        if (end == TapEnd::Failed) {
            c.failureType = "port failure";
            c.failureMessage = engine.FailureText();
        }
        if (!WriteJunitReport(run.junitPath, {c}, timestamp)) {
            std::fprintf(stderr, "pelnor --tap: cannot write %s: %s\n", run.junitPath.c_str(),
                         std::strerror(errno));
            bWritten = false;
        }
    }
    if (!FinishOutput()) bWritten = false;
    // A failed side outranks a failed output: with both, the status is 4, not 2.
    if (end == TapEnd::Failed) return kExitFailed;
    return bWritten ? 0 : kExitUsage;
}

}  // namespace pelnor
