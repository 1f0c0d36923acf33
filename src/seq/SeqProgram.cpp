#include <algorithm>
#include <cstring>

#include "seq/SeqCompiler.h"

namespace pelnor {

CSeqProgram::CSeqProgram()
    : m_pSeqCode(kMaxLines), m_pLabel(kMaxLabels), m_pLineStart(kLineStartEntries) {}

int CSeqProgram::FindLabel(std::string_view name) const {
    for (const SEQ_LABEL& label : m_pLabel) {
        if (label.szName[0] == '\0') break;
        size_t length = std::strlen(label.szName);
        if (length == name.size() && std::memcmp(label.szName, name.data(), length) == 0)
            return label.nLine;
    }
    return -1;
}

TextPos CSeqProgram::OffsetToPos(int32_t offset) const {
    if (m_nLineCount <= 0 || offset <= 0) return {0, 0};
    // The last line whose start is at or before offset.
    auto begin = m_pLineStart.begin();
    auto end = begin + m_nLineCount;
    int nLine = static_cast<int>(std::upper_bound(begin, end, offset) - begin) - 1;
    int32_t lineEnd =
        nLine + 1 < m_nLineCount ? m_pLineStart[nLine + 1] - 2 : m_pLineStart[m_nLineCount];
    int32_t column = std::min(offset, lineEnd) - m_pLineStart[nLine];
    return {nLine, static_cast<int>(std::max<int32_t>(column, 0))};
}

}  // namespace pelnor
