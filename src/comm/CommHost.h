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

// The receiver of line events (the engine), called on the UI thread.
class ICommEventHandler {
  public:
    virtual ~ICommEventHandler() = default;
    // Line events dwEvents (an EV_ mask) of the port whose handle is hPort (never 0).
    virtual void OnCommEvents(uintptr_t hPort, uint32_t dwEvents) = 0;
    // The wait for line events failed with the error code dwCode (the line
    // hung up, the device went away, the journal could not be written); the
    // port is closed by then.
    virtual void OnCommFailed(uint32_t dwCode) = 0;
    // A line (CP932) for the log window about the port itself: its device went
    // away and is waited for, or came back.
    virtual void OnPortNote(const std::string& /*textCp932*/) {}
};

}  // namespace pelnor
