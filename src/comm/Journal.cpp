#include "comm/Journal.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <system_error>
#include <utility>

#include "comm/CommDlg.h"
#include "util/SafeFile.h"

namespace pelnor {

namespace {

// Indexed by the numeric value of JournalKind in both directions, so the order must match the
// enum: Tx is 0 and Note is 6. A new kind needs its name at the same position here.
constexpr std::string_view kKindNames[] = {"TX", "RX", "OPEN", "CLOSE", "LINES", "ERROR", "NOTE"};
constexpr char kHex[] = "0123456789ABCDEF";

// Rounds toward minus infinity where plain division rounds toward zero, so the remainder for a
// positive b is never negative. One microsecond before the epoch gives FloorDiv(-1, 1000000) = -1,
// which leaves 999999 microseconds within second -1; plain division would give second 0 and a
// fraction of -1.
int64_t FloorDiv(int64_t a, int64_t b) {
    return a / b - ((a % b != 0) && ((a < 0) != (b < 0)));
}

// Days since 1970-01-01 of a proleptic Gregorian date, and back.
int64_t DaysFromCivil(int64_t y, unsigned m, unsigned d) {
    // January and February count as the end of the previous year, so the leap day is the last day
    // of the year and needs no case of its own.
    y -= m <= 2;
    const int64_t era = FloorDiv(y, 400);
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    // Months run from March as 0 to February as 11, and (153 * month + 2) / 5 is the number of
    // days before that month. For 2026-12-18 the month is 9, so doy is 275 + 17 = 292, doe is 9490
    // + 6 - 0 + 292 = 9788, and the result is 5 * 146097 + 9788 - 719468 = 20805.
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

void CivilFromDays(int64_t z, int64_t& y, unsigned& m, unsigned& d) {
    z += 719468;
    const int64_t era = FloorDiv(z, 146097);
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    // The corrections take the leap days out before the division by 365, so the last day of a leap
    // year does not spill into the next one. Day 20805 gives doe 9788, then yoe = (9788 - 6) / 365
    // = 26 and doy = 292.
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    d = doy - (153 * mp + 2) / 5 + 1;
    m = mp < 10 ? mp + 3 : mp - 9;
    y = static_cast<int64_t>(yoe) + era * 400 + (m <= 2);
}

// "2026-12-18T15:36:39" of the local seconds given.
std::string FormatDateTime(int64_t nLocalSeconds) {
    const int64_t days = FloorDiv(nLocalSeconds, 86400);
    const int64_t secs = nLocalSeconds - days * 86400;
    int64_t y;
    unsigned m, d;
    CivilFromDays(days, y, m, d);
    char buf[40];
    std::snprintf(buf, sizeof buf, "%04lld-%02u-%02uT%02d:%02d:%02d", static_cast<long long>(y), m,
                  d, static_cast<int>(secs / 3600), static_cast<int>(secs / 60 % 60),
                  static_cast<int>(secs % 60));
    return buf;
}

std::string FormatOffset(int32_t nOffsetSec) {
    // The sign is taken off first because an offset of less than an hour would lose it in the hour
    // figure: -1800 is written -00:30.
    const char sign = nOffsetSec < 0 ? '-' : '+';
    const int32_t a = nOffsetSec < 0 ? -nOffsetSec : nOffsetSec;
    char buf[16];
    std::snprintf(buf, sizeof buf, "%c%02d:%02d", sign, a / 3600, a / 60 % 60);
    return buf;
}

void AppendMicros(std::string& out, int64_t nMicros) {
    char buf[8];
    std::snprintf(buf, sizeof buf, ".%06d", static_cast<int>(nMicros));
    out += buf;
}

// " XX" of every byte value, for formatting a block at memory speed.
struct HexTable {
    char text[256][3];
    HexTable() {
        for (int i = 0; i < 256; ++i) {
            text[i][0] = ' ';
            text[i][1] = kHex[i >> 4];
            text[i][2] = kHex[i & 15];
        }
    }
};

void AppendHex(std::string& out, const uint8_t* p, size_t n) {
    // Built once on first use, with the language keeping two threads from building it together.
    // Every byte brings its own leading space, so callers put no separator after the kind and an
    // empty block adds nothing.
    static const HexTable table;
    const size_t at = out.size();
    out.resize(at + 3 * n);
    char* dst = out.data() + at;
    for (size_t i = 0; i < n; ++i, dst += 3) std::memcpy(dst, table.text[p[i]], 3);
}

void AppendEscaped(std::string& out, std::string_view text) {
    // The bytes must be unsigned: as signed char, UTF-8 bytes from 0x80 up would be negative, pass
    // the test below 0x20 and be escaped. A backslash is doubled so that Unescape can tell it from
    // the start of an escape.
    for (unsigned char c : text) {
        if (c == '\\') {
            out += "\\\\";
        } else if (c < 0x20 || c == 0x7F) {
            out += "\\x";
            out += kHex[c >> 4];
            out += kHex[c & 15];
        } else {
            out += static_cast<char>(c);
        }
    }
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

bool Unescape(std::string_view text, std::string& out) {
    out.clear();
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\') {
            out += text[i];
        } else if (i + 1 < text.size() && text[i + 1] == '\\') {
            out += '\\';
            ++i;
        } else if (i + 3 < text.size() && text[i + 1] == 'x' && HexDigit(text[i + 2]) >= 0 &&
                   HexDigit(text[i + 3]) >= 0) {
            out += static_cast<char>(HexDigit(text[i + 2]) * 16 + HexDigit(text[i + 3]));
            i += 3;
        } else {
            return false;
        }
    }
    return true;
}

// Wants two digits per byte and exactly one space between bytes: "02 41" gives two bytes, while
// "0241" and a trailing space fail. Empty text is a valid block of no bytes.
bool ParseHexBytes(std::string_view text, std::vector<uint8_t>& bytes) {
    bytes.clear();
    size_t i = 0;
    while (i < text.size()) {
        if (i + 2 > text.size()) return false;
        const int hi = HexDigit(text[i]), lo = HexDigit(text[i + 1]);
        if (hi < 0 || lo < 0) return false;
        bytes.push_back(static_cast<uint8_t>(hi * 16 + lo));
        i += 2;
        if (i == text.size()) break;
        if (text[i] != ' ' || i + 1 == text.size()) return false;
        ++i;
    }
    return true;
}

bool TakeNumber(std::string_view text, size_t& i, size_t nDigits, int64_t& value) {
    if (i + nDigits > text.size()) return false;
    value = 0;
    for (size_t k = 0; k < nDigits; ++k) {
        const char c = text[i + k];
        if (c < '0' || c > '9') return false;
        value = value * 10 + (c - '0');
    }
    i += nDigits;
    return true;
}

bool TakeChar(std::string_view text, size_t& i, char c) {
    if (i >= text.size() || text[i] != c) return false;
    ++i;
    return true;
}

int64_t NowMicros() {
    using namespace std::chrono;
    return duration_cast<microseconds>(system_clock::now().time_since_epoch()).count();
}

}  // namespace

std::string_view JournalKindName(JournalKind kind) {
    return kKindNames[static_cast<int>(kind)];
}

bool ParseJournalKind(std::string_view name, JournalKind& kind) {
    for (size_t i = 0; i < std::size(kKindNames); ++i) {
        if (kKindNames[i] == name) {
            kind = static_cast<JournalKind>(i);
            return true;
        }
    }
    return false;
}

int32_t LocalUtcOffset(int64_t nTimeUs) {
    const time_t t = static_cast<time_t>(FloorDiv(nTimeUs, 1000000));
    struct tm local {};
    if (!localtime_r(&t, &local)) return 0;
    return static_cast<int32_t>(local.tm_gmtoff);
}

std::string FormatJournalTime(int64_t nTimeUs, int32_t nUtcOffsetSec) {
    const int64_t seconds = FloorDiv(nTimeUs, 1000000);
    std::string out = FormatDateTime(seconds + nUtcOffsetSec);
    AppendMicros(out, nTimeUs - seconds * 1000000);
    out += FormatOffset(nUtcOffsetSec);
    return out;
}

bool ParseJournalTime(std::string_view text, int64_t& nTimeUs, int32_t& nUtcOffsetSec) {
    size_t i = 0;
    int64_t y, mo, d, h, mi, s;
    if (!TakeNumber(text, i, 4, y) || !TakeChar(text, i, '-') || !TakeNumber(text, i, 2, mo) ||
        !TakeChar(text, i, '-') || !TakeNumber(text, i, 2, d) || !TakeChar(text, i, 'T') ||
        !TakeNumber(text, i, 2, h) || !TakeChar(text, i, ':') || !TakeNumber(text, i, 2, mi) ||
        !TakeChar(text, i, ':') || !TakeNumber(text, i, 2, s))
        return false;
    if (mo < 1 || mo > 12 || d < 1 || d > 31 || h > 23 || mi > 59 || s > 60) return false;
    int64_t micros = 0;
    if (TakeChar(text, i, '.')) {
        int64_t scale = 100000;
        size_t nDigits = 0;
        while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
            micros += (text[i] - '0') * scale;
            scale /= 10;
            ++i;
            ++nDigits;
        }
        if (nDigits == 0) return false;
    }
    int64_t offset = 0;
    if (TakeChar(text, i, 'Z')) {
        offset = 0;
    } else {
        if (i >= text.size() || (text[i] != '+' && text[i] != '-')) return false;
        const int sign = text[i++] == '-' ? -1 : 1;
        int64_t oh, om;
        if (!TakeNumber(text, i, 2, oh) || !TakeChar(text, i, ':') || !TakeNumber(text, i, 2, om) ||
            oh > 23 || om > 59)
            return false;
        offset = sign * (oh * 3600 + om * 60);
    }
    if (i != text.size()) return false;
    const int64_t local =
        DaysFromCivil(y, static_cast<unsigned>(mo), static_cast<unsigned>(d)) * 86400 + h * 3600 +
        mi * 60 + s;
    nTimeUs = (local - offset) * 1000000 + micros;
    nUtcOffsetSec = static_cast<int32_t>(offset);
    return true;
}

