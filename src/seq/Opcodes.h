// Opcode numbers: the family base plus the keyword's position in its table.
// The statement table (StatementTable.h) maps each keyword to one of these.
#pragma once

namespace pelnor::op {

// Port setting and line control, base 0.
constexpr int PORT = 0, BAUD = 1, CTS_FLOW = 2, DSR_FLOW = 3, DTR_CTRL = 4, DSR_CTRL = 5,
              XOUT_CTRL = 6, XIN_CTRL = 7, RTS_CTRL = 8, DATA_BIT = 9, PARITY = 10, STOP_BIT = 11,
              XON_CHAR = 12, XOFF_CHAR = 13, OPEN = 14, CLOSE = 15, DTR_ON = 16, DTR_OFF = 17,
              RTS_ON = 18, RTS_OFF = 19, ERR_CLR = 20, COMMERR_CLR = 21;

// Flow control and utilities, base 100.
constexpr int EMPTY = 100, COMMENT = 101, LOG_COMMENT = 102, LABEL = 103, END = 104, GOTO = 105,
              CALL = 106, RET = 107, LOOP = 108, LOOP_END = 109, LOOP_STOP = 110, STACK_CLR = 111,
              EXEC = 112, DELFILE = 113, MBOX_YN = 114, MBOX = 115, SPEED_ON = 116, SPEED_OFF = 117;

// Interrupts and sleep, base 200.
constexpr int INT_RV = 200, INT_B1 = 201, INT_B2 = 202, INT_B3 = 203, INT_B4 = 204, INT_B5 = 205,
              INT_B6 = 206, INT_B7 = 207, INT_B8 = 208, INT_B9 = 209, INT_COMMERR = 210,
              INT_T1 = 211, INT_T2 = 212, INT_T3 = 213, INT_T4 = 214, INT_T5 = 215, INT_T6 = 216,
              INT_T7 = 217, INT_T8 = 218, INT_T9 = 219, SLEEP = 220;

// Control characters, base 300 (STX, ETB, ETX, EOT, ENQ, ACK, NAK).
constexpr int STX_CHAR = 300, ETB_CHAR = 301, ETX_CHAR = 302, EOT_CHAR = 303, ENQ_CHAR = 304,
              ACK_CHAR = 305, NAK_CHAR = 306;

// BCC modes, base 400.
constexpr int RBCC1 = 400, RBCC2 = 401, SBCC1 = 402, SBCC2 = 403, RBCC_SUM_FOLD = 404,
              RBCC_SUM = 405, RBCC_XOR_FOLD = 406, RBCC_XOR = 407, SBCC_SUM_FOLD = 408,
              SBCC_SUM = 409, SBCC_XOR_FOLD = 410, SBCC_XOR = 411;

// Time-out and buffers, base 500.
constexpr int TIME_OUT = 500, RBUFF_CLR = 501, RBUFF_FILE = 502, SBUFF_CLR = 503, SBUFF_FILE = 504;

// Receive, base 600.
constexpr int RECETF = 600, RECEXF = 601, RECESF = 602, RECEZF = 603, RECEF_STX = 604,
              RECEF_ETB = 605, RECEF_ETX = 606, RECEF_EOT = 607, RECEF_ENQ = 608, RECEF_ACK = 609,
              RECEF_NAK = 610, RECET = 611, RECEX = 612, RECES = 613, RECEZ = 614, RECE_STX = 615,
              RECE_ETB = 616, RECE_ETX = 617, RECE_EOT = 618, RECE_ENQ = 619, RECE_ACK = 620,
              RECE_NAK = 621, RECEF_CTRL = 622, RECE_CTRL = 623;

// Send, base 700.
constexpr int SENDF = 700, SENDS = 701, SENDX = 702, SENDR = 703, SEND_STX = 704, SEND_ETB = 705,
              SEND_ETX = 706, SEND_EOT = 707, SEND_ENQ = 708, SEND_ACK = 709, SEND_NAK = 710,
              SEND_BCC = 711;

// Conditions, base 800.
constexpr int IF_RECES = 800, IF_RECEX = 801, IF_RECEZ = 802, IF_RECEBZ = 803, IF_BCC = 804,
              IF_STX = 805, IF_ETB = 806, IF_ETX = 807, IF_EOT = 808, IF_ENQ = 809, IF_ACK = 810,
              IF_NAK = 811, IF_CTS = 812, IF_DSR = 813, IF_RING = 814, IF_RLSD = 815,
              IF_FILES = 816, IF_FILEX = 817, IF_FILEZ = 818, IF_FILE = 819, IF_MBOX = 820,
              IF_ERR = 821, IF_COMMERR = 822, IF_LOOP = 823;

// Windows, base 900.
constexpr int WIN_SEQ = 900, WIN_LOG = 901, WIN_SND = 902, WIN_RCV = 903, WIN_COM = 904,
              WIN_CASCADE = 905, WIN_TILE = 906;

// Lines that run nothing: the tick steps over them to the next statement.
constexpr bool IsSteppedOver(int nOp) {
    return nOp == EMPTY || nOp == COMMENT || nOp == LABEL;
}

// The receive statements, RECETF( to RECE_CTRL(: a run waits on them.
constexpr bool IsReceive(int nOp) {
    return nOp >= RECETF && nOp <= RECE_CTRL;
}

// Interrupt codes: the slot of an interrupt in the vector table and the queue.
constexpr int kInterruptReceive = 0;     // INT_RV(
constexpr int kInterruptTimer1 = 1;      // 1..9: INT_T1( .. INT_T9(
constexpr int kInterruptLineError = 10;  // INT_COMMERR(
constexpr int kInterruptButton1 = 11;    // 11..19: INT_B1( .. INT_B9(
constexpr int kInterruptCodes = 21;      // table size (code 20 is never bound)
constexpr int kIntervalTimers = 9;
constexpr int kUserButtons = 9;

constexpr int TimerInterrupt(int n) {  // n 1..9
    return kInterruptTimer1 + n - 1;
}
constexpr int ButtonInterrupt(int n) {  // n 1..9
    return kInterruptButton1 + n - 1;
}
constexpr bool IsButtonInterrupt(int nCode) {
    return nCode >= ButtonInterrupt(1) && nCode <= ButtonInterrupt(kUserButtons);
}

}  // namespace pelnor::op
