// Send statements, the send buffer, the control characters and the BCC settings.
#include <algorithm>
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

}  // namespace

bool CSeqEngine::SendRoomFor(int64_t nBytes) {
    if (nBytes <= kBufferSize - m_nSendLen) return true;
    FatalError(runmsg::kSendOverflowLog.cp932, runmsg::kSendOverflowBox.cp932);
    return false;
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
    return StartSend(std::vector<uint8_t>(pData, pData + nCount), SendEnd::Block);
}

// The send statements write without waiting: a write the line holds off
// leaves the statement in progress, and every tick goes on with it
// (ContinueSend) until it is done, failed or the run stopped.
CSeqEngine::Flow CSeqEngine::StartSend(std::vector<uint8_t> bytes, SendEnd end, bool bShort) {
    m_sendJob.bytes = std::move(bytes);
    m_sendJob.nShown = 0;
    m_sendJob.end = end;
    m_sendJob.bShort = bShort;
    m_sendJob.bActive = true;
    m_sendJob.bWriting = false;
    // Speed mode: a short send goes out with the ones after it, in one write
    // at the latest when the run next waits or the tick ends.
    if (m_bSpeed && end != SendEnd::File && m_pCommDlg &&
        m_pCommDlg->HoldBehind(static_cast<uint32_t>(m_sendJob.bytes.size()),
                               m_sendJob.bytes.data())) {
        ShowTaken(m_sendJob.bytes.size(), true);
        FinishSend(false);
        return Flow::Next;
    }
    if (!ContinueSend()) return Flow::Next;
    AwaitRoomOnLine();
    return Flow::EndTick;
}

// Writes the rest of the statement in progress as one write, so that each
// system call hands the line as much as it has room for. A file is shown and
// kept in pieces of kSendFileChunk, a dump each, as the line takes them; any
// other send once the line has taken all of it. True while the statement
// still waits for the line.
bool CSeqEngine::ContinueSend() {
    if (!m_sendJob.bActive) return false;
    const size_t nAll = m_sendJob.bytes.size();
    const bool bFile = m_sendJob.end == SendEnd::File;
    while (m_sendJob.nShown < nAll) {
        CCommDlg::WriteState state;
        if (m_sendJob.bWriting) {
            state = m_pCommDlg->ContinueWrite();
        } else {
            m_sendJob.nWriteFrom = m_sendJob.nShown;
            state = m_pCommDlg->StartWrite(static_cast<uint32_t>(nAll - m_sendJob.nShown),
                                           m_sendJob.bytes.data() + m_sendJob.nShown,
                                           bFile ? kSendFileChunk : 0);
        }
        m_sendJob.bWriting = state == CCommDlg::WriteState::Pending;
        const size_t nTaken = m_sendJob.nWriteFrom + m_pCommDlg->WrittenSoFar();
        if (state == CCommDlg::WriteState::Failed) {
            // What the line took of a file before the failure went out: it is
            // shown and counted; a block is all or nothing.
            ShowTaken(nTaken, bFile);
            FinishSend(true);
            return false;
        }
        ShowTaken(nTaken, state == CCommDlg::WriteState::Done);
        if (m_sendJob.bWriting) {
            if (WaitForRoomOnLine()) continue;
            return true;
        }
    }
    FinishSend(false);
    return false;
}

// Shows and keeps the bytes up to nTaken: a file in whole pieces (and the
// last short one when bAll), anything else only when bAll.
void CSeqEngine::ShowTaken(size_t nTaken, bool bAll) {
    const size_t nPiece = m_sendJob.end == SendEnd::File ? kSendFileChunk : m_sendJob.bytes.size();
    while (m_sendJob.nShown < nTaken) {
        const size_t n = std::min(nPiece, nTaken - m_sendJob.nShown);
        if (n < nPiece && !bAll) break;
        ShowSent(m_sendJob.bytes.data() + m_sendJob.nShown, n);
        m_sendJob.nShown += n;
    }
}

// Speed mode: a write the line has not taken yet waits for room in the
// kernel, up to the yield of the tick, instead of parking until the line event
// has travelled to this thread and the next tick is due. The yield is the
// tick's, not the statement's: a loop of sends to a line that keeps taking
// bytes hands back control as often as any other loop. A line that takes
// nothing for a whole spin is held off: the send parks as in normal mode.
bool CSeqEngine::WaitForRoomOnLine() {
    if (!m_bSpeed || !m_pCommDlg) return false;
    const int64_t nLeft = m_nYieldAt - m_host.MonotonicMicros();
    return nLeft > 0 && m_pCommDlg->WaitForWriteRoom(std::min(nLeft, kSpeedSpinMicros));
}

void CSeqEngine::ShowSent(const uint8_t* pData, size_t nCount) {
    if (m_sendJob.end == SendEnd::Bcc)
        WriteMonitorText(m_sendMonitor, FormatText(runmsg::kBccShown, pData[0]));
    else
        WriteMonitor(m_sendMonitor, static_cast<int>(nCount), pData);
    std::memcpy(m_pSendBuf.data() + m_nSendLen, pData, nCount);
    m_nSendLen += static_cast<int32_t>(nCount);
}

