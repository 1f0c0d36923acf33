// RS-485 half duplex: RTS keys the line driver while the port sends. The
// kernel's RS-485 mode (TIOCSRS485) turns the line around in the driver,
// within microseconds of the last stop bit; where the driver has no such mode
// (a pseudo terminal, most USB adapters' older drivers) the port raises and
// lowers RTS around each write itself, which costs the turnaround below.
#pragma once

#include <linux/serial.h>

#include <cstdint>
#include <string>

namespace pelnor {

// The port settings of RS-485 direction control.
struct Rs485Settings {
    uint32_t nDelayBeforeMs = 0;      // RTS keyed this long before the first bit goes out
    uint32_t nDelayAfterMs = 0;       // and kept this long after the last
    bool bRtsLowOnSend = false;       // the driver is keyed by RTS low instead of high
    bool bReceiveDuringSend = false;  // the receiver stays on while sending (an echo)
};

// The kernel's form of the settings, enabled.
serial_rs485 KernelRs485(const Rs485Settings& settings);

// The journal's note of the fallback: why the driver's mode was not used and
// what toggling RTS from the port costs.
std::string Rs485FallbackNote(int nErrno);

// How long after the driver's queue ran empty the port's own toggling lowers
// RTS at the latest (it looks every so often), besides the scheduler's delay.
constexpr uint32_t kRs485ToggleLookMicros = 500;

}  // namespace pelnor
