#include "comm/OutputDrain.h"

namespace pelnor {

namespace {
constexpr int64_t kLookMicros = 1000;  // how often the queue is looked at while it empties
// The driver's own closing wait: close() waited no longer for output either.
constexpr int64_t kClosingWaitMicros = 30000000;
}  // namespace

int64_t OutputStallMicros(uint32_t nRate) {
    const int64_t rate = nRate ? nRate : 1;
    return 50000 + int64_t{2} * 16 * 12 * 1000000 / rate;
}

bool OutputLeftHeld(const OutputQueueProbe& probe, int64_t nStallMicros) {
    int nLast = probe.queued();
    const int64_t nStartAt = probe.nowMicros();
    int64_t nMovedAt = nStartAt;
    while (nLast > 0) {
        probe.sleepMicros(kLookMicros);
        const int nNow = probe.queued();
        if (nNow <= 0) return false;
        const int64_t nAt = probe.nowMicros();
        // A slow line with a full queue: what has not gone out by now is dropped.
        if (nAt - nStartAt >= kClosingWaitMicros) return true;
        if (nNow != nLast) {
            nLast = nNow;
            nMovedAt = nAt;
        } else if (nAt - nMovedAt >= nStallMicros) {
            return true;
        }
    }
    return false;
}

}  // namespace pelnor
