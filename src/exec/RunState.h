// The state of one run of the executor: program counter, buffers, stacks,
// interrupts and the per-run switches. A fresh run starts from RunState{}.
#pragma once

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <vector>

#include "exec/ByteNames.h"
#include "seq/Opcodes.h"
#include "seq/SeqCode.h"

namespace pelnor {

constexpr int kStackSize = 30000;  // return and loop stacks
constexpr int kInterruptCodes = op::kInterruptCodes;
constexpr int kUserButtons = op::kUserButtons;
constexpr int kUserButtonLabelSize = 80;

struct RunState {
    RunState() { std::fill(std::begin(m_nVector), std::end(m_nVector), -1); }

    uint8_t m_bRunning = 0;
    uint8_t m_bUserButtonOn[kUserButtons] = {};  // INT_B1( .. INT_B9( enabled the button
    // Label names shown on UB1..UB9 (CP932), set by INT_B1( .. INT_B9(; cleared at run and stop.
    char m_szUserButtonLabel[kUserButtons][kUserButtonLabelSize] = {};
    // Handler line of each interrupt code, -1 while none is bound.
    int32_t m_nVector[kInterruptCodes];
    // Interrupts raised and not yet taken: a queue of codes, oldest first.
    int32_t m_nPending = 0;
    int32_t m_nPendingQueue[kInterruptCodes] = {};
    uint8_t m_bInInterrupt = 0;  // a handler runs; RET leaves it

    // Receive buffer: m_nRecvLen bytes kept; m_nRecvCount bytes taken by the receive running.
    int32_t m_nRecvLen = 0;
    std::vector<uint8_t> m_pRecvBuf = std::vector<uint8_t>(kBufferSize);
    int32_t m_nRecvCount = 0;
    // Send buffer: what was sent since SBUFF_CLR, for SBUFF_FILE( and the BCC.
    int32_t m_nSendLen = 0;
    std::vector<uint8_t> m_pSendBuf = std::vector<uint8_t>(kBufferSize);

    // Return and loop stacks: depth and line indexes.
    int32_t m_nCallDepth = 0;
    std::vector<int32_t> m_pCallStack = std::vector<int32_t>(kStackSize);
    int32_t m_nLoopDepth = 0;
    std::vector<int32_t> m_pLoopStack = std::vector<int32_t>(kStackSize);

    uint8_t m_cCtrl[7] = {kDefaultCtrlChars[0], kDefaultCtrlChars[1], kDefaultCtrlChars[2],
                          kDefaultCtrlChars[3], kDefaultCtrlChars[4], kDefaultCtrlChars[5],
                          kDefaultCtrlChars[6]};  // STX ETB ETX EOT ENQ ACK NAK
    // BCC settings: which bytes count (RBCC1/RBCC2, SBCC1/SBCC2) and how (sum, xor, folded).
    int32_t m_nRecvBccType = op::RBCC1;
    int32_t m_nSendBccType = op::SBCC1;
    int32_t m_nRecvBccMode = op::RBCC_SUM;
    int32_t m_nSendBccMode = op::SBCC_SUM;

    int32_t m_nPC = 0;            // 0-based line of the statement running
    int32_t m_nOpcode = 0;        // opcode of the statement running
    int32_t m_nMboxResult = 0;    // answer of the last MBOX_YN(
    int32_t m_nTimeOut = 0;       // TIME_OUT( seconds, 0 waits without end
    uint32_t m_nRecvTimer = 0;    // timer armed for the receive time-out, 0 none
    char m_szRecvFile[260] = {};  // file a receive copies to, "" none
    int32_t m_nPatternLen = 0;    // pattern a receive waits for
    uint8_t m_bPattern[256] = {};
    uint32_t m_dwCommErrors = 0;  // line errors of the last line-error event, 0 after ERR_CLR

    // Switches of the run: show the running line, write to the log, send and receive windows,
    // speed mode.
    uint8_t m_bShowLine = 1;
    uint8_t m_bLogOut = 1;
    uint8_t m_bSendOut = 1;
    uint8_t m_bRecvOut = 1;
    uint8_t m_bSpeed = 0;
};

}  // namespace pelnor
