#include "lsp/LspDocument.h"

#include <sys/stat.h>

#include <algorithm>

#include "res/EditorMessages.h"
#include "seq/FileSequence.h"
#include "seq/SeqCompiler.h"
#include "text/Cp932.h"
#include "text/TextFile.h"

namespace pelnor::lsp {
namespace {

constexpr std::string_view kWideSpace = "\xE3\x80\x80";  // U+3000, CP932's 0x81 0x40

// The length of the blank at pos of a UTF-8 line (space, tab, full-width
// space: the blanks the compiler trims), or 0.
size_t BlankLength(std::string_view line, size_t pos) {
    if (pos >= line.size()) return 0;
    if (line[pos] == ' ' || line[pos] == '\t') return 1;
    return line.substr(pos).starts_with(kWideSpace) ? kWideSpace.size() : 0;
}

// [begin, end) of the line without its leading and trailing blanks.
std::pair<size_t, size_t> TrimmedRange(std::string_view line, size_t begin, size_t end) {
    while (begin < end && BlankLength(line.substr(0, end), begin) > 0)
        begin += BlankLength(line.substr(0, end), begin);
    for (;;) {
        if (end > begin && (line[end - 1] == ' ' || line[end - 1] == '\t'))
            --end;
        else if (end >= begin + kWideSpace.size() &&
                 line.substr(end - kWideSpace.size(), kWideSpace.size()) == kWideSpace)
            end -= kWideSpace.size();
        else
            break;
    }
    return {begin, end};
}

// Which arguments of a statement name labels, read from its syntax in the
// statement table: the quoted words "label", "A" and "B".
std::vector<int> LabelArguments(const StatementInfo& s) {
    std::vector<int> which;
    std::string_view syntax = s.syntax;
    const size_t open = syntax.find('(');
    const size_t close = syntax.rfind(')');
    if (open == std::string_view::npos || close == std::string_view::npos) return which;
    std::string_view list = syntax.substr(open + 1, close - open - 1);
    int index = 0;
    while (true) {
        const size_t comma = list.find(',');
        auto [b, e] = TrimmedRange(list, 0, comma == std::string_view::npos ? list.size() : comma);
        const std::string_view word = list.substr(b, e - b);
        if (word == "\"label\"" || word == "\"A\"" || word == "\"B\"") which.push_back(index);
        if (comma == std::string_view::npos) break;
        list.remove_prefix(comma + 1);
        ++index;
    }
    return which;
}

// The byte ranges of the arguments of a list that opens at from (just past
// its "("): split at commas outside quotes, up to the closing parenthesis.
std::vector<std::pair<size_t, size_t>> ArgumentRanges(std::string_view line, size_t from) {
    std::vector<std::pair<size_t, size_t>> ranges;
    bool bQuoted = false;
    size_t begin = from;
    for (size_t i = from; i < line.size(); ++i) {
        const char c = line[i];
        if (bQuoted) {
            if (c == '\\')
                ++i;  // an escaped character, perhaps a quote
            else if (c == '"')
                bQuoted = false;
        } else if (c == '"') {
            bQuoted = true;
        } else if (c == ',' || c == ')') {
            ranges.emplace_back(begin, i);
            begin = i + 1;
            if (c == ')') return ranges;
        }
    }
    ranges.emplace_back(begin, line.size());
    return ranges;
}

// The length of the UTF-8 sequence that begins with byte c (1 for a stray byte).
size_t Utf8Length(unsigned char c) {
    return c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
}

int UnitsOf(size_t length, PositionEncoding encoding) {
    switch (encoding) {
        case PositionEncoding::Utf8:
            return static_cast<int>(length);
        case PositionEncoding::Utf16:
            return length == 4 ? 2 : 1;
        case PositionEncoding::Utf32:
            return 1;
    }
    return 1;
}

}  // namespace

void LspDocument::SetText(std::string_view utf8) {
    if (utf8.starts_with("\xEF\xBB\xBF")) utf8.remove_prefix(3);
    m_utf8Lines.clear();
    m_cp932Lines.clear();
    m_lossy.clear();
    for (std::string_view line : textfile::SplitLines(utf8)) {
        bool bLossless = true;
        m_utf8Lines.emplace_back(line);
        m_cp932Lines.push_back(cp932::FromUtf8(line, &bLossless));
        m_lossy.push_back(!bLossless);
    }
}

const std::string& LspDocument::Utf8Line(int nLine) const {
    static const std::string kNone;
    return nLine >= 0 && nLine < GetLineCount() ? m_utf8Lines[nLine] : kNone;
}

std::string LspDocument::GetLine(int nLine) const {
    return nLine >= 0 && nLine < GetLineCount() ? m_cp932Lines[nLine] : std::string();
}

std::string_view LspDocument::ReadLine(int nLine, std::string&) const {
    return nLine >= 0 && nLine < GetLineCount() ? std::string_view(m_cp932Lines[nLine])
                                                : std::string_view();
}

bool LspDocument::HasCp932Form(int nLine) const {
    return nLine < 0 || nLine >= GetLineCount() || !m_lossy[nLine];
}

void LspDocument::SetSelection(TextPos, TextPos caret, bool) {
    m_nSelectedLine = caret.nLine;
}

// A message of the compile: noted with the selected line. The selection then
// goes back to the first line, where pelnor --check finds it for an error
// that selects no line (too many lines or labels).
int LspDocument::MessageBox(std::string_view textCp932, MsgIcon, MsgButtons buttons) {
    int nLine = m_nSelectedLine;
    if (nLine < 0 || nLine >= GetLineCount()) nLine = 0;
    m_errors.push_back({nLine, cp932::ToUtf8(textCp932)});
    m_nSelectedLine = 0;
    return buttons == MsgButtons::YesNo ? IDNO : IDOK;
}

std::optional<CompileError> LspDocument::EncodingMismatch(const std::string& path) const {
    // Only a regular file: a URI may name a pipe or a device, which would not end.
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
    FileSequence file;
    if (!file.LoadFile(path, nullptr)) return std::nullopt;
    // Compared as the CP932 the compiler reads, so that the few characters
    // CP932 decoders map to different code points still compare equal.
    int nDiffers = file.GetLineCount() == GetLineCount() ? -1 : 0;
    for (int i = 0; nDiffers < 0 && i < GetLineCount(); ++i)
        if (file.LineView(i) != m_cp932Lines[i]) nDiffers = i;
    if (nDiffers < 0) return std::nullopt;
    const FixedText& encoding = file.FileFormat().encoding == textfile::Encoding::Utf8
                                    ? kMsgEncodingUtf8
                                    : kMsgEncodingCp932;
    const std::string message =
        FormatText(kMsgEditorEncodingDiffers, encoding.cp932.c_str(), encoding.cp932.c_str());
    return CompileError{nDiffers, cp932::ToUtf8(message)};
}

std::vector<CompileError> LspDocument::Compile() {
    m_errors.clear();
    m_nSelectedLine = 0;
    CSeqProgram program;
    CSeqCompiler compiler(program, *this, *this);
    compiler.SetReportEveryError(true);
    (void)(compiler.CompileLines() && compiler.CompileLabels() && compiler.CompileCode(nullptr));
    // Pass by pass the errors come in line order; the whole list in line order.
    std::stable_sort(
        m_errors.begin(), m_errors.end(),
        [](const CompileError& a, const CompileError& b) { return a.nLine < b.nLine; });
    return std::move(m_errors);
}

const StatementInfo* LspDocument::StatementOfLine(int nLine, size_t* pKeywordBegin,
                                                  size_t* pKeywordEnd) const {
    const std::string& line = Utf8Line(nLine);
    auto [begin, end] = TrimmedRange(line, 0, line.size());
    const std::string_view trimmed = std::string_view(line).substr(begin, end - begin);
    for (int f = 0; f < kFamilyCount; ++f) {
        const StatementInfo* s = MatchFamilyKeyword(static_cast<Family>(f), trimmed);
        if (!s) continue;
        if (pKeywordBegin) *pKeywordBegin = begin;
        if (pKeywordEnd) *pKeywordEnd = begin + s->keyword.size();
        return s;
    }
    return nullptr;
}

std::vector<LabelUse> LspDocument::LabelUses() const {
    std::vector<LabelUse> uses;
    for (int i = 0; i < GetLineCount(); ++i) {
        const std::string& line = m_utf8Lines[i];
        auto [begin, end] = TrimmedRange(line, 0, line.size());
        if (begin < end && line[begin] == ':') {
            uses.push_back({i, begin + 1, end, line.substr(begin + 1, end - begin - 1), true});
            continue;
        }
        size_t keywordEnd = 0;
        const StatementInfo* s = StatementOfLine(i, nullptr, &keywordEnd);
        if (!s || s->keyword.back() != '(') continue;
        const std::vector<int> labelArgs = LabelArguments(*s);
        if (labelArgs.empty()) continue;
        const auto args = ArgumentRanges(line, keywordEnd);
        for (int a : labelArgs) {
            if (a >= static_cast<int>(args.size())) break;
            auto [b, e] = TrimmedRange(line, args[a].first, args[a].second);
            if (e - b < 2 || line[b] != '"' || line[e - 1] != '"') continue;
            auto [nb, ne] = TrimmedRange(line, b + 1, e - 1);
            if (nb == ne) continue;  // "": the next line, no label
            uses.push_back({i, nb, ne, line.substr(nb, ne - nb), false});
        }
    }
    return uses;
}

bool LspDocument::InLabelArgument(int nLine, size_t byteOffset) const {
    size_t keywordEnd = 0;
    const StatementInfo* s = StatementOfLine(nLine, nullptr, &keywordEnd);
    if (!s || s->keyword.back() != '(' || byteOffset < keywordEnd) return false;
    const auto args = ArgumentRanges(Utf8Line(nLine), keywordEnd);
    for (int a : LabelArguments(*s))
        if (a < static_cast<int>(args.size()) && byteOffset >= args[a].first &&
            byteOffset <= args[a].second)
            return true;
    return false;
}

int LspDocument::ColumnOf(int nLine, size_t byteOffset, PositionEncoding encoding) const {
    const std::string& line = Utf8Line(nLine);
    int column = 0;
    for (size_t i = 0; i < line.size() && i < byteOffset;) {
        const size_t length = Utf8Length(static_cast<unsigned char>(line[i]));
        column += UnitsOf(length, encoding);
        i += length;
    }
    return column;
}

size_t LspDocument::ByteOffsetOf(int nLine, int column, PositionEncoding encoding) const {
    const std::string& line = Utf8Line(nLine);
    size_t i = 0;
    int units = 0;
    while (i < line.size()) {
        const size_t length = Utf8Length(static_cast<unsigned char>(line[i]));
        units += UnitsOf(length, encoding);
        if (units > column) break;
        i += length;
    }
    return std::min(i, line.size());
}

}  // namespace pelnor::lsp
