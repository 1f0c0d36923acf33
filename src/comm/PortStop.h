// A stop of the run under way (Stop, --limit, a signal), as the network
// devices see it: an OPEN in progress gives up with ECANCELED instead of
// waiting for its time-out, and closing a port drains queued output for at
// most kPortStopDrainMs instead of waiting on a far end that does not read.
// The hosts say when a stop is asked for; the devices only look.
#pragma once

#include <chrono>
#include <functional>

namespace pelnor {

// How long a close during a stop still lets queued output reach the far end.
constexpr int kPortStopDrainMs = 50;

// Asks for the stop now. Async-signal-safe: a signal handler calls it.
void RequestPortStop() noexcept;
// The stop comes by itself at this time (--limit), unless cleared before.
void SetPortStopDeadline(std::chrono::steady_clock::time_point at);
// A new run: no stop asked for, no deadline.
void ClearPortStop();
// Whether a stop was asked for or its deadline has passed.
bool PortStopRequested();

// How long a wait that a stop cuts short may sleep before it looks again.
constexpr std::chrono::milliseconds kPortStopPollSlice{5};

// The host's turn in such a wait: between two slices the wait hands control
// to the host, so that a host whose OPEN runs on its event-loop thread (the
// desktop) still sees the user's Stop. The turn is given only on the thread
// that set it, and never within itself; an empty function takes it back.
void SetPortWaitTurn(std::function<void()> turn);
// Gives the host its turn, when this thread set one and is not inside it.
void GivePortWaitTurn();

}  // namespace pelnor
