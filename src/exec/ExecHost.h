// What the executor needs from its host (the desktop program, the headless
// runner or the test host): timers, the clock, the sequence window (compiled
// at Run; a run never reads its text again), message boxes, window operations
// and notifications about the run.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "seq/SequenceView.h"

namespace pelnor {

// The four window kinds, in their creation order.
enum class WindowKind { Seq = 0, Send = 1, Recv = 2, Log = 3 };
enum class ShowState { Minimized, Normal, Maximized };

// Local time of day for the time stamps of the data windows.
struct TimeOfDay {
    int nHour = 0, nMinute = 0, nSecond = 0;
};

class IExecHost : public IMessageBoxes {
  public:
    // One-shot timers identified as the executor names them (512 tick, 513
    // receive time-out, 276 sleep, 257..265 interval timers). Arming an armed
    // timer restarts it. On expiry the host calls CSeqEngine::OnTimer(id).
    virtual void SetTimer(uint32_t nId, uint32_t nMilliseconds) = 0;
    virtual void KillTimer(uint32_t nId) = 0;
    // Monotonic time, for scheduling the tick against the clock.
    virtual int64_t MonotonicMicros() = 0;
    virtual TimeOfDay LocalTime() = 0;
    // Sleeps nMicros on the monotonic clock without running events: the short
    // wait that keeps two statements a tick apart. A host with a clock of its
    // own moves that clock on instead.
    virtual void SleepMicros(int64_t nMicros);

    virtual ISequenceView& SequenceView() = 0;
    // The compile-progress window, when the Comp setting asks for one; null otherwise.
    virtual ICompileProgress* CreateCompileProgress() { return nullptr; }
    virtual void DestroyCompileProgress(ICompileProgress*) {}

    // Window statements.
    virtual void SetWindowState(WindowKind kind, ShowState state) = 0;
    virtual void ShowCommInfo(bool bShow) = 0;
    virtual void CascadeWindows() = 0;
    virtual void TileWindows() = 0;

    // Notifications: the run started or stopped (Run and Stop enable rules, the
    // Close item, UserB mode); the user buttons' enable flags or labels changed;
    // the automatic end asks the program to close.
    virtual void OnRunStateChanged(bool bRunning) = 0;
    virtual void OnUserButtonsChanged() = 0;
    // The run paused or went on (the debugger's stops and commands).
    virtual void OnPauseChanged(bool /*bPaused*/) {}
    virtual void PostCloseRequest() = 0;
    // OPEN failed and the device said why (CP932); the log shows it as well.
    virtual void OnOpenFailure(std::string_view /*reasonCp932*/) {}
};

}  // namespace pelnor
