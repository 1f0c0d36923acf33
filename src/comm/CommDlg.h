// The port object: one serial port, its line settings, the error code of the
// last port operation and the event-watch thread. A fresh one is made for
// every run, so the opens it counts per port number (which session of a
// replayed journal an open plays) start again with each run. Only the
// user-interface thread calls its operations.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "comm/CommHost.h"
#include "comm/ErrorCodes.h"
#include "comm/PortDevice.h"
#include "comm/ReadAhead.h"
#include "comm/WriteBehind.h"

namespace pelnor {

// Line-control function codes for EscapeFunction.
constexpr uint32_t SETRTS = 3, CLRRTS = 4, SETDTR = 5, CLRDTR = 6;
// Purge flags.
constexpr uint32_t PURGE_TXABORT = 0x01, PURGE_RXABORT = 0x02, PURGE_TXCLEAR = 0x04,
                   PURGE_RXCLEAR = 0x08;
// Modem line bits reported by GetModemStatus.
constexpr uint32_t MS_CTS_ON = 0x10, MS_DSR_ON = 0x20, MS_RING_ON = 0x40, MS_RLSD_ON = 0x80;
// Events reported by the watch thread.
constexpr uint32_t EV_RXCHAR = 0x0001, EV_TXEMPTY = 0x0004, EV_CTS = 0x0008, EV_DSR = 0x0010,
                   EV_ERR = 0x0080;
// The program at the far end chose other settings (a pseudo terminal's);
// taken by the port object, never handed on.
constexpr uint32_t EV_SETTINGS = 0x10000;
// Line-error bits reported by ClearError.
constexpr uint32_t CE_RXOVER = 0x0001, CE_OVERRUN = 0x0002, CE_RXPARITY = 0x0004, CE_FRAME = 0x0008,
                   CE_BREAK = 0x0010, CE_TXFULL = 0x0100, CE_IOE = 0x0400, CE_MODE = 0x8000;
// Error codes the operations return: comm/ErrorCodes.h.

// The line settings the port statements fill in before OPEN, masked to their widths.
struct CommSettings {
    uint32_t BaudRate = 9600;
    uint32_t fOutxCtsFlow : 1 = 1;
    uint32_t fOutxDsrFlow : 1 = 1;
    uint32_t fDtrControl : 2 = 1;
    uint32_t fDsrSensitivity : 1 = 1;
    uint32_t fOutX : 1 = 0;
    uint32_t fInX : 1 = 0;
    uint32_t fRtsControl : 2 = 1;
    uint8_t ByteSize = 8;
    uint8_t Parity = 0;    // 0 none, 1 odd, 2 even, 3 mark, 4 space
    uint8_t StopBits = 0;  // 0 one, 1 one and a half, 2 two
    uint8_t XonChar = 0;
    uint8_t XoffChar = 0;
};

// What ClearError reports through its second argument when that is not null.
struct CommStat {
    uint32_t cbInQue = 0;   // bytes received and not yet read
    uint32_t cbOutQue = 0;  // bytes not yet sent
};

class CPortMap;
class CPortDevice;
class CJournalWriter;
enum class JournalKind;
class CCommWatchThread;
struct CommDlgShared;

// Every operation that can fail returns 0 or the error code (the numbering
// the log lines show, as ErrorCodes.h gives it); what it yields comes back
// through its out-parameters. LastError keeps the code of the last operation
// for the sequence's IF_ERR( and the statements' log lines.
class CCommDlg {
  public:
    // ports: which device each COM number stands for; ui: the way onto the UI
    // thread for notifications; info: the communication-information window (may be null).
    CCommDlg(const CPortMap& ports, IUiDispatcher& ui, ICommInfoSink* info);
    ~CCommDlg();  // closes the port
    CCommDlg(const CCommDlg&) = delete;
    CCommDlg& operator=(const CCommDlg&) = delete;

