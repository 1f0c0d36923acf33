// The bytes one device read took beyond what the reader asked for, handed to
// the next reads before the device is asked again. A receive that takes one
// byte at a time (up to a control character or a pattern) then costs one
// system call per arrival instead of one per byte, and leaves what follows
// its end for the next receive exactly as the device would have.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>

namespace pelnor {

class CPortDevice;

class CReadAhead {
  public:
    // As much as one read of a tty's line discipline can give; a read asking
    // for this much or more goes to the reader's own buffer directly.
    static constexpr size_t kCapacity = 4096;

    // Up to n bytes: those held first, then what the device has. A device
    // error is returned only when no byte was had; after held bytes the next
    // read meets it again.
    int Read(CPortDevice& device, uint8_t* pBuffer, size_t n, size_t& nRead);
    // Bytes held and not yet handed out.
    size_t Held() const { return m_nHeld.load(std::memory_order_relaxed); }
    // The input queue: what the device holds and what is held here. May be
    // called from any thread: a read moving bytes from the device to here
    // meanwhile is seen before or after, never with the bytes in neither place.
    int Waiting(CPortDevice& device, size_t& n);
    // Forgets what is held (a purge of the input, a close).
    void Drop();

  private:
    size_t Take(uint8_t* pBuffer, size_t n);

    std::unique_ptr<uint8_t[]> m_pBytes;  // kCapacity bytes once the first read needs them
    size_t m_nFirst = 0;                  // the first held byte
    std::atomic<size_t> m_nHeld{0};
    std::mutex m_refillMutex;  // a device read into m_pBytes against a count of the queue
};

}  // namespace pelnor
