// What happens to output still queued in a serial driver when the port
// closes. close() waits until the driver has sent it, up to the driver's
// closing wait (30 s by default): output that flow control holds off (CTS low,
// XOFF received, equipment switched off) would freeze Stop for that long.
// Output that still moves is let go on the line, so that a CLOSE after a send
// loses nothing, for as long as the closing wait (a full queue on a slow line
// takes minutes); output that has stood still for longer than the line needs
// to empty a UART's FIFO is dropped before the close.
#pragma once

#include <cstdint>
#include <functional>

namespace pelnor {

struct OutputQueueProbe {
    std::function<int()> queued;         // bytes queued, or -1 when the driver cannot say
    std::function<int64_t()> nowMicros;  // a monotonic clock
    std::function<void(int64_t)> sleepMicros;
};

// How long output may stand still at nRate bit/s before it counts as held:
// two FIFO's worth of 16 bytes at 12 bits a byte, plus 50 ms.
int64_t OutputStallMicros(uint32_t nRate);

// Waits while the queue empties; true when output was left that has stood
// still for nStallMicros or was still there after the closing wait (the
// caller drops it), false when the queue emptied or cannot be read.
bool OutputLeftHeld(const OutputQueueProbe& probe, int64_t nStallMicros);

}  // namespace pelnor
