// Monitor output: time-stamped text lines and byte dumps in the data windows.
#include <cstring>

#include "exec/SeqEngine.h"

namespace pelnor {

namespace {

constexpr int kBytesPerLine = 5;
constexpr int kPrefixLen = 17;  // "HH:MM.SS [nnnnn] "
const char* const kCtrlNames[7] = {"(STX)", "(ETB)", "(ETX)", "(EOT)", "(ENQ)", "(ACK)", "(NAK)"};
const char kHex[] = "0123456789ABCDEF";

void Put2(char* p, int n) {
    p[0] = static_cast<char>('0' + n / 10 % 10);
    p[1] = static_cast<char>('0' + n % 10);
}

// Writes "HH:MM.SS [%5d] " into p (17 bytes).
void FormatPrefix(char* p, const TimeOfDay& t, int nLine) {
    Put2(p, t.nHour);
    p[2] = ':';
    Put2(p + 3, t.nMinute);
    p[5] = '.';
    Put2(p + 6, t.nSecond);
    p[8] = ' ';
    char num[16];
    const int n = std::snprintf(num, sizeof num, "[%5d] ", nLine);
    std::memcpy(p + 9, num, static_cast<size_t>(n));
}

// Writes one byte as "0x%02X" and its five-column name; returns the bytes written (9).
int FormatByte(char* p, uint8_t b, const uint8_t* pCtrl) {
    p[0] = '0';
    p[1] = 'x';
    p[2] = kHex[b >> 4];
    p[3] = kHex[b & 15];
    for (int i = 0; i < 7; ++i) {
        if (b == pCtrl[i]) {
            std::memcpy(p + 4, kCtrlNames[i], 5);
            return 9;
        }
    }
    if (b == 0) {
        std::memcpy(p + 4, "(NUL)", 5);
    } else if (b >= 0x20 && b <= 0x7F) {
        p[4] = '(';
        p[5] = static_cast<char>(b);
        std::memcpy(p + 6, ")  ", 3);
    } else {
        std::memcpy(p + 4, "(---)", 5);
    }
    return 9;
}

}  // namespace

void CSeqEngine::WriteMonitor(CMonitorText& view, int nCount, const void* pData) {
    if ((&view == &m_sendMonitor && !m_bSendOut) || (&view == &m_recvMonitor && !m_bRecvOut) ||
        (&view == &m_logMonitor && !m_bLogOut))
        return;
    char prefix[kPrefixLen + 8];
    FormatPrefix(prefix, m_host.LocalTime(), m_nPC + 1);
    if (nCount <= 0) {
        const char* pText = static_cast<const char*>(pData);
        std::string line(prefix, kPrefixLen);
        line += pText;
        view.AppendLine(line);
        return;
    }
    const uint8_t* pBytes = static_cast<const uint8_t*>(pData);
    char line[kPrefixLen + kBytesPerLine * 12];
    for (int nDone = 0; nDone < nCount;) {
        if (nDone == 0)
            std::memcpy(line, prefix, kPrefixLen);
        else
            std::memset(line, ' ', kPrefixLen);
        int nLen = kPrefixLen;
        for (int i = 0; i < kBytesPerLine && nDone < nCount; ++i, ++nDone) {
            if (i > 0) {
                std::memcpy(line + nLen, "   ", 3);
                nLen += 3;
            }
            nLen += FormatByte(line + nLen, pBytes[nDone], m_cCtrl);
        }
        view.AppendLine(std::string_view(line, static_cast<size_t>(nLen)));
    }
}

void CSeqEngine::WriteMonitorText(CMonitorText& view, std::string_view textCp932) {
    const std::string text(textCp932);
    WriteMonitor(view, 0, text.c_str());
}

}  // namespace pelnor
