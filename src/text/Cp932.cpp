#include "text/Cp932.h"

#include <iconv.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <mutex>

namespace pelnor::cp932 {
namespace {

// One converter per direction, opened once; iconv_t is not thread-safe, so
// each use holds its lock.
struct Converter {
    iconv_t cd;
    std::mutex lock;
    Converter(const char* to, const char* from) : cd(iconv_open(to, from)) {}
};

Converter& ToUtf8Converter() {
    static Converter c("UTF-8", "CP932");
    return c;
}
Converter& FromUtf8Converter() {
    static Converter c("CP932", "UTF-8");
    return c;
}

// Converts src, replacing each unconvertible input unit (skipLen bytes) by
// replacement. Returns the offset of the first bad input byte, or -1.
long Convert(Converter& conv, std::string_view src, std::string& out, std::string_view replacement,
             bool utf8Input) {
    std::lock_guard<std::mutex> guard(conv.lock);
    out.clear();
    out.reserve(src.size() * 2 + 4);
    long firstBad = -1;
    iconv(conv.cd, nullptr, nullptr, nullptr, nullptr);
    char* in = const_cast<char*>(src.data());
    size_t inLeft = src.size();
    char buffer[4096];
    while (inLeft > 0) {
        char* outPtr = buffer;
        size_t outLeft = sizeof buffer;
        size_t rc = iconv(conv.cd, &in, &inLeft, &outPtr, &outLeft);
        out.append(buffer, outPtr - buffer);
        if (rc != static_cast<size_t>(-1)) break;
        if (errno == E2BIG) continue;
        // EILSEQ or EINVAL (truncated sequence): skip one character.
        if (firstBad < 0) firstBad = static_cast<long>(in - src.data());
        size_t skip = 1;
        if (utf8Input) {
            unsigned char c = static_cast<unsigned char>(*in);
            skip = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
            if (skip > inLeft) skip = inLeft;
        }
        out.append(replacement);
        in += skip;
        inLeft -= skip;
        iconv(conv.cd, nullptr, nullptr, nullptr, nullptr);
    }
    return firstBad;
}

}  // namespace

bool IsAscii(std::string_view text) {
    // Eight bytes at a time: a dump line is some 80 of them.
    const char* p = text.data();
    size_t n = text.size();
    uint64_t high = 0;
    for (; n >= 8; p += 8, n -= 8) {
        uint64_t word;
        std::memcpy(&word, p, 8);
        high |= word;
    }
    for (; n > 0; ++p, --n) high |= static_cast<unsigned char>(*p);
    return (high & 0x8080808080808080ull) == 0;
}

std::string ToUtf8(std::string_view text, long* pBadOffset) {
    // CP932 keeps ASCII as it is (0x5C and 0x7E too): most lines need no converter.
    if (IsAscii(text)) {
        if (pBadOffset) *pBadOffset = -1;
        return std::string(text);
    }
    std::string out;
    long bad = Convert(ToUtf8Converter(), text, out, "\xEF\xBF\xBD", false);
    if (pBadOffset) *pBadOffset = bad;
    return out;
}

std::string FromUtf8(std::string_view utf8, bool* pLossless) {
    std::string out;
    long bad = Convert(FromUtf8Converter(), utf8, out, "?", true);
    if (pLossless) *pLossless = bad < 0;
    return out;
}

bool IsValid(std::string_view text, long* pBadOffset) {
    long bad = -1;
    ToUtf8(text, &bad);
    if (pBadOffset) *pBadOffset = bad;
    return bad < 0;
}

}  // namespace pelnor::cp932

#include <cstdarg>
#include <cstdio>

namespace pelnor {

std::string FormatTextV(const char* format, ...) {
    char buffer[1024];
    va_list args;
    va_start(args, format);
    int n = std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    if (n < 0) return {};
    if (static_cast<size_t>(n) < sizeof buffer) return std::string(buffer, n);
    std::string big(n + 1, '\0');
    va_start(args, format);
    std::vsnprintf(big.data(), big.size(), format, args);
    va_end(args);
    big.resize(n);
    return big;
}

}  // namespace pelnor
