#include "capture/MakeSequence.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>

#include "capture/CapturePorts.h"
#include "text/Cp932.h"
#include "util/SafeFile.h"

namespace pelnor {

namespace {

// Pieces of a reply closer than this are sent as one.
constexpr int64_t kPieceJoinUs = 2000;
// The bytes of one SENDX( or IF_RECEX( line, within an argument's room.
constexpr size_t kBytesPerLine = 64;
// A comment line stays well within a line's room too.
constexpr size_t kHexPerComment = 32;
constexpr size_t kMostCommentText = 120;
// The milliseconds of a wait loop besides its turns.
constexpr int64_t kPauseLoopMs = 3;

// Splits the equipment port's events into exchanges as they come.
class CConversationReader {
  public:
    explicit CConversationReader(RecordedConversation& c) : m_c(c) {}

    void Sent(const JournalEvent& event, int64_t nRequestPauseUs) {
        const bool bAfterPause = m_bInRequest && event.nTimeUs - m_nLastUs > nRequestPauseUs;
        if (m_bInReply || bAfterPause) Finish();
        if (!m_bInRequest) m_nFirstLine = event.nLine;
        m_bInRequest = true;
        m_current.request.insert(m_current.request.end(), event.bytes.begin(), event.bytes.end());
        m_nLastUs = event.nTimeUs;
    }

    void Received(const JournalEvent& event) {
        if (!m_bInRequest) return;  // nothing asked for it: not an answer
        const int64_t nPause = event.nTimeUs - m_nLastUs;
        if (!m_bInReply || nPause >= kPieceJoinUs) m_current.reply.push_back({nPause, {}});
        m_current.reply.back().bytes.insert(m_current.reply.back().bytes.end(), event.bytes.begin(),
                                            event.bytes.end());
        m_bInReply = true;
        m_nLastUs = event.nTimeUs;
    }

    void Finish() {
        if (m_bInRequest && !m_current.request.empty()) Keep();
        m_current = RecordedExchange{};
        m_bInRequest = m_bInReply = false;
    }

  private:
    void Keep() {
        const auto it = m_index.find(m_current.request);
        if (it == m_index.end()) {
            m_current.nJournalLine = m_nFirstLine;
            m_index.emplace(m_current.request, m_c.exchanges.size());
            m_c.exchanges.push_back(std::move(m_current));
            return;
        }
        RecordedExchange& kept = m_c.exchanges[it->second];
        ++kept.nTimes;
        const auto sameBytes = [](const std::vector<RecordedReplyPiece>& a,
                                  const std::vector<RecordedReplyPiece>& b) {
            std::vector<uint8_t> x, y;
            for (const auto& p : a) x.insert(x.end(), p.bytes.begin(), p.bytes.end());
            for (const auto& p : b) y.insert(y.end(), p.bytes.begin(), p.bytes.end());
            return x == y;
        };
        if (!sameBytes(kept.reply, m_current.reply)) ++kept.nOtherReplies;
    }

