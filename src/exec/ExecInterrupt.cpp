// Interrupts: the vectors and the queue, the user buttons, the interval timers and SLEEP(.
#include <algorithm>
#include <cstring>

#include "exec/SeqEngine.h"
#include "seq/Opcodes.h"

namespace pelnor {

using op::IsButtonInterrupt;
// Statements arm a handler line for an interrupt code in m_nVector, events queue codes through
// InterruptOp, and the same method hands them out again, oldest first. A code enters only while
// its vector is armed, and the queue holds it at most once. A user button is on only while the
// program runs, its vector is armed and no press is pending, so its state is worked out again when
// its code enters or leaves the queue.
constexpr int kCodeReceive = op::kInterruptReceive;
constexpr int kCodeLineError = op::kInterruptLineError;

// Queuing returns the code even when it was dropped, so the result does not tell whether it went
// in. Taking with -1 returns -1 when nothing is pending or m_bInInterrupt is set; in the second
// case the queue stays as it is.
int CSeqEngine::InterruptOp(int nCode) {
    auto removeFromQueue = [this](int nDrop) {
        int* pEnd = std::remove(m_nPendingQueue, m_nPendingQueue + m_nPending, nDrop);
        m_nPending = static_cast<int32_t>(pEnd - m_nPendingQueue);
    };
    if (nCode >= 0 && nCode < kInterruptCodes) {
        if (m_nVector[nCode] == -1) return nCode;
        if (std::find(m_nPendingQueue, m_nPendingQueue + m_nPending, nCode) !=
            m_nPendingQueue + m_nPending)
            return nCode;
        m_nPendingQueue[m_nPending++] = nCode;
        if (IsButtonInterrupt(nCode)) UpdateUserButtons();
        WakeParked();  // a sleep ends for the interrupt at the next tick
        return nCode;
    }
    switch (nCode) {
        case -1: {
            if (m_nPending == 0 || m_bInInterrupt) return -1;
            const int nTaken = m_nPendingQueue[0];
            std::copy(m_nPendingQueue + 1, m_nPendingQueue + m_nPending, m_nPendingQueue);
            --m_nPending;
            // With its press out of the queue the button can come on again.
            if (IsButtonInterrupt(nTaken)) UpdateUserButtons();
            return nTaken;
        }
        case -2:
            m_nVector[kCodeReceive] = -1;
            removeFromQueue(kCodeReceive);
            return -1;
        case -3:
            m_nVector[kCodeLineError] = -1;
            removeFromQueue(kCodeLineError);
            return -1;
        default:
            return -1;
    }
}

void CSeqEngine::UpdateUserButtons() {
    for (int n = 1; n <= kUserButtons; ++n) {
        const int nCode = op::ButtonInterrupt(n);
        const bool bPending = std::find(m_nPendingQueue, m_nPendingQueue + m_nPending, nCode) !=
                              m_nPendingQueue + m_nPending;
        m_bUserButtonOn[n - 1] = m_bRunning && m_nVector[nCode] != -1 && !bPending ? 1 : 0;
    }
    m_host.OnUserButtonsChanged();
}

void CSeqEngine::PressUserButton(int n) {
    if (m_bRunning && IsUserButtonOn(n)) InterruptOp(op::ButtonInterrupt(n));
}

CSeqEngine::Flow CSeqEngine::DoIntRv(const SEQ_CODE& code) {
    InterruptOp(-2);
    m_nVector[kCodeReceive] = code.nWord[1];
    return Flow::Next;
}

CSeqEngine::Flow CSeqEngine::DoIntButton(const SEQ_CODE& code) {
    const int n = code.nWord[0] - op::INT_B1 + 1;
    const int nHandler = code.nWord[1];
    m_nVector[op::ButtonInterrupt(n)] = nHandler;
    char* pLabel = m_szUserButtonLabel[n - 1];
    std::memset(pLabel, 0, sizeof m_szUserButtonLabel[0]);
    if (nHandler != -1) {
        for (const SEQ_LABEL& label : m_program.m_pLabel) {
            if (label.szName[0] == '\0') break;
            if (label.nLine == nHandler) {
                std::strncpy(pLabel, label.szName, sizeof m_szUserButtonLabel[0] - 1);
                break;
            }
        }
    }
    UpdateUserButtons();
    return Flow::Next;
}

CSeqEngine::Flow CSeqEngine::DoIntCommErr(const SEQ_CODE& code) {
    InterruptOp(-3);
    m_nVector[kCodeLineError] = code.nWord[1];
    return Flow::Next;
}

CSeqEngine::Flow CSeqEngine::DoIntTimer(const SEQ_CODE& code) {
    const int n = code.nWord[0] - op::INT_T1 + 1;
    m_nVector[op::TimerInterrupt(n)] = code.nWord[2];
    const uint32_t nTimer = kTimerInterval1 + static_cast<uint32_t>(n - 1);
    KillTimer(nTimer);
    if (code.nWord[2] != -1) SetTimer(nTimer, static_cast<uint32_t>(code.nWord[1]) * 1000u);
    return Flow::Next;
}

CSeqEngine::Flow CSeqEngine::DoSleep(const SEQ_CODE& code) {
    KillTimer(kTimerSleep);
    const uint32_t nSeconds = static_cast<uint32_t>(code.nWord[1]);
    SetTimer(kTimerSleep, nSeconds == 0 ? kTimerForever : nSeconds * 1000u);
    ArmTick();
    return Flow::NextEndTick;  // the run waits on the next line
}

}  // namespace pelnor
