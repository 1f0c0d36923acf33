/*
 * Checks and converts single arguments that ParseArgs has already split and unescaped. A wrong
 * form is answered by false, -1 or an empty result, so the family parsers decide what to report.
 * The slots are only read here; where blanks inside the quotes should not count, the caller runs
 * TrimQuoted first.
 */
#include "seq/ArgForms.h"

#include <cstring>

#include "seq/ArgSyntax.h"
#include "seq/Opcodes.h"

namespace pelnor {

bool ReadNumber(const char* arg, int lo, int hi, int& value) {
    const char* p = arg;
    bool negative = false;
    // One sign at most is taken, and p moves past it in either case.
    if (*p == '+' || *p == '-') negative = *p++ == '-';
    long long n = 0;
    for (; *p >= '0' && *p <= '9'; ++p)
        if (n < 10000000000LL) n = n * 10 + (*p - '0');  // saturates far beyond any range
    if (negative) n = -n;
    // Zero also results when no digit was read, so "+", "abc", "-0" and "00" fail here, while
    // "12ab" gives 12 and "007" gives 7.
    if (n == 0 && std::strcmp(arg, "0") != 0) return false;
    if (n < lo || n > hi) return false;
    value = static_cast<int>(n);
    return true;
}

int ReadByteArg(const char* arg) {
    if (arg[0] != '"' || std::strlen(arg) != 4 || arg[3] != '"') return -1;
    return HexByte(arg + 1);
}

std::string HexDigitsToBytes(std::string_view digits) {
    std::string bytes;
    bytes.reserve(digits.size() / 2);
    // An odd last digit is dropped: "41F" gives the single byte 0x41.
    for (size_t i = 0; i + 1 < digits.size(); i += 2) {
        const int b = HexByte(digits.data() + i);
        if (b < 0) break;
        bytes += static_cast<char>(b);
    }
    return bytes;
}

int HexDataBytes(const char* arg) {
    size_t length = std::strlen(arg);
    // The two quotes keep the parity, so an even length means whole digit pairs: "0AFF" in quotes
    // has length 6 and gives 2 bytes.
    if (length < 4 || length % 2 != 0 || arg[0] != '"' || arg[length - 1] != '"') return -1;
    for (size_t i = 1; i + 1 < length; i += 2)
        if (HexByte(arg + i) < 0) return -1;
    return static_cast<int>((length - 2) / 2);
}

int StringChars(const char* arg) {
    size_t length = std::strlen(arg);
    if (length < 3 || arg[0] != '"' || arg[length - 1] != '"') return -1;
    return static_cast<int>(length - 2);
}

bool IsFileName(const char* arg) {
    return StringChars(arg) >= 1;
}

bool IsLabelForm(const char* arg) {
    size_t length = std::strlen(arg);
    // A lone quote would be both first and last character, hence the minimum of 2.
    return length >= 2 && arg[0] == '"' && arg[length - 1] == '"';
}

std::string_view QuotedText(const char* arg) {
    // The quotes are not checked, only cut off, and the view points into the slot, so it holds
    // only while the slot is unchanged.
    size_t length = std::strlen(arg);
    if (length < 2) return {};
    return {arg + 1, length - 2};
}

int CtrlNameCode(const char* arg) {
    static constexpr const char* kNames[] = {"\"STX\"", "\"ETB\"", "\"ETX\"", "\"EOT\"",
                                             "\"ENQ\"", "\"ACK\"", "\"NAK\""};
    if (std::strcmp(arg, "\"\"") == 0) return 0;
    // The order of kNames must follow RECE_STX to RECE_NAK: "ETX" at index 2 gives 615 + 2 = 617.
    for (int i = 0; i < 7; ++i)
        if (std::strcmp(arg, kNames[i]) == 0) return op::RECE_STX + i;
    return -1;
}

}  // namespace pelnor

namespace pelnor {

int WordIndex(const char* arg, std::initializer_list<std::string_view> words) {
    int index = 0;
    for (std::string_view word : words) {
        // EqualKeyword returns 0 for a match and upper-cases only arg, so the words must be given
        // in upper case.
        if (EqualKeyword(arg, word) == 0) return index;
        ++index;
    }
    return -1;
}

}  // namespace pelnor
