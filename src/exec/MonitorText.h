// The text of one data window (send-data, receive-data or log): CP932 lines
// joined by CR LF, at most 55,000 bytes, the oldest ten lines dropped when an
// entry would not fit. The engine writes it; a view mirrors it through the
// listener. Saving in the data-file format reads it from here.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace pelnor {

constexpr size_t kMonitorCapacity = 55000;

class IMonitorListener {
  public:
    virtual ~IMonitorListener() = default;
    // lineCp932 is one whole line without its CR LF.
    virtual void OnAppendLine(std::string_view lineCp932) = 0;
    virtual void OnRemoveHeadLines(int nLines) = 0;
    virtual void OnClear() = 0;
};

// One data window's text. Lines are kept without their CR LF; the size counts
// each line plus its CR LF, so it equals the byte count of the window's text.
class CMonitorText {
  public:
    explicit CMonitorText(size_t nCapacity = kMonitorCapacity);

    void SetListener(IMonitorListener* pListener) { m_pListener = pListener; }
    // Appends one whole line (no CR or LF inside); drops the ten oldest lines
    // as often as needed so that the line fits. A line is never cut. nTimeUs
    // (microseconds since the epoch, the journal's clock) links the first line
    // of an entry to the port events of the same moment; 0 for the lines after it.
    void AppendLine(std::string_view lineCp932, int64_t nTimeUs = 0);
    void Clear();

    size_t Size() const { return m_nSize; }  // bytes with CR LF per line
    int LineCount() const { return static_cast<int>(m_starts.size() - m_nHeadLine); }
    // 0 = oldest kept line; valid until the text next changes.
    std::string_view Line(int n) const;
    // The time the line was written with (0: none, a line inside an entry).
    int64_t TimeOfLine(int n) const;
    // The first line written at nTimeUs or later, at most nWithinUs after it; -1 when none.
    int FirstLineAtOrAfter(int64_t nTimeUs, int64_t nWithinUs) const;
    // The window's text: every line followed by CR LF (so its last line is empty).
    std::string Text() const;
    // The data-file form: trailing blanks cut, CR LF between lines, 0x1A at the end.
    std::string DataFileBytes() const;
    // Saves the data-file form whole (see SafeFile.h); false with errno set when it failed.
    bool SaveDataFile(const std::string& path) const;

  private:
    void DropHeadLines(int nLines);
    void Compact();

    // The kept lines lie one after another in m_bytes from m_nHeadByte on;
    // m_starts[m_nHeadLine + n] is where line n begins. What lies before the
    // heads has been dropped and is cut away once it outweighs the rest, so
    // that a line costs one copy and no allocation.
    size_t m_nCapacity;
    size_t m_nSize = 0;
    std::string m_bytes;
    std::vector<size_t> m_starts;
    std::vector<int64_t> m_times;  // beside m_starts: the time of each line
    size_t m_nHeadByte = 0;
    size_t m_nHeadLine = 0;
    IMonitorListener* m_pListener = nullptr;
};

struct TimeOfDay;

// One entry of a data window as the engine writes it: "HH:MM.SS [LINE] "
// then a dump of nCount bytes, five to a line, each named under the seven
// control characters pCtrl (see ByteNames.h); or, for nCount 0, the CP932
// text that pData points at (NUL-terminated).
void AppendMonitorEntry(CMonitorText& view, const TimeOfDay& time, int nLine, const uint8_t* pCtrl,
                        int nCount, const void* pData);

}  // namespace pelnor
