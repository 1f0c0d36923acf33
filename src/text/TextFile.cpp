/*
 * Turns raw file bytes into lines plus a format, and lines plus a format back into bytes. Read has
 * DetectFormat pick encoding, BOM and line break, drops the BOM and splits the rest into views of
 * the input; ReadAsCp932 goes on from there to one CP932 buffer with CR LF breaks. Write is the
 * way back and converts nothing. Breaks are looked for byte by byte, which works in both encodings
 * because neither uses 0x0A or 0x0D inside a longer character.
 */
#include "text/TextFile.h"

#include <array>
#include <cstdint>

#include "text/Cp932.h"

namespace pelnor::textfile {
namespace {

constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";

bool IsContinuation(unsigned char c) {
    return (c & 0xC0) == 0x80;
}

// Decodes the character at text[i] of valid UTF-8; its length goes to *pLength.
char32_t DecodeAt(std::string_view text, size_t i, size_t* pLength) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    size_t length = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
    // The shift leaves the payload bits of the lead byte: 0x1F, 0x0F or 0x07 for lengths 2, 3 and
    // 4. E3 81 82 gives 3, then 0xC1, then U+3042. Nothing is checked against the end of the text,
    // so the whole character must be known to be there.
    char32_t code = length == 1 ? c : c & (0x7F >> length);
    for (size_t k = 1; k < length; ++k)
        code = (code << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
    *pLength = length;
    return code;
}

bool IsJapaneseLetter(char32_t code) {
    return (code >= 0x3000 && code <= 0x30FF) ||  // punctuation, hiragana, katakana
           (code >= 0x3400 && code <= 0x4DBF) || (code >= 0x4E00 && code <= 0x9FFF) ||
           (code >= 0xF900 && code <= 0xFAFF) ||  // compatibility ideographs
           (code >= 0xFF00 && code <= 0xFFEF);    // full-width and half-width forms
}

bool Utf8ReadingLooksJapanese(std::string_view text) {
    bool bTwoByteLetter = false;
    for (size_t i = 0; i < text.size();) {
        size_t length = 1;
        const char32_t code = DecodeAt(text, i, &length);
        if (IsJapaneseLetter(code)) return true;
        if (length == 2) bTwoByteLetter = true;
        i += length;
    }
    // Reached only without a Japanese letter. Two-byte characters then point to half-width kana:
    // the CP932 bytes C3 BD, two such kana, decode here as U+00FD and give false.
    return !bTwoByteLetter;
}

}  // namespace

std::string_view LineBreakBytes(LineBreak lineBreak) {
    switch (lineBreak) {
        case LineBreak::Lf:
            return "\n";
        case LineBreak::Cr:
            return "\r";
        case LineBreak::CrLf:
            // CR LF shares the return after the switch, which also serves a value that is no
            // enumerator.
            break;
    }
    return "\r\n";
}

bool IsValidUtf8(std::string_view text) {
    for (size_t i = 0; i < text.size();) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c < 0x80) {
            ++i;
            continue;
        }
        size_t length = c >= 0xC2 && c <= 0xDF   ? 2
                        : c >= 0xE0 && c <= 0xEF ? 3
                        : c >= 0xF0 && c <= 0xF4 ? 4
                                                 : 0;
        if (length == 0 || i + length > text.size()) return false;
        for (size_t k = 1; k < length; ++k)
            if (!IsContinuation(static_cast<unsigned char>(text[i + k]))) return false;
        size_t decoded = 0;
        const char32_t code = DecodeAt(text, i, &decoded);
        const char32_t minimum = length == 3 ? 0x800 : length == 4 ? 0x10000 : 0x80;
        // E0 80 80 decodes to 0, below the three-byte minimum of 0x800, and ED A0 80 to the
        // surrogate U+D800. A lead byte of F4 can still reach past U+10FFFF, hence the upper
        // limit.
        if (code < minimum || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return false;
        i += length;
    }
    return true;
}

