/*
 * Turns port settings into termios bits in two stages, and the driver's modem bits into status
 * bits. TtyFlagsFor checks size, parity and stop bits and collects the flags without touching a
 * device; ApplyTtyFlags then merges them into a termios the caller has read. A bad format is thus
 * refused before any termios changes.
 */
#include "comm/TtyFlags.h"

#include <sys/ioctl.h>

#include <cerrno>

#include "comm/CommDlg.h"

namespace pelnor {

int TtySizeFlag(uint8_t nByteSize, tcflag_t& flag) {
    switch (nByteSize) {
        case 5:
            flag = CS5;
            return 0;
        case 6:
            flag = CS6;
            return 0;
        case 7:
            flag = CS7;
            return 0;
        case 8:
            flag = CS8;
            return 0;
        default:
            return EINVAL;
    }
}

int TtyParityFlags(uint8_t nParity, tcflag_t& flags) {
    switch (nParity) {
        case 0:
            flags = 0;
            return 0;
        case 1:
            flags = PARENB | PARODD;
            return 0;
        case 2:
            flags = PARENB;
            return 0;
        case 3:
            // CMSPAR makes the parity bit constant: 1 with PARODD, 0 without it.
            flags = PARENB | CMSPAR | PARODD;
            return 0;
        case 4:
            flags = PARENB | CMSPAR;
            return 0;
        default:
            return EINVAL;
    }
}

// One and a half stop bits exist only with 5 data bits, where the UART
// sends them for CSTOPB.
int TtyStopFlags(uint8_t nStopBits, uint8_t nByteSize, tcflag_t& flags) {
    if (nStopBits == 0)
        flags = 0;
    else if (nStopBits == 2 || (nStopBits == 1 && nByteSize == 5))
        flags = CSTOPB;
    else
        return EINVAL;
    return 0;
}

int TtyFlagsFor(const CommSettings& settings, TtyFlags& flags) {
    // Cleared first, so a refused format leaves flags empty, not half filled.
    flags = {};
    tcflag_t sizeFlag = 0, parityFlags = 0, stopFlags = 0;
    if (int err = TtySizeFlag(settings.ByteSize, sizeFlag)) return err;
    if (int err = TtyParityFlags(settings.Parity, parityFlags)) return err;
    if (int err = TtyStopFlags(settings.StopBits, settings.ByteSize, stopFlags)) return err;
    flags.cflagSet = CLOCAL | CREAD | sizeFlag | parityFlags | stopFlags;
    if (settings.fOutxCtsFlow) flags.cflagSet |= CRTSCTS;
    // IXON lets received XON and XOFF characters control our output; IXOFF makes the driver send
    // them as its input queue fills and empties.
    if (settings.fOutX) flags.iflagSet |= IXON;
    if (settings.fInX) flags.iflagSet |= IXOFF;
    flags.cStart = settings.XonChar;
    flags.cStop = settings.XoffChar;
    return 0;
}

void ApplyTtyFlags(const TtyFlags& flags, termios& tio) {
    // Old bits must go first: going from 8 data bits to 7, OR alone would leave CS8 standing.
    tio.c_cflag = (tio.c_cflag & ~kTtyCflagMask) | flags.cflagSet;
    // IXANY is in the mask but is not set by TtyFlagsFor, so only the XON character restarts
    // stopped output.
    tio.c_iflag = (tio.c_iflag & ~kTtyIflagMask) | flags.iflagSet;
    tio.c_cc[VSTART] = flags.cStart;
    tio.c_cc[VSTOP] = flags.cStop;
}

uint32_t ModemStatusOfTiocm(int lines) {
    uint32_t bits = 0;
    if (lines & TIOCM_CTS) bits |= MS_CTS_ON;
    if (lines & TIOCM_DSR) bits |= MS_DSR_ON;
    if (lines & TIOCM_RNG) bits |= MS_RING_ON;
    if (lines & TIOCM_CAR) bits |= MS_RLSD_ON;
    return bits;
}

}  // namespace pelnor
