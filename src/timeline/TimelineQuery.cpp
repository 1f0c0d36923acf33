/*
 * Turns a typed query into a filled TimelineQuery, then scans the model for the journal events it
 * describes. The text is cut into words, the first word picks the kind, and the remaining words
 * are read by the small parsers for that kind. FindTimelineEvents then looks only at the model
 * list of that kind and answers with indexes into Events(), not with times. GapStatistics stands
 * apart: it orders the lengths of the answer gaps and reads its figures from that order.
 */
#include "timeline/TimelineQuery.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>

namespace pelnor {

namespace {

// The cast to unsigned char is needed because tolower takes only such values or EOF, and a byte of
// UTF-8 text can be negative as a plain char.
std::string Lower(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// The words of the text, a quoted text kept whole (with its quotes).
std::vector<std::string> Words(std::string_view text) {
    // No word is ever empty, since each takes at least the character at i; ParsePattern relies on
    // this when it calls front(). A quote counts only at the start of a word, so TX contains "A B"
    // gives three words, the last with its blank and both quotes.
    std::vector<std::string> words;
    size_t i = 0;
    while (i < text.size()) {
        if (text[i] == ' ' || text[i] == '\t') {
            ++i;
            continue;
        }
        size_t end = i + 1;
        if (text[i] == '"') {
            end = text.find('"', i + 1);
            // A quote never closed takes the rest of the text and keeps no closing quote, which
            // makes ParsePattern refuse it.
            end = end == std::string_view::npos ? text.size() : end + 1;
        } else {
            while (end < text.size() && text[end] != ' ' && text[end] != '\t') ++end;
        }
        words.emplace_back(text.substr(i, end - i));
        i = end;
    }
    return words;
}

// The end pointer must reach the end of the word, so 1G fails instead of reading as 1. More than
// two characters are refused, so 0D0A has to be typed as 0D 0A.
bool ParseHexByte(const std::string& word, uint8_t& b) {
    if (word.empty() || word.size() > 2) return false;
    char* pEnd = nullptr;
    const long n = std::strtol(word.c_str(), &pEnd, 16);
    if (*pEnd != '\0') return false;
    b = static_cast<uint8_t>(n);
    return true;
}

// Takes all words from the given one to the end, as either one quoted text or a row of hex bytes,
// never a mix. A size below 3 means nothing stands between the quotes. The hex branch appends, so
// out must come in empty, and after a failure it can hold the bytes read so far.
bool ParsePattern(const std::vector<std::string>& words, size_t from, std::vector<uint8_t>& out) {
    if (from >= words.size()) return false;
    if (words[from].front() == '"') {
        const std::string& w = words[from];
        if (from + 1 != words.size() || w.size() < 3 || w.back() != '"') return false;
        out.assign(w.begin() + 1, w.end() - 1);
        return true;
    }
    for (size_t i = from; i < words.size(); ++i) {
        uint8_t b = 0;
        if (!ParseHexByte(words[i], b)) return false;
        out.push_back(b);
    }
    return true;
}

// "50", "50ms", "50 ms", "1.5 s", "800 µs": the time in microseconds.
bool ParseTime(const std::vector<std::string>& words, size_t from, int64_t& nUs) {
    // Joining the words first makes "1.5 s" and "1.5s" the same text: strtod reads 1.5, the rest
    // is "s", and the result is 1500000.
    std::string text;
    for (size_t i = from; i < words.size(); ++i) text += Lower(words[i]);
    char* pEnd = nullptr;
    const double d = std::strtod(text.c_str(), &pEnd);
    // strtod also accepts words such as inf and nan, so the finite check is needed besides the one
    // for no number at all.
    if (pEnd == text.c_str() || !std::isfinite(d) || d < 0) return false;
    const std::string unit(pEnd);
    // The -1 marks an unknown unit, which is refused below.
    const double dScale = unit.empty() || unit == "ms"   ? 1e3
                          : unit == "s"                  ? 1e6
                          : unit == "us" || unit == "µs" ? 1
                                                         : -1;
    if (dScale < 0) return false;
    nUs = std::llround(d * dScale);
    return true;
}

// The operator must be a word of its own: "gap >50" is refused because ">50" is no operator. The
// two-character forms become one letter to fit the char that GapMatches switches on.
bool ParseOp(const std::string& word, char& op) {
    if (word == ">" || word == "<" || word == "=") {
        op = word[0];
        return true;
    }
    if (word == ">=" || word == "<=") {
        op = word[0] == '>' ? 'g' : 'l';
        return true;
    }
    return false;
}

// Expects the name in lower case already; ri and dcd are second names for Ring and Rlsd. Without a
// match line keeps its value.
bool ParseLineName(const std::string& name, TimelineLine& line) {
    static const std::pair<const char*, TimelineLine> kNames[] = {
        {"dtr", TimelineLine::Dtr},   {"rts", TimelineLine::Rts},   {"cts", TimelineLine::Cts},
        {"dsr", TimelineLine::Dsr},   {"ring", TimelineLine::Ring}, {"ri", TimelineLine::Ring},
        {"rlsd", TimelineLine::Rlsd}, {"dcd", TimelineLine::Rlsd}};
    for (const auto& [pName, value] : kNames)
        if (name == pName) {
            line = value;
            return true;
        }
    return false;
}

// Compares exactly, so callers pass the word through Upper first.
bool IsErrorName(const std::string& upper) {
    static const char* const kNames[] = {"RXOVER", "OVERRUN", "PARITY", "FRAME",
                                         "BREAK",  "TXFULL",  "IOE",    "MODE"};
    return std::any_of(std::begin(kNames), std::end(kNames),
                       [&](const char* p) { return upper == p; });
}

std::string Upper(std::string text) {
    for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

// Compares whole microseconds, so "gap = 50" matches a gap of exactly 50000 and not one of 50001.
bool GapMatches(const TimelineQuery& q, int64_t nUs) {
    switch (q.op) {
        case '>':
            return nUs > q.nUs;
        case '<':
            return nUs < q.nUs;
        case 'g':
            return nUs >= q.nUs;
        case 'l':
            return nUs <= q.nUs;
        default:
            return nUs == q.nUs;
    }
}

}  // namespace

// The query is meaningful only after true: an empty text leaves it untouched, while a later
// failure can leave it partly filled.
bool ParseTimelineQuery(std::string_view text, TimelineQuery& query) {
    const std::vector<std::string> words = Words(text);
    if (words.empty()) return false;
    // The defaults matter below: no bytes, level -1 and an empty name each mean "any", so the
    // short forms can return without setting them.
    query = TimelineQuery();
    const std::string head = Lower(words[0]);
    if (head == "tx" || head == "rx" || words[0] == "送信" || words[0] == "受信") {
        query.kind = TimelineQuery::Kind::Data;
        query.bSent = head == "tx" || words[0] == "送信";
        if (words.size() == 1) return true;
        const std::string verb = Lower(words[1]);
        return (verb == "contains" || words[1] == "含む") && ParsePattern(words, 2, query.bytes);
    }
    if (head == "gap" || words[0] == "応答") {
        query.kind = TimelineQuery::Kind::Gap;
        return words.size() >= 3 && ParseOp(words[1], query.op) && ParseTime(words, 2, query.nUs);
    }
    if (ParseLineName(head, query.line)) {
        query.kind = TimelineQuery::Kind::Line;
        if (words.size() == 1) return true;
        // The second word exists here, as a query of one word has returned above.
        const std::string level = Lower(words[1]);
        if (words.size() != 2) return false;
        if (level == "on" || words[1] == "オン")
            query.nLevel = 1;
        else if (level == "off" || words[1] == "オフ")
            query.nLevel = 0;
        else
            return false;
        return true;
    }
    if (head == "error" || words[0] == "エラー") {
        query.kind = TimelineQuery::Kind::Error;
        if (words.size() > 2 || (words.size() == 2 && !IsErrorName(Upper(words[1])))) return false;
        if (words.size() == 2) query.sName = Upper(words[1]);
        return true;
    }
    // Reached only when the first word is no other keyword, so an error name works without "error"
    // before it.
    if (words.size() == 1 && IsErrorName(Upper(words[0]))) {
        query.kind = TimelineQuery::Kind::Error;
        query.sName = Upper(words[0]);
        return true;
    }
    return false;
}

std::vector<uint32_t> FindTimelineEvents(const CTimelineModel& model, const TimelineQuery& q) {
    std::vector<uint32_t> out;
    switch (q.kind) {
        case TimelineQuery::Kind::Data: {
            const std::vector<uint8_t>& bytes = model.Bytes(q.bSent);
            for (const TimelineBurst& burst : model.Bursts(q.bSent)) {
                // Bytes of one direction lie in a single array, and the search stays within the
                // burst's own range. A pattern split over two bursts is therefore not found.
                const auto begin = bytes.begin() + burst.nFirstByte;
                const auto end = begin + burst.nBytes;
                if (q.bytes.empty() ||
                    std::search(begin, end, q.bytes.begin(), q.bytes.end()) != end)
                    out.push_back(burst.nFirstEvent);
            }
            break;
        }
        case TimelineQuery::Kind::Gap:
            for (const TimelineGap& gap : model.Gaps())
                if (GapMatches(q, gap.nToUs - gap.nFromUs))
                    out.push_back(model.Bursts(true)[gap.nSendBurst].nFirstEvent);
            break;
        case TimelineQuery::Kind::Line: {
            // With levels 1, 0, -1, 1, 0 and a query for off, the first 0 and the last 0 match;
            // the 1 after the -1 would not match a query for on either.
            int nWas = -1;
            for (const TimelineEdge& edge : model.Edges(q.line)) {
                // A change between on and off; becoming known or unknown is none.
                if (nWas >= 0 && edge.nLevel >= 0 && (q.nLevel < 0 || edge.nLevel == q.nLevel))
                    out.push_back(edge.nEvent);
                // Kept up for edges the filter passed over too, or the next edge would be judged
                // against the wrong level.
                nWas = edge.nLevel;
            }
            break;
        }
        case TimelineQuery::Kind::Error:
            // The blanks around both texts make this a whole-word search: FRAME is found in
            // "PARITY FRAME", but not inside a longer word.
            for (const TimelineMark& mark : model.Marks())
                if (q.sName.empty() ||
                    (" " + mark.sNames + " ").find(" " + q.sName + " ") != std::string::npos)
                    out.push_back(mark.nEvent);
            break;
    }
    // Event indexes follow time order, so sorting them puts the matches in time order. Repeats are
    // not removed.
    std::sort(out.begin(), out.end());
    return out;
}

TimelineGapStats GapStatistics(const CTimelineModel& model) {
    std::vector<int64_t> times;
    times.reserve(model.Gaps().size());
    for (const TimelineGap& gap : model.Gaps()) times.push_back(gap.nToUs - gap.nFromUs);
    TimelineGapStats stats;
    stats.nCount = times.size();
    // The reads of front and back and the clamp in rank need at least one time.
    if (times.empty()) return stats;
    std::sort(times.begin(), times.end());
    // Nearest rank: the smallest time that at least that share of the gaps do not exceed.
    auto rank = [&](double dShare) {
        // The rank counts from 1, hence the final -1. For 4 gaps the median has rank 2, the lower
        // of the middle pair, and the 99th percentile has ceil(3.96) = 4, the greatest. Below 100
        // gaps the 99th percentile is always the greatest time.
        const size_t n = static_cast<size_t>(std::ceil(dShare * double(times.size())));
        return times[std::clamp<size_t>(n, 1, times.size()) - 1];
    };
    stats.nMinUs = times.front();
    stats.nMedianUs = rank(0.5);
    stats.nP99Us = rank(0.99);
    stats.nMaxUs = times.back();
    return stats;
}

}  // namespace pelnor