    RecordedConversation& m_c;
    RecordedExchange m_current;
    std::map<std::vector<uint8_t>, size_t> m_index;
    bool m_bInRequest = false, m_bInReply = false;
    int64_t m_nLastUs = 0;
    int m_nFirstLine = 0;
};

// Ten characters' time at the port's rate and frame, at least kRequestPauseUs.
int64_t RequestPauseUs(const JournalOpenFields& open) {
    const double dBits = 1 + open.nDataBits + (open.cParity != 'N') + open.nStopHalves / 2.0;
    const auto nChars = static_cast<int64_t>(10 * dBits * 1e6 / std::max<uint32_t>(open.nRate, 1));
    return std::max(kRequestPauseUs, nChars);
}

std::string Hex(const uint8_t* p, size_t n) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (size_t i = 0; i < n; ++i) {
        out += kHex[p[i] >> 4];
        out += kHex[p[i] & 15];
    }
    return out;
}

// Up to n of the bytes from at, as "02 41 42".
std::string SpacedHex(const std::vector<uint8_t>& bytes, size_t at, size_t n) {
    std::string out;
    for (size_t i = at; i < bytes.size() && i < at + n; ++i) {
        if (i > at) out += ' ';
        out += Hex(&bytes[i], 1);
    }
    return out;
}

const char* ControlName(uint8_t b) {
    static constexpr const char* kNames[] = {"NUL", "SOH", "STX", "ETX", "EOT", "ENQ", "ACK", "BEL",
                                             "BS",  "HT",  "LF",  "VT",  "FF",  "CR",  "SO",  "SI",
                                             "DLE", "DC1", "DC2", "DC3", "DC4", "NAK", "SYN", "ETB",
                                             "CAN", "EM",  "SUB", "ESC", "FS",  "GS",  "RS",  "US"};
    return b < 0x20 ? kNames[b] : b == 0x7F ? "DEL" : nullptr;
}

// The request as text: printable ASCII in quotes, control bytes by name, the rest in hex.
std::string RequestText(const std::vector<uint8_t>& bytes) {
    std::string out;
    bool bInQuote = false;
    for (const uint8_t b : bytes) {
        const bool bPrintable = b >= 0x20 && b < 0x7F;
        if (bPrintable != bInQuote) {
            if (bInQuote) out += '"';
            if (!out.empty()) out += ' ';
            if (bPrintable) out += '"';
            bInQuote = bPrintable;
        } else if (!bPrintable && !out.empty()) {
            out += ' ';
        }
        if (bPrintable)
            out += static_cast<char>(b);
        else if (const char* name = ControlName(b))
            out += name;
        else
            out += "<" + Hex(&b, 1) + ">";
    }
    if (bInQuote) out += '"';
    return out;
}

// "REQ3_STX_AB_ETX": the number keeps it unique, the rest says what it is.
std::string LabelOf(size_t nIndex, const std::vector<uint8_t>& bytes) {
    std::string name = "REQ" + std::to_string(nIndex + 1);
    bool bWordOpen = false;
    for (const uint8_t b : bytes) {
        if (name.size() > 28) break;
        const bool bAlnum =
            (b >= '0' && b <= '9') || (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z');
        if (bAlnum) {
            if (!bWordOpen) name += '_';
            name += static_cast<char>(b >= 'a' && b <= 'z' ? b - 'a' + 'A' : b);
            bWordOpen = true;
        } else if (const char* control = ControlName(b)) {
            name += '_';
            name += control;
            bWordOpen = false;
        } else {
            bWordOpen = false;
        }
    }
    return name;
}

void Line(std::string& out, const std::string& text) {
    out += text;
    out += '\n';
}

std::string FrameLines(const JournalOpenFields& open) {
    std::string out;
    Line(out, "BAUD(" + std::to_string(open.nRate) + ")");
    Line(out, "DATA_BIT(" + std::to_string(open.nDataBits) + ")");
    // PARITY( has no space parity; a pseudo terminal has none anyway.
    Line(out, std::string("PARITY(") + (open.cParity == 'S' ? 'N' : open.cParity) + ")");
    Line(out, std::string("STOP_BIT(") +
                  (open.nStopHalves == 4   ? "2"
                   : open.nStopHalves == 3 ? "M"
                                           : "1") +
                  ")");
    return out;
}

// The wait for a request: one byte at a time, the buffer compared with the
// requests of its length as it grows.
std::string DispatchLoop(const RecordedConversation& c, const std::vector<std::string>& labels) {
    std::map<size_t, std::vector<size_t>> byLength;
    for (size_t i = 0; i < c.exchanges.size(); ++i)
        byLength[c.exchanges[i].request.size()].push_back(i);
    const size_t nLongest = byLength.rbegin()->first;
    std::string out;
    Line(out, ":WAIT");
    Line(out, "RBUFF_CLR(1)");
    Line(out, ":NEXT_BYTE");
    Line(out, "RECEZ(1)");
    for (const auto& [nLength, which] : byLength)
        Line(out, "IF_RECEBZ(" + std::to_string(nLength) + ", \"LEN_" + std::to_string(nLength) +
                      "\", \"\")");
    Line(out, "GOTO(\"NEXT_BYTE\")");
    for (const auto& [nLength, which] : byLength) {
        Line(out, "* " + std::to_string(nLength) + " バイトの要求");
        Line(out, ":LEN_" + std::to_string(nLength));
        for (const size_t i : which) {
            const std::vector<uint8_t>& request = c.exchanges[i].request;
            const std::string notThis = "NOT_" + labels[i];
            for (size_t at = 0; at < request.size(); at += kBytesPerLine) {
                const size_t n = std::min(kBytesPerLine, request.size() - at);
                const bool bLast = at + n == request.size();
                Line(out, "IF_RECEX(" + std::to_string(at + 1) + ", \"" +
                              Hex(request.data() + at, n) + "\", \"" + (bLast ? labels[i] : "") +
                              "\", \"" + notThis + "\")");
            }
            Line(out, ":" + notThis);
        }
        Line(out, nLength == nLongest ? "GOTO(\"UNKNOWN\")" : "GOTO(\"NEXT_BYTE\")");
    }
    Line(out, ":UNKNOWN");
    Line(out, "%記録にない要求です。受信したバイトを捨てて次の要求を待ちます");
    Line(out, "GOTO(\"WAIT\")");
    return out;
}

std::string Millis(int64_t nUs) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.1f ms", static_cast<double>(nUs) / 1000.0);
    return buf;
}

// The wait of a recorded pause: whole seconds by SLEEP(, the milliseconds
// left by an empty loop out of speed mode, where a statement takes 1 ms.
std::string PauseLines(int64_t nPauseUs) {
    std::string out;
    const int64_t nSeconds = nPauseUs / 1000000;
    if (nSeconds > 0)
        Line(out, "SLEEP(" + std::to_string(std::min<int64_t>(nSeconds, 30000)) + ")");
    // LOOP(, its LOOP_END and SPEED_ON take a millisecond each besides the turns.
    const int64_t nTurns = (nPauseUs % 1000000 + 500) / 1000 - kPauseLoopMs;
    if (nTurns > 0) {
        Line(out, "SPEED_OFF");
        Line(out, "LOOP(" + std::to_string(nTurns) + ")");
        Line(out, "LOOP_END");
        Line(out, "SPEED_ON");
    }
    return out;
}

std::string Answer(const RecordedExchange& e, size_t nIndex, const std::string& label) {
    std::string out;
    std::string text = RequestText(e.request);
    if (text.size() > kMostCommentText) text = text.substr(0, kMostCommentText) + " ...";
    Line(out, "* 要求 " + std::to_string(nIndex + 1) + ": " + text);
    for (size_t at = 0; at < e.request.size(); at += kHexPerComment)
        Line(out, "*   " + SpacedHex(e.request, at, kHexPerComment));
    Line(out, "*   (ジャーナル " + std::to_string(e.nJournalLine) + " 行目から、" +
                  std::to_string(e.nTimes) + " 回)");
    if (e.nOtherReplies)
        Line(out, "*   ほかに " + std::to_string(e.nOtherReplies) +
                      " 回は別の応答でした。ここでは最初の応答を返します");
    Line(out, ":" + label);
    if (e.reply.empty()) Line(out, "* 装置は応答しませんでした");
    for (const RecordedReplyPiece& piece : e.reply) {
        Line(out, "* 記録の間 " + Millis(piece.nPauseUs));
        out += PauseLines(piece.nPauseUs);
        for (size_t at = 0; at < piece.bytes.size(); at += kBytesPerLine) {
            const size_t n = std::min(kBytesPerLine, piece.bytes.size() - at);
            Line(out, "SENDX(\"" + Hex(piece.bytes.data() + at, n) + "\")");
        }
    }
    Line(out, "GOTO(\"WAIT\")");
    return out;
}

std::string ToCrLf(const std::string& text) {
    std::string out;
    out.reserve(text.size() + text.size() / 16);
    for (const char c : text) {
        if (c == '\n') out += '\r';
        out += c;
    }
    return out;
}

}  // namespace

