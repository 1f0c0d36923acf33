// Send statements, the send buffer, the control characters and the BCC settings.
#include <cstring>

#include "comm/CommDlg.h"
#include "exec/Bcc.h"
#include "exec/ExecFiles.h"
#include "exec/SeqEngine.h"
#include "res/RunMessages.h"
#include "seq/Opcodes.h"

namespace pelnor {

namespace {
constexpr size_t kSendFileChunk = 256;
constexpr int kStx = 0, kEtb = 1, kEtx = 2;

// Moves the program counter to the next line when the statement is done, so
// that every line the statement writes carries the statement's own line.
struct NextLineOnExit {
    int32_t& nPC;
    ~NextLineOnExit() { ++nPC; }
};
}  // namespace

bool CSeqEngine::SendRoomFor(int64_t nBytes) {
    if (nBytes <= kBufferSize - m_nSendLen) return true;
    FatalError(runmsg::kSendOverflowLog.cp932, runmsg::kSendOverflowBox.cp932);
    return false;
}

bool CSeqEngine::WriteAndShow(const uint8_t* pData, int nCount) {
    if (nCount <= 0) return true;
    if (m_pCommDlg->Write(static_cast<uint32_t>(nCount), pData) == 0) return false;
    WriteMonitor(m_sendMonitor, nCount, pData);
    std::memcpy(m_pSendBuf.data() + m_nSendLen, pData, static_cast<size_t>(nCount));
    m_nSendLen += nCount;
    return true;
}

void CSeqEngine::SendEndLine(int nCount) {
    WriteMonitorText(m_sendMonitor, FormatText(runmsg::kSendDone, nCount));
}

void CSeqEngine::SendFailLine() {
    LogAndSend(FormatText(runmsg::kWriteError, static_cast<int>(CommError())));
}

void CSeqEngine::LogAndSend(std::string_view textCp932) {
    LogLine(textCp932);
    WriteMonitorText(m_sendMonitor, textCp932);
}

// Sends nCount bytes as one statement: room check, write, dump, end or failure line.
CSeqEngine::Flow CSeqEngine::SendBlock(const uint8_t* pData, int nCount) {
    if (!SendRoomFor(nCount)) return Flow::EndTick;
    if (WriteAndShow(pData, nCount))
        SendEndLine(nCount);
    else
        SendFailLine();
    ++m_nPC;
    return Flow::Next;
}

CSeqEngine::Flow CSeqEngine::DoSendS(const SEQ_CODE&) {
    const std::string text = FetchArgument(1, false);
    return SendBlock(reinterpret_cast<const uint8_t*>(text.data()), static_cast<int>(text.size()));
}

CSeqEngine::Flow CSeqEngine::DoSendX(const SEQ_CODE&) {
    const std::string bytes = HexToBytes(FetchArgument(1));
    return SendBlock(reinterpret_cast<const uint8_t*>(bytes.data()),
                     static_cast<int>(bytes.size()));
}

CSeqEngine::Flow CSeqEngine::DoSendR(const SEQ_CODE& code) {
    const int nFirst = code.nWord[1], nCount = code.nWord[2];
    if (!SendRoomFor(nCount)) return Flow::EndTick;
    if (nFirst < 1 || int64_t{nFirst} + nCount - 1 > m_nRecvLen) {
        LogAndSend(runmsg::kSendRecvShort.cp932);
        ++m_nPC;
        return Flow::Next;
    }
    // The receive buffer is copied first: the bytes are written from a stable place.
    const std::vector<uint8_t> bytes(m_pRecvBuf.begin() + (nFirst - 1),
                                     m_pRecvBuf.begin() + (nFirst - 1 + nCount));
    return SendBlock(bytes.data(), nCount);
}

CSeqEngine::Flow CSeqEngine::DoSendF(const SEQ_CODE& code) {
    const int nFirst = code.nWord[1], nCount = code.nWord[2];
    const std::string name = FetchArgument(1);
    if (!SendRoomFor(nCount)) return Flow::EndTick;
    NextLineOnExit next{m_nPC};
    std::FILE* f = OpenFileForRead(name);
    if (!f) {
        LogAndSend(FormatText(runmsg::kSendFileError, name.c_str()));
        return Flow::Next;
    }
    if (nFirst < 1 || int64_t{nFirst} + nCount - 1 > FileLength(f) ||
        std::fseek(f, nFirst - 1, SEEK_SET) != 0) {
        std::fclose(f);
        LogAndSend(FormatText(runmsg::kSendFileSizeError, name.c_str()));
        return Flow::Next;
    }
    uint8_t chunk[kSendFileChunk];
    int nSent = 0;
    bool bFailed = false;
    while (nSent < nCount) {
        const size_t nWant = std::min(kSendFileChunk, static_cast<size_t>(nCount - nSent));
        const size_t nGot = std::fread(chunk, 1, nWant, f);
        if (nGot == 0) break;  // the file shrank meanwhile
        if (!WriteAndShow(chunk, static_cast<int>(nGot))) {
            bFailed = true;
            break;
        }
        nSent += static_cast<int>(nGot);
    }
    std::fclose(f);
    if (bFailed)
        LogAndSend(FormatText(runmsg::kWriteErrorSent, static_cast<int>(CommError()), nSent));
    else if (nSent == nCount)
        SendEndLine(nCount);
    else
        LogAndSend(FormatText(runmsg::kSendFileSizeError, name.c_str()));
    return Flow::Next;
}

CSeqEngine::Flow CSeqEngine::DoSendCtrl(const SEQ_CODE& code) {
    const uint8_t b = m_cCtrl[code.nWord[0] - op::SEND_STX];
    return SendBlock(&b, 1);
}

CSeqEngine::Flow CSeqEngine::DoSendBcc(const SEQ_CODE&) {
    if (!SendRoomFor(1)) return Flow::EndTick;
    NextLineOnExit next{m_nPC};
    const int n = m_nSendLen;
    const uint8_t* pBuf = m_pSendBuf.data();
    if (n < 2) {
        LogAndSend(runmsg::kBccShort.cp932);
        return Flow::Next;
    }
    const void* pStx = std::memchr(pBuf, m_cCtrl[kStx], static_cast<size_t>(n - 1));
    if (!pStx) {
        LogAndSend(runmsg::kBccNoStx.cp932);
        return Flow::Next;
    }
    const uint8_t last = pBuf[n - 1];
    if (m_nSendBccType == op::SBCC1 && last != m_cCtrl[kEtx] && last != m_cCtrl[kEtb]) {
        LogAndSend(runmsg::kBccNoEtx.cp932);
        return Flow::Next;
    }
    const uint8_t* pFrom = static_cast<const uint8_t*>(pStx) + 1;
    const uint8_t bcc = ComputeBcc(m_nSendBccMode, pFrom, static_cast<size_t>(pBuf + n - pFrom));
    if (m_pCommDlg->Write(1, &bcc) == 0) {
        SendFailLine();
        return Flow::Next;
    }
    WriteMonitorText(m_sendMonitor, FormatText(runmsg::kBccShown, bcc));
    m_pSendBuf[static_cast<size_t>(m_nSendLen++)] = bcc;
    SendEndLine(1);
    return Flow::Next;
}

CSeqEngine::Flow CSeqEngine::DoCtrlChar(const SEQ_CODE& code) {
    m_cCtrl[code.nWord[0] - op::STX_CHAR] = static_cast<uint8_t>(code.nWord[1] & 0xFF);
    ++m_nPC;
    return Flow::Next;
}

CSeqEngine::Flow CSeqEngine::DoBccSetting(const SEQ_CODE& code) {
    const int nOp = code.nWord[0];
    if (nOp <= op::RBCC2)
        m_nRecvBccType = nOp;
    else if (nOp <= op::SBCC2)
        m_nSendBccType = nOp;
    else if (nOp <= op::RBCC_XOR)
        m_nRecvBccMode = nOp;
    else
        m_nSendBccMode = nOp;
    ++m_nPC;
    return Flow::Next;
}

CSeqEngine::Flow CSeqEngine::DoSbuffClr(const SEQ_CODE& code) {
    const int nWhich = code.nWord[1];
    if (nWhich == 1 || nWhich == 9) m_nSendLen = 0;
    if ((nWhich == 0 || nWhich == 9) && m_pCommDlg->Purge(PURGE_TXABORT | PURGE_TXCLEAR) == 0)
        LogLine(FormatText(runmsg::kSbuffClrError, static_cast<int>(CommError())));
    ++m_nPC;
    return Flow::Next;
}

CSeqEngine::Flow CSeqEngine::DoSbuffFile(const SEQ_CODE&) {
    if (!AppendToFile(FetchArgument(1), m_pSendBuf.data(), static_cast<size_t>(m_nSendLen)))
        LogLine(runmsg::kSbuffFileError.cp932);
    ++m_nPC;
    return Flow::Next;
}

}  // namespace pelnor
