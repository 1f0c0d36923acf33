// A journal line of any bytes (a replay reads files from anywhere): parsing
// never fails badly, and what parses formats back to a line that parses to
// the same event.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "comm/Journal.h"

using namespace pelnor;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view line(reinterpret_cast<const char*>(data), size);
    JournalEvent event;
    std::string sWhy;
    if (!ParseJournalLine(line, event, sWhy)) {
        if (sWhy.empty()) std::abort();
        return 0;
    }
    const std::string again = FormatJournalLine(event);
    if (again.find('\n') != std::string::npos) std::abort();
    JournalEvent back;
    if (!ParseJournalLine(again, back, sWhy)) std::abort();
    if (back.kind != event.kind || back.bytes != event.bytes || back.sText != event.sText ||
        back.nTimeUs != event.nTimeUs || back.nUtcOffsetSec != event.nUtcOffsetSec)
        std::abort();
    if (FormatJournalLine(back) != again) std::abort();
    uint32_t dwLines = 0;
    ParseJournalLines(event.sText, dwLines);
    JournalOpenDevice(event.sText);
    return 0;
}
