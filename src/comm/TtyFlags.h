// The translation between the port settings and a tty's termios flags, and
// between the driver's TIOCM_ bits and the MS_ bits of the modem status. Pure
// functions, so every frame format and line can be checked without a UART.
#pragma once

#include <termios.h>

#include <cstdint>

namespace pelnor {

struct CommSettings;

// The c_cflag bits of the frame format; a tty that kept other values for
// them did not take the format.
constexpr tcflag_t kTtyFrameMask = CSIZE | PARENB | PARODD | CMSPAR | CSTOPB;

// CS5..CS8 for 5..8 data bits; EINVAL for any other size.
int TtySizeFlag(uint8_t nByteSize, tcflag_t& flag);
// Parity 0 none, 1 odd, 2 even, 3 mark, 4 space (mark and space through
// CMSPAR); EINVAL for any other value.
int TtyParityFlags(uint8_t nParity, tcflag_t& flags);
// Stop bits 0 one, 1 one and a half (only with 5 data bits), 2 two; EINVAL otherwise.
int TtyStopFlags(uint8_t nStopBits, uint8_t nByteSize, tcflag_t& flags);

// What the settings make of a raw termios: the frame, the receiver on,
// modem-control lines ignored for open and hang-up, CTS output flow, XON/XOFF
// in both directions and their characters. The rate is set apart.
struct TtyFlags {
    tcflag_t cflagSet = 0;  // c_cflag bits to set (within kTtyCflagMask)
    tcflag_t iflagSet = 0;  // c_iflag bits to set (within kTtyIflagMask)
    cc_t cStart = 0, cStop = 0;
};
constexpr tcflag_t kTtyCflagMask = kTtyFrameMask | CRTSCTS | CLOCAL | CREAD;
constexpr tcflag_t kTtyIflagMask = IXON | IXOFF | IXANY;

// 0 and the flags, or EINVAL for a frame format no tty has.
int TtyFlagsFor(const CommSettings& settings, TtyFlags& flags);

// Applies the flags to tio: the masked bits are replaced, the rest kept.
void ApplyTtyFlags(const TtyFlags& flags, termios& tio);

// The MS_ bits (CTS, DSR, RING, RLSD) of the TIOCMGET bits.
uint32_t ModemStatusOfTiocm(int lines);

}  // namespace pelnor