int ReadRecordedConversation(const std::string& journalPath, RecordedConversation& c,
                             std::string& sError) {
    c = RecordedConversation{};
    // The first reading finds the equipment's port: COM2 of a tap, else the first opened.
    int nEquipment = 0;
    bool bTap = false;
    CCapturePorts ports;
    int err = ForEachJournalEvent(
        journalPath,
        [&](const JournalEvent& event) {
            if (event.nPort > 0) bTap = true;
            if (event.kind == JournalKind::Open && nEquipment == 0)
                nEquipment = ports.PortOf(event);
            return 0;
        },
        sError);
    if (err) return err;
    if (bTap) nEquipment = 2;
    if (nEquipment == 0) nEquipment = 1;

    CConversationReader reader(c);
    int64_t nPauseUs = RequestPauseUs(c.open);
    err = ForEachJournalEvent(
        journalPath,
        [&](const JournalEvent& event) {
            if (ports.PortOf(event) != nEquipment) return 0;
            ports.Apply(event);
            switch (event.kind) {
                case JournalKind::Open:
                    reader.Finish();
                    if (c.exchanges.empty()) c.open = ports.Port(nEquipment).open;
                    nPauseUs = RequestPauseUs(ports.Port(nEquipment).open);
                    break;
                case JournalKind::Close:
                    reader.Finish();
                    break;
                case JournalKind::Tx:
                    reader.Sent(event, nPauseUs);
                    break;
                case JournalKind::Rx:
                    reader.Received(event);
                    break;
                default:
                    break;
            }
            return 0;
        },
        sError);
    if (err) return err;
    reader.Finish();
    if (c.exchanges.empty()) {
        sError = journalPath + ": no request to answer: the journal has no bytes sent to COM" +
                 std::to_string(nEquipment);
        return EINVAL;
    }
    return 0;
}

