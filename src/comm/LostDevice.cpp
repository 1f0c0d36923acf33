/*
 * Answers a port's calls without any hardware: transfers finish at once with zero bytes and no
 * error, and SetLine changes only the stored switches.
 */
#include "comm/LostDevice.h"

#include <cerrno>

namespace pelnor {

int CLostDevice::Read(uint8_t*, size_t, size_t& nRead) {
    nRead = 0;
    return 0;
}

int CLostDevice::Write(const uint8_t*, size_t, size_t& nWritten) {
    nWritten = 0;
    return 0;
}

int CLostDevice::BytesWaiting(size_t& n) {
    n = 0;
    return 0;
}

int CLostDevice::GetModemLines(uint32_t& dwModemStatus) {
    // Set before the ENOTTY case too, so no old value remains.
    dwModemStatus = 0;
    return m_bModemLines ? 0 : ENOTTY;
}

int CLostDevice::SetLine(uint32_t dwFunction) {
    if (!m_bModemLines) return ENOTTY;
    return ApplyLineFunction(dwFunction, m_bDtr, m_bRts);
}

int CLostDevice::GetCounters(LineCounters& counters) {
    counters = {};
    counters.ioError = 1;
    return 0;
}

}  // namespace pelnor
