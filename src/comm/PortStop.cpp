#include "comm/PortStop.h"

#include <atomic>
#include <cstdint>

namespace pelnor {

namespace {

std::atomic<bool> g_bRequested{false};
std::atomic<int64_t> g_nDeadlineNs{INT64_MAX};  // steady clock, INT64_MAX for none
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

}  // namespace pelnor
