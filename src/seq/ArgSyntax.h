// Keyword recognition and the argument splitter of the compiler (the editor's
// keyword help uses the keyword matching too).
#pragma once

#include <string>
#include <string_view>

#include "seq/SeqCode.h"

namespace pelnor {

// Ten NUL-terminated argument slots; a quoted argument keeps its quotes, with
// its escapes already resolved.
struct ArgSlots {
    char szArg[kMaxArgs][kArgSlotSize];
};

// Removes leading and trailing blanks (space, tab, full-width space 0x81 0x40).
void TrimBlank(std::string& text);
std::string_view TrimBlankView(std::string_view text);

// 0 when text, ASCII letters upper-cased, begins with keyword; nonzero otherwise.
int MatchKeyword(std::string_view text, std::string_view keyword);
// 0 when text, ASCII letters upper-cased, equals word entirely; nonzero otherwise.
int EqualKeyword(std::string_view text, std::string_view word);

// Splits the argument list of a line: the number of arguments (1 to 10), 0 when
// there is no list (or an empty one), -1 when the list is malformed.
int ParseArgs(std::string_view text, ArgSlots& slots);

// Tidies a quoted argument in place: blanks inside the quotes are trimmed.
void TrimQuoted(char* slot);

// Value of two hexadecimal digits, or -1.
int HexByte(const char* p);

}  // namespace pelnor