std::string FormatJournalLine(const JournalEvent& event) {
    std::string out = FormatJournalTime(event.nTimeUs, event.nUtcOffsetSec);
    out += ' ';
    if (event.nPort > 0) {
        out += "COM";
        out += std::to_string(event.nPort);
        out += ' ';
    }
    out += JournalKindName(event.kind);
    if (event.kind == JournalKind::Tx || event.kind == JournalKind::Rx) {
        AppendHex(out, event.bytes.data(), event.bytes.size());
    } else if (!event.sText.empty()) {
        out += ' ';
        AppendEscaped(out, event.sText);
    }
    return out;
}

bool ParseJournalLine(std::string_view line, JournalEvent& event, std::string& sWhy) {
    JournalFault fault = JournalFault::None;
    return ParseJournalLine(line, event, sWhy, fault);
}

bool ParseJournalLine(std::string_view line, JournalEvent& event, std::string& sWhy,
                      JournalFault& fault) {
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    const size_t timeEnd = line.find(' ');
    if (!ParseJournalTime(line.substr(0, timeEnd), event.nTimeUs, event.nUtcOffsetSec)) {
        sWhy = "no time stamp";
        fault = JournalFault::NoTimeStamp;
        return false;
    }
    // Before 1970 no recording was made, and a stamp after 9999 (in UTC or as
    // written) would not be written back in four digits; within these bounds
    // every difference of two stamps fits in microseconds.
    static const int64_t kEndOf9999Us = DaysFromCivil(10000, 1, 1) * 86400 * int64_t{1000000};
    if (event.nTimeUs < 0) {
        sWhy = "time stamp before 1970";
        fault = JournalFault::TimeOutOfRange;
        return false;
    }
    if (event.nTimeUs >= kEndOf9999Us ||
        event.nTimeUs + int64_t{event.nUtcOffsetSec} * 1000000 >= kEndOf9999Us) {
        sWhy = "time stamp after 9999";
        fault = JournalFault::TimeOutOfRange;
        return false;
    }
    if (timeEnd == std::string_view::npos) {
        sWhy = "no kind";
        fault = JournalFault::NoKind;
        return false;
    }
    size_t kindStart = timeEnd + 1;
    size_t kindEnd = line.find(' ', kindStart);
    std::string_view kind = line.substr(kindStart, kindEnd - kindStart);
    event.nPort = 0;
    if (kind.size() == 4 && kind.substr(0, 3) == "COM" && kind[3] >= '1' && kind[3] <= '9') {
        event.nPort = kind[3] - '0';
        if (kindEnd == std::string_view::npos) {
            sWhy = "no kind";
            fault = JournalFault::NoKind;
            return false;
        }
        kindStart = kindEnd + 1;
        kindEnd = line.find(' ', kindStart);
        kind = line.substr(kindStart, kindEnd - kindStart);
    }
    if (!ParseJournalKind(kind, event.kind)) {
        sWhy = "unknown kind \"" + std::string(kind) + "\"";
        fault = JournalFault::UnknownKind;
        return false;
    }
    const std::string_view data =
        kindEnd == std::string_view::npos ? std::string_view{} : line.substr(kindEnd + 1);
    event.bytes.clear();
    event.sText.clear();
    if (event.kind == JournalKind::Tx || event.kind == JournalKind::Rx) {
        if (!ParseHexBytes(data, event.bytes)) {
            sWhy = "bad hex bytes";
            fault = JournalFault::BadHexBytes;
            return false;
        }
    } else if (!Unescape(data, event.sText)) {
        sWhy = "bad escape";
        fault = JournalFault::BadEscape;
        return false;
    }
    return true;
}

