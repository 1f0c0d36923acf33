// What the port object needs from its host: a way onto the user-interface
// thread for the watch thread's notifications, the communication-information
// window, and the receiver of line events (the engine).
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace pelnor {

struct CommSettings;

// Runs functions on the user-interface thread. Post is called from the watch
// thread and returns at once; the host runs fn later on its UI thread.
class IUiDispatcher {
  public:
    virtual ~IUiDispatcher() = default;
    virtual void Post(std::function<void()> fn) = 0;
};

// The communication-information window: the settings of the last successful
// open and the four modem-line lamps (MS_CTS_ON, MS_DSR_ON, MS_RING_ON, MS_RLSD_ON bits).
class ICommInfoSink {
  public:
    virtual ~ICommInfoSink() = default;
    virtual void ShowSettings(int nPort, const CommSettings& settings) = 0;
    virtual void ShowModemLamps(uint32_t dwModemStatus) = 0;
};

// The receiver of line events: the main frame's OnCommNotify, called on the UI
// thread. wParam is the port handle (never 0) with lParam the event mask, or
// 0 with lParam the error code of a failed wait (the port is closed by then).
class ICommEventHandler {
  public:
    virtual ~ICommEventHandler() = default;
    virtual void OnCommNotify(uintptr_t wParam, uint32_t lParam) = 0;
    // A line (CP932) for the log window about the port itself: its device went
    // away and is waited for, or came back.
    virtual void OnPortNote(const std::string& /*textCp932*/) {}
};

}  // namespace pelnor
