// The events of a session on one time axis: bursts of bytes sent and
// received, the levels of the six modem lines, line errors and breaks, and
// the answer gaps between a send and the receive after it. Built from session
// journal events as they come, in time order; read by the layout.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "comm/Journal.h"

namespace pelnor {

// The modem lines: DTR and RTS set by us, the other four reported by the far end.
enum class TimelineLine { Dtr, Rts, Cts, Dsr, Ring, Rlsd };
constexpr int kTimelineLineCount = 6;

// One journal event as the timeline keeps it.
struct TimelineEventRef {
    int64_t nTimeUs = 0;
    JournalKind kind = JournalKind::Note;
    int nJournalLine = 0;  // 1-based line of the journal file (0: not read from a file)
    int nSeqLine = 0;      // 1-based sequence line last named by a NOTE (0: none yet)
};

// Bytes of one direction that followed each other closely, with no other
// data in between.
struct TimelineBurst {
    int64_t nStartUs = 0, nEndUs = 0;  // the times of its first and last event
    uint32_t nFirstByte = 0, nBytes = 0;
    uint32_t nFirstEvent = 0, nEvents = 0;
};

// A level change of one modem line: 1 on, 0 off, -1 unknown (before the
// first report and after the port closed).
struct TimelineEdge {
    int64_t nTimeUs = 0;
    int8_t nLevel = -1;
    uint32_t nEvent = 0;
};

// A line error (or break) reported at a time, or a fault a tap put on the line.
struct TimelineMark {
    int64_t nTimeUs = 0;
    std::string sNames;  // "PARITY FRAME", "BREAK", "a>b drop byte 3 (43)"
    bool bBreak = false;
    uint32_t nEvent = 0;
    bool bFault = false;  // a tap's "NOTE fault: ..."
};

// The time from the last event of a send to the first of the receive after it.
struct TimelineGap {
    int64_t nFromUs = 0, nToUs = 0;
    uint32_t nSendBurst = 0, nRecvBurst = 0;
};

// Whether the file begins with a journal event (and so is a journal, not a sequence).
bool LooksLikeJournal(const std::string& path);

class CTimelineModel {
  public:
    void Clear();
    // Events must come in time order; an earlier one is placed at the latest time so far.
    void Append(const JournalEvent& event);
    void AppendAll(const std::vector<JournalEvent>& events);

    bool Empty() const { return m_events.empty(); }
    int64_t BeginUs() const { return m_events.empty() ? 0 : m_events.front().nTimeUs; }
    int64_t EndUs() const { return m_events.empty() ? 0 : m_events.back().nTimeUs; }
    int32_t UtcOffset() const { return m_nUtcOffset; }
    // A tap's journal (its lines name COM1 and COM2): the sent row is what
    // went from A to the equipment (COM2 TX), the received row what came back
    // (COM2 RX); COM1's lines repeat them and are not drawn again.
    bool IsTap() const { return m_bTap; }

    const std::vector<TimelineEventRef>& Events() const { return m_events; }
    const std::vector<TimelineBurst>& Bursts(bool bSent) const { return m_bursts[bSent ? 0 : 1]; }
    const std::vector<uint8_t>& Bytes(bool bSent) const { return m_bytes[bSent ? 0 : 1]; }
    const std::vector<TimelineEdge>& Edges(TimelineLine line) const {
        return m_edges[static_cast<int>(line)];
    }
    const std::vector<TimelineMark>& Marks() const { return m_marks; }
    const std::vector<TimelineGap>& Gaps() const { return m_gaps; }
    // Bytes closer than this in time, with nothing between, make one burst.
    int64_t BurstGapUs() const { return m_nBurstGapUs; }
    // The time one character takes on the line at the rate and frame of the
    // last OPEN (start, data, parity and stop bits); 0 before one.
    double CharTimeUs() const { return m_dCharUs; }

  private:
    void AppendData(const JournalEvent& event, int64_t nTimeUs, uint32_t nEvent);
    void AppendOpen(const JournalEvent& event, int64_t nTimeUs, uint32_t nEvent);
    void AppendLines(const JournalEvent& event, int64_t nTimeUs, uint32_t nEvent);
    void SetLevel(TimelineLine line, int nLevel, int64_t nTimeUs, uint32_t nEvent);

    std::vector<TimelineEventRef> m_events;
    std::vector<TimelineBurst> m_bursts[2];
    std::vector<uint8_t> m_bytes[2];
    std::vector<TimelineEdge> m_edges[kTimelineLineCount];
    std::vector<TimelineMark> m_marks;
    std::vector<TimelineGap> m_gaps;
    int m_nLastData = -1;     // 0 sent, 1 received: the direction of the last burst
    bool m_bGapOpen = false;  // the last burst is a send no receive has answered yet
    int m_nSeqLine = 0;
    bool m_bTap = false;
    int32_t m_nUtcOffset = 0;
    int64_t m_nBurstGapUs = 2000;
    double m_dCharUs = 0;
};

}  // namespace pelnor
