// The text of one data window and its data-file form.
#include "exec/MonitorText.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>

#include "util/SafeFile.h"

namespace pelnor {

namespace {
// Keeps a window's lines in one string, with the start of each in m_starts, and drops the oldest
// when the capacity is passed. Dropping only moves the head marks forward; Compact later removes
// the dead bytes. m_nSize counts the kept lines with a CR LF each, although the string stores no
// line ends.
constexpr size_t kCrLf = 2;
constexpr int kDropLines = 10;
}  // namespace

CMonitorText::CMonitorText(size_t nCapacity) : m_nCapacity(nCapacity) {}

void CMonitorText::AppendLine(std::string_view lineCp932, int64_t nTimeUs) {
    const size_t nNeed = lineCp932.size() + kCrLf;
    while (LineCount() > 0 && m_nSize + nNeed > m_nCapacity) {
        const int nDrop = std::min(LineCount(), kDropLines);
        DropHeadLines(nDrop);
        if (m_pListener) m_pListener->OnRemoveHeadLines(nDrop);
    }
    if (m_nHeadByte > m_bytes.size() - m_nHeadByte) Compact();
    m_starts.push_back(m_bytes.size());
    m_times.push_back(nTimeUs);
    m_bytes.append(lineCp932);
    m_nSize += nNeed;
    if (m_pListener) m_pListener->OnAppendLine(lineCp932);
}

// nLines must not exceed LineCount(). Dropping lines of 5 and 7 bytes takes 16 off m_nSize.
void CMonitorText::DropHeadLines(int nLines) {
    m_nHeadLine += static_cast<size_t>(nLines);
    const size_t nNewHead = m_nHeadLine < m_starts.size() ? m_starts[m_nHeadLine] : m_bytes.size();
    m_nSize -= nNewHead - m_nHeadByte + kCrLf * static_cast<size_t>(nLines);
    m_nHeadByte = nNewHead;
}

// Moves the kept lines to the front; the dropped ones are at least as long,
// so each byte is moved about once on its way through the window.
void CMonitorText::Compact() {
    m_bytes.erase(0, m_nHeadByte);
    m_starts.erase(m_starts.begin(), m_starts.begin() + static_cast<std::ptrdiff_t>(m_nHeadLine));
    m_times.erase(m_times.begin(), m_times.begin() + static_cast<std::ptrdiff_t>(m_nHeadLine));
    for (size_t& nStart : m_starts) nStart -= m_nHeadByte;
    m_nHeadByte = 0;
    m_nHeadLine = 0;
}

void CMonitorText::Clear() {
    m_bytes.clear();
    m_starts.clear();
    m_times.clear();
    m_nHeadByte = 0;
    m_nHeadLine = 0;
    m_nSize = 0;
    if (m_pListener) m_pListener->OnClear();
}

// The view points into m_bytes, so the next AppendLine or Clear can invalidate it.
std::string_view CMonitorText::Line(int n) const {
    if (n < 0 || n >= LineCount()) return {};
    const size_t nIndex = m_nHeadLine + static_cast<size_t>(n);
    const size_t nEnd = nIndex + 1 < m_starts.size() ? m_starts[nIndex + 1] : m_bytes.size();
    return std::string_view(m_bytes).substr(m_starts[nIndex], nEnd - m_starts[nIndex]);
}

int64_t CMonitorText::TimeOfLine(int n) const {
    if (n < 0 || n >= LineCount()) return 0;
    return m_times[m_nHeadLine + static_cast<size_t>(n)];
}

int CMonitorText::FirstLineAtOrAfter(int64_t nTimeUs, int64_t nWithinUs) const {
    // A window holds a few thousand lines at most, and this runs on a click.
    for (int n = 0; n < LineCount(); ++n) {
        const int64_t t = TimeOfLine(n);
        if (t == 0 || t < nTimeUs) continue;
        return t - nTimeUs <= nWithinUs ? n : -1;
    }
    return -1;
}

std::string CMonitorText::Text() const {
    std::string text;
    text.reserve(m_nSize);
    for (int n = 0; n < LineCount(); ++n) {
        text += Line(n);
        text += "\r\n";
    }
    return text;
}

std::string CMonitorText::DataFileBytes() const {
    // The window's lines are the kept lines plus the empty last line.
    std::string bytes;
    bytes.reserve(m_nSize + 1);
    bool bFirst = true;
    auto put = [&](std::string_view line) {
        // Trimming bytewise cannot split a double-byte character, because CP932 trail bytes are
        // never a space or a tab.
        size_t n = line.size();
        while (n > 0 && (line[n - 1] == ' ' || line[n - 1] == '\t')) --n;
        if (!bFirst) bytes += "\r\n";
        bFirst = false;
        bytes.append(line.data(), n);
    };
    if (LineCount() > 0) {
        for (int n = 0; n < LineCount(); ++n) put(Line(n));
        // The empty last line gives the last kept line its CR LF: "AB " and "C" make 8 bytes
        // including the end byte.
        put({});
    }
    bytes += '\x1A';
    return bytes;
}

bool CMonitorText::SaveDataFile(const std::string& path) const {
    if (const int err = SaveFileWhole(path, DataFileBytes())) {
        // The error number goes into errno for the caller to read after false.
        errno = err;
        return false;
    }
    return true;
}

}  // namespace pelnor