// The end line or the failure line of the statement; the caller moves on to
// the next line.
void CSeqEngine::FinishSend(bool bFailed) {
    m_sendJob.bActive = false;
    m_sendJob.bWriting = false;
    const int nSent = static_cast<int>(m_sendJob.nShown);
    if (bFailed && m_sendJob.end == SendEnd::File)
        LogAndSend(FormatText(runmsg::kWriteErrorSent, static_cast<int>(CommError()), nSent));
    else if (bFailed)
        SendFailLine();
    else if (m_sendJob.bShort)
        LogAndSend(FormatText(runmsg::kSendFileSizeError, m_sendJob.fileName.c_str()));
    else
        SendEndLine(nSent);
    NotePortFailure(bFailed ? CommError() : 0);
    m_sendJob.bytes.clear();
}

CSeqEngine::Flow CSeqEngine::DoSendS(const SEQ_CODE&) {
    const std::string_view text = Constant(1);
    return SendBlock(reinterpret_cast<const uint8_t*>(text.data()), static_cast<int>(text.size()));
}

CSeqEngine::Flow CSeqEngine::DoSendX(const SEQ_CODE&) {
    const std::string_view bytes = Constant(1);
    return SendBlock(reinterpret_cast<const uint8_t*>(bytes.data()),
                     static_cast<int>(bytes.size()));
}

CSeqEngine::Flow CSeqEngine::DoSendR(const SEQ_CODE& code) {
    const int nFirst = code.nWord[1], nCount = code.nWord[2];
    if (!SendRoomFor(nCount)) return Flow::EndTick;
    if (nFirst < 1 || int64_t{nFirst} + nCount - 1 > m_nRecvLen) {
        LogAndSend(runmsg::kSendRecvShort.cp932);
        return Flow::Next;
    }
    // The receive buffer is copied first: the bytes are written from a stable place.
    const std::vector<uint8_t> bytes(m_pRecvBuf.begin() + (nFirst - 1),
                                     m_pRecvBuf.begin() + (nFirst - 1 + nCount));
    return SendBlock(bytes.data(), nCount);
}

CSeqEngine::Flow CSeqEngine::DoSendF(const SEQ_CODE& code) {
    const int nFirst = code.nWord[1], nCount = code.nWord[2];
    const std::string name(Constant(1));
    if (!SendRoomFor(nCount)) return Flow::EndTick;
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
    // The range is read before anything is sent: a file that cannot be read
    // is the file error, and the bytes sent are the ones that were read.
    std::vector<uint8_t> bytes(static_cast<size_t>(std::max(nCount, 0)));
    bytes.resize(std::fread(bytes.data(), 1, bytes.size(), f));
    const bool bReadFailed = std::ferror(f) != 0;
    std::fclose(f);
    if (bReadFailed) {
        LogAndSend(FormatText(runmsg::kSendFileError, name.c_str()));
        return Flow::Next;
    }
    const bool bShort = bytes.size() < static_cast<size_t>(nCount);  // the file shrank meanwhile
    m_sendJob.fileName = name;
    return StartSend(std::move(bytes), SendEnd::File, bShort);
}

CSeqEngine::Flow CSeqEngine::DoSendCtrl(const SEQ_CODE& code) {
    const uint8_t b = m_cCtrl[code.nWord[0] - op::SEND_STX];
    return SendBlock(&b, 1);
}

CSeqEngine::Flow CSeqEngine::DoSendBcc(const SEQ_CODE&) {
    if (!SendRoomFor(1)) return Flow::EndTick;
    const int n = m_nSendLen;
    const uint8_t* pBuf = m_pSendBuf.data();
    const FixedText* pRefusal = nullptr;
    const void* pStx =
        n < 2 ? nullptr : std::memchr(pBuf, m_cCtrl[kStx], static_cast<size_t>(n - 1));
    const uint8_t last = n < 1 ? 0 : pBuf[n - 1];
    if (n < 2)
        pRefusal = &runmsg::kBccShort;
    else if (!pStx)
        pRefusal = &runmsg::kBccNoStx;
    else if (m_nSendBccType == op::SBCC1 && last != m_cCtrl[kEtx] && last != m_cCtrl[kEtb])
        pRefusal = &runmsg::kBccNoEtx;
    if (pRefusal) {
        LogAndSend(pRefusal->cp932);
        return Flow::Next;
    }
    const uint8_t* pFrom = static_cast<const uint8_t*>(pStx) + 1;
    const uint8_t bcc = ComputeBcc(m_nSendBccMode, pFrom, static_cast<size_t>(pBuf + n - pFrom));
    return StartSend({bcc}, SendEnd::Bcc);
}

CSeqEngine::Flow CSeqEngine::DoCtrlChar(const SEQ_CODE& code) {
    m_cCtrl[code.nWord[0] - op::STX_CHAR] = static_cast<uint8_t>(code.nWord[1] & 0xFF);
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
    return Flow::Next;
}

CSeqEngine::Flow CSeqEngine::DoSbuffClr(const SEQ_CODE& code) {
    const int nWhich = code.nWord[1];
    if (nWhich == 1 || nWhich == 9) m_nSendLen = 0;
    if (nWhich != 0 && nWhich != 9) return Flow::Next;
    if (const uint32_t dwError = m_pCommDlg->Purge(PURGE_TXABORT | PURGE_TXCLEAR))
        LogLine(FormatText(runmsg::kSbuffClrError, static_cast<int>(dwError)));
    return Flow::Next;
}

CSeqEngine::Flow CSeqEngine::DoSbuffFile(const SEQ_CODE&) {
    if (!AppendToFile(std::string(Constant(1)), m_pSendBuf.data(), static_cast<size_t>(m_nSendLen)))
        LogLine(runmsg::kSbuffFileError.cp932);
    return Flow::Next;
}

}  // namespace pelnor
