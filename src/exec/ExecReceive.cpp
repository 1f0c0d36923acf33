// Receive statements: set-up, polling, time-outs, and the receive-buffer statements.
#include <cstring>

#include "comm/CommDlg.h"
#include "exec/ExecFiles.h"
#include "exec/SeqEngine.h"
#include "res/RunMessages.h"
#include "seq/Opcodes.h"

namespace pelnor {

namespace {

// A receive statement runs in two stages. DoReceive prepares the end condition, the copy file name
// and the time-out, then ends the tick with m_nPC still on the statement. PollReceive then takes
// in what has arrived, through ReadForPoll, and moves m_nPC on when the receive ends, times out or
// fails to read. The bytes gather in m_pRecvBuf: m_nRecvLen counts everything kept there,
// m_nRecvCount only what this statement received. An m_nRecvTimer of 0 during a receive means its
// time is up.
enum class RecvKind { Timed, Hex, String, Size, Ctrl, CtrlSet };

// Opcodes not listed count as a receive that ends on one control character, so callers must pass
// only receive opcodes.
RecvKind KindOf(int nOp) {
    switch (nOp) {
        case op::RECETF:
        case op::RECET:
            return RecvKind::Timed;
        case op::RECEXF:
        case op::RECEX:
            return RecvKind::Hex;
        case op::RECESF:
        case op::RECES:
            return RecvKind::String;
        case op::RECEZF:
        case op::RECEZ:
            return RecvKind::Size;
        case op::RECEF_CTRL:
        case op::RECE_CTRL:
            return RecvKind::CtrlSet;
        default:
            return RecvKind::Ctrl;
    }
}

// The argument that names the copy file, or 0 for the kinds without one.
int FileArgument(int nOp) {
    if (nOp >= op::RECETF && nOp <= op::RECEZF) return 2;
    if (nOp >= op::RECEF_STX && nOp <= op::RECEF_NAK) return 1;
    // Words 1 to 5 of this statement hold its control characters, which puts the file name sixth.
    if (nOp == op::RECEF_CTRL) return 6;
    return 0;
}

}  // namespace

void CSeqEngine::LogAndRecv(std::string_view textCp932) {
    LogLine(textCp932);
    WriteMonitorText(m_recvMonitor, textCp932);
}

CSeqEngine::Flow CSeqEngine::DoReceive(const SEQ_CODE& code) {
    const int nOp = code.nWord[0];
    const RecvKind kind = KindOf(nOp);
    m_nRecvCount = 0;
    if (!CloseRecvCopy()) LogLine(runmsg::kRecvFileError.cp932);
    std::memset(m_szRecvFile, 0, sizeof m_szRecvFile);
    if (const int nFileArg = FileArgument(nOp); nFileArg != 0) {
        const std::string_view name = Constant(nFileArg);
        std::memcpy(m_szRecvFile, name.data(), std::min(name.size(), sizeof m_szRecvFile - 1));
    }

    int64_t nRoom = 0;
    auto setPattern = [this](std::string_view bytes) {
        m_nPatternLen = static_cast<int32_t>(std::min(bytes.size(), sizeof m_bPattern));
        std::memcpy(m_bPattern, bytes.data(), static_cast<size_t>(m_nPatternLen));
    };
    switch (kind) {
        case RecvKind::Timed:
            m_nPatternLen = 0;
            break;
        case RecvKind::Hex:
            setPattern(Constant(1));
            nRoom = m_nPatternLen;
            break;
        case RecvKind::String:
            setPattern(Constant(1));
            nRoom = m_nPatternLen;
            break;
        case RecvKind::Size:
            m_nPatternLen = code.nWord[1];
            nRoom = m_nPatternLen;
            break;
        case RecvKind::Ctrl:
            m_bPattern[0] =
                m_cCtrl[nOp <= op::RECEF_NAK ? nOp - op::RECEF_STX : nOp - op::RECE_STX];
            m_nPatternLen = 1;
            nRoom = 1;
            break;
        case RecvKind::CtrlSet:
            m_nPatternLen = 0;
            for (int w = 1; w <= 5 && code.nWord[w] != 0; ++w) {
                const int nChar = code.nWord[w] - op::RECE_STX;
                if (nChar >= 0 && nChar < 7) m_bPattern[m_nPatternLen++] = m_cCtrl[nChar];
            }
            nRoom = 1;
            break;
    }
    if (nRoom > kBufferSize - m_nRecvLen)
        return FatalError(runmsg::kRecvOverflowLog.cp932, runmsg::kRecvOverflowBox.cp932);
    const uint32_t nSeconds =
        static_cast<uint32_t>(kind == RecvKind::Timed ? code.nWord[1] : m_nTimeOut);
    SetTimer(kTimerRecvTimeOut, nSeconds == 0 ? kTimerForever : nSeconds * 1000u);
    m_nRecvTimer = kTimerRecvTimeOut;
    ArmTick();
    return Flow::EndTick;
}

// Reads into the receive buffer behind the bytes already there (nRead of them
// read in this poll) as the kind of the receive in progress asks.
// A failed read leaves its code in dwError.
CSeqEngine::ReadEnd CSeqEngine::ReadForPoll(int& nRead, uint32_t& dwError) {
    uint8_t* const p = m_pRecvBuf.data() + m_nRecvLen;
    auto room = [&] { return kBufferSize - m_nRecvLen - nRead; };
    // The bytes read, or -1 when the read failed.
    auto read = [&](int nAsk, uint8_t* pTo) {
        uint32_t nGot = 0;
        dwError = m_pCommDlg->Read(static_cast<uint32_t>(nAsk), pTo, nGot);
        return dwError ? -1 : static_cast<int>(nGot);
    };
    // With the buffer full, one byte more that arrives cannot be kept.
    auto probeFull = [&] {
        uint8_t scratch;
        const int n = read(1, &scratch);
        return n < 0 ? ReadEnd::ReadFailed : n > 0 ? ReadEnd::Overflow : ReadEnd::Waiting;
    };
    const RecvKind kind = KindOf(m_nOpcode);
    switch (kind) {
        case RecvKind::Timed:
            for (;;) {
                const int nAsk = room();
                if (nAsk == 0) return probeFull();
                const int n = read(nAsk, p + nRead);
                if (n < 0) return ReadEnd::ReadFailed;
                nRead += n;
                if (n < nAsk) return ReadEnd::Waiting;
            }
        case RecvKind::Size:
            for (;;) {
                const int nMissing = m_nPatternLen - m_nRecvCount - nRead;
                if (nMissing <= 0) return ReadEnd::Ended;
                const int n = read(nMissing, p + nRead);
                if (n < 0) return ReadEnd::ReadFailed;
                nRead += n;
                if (n < nMissing) return ReadEnd::Waiting;
            }
        default:
            for (;;) {
                if (room() == 0) return probeFull();
                const int n = read(1, p + nRead);
                if (n < 0) return ReadEnd::ReadFailed;
                if (n == 0) return ReadEnd::Waiting;
                const uint8_t b = p[nRead++];
                const size_t nPattern = static_cast<size_t>(m_nPatternLen);
                if (kind == RecvKind::Ctrl || kind == RecvKind::CtrlSet) {
                    if (std::memchr(m_bPattern, b, nPattern)) return ReadEnd::Ended;
                } else if (static_cast<size_t>(m_nRecvCount + nRead) >= nPattern &&
                           std::memcmp(p + nRead - static_cast<int>(nPattern), m_bPattern,
                                       nPattern) == 0) {
                    return ReadEnd::Ended;
                }
            }
    }
}

// The file is opened at the first poll that wants it. Null means that no copy was asked for or
// that the open failed; the receive goes on without it either way.
std::FILE* CSeqEngine::RecvCopyFile() {
    if (!m_pRecvCopy && m_szRecvFile[0] != '\0') {
        m_pRecvCopy.reset(OpenFileForAppend(m_szRecvFile));
        if (!m_pRecvCopy) LogLine(runmsg::kRecvFileError.cp932);
    }
    return m_pRecvCopy.get();
}

bool CSeqEngine::CloseRecvCopy() {
    // The pointer is released before fclose, so the file is closed once even if fclose fails. With
    // no file open the result is true.
    std::FILE* f = m_pRecvCopy.release();
    return !f || std::fclose(f) == 0;
}

int CSeqEngine::PollReceive() {
    if (!op::IsReceive(m_nOpcode)) {
        if (!CloseRecvCopy()) LogLine(runmsg::kRecvFileError.cp932);
        if (m_nRecvTimer != 0) {
            KillTimer(m_nRecvTimer);
            m_nRecvTimer = 0;
        }
        return 0;
    }
    InterruptOp(-2);
    const RecvKind kind = KindOf(m_nOpcode);
    ReadEnd end = ReadEnd::Waiting;
    if (m_nRecvTimer == 0 && kind != RecvKind::Timed) {
        LogAndRecv(FormatText(runmsg::kRecvTimeOut, m_nRecvCount));
        end = ReadEnd::Ended;
    } else {
        std::FILE* f = RecvCopyFile();
        bool bCopyFailed = false;
        int nRead = 0;
        uint32_t dwReadError = 0;
        if (kind == RecvKind::Timed && m_nRecvTimer == 0) {
            WriteMonitorText(m_recvMonitor, FormatText(runmsg::kRecvDone, m_nRecvCount));
            end = ReadEnd::Ended;
        } else {
            end = ReadForPoll(nRead, dwReadError);
        }
        if (nRead > 0) {
            const uint8_t* p = m_pRecvBuf.data() + m_nRecvLen;
            WriteMonitor(m_recvMonitor, nRead, p);
            // The poll's bytes reach the disk before the next poll: a failing write is told now.
            if (f &&
                (std::fwrite(p, 1, static_cast<size_t>(nRead), f) != static_cast<size_t>(nRead) ||
                 std::fflush(f) != 0))
                bCopyFailed = true;
            m_nRecvLen += nRead;
            m_nRecvCount += nRead;
            if (end == ReadEnd::Ended)
                WriteMonitorText(m_recvMonitor, FormatText(runmsg::kRecvDone, m_nRecvCount));
        }
        // A failed copy is closed and opened again at the next poll.
        if (bCopyFailed) {
            CloseRecvCopy();
            LogLine(runmsg::kRecvFileError.cp932);
        }
        if (end == ReadEnd::ReadFailed) {
            LogAndRecv(FormatText(runmsg::kReadError, static_cast<int>(dwReadError), m_nRecvCount));
            NotePortFailure(dwReadError);
        }
    }
    if (end == ReadEnd::Waiting) return 1;
    if (!CloseRecvCopy()) LogLine(runmsg::kRecvFileError.cp932);
    KillTimer(kTimerRecvTimeOut);
    m_nRecvTimer = 0;
    m_nOpcode = op::EMPTY;
    if (end == ReadEnd::Overflow) {
        FatalError(runmsg::kRecvOverflowLog.cp932, runmsg::kRecvOverflowBox.cp932);
        return 0;
    }
    StepToNextLine();  // the receive ended
    return 0;
}

CSeqEngine::Flow CSeqEngine::DoTimeOut(const SEQ_CODE& code) {
    m_nTimeOut = code.nWord[1];
    return Flow::Next;
}

CSeqEngine::Flow CSeqEngine::DoRbuffClr(const SEQ_CODE& code) {
    const int nWhich = code.nWord[1];
    if (nWhich == 1 || nWhich == 9) m_nRecvLen = 0;
    if (nWhich != 0 && nWhich != 9) return Flow::Next;
    if (const uint32_t dwError = m_pCommDlg->Purge(PURGE_RXABORT | PURGE_RXCLEAR))
        LogLine(FormatText(runmsg::kRbuffClrError, static_cast<int>(dwError)));
    return Flow::Next;
}

CSeqEngine::Flow CSeqEngine::DoRbuffFile(const SEQ_CODE&) {
    if (!AppendToFile(std::string(Constant(1)), m_pRecvBuf.data(), static_cast<size_t>(m_nRecvLen)))
        LogLine(runmsg::kRbuffFileError.cp932);
    return Flow::Next;
}

}  // namespace pelnor
