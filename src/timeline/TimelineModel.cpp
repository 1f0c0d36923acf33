/*
 * Builds the timeline's model from journal events, taken one at a time in the order they were
 * recorded. Append stores a reference for the event, then passes it on by kind, so that data grows
 * bursts and gaps, opens and line changes add level edges, and errors and faults become marks. The
 * last data direction, the open-gap flag and the burst pause carry over between calls, so the
 * result depends on the order of events. A separate check reads the head of a file to tell whether
 * it is a journal.
 */
#include "timeline/TimelineModel.h"

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <string_view>

#include "comm/CommDlg.h"
#include "util/SafeRead.h"

namespace pelnor {

namespace {

// The floor for fast lines: at 115200 8N1 five characters take only about 434 µs, so 2000 µs is
// used instead.
constexpr int64_t kMinBurstGapUs = 2000;
constexpr int kBurstGapChars = 5;  // a pause of this many character times ends a burst

// The value of "name=" among the space-separated fields of text, or -1.
long FieldValue(std::string_view text, std::string_view name) {
    size_t at = 0;
    while ((at = text.find(name, at)) != std::string_view::npos) {
        // A hit counts only at the start of a field; one inside a longer name is skipped and the
        // search goes on.
        if (at == 0 || text[at - 1] == ' ') {
            // The copy gives strtol a terminated string, and parsing stops at the next space. A
            // field that is there but has no number gives 0, not -1.
            const std::string value(text.substr(at + name.size(), 8));
            return std::strtol(value.c_str(), nullptr, 10);
        }
        at += name.size();
    }
    return -1;
}

// The bits one character takes on the line, from a frame such as "8N1" or "7E1.5".
double FrameBits(std::string_view frame) {
    // An unreadable or missing frame counts as 10 bits, the same as 8N1.
    if (frame.size() < 3 || frame[0] < '5' || frame[0] > '8') return 10;
    const double parity = frame[1] == 'N' ? 0 : 1;
    const double stop = frame.substr(2) == "2" ? 2 : frame.substr(2) == "1.5" ? 1.5 : 1;
    // The leading 1 is the start bit: "7E1.5" gives 1 + 7 + 1 + 1.5 = 10.5.
    return 1 + (frame[0] - '0') + parity + stop;
}

}  // namespace

bool LooksLikeJournal(const std::string& path) {
    const int fd = OpenRegularForRead(path);
    if (fd < 0) return false;
    char head[4096];
    const ssize_t got = ReadSome(fd, head, sizeof head);
    ::close(fd);
    // A failed or empty read leaves the text empty, so the answer is false.
    std::string_view text(head, got > 0 ? static_cast<size_t>(got) : 0);
    std::string sWhy;
    for (int n = 0; n < 3 && !text.empty(); ++n) {
        const size_t end = text.find('\n');
        const std::string_view line = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
        if (line.empty() || line == "\r") continue;
        JournalEvent event;
        // The first line that is not blank decides alone; three blank lines mean no journal.
        return ParseJournalLine(line, event, sWhy);
    }
    return false;
}

void CTimelineModel::Clear() {
    *this = CTimelineModel();
}

void CTimelineModel::AppendAll(const std::vector<JournalEvent>& events) {
    m_events.reserve(m_events.size() + events.size());
    for (const JournalEvent& event : events) Append(event);
}

void CTimelineModel::Append(const JournalEvent& event) {
    const uint32_t nEvent = static_cast<uint32_t>(m_events.size());
    if (m_events.empty()) m_nUtcOffset = event.nUtcOffsetSec;
    TimelineEventRef ref{event.nTimeUs, event.kind, event.nLine, 0};
    // Times never run backwards: an event at 500 after one at 700 is stored at 700, which keeps
    // bursts, gaps and edges in time order.
    if (!m_events.empty()) ref.nTimeUs = std::max(ref.nTimeUs, m_events.back().nTimeUs);
    if (event.kind == JournalKind::Note && event.sText.rfind("line ", 0) == 0)
        m_nSeqLine = std::atoi(event.sText.c_str() + 5);
    ref.nSeqLine = m_nSeqLine;
    // Stored before the returns below, so an event that draws nothing still keeps its index and
    // nEvent stays valid.
    m_events.push_back(ref);
    if (event.nPort != 0) m_bTap = true;
    // Faults are handled ahead of the port check, so they are marked whichever port they carry.
    if (event.kind == JournalKind::Note && event.sText.starts_with("fault: ")) {
        TimelineMark mark{ref.nTimeUs, event.sText.substr(7), false, nEvent, true};
        mark.bBreak = mark.sNames.find(" break ") != std::string::npos;
        m_marks.push_back(std::move(mark));
        return;
    }
    // The program's side of a tap mirrors the equipment's, which is drawn.
    if (event.nPort != 0 && event.nPort != 2) return;
    switch (event.kind) {
        case JournalKind::Tx:
        case JournalKind::Rx:
            AppendData(event, ref.nTimeUs, nEvent);
            break;
        case JournalKind::Open:
            AppendOpen(event, ref.nTimeUs, nEvent);
            break;
        case JournalKind::Close:
            for (int i = 0; i < kTimelineLineCount; ++i)
                SetLevel(static_cast<TimelineLine>(i), -1, ref.nTimeUs, nEvent);
            // With no last direction and no open gap, neither a burst nor a gap can reach across a
            // close.
            m_nLastData = -1;
            m_bGapOpen = false;
            break;
        case JournalKind::Lines:
            AppendLines(event, ref.nTimeUs, nEvent);
            break;
        case JournalKind::Error: {
            // The names end at the first ": "; without one the whole text is taken.
            TimelineMark mark{ref.nTimeUs, event.sText.substr(0, event.sText.find(": ")), false,
                              nEvent};
            // The added spaces let BREAK match as a whole word at either end of the names too.
            mark.bBreak = (" " + mark.sNames + " ").find(" BREAK ") != std::string::npos;
            m_marks.push_back(std::move(mark));
            break;
        }
        case JournalKind::Note:
            break;
    }
}

void CTimelineModel::AppendData(const JournalEvent& event, int64_t nTimeUs, uint32_t nEvent) {
    if (event.bytes.empty()) return;
    const int nDir = event.kind == JournalKind::Tx ? 0 : 1;
    std::vector<TimelineBurst>& bursts = m_bursts[nDir];
    std::vector<uint8_t>& bytes = m_bytes[nDir];
    // Data joins the last burst only if no other direction came between and the pause since that
    // burst's latest event is within the limit.
    const bool bJoin =
        m_nLastData == nDir && !bursts.empty() && nTimeUs - bursts.back().nEndUs <= m_nBurstGapUs;
    if (!bJoin) {
        TimelineBurst burst;
        burst.nStartUs = nTimeUs;
        burst.nFirstByte = static_cast<uint32_t>(bytes.size());
        burst.nFirstEvent = nEvent;
        bursts.push_back(burst);
        // A gap runs from the end of the latest send burst to the first receive after it. The flag
        // is set only by a new send burst, so m_bursts[0] is not empty here, and further receive
        // bursts add no second gap.
        if (nDir == 1 && m_bGapOpen) {
            const TimelineBurst& sent = m_bursts[0].back();
            m_gaps.push_back({sent.nEndUs, nTimeUs, static_cast<uint32_t>(m_bursts[0].size() - 1),
                              static_cast<uint32_t>(bursts.size() - 1)});
        }
        m_bGapOpen = nDir == 0;
    }
    // Taken after the push_back above, which may move the bursts. The bytes of one burst lie
    // together in its direction's array, from nFirstByte on.
    TimelineBurst& burst = bursts.back();
    burst.nEndUs = nTimeUs;
    burst.nBytes += static_cast<uint32_t>(event.bytes.size());
    ++burst.nEvents;
    bytes.insert(bytes.end(), event.bytes.begin(), event.bytes.end());
    m_nLastData = nDir;
}

// "COM1 9600 8N1 cts=0 dsr=0 dtr=1 dsrsense=0 rts=1 ...": the rate and frame
// set how long a pause ends a burst; dtr= and rts= the levels we start with.
void CTimelineModel::AppendOpen(const JournalEvent& event, int64_t nTimeUs, uint32_t nEvent) {
    const std::string_view text = event.sText;
    const size_t rateAt = text.find(' ');
    if (rateAt != std::string_view::npos) {
        const long nRate =
            std::strtol(std::string(text.substr(rateAt + 1, 12)).c_str(), nullptr, 10);
        const size_t frameAt = text.find(' ', rateAt + 1);
        const std::string_view frame =
            frameAt == std::string_view::npos
                ? std::string_view{}
                : text.substr(frameAt + 1, text.find(' ', frameAt + 1) - frameAt - 1);
        // A missing or zero rate keeps the earlier character time and pause.
        if (nRate > 0) {
            // At 9600 8N1 a character takes 10 * 1e6 / 9600, about 1042 µs, so a pause above 5208
            // µs ends a burst.
            m_dCharUs = FrameBits(frame) * 1e6 / double(nRate);
            m_nBurstGapUs =
                std::max<int64_t>(kMinBurstGapUs, static_cast<int64_t>(kBurstGapChars * m_dCharUs));
        }
    }
    const long nDtr = FieldValue(text, "dtr="), nRts = FieldValue(text, "rts=");
    // An absent field reads as -1 and leaves the line's level as it was.
    if (nDtr >= 0) SetLevel(TimelineLine::Dtr, nDtr != 0, nTimeUs, nEvent);
    if (nRts >= 0) SetLevel(TimelineLine::Rts, nRts != 0, nTimeUs, nEvent);
    m_nLastData = -1;
    m_bGapOpen = false;
}

void CTimelineModel::AppendLines(const JournalEvent& event, int64_t nTimeUs, uint32_t nEvent) {
    const std::string_view text = event.sText;
    if (text == "DTR=0" || text == "DTR=1") {
        SetLevel(TimelineLine::Dtr, text.back() == '1', nTimeUs, nEvent);
        return;
    }
    if (text == "RTS=0" || text == "RTS=1") {
        SetLevel(TimelineLine::Rts, text.back() == '1', nTimeUs, nEvent);
        return;
    }
    uint32_t ms = 0;
    // Text that does not parse changes no level.
    if (!ParseJournalLines(text, ms)) return;
    SetLevel(TimelineLine::Cts, (ms & MS_CTS_ON) != 0, nTimeUs, nEvent);
    SetLevel(TimelineLine::Dsr, (ms & MS_DSR_ON) != 0, nTimeUs, nEvent);
    SetLevel(TimelineLine::Ring, (ms & MS_RING_ON) != 0, nTimeUs, nEvent);
    SetLevel(TimelineLine::Rlsd, (ms & MS_RLSD_ON) != 0, nTimeUs, nEvent);
}

// Only changes are stored, so neighbouring edges of a line always differ. A line without edges
// counts as unknown (-1), so closing before any level was seen adds nothing.
void CTimelineModel::SetLevel(TimelineLine line, int nLevel, int64_t nTimeUs, uint32_t nEvent) {
    std::vector<TimelineEdge>& edges = m_edges[static_cast<int>(line)];
    const int nWas = edges.empty() ? -1 : edges.back().nLevel;
    if (nWas == nLevel) return;
    edges.push_back({nTimeUs, static_cast<int8_t>(nLevel), nEvent});
}

}  // namespace pelnor
