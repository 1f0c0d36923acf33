// Executor figures: statements per second on the 1 ms tick with a clock-driven
// host, speed-mode statements with the monitor off and with a log line each,
// and monitor dumps appended to a full window. Prints its figures.
#include <chrono>
#include <cstdio>
#include <map>
#include <string>
#include <thread>

#include "comm/PortMap.h"
#include "exec/SeqEngine.h"
#include "seq/FileSequence.h"
#include "seq/SeqCompiler.h"
#include "text/Cp932.h"

using namespace pelnor;

namespace {

int64_t NowMicros() {
    return std::chrono::duration_cast<std::chrono::microseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// A host whose timers are kept against the monotonic clock; Loop sleeps until
// the next one is due and fires it, as a window system's timer would.
class ClockHost : public IExecHost, public IUiDispatcher {
  public:
    void SetTimer(uint32_t nId, uint32_t nMs) override {
        m_timers[nId] = NowMicros() + static_cast<int64_t>(nMs) * 1000;
    }
    void KillTimer(uint32_t nId) override { m_timers.erase(nId); }
    int64_t MonotonicMicros() override { return NowMicros(); }
    TimeOfDay LocalTime() override { return {12, 0, 0}; }
    ISequenceView& SequenceView() override { return m_view; }
    int MessageBox(std::string_view, MsgIcon, MsgButtons) override { return IDOK; }
    void SetWindowState(WindowKind, ShowState) override {}
    void ShowCommInfo(bool) override {}
    void CascadeWindows() override {}
    void TileWindows() override {}
    void OnRunStateChanged(bool) override {}
    void OnUserButtonsChanged() override {}
    void PostCloseRequest() override {}
    void Post(std::function<void()> fn) override { fn(); }

    void Loop(CSeqEngine& engine) {
        while (engine.IsRunning() && !m_timers.empty()) {
            auto next = m_timers.begin();
            for (auto it = m_timers.begin(); it != m_timers.end(); ++it)
                if (it->second < next->second) next = it;
            const int64_t nWait = next->second - NowMicros();
            if (nWait > 0) std::this_thread::sleep_for(std::chrono::microseconds(nWait));
            const uint32_t nId = next->first;
            m_timers.erase(next);
            engine.OnTimer(nId);
        }
    }

    FileSequence m_view;

  private:
    std::map<uint32_t, int64_t> m_timers;
};

struct Bench {
    ClockHost host;
    CPortMap ports;
    CSeqEngine engine{host, host, ports, nullptr};

    // Runs the sequence (LF line ends) to its end; returns the seconds it took.
    double Run(const std::string& text) {
        std::string crlf;
        for (char c : text) {
            if (c == '\n') crlf += '\r';
            crlf += c;
        }
        host.m_view.LoadBytes(crlf);
        const int64_t nStart = NowMicros();
        if (!engine.OnRun()) {
            std::fprintf(stderr, "compile failed\n");
            return 0;
        }
        host.Loop(engine);
        return static_cast<double>(NowMicros() - nStart) / 1e6;
    }
};

void TickRate() {
    Bench b;
    const int nPasses = 1500;  // LOOP(, then two statements a pass, then the end
    const double dSeconds =
        b.Run("LOOP(" + std::to_string(nPasses) + ")\nSTX_CHAR(\"02\")\nLOOP_END\n");
    const double nStatements = 1 + 2.0 * nPasses + 1;
    std::printf("tick, no speed mode:        %10.0f statements/s  (%.0f in %.2f s)\n",
                nStatements / dSeconds, nStatements, dSeconds);
}

// Speed mode with the monitor off, then the same with a breakpoint set on a
// line the run never reaches, so that every statement passes the debugger's
// check: the ratio is what breakpoints cost a run that does not stop.
void SpeedModeQuiet() {
    const std::string text =
        "SPEED_ON\nWIN_SEQ(NON)\nWIN_LOG(NON)\nWIN_SND(NON)\nWIN_RCV(NON)\nLOOP(2000)\nLOOP(5000)\n"
        "STX_CHAR(\"02\")\nLOOP_END\nLOOP_END\n";
    const double nStatements = 6 + 2000.0 * (1 + 5000.0 * 2 + 1) + 1;
    double dPlain = 0, dChecked = 0;
    for (bool bBreakpoint : {false, true}) {
        Bench b;
        if (bBreakpoint) b.engine.Debugger().SetBreakpoint(100, true);
        const double dSeconds = b.Run(text);
        (bBreakpoint ? dChecked : dPlain) = dSeconds;
        std::printf("speed mode, monitor off%s %10.0f statements/s  (%.0f in %.2f s)\n",
                    bBreakpoint ? ", breakpoint set:" : ":    ", nStatements / dSeconds,
                    nStatements, dSeconds);
    }
    std::printf("  breakpoint set / none:    %10.2f  (time ratio)\n", dChecked / dPlain);
}

void SpeedModeLogging() {
    Bench b;
    std::string text = "SPEED_ON\nWIN_SEQ(NON)\n";
    const int nLines = 54000;
    for (int i = 0; i < nLines; ++i) text += "%log line written by every statement\n";
    double dSeconds = b.Run(text);
    for (int i = 0; i < 4; ++i) {  // again, with the compiled program reused
        b.host.m_view.SetReadOnly(false);
        const int64_t nStart = NowMicros();
        b.engine.OnRun();
        b.host.Loop(b.engine);
        dSeconds += static_cast<double>(NowMicros() - nStart) / 1e6;
    }
    const double nStatements = 5.0 * nLines;
    std::printf("speed mode, a log line each:%10.0f statements/s  (%.0f in %.2f s)\n",
                nStatements / dSeconds, nStatements, dSeconds);
}

void DumpsIntoAFullWindow() {
    Bench b;
    uint8_t data[256];
    for (int i = 0; i < 256; ++i) data[i] = static_cast<uint8_t>(i);
    CMonitorText& view = b.engine.RecvMonitor();
    while (view.Size() + 200 < kMonitorCapacity) b.engine.WriteMonitor(view, 256, data);
    const int nDumps = 20000;
    const int64_t nStart = NowMicros();
    for (int i = 0; i < nDumps; ++i) b.engine.WriteMonitor(view, 256, data);
    const double dSeconds = static_cast<double>(NowMicros() - nStart) / 1e6;
    const double dBytes = 256.0 * nDumps;
    std::printf("dumps into a full window:   %10.2f MB/s of data (%.0f bytes in %.2f s)\n",
                dBytes / dSeconds / 1e6, dBytes, dSeconds);
}

}  // namespace

int main() {
    TickRate();
    SpeedModeQuiet();
    SpeedModeLogging();
    DumpsIntoAFullWindow();
    return 0;
}
