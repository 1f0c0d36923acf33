// Flow statements: log comments, END, jumps, calls, loops, the stacks and speed mode.
#include "exec/SeqEngine.h"
#include "res/RunMessages.h"
#include "seq/Opcodes.h"

namespace pelnor {

// Push (nLine >= 0) or pop (-1) on one of the two stacks: the line pushed or
// popped, or -1 after the fatal error of a full or empty stack.
int CSeqEngine::StackOp(std::vector<int32_t>& stack, int32_t& nDepth, int nLine) {
    if (nLine >= 0) {
        if (nDepth >= kStackSize) {
            FatalError(runmsg::kStackOverflowLog.cp932, runmsg::kStackOverflowBox.cp932);
            return -1;
        }
        stack[static_cast<size_t>(nDepth++)] = nLine;
        return nLine;
    }
    if (nDepth <= 0) {
        FatalError(runmsg::kStackEmptyLog.cp932, runmsg::kStackEmptyBox.cp932);
        return -1;
    }
    return stack[static_cast<size_t>(--nDepth)];
}

int CSeqEngine::CallStackOp(int nLine) {
    return StackOp(m_pCallStack, m_nCallDepth, nLine);
}

int CSeqEngine::LoopStackOp(int nLine) {
    return StackOp(m_pLoopStack, m_nLoopDepth, nLine);
}

CSeqEngine::Flow CSeqEngine::DoLogComment(const SEQ_CODE&) {
    if (const std::string_view text = Constant(0); !text.empty()) LogLine(text);
    return Flow::Next;
}

CSeqEngine::Flow CSeqEngine::DoEnd(const SEQ_CODE&) {
    // Must come before OnStop(), since the stop asks the host to close only once the end has been
    // noted.
    AutoRun().NoteEnd();
    OnStop();
    return Flow::EndTick;
}

// A stack fault (CallStackOp or LoopStackOp gave -1) has ended the run or
// paused it at the fault: the line stays where it is.

CSeqEngine::Flow CSeqEngine::DoGoto(const SEQ_CODE& code) {
    m_nPC = code.nWord[1];
    return Flow::Jump;
}

CSeqEngine::Flow CSeqEngine::DoCall(const SEQ_CODE& code) {
    if (CallStackOp(m_nPC + 1) == -1) return Flow::EndTick;
    m_nPC = code.nWord[1];
    return Flow::Jump;
}

CSeqEngine::Flow CSeqEngine::DoRet(const SEQ_CODE&) {
    m_nPC = CallStackOp(-1);
    m_bInInterrupt = 0;
    return m_nPC == -1 ? Flow::EndTick : Flow::Jump;
}

CSeqEngine::Flow CSeqEngine::DoLoop(const SEQ_CODE&) {
    SEQ_CODE& record = m_program.m_pSeqCode[static_cast<size_t>(m_nPC)];
    record.nWord[2] = record.nWord[1];
    return LoopStackOp(m_nPC) == -1 ? Flow::EndTick : Flow::Next;
}

CSeqEngine::Flow CSeqEngine::DoLoopEnd(const SEQ_CODE&) {
    const int nLoop = LoopStackOp(-1);
    if (nLoop == -1) return Flow::EndTick;
    SEQ_CODE& record = m_program.m_pSeqCode[static_cast<size_t>(nLoop)];
    if (--record.nWord[2] <= 0) return Flow::Next;
    if (LoopStackOp(nLoop) == -1) return Flow::EndTick;
    m_nPC = nLoop + 1;
    return Flow::Jump;
}

CSeqEngine::Flow CSeqEngine::DoLoopStop(const SEQ_CODE&) {
    return LoopStackOp(-1) == -1 ? Flow::EndTick : Flow::Next;
}

CSeqEngine::Flow CSeqEngine::DoStackClr(const SEQ_CODE&) {
    m_nCallDepth = 0;
    m_nLoopDepth = 0;
    m_bInInterrupt = 0;
    return Flow::Next;
}

CSeqEngine::Flow CSeqEngine::DoSpeed(const SEQ_CODE& code) {
    m_bSpeed = code.nWord[0] == op::SPEED_ON ? 1 : 0;
    return Flow::Next;
}

}  // namespace pelnor
