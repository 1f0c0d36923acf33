// The session journal: every event on a port as one line of UTF-8 text,
//   2026-12-18T15:36:39.123456+09:00 TX 02 41 42 03
// local time with microseconds and its offset, a kind, then the kind's data.
// A journal of two ports open at once (a tap) names the port before the kind:
//   2026-12-18T15:36:39.123456+09:00 COM2 TX 02 41 42 03
// TX and RX carry upper-case hex bytes separated by single spaces; the other
// kinds carry text in which a backslash and control characters are written as
// "\\" and "\xNN", so that every event stays on one line. The format is defined
// here once: the writer, the reader, the replay device and the timeline read it.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace pelnor {

struct CommSettings;

enum class JournalKind { Tx, Rx, Open, Close, Lines, Error, Note };

// "TX", "RX", "OPEN", "CLOSE", "LINES", "ERROR", "NOTE".
std::string_view JournalKindName(JournalKind kind);
bool ParseJournalKind(std::string_view name, JournalKind& kind);

struct JournalEvent {
    int64_t nTimeUs = 0;        // microseconds since the epoch
    int32_t nUtcOffsetSec = 0;  // the local offset the time was written with
    JournalKind kind = JournalKind::Note;
    std::vector<uint8_t> bytes;  // TX and RX
    std::string sText;           // the other kinds, unescaped
    int nLine = 0;               // 1-based line of the journal file (reader only)
    // The port the line names before its kind ("COM2 TX ..."), 1 to 9; 0 for
    // a line of a single-port journal, which names none.
    int nPort = 0;
};

// "2026-12-18T15:36:39.123456+09:00" and back. Parsing accepts "Z" for +00:00.
std::string FormatJournalTime(int64_t nTimeUs, int32_t nUtcOffsetSec);
bool ParseJournalTime(std::string_view text, int64_t& nTimeUs, int32_t& nUtcOffsetSec);
// The local offset in force at that time.
int32_t LocalUtcOffset(int64_t nTimeUs);

// One event as a line without its line feed, and back. ParseJournalLine gives
// false with the reason in sWhy for a line that is not an event.
std::string FormatJournalLine(const JournalEvent& event);
bool ParseJournalLine(std::string_view line, JournalEvent& event, std::string& sWhy);

// What is wrong with a line that is not an event, for a reader that words it
// itself (the desktop program, in its own language).
enum class JournalFault {
    None,
    NoTimeStamp,
    NoKind,
    UnknownKind,
    BadHexBytes,
    BadEscape,
    TimeOutOfRange
};
struct JournalReadError {
    int nErrno = 0;  // the file could not be opened
    int nLine = 0;   // 1-based line that is not an event
    JournalFault fault = JournalFault::None;
};
bool ParseJournalLine(std::string_view line, JournalEvent& event, std::string& sWhy,
                      JournalFault& fault);

// The data of particular kinds.
// OPEN: "COM1 9600 8N1 cts=1 dsr=1 dtr=1 dsrsense=1 rts=1 xon=0 xoff=0 device=PATH",
// the device last since it may hold spaces. Frame: data bits, N O E M S, 1 1.5 2.
// portNotes, when not empty, go before the device: what the open did beyond
// the line settings ("latency=1ms rs485=driver").
std::string JournalOpenText(int nPort, const CommSettings& settings, std::string_view device,
                            std::string_view portNotes = {});
// The device= field of an OPEN text ("" without one).
std::string JournalOpenDevice(std::string_view openText);
// The n of the "COMn" an OPEN text begins with; 0 when it names no port.
int JournalOpenPort(std::string_view openText);
// The fields of an OPEN text that say how the line runs.
struct JournalOpenFields {
    int nPort = 0;
    uint32_t nRate = 9600;
    int nDataBits = 8;
    char cParity = 'N';        // N O E M S
    int nStopHalves = 2;       // stop bits in halves: 2 (1), 3 (1.5), 4 (2)
    int nDtr = -1, nRts = -1;  // dtr= and rts= (0, 1, 2 handshake), -1 when absent
    std::string sDevice;
};
// false when the text does not begin "COMn RATE FRAME".
bool ParseJournalOpen(std::string_view openText, JournalOpenFields& fields);
// LINES of the far end: "CTS=1 DSR=1 RI=0 DCD=0" from MS_ bits, and back.
// The sequence's own DTR and RTS switches are "DTR=0", "RTS=1".
std::string JournalLinesText(uint32_t dwModemStatus);
bool ParseJournalLines(std::string_view text, uint32_t& dwModemStatus);
// ERROR: the names of the CE_ bits, "FRAME OVERRUN", optionally followed by
// ": " and a description.
std::string JournalErrorText(uint32_t dwErrors, std::string_view description = {});
// NOTE of the sequence line that caused the sends after it: "line 12: SEND ..." (UTF-8).
std::string JournalSourceNote(int nLine, std::string_view sourceUtf8);
// NOTE of the sequence a run recorded, before its first event:
// "sequence: PATH sha256=HEX" (the path as given, UTF-8; the hash of the file's
// bytes as the run began). Read back: false for any other note.
std::string JournalSequenceNote(std::string_view pathUtf8, std::string_view sha256Hex);
bool ParseJournalSequenceNote(std::string_view text, std::string& pathUtf8, std::string& sha256Hex);

// The most of a journal file that is read: a day of a 9600-baud line busy in
// both directions is about 900 MB of journal.
constexpr size_t kMaxJournalBytes = size_t{1} << 30;

