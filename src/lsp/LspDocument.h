// One sequence open in an editor, as the language server holds it: the text
// the client sent (UTF-8, as the protocol carries it), the same lines in CP932
// for the compiler, the compile's errors with their lines, and the labels and
// the statements that name them.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "seq/SequenceView.h"
#include "seq/StatementTable.h"

namespace pelnor::lsp {

// How the client counts the characters of a line (the protocol's position encoding).
enum class PositionEncoding { Utf8, Utf16, Utf32 };

// An error of the compile: the line the compiler selected and its message
// box text in UTF-8, as pelnor --check writes them.
struct CompileError {
    int nLine;
    std::string message;
};

// A label's definition (":NAME") or a statement argument that names one
// (GOTO("NAME"), the targets of IF_..., the handlers of INT_...). Offsets
// are bytes of the line's UTF-8 text: [begin, end) is the name.
struct LabelUse {
    int nLine;
    size_t begin, end;
    std::string name;
    bool bDefinition;
};

class LspDocument : public ISequenceView, public IMessageBoxes {
  public:
    // The whole text, lines broken at CR LF, LF or CR alone.
    void SetText(std::string_view utf8);
    const std::string& Utf8Line(int nLine) const;

    // When the text is that of a file on disk (a file: URI's path) as the
    // editor opened it: the message telling that the editor decoded the file
    // otherwise than Pelnor reads it (CP932 or UTF-8, text/TextFile.h), with
    // the first line that differs; nullopt when it reads the same or the file
    // cannot be read.
    std::optional<CompileError> EncodingMismatch(const std::string& path) const;

    // Every error of the text, each with the message and line the first-error
    // compile gives once the errors before it are fixed.
    std::vector<CompileError> Compile();

    // Definitions and uses of labels, in line order.
    std::vector<LabelUse> LabelUses() const;
    // Whether a byte offset of a line lies in an argument that names a label
    // (where completion offers the labels).
    bool InLabelArgument(int nLine, size_t byteOffset) const;
    // The statement a line begins with (the family order of the code pass),
    // or nullptr; *pKeywordBegin / *pKeywordEnd are its keyword's byte offsets.
    const StatementInfo* StatementOfLine(int nLine, size_t* pKeywordBegin,
                                         size_t* pKeywordEnd) const;

    // A position's column, counted as the client counts, from a byte offset
    // of the line, and back (a column inside a character gives its start; past
    // the end, the end of the line).
    int ColumnOf(int nLine, size_t byteOffset, PositionEncoding encoding) const;
    size_t ByteOffsetOf(int nLine, int column, PositionEncoding encoding) const;

    // ISequenceView and IMessageBoxes for the compiler.
    int GetLineCount() const override { return static_cast<int>(m_utf8Lines.size()); }
    std::string GetLine(int nLine) const override;
    std::string_view ReadLine(int nLine, std::string& buffer) const override;
    bool HasCp932Form(int nLine) const override;
    void SetSelection(TextPos anchor, TextPos caret, bool bScroll) override;
    void SetReadOnly(bool) override {}
    int MessageBox(std::string_view textCp932, MsgIcon icon, MsgButtons buttons) override;

  private:
    std::vector<std::string> m_utf8Lines{std::string()};
    std::vector<std::string> m_cp932Lines{std::string()};
    std::vector<bool> m_lossy{false};
    int m_nSelectedLine = 0;
    std::vector<CompileError> m_errors;
};

}  // namespace pelnor::lsp