std::string MakeSequenceText(const RecordedConversation& c, const std::string& journalName) {
    std::vector<std::string> labels;
    for (size_t i = 0; i < c.exchanges.size(); ++i)
        labels.push_back(LabelOf(i, c.exchanges[i].request));
    std::string out;
    Line(out, "* 記録 " + journalName + " の装置の代わり: 要求 " +
                  std::to_string(c.exchanges.size()) + " 種類に記録の応答を返す");
    Line(out, "* 要求は、応答の前の間 (ま) で区切ってあります。どの順に来てもかまいません");
    Line(out, "PORT(1)");
    out += FrameLines(c.open);
    Line(out, "OPEN");
    Line(out, "SPEED_ON");
    Line(out, "TIME_OUT(0)");
    out += DispatchLoop(c, labels);
    for (size_t i = 0; i < c.exchanges.size(); ++i) out += Answer(c.exchanges[i], i, labels[i]);
    Line(out, "END");
    return out;
}

int WriteSequenceFromJournal(const std::string& journalPath, const std::string& outPath,
                             std::string& sError) {
    RecordedConversation conversation;
    if (const int err = ReadRecordedConversation(journalPath, conversation, sError)) return err;
    const std::string name = journalPath.substr(journalPath.rfind('/') + 1);
    const std::string text = ToCrLf(cp932::FromUtf8(MakeSequenceText(conversation, name)));
    if (const int err = SaveFileWhole(outPath, text)) {
        sError = outPath + ": " + std::strerror(err);
        return err;
    }
    return 0;
}

}  // namespace pelnor