std::string JournalOpenText(int nPort, const CommSettings& dcb, std::string_view device,
                            std::string_view portNotes) {
    static constexpr char kParity[] = "NOEMS";
    static constexpr const char* kStop[] = {"1", "1.5", "2"};
    char buf[160];
    std::snprintf(
        buf, sizeof buf, "COM%d %u %u%c%s cts=%u dsr=%u dtr=%u dsrsense=%u rts=%u xon=%u xoff=%u ",
        nPort, dcb.BaudRate, dcb.ByteSize, dcb.Parity < 5 ? kParity[dcb.Parity] : '?',
        dcb.StopBits < 3 ? kStop[dcb.StopBits] : "?", unsigned{dcb.fOutxCtsFlow},
        unsigned{dcb.fOutxDsrFlow}, unsigned{dcb.fDtrControl}, unsigned{dcb.fDsrSensitivity},
        unsigned{dcb.fRtsControl}, unsigned{dcb.fOutX}, unsigned{dcb.fInX});
    std::string text(buf);
    if (!portNotes.empty()) text.append(portNotes).append(" ");
    return text.append("device=").append(device);
}

std::string JournalOpenDevice(std::string_view openText) {
    const size_t at = openText.find(" device=");
    return at == std::string_view::npos ? std::string() : std::string(openText.substr(at + 8));
}

