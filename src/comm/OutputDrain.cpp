#include "comm/OutputDrain.h"

namespace pelnor {

namespace {
constexpr int64_t kLookMicros = 1000;  // how often the queue is looked at while it empties
}  // namespace

int64_t OutputStallMicros(uint32_t nRate) {
    const int64_t rate = nRate ? nRate : 1;
    return 50000 + int64_t{2} * 16 * 12 * 1000000 / rate;
}

bool OutputLeftHeld(const OutputQueueProbe& probe, int64_t nStallMicros) {
    int nLast = probe.queued();
    int64_t nMovedAt = probe.nowMicros();
    while (nLast > 0) {
        probe.sleepMicros(kLookMicros);
        const int nNow = probe.queued();
        if (nNow <= 0) return false;
        const int64_t nAt = probe.nowMicros();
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
