// Line events from the port object: line errors, received data and a failed wait.
#include "comm/AccessHint.h"
#include "comm/CommDlg.h"
#include "comm/ErrorCodes.h"
#include "exec/SeqEngine.h"
#include "res/RunMessages.h"
#include "seq/Opcodes.h"

namespace pelnor {

namespace {

struct LineErrorText {
    uint32_t dwBit;
    const FixedText* pText;
};
const LineErrorText kLineErrors[] = {
    {CE_BREAK, &runmsg::kLineBreak},     {CE_FRAME, &runmsg::kLineFrame},
    {CE_IOE, &runmsg::kLineIoError},     {CE_MODE, &runmsg::kLineMode},
    {CE_OVERRUN, &runmsg::kLineOverrun}, {CE_RXOVER, &runmsg::kLineRxOver},
    {CE_RXPARITY, &runmsg::kLineParity}, {CE_TXFULL, &runmsg::kLineTxFull},
};

}  // namespace

void CSeqEngine::OnCommFailed(uint32_t dwCode) {
    if (!m_bRunning) return;
    if (!m_dwPortFailure) m_dwPortFailure = dwCode ? dwCode : ERROR_IO_DEVICE;
    AutoRun().Cancel();
    OnStop();
    m_bFatalError = true;
    m_host.MessageBox(runmsg::kCommPortFailedBox.cp932, MsgIcon::Stop, MsgButtons::Ok);
}

void CSeqEngine::OnCommEvents(uintptr_t hPort, uint32_t dwEvents) {
    if (!m_bRunning) return;
    // Events still on their way from a port that has been closed since are dropped.
    if (!m_pCommDlg || hPort != m_pCommDlg->PortHandle()) return;
    if (dwEvents & EV_ERR) {
        uint32_t dwErrors = 0;
        if (m_pCommDlg->ClearError(&dwErrors) == 0) {
            m_dwCommErrors = dwErrors;
            InterruptOp(op::kInterruptLineError);
            for (const LineErrorText& e : kLineErrors) {
                if (!(dwErrors & e.dwBit)) continue;
                WriteMonitorText(m_logMonitor, e.pText->cp932);
                WriteMonitorText(m_recvMonitor, e.pText->cp932);
                WriteMonitorText(m_sendMonitor, e.pText->cp932);
            }
            // What the device says about it (where a replay diverged).
            if (std::string detail = m_pCommDlg->TakeLineErrorText(); !detail.empty())
                WriteMonitorText(m_logMonitor, detail);
        }
    }
    // Room on the line or a modem-line change may let a waiting write go on.
    if (dwEvents & (EV_TXEMPTY | EV_CTS | EV_DSR)) WakeParked();
    if (dwEvents & EV_RXCHAR) {
        InterruptOp(op::kInterruptReceive);
        // A receive that waits polls at once instead of at the next tick.
        if (op::IsReceive(m_nOpcode) && !m_bInTicks) {
            Unpark();
            m_nNextTickDue = m_host.MonotonicMicros();
            RunTicks(false, false);
        }
    }
}

// The port's device went away or came back: the log window says so.
void CSeqEngine::OnPortNote(const std::string& textCp932) {
    if (m_bRunning) WriteMonitorText(m_logMonitor, textCp932);
}

void CSeqEngine::TellPermissionOnce() {
    if (!m_pCommDlg || !m_pCommDlg->LastOpenWasPermissionDenied() || m_bPermissionTold) return;
    m_bPermissionTold = true;
    m_host.MessageBox(ComposeAccessHint(m_pCommDlg->LastDevice()), MsgIcon::Stop, MsgButtons::Ok);
}

}  // namespace pelnor
