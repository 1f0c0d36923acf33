#include "exec/EntryHead.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace pelnor {

namespace {

// Where each field stands in the head, and how wide it is.
struct Field {
    size_t nOffset, nWidth;
};
constexpr Field kHours{0, 2}, kMinutes{3, 2}, kSeconds{6, 2}, kSeqLine{10, 5};
constexpr size_t kOpenBracket = 9;

void Put2(char* p, int n) {
    p[0] = static_cast<char>('0' + n / 10 % 10);
    p[1] = static_cast<char>('0' + n % 10);
}

// The decimal value of a fixed-width field, as a C library would read it:
// leading blanks, an optional sign, then digits up to the first non-digit.
int FieldValue(std::string_view line, Field f) {
    const std::string_view field =
        f.nOffset < line.size() ? line.substr(f.nOffset, f.nWidth) : std::string_view{};
    size_t i = 0;
    while (i < field.size() && field[i] == ' ') ++i;
    bool bNegative = false;
    if (i < field.size() && (field[i] == '-' || field[i] == '+')) bNegative = field[i++] == '-';
    int value = 0;
    for (; i < field.size() && field[i] >= '0' && field[i] <= '9'; ++i)
        value = value * 10 + (field[i] - '0');
    return bNegative ? -value : value;
}

}  // namespace

void FormatEntryHead(char* p, const TimeOfDay& time, int nSeqLine) {
    Put2(p + kHours.nOffset, time.nHour);
    p[2] = ':';
    Put2(p + kMinutes.nOffset, time.nMinute);
    p[5] = '.';
    Put2(p + kSeconds.nOffset, time.nSecond);
    p[8] = ' ';
    char number[16];
    const int n = std::snprintf(number, sizeof number, "[%5d] ", nSeqLine);
    const size_t nRoom = kEntryHeadLength - kOpenBracket;  // a line past 99999 loses digits
    std::memcpy(p + kOpenBracket, number, std::min(static_cast<size_t>(n), nRoom));
}

bool ParseEntryHead(std::string_view lineCp932, EntryHead& head) {
    if (lineCp932.size() <= kOpenBracket || lineCp932[kOpenBracket] != '[') return false;
    head.nHours = FieldValue(lineCp932, kHours);
    head.nMinutes = FieldValue(lineCp932, kMinutes);
    head.nSeconds = FieldValue(lineCp932, kSeconds);
    head.nSeqLine = FieldValue(lineCp932, kSeqLine);
    return true;
}

}  // namespace pelnor
