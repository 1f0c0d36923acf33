#include "seq/ArgSyntax.h"

#include <cstring>

#include "text/Cp932.h"

namespace pelnor {
namespace {

constexpr unsigned char kWideSpaceLead = 0x81, kWideSpaceTrail = 0x40;

inline unsigned char Byte(char c) {
    return static_cast<unsigned char>(c);
}
inline char UpperAscii(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}
inline bool IsNarrowBlank(char c) {
    return c == ' ' || c == '\t';
}

// Length of the blank at text[i] (1 for a space or tab, 2 for a full-width
// space), or 0 when none starts there.
inline size_t BlankLength(std::string_view text, size_t i) {
    if (IsNarrowBlank(text[i])) return 1;
    if (Byte(text[i]) == kWideSpaceLead && i + 1 < text.size() &&
        Byte(text[i + 1]) == kWideSpaceTrail)
        return 2;
    return 0;
}

// Trims a NUL-terminated slot in place.
void TrimSlot(char* slot) {
    size_t length = std::strlen(slot);
    std::string_view trimmed = TrimBlankView({slot, length});
    if (trimmed.size() == length) return;
    std::memmove(slot, trimmed.data(), trimmed.size());
    slot[trimmed.size()] = '\0';
}

// The character an escape letter stands for inside quotes, or -1.
int EscapedChar(char c) {
    switch (c) {
        case 'a':
            return 7;
        case 'b':
            return 8;
        case 'f':
            return 12;
        case 'n':
            return 10;
        case 'r':
            return 13;
        case 't':
            return 9;
        case 'v':
            return 11;
        case '\'':
        case '"':
        case '?':
        case '\\':
            return c;
        default:
            return -1;
    }
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

}  // namespace

std::string_view TrimBlankView(std::string_view text) {
    size_t begin = 0;
    while (begin < text.size()) {
        size_t blank = BlankLength(text, begin);
        if (blank == 0) break;
        begin += blank;
    }
    text.remove_prefix(begin);
    if (text.empty()) return text;
    // Only a space, a tab or the second byte of a full-width space can end a
    // trailing blank; otherwise nothing is to be cut.
    char last = text.back();
    if (!IsNarrowBlank(last) && Byte(last) != kWideSpaceTrail) return text;
    // Walk character by character so that a 0x81 0x40 that is really the end
    // of another double-byte character followed by '@' is not taken for a blank.
    size_t end = 0;
    for (size_t i = 0; i < text.size();) {
        size_t blank = BlankLength(text, i);
        size_t length = blank ? blank : cp932::CharLength(text, i);
        i += length;
        if (!blank) end = i;
    }
    return text.substr(0, end);
}

void TrimBlank(std::string& text) {
    std::string_view trimmed = TrimBlankView(text);
    if (trimmed.size() == text.size()) return;
    size_t offset = static_cast<size_t>(trimmed.data() - text.data());
    text.erase(0, offset);
    text.resize(trimmed.size());
}

int MatchKeyword(std::string_view text, std::string_view keyword) {
    if (text.size() < keyword.size()) return 1;
    for (size_t i = 0; i < keyword.size(); ++i)
        if (UpperAscii(text[i]) != keyword[i]) return 1;
    return 0;
}

int EqualKeyword(std::string_view text, std::string_view word) {
    if (text.size() != word.size()) return 1;
    return MatchKeyword(text, word);
}

namespace {

// Blanks around an argument go, except inside a quoted one.
void TrimUnquotedArgs(ArgSlots& slots, int count) {
    for (int k = 0; k < count; ++k) {
        char* s = slots.szArg[k];
        size_t n = std::strlen(s);
        if (n >= 2 && s[0] == '"' && s[n - 1] == '"') continue;
        TrimSlot(s);
    }
}

}  // namespace

int ParseArgs(std::string_view text, ArgSlots& slots) {
    text = TrimBlankView(text);
    for (auto& slot : slots.szArg) slot[0] = '\0';

    size_t open = text.find('(');
    if (open == std::string_view::npos) return 0;
    size_t close = text.rfind(')');
    if (close == std::string_view::npos || close + 1 != text.size() || close < open) return -1;

    int slot = 0;       // slot of the argument being read
    size_t length = 0;  // its length so far
    bool inQuote = false;
    bool justClosed = false;  // a quoted argument just ended and was counted
    int count = 0;

    // Appends bytes to the current argument; false when the eleventh argument
    // would begin or the slot is full.
    auto put = [&](const char* bytes, size_t n) {
        if (slot >= kMaxArgs || length + n >= static_cast<size_t>(kArgSlotSize)) return false;
        std::memcpy(slots.szArg[slot] + length, bytes, n);
        length += n;
        slots.szArg[slot][length] = '\0';
        return true;
    };

    for (size_t i = open + 1; i < close;) {
        size_t charLength = cp932::CharLength(text, i);
        if (charLength == 2) {
            if (justClosed || !put(text.data() + i, 2)) return -1;
            i += 2;
            continue;
        }
        char c = text[i];
        if (inQuote) {
            if (c == '\\') {
                if (i + 1 >= close) return -1;
                int escaped = EscapedChar(text[i + 1]);
                if (escaped < 0) return -1;
                char e = static_cast<char>(escaped);
                if (!put(&e, 1)) return -1;
                i += 2;
                continue;
            }
            if (!put(&c, 1)) return -1;
            if (c == '"') {
                inQuote = false;
                ++count;
                ++slot;
                length = 0;
                justClosed = true;
            }
            ++i;
            continue;
        }
        if (c == ',') {
            if (justClosed) {
                justClosed = false;
            } else {
                if (length == 0) return -1;
                ++count;
                ++slot;
                length = 0;
            }
        } else if (c == '\\') {
            return -1;
        } else if (IsNarrowBlank(c)) {
            // Blanks outside quotes vanish.
        } else {
            // Anything but a blank or a comma after a closing quote is refused.
            if (justClosed || !put(&c, 1)) return -1;
            if (c == '"') inQuote = true;
        }
        ++i;
    }
    if (inQuote) return -1;
    if (length > 0) ++count;
    TrimUnquotedArgs(slots, count);
    return count;
}

void TrimQuoted(char* slot) {
    if (slot[0] != '"') return;
    size_t length = std::strlen(slot);
    if (length < 2) return;
    slot[length - 1] = '\0';
    TrimSlot(slot + 1);
    length = std::strlen(slot);
    slot[length] = '"';
    slot[length + 1] = '\0';
}

int HexByte(const char* p) {
    int high = HexDigit(p[0]);
    if (high < 0) return -1;
    int low = HexDigit(p[1]);
    if (low < 0) return -1;
    return high * 16 + low;
}

}  // namespace pelnor