// Reads a journal one event at a time, so that memory does not grow with the
// file: visit is called with each event (its nLine set) and may stop the
// reading by returning non-zero, which is then returned. 0, or an errno value
// with sError naming the file and the reason (EISDIR, EINVAL: not a regular
// file; EFBIG: past kMaxJournalBytes); a line that is not an event (its time
// stamp before 1970 too) gives EINVAL with sError naming the file, the line
// and what is wrong. A last line without its line feed (a run killed while it
// wrote, its data perhaps cut short) is left out, whether it reads or not.
int ForEachJournalEvent(const std::string& path,
                        const std::function<int(const JournalEvent&)>& visit, std::string& sError);
int ForEachJournalEvent(const std::string& path,
                        const std::function<int(const JournalEvent&)>& visit, std::string& sError,
                        JournalReadError& where);

// Reads a whole journal, as ForEachJournalEvent.
int ReadJournal(const std::string& path, std::vector<JournalEvent>& events, std::string& sError);
int ReadJournal(const std::string& path, std::vector<JournalEvent>& events, std::string& sError,
                JournalReadError& where);

// Writes events as they happen. Record may be called from any thread; it only
// copies the event with its time. The events are formatted and go to the
// file at Flush, or on a writer thread of its own at HandOver (and at once
// when kFlushAt bytes of data wait), so a recorder hands each batch over at
// the cost of a wake-up. A failed write is kept: Error() stays
// non-zero and later events are dropped, so a caller that checks Error() never
// goes on with an incomplete journal for longer than one batch.
class CJournalWriter {
  public:
    static constexpr size_t kFlushAt = 64 * 1024;

    CJournalWriter() = default;
    ~CJournalWriter();
    CJournalWriter(const CJournalWriter&) = delete;
    CJournalWriter& operator=(const CJournalWriter&) = delete;

    // How Open treats a file that is there: a file the user named is
    // replaced; a name made up for each run never overwrites one, it becomes
    // "NAME-2.journal", "NAME-3.journal" ... instead (Path() tells which).
    enum class Existing { Replace, Keep };
    // Creates the file: 0 or an errno value.
    int Open(const std::string& path, Existing existing = Existing::Replace);
    bool IsOpen() const;
    const std::string& Path() const { return m_sPath; }

    // Sees every event as it is recorded, on the recording thread, with the
    // writer's lock held (so briefly), with the time the file gets too. With a
    // listener, events are taken even without a file: the live timeline of a
    // run that is not recorded.
    using Listener = std::function<void(const JournalEvent&)>;
    void SetListener(Listener listener);

    // nPort 0 writes the line of a single-port journal; 1 to 9 a line that
    // names its port, as a journal of two ports open at once (a tap) has.
    void RecordBytes(JournalKind kind, const uint8_t* pBytes, size_t n, int nPort = 0);
    void RecordText(JournalKind kind, std::string_view text, int nPort = 0);
    // An event that happened at nTimeUs (of Now()) but is recorded only once it
    // is known to have succeeded; nothing may be recorded in between.
    void RecordTextAt(JournalKind kind, std::string_view text, int64_t nTimeUs, int nPort = 0);
    // The clock events are stamped with: microseconds since the epoch.
    static int64_t Now();
    // A NOTE recorded right after the next OPEN (the sequence a run records):
    // the journal still begins with its OPEN.
    void NoteAfterNextOpen(std::string text);
    // Whether events wait to be written.
    bool HasPending();
    // Writes what is pending now: 0 or the errno value of a failed write.
    int Flush();
    // Has the writer thread write what is pending, at once, without waiting for it.
    void HandOver();
    int Error();
    // Called once, on the thread whose write failed, after Error() turned non-zero.
    void SetFailureHandler(std::function<void()> handler);
    // Writes the rest, syncs to disk and closes: 0 or an errno value.
    int Close();

  private:
    void Record(JournalKind kind, int nPort, const void* pData, size_t n, int64_t nTimeUs = -1);
    // Under m_mutex: one event to the listener and the pending text.
    bool Take(JournalKind kind, int nPort, int64_t nTimeUs, const void* pData, size_t n);
    void AppendPrefix(std::string& out, int64_t nTimeUs, int nPort, JournalKind kind);
    void FormatBatch(const std::string& raw, std::string& text);
    void WriteHandedOver();
    // Under m_mutex: hands an event to the listener.
    void Tell(JournalKind kind, int nPort, int64_t nTimeUs, const void* pData, size_t n);

    std::mutex m_mutex;       // the fields below but m_writer
    std::mutex m_writeMutex;  // keeps batches in their order
    std::condition_variable m_handedOver;
    std::thread m_writer;
    bool m_bHandedOver = false, m_bStop = false;
    int m_fd = -1;
    int m_nError = 0;
    std::string m_sPath;
    std::string m_pending;    // events not yet formatted (see AppendRaw)
    std::string m_afterOpen;  // the NOTE that follows the next OPEN
    std::function<void()> m_onFailure;
    Listener m_listener;
    int64_t m_nListenerSecond = INT64_MIN;  // the local offset of that second
    int32_t m_nListenerOffset = 0;
    // Under m_writeMutex: the text of the batch being written, and the
    // formatted time up to the seconds and the offset, kept per second.
    std::string m_text;
    int64_t m_nCachedSecond = INT64_MIN;
    std::string m_sCachedDate, m_sCachedOffset;
};

}  // namespace pelnor
