/*
 * Turns the RS-485 settings into the kernel's structure, and words the note for a port that
 * toggles RTS itself.
 */
#include "comm/Rs485.h"

#include <cstring>

namespace pelnor {

serial_rs485 KernelRs485(const Rs485Settings& settings) {
    serial_rs485 rs485{};
    rs485.flags = SER_RS485_ENABLED;
    // Exactly one of the two level flags is set, so RTS idles opposite to its sending level:
    // bRtsLowOnSend leaves it low while sending, high afterwards.
    rs485.flags |= settings.bRtsLowOnSend ? SER_RS485_RTS_AFTER_SEND : SER_RS485_RTS_ON_SEND;
    if (settings.bReceiveDuringSend) rs485.flags |= SER_RS485_RX_DURING_TX;
    rs485.delay_rts_before_send = settings.nDelayBeforeMs;
    rs485.delay_rts_after_send = settings.nDelayAfterMs;
    return rs485;
}

std::string Rs485FallbackNote(int nErrno) {
    return "rs485 by RTS toggling: the driver has no RS-485 mode (" +
           std::string(std::strerror(nErrno)) + "); RTS drops up to " +
           std::to_string(kRs485ToggleLookMicros) +
           " us after the last byte left the driver's queue, plus the UART's own FIFO and the "
           "scheduler's delay, and a reply the far end starts sooner loses its first bytes";
}

}  // namespace pelnor