    uint32_t Open(ICommEventHandler* pNotify);
    void Close();
    // nRead: the bytes put into pBuffer, 0..n.
    uint32_t Read(uint32_t n, uint8_t* pBuffer, uint32_t& nRead);
    // Asks for one EV_TXEMPTY event through the notify target as soon as the
    // device can take more output, at once when it can now: a write that waits
    // for room sleeps until then. False (no event will come) while closed or for
    // a device that offers nothing to wait on; the caller then looks again later.
    // A write held for DSR asks for nothing: the DSR change (EV_DSR) wakes it.
    bool NotifyWhenWritable();
    // Sleeps until data may be read, the line hangs up or nMicros have passed
    // (0: only looks); true when the device is ready. False at once while closed.
    bool WaitForInput(int64_t nMicros);
    uint32_t Write(uint32_t n, const uint8_t* pBuffer);  // waits until done
    // The same write without waiting: StartWrite takes a copy of the bytes and
    // writes what the device takes now; ContinueWrite writes more of them. A
    // write held off by flow control or a far end that does not read stays
    // Pending until its bound has passed (then Failed with 1460). A write that
    // goes on over several ticks has a third outcome besides done and failed,
    // so these two return its state; Failed leaves the code in LastError. At
    // most one write is in progress.
    // nBoundBytes (0: all n) is how many bytes the bound is reckoned for: a
    // long write given a piece size has the bound of one piece, counted again
    // from each time the line takes bytes, so flow control that holds a long
    // write fails it as soon as it would fail a write of one piece.
    enum class WriteState { Done, Pending, Failed };
    WriteState StartWrite(uint32_t n, const uint8_t* pBuffer, uint32_t nBoundBytes = 0);
    WriteState ContinueWrite();
    bool WritePending() const { return m_bWriting; }
    // Bytes of the write in progress (or the last one) the device has taken.
    size_t WrittenSoFar() const { return m_nWriteDone; }
    // Speed mode's short sends: HoldBehind keeps n bytes to go out with the
    // next ones in one write (CWriteBehind) and is true, or is false when they
    // do not fit or a write is in progress (then StartWrite them). What is
    // held goes out at the next wait for input, before any other operation on
    // the line, when no more fits, and at FlushBehind, which the engine calls
    // as each tick ends: true when nothing is held any more, false while the
    // line is too full to take it all (the rest goes first with the next write
    // or flush). A failed flush loses the held bytes; its code is kept for
    // TakeBehindFailure and fails the next write.
    bool HoldBehind(uint32_t n, const uint8_t* pBuffer);
    bool FlushBehind();
    bool HoldsBehind() const { return !m_behind.Empty(); }
    uint32_t TakeBehindFailure() { return std::exchange(m_dwBehindFailure, 0); }
    // Sleeps until the device may take more of the write in progress, the
    // write is cancelled or nMicros have passed; true when ContinueWrite may
    // go on now. False at once for a write held for DSR, a device that offers
    // nothing to wait on, or no write in progress.
    bool WaitForWriteRoom(int64_t nMicros);
    // Microseconds of a monotonic clock that the write bound is measured on
    // (the steady clock unless set).
    void SetClock(std::function<int64_t()> nowMicros) { m_nowMicros = std::move(nowMicros); }
    // The code of a wait for line events that failed (the line hung up, the
    // device went away) since the last Open; 0 when none did.
    uint32_t LineFailure() const { return m_dwLineFailure; }
    // Whether the device went away and is waited for (the port map's
    // ReconnectMs): the port stays open meanwhile, without data, its output
    // held, and comes back with the same settings and lines.
    bool DeviceLost() const { return m_bLost; }
    // dwStatus: the MS_ bits of the modem lines.
    uint32_t GetModemStatus(uint32_t& dwStatus);
    // pComStat, when not null, points at a CommStat.
    uint32_t ClearError(uint32_t* pErrors, void* pComStat = nullptr);
    uint32_t EscapeFunction(uint32_t dwFunction);
    uint32_t Purge(uint32_t dwFlags);
    bool IsOpen() const;
    // The code of the last port operation, 0 when it succeeded: what IF_ERR(
    // tests. The engine sets it for the statements that fail outside the port
    // (EXEC, DEL_FILE) and clears it at COMMERR_CLR, as the sequence sees one code.
    uint32_t LastError() const { return m_dwError; }
    void SetLastError(uint32_t dwCode) { m_dwError = dwCode; }

