/*
 * Times and polls held output through the caller's probe, without touching a descriptor itself.
 */
#include "comm/OutputDrain.h"

namespace pelnor {

namespace {
constexpr int64_t kLookMicros = 1000;  // how often the line is looked at meanwhile
}  // namespace

int64_t OutputHoldMicros(uint32_t nRate) {
    const int64_t rate = nRate ? nRate : 1;
    // At 9600 bit/s: 384000000 / 9600 = 40000, so 90000 microseconds in all; rate 0 counts as 1.
    return 50000 + int64_t{2} * 16 * 12 * 1000000 / rate;
}

bool OutputLeftHeld(const OutputQueueProbe& probe, int64_t nHoldMicros) {
    const int64_t nStartAt = probe.nowMicros();
    for (;;) {
        if (probe.queued() <= 0 || !probe.held()) return false;
        if (probe.nowMicros() - nStartAt >= nHoldMicros) return true;
        probe.sleepMicros(kLookMicros);
    }
}

}  // namespace pelnor
