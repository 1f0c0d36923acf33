// The test host of the executor: a simulated clock whose timers fire only when
// the test advances time, the sequence text in memory, scripted message-box
// answers, and a UI queue onto which the port's watch thread posts.
#pragma once

#include <algorithm>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "comm/CommHost.h"
#include "exec/ExecHost.h"
#include "seq/FileSequence.h"

namespace pelnor {

class CSeqEngine;

struct ShownBox {
    std::string textUtf8;
    MsgIcon icon;
    MsgButtons buttons;
};

class CTestHost : public IExecHost, public IUiDispatcher {
  public:
    void Attach(CSeqEngine* pEngine) { m_pEngine = pEngine; }
    // The sequence text, UTF-8 with LF line ends; stored as CP932 with CR LF.
    void SetSequence(const std::string& utf8Text);

    // Advances the simulated clock, firing due timers in time order (ties in
    // the order they were armed) and running what the watch thread posted.
    void Advance(int64_t nMilliseconds);
    void AdvanceMicros(int64_t nMicros);
    // Advances 1 ms at a time until the run has ended or the limit is reached.
    bool RunUntilStopped(int64_t nLimitMs = 100000);
    // Runs what the watch thread posted; waits up to nWaitMs for a first item.
    int RunPosted(int nWaitMs = 0);

    bool IsArmed(uint32_t nId) const { return m_timers.count(nId) != 0; }
    int64_t DueIn(uint32_t nId) const;  // milliseconds until timer nId fires, -1 when not armed
    int64_t NowMs() const { return m_nNow / 1000; }

    // Answers for the next MBOX_YN( boxes, oldest first (IDNO when none are left).
    std::deque<int> m_answers;
    std::vector<ShownBox> m_boxes;
    std::vector<std::string> m_windowOps;  // e.g. "Seq:Minimized", "Com:1", "Cascade"
    int m_nRunStateChanges = 0;
    int m_nButtonRefreshes = 0;
    bool m_bCloseRequested = false;
    TimeOfDay m_time{9, 5, 7};
    int64_t m_nClockStepPerRead = 0;
    int64_t m_nTimerLateMicros = 0;  // every timer fires this much after it is due  // microseconds
                                     // the clock moves at every reading
    FileSequence m_view;

    // IExecHost
    void SetTimer(uint32_t nId, uint32_t nMilliseconds) override;
    void KillTimer(uint32_t nId) override;
    int64_t MonotonicMicros() override { return m_nNow += m_nClockStepPerRead; }
    TimeOfDay LocalTime() override { return m_time; }
    void SleepMicros(int64_t nMicros) override { m_nNow += std::max<int64_t>(nMicros, 0); }
    ISequenceView& SequenceView() override { return m_view; }
    int MessageBox(std::string_view textCp932, MsgIcon icon, MsgButtons buttons) override;
    void SetWindowState(WindowKind kind, ShowState state) override;
    void ShowCommInfo(bool bShow) override;
    void CascadeWindows() override { m_windowOps.push_back("Cascade"); }
    void TileWindows() override { m_windowOps.push_back("Tile"); }
    void OnRunStateChanged(bool) override { ++m_nRunStateChanges; }
    void OnUserButtonsChanged() override { ++m_nButtonRefreshes; }
    void PostCloseRequest() override { m_bCloseRequested = true; }

    // IUiDispatcher
    void Post(std::function<void()> fn) override;

  private:
    void FollowLineEvents();
    struct Armed {
        int64_t nDue;
        uint64_t nOrder;
    };
    CSeqEngine* m_pEngine = nullptr;
    int64_t m_nNow = 1'000'000'000;
    uint64_t m_nOrder = 0;
    std::map<uint32_t, Armed> m_timers;
    std::mutex m_mutex;
    std::condition_variable m_posted;
    std::deque<std::function<void()>> m_queue;
};

}  // namespace pelnor
