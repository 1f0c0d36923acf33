// A sequence text held as bytes, as read from a .seq file: the sequence view
// of --check, the headless runner and the tests. It also records the message
// boxes shown while it is compiled or run.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "seq/SequenceView.h"
#include "text/TextFile.h"

namespace pelnor {

class FileSequence : public ISequenceView, public IMessageBoxes {
  public:
    // Loads the text of a file as every host reads it (text/TextFile.h): a
    // UTF-8 file is converted to CP932. False with the reason (the system's
    // error text) in *pError when it cannot be read.
    bool LoadFile(const std::string& path, std::string* pError);
    // Far more than the longest sequence the compiler accepts (55000 lines of
    // 255 bytes); a bound so that a larger file is refused, not read.
    static constexpr size_t kMaxFileBytes = 64u << 20;
    // Takes the bytes of a file in either encoding as the text.
    void LoadFileBytes(std::string_view fileBytes);
    // Takes CP932 bytes as the text. Lines end at CR LF, LF or CR alone, as the
    // editor reads them; a text ending in a line break has an empty last line.
    void LoadBytes(std::string_view bytes);
    // What the last loaded file was read as.
    const textfile::Format& FileFormat() const { return m_format; }
    const std::string& Bytes() const { return m_bytes; }

    int GetLineCount() const override { return static_cast<int>(m_lines.size()); }
    std::string GetLine(int nLine) const override { return std::string(LineView(nLine)); }
    std::string_view ReadLine(int nLine, std::string&) const override { return LineView(nLine); }
    // The bytes of a line without its line break; empty for a line that does not exist.
    std::string_view LineView(int nLine) const;
    bool HasCp932Form(int nLine) const override;
    uint64_t Revision() const override { return m_nRevision; }

    void SetSelection(TextPos anchor, TextPos caret, bool bScroll) override;
    void SetReadOnly(bool bReadOnly) override { m_bReadOnly = bReadOnly; }
    TextPos SelectionAnchor() const { return m_anchor; }
    TextPos SelectionCaret() const { return m_caret; }
    bool IsReadOnly() const { return m_bReadOnly; }

    // Records the text and answers IDOK, or for a question the answer set
    // with SetAnswer (IDNO unless set).
    int MessageBox(std::string_view textCp932, MsgIcon icon, MsgButtons buttons) override;
    void SetAnswer(int answer) { m_answer = answer; }
    // Every message shown so far, CP932, oldest first.
    const std::vector<std::string>& Messages() const { return m_messages; }
    // The last message shown, or empty.
    std::string LastMessage() const {
        return m_messages.empty() ? std::string() : m_messages.back();
    }

  private:
    struct Line {
        size_t offset, length;
    };
    std::string m_bytes;
    uint64_t m_nRevision = NewTextRevision();  // a new one at every load
    std::vector<Line> m_lines{{0, 0}};
    textfile::Format m_format;
    std::vector<int> m_lossyLines;  // sorted
    TextPos m_anchor, m_caret;
    bool m_bReadOnly = false;
    int m_answer = IDNO;
    std::vector<std::string> m_messages;
};

}  // namespace pelnor
