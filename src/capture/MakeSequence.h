// A sequence made from a recording: it stands in for the far end of the
// journal (the equipment) on PORT(1), waiting for each request the program
// under test made and answering with the reply the equipment gave.
//
// How the journal is read: the equipment's side is COM2 of a journal of two
// ports (a tap), else the far end of a single-port run. What went to it (TX)
// is requests, what came from it (RX) replies. A request is the bytes sent
// up to the reply; bytes sent after a pause with no reply between (longer
// than kRequestPause or ten characters' time) begin a new request, which has
// no reply. A reply is the bytes received up to the next request, in pieces
// where the equipment paused. A request that came again is one entry: its
// first reply is kept, a different later one only named in a comment.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "comm/Journal.h"

namespace pelnor {

struct RecordedReplyPiece {
    int64_t nPauseUs = 0;  // since the request's last byte, or the piece before
    std::vector<uint8_t> bytes;
};

struct RecordedExchange {
    std::vector<uint8_t> request;
    std::vector<RecordedReplyPiece> reply;  // empty: the equipment did not answer
    int nTimes = 1;                         // how often the request came
    int nOtherReplies = 0;                  // times it was answered otherwise
    int nJournalLine = 0;                   // where it first came
};

struct RecordedConversation {
    JournalOpenFields open;  // the equipment port's settings
    std::vector<RecordedExchange> exchanges;
};

inline constexpr int64_t kRequestPauseUs = 20000;

// Reads the conversation from the journal: 0, or an errno value with sError
// (EINVAL: a line that is not an event, or a journal with no request).
int ReadRecordedConversation(const std::string& journalPath, RecordedConversation& conversation,
                             std::string& sError);
// The sequence's text, UTF-8 with LF line breaks.
std::string MakeSequenceText(const RecordedConversation& conversation,
                             const std::string& journalName);
// Reads the journal and writes the sequence as outPath (CP932, CR LF, through
// a temporary file): 0 or an errno value with sError.
int WriteSequenceFromJournal(const std::string& journalPath, const std::string& outPath,
                             std::string& sError);

}  // namespace pelnor
