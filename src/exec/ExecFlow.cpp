// Flow statements: log comments, END, jumps, calls, loops, the stacks and speed mode.
#include "exec/AppSettings.h"
#include "exec/SeqEngine.h"
#include "res/RunMessages.h"
#include "seq/ArgSyntax.h"
#include "seq/Opcodes.h"

namespace pelnor {

namespace {

// Push (nLine >= 0) or pop (-1) on one of the two stacks; nullopt-like -1 on failure.
enum class StackFault { None, Overflow, Empty };

StackFault StackOp(std::vector<int32_t>& stack, int32_t& nDepth, int nLine, int& nResult) {
    if (nLine >= 0) {
        if (nDepth >= kStackSize) return StackFault::Overflow;
        stack[static_cast<size_t>(nDepth++)] = nLine;
        nResult = nLine;
        return StackFault::None;
    }
    if (nDepth <= 0) return StackFault::Empty;
    nResult = stack[static_cast<size_t>(--nDepth)];
    return StackFault::None;
}

}  // namespace

int CSeqEngine::CallStackOp(int nLine) {
    int nResult = -1;
    switch (StackOp(m_pCallStack, m_nCallDepth, nLine, nResult)) {
        case StackFault::None:
            return nResult;
        case StackFault::Overflow:
            FatalError(runmsg::kStackOverflowLog.cp932, runmsg::kStackOverflowBox.cp932);
            return -1;
        case StackFault::Empty:
            FatalError(runmsg::kStackEmptyLog.cp932, runmsg::kStackEmptyBox.cp932);
            return -1;
    }
    return -1;
}

int CSeqEngine::LoopStackOp(int nLine) {
    int nResult = -1;
    switch (StackOp(m_pLoopStack, m_nLoopDepth, nLine, nResult)) {
        case StackFault::None:
            return nResult;
        case StackFault::Overflow:
            FatalError(runmsg::kStackOverflowLog.cp932, runmsg::kStackOverflowBox.cp932);
            return -1;
        case StackFault::Empty:
            FatalError(runmsg::kStackEmptyLog.cp932, runmsg::kStackEmptyBox.cp932);
            return -1;
    }
    return -1;
}

CSeqEngine::Flow CSeqEngine::DoLogComment(const SEQ_CODE&) {
    std::string line = m_host.SequenceView().GetLine(m_nPC);
    if (line.size() > static_cast<size_t>(kMaxLineSpan - 1)) line.resize(kMaxLineSpan - 1);
    TrimBlank(line);
    if (!line.empty()) {
        std::string text = line.substr(1);
        TrimBlank(text);
        if (!text.empty()) LogLine(text);
    }
    ++m_nPC;
    return Flow::Next;
}

CSeqEngine::Flow CSeqEngine::DoEnd(const SEQ_CODE&) {
    if (g_bAutoRun && g_nAutoEnd != 0) g_nAutoEnd = 2;
    OnStop();
    return Flow::EndTick;
}

CSeqEngine::Flow CSeqEngine::DoGoto(const SEQ_CODE& code) {
    m_nPC = code.nWord[1];
    return Flow::Next;
}

CSeqEngine::Flow CSeqEngine::DoCall(const SEQ_CODE& code) {
    if (CallStackOp(m_nPC + 1) != -1) m_nPC = code.nWord[1];
    return Flow::Next;
}

CSeqEngine::Flow CSeqEngine::DoRet(const SEQ_CODE&) {
    m_nPC = CallStackOp(-1);
    m_bInInterrupt = 0;
    return Flow::Next;
}

CSeqEngine::Flow CSeqEngine::DoLoop(const SEQ_CODE&) {
    SEQ_CODE& record = m_program.m_pSeqCode[static_cast<size_t>(m_nPC)];
    record.nWord[2] = record.nWord[1];
    if (LoopStackOp(m_nPC) != -1) ++m_nPC;
    return Flow::Next;
}

CSeqEngine::Flow CSeqEngine::DoLoopEnd(const SEQ_CODE&) {
    const int nLoop = LoopStackOp(-1);
    if (nLoop == -1) return Flow::Next;
    SEQ_CODE& record = m_program.m_pSeqCode[static_cast<size_t>(nLoop)];
    if (--record.nWord[2] > 0) {
        if (LoopStackOp(nLoop) == -1) return Flow::Next;
        m_nPC = nLoop + 1;
    } else {
        ++m_nPC;
    }
    return Flow::Next;
}

CSeqEngine::Flow CSeqEngine::DoLoopStop(const SEQ_CODE&) {
    if (LoopStackOp(-1) != -1) ++m_nPC;
    return Flow::Next;
}

CSeqEngine::Flow CSeqEngine::DoStackClr(const SEQ_CODE&) {
    m_nCallDepth = 0;
    m_nLoopDepth = 0;
    m_bInInterrupt = 0;
    ++m_nPC;
    return Flow::Next;
}

CSeqEngine::Flow CSeqEngine::DoSpeed(const SEQ_CODE& code) {
    m_bSpeed = code.nWord[0] == op::SPEED_ON ? 1 : 0;
    ++m_nPC;
    return Flow::Next;
}

}  // namespace pelnor
