// What happens to output still queued in a serial driver when the port
// closes. close() waits until the driver has sent it, up to the driver's
// closing wait (30 s by default). Output that CTS flow control holds (the far
// end's CTS low, the equipment switched off) cannot move: waiting for it would
// freeze Stop for that long. So when the port closes with output queued that
// CTS holds, the far end is given a short while to raise CTS, and what it
// still holds then is dropped. Output the line takes is left to the driver,
// which sends it before the close ends, however slowly its queue count moves
// (a USB adapter's moves a packet at a time): a CLOSE after a send loses
// nothing. Output held by XOFF cannot be told from a slow line and is left to
// the driver too.
#pragma once

#include <cstdint>
#include <functional>

namespace pelnor {

struct OutputQueueProbe {
    std::function<int()> queued;         // bytes queued, or -1 when the driver cannot say
    std::function<bool()> held;          // CTS flow control holds the output now
    std::function<int64_t()> nowMicros;  // a monotonic clock
    std::function<void(int64_t)> sleepMicros;
};

// How long the far end is given to raise CTS at nRate bit/s: 50 ms plus the
// time two FIFO's worth of 16 bytes at 12 bits a byte take on the line.
int64_t OutputHoldMicros(uint32_t nRate);

// True when output is queued that CTS has held for nHoldMicros (the caller
// drops it); false at once when nothing is queued, the queue cannot be read
// or the line takes output, and as soon as one of them becomes so.
bool OutputLeftHeld(const OutputQueueProbe& probe, int64_t nHoldMicros);

}  // namespace pelnor
