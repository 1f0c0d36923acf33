// The event-watch thread of an open port: waits with epoll on the device and
// a wake-up descriptor for received data, modem-line changes, line errors and
// hang-up, and hands each event set to the user-interface thread, waiting
// until it has been handled before it waits again. Stop never deadlocks
// against a notification in flight: it releases the thread from the hop, and
// a notification that runs after Stop does nothing.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <thread>

#include "comm/CommHost.h"
#include "comm/PortDevice.h"

namespace pelnor {

struct CommWatchState;

class CCommWatchThread {
  public:
    // What a notification tells: line events were found (dwEvents, the EV_
    // mask), or the wait failed (dwCode, the error code of the log lines); the
    // port closes on the latter.
    enum class Notice { Events, WaitFailed };
    using Notify = std::function<void(Notice notice, uint32_t dwEvents, uint32_t dwCode)>;

    struct Hooks {
        Notify notify;                               // on the UI thread
        std::function<void()> onReceived;            // on this thread, after data arrived
        std::function<void(uint32_t)> onWaitFailed;  // on this thread, before the failure is posted
        // On this thread: whether the counters hold line errors not yet taken by
        // ClearError. Without it every change of the error counters is EV_ERR.
        std::function<bool(const LineCounters&)> hasUnclearedErrors;
    };

    CCommWatchThread(std::shared_ptr<CPortDevice> device, IUiDispatcher& ui, Hooks hooks);
    ~CCommWatchThread();
    CCommWatchThread(const CCommWatchThread&) = delete;
    CCommWatchThread& operator=(const CCommWatchThread&) = delete;

    // 0 or an errno value.
    int Start();
    // Clears the watch flag, wakes the thread and waits for it to end. Safe to
    // call from inside a notification.
    void Stop();
    // Asks for one EV_TXEMPTY notification as soon as the device can take more
    // output (at once when it can now). Callable from any thread while running;
    // false for a device without a descriptor to wait on for that.
    bool WatchWritable();

  private:
    void Run();
    int SetUpEpoll();
    int Wait(int epollFd, uint32_t& dwMask);
    uint32_t SampleLines(int& nErrno);
    // Posts one notification and waits until it ran or Stop was called.
    void Hop(Notice notice, uint32_t dwEvents, uint32_t dwCode);

    std::shared_ptr<CPortDevice> m_pDevice;
    IUiDispatcher& m_ui;
    Hooks m_hooks;
    std::shared_ptr<CommWatchState> m_pState;
    int m_wakeFd = -1;
    int m_epollFd = -1;
    int m_writeFd = -1;  // a duplicate of the device's WriteWaitFd, one-shot in the epoll set
    int m_nSetUpErrno = 0;
    std::thread m_thread;
    bool m_bLines = false, m_bCounters = false;
    uint32_t m_dwLastLines = 0;
    LineCounters m_lastCounters;
};

}  // namespace pelnor
