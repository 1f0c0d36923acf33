// Window statements: output switches, show states, clearing, the comm window, arranging.
#include "exec/SeqEngine.h"
#include "seq/Opcodes.h"

namespace pelnor {

namespace {
// Values of nWord[1] for the four windows in the targets table; WIN_COM reads the same word as a
// plain 0 or 1.
constexpr int kDsp = 0, kNon = 1, kIco = 2, kNor = 3, kMax = 4, kCls = 5;
}  // namespace

CSeqEngine::Flow CSeqEngine::DoWindow(const SEQ_CODE& code) {
    const int nOp = code.nWord[0];
    const int nWhat = code.nWord[1];
    switch (nOp) {
        case op::WIN_COM:
            // Any value other than 0 or 1 leaves the comm window as it is.
            if (nWhat == 0 || nWhat == 1) m_host.ShowCommInfo(nWhat == 1);
            return Flow::Next;
        case op::WIN_CASCADE:
            m_host.CascadeWindows();
            return Flow::Next;
        case op::WIN_TILE:
            m_host.TileWindows();
            return Flow::Next;
        default:
            break;
    }
    // What one window statement can act on; pText is null for a window without a CMonitorText to
    // clear.
    struct Target {
        WindowKind kind;
        uint8_t* pSwitch;
        CMonitorText* pText;
    };
    // The rows must stay in the order of the opcodes from WIN_SEQ on, since the opcode picks the
    // row.
    const Target targets[] = {{WindowKind::Seq, &m_bShowLine, nullptr},
                              {WindowKind::Log, &m_bLogOut, &m_logMonitor},
                              {WindowKind::Send, &m_bSendOut, &m_sendMonitor},
                              {WindowKind::Recv, &m_bRecvOut, &m_recvMonitor}};
    // WIN_SEQ itself gives row 0 and WIN_SEQ + 2 the Send row. An opcode reaching this point must
    // lie within WIN_SEQ to WIN_SEQ + 3, as the index is not checked.
    const Target& t = targets[nOp - op::WIN_SEQ];
    switch (nWhat) {
        case kDsp:
            *t.pSwitch = 1;
            break;
        case kNon:
            *t.pSwitch = 0;
            break;
        case kIco:
            m_host.SetWindowState(t.kind, ShowState::Minimized);
            break;
        case kNor:
            m_host.SetWindowState(t.kind, ShowState::Normal);
            break;
        case kMax:
            m_host.SetWindowState(t.kind, ShowState::Maximized);
            break;
        case kCls:
            // Clearing empties the monitor's lines and tells its listener, but leaves m_pSendBuf
            // and m_pRecvBuf alone; for Seq it does nothing.
            if (t.pText) t.pText->Clear();
            break;
        default:
            break;
    }
    return Flow::Next;
}

}  // namespace pelnor
