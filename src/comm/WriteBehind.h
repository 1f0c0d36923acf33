// Short sends of speed mode held back for one write: a loop that sends a
// byte at a time would otherwise cost a system call (and on a pseudo
// terminal, a kernel work item) per byte. The bytes keep their order and the
// sequence line each came from, so the journal names the lines as it would
// for writes of their own.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

namespace pelnor {

class CWriteBehind {
  public:
    static constexpr size_t kMax = 4096;  // what one write of a burst carries

    bool Empty() const { return m_bytes.empty(); }
    size_t Size() const { return m_bytes.size(); }
    const uint8_t* Data() const { return m_bytes.data(); }
    // Whether n more bytes fit.
    bool Fits(size_t n) const { return n <= kMax - m_bytes.size(); }
    void Append(const uint8_t* pBytes, size_t n, int nLine);
    // Drops the first n bytes (the line took them), handing each stretch of
    // one line to taken in order.
    using Taken = std::function<void(const uint8_t* pBytes, size_t n, int nLine)>;
    void Consume(size_t n, const Taken& taken);
    void Clear();

  private:
    struct Stretch {
        size_t nEnd;  // one past the stretch's last byte in m_bytes
        int nLine;
    };
    std::vector<uint8_t> m_bytes;
    std::vector<Stretch> m_stretches;
};

}  // namespace pelnor
