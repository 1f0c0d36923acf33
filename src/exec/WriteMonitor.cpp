// Monitor output: time-stamped text lines and byte dumps in the data windows.
#include <algorithm>
#include <chrono>
#include <cstring>

#include "exec/ByteNames.h"
#include "exec/EntryHead.h"
#include "exec/SeqEngine.h"

namespace pelnor {

namespace {

constexpr int kBytesPerLine = 5;
constexpr int kPrefixLen = kEntryHeadLength;  // "HH:MM.SS [nnnnn] "
const char kHex[] = "0123456789ABCDEF";

constexpr int kSepLen = 3;   // the blanks between two entries
constexpr int kNameLen = 9;  // "0x%02X" and the five-column name
constexpr int kEntryLen = kSepLen + kNameLen;

// Every byte's entry under one set of control characters, the separator in
// front, rebuilt only when a control character changed since the last dump.
class CByteNames {
  public:
    using Table = char[256][kEntryLen];
    const Table& For(const uint8_t* pCtrl) {
        if (!m_bBuilt || std::memcmp(m_ctrl, pCtrl, sizeof m_ctrl) != 0) Build(pCtrl);
        return m_entry;
    }

  private:
    void Build(const uint8_t* pCtrl) {
        for (int n = 0; n < 256; ++n) {
            std::memset(m_entry[n], ' ', kSepLen);
            char* p = m_entry[n] + kSepLen;
            const uint8_t b = static_cast<uint8_t>(n);
            p[0] = '0';
            p[1] = 'x';
            p[2] = kHex[b >> 4];
            p[3] = kHex[b & 15];
            if (const std::string_view name = DumpByteName(b, pCtrl); !name.empty()) {
                p[4] = '(';
                std::memcpy(p + 5, name.data(), 3);
                p[8] = ')';
            } else if (DumpShowsAsText(b)) {
                p[4] = '(';
                p[5] = static_cast<char>(b);
                std::memcpy(p + 6, ")  ", 3);
            } else {
                std::memcpy(p + 4, "(---)", 5);
            }
        }
        std::memcpy(m_ctrl, pCtrl, sizeof m_ctrl);
        m_bBuilt = true;
    }

    char m_entry[256][kEntryLen] = {};
    uint8_t m_ctrl[7] = {};
    bool m_bBuilt = false;
};

// Writes the entries of nBytes (1 to 5) bytes behind the prefix; the length
// of the line. A full line is copies of a fixed size.
int FormatEntries(char* pLine, const CByteNames::Table& entries, const uint8_t* pBytes,
                  int nBytes) {
    char* p = pLine + kPrefixLen;
    std::memcpy(p, entries[pBytes[0]] + kSepLen, kNameLen);
    p += kNameLen;
    if (nBytes == kBytesPerLine) {
        for (int i = 1; i < kBytesPerLine; ++i, p += kEntryLen)
            std::memcpy(p, entries[pBytes[i]], kEntryLen);
    } else {
        for (int i = 1; i < nBytes; ++i, p += kEntryLen)
            std::memcpy(p, entries[pBytes[i]], kEntryLen);
    }
    return static_cast<int>(p - pLine);
}

}  // namespace

void AppendMonitorEntry(CMonitorText& view, const TimeOfDay& time, int nLine, const uint8_t* pCtrl,
                        int nCount, const void* pData) {
    char prefix[kPrefixLen + 8];
    FormatEntryHead(prefix, time, nLine);
    // The entry's time on the journal's clock, for the jump from a port event to it.
    const int64_t nTimeUs = std::chrono::duration_cast<std::chrono::microseconds>(
                                std::chrono::system_clock::now().time_since_epoch())
                                .count();
    if (nCount <= 0) {
        const char* pText = static_cast<const char*>(pData);
        std::string line(prefix, kPrefixLen);
        line += pText;
        view.AppendLine(line, nTimeUs);
        return;
    }
    const uint8_t* pBytes = static_cast<const uint8_t*>(pData);
    thread_local CByteNames names;
    const CByteNames::Table& entries = names.For(pCtrl);
    char line[kPrefixLen + kBytesPerLine * kEntryLen];
    std::memcpy(line, prefix, kPrefixLen);
    for (int nDone = 0; nDone < nCount; nDone += kBytesPerLine) {
        // Lines after the first have blanks where the first has time and line.
        if (nDone == kBytesPerLine) std::memset(line, ' ', kPrefixLen);
        const int nLen =
            FormatEntries(line, entries, pBytes + nDone, std::min(kBytesPerLine, nCount - nDone));
        view.AppendLine(std::string_view(line, static_cast<size_t>(nLen)),
                        nDone == 0 ? nTimeUs : 0);
    }
}

void CSeqEngine::WriteMonitor(CMonitorText& view, int nCount, const void* pData) {
    if ((&view == &m_sendMonitor && !m_bSendOut) || (&view == &m_recvMonitor && !m_bRecvOut) ||
        (&view == &m_logMonitor && !m_bLogOut))
        return;
    AppendMonitorEntry(view, m_host.LocalTime(), m_nPC + 1, m_cCtrl, nCount, pData);
}

void CSeqEngine::WriteMonitorText(CMonitorText& view, std::string_view textCp932) {
    const std::string text(textCp932);
    WriteMonitor(view, 0, text.c_str());
}

}  // namespace pelnor
