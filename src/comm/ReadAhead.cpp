/*
 * Serves small reads from a buffer that is refilled, up to kCapacity bytes at a time, only once it
 * has been emptied. Take hands out held bytes and moves m_nFirst on; Waiting shares a mutex with
 * the refill, so bytes on their way from the device are not missed.
 */
#include "comm/ReadAhead.h"

#include <algorithm>
#include <cstring>

#include "comm/PortDevice.h"

namespace pelnor {

size_t CReadAhead::Take(uint8_t* pBuffer, size_t n) {
    const size_t nHeld = Held();
    const size_t nTaken = std::min(n, nHeld);
    if (nTaken == 0) return 0;
    std::memcpy(pBuffer, m_pBytes.get() + m_nFirst, nTaken);
    // With 10 bytes held, taking 4 moves m_nFirst to 4, and taking the other 6 sets it back to 0,
    // which is where the next refill starts writing.
    m_nFirst = nTaken == nHeld ? 0 : m_nFirst + nTaken;
    m_nHeld.store(nHeld - nTaken, std::memory_order_relaxed);
    return nTaken;
}

int CReadAhead::Read(CPortDevice& device, uint8_t* pBuffer, size_t n, size_t& nRead) {
    nRead = Take(pBuffer, n);
    // What is still missing; once held bytes ran short, they are all taken.
    const size_t nMissing = n - nRead;
    if (nMissing == 0) return 0;
    size_t nGot = 0;
    int err = 0;
    if (nMissing >= kCapacity) {
        err = device.Read(pBuffer + nRead, nMissing, nGot);
    } else {
        if (!m_pBytes) m_pBytes = std::make_unique<uint8_t[]>(kCapacity);
        std::lock_guard lock(m_refillMutex);
        err = device.Read(m_pBytes.get(), kCapacity, nGot);
        if (!err) {
            m_nHeld.store(nGot, std::memory_order_relaxed);
            nGot = Take(pBuffer + nRead, nMissing);
        }
    }
    if (err) return nRead ? 0 : err;
    nRead += nGot;
    return 0;
}

int CReadAhead::Waiting(CPortDevice& device, size_t& n) {
    std::lock_guard lock(m_refillMutex);
    const int err = device.BytesWaiting(n);
    n += Held();
    return err;
}

void CReadAhead::Drop() {
    m_nFirst = 0;
    m_nHeld.store(0, std::memory_order_relaxed);
}

}  // namespace pelnor