    // Ends a Write waiting on another thread's behalf: it returns 997.
    // The only operation that may be called from any thread.
    void CancelPendingWrite();
    // The handle given to the notify target with events (non-zero while open).
    uintptr_t PortHandle() const { return m_hPort; }
    // Whether the last failed Open was refused for lack of permission, and the
    // device it tried (for the hint of AccessHint.h).
    bool LastOpenWasPermissionDenied() const { return m_bPermissionDenied; }
    const std::string& LastDevice() const { return m_sDevice; }
    // The device's description (CP932) of the line errors ClearError took
    // last, taken once; empty when it gave none.
    std::string TakeLineErrorText() { return std::exchange(m_sLineErrorText, {}); }
    // The device's reason (CP932) for the last failed Open, taken once; empty when it gave none.
    std::string TakeOpenErrorText() { return std::exchange(m_sOpenErrorText, {}); }
    // The device's note (CP932) on the last Open that succeeded, taken once; empty when none.
    std::string TakeOpenNoteText() { return std::exchange(m_sOpenNoteText, {}); }
    // Where the sends and reads come from, for the journal: the 0-based line
    // of the sequence that sends or reads now, and the CP932 text of a line.
    void SetSourceOfSends(std::function<int()> currentLine,
                          std::function<std::string(int)> lineText);

    int m_nPort = 1;
    CommSettings m_dcb;
    uint32_t m_dwInQueue = 2048;
    uint32_t m_dwOutQueue = 2048;
    // Added to twice the line time of a write before it gives up (1460).
    uint32_t m_dwWriteMarginMs = 2000;

  private:
    int StartWatchThread(const std::shared_ptr<CPortDevice>& device);
    std::string ApplyPortOptions(CPortDevice& device, std::string& sFallbackNote);
    bool DsrHoldsOutput();
    bool DsrDropsInput();
    void UpdateInputFlow();
    int BytesWaiting(size_t& n);
    void FollowInputQueue(size_t nWaiting, uint32_t dwLower, uint32_t dwRaise,
                          std::atomic<bool>& bLowered);
    // The watch thread's notifications, on the UI thread: line events found
    // (an EV_ mask), or the wait failed with an error code (the port closes).
    void OnWatchEvents(uint32_t dwEvents);
    void OnWatchFailed(uint32_t dwCode);
    void RefreshLamps();
    uint32_t Report(uint32_t dwCode);  // keeps dwCode as LastError and returns it
    uint32_t Fail(int nErrno);
    WriteState FailWrite(uint32_t dwError);
    WriteState WriteWhatTheLineTakes();  // the write in progress, unless DSR holds it
    void SleepForWriteRoom(bool bHeld, int64_t nRemainingMs);  // the waiting Write's sleep
    bool PollForWriteRoom(int deviceFd, int64_t nMicros);
    bool DeviceHungUp();
    uint32_t WriteBoundMs(uint32_t n) const;
    // The journal, when the port map has one: the events of a task of the UI
    // thread are handed to the journal's writer as that task ends, one batch a tick.
    void JournalText(JournalKind kind, std::string_view text);
    void JournalData(JournalKind kind, const uint8_t* pBytes, size_t n, int nLine);
    int CurrentLine() const;  // the sequence line that sends or reads now, or -1
    void ScheduleJournalFlush();
    void FlushJournal();
    void OnJournalFailed();
    void ShowPeerSettings();
    // Coming back after the device went away (CommReconnect.cpp).
    bool ReconnectsOn(int nErrno) const;
    void BeginReconnect(int nErrno, const std::string& reason);
    // On the reconnect thread.
    void WaitForDevice(uint64_t nRound, int64_t nDeadlineUs, int nSession,
                       const CommSettings& settings);
    void OnDeviceBack(uint64_t nRound, std::shared_ptr<CPortDevice> device);
    void OnDeviceNotBack(uint64_t nRound);
    void StopReconnect();
    void NotifyLater(uint32_t dwEvents);
    void TellLog(const std::string& textCp932);
    void SetTrackedLine(uint32_t dwFunction);

