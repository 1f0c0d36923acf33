// The text of one data window and its data-file form.
#include "exec/MonitorText.h"

#include <cerrno>
#include <cstdio>

#include "util/SafeFile.h"

namespace pelnor {

namespace {
constexpr size_t kCrLf = 2;
constexpr int kDropLines = 10;
}  // namespace

CMonitorText::CMonitorText(size_t nCapacity) : m_nCapacity(nCapacity) {}

void CMonitorText::AppendLine(std::string_view lineCp932) {
    const size_t nNeed = lineCp932.size() + kCrLf;
    while (!m_lines.empty() && m_nSize + nNeed > m_nCapacity) {
        const int nDrop = m_lines.size() <= kDropLines ? LineCount() : kDropLines;
        for (int i = 0; i < nDrop; ++i) {
            m_nSize -= m_lines.front().size() + kCrLf;
            m_spare.push_back(std::move(m_lines.front()));
            m_lines.pop_front();
        }
        if (m_pListener) m_pListener->OnRemoveHeadLines(nDrop);
    }
    // A dropped line's storage takes the new one: a full window allocates nothing.
    if (m_spare.empty()) {
        m_lines.emplace_back(lineCp932);
    } else {
        m_lines.push_back(std::move(m_spare.back()));
        m_spare.pop_back();
        m_lines.back().assign(lineCp932);
    }
    m_nSize += nNeed;
    if (m_pListener) m_pListener->OnAppendLine(lineCp932);
}

void CMonitorText::Clear() {
    m_lines.clear();
    m_spare.clear();
    m_nSize = 0;
    if (m_pListener) m_pListener->OnClear();
}

std::string_view CMonitorText::Line(int n) const {
    if (n < 0 || n >= LineCount()) return {};
    return m_lines[static_cast<size_t>(n)];
}

std::string CMonitorText::Text() const {
    std::string text;
    text.reserve(m_nSize);
    for (const std::string& line : m_lines) {
        text += line;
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
        size_t n = line.size();
        while (n > 0 && (line[n - 1] == ' ' || line[n - 1] == '\t')) --n;
        if (!bFirst) bytes += "\r\n";
        bFirst = false;
        bytes.append(line.data(), n);
    };
    if (!m_lines.empty()) {
        for (const std::string& line : m_lines) put(line);
        put({});
    }
    bytes += '\x1A';
    return bytes;
}

bool CMonitorText::SaveDataFile(const std::string& path) const {
    if (const int err = SaveFileWhole(path, DataFileBytes())) {
        errno = err;
        return false;
    }
    return true;
}

}  // namespace pelnor