int JournalOpenPort(std::string_view openText) {
    const std::string_view name = openText.substr(0, openText.find(' '));
    if (!name.starts_with("COM")) return 0;
    const char* const pEnd = name.data() + name.size();
    int nPort = 0;
    const auto [pStop, err] = std::from_chars(name.data() + 3, pEnd, nPort);
    return err == std::errc{} && pStop == pEnd && nPort > 0 ? nPort : 0;
}

namespace {

// The number after "name" in text ("dtr=1"), or -1.
int OpenFieldValue(std::string_view text, std::string_view name) {
    size_t at = 0;
    while ((at = text.find(name, at)) != std::string_view::npos) {
        if (at == 0 || text[at - 1] == ' ') break;
        ++at;
    }
    if (at == std::string_view::npos) return -1;
    int value = -1;
    const char* p = text.data() + at + name.size();
    std::from_chars(p, text.data() + text.size(), value);
    return value;
}

}  // namespace

bool ParseJournalOpen(std::string_view text, JournalOpenFields& f) {
    f = JournalOpenFields{};
    f.nPort = JournalOpenPort(text);
    const size_t rateAt = text.find(' ');
    if (f.nPort == 0 || rateAt == std::string_view::npos) return false;
    const size_t frameAt = text.find(' ', rateAt + 1);
    if (frameAt == std::string_view::npos) return false;
    const char* pRate = text.data() + rateAt + 1;
    const auto [pStop, err] = std::from_chars(pRate, text.data() + frameAt, f.nRate);
    if (err != std::errc{} || pStop != text.data() + frameAt || f.nRate == 0) return false;
    const std::string_view frame =
        text.substr(frameAt + 1, text.find(' ', frameAt + 1) - frameAt - 1);
    if (frame.size() < 3 || frame[0] < '5' || frame[0] > '8' ||
        std::string_view("NOEMS").find(frame[1]) == std::string_view::npos)
        return false;
    f.nDataBits = frame[0] - '0';
    f.cParity = frame[1];
    const std::string_view stop = frame.substr(2);
    if (stop == "1")
        f.nStopHalves = 2;
    else if (stop == "1.5")
        f.nStopHalves = 3;
    else if (stop == "2")
        f.nStopHalves = 4;
    else
        return false;
    const std::string_view fields = text.substr(0, text.find(" device="));
    f.nDtr = OpenFieldValue(fields, "dtr=");
    f.nRts = OpenFieldValue(fields, "rts=");
    f.sDevice = JournalOpenDevice(text);
    return true;
}