Encoding DetectEncoding(std::string_view bytes) {
    if (bytes.starts_with(kUtf8Bom)) return Encoding::Utf8;
    if (cp932::IsAscii(bytes) || !IsValidUtf8(bytes)) return Encoding::Cp932;
    if (!cp932::IsValid(bytes)) return Encoding::Utf8;
    return Utf8ReadingLooksJapanese(bytes) ? Encoding::Utf8 : Encoding::Cp932;
}

LineBreak DetectLineBreak(std::string_view bytes) {
    std::array<size_t, 3> counts{};  // CR LF, LF, CR
    int first = -1;
    for (size_t i = 0; i < bytes.size(); ++i) {
        int kind;
        if (bytes[i] == '\n')
            kind = 1;
        else if (bytes[i] != '\r')
            continue;
        else if (i + 1 < bytes.size() && bytes[i + 1] == '\n')
            kind = 0, ++i;
        else
            kind = 2;
        ++counts[kind];
        if (first < 0) first = kind;
    }
    if (first < 0) return LineBreak::CrLf;
    // Starting from the first kind seen and asking for strictly more lets it keep a tie: one LF
    // followed by one CR LF stays LF.
    int best = first;
    for (int kind = 0; kind < 3; ++kind)
        if (counts[kind] > counts[best]) best = kind;
    // The cast relies on the counts being in the order of the LineBreak enumerators.
    return static_cast<LineBreak>(best);
}

std::vector<std::string_view> SplitLines(std::string_view text) {
    std::vector<std::string_view> lines;
    size_t start = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c != '\n' && c != '\r') continue;
        lines.push_back(text.substr(start, i - start));
        if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
        start = i + 1;
    }
    lines.push_back(text.substr(start));
    return lines;
}

Format DetectFormat(std::string_view bytes) {
    Format format;
    format.encoding = DetectEncoding(bytes);
    format.bUtf8Bom = bytes.starts_with(kUtf8Bom);
    if (format.bUtf8Bom) bytes.remove_prefix(kUtf8Bom.size());
    format.lineBreak = DetectLineBreak(bytes);
    return format;
}

Contents Read(std::string_view bytes) {
    Contents contents;
    contents.format = DetectFormat(bytes);
    if (contents.format.bUtf8Bom) bytes.remove_prefix(kUtf8Bom.size());
    contents.lines = SplitLines(bytes);
    return contents;
}

std::string Write(const std::vector<std::string>& lines, const Format& format) {
    std::string out;
    if (format.encoding == Encoding::Utf8 && format.bUtf8Bom) out += kUtf8Bom;
    const std::string_view lineBreak = LineBreakBytes(format.lineBreak);
    for (size_t i = 0; i < lines.size(); ++i) {
        // Breaks go between lines only; a final break in the file comes back through the empty
        // last line that SplitLines made for it.
        if (i > 0) out += lineBreak;
        out += lines[i];
    }
    return out;
}

Cp932Text ReadAsCp932(std::string_view fileBytes) {
    const Contents contents = Read(fileBytes);
    Cp932Text text;
    text.format = contents.format;
    // The extra byte a line leaves room for a lone LF or CR to grow into CR LF.
    text.bytes.reserve(fileBytes.size() + contents.lines.size());
    for (size_t i = 0; i < contents.lines.size(); ++i) {
        if (i > 0) text.bytes += "\r\n";
        // CP932 lines are copied as they are, bad bytes included, and so are never listed as
        // lossy.
        if (contents.format.encoding == Encoding::Cp932) {
            text.bytes += contents.lines[i];
            continue;
        }
        bool bLossless = true;
        // Converting one line at a time is what ties a loss to its line index.
        text.bytes += cp932::FromUtf8(contents.lines[i], &bLossless);
        if (!bLossless) text.lossyLines.push_back(static_cast<int>(i));
    }
    return text;
}

}  // namespace pelnor::textfile
