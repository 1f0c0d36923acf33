// The executor's test host.
#include "TestHost.h"

#include <chrono>

#include "comm/CommDlg.h"
#include "exec/SeqEngine.h"
#include "text/Cp932.h"

namespace pelnor {

void CTestHost::SetSequence(const std::string& utf8Text) {
    std::string crlf;
    for (char c : utf8Text) {
        // A CR goes in before each LF, so "A\nB" is loaded as A, CR, LF, B; text that already had
        // CR LF would get a second CR.
        if (c == '\n') crlf += '\r';
        crlf += c;
    }
    m_view.LoadBytes(cp932::FromUtf8(crlf));
}

void CTestHost::SetTimer(uint32_t nId, uint32_t nMilliseconds) {
    // Arming an id again replaces its entry, giving it a new due time and a later place among
    // ties.
    m_timers[nId] =
        Armed{m_nNow + static_cast<int64_t>(nMilliseconds) * 1000 + m_nTimerLateMicros, m_nOrder++};
}

void CTestHost::KillTimer(uint32_t nId) {
    m_timers.erase(nId);
}

int64_t CTestHost::DueIn(uint32_t nId) const {
    auto it = m_timers.find(nId);
    // The division drops part milliseconds: a timer due in 1300 microseconds reports 1, one due in
    // 300 reports 0.
    return it == m_timers.end() ? -1 : (it->second.nDue - m_nNow) / 1000;
}

void CTestHost::AdvanceMicros(int64_t nMicros) {
    const int64_t nTarget = m_nNow + nMicros;
    for (;;) {
        // Posted work and line events go first because they can change which timers are armed
        // before the next one is picked.
        RunPosted();
        FollowLineEvents();
        auto next = m_timers.end();
        for (auto it = m_timers.begin(); it != m_timers.end(); ++it) {
            if (it->second.nDue > nTarget) continue;
            if (next == m_timers.end() || it->second.nDue < next->second.nDue ||
                (it->second.nDue == next->second.nDue && it->second.nOrder < next->second.nOrder))
                next = it;
        }
        if (next == m_timers.end()) break;
        const uint32_t nId = next->first;
        // A sleep inside an earlier callback may have moved the clock past this due time, and the
        // clock must not step back.
        m_nNow = std::max(m_nNow, next->second.nDue);
        // Timers are one-shot. The entry goes before the callback, since erasing it afterwards
        // would also drop a timer the callback armed under the same id.
        m_timers.erase(next);
        if (m_pEngine) m_pEngine->OnTimer(nId);
    }
    m_nNow = std::max(m_nNow, nTarget);  // a statement's short sleep may have passed it
    RunPosted();
}

void CTestHost::Advance(int64_t nMilliseconds) {
    AdvanceMicros(nMilliseconds * 1000);
}

bool CTestHost::RunUntilStopped(int64_t nLimitMs) {
    // An engine must be attached. A run that has already ended returns true without moving the
    // clock.
    for (int64_t i = 0; i < nLimitMs && m_pEngine->IsRunning(); ++i) Advance(1);
    return !m_pEngine->IsRunning();
}

// A receive that waits with no tick due reads only when the line event comes
// from the watch thread; data that has already arrived is taken before the
// simulated clock moves past it, as a real host would be woken for it.
void CTestHost::FollowLineEvents() {
    for (int n = 0; n < 100 && m_pEngine && m_pEngine->WaitsForLineEvent(); ++n) {
        CCommDlg* pComm = m_pEngine->CommDlg();
        if (!pComm || !pComm->WaitForInput(0)) return;
        // This waits up to two seconds of real time, not simulated time, for the watch thread to
        // post; if nothing comes, the clock may move on.
        if (RunPosted(2000) == 0) return;
    }
}

int CTestHost::RunPosted(int nWaitMs) {
    std::deque<std::function<void()>> items;
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        if (nWaitMs > 0)
            m_posted.wait_for(lock, std::chrono::milliseconds(nWaitMs),
                              [this] { return !m_queue.empty(); });
        // The queue is emptied under the lock but run after its release, so an item may call Post
        // without deadlocking; what it posts waits for the next call.
        items.swap(m_queue);
    }
    for (auto& fn : items) fn();
    return static_cast<int>(items.size());
}

void CTestHost::Post(std::function<void()> fn) {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_queue.push_back(std::move(fn));
    }
    m_posted.notify_all();
}

int CTestHost::MessageBox(std::string_view textCp932, MsgIcon icon, MsgButtons buttons) {
    m_boxes.push_back(ShownBox{cp932::ToUtf8(textCp932), icon, buttons});
    // An OK box leaves the scripted answers untouched for later questions.
    if (buttons == MsgButtons::Ok) return IDOK;
    if (m_answers.empty()) return IDNO;
    const int nAnswer = m_answers.front();
    m_answers.pop_front();
    return nAnswer;
}

void CTestHost::SetWindowState(WindowKind kind, ShowState state) {
    // Both tables are indexed by enum value, so their order must match the enums.
    static const char* const kKinds[] = {"Seq", "Send", "Recv", "Log"};
    static const char* const kStates[] = {"Minimized", "Normal", "Maximized"};
    m_windowOps.push_back(std::string(kKinds[static_cast<int>(kind)]) + ":" +
                          kStates[static_cast<int>(state)]);
}

void CTestHost::ShowCommInfo(bool bShow) {
    m_windowOps.push_back(bShow ? "Com:1" : "Com:0");
}

}  // namespace pelnor
