// Code page 932 (Shift-JIS as Windows writes it): lead and trail bytes, and
// conversion to and from UTF-8 through iconv's "CP932" table.
#pragma once

#include <string>
#include <string_view>

namespace pelnor::cp932 {

inline bool IsLeadByte(unsigned char c) {
    return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC);
}
inline bool IsTrailByte(unsigned char c) {
    return (c >= 0x40 && c <= 0x7E) || (c >= 0x80 && c <= 0xFC);
}

// Length in bytes of the character that starts at text[i]: 2 for a lead byte
// followed by a trail byte, else 1.
inline size_t CharLength(std::string_view text, size_t i) {
    if (i + 1 < text.size() && IsLeadByte(static_cast<unsigned char>(text[i])) &&
        IsTrailByte(static_cast<unsigned char>(text[i + 1])))
        return 2;
    return 1;
}

// Whether every byte is below 0x80: such text is the same in CP932 and UTF-8.
bool IsAscii(std::string_view text);

// CP932 bytes to UTF-8. Bytes that are not valid CP932 become U+FFFD; when
// pBadOffset is given it receives the offset of the first such byte, or -1.
std::string ToUtf8(std::string_view cp932, long* pBadOffset = nullptr);

// UTF-8 to CP932. Characters CP932 cannot hold become '?'; when pLossless is
// given it tells whether every character was converted exactly.
std::string FromUtf8(std::string_view utf8, bool* pLossless = nullptr);

// Whether the bytes are valid CP932 throughout; else the offset of the first
// bad byte goes to *pBadOffset.
bool IsValid(std::string_view cp932, long* pBadOffset = nullptr);

}  // namespace pelnor::cp932

namespace pelnor {

// A fixed text of the program, written in UTF-8 in the source and converted to
// CP932 once, at start-up. Every message the program shows or writes is one.
struct FixedText {
    explicit FixedText(const char* utf8Text) : utf8(utf8Text), cp932(cp932::FromUtf8(utf8Text)) {}
    const char* utf8;
    std::string cp932;
};

// printf-style formatting of a CP932 format text (placeholders are ASCII, and
// no CP932 trail byte is '%', so the bytes pass unchanged).
std::string FormatTextV(const char* format, ...);
template <typename... Args>
std::string FormatText(const FixedText& format, Args... args) {
    return FormatTextV(format.cp932.c_str(), args...);
}

}  // namespace pelnor
