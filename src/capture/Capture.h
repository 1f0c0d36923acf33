// Writing a session journal as a capture other tools read: pcapng, pcap
// (Wireshark's serial capture link type) or VCD (logic-analyser viewers),
// chosen by the output file's extension. The journal is read one line at a
// time, so memory does not grow with it, and the file is written through a
// temporary file that takes the name at the end: an error leaves nothing.
#pragma once

#include <string>
#include <vector>

#include "capture/CaptureEncoder.h"
#include "comm/Journal.h"

namespace pelnor {

// The format of outPath's extension (.pcapng, .pcap, .vcd, in any case).
bool CaptureFormatOf(const std::string& outPath, CaptureFormat& format);
// ".pcapng, .pcap, .vcd": for messages.
const char* KnownCaptureExtensions();

// Writes the journal at journalPath as outPath: 0, or an errno value with
// sError saying what failed (EINVAL: an unknown extension, or a journal line
// that is not an event, named by file and line).
int WriteCapture(const std::string& journalPath, const std::string& outPath, std::string& sError);
// The same from events in memory (a run's, as it recorded them).
int WriteCapture(const std::vector<JournalEvent>& events, const std::string& outPath,
                 std::string& sError);

}  // namespace pelnor
