/*
 * Keeps the process-wide stop state in two lock-free atomics, a flag and a deadline, which
 * PortStopRequested checks together. Beside them stands one host callback, which GivePortWaitTurn
 * runs only on the thread that set it.
 */
#include "comm/PortStop.h"

#include <atomic>
#include <cstdint>
#include <thread>

namespace pelnor {

namespace {

std::atomic<bool> g_bRequested{false};
std::atomic<int64_t> g_nDeadlineNs{INT64_MAX};  // steady clock, INT64_MAX for none
// Read and written only on the thread named by g_turnThread.
std::function<void()> g_turn;
std::atomic<std::thread::id> g_turnThread{};
thread_local bool t_bInTurn = false;
static_assert(std::atomic<bool>::is_always_lock_free && std::atomic<int64_t>::is_always_lock_free,
              "RequestPortStop is called from signal handlers");

int64_t NowNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

}  // namespace

void RequestPortStop() noexcept {
    g_bRequested.store(true);
}

void SetPortStopDeadline(std::chrono::steady_clock::time_point at) {
    g_nDeadlineNs.store(
        std::chrono::duration_cast<std::chrono::nanoseconds>(at.time_since_epoch()).count());
}

void ClearPortStop() {
    g_bRequested.store(false);
    g_nDeadlineNs.store(INT64_MAX);
}

bool PortStopRequested() {
    return g_bRequested.load() || NowNs() >= g_nDeadlineNs.load();
}

void SetPortWaitTurn(std::function<void()> turn) {
    // The thread id is cleared before g_turn changes and set again only for a function that is not
    // empty. GivePortWaitTurn compares the id first, so it neither reads g_turn from another
    // thread nor calls an empty one.
    g_turnThread.store(std::thread::id{});
    g_turn = std::move(turn);
    if (g_turn) g_turnThread.store(std::this_thread::get_id());
}

void GivePortWaitTurn() {
    if (t_bInTurn || g_turnThread.load() != std::this_thread::get_id()) return;
    struct InTurn {
        InTurn() { t_bInTurn = true; }
        // Reset in a destructor, so that a turn that throws does not block later ones.
        ~InTurn() { t_bInTurn = false; }
    } inTurn;
    g_turn();
}

}  // namespace pelnor