    uint32_t m_dwError = 0;  // LastError
    const CPortMap& m_ports;
    IUiDispatcher& m_ui;
    ICommInfoSink* m_pInfo;
    ICommEventHandler* m_hNotifyWnd = nullptr;
    std::shared_ptr<CommDlgShared> m_pShared;  // state shared with the watch thread
    std::shared_ptr<CPortDevice> m_pDevice;    // the open device, null while closed
    std::unique_ptr<CCommWatchThread> m_pThread;
    CReadAhead m_readAhead;  // received bytes read from the device and not yet handed out
    uintptr_t m_hPort = 0;
    uintptr_t m_nOpens = 0;
    // Successful opens of each port number in this run: the journal records
    // one OPEN .. CLOSE session for each of them.
    std::map<int, int> m_opensOfPort;
    int m_writeWakeFd = -1;  // eventfd: ends a waiting Write
    // The last wait for room found no cancel: the ContinueWrite just after it
    // need not read the event again (a cancel later is seen by the next wait).
    bool m_bNoCancelAtLastWait = false;
    std::atomic<uint32_t> m_dwWriteCancelCode{0};
    std::atomic<uint32_t> m_dwLineFailure{0};
    CWriteBehind m_behind;  // speed mode's short sends, not yet written
    uint32_t m_dwBehindFailure = 0;
    std::vector<uint8_t> m_writeData;  // the bytes of the write in progress
    size_t m_nWriteDone = 0;
    int64_t m_nWriteDeadline = 0;     // microseconds of m_nowMicros
    uint32_t m_nWriteBoundBytes = 0;  // the piece the deadline is reckoned for
    bool m_bWriting = false;
    bool m_bWriteHeld = false;  // the last attempt found output held off
    std::function<int64_t()> m_nowMicros;
    std::atomic<bool> m_bDtrLowered{false};  // DTR handshake: the input queue is full
    std::atomic<bool> m_bRtsLowered{false};  // RTS handshake: the input queue is full
    CommSettings m_openDcb;                  // the settings in force since the last Open
    uint32_t m_nInQueueAtOpen = 2048;
    bool m_bModemLines = false;
    bool m_bCounters = false;
    std::mutex m_countersMutex;      // m_clearedCounters, read by the watch thread
    LineCounters m_clearedCounters;  // the counters at the last ClearError
    bool m_bPermissionDenied = false;
    std::string m_sDevice;
    std::string m_sLineErrorText;
    std::string m_sOpenErrorText;
    std::string m_sOpenNoteText;
    std::shared_ptr<CJournalWriter> m_pJournal;
    bool m_bJournalFlushPosted = false;
    int m_nNotedLine = -1;      // the sequence line of the last journaled data
    JournalKind m_notedKind{};  // and its direction
    uint32_t m_dwJournalLines = 0;
    bool m_bPeerSettings = false;  // the device tells the far end's settings
    CommSettings m_peerSettings;
    // The sequence's DTR and RTS as they stand, put back when a lost device returns.
    bool m_bDtrOn = false, m_bRtsOn = false;
    bool m_bLost = false;            // the device went away and is waited for
    int m_nLossErrno = 0;            // why
    int64_t m_nLostAtUs = 0;         // when (steady clock)
    uint64_t m_nReconnectRound = 0;  // which loss the reconnect thread works for
    std::thread m_reconnectThread;
    std::mutex m_reconnectMutex;  // m_bStopReconnect
    std::condition_variable m_reconnectWake;
    bool m_bStopReconnect = false;
    std::function<int()> m_currentLine;
    std::function<std::string(int)> m_lineText;
};

}  // namespace pelnor