std::string JournalLinesText(uint32_t ms) {
    std::string out = "CTS=";
    out += (ms & MS_CTS_ON) ? '1' : '0';
    out += " DSR=";
    out += (ms & MS_DSR_ON) ? '1' : '0';
    out += " RI=";
    out += (ms & MS_RING_ON) ? '1' : '0';
    out += " DCD=";
    out += (ms & MS_RLSD_ON) ? '1' : '0';
    return out;
}

bool ParseJournalLines(std::string_view text, uint32_t& ms) {
    static constexpr std::pair<std::string_view, uint32_t> kLines[] = {
        {"CTS=", MS_CTS_ON}, {"DSR=", MS_DSR_ON}, {"RI=", MS_RING_ON}, {"DCD=", MS_RLSD_ON}};
    ms = 0;
    bool bAny = false;
    size_t i = 0;
    while (i < text.size()) {
        size_t end = text.find(' ', i);
        if (end == std::string_view::npos) end = text.size();
        const std::string_view field = text.substr(i, end - i);
        for (const auto& [name, bit] : kLines) {
            // A field must be the name plus one character. Others, such as DTR=0, are skipped
            // without failing, and a text of nothing but those returns false because bAny stays
            // false. "CTS=1 DSR=0" leaves just MS_CTS_ON set.
            if (field.size() == name.size() + 1 && field.substr(0, name.size()) == name) {
                if (field.back() != '0' && field.back() != '1') return false;
                if (field.back() == '1') ms |= bit;
                bAny = true;
            }
        }
        i = end + 1;
    }
    return bAny;
}

std::string JournalErrorText(uint32_t dwErrors, std::string_view description) {
    static constexpr std::pair<uint32_t, std::string_view> kNames[] = {
        {CE_RXOVER, "RXOVER"}, {CE_OVERRUN, "OVERRUN"}, {CE_RXPARITY, "PARITY"},
        {CE_FRAME, "FRAME"},   {CE_BREAK, "BREAK"},     {CE_TXFULL, "TXFULL"},
        {CE_IOE, "IOE"},       {CE_MODE, "MODE"}};
    std::string out;
    for (const auto& [bit, name] : kNames) {
        if (!(dwErrors & bit)) continue;
        if (!out.empty()) out += ' ';
        out += name;
    }
    if (!description.empty()) {
        out += ": ";
        out += description;
    }
    return out;
}

std::string JournalSourceNote(int nLine, std::string_view sourceUtf8) {
    return "line " + std::to_string(nLine) + ": " + std::string(sourceUtf8);
}

