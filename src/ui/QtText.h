// Conversions at the boundary between the program's CP932 texts and Qt's
// Unicode strings.
#pragma once

#include <QString>
#include <string>
#include <string_view>

#include "text/Cp932.h"

namespace pelnor {

inline QString FromCp932(std::string_view cp932) {
    return QString::fromStdString(cp932::ToUtf8(cp932));
}
inline std::string ToCp932(const QString& text, bool* pLossless = nullptr) {
    return cp932::FromUtf8(text.toStdString(), pLossless);
}
// Number of CP932 bytes the text takes (a character CP932 cannot hold counts as its "?").
size_t Cp932Length(const QString& text);
inline QString Text(const FixedText& text) {
    return QString::fromUtf8(text.utf8);
}
// The Japanese text of a system error as Qt reports it (its errorString() is the
// system's English text of an errno value); other texts unchanged.
QString JapaneseSystemError(const QString& systemText);
// printf-style formatting of a fixed text; %s arguments are UTF-8.
QString Format(const FixedText& format, ...);

}  // namespace pelnor
