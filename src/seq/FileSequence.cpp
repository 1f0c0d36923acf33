/*
 * Keeps a text as one byte string with a table of line offsets and lengths, and hands out lines as
 * views into it. Loading runs from LoadFile through LoadFileBytes to LoadBytes, which resets the
 * per-text state. Line views become invalid at the next load.
 */
#include "seq/FileSequence.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "util/SafeRead.h"

namespace pelnor {
bool FileSequence::LoadFile(const std::string& path, std::string* pError) {
    std::string bytes, why;
    // On failure the text loaded before stays as it was.
    if (ReadRegularFile(path, kMaxFileBytes, bytes, &why) != 0) {
        if (pError) *pError = why;
        return false;
    }
    LoadFileBytes(bytes);
    return true;
}

void FileSequence::LoadFileBytes(std::string_view fileBytes) {
    const textfile::Format format = textfile::DetectFormat(fileBytes);
    if (format.encoding == textfile::Encoding::Cp932) {
        LoadBytes(fileBytes);  // byte for byte, as it was read
    } else {
        textfile::Cp932Text text = textfile::ReadAsCp932(fileBytes);
        LoadBytes(text.bytes);
        // Set only after LoadBytes, which clears both the lossy lines and the format.
        m_lossyLines = std::move(text.lossyLines);
    }
    m_format = format;
}

void FileSequence::LoadBytes(std::string_view bytes) {
    m_nRevision = NewTextRevision();
    m_bytes.assign(bytes);
    m_lines.clear();
    // Splits the member copy, not the argument, because the offsets are measured from the start of
    // m_bytes.
    for (std::string_view line : textfile::SplitLines(m_bytes))
        m_lines.push_back({static_cast<size_t>(line.data() - m_bytes.data()), line.size()});
    m_anchor = m_caret = {};
    m_format = {};
    m_lossyLines.clear();
}

bool FileSequence::HasCp932Form(int nLine) const {
    // The binary search needs m_lossyLines sorted; after a CP932 load the list is empty and the
    // answer is true.
    return !std::binary_search(m_lossyLines.begin(), m_lossyLines.end(), nLine);
}

std::string_view FileSequence::LineView(int nLine) const {
    if (nLine < 0 || nLine >= GetLineCount()) return {};
    const Line& line = m_lines[nLine];
    return std::string_view(m_bytes).substr(line.offset, line.length);
}

void FileSequence::SetSelection(TextPos anchor, TextPos caret, bool) {
    auto clamp = [this](TextPos pos) {
        // Needs at least one line, since the upper bound would otherwise be -1. A column may equal
        // the length, which is the position after the last character.
        pos.nLine = std::clamp(pos.nLine, 0, GetLineCount() - 1);
        int length = static_cast<int>(m_lines[pos.nLine].length);
        pos.nColumn = std::clamp(pos.nColumn, 0, length);
        return pos;
    };
    m_anchor = clamp(anchor);
    m_caret = clamp(caret);
}

int FileSequence::MessageBox(std::string_view textCp932, MsgIcon, MsgButtons buttons) {
    m_messages.emplace_back(textCp932);
    return buttons == MsgButtons::YesNo ? m_answer : IDOK;
}

}  // namespace pelnor
