// Finding events of the timeline by a short query, as typed into its search
// bar ("RX contains 15", "TX contains \"AB\"", "gap > 50 ms", "RTS off",
// "ERROR PARITY"), and the statistics of the answer gaps.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "timeline/TimelineModel.h"

namespace pelnor {

struct TimelineQuery {
    enum class Kind { Data, Gap, Line, Error };
    Kind kind = Kind::Data;
    bool bSent = true;                      // Data: TX or RX
    std::vector<uint8_t> bytes;             // Data: the bytes the burst must hold (none: any burst)
    char op = '>';                          // Gap: '>', '<', 'g' (>=), 'l' (<=), '='
    int64_t nUs = 0;                        // Gap: the time compared with
    TimelineLine line = TimelineLine::Dtr;  // Line
    int nLevel = -1;                        // Line: 1 on, 0 off, -1 any change
    std::string sName;                      // Error: a name the mark holds ("" any)
};

// Reads a query: TX|RX|送信|受信 [contains|含む HEX… | "TEXT"];
// gap|応答 OP NUMBER [µs|us|ms|s] (ms without a unit); a line name (DTR RTS
// CTS DSR RING RI RLSD DCD) [on|off]; ERROR|エラー [NAME], or BREAK or
// another error name alone. Keywords in any case. False when it is none of these.
bool ParseTimelineQuery(std::string_view text, TimelineQuery& query);

// The journal events that match, in time order: a burst by its first event,
// a gap by the first event of its send, an edge or a mark by its own.
std::vector<uint32_t> FindTimelineEvents(const CTimelineModel& model, const TimelineQuery& query);

// The answer gaps' times: count, least, median, 99th percentile (nearest
// rank) and greatest; all 0 without gaps.
struct TimelineGapStats {
    size_t nCount = 0;
    int64_t nMinUs = 0, nMedianUs = 0, nP99Us = 0, nMaxUs = 0;
};
TimelineGapStats GapStatistics(const CTimelineModel& model);

}  // namespace pelnor
