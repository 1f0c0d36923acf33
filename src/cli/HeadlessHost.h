// The headless runner's host: Qt Core timers (precise, single-shot), the
// sequence from a file, message boxes on the terminal, the three data windows
// written live to standard output, and the UI queue of the event loop.
#pragma once

#include <QObject>
#include <QTimer>
#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "comm/CommHost.h"
#include "exec/ExecHost.h"
#include "exec/MonitorText.h"
#include "seq/FileSequence.h"

namespace pelnor {

class CSeqEngine;

// Standard output is block-buffered; this writes it out at most 100 ms after
// the first line that went into the buffer, and on Flush (Stop, a message on
// standard error).
class COutputFlusher {
  public:
    static constexpr int kFlushMs = 100;
    COutputFlusher();
    void Arm();  // something was written: flush within kFlushMs
    void Flush();

  private:
    QTimer m_timer;
    bool m_bArmed = false;  // the timer runs (asked once per line: kept here)
};

// Prints every line a data window gets, in UTF-8, behind a prefix.
class CLivePrinter : public IMonitorListener {
  public:
    CLivePrinter(const char* prefix, COutputFlusher& flusher)
        : m_prefix(prefix), m_flusher(flusher) {}
    void OnAppendLine(std::string_view lineCp932) override;
    void OnRemoveHeadLines(int) override {}
    void OnClear() override {}

  private:
    std::string_view m_prefix;
    COutputFlusher& m_flusher;
};

class CHeadlessHost : public IExecHost, public IUiDispatcher {
  public:
    explicit CHeadlessHost(QObject* pContext) : m_pContext(pContext) {}
    void Attach(CSeqEngine* pEngine) { m_pEngine = pEngine; }
    FileSequence& Sequence() { return m_sequence; }
    void SetAnswer(int nAnswer) { m_nAnswer = nAnswer; }
    COutputFlusher& Flusher() { return m_flusher; }
    // The text of the last error message box (a compile or fatal run error), UTF-8.
    const std::string& LastStopMessage() const { return m_lastStopMessage; }
    // The monotonic time the last run stopped at (microseconds), 0 before.
    int64_t StoppedAtMicros() const { return m_nStoppedAt; }

    void SetTimer(uint32_t nId, uint32_t nMilliseconds) override;
    void KillTimer(uint32_t nId) override;
    int64_t MonotonicMicros() override;
    TimeOfDay LocalTime() override;
    ISequenceView& SequenceView() override { return m_sequence; }
    int MessageBox(std::string_view textCp932, MsgIcon icon, MsgButtons buttons) override;
    // Window arrangement has no meaning without windows.
    void SetWindowState(WindowKind, ShowState) override {}
    void ShowCommInfo(bool) override {}
    void CascadeWindows() override {}
    void TileWindows() override {}
    void OnRunStateChanged(bool bRunning) override;
    void OnUserButtonsChanged() override {}
    void PostCloseRequest() override {}
    // "pelnor --run: REASON" on standard error, so a CI log names it.
    void OnOpenFailure(std::string_view reasonCp932) override;

    void Post(std::function<void()> fn) override;

  private:
    QObject* m_pContext;
    CSeqEngine* m_pEngine = nullptr;
    FileSequence m_sequence;
    int m_nAnswer = IDNO;
    COutputFlusher m_flusher;
    std::string m_lastStopMessage;
    int64_t m_nStoppedAt = 0;
    std::map<uint32_t, std::unique_ptr<QTimer>> m_timers;
};

}  // namespace pelnor
