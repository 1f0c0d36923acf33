/*
 * Measures text in CP932 bytes, replaces known system error texts by Japanese ones and formats
 * fixed texts into Qt strings.
 */
#include "ui/QtText.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <vector>

#include "res/SystemErrorTexts.h"

namespace pelnor {

size_t Cp932Length(const QString& text) {
    return ToCp932(text).size();
}

QString JapaneseSystemError(const QString& systemText) {
    // The match is by wording: each table errno is turned into text by strerror and compared with
    // the whole string.
    for (const SystemErrorText& entry : kSystemErrorTexts)
        if (systemText == QString::fromLocal8Bit(std::strerror(entry.error)))
            return Text(entry.text);
    return systemText;
}

QString Format(const FixedText& format, ...) {
    std::vector<char> buffer(1024);
    va_list args;
    va_start(args, format);
    int n = std::vsnprintf(buffer.data(), buffer.size(), format.utf8, args);
    va_end(args);
    if (n < 0) return {};
    // vsnprintf returns the length without the terminating zero, so a result of 1024 does not fit
    // 1024 bytes and the buffer grows to 1025.
    if (static_cast<size_t>(n) >= buffer.size()) {
        buffer.resize(n + 1);
        va_start(args, format);
        std::vsnprintf(buffer.data(), buffer.size(), format.utf8, args);
        va_end(args);
    }
    return QString::fromUtf8(buffer.data(), n);
}

}  // namespace pelnor
