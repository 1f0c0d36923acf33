/*
 * Queues bytes in one buffer beside a list of stretches, each holding its end offset and line
 * number; a stretch begins where the one before it ends.
 */
#include "comm/WriteBehind.h"

#include <algorithm>

namespace pelnor {

void CWriteBehind::Append(const uint8_t* pBytes, size_t n, int nLine) {
    if (n == 0) return;
    m_bytes.insert(m_bytes.end(), pBytes, pBytes + n);
    if (!m_stretches.empty() && m_stretches.back().nLine == nLine)
        m_stretches.back().nEnd = m_bytes.size();
    else
        m_stretches.push_back({m_bytes.size(), nLine});
}

void CWriteBehind::Consume(size_t n, const Taken& taken) {
    n = std::min(n, m_bytes.size());
    size_t nFrom = 0, nWhole = 0;  // stretches the line took whole
    // With stretches ending at 3 and 8, consuming 4 hands out 3 bytes and then 1, erases the first
    // stretch and leaves the second ending at 4.
    for (const Stretch& s : m_stretches) {
        if (nFrom >= n) break;
        const size_t nEnd = std::min(s.nEnd, n);
        taken(m_bytes.data() + nFrom, nEnd - nFrom, s.nLine);
        nFrom = nEnd;
        if (nEnd == s.nEnd) ++nWhole;  // else the stretch stays, shortened
    }
    m_stretches.erase(m_stretches.begin(),
                      m_stretches.begin() + static_cast<std::ptrdiff_t>(nWhole));
    for (Stretch& s : m_stretches) s.nEnd -= n;
    m_bytes.erase(m_bytes.begin(), m_bytes.begin() + static_cast<std::ptrdiff_t>(n));
}

void CWriteBehind::Clear() {
    m_bytes.clear();
    m_stretches.clear();
}

}  // namespace pelnor
