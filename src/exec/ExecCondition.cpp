// Condition statements: tests on the receive buffer, BCC, modem lines, files and states.
#include <cstring>

#include "comm/CommDlg.h"
#include "exec/Bcc.h"
#include "exec/ExecFiles.h"
#include "exec/SeqEngine.h"
#include "res/RunMessages.h"
#include "seq/Opcodes.h"

namespace pelnor {

namespace {

constexpr int kEtb = 1, kEtx = 2;

// Whether buf holds bytes at 1-based position nPos; false when they would reach beyond nLen.
bool HoldsAt(const uint8_t* pBuf, int64_t nLen, int nPos, std::string_view bytes) {
    if (nPos < 1 || nPos + static_cast<int64_t>(bytes.size()) - 1 > nLen) return false;
    return std::memcmp(pBuf + nPos - 1, bytes.data(), bytes.size()) == 0;
}

}  // namespace

CSeqEngine::Flow CSeqEngine::DoCondition(const SEQ_CODE& code) {
    const int nOp = code.nWord[0];
    const int* w = code.nWord;
    // Statements with a position or count in word 1 keep their targets in words 2 and 3.
    auto branch = [this](bool bHolds, int nFirst, int nSecond) {
        m_nPC = bHolds ? nFirst : nSecond;
        return Flow::Jump;
    };
    auto branch23 = [&](bool bHolds) { return branch(bHolds, w[2], w[3]); };
    auto branch12 = [&](bool bHolds) { return branch(bHolds, w[1], w[2]); };

    switch (nOp) {
        case op::IF_RECES:
        case op::IF_RECEX:
            return branch23(HoldsAt(m_pRecvBuf.data(), m_nRecvLen, w[1], Constant(2)));
        case op::IF_RECEZ:
            return branch23(m_nRecvCount == w[1]);
        case op::IF_RECEBZ:
            return branch23(m_nRecvLen == w[1]);
        case op::IF_BCC:
            return branch12(CheckReceivedBcc());
        case op::IF_CTS:
        case op::IF_DSR:
        case op::IF_RING:
        case op::IF_RLSD: {
            uint32_t dwStatus = 0;
            if (const uint32_t dwError = m_pCommDlg->GetModemStatus(dwStatus)) {
                LogLine(FormatText(runmsg::kModemStatusError, static_cast<int>(dwError)));
                return Flow::Next;
            }
            const uint32_t kBits[] = {MS_CTS_ON, MS_DSR_ON, MS_RING_ON, MS_RLSD_ON};
            return branch12((dwStatus & kBits[nOp - op::IF_CTS]) != 0);
        }
        case op::IF_FILES:
        case op::IF_FILEX:
        case op::IF_FILEZ:
            return branch23(FileConditionHolds(code));
        case op::IF_FILE: {
            std::FILE* f = OpenFileForRead(std::string(Constant(1)));
            if (f) std::fclose(f);
            return branch12(f != nullptr);
        }
        case op::IF_MBOX:
            return branch12(m_nMboxResult == IDYES);
        case op::IF_ERR:
            return branch12(CommError() == 0);
        case op::IF_COMMERR:
            return branch12(m_dwCommErrors == 0);
        case op::IF_LOOP: {
            if (m_nLoopDepth == 0) return branch23(false);
            const SEQ_CODE& loop =
                m_program.m_pSeqCode[static_cast<size_t>(m_pLoopStack[m_nLoopDepth - 1])];
            return branch23(loop.nWord[1] - loop.nWord[2] + 1 == w[1]);
        }
        default:
            if (nOp >= op::IF_STX && nOp <= op::IF_NAK) {
                const bool bHolds =
                    w[1] >= 1 && w[1] <= m_nRecvLen &&
                    m_pRecvBuf[static_cast<size_t>(w[1] - 1)] == m_cCtrl[nOp - op::IF_STX];
                return branch23(bHolds);
            }
            return FatalError(runmsg::kProgramErrorLog.cp932, runmsg::kProgramErrorBox.cp932);
    }
}

// IF_FILES(, IF_FILEX( and IF_FILEZ(: the file's bytes at a position, or its length.
// A file that cannot be read, or bytes beyond its end, are logged and do not hold.
bool CSeqEngine::FileConditionHolds(const SEQ_CODE& code) {
    const int nOp = code.nWord[0];
    const int* w = code.nWord;
    const std::string name(Constant(1));
    std::FILE* f = OpenFileForRead(name);
    if (!f) {
        LogLine(FormatText(runmsg::kCondFileError, name.c_str()));
        return false;
    }
    const int64_t nLen = FileLength(f);
    if (nOp == op::IF_FILEZ) {
        std::fclose(f);
        return nLen == w[1];
    }
    const std::string_view bytes = Constant(3);
    if (w[1] < 1 || w[1] + static_cast<int64_t>(bytes.size()) - 1 > nLen) {
        std::fclose(f);
        LogLine(FormatText(runmsg::kCondFileSizeError, name.c_str()));
        return false;
    }
    std::string found(bytes.size(), '\0');
    const bool bRead = std::fseek(f, w[1] - 1, SEEK_SET) == 0 &&
                       std::fread(found.data(), 1, found.size(), f) == found.size();
    std::fclose(f);
    return bRead && found == bytes;
}

// IF_BCC(: the block from the first STX of the receive buffer; its BCC is the last byte.
bool CSeqEngine::CheckReceivedBcc() {
    const int n = m_nRecvLen;
    const uint8_t* pBuf = m_pRecvBuf.data();
    if (n < 3) {
        LogLine(runmsg::kBccCheckShort.cp932);
        return false;
    }
    const void* pStx = std::memchr(pBuf, m_cCtrl[0], static_cast<size_t>(n - 1));
    const uint8_t* pFrom = pStx ? static_cast<const uint8_t*>(pStx) + 1 : nullptr;
    if (!pFrom || pFrom >= pBuf + n - 1) {
        LogLine(runmsg::kBccCheckNoStx.cp932);
        return false;
    }
    const uint8_t beforeLast = pBuf[n - 2];
    if (m_nRecvBccType == op::RBCC1 && beforeLast != m_cCtrl[kEtx] && beforeLast != m_cCtrl[kEtb]) {
        LogLine(runmsg::kBccCheckNoEtx.cp932);
        return false;
    }
    // The range ends with the byte before the last (the ETX or ETB with RBCC1).
    const size_t nRange = static_cast<size_t>(pBuf + n - 1 - pFrom);
    return ComputeBcc(m_nRecvBccMode, pFrom, nRange) == pBuf[n - 1];
}

}  // namespace pelnor
