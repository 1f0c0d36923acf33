// The argument forms the family parsers check, on the slots of ParseArgs.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

namespace pelnor {

// A number: a signed decimal integer read from the start of the argument up to
// the first non-digit. A result of 0 counts only when the argument is exactly
// "0". False when it does not count or lies outside lo..hi.
bool ReadNumber(const char* arg, int lo, int hi, int& value);

// A byte, after TrimQuoted: quote, two hexadecimal digits, quote. The value, or -1.
int ReadByteArg(const char* arg);

// Hexadecimal data, after TrimQuoted: a quoted, non-empty run of digit pairs
// without blanks. The number of bytes, or -1.
int HexDataBytes(const char* arg);

// A string (not tidied): quoted, at least one character between the quotes.
// The number of characters between the quotes, or -1.
int StringChars(const char* arg);

// A file name or command line, after TrimQuoted: quoted and not empty.
bool IsFileName(const char* arg);

// A label, after TrimQuoted: begins with a quote and is at least a pair of quotes.
bool IsLabelForm(const char* arg);

// The text between the quotes of a quoted argument.
std::string_view QuotedText(const char* arg);

// The bytes that hexadecimal digits stand for, two digits a byte, up to the
// first pair that is not two digits.
std::string HexDigitsToBytes(std::string_view digits);

// A control-character name, after TrimQuoted: the code of the plain receive
// statement of that name (RECE_STX .. RECE_NAK), 0 for an empty pair, -1 else.
int CtrlNameCode(const char* arg);

}  // namespace pelnor

namespace pelnor {

// The position of the first of words that the whole argument equals (ASCII
// letters compared without regard to case), or -1.
int WordIndex(const char* arg, std::initializer_list<std::string_view> words);

}  // namespace pelnor