namespace {
constexpr std::string_view kSequenceNote = "sequence: ";
constexpr std::string_view kSha256Field = " sha256=";
}  // namespace

std::string JournalSequenceNote(std::string_view pathUtf8, std::string_view sha256Hex) {
    return std::string(kSequenceNote) + std::string(pathUtf8) + std::string(kSha256Field) +
           std::string(sha256Hex);
}

// The hash is the last field, so that the path may hold spaces.
bool ParseJournalSequenceNote(std::string_view text, std::string& pathUtf8,
                              std::string& sha256Hex) {
    if (text.substr(0, kSequenceNote.size()) != kSequenceNote) return false;
    const size_t at = text.rfind(kSha256Field);
    if (at == std::string_view::npos || at < kSequenceNote.size()) return false;
    pathUtf8 = std::string(text.substr(kSequenceNote.size(), at - kSequenceNote.size()));
    sha256Hex = std::string(text.substr(at + kSha256Field.size()));
    return !pathUtf8.empty();
}

CJournalWriter::~CJournalWriter() {
    // Ends the writer thread, since destroying a std::thread that is still joinable terminates the
    // program. The result is lost here, so a caller that needs it must call Close itself.
    Close();
}

namespace {

// "DIR/NAME.EXT" as "DIR/NAME-N.EXT" (N from 2).
std::string NumberedPath(const std::string& path, int n) {
    const size_t slash = path.rfind('/');
    // Dots in a directory name or at the start of the file name do not count as an extension:
    // run.journal becomes run-2.journal, but /a.b/run becomes /a.b/run-2 and /a/.run becomes
    // /a/.run-2.
    size_t dot = path.rfind('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash) ||
        dot == (slash == std::string::npos ? 0 : slash + 1))
        dot = path.size();
    return path.substr(0, dot) + "-" + std::to_string(n) + path.substr(dot);
}

// The file created without overwriting one: fd or -1 with errno.
int CreateNew(const std::string& path, std::string& created) {
    constexpr int kMostNumbers = 10000;
    for (int n = 1; n <= kMostNumbers; ++n) {
        created = n == 1 ? path : NumberedPath(path, n);
        // O_EXCL makes the check and the creation one step, so two programs starting together
        // cannot both create the same name. Only EEXIST leads on to the next number; other errors
        // end the search.
        const int fd = ::open(created.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    return -1;  // errno EEXIST
}

}  // namespace

int CJournalWriter::Open(const std::string& path, Existing existing) {
    Close();
    std::string created = path;
    const int fd = existing == Existing::Keep
                       ? CreateNew(path, created)
                       : OpenOutputFile(path);  // the link rules of util/SafeFile
    if (fd < 0) return errno;
    {
        std::lock_guard lock(m_mutex);
        m_fd = fd;
        m_sPath = created;
        m_nError = 0;
        m_pending.clear();
        m_bHandedOver = m_bStop = false;
    }
    try {
        m_writer = std::thread([this] { WriteHandedOver(); });
    } catch (const std::system_error&) {
        // Without the thread every hand-over is written at once.
    }
    return 0;
}

bool CJournalWriter::IsOpen() const {
    return m_fd >= 0;
}

namespace {

// A recorded event waits as its time, its kind and its data unformatted, so
// that the recorder's thread only copies; Flush formats.
struct RawHeader {
    int64_t nTimeUs;
    uint32_t nSize;
    uint8_t kind;
    uint8_t port;  // 0: a single-port journal's line, which names no port
};
constexpr size_t kRawHeaderSize = sizeof(int64_t) + sizeof(uint32_t) + 2;

void AppendRaw(std::string& raw, JournalKind kind, int nPort, int64_t nTimeUs, const void* pData,
               size_t n) {
    const RawHeader h{nTimeUs, static_cast<uint32_t>(n), static_cast<uint8_t>(kind),
                      static_cast<uint8_t>(nPort)};
    const size_t at = raw.size();
    raw.resize(at + kRawHeaderSize + n);
    char* dst = raw.data() + at;
    std::memcpy(dst, &h.nTimeUs, sizeof h.nTimeUs);
    std::memcpy(dst + 8, &h.nSize, sizeof h.nSize);
    dst[12] = static_cast<char>(h.kind);
    dst[13] = static_cast<char>(h.port);
    if (n) std::memcpy(dst + kRawHeaderSize, pData, n);
}

}  // namespace

void CJournalWriter::AppendPrefix(std::string& out, int64_t nTimeUs, int nPort, JournalKind kind) {
    const int64_t second = FloorDiv(nTimeUs, 1000000);
    if (second != m_nCachedSecond) {
        const int32_t offset = LocalUtcOffset(nTimeUs);
        m_sCachedDate = FormatDateTime(second + offset);
        m_sCachedOffset = FormatOffset(offset);
        m_nCachedSecond = second;
    }
    out += m_sCachedDate;
    AppendMicros(out, nTimeUs - second * 1000000);
    out += m_sCachedOffset;
    out += ' ';
    if (nPort > 0) {
        out += "COM";
        out += static_cast<char>('0' + nPort);
        out += ' ';
    }
    out += JournalKindName(kind);
}

// The lines of a batch of raw events.
void CJournalWriter::FormatBatch(const std::string& raw, std::string& text) {
    text.clear();
    size_t at = 0;
    while (at + kRawHeaderSize <= raw.size()) {
        RawHeader h{};
        std::memcpy(&h.nTimeUs, raw.data() + at, sizeof h.nTimeUs);
        std::memcpy(&h.nSize, raw.data() + at + 8, sizeof h.nSize);
        h.kind = static_cast<uint8_t>(raw[at + 12]);
        h.port = static_cast<uint8_t>(raw[at + 13]);
        const char* pData = raw.data() + at + kRawHeaderSize;
        const auto kind = static_cast<JournalKind>(h.kind);
        AppendPrefix(text, h.nTimeUs, h.port, kind);
        if (kind == JournalKind::Tx || kind == JournalKind::Rx) {
            AppendHex(text, reinterpret_cast<const uint8_t*>(pData), h.nSize);
        } else if (h.nSize) {
            text += ' ';
            AppendEscaped(text, std::string_view(pData, h.nSize));
        }
        text += '\n';
        at += kRawHeaderSize + h.nSize;
    }
}

void CJournalWriter::SetListener(Listener listener) {
    // The listener runs under this same lock, so once this returns the old one is no longer
    // running. For the same reason a listener must not call the writer's locking methods: the
    // mutex is not recursive.
    std::lock_guard lock(m_mutex);
    m_listener = std::move(listener);
}

void CJournalWriter::Tell(JournalKind kind, int nPort, int64_t nTimeUs, const void* pData,
                          size_t n) {
    JournalEvent event;
    event.nPort = nPort;
    event.nTimeUs = nTimeUs;
    if (const int64_t second = FloorDiv(nTimeUs, 1000000); second != m_nListenerSecond) {
        m_nListenerOffset = LocalUtcOffset(nTimeUs);
        m_nListenerSecond = second;
    }
    event.nUtcOffsetSec = m_nListenerOffset;
    event.kind = kind;
    const auto* p = static_cast<const char*>(pData);
    if (kind == JournalKind::Tx || kind == JournalKind::Rx)
        event.bytes.assign(p, p + n);
    else
        event.sText.assign(p, n);
    m_listener(event);
}

void CJournalWriter::Record(JournalKind kind, int nPort, const void* pData, size_t n,
                            int64_t nTimeUs) {
    // A port is one digit on the line; anything else would not read back.
    if (nPort < 0 || nPort > 9) nPort = 0;
    {
        std::lock_guard lock(m_mutex);
        if ((m_fd < 0 && !m_listener) || m_nError) return;
        const int64_t now = nTimeUs >= 0 ? nTimeUs : NowMicros();
        bool bFull = Take(kind, nPort, now, pData, n);
        if (kind == JournalKind::Open && !m_afterOpen.empty()) {
            const std::string note = std::exchange(m_afterOpen, {});
            bFull = Take(JournalKind::Note, nPort, now, note.data(), note.size());
        }
        if (!bFull) return;
    }
    HandOver();
}

bool CJournalWriter::Take(JournalKind kind, int nPort, int64_t nTimeUs, const void* pData,
                          size_t n) {
    if (m_listener) Tell(kind, nPort, nTimeUs, pData, n);
    if (m_fd < 0) return false;
    AppendRaw(m_pending, kind, nPort, nTimeUs, pData, n);
    return m_pending.size() >= kFlushAt;
}

void CJournalWriter::NoteAfterNextOpen(std::string text) {
    std::lock_guard lock(m_mutex);
    m_afterOpen = std::move(text);
}

void CJournalWriter::RecordBytes(JournalKind kind, const uint8_t* pBytes, size_t n, int nPort) {
    Record(kind, nPort, pBytes, n);
}

void CJournalWriter::RecordText(JournalKind kind, std::string_view text, int nPort) {
    Record(kind, nPort, text.data(), text.size());
}

void CJournalWriter::RecordTextAt(JournalKind kind, std::string_view text, int64_t nTimeUs,
                                  int nPort) {
    Record(kind, nPort, text.data(), text.size(), nTimeUs);
}

int64_t CJournalWriter::Now() {
    return NowMicros();
}

bool CJournalWriter::HasPending() {
    std::lock_guard lock(m_mutex);
    // False does not mean the data is on file: a batch that Flush has taken may still be on its
    // way.
    return !m_pending.empty();
}

// Takes what is pending and writes it, in the order taken: the write lock is
// held from the taking to the end of the write.
int CJournalWriter::Flush() {
    std::lock_guard writeLock(m_writeMutex);
    std::string batch;
    int fd = -1;
    {
        std::lock_guard lock(m_mutex);
        if (m_fd < 0 || m_nError) return m_nError;
        batch.swap(m_pending);
        m_bHandedOver = false;
        fd = m_fd;
    }
    FormatBatch(batch, m_text);
    batch.swap(m_text);
    const int err = WriteAllTo(fd, batch);  // a pipe that would block is waited for
    std::function<void()> onFailure;
    {
        std::lock_guard lock(m_mutex);
        if (!err || m_nError) return m_nError;
        m_nError = err;
        onFailure = m_onFailure;
    }
    if (onFailure) onFailure();
    return err;
}

void CJournalWriter::SetFailureHandler(std::function<void()> handler) {
    std::lock_guard lock(m_mutex);
    m_onFailure = std::move(handler);
}

void CJournalWriter::HandOver() {
    {
        std::lock_guard lock(m_mutex);
        if (m_fd < 0 || m_nError || m_pending.empty()) return;
        // A writer that falls far behind holds the recorder up rather than let memory grow.
        if (m_writer.joinable() && m_pending.size() < 16 * kFlushAt) {
            m_bHandedOver = true;
            m_handedOver.notify_one();
            return;
        }
    }
    Flush();
}

void CJournalWriter::WriteHandedOver() {
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_handedOver.wait(lock, [this] { return m_bStop || m_bHandedOver; });
        if (m_bStop) return;
        // Flush locks m_mutex itself, so holding it here would deadlock.
        lock.unlock();
        Flush();
        lock.lock();
    }
}

int CJournalWriter::Error() {
    std::lock_guard lock(m_mutex);
    return m_nError;
}

int CJournalWriter::Close() {
    if (m_writer.joinable()) {
        {
            std::lock_guard lock(m_mutex);
            m_bStop = true;
        }
        m_handedOver.notify_one();
        m_writer.join();
    }
    if (m_fd < 0) return m_nError;
    Flush();
    std::lock_guard lock(m_mutex);
    // The order matters: the thread has ended and the rest is written before the sync, and the
    // descriptor is closed last. EINVAL from fsync is ignored because a target such as a pipe
    // cannot be synced. An earlier error is kept over a later one.
    if (::fsync(m_fd) != 0 && !m_nError && errno != EINVAL) m_nError = errno;
    if (::close(m_fd) != 0 && !m_nError) m_nError = errno;
    m_fd = -1;
    return m_nError;
}

}  // namespace pelnor
