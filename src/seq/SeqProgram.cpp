/*
 * Holds the tables of a compiled sequence and answers look-ups in them: a label by name, a text
 * offset as line and column, and a constant by line and argument. Constants lie end to end in one
 * byte string, with a table of their ends and a table of the first one per line. Constant look-ups
 * depend on EndConstants, which closes the last line's range; after ClearConstants alone they come
 * back empty.
 */
#include <algorithm>
#include <atomic>
#include <cstring>
#include <functional>

#include "seq/SeqCompiler.h"
#include "seq/StatementTable.h"

namespace pelnor {

uint64_t NewTextRevision() {
    // The first number given out is 1, which leaves 0 free to mean no revision.
    static std::atomic<uint64_t> s_nLast{0};
    return ++s_nLast;
}

CSeqProgram::CSeqProgram()
    : m_pSeqCode(kMaxLines),
      m_pLabel(kMaxLabels),
      m_pLineStart(kLineStartEntries),
      m_firstConstant(kMaxLines + 1) {}

void CSeqProgram::ClearConstants() {
    m_constantBytes.clear();
    m_constantEnd.clear();
    m_nConstantLines = 0;
}

void CSeqProgram::EndConstants(int nLines) {
    m_firstConstant[static_cast<size_t>(nLines)] = static_cast<int32_t>(m_constantEnd.size());
    m_nConstantLines = nLines;
}

std::span<const uint32_t> CSeqProgram::ConstantEnds(int nLine) const {
    if (nLine < 0 || nLine >= m_nConstantLines) return {};
    const size_t nFirst = static_cast<size_t>(m_firstConstant[nLine]);
    // The next line's first constant is this line's end, so two equal numbers mean a line without
    // constants.
    const size_t nEnd = static_cast<size_t>(m_firstConstant[nLine + 1]);
    return std::span<const uint32_t>(m_constantEnd).subspan(nFirst, nEnd - nFirst);
}

std::string_view CSeqProgram::Constant(int nLine, int nArg) const {
    if (nLine < 0 || nLine >= m_nConstantLines) return {};
    const std::span<const ConstantArg> args = ConstantArgs(m_pSeqCode[nLine].nWord[0]);
    const std::span<const uint32_t> ends = ConstantEnds(nLine);
    for (size_t k = 0; k < args.size() && k < ends.size(); ++k) {
        if (args[k].nArg != nArg) continue;
        const size_t nIndex = static_cast<size_t>(m_firstConstant[nLine]) + k;
        // A constant begins where the one before it in the pool ends, even when that one belongs
        // to an earlier line.
        const uint32_t nBegin = nIndex == 0 ? 0 : m_constantEnd[nIndex - 1];
        return std::string_view(m_constantBytes).substr(nBegin, ends[k] - nBegin);
    }
    return {};
}

namespace {

bool NameEquals(const SEQ_LABEL& label, std::string_view name) {
    return name.size() <= static_cast<size_t>(kMaxLabelName) &&
           std::memcmp(label.szName, name.data(), name.size()) == 0 &&
           label.szName[name.size()] == '\0';
}

}  // namespace

void CSeqProgram::IndexLabels() {
    m_labelIndex.clear();
    // emplace keeps the entry already there, so the first label of a name wins, as in the scan of
    // FindLabel; a clash between the hashes of two names is settled by that scan.
    for (size_t i = 0; i < m_pLabel.size() && m_pLabel[i].szName[0] != '\0'; ++i)
        m_labelIndex.emplace(std::hash<std::string_view>{}(m_pLabel[i].szName),
                             static_cast<int>(i));
}

int CSeqProgram::FindLabel(std::string_view name) const {
    if (name.empty()) return -1;  // an empty name ends the table
    // The index answers when it agrees with the table; otherwise, as for a
    // name that is not there, the table is scanned from its first entry.
    auto hit = m_labelIndex.find(std::hash<std::string_view>{}(name));
    if (hit != m_labelIndex.end() && hit->second < static_cast<int>(m_pLabel.size()) &&
        NameEquals(m_pLabel[hit->second], name))
        return m_pLabel[hit->second].nLine;
    for (const SEQ_LABEL& label : m_pLabel) {
        if (label.szName[0] == '\0') break;
        if (NameEquals(label, name)) return label.nLine;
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
