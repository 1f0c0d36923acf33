// The headless runner's host.
#include "cli/HeadlessHost.h"

#include <QCoreApplication>
#include <chrono>
#include <climits>
#include <cstdio>
#include <ctime>

#include "cli/Output.h"
#include "exec/SeqEngine.h"
#include "text/Cp932.h"

namespace pelnor {

COutputFlusher::COutputFlusher() {
    m_timer.setSingleShot(true);
    QObject::connect(&m_timer, &QTimer::timeout, [this] {
        // Cleared before writing out, so the next Arm starts a new wait.
        m_bArmed = false;
        FlushOut();
    });
}

void COutputFlusher::Arm() {
    // A running wait is not restarted: lines at 0 and 60 ms both go out at 100 ms, and steady
    // output cannot keep pushing the flush back.
    if (m_bArmed) return;
    m_bArmed = true;
    m_timer.start(kFlushMs);
}

void COutputFlusher::Flush() {
    m_bArmed = false;
    m_timer.stop();
    FlushOut();
}

void CLivePrinter::OnAppendLine(std::string_view lineCp932) {
    if (cp932::IsAscii(lineCp932))  // dump lines are: no conversion to make
        WriteOutLine(m_prefix, lineCp932);
    else
        WriteOutLine(m_prefix, cp932::ToUtf8(lineCp932));
    m_flusher.Arm();
}

void CHeadlessHost::SetTimer(uint32_t nId, uint32_t nMilliseconds) {
    // Each id gets one timer, made on first use; setting the id again restarts it and replaces the
    // pending wait.
    std::unique_ptr<QTimer>& pTimer = m_timers[nId];
    if (!pTimer) {
        pTimer = std::make_unique<QTimer>();
        pTimer->setSingleShot(true);
        pTimer->setTimerType(Qt::PreciseTimer);
        QObject::connect(pTimer.get(), &QTimer::timeout, m_pContext, [this, nId] {
            if (m_pEngine) m_pEngine->OnTimer(nId);
        });
    }
    // Waits beyond what a Qt timer holds (the 49-day "forever") never end.
    if (nMilliseconds > static_cast<uint32_t>(INT_MAX))
        pTimer->stop();
    else
        pTimer->start(static_cast<int>(nMilliseconds));
}

void CHeadlessHost::KillTimer(uint32_t nId) {
    auto it = m_timers.find(nId);
    // Stopped but kept for reuse, so a timer can be killed from within its own timeout; an unknown
    // id is ignored.
    if (it != m_timers.end()) it->second->stop();
}

int64_t CHeadlessHost::MonotonicMicros() {
    return std::chrono::duration_cast<std::chrono::microseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

TimeOfDay CHeadlessHost::LocalTime() {
    const std::time_t now = std::time(nullptr);
    std::tm tm{};
    localtime_r(&now, &tm);
    return TimeOfDay{tm.tm_hour, tm.tm_min, tm.tm_sec};
}

void CHeadlessHost::OnOpenFailure(std::string_view reasonCp932) {
    // Buffered output goes first, so the message follows the lines that led up to it.
    m_flusher.Flush();
    std::fprintf(stderr, "pelnor --run: %s\n", cp932::ToUtf8(reasonCp932).c_str());
}

int CHeadlessHost::MessageBox(std::string_view textCp932, MsgIcon icon, MsgButtons buttons) {
    const std::string utf8 = cp932::ToUtf8(textCp932);
    if (icon == MsgIcon::Stop) {
        m_flusher.Flush();
        std::fprintf(stderr, "%s\n", utf8.c_str());
        // RunSequence copies this into the outcome's message, which the JUnit report uses.
        m_lastStopMessage = utf8;
        return IDOK;
    }
    if (buttons == MsgButtons::YesNo) {
        WriteOut("BOX " + utf8 + (m_nAnswer == IDYES ? " [yes]\n" : " [no]\n"));
        m_flusher.Arm();
        return m_nAnswer;
    }
    WriteOut("BOX " + utf8 + "\n");
    m_flusher.Arm();
    return IDOK;
}

void CHeadlessHost::OnRunStateChanged(bool bRunning) {
    // Taken before the flush, so time spent writing output does not count towards --limit.
    if (!bRunning) m_nStoppedAt = MonotonicMicros();
    if (!bRunning) m_flusher.Flush();
    // Queued on the run's context: if the run ends inside OnRun, before exec(), the pending quit
    // is dropped with that context and cannot end the next file's loop.
    if (!bRunning)
        QMetaObject::invokeMethod(
            m_pContext, [] { QCoreApplication::quit(); }, Qt::QueuedConnection);
}

void CHeadlessHost::Post(std::function<void()> fn) {
    // Always queued, so fn runs from the event loop in the context's thread, never inside this
    // call.
    QMetaObject::invokeMethod(m_pContext, std::move(fn), Qt::QueuedConnection);
}

}  // namespace pelnor
