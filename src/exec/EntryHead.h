// The head of a data-window entry, "HH:MM.SS [nnnnn] ": the local time of day
// and the 1-based sequence line that wrote it. The engine writes it in front
// of every entry (WriteMonitor); the windows' cross-reference jump reads it
// back (doc/LineJump). Both take the layout from here.
#pragma once

#include <string_view>

#include "exec/ExecHost.h"

namespace pelnor {

constexpr int kEntryHeadLength = 17;  // bytes, the blank after "]" included

struct EntryHead {
    int nHours = 0;
    int nMinutes = 0;
    int nSeconds = 0;
    int nSeqLine = 0;  // 1-based, as written
};

// Writes the head of an entry into p: kEntryHeadLength bytes, no NUL.
void FormatEntryHead(char* p, const TimeOfDay& time, int nSeqLine);

// True when the line (CP932 bytes) begins as an entry does (a "[" as its tenth
// byte); fills head with its fields, read as a C library reads a number.
bool ParseEntryHead(std::string_view lineCp932, EntryHead& head);

}  // namespace pelnor
