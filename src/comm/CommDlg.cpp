#include "comm/CommDlg.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <utility>

#include "comm/CommDlgShared.h"
#include "comm/CommWatchThread.h"
#include "comm/ErrorCodes.h"
#include "comm/Journal.h"
#include "comm/PortMap.h"
#include "comm/PortOptions.h"
#include "text/Cp932.h"

namespace pelnor {

namespace {

using Clock = std::chrono::steady_clock;

// Checks every device makes of a control block.
int CheckFrame(const CommSettings& dcb) {
    if (dcb.BaudRate == 0 || dcb.ByteSize < 5 || dcb.ByteSize > 8 || dcb.Parity > 4 ||
        dcb.StopBits > 2)
        return EINVAL;
    return 0;
}

uint32_t CountErrors(const LineCounters& before, const LineCounters& now) {
    uint32_t dwErrors = 0;
    if (now.brk != before.brk) dwErrors |= CE_BREAK;
    if (now.frame != before.frame) dwErrors |= CE_FRAME;
    if (now.overrun != before.overrun) dwErrors |= CE_OVERRUN;
    if (now.parity != before.parity) dwErrors |= CE_RXPARITY;
    if (now.bufOverrun != before.bufOverrun) dwErrors |= CE_RXOVER;
    if (now.ioError != before.ioError) dwErrors |= CE_IOE;
    return dwErrors;
}

void DrainEventFd(int fd) {
    uint64_t count = 0;
    (void)!::read(fd, &count, sizeof count);
}

constexpr int kHeldRetryMs = 10;  // how often a held write looks at the line again

// Sleeps until one of fds is ready or nMicros have passed; true when one is.
bool PollMicros(pollfd* fds, nfds_t nFds, int64_t nMicros) {
    const timespec wait{static_cast<time_t>(nMicros / 1000000),
                        static_cast<long>(nMicros % 1000000 * 1000)};
    return ::ppoll(fds, nFds, &wait, nullptr) > 0;
}

}  // namespace

CCommDlg::CCommDlg(const CPortMap& ports, IUiDispatcher& ui, ICommInfoSink* info)
    : m_ports(ports), m_ui(ui), m_pInfo(info), m_pShared(std::make_shared<CommDlgShared>()) {
    m_pShared->pOwner = this;
    m_writeWakeFd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
}

CCommDlg::~CCommDlg() {
    m_pShared->pOwner = nullptr;
    Close();
    if (m_writeWakeFd >= 0) ::close(m_writeWakeFd);
}

bool CCommDlg::IsOpen() const {
    return m_pDevice != nullptr;
}

uint32_t CCommDlg::Report(uint32_t dwCode) {
    m_dwError = dwCode;
    return dwCode;
}

// A failure always reports a code: one without an errno is an unusable handle.
uint32_t CCommDlg::Fail(int nErrno) {
    return Report(nErrno ? ErrorCodeFromErrno(nErrno) : ERROR_INVALID_HANDLE);
}

uint32_t CCommDlg::Open(ICommEventHandler* pNotify) {
    if (IsOpen()) return Report(ERROR_ALREADY_EXISTS);
    m_bPermissionDenied = false;
    m_sDevice = m_ports.Device(m_nPort);
    int nErrno = 0;
    std::shared_ptr<CPortDevice> device =
        m_ports.MakeDevice(m_nPort, nErrno, m_opensOfPort[m_nPort] + 1);
    if (!device) return Fail(nErrno);
    if ((nErrno = device->Open(m_dcb)) != 0) {
        m_sOpenErrorText = device->TakeOpenErrorText();
        // A device that names its own reason (a replay's journal it may not
        // read) needs no hint about the serial devices' group.
        m_bPermissionDenied = (nErrno == EACCES || nErrno == EPERM) && m_sOpenErrorText.empty();
        return Fail(nErrno);
    }
    if ((nErrno = CheckFrame(m_dcb)) != 0) {
        device->Close();
        return Fail(nErrno);
    }
    std::string sFallbackNote;
    const std::string sPortNotes = ApplyPortOptions(*device, sFallbackNote);
    uint32_t dwLines = 0;
    m_bModemLines = device->GetModemLines(dwLines) == 0;
    // Line errors from before the open are not reported.
    {
        std::lock_guard lock(m_countersMutex);
        m_bCounters = device->GetCounters(m_clearedCounters) == 0;
    }
    m_bDtrLowered = false;
    m_bRtsLowered = false;
    m_dwLineFailure = 0;
    m_bDtrOn = m_dcb.fDtrControl != 0;
    m_bRtsOn = m_dcb.fRtsControl == 1 || m_dcb.fRtsControl == 2;
    m_openDcb = m_dcb;
    m_nInQueueAtOpen = m_dwInQueue;
    m_sOpenNoteText = device->TakeOpenNoteText();

    m_pDevice = device;
    if ((nErrno = StartWatchThread(device)) != 0) {
        m_pThread.reset();
        m_pDevice.reset();
        device->Close();
        return Fail(nErrno);
    }
    m_hNotifyWnd = pNotify;
    m_hPort = ++m_nOpens;
    ++m_opensOfPort[m_nPort];
    m_pJournal = m_ports.Journal();
    m_nNotedLine = -1;
    m_behind.Clear();
    m_dwBehindFailure = 0;
    if (m_pJournal) {
        std::shared_ptr<CommDlgShared> shared = m_pShared;
        IUiDispatcher& ui = m_ui;
        m_pJournal->SetFailureHandler([shared, &ui] {
            ui.Post([shared] {
                if (shared->pOwner) shared->pOwner->OnJournalFailed();
            });
        });
    }
    JournalText(JournalKind::Open, JournalOpenText(m_nPort, m_dcb, m_sDevice, sPortNotes));
    if (!sFallbackNote.empty()) JournalText(JournalKind::Note, sFallbackNote);
    if (m_bModemLines) {
        m_dwJournalLines = dwLines;
        JournalText(JournalKind::Lines, JournalLinesText(dwLines));
    }
    m_bPeerSettings = device->PeerSettings(m_peerSettings);
    if (m_pInfo) {
        m_pInfo->ShowSettings(m_nPort, m_dcb);
        RefreshLamps();
    }
    return Report(0);
}

// The watch thread of the open device: its notifications reach this object
// on the UI thread while it exists; the other hooks run on the watch thread.
// 0 or the errno of a thread that did not start.
int CCommDlg::StartWatchThread(const std::shared_ptr<CPortDevice>& device) {
    std::shared_ptr<CommDlgShared> shared = m_pShared;
    CCommWatchThread::Hooks hooks;
    hooks.notify = [shared](CCommWatchThread::Notice notice, uint32_t dwEvents, uint32_t dwCode) {
        if (!shared->pOwner) return;
        if (notice == CCommWatchThread::Notice::Events)
            shared->pOwner->OnWatchEvents(dwEvents);
        else
            shared->pOwner->OnWatchFailed(dwCode);
    };
    hooks.onReceived = [this] { UpdateInputFlow(); };
    hooks.hasUnclearedErrors = [this](const LineCounters& now) {
        std::lock_guard lock(m_countersMutex);
        return CountErrors(m_clearedCounters, now) != 0;
    };
    hooks.onWaitFailed = [this](uint32_t dwCode) {
        // A device that is waited for after it went away fails nothing yet.
        if (m_ports.ReconnectMs()) return;
        // A write waiting on a hung-up line ends with the failure at once.
        uint32_t dwNone = 0;
        m_dwLineFailure.compare_exchange_strong(dwNone, dwCode);
        m_dwWriteCancelCode = dwCode;
        const uint64_t one = 1;
        (void)!::write(m_writeWakeFd, &one, sizeof one);
    };
    m_pThread = std::make_unique<CCommWatchThread>(device, m_ui, std::move(hooks));
    return m_pThread->Start();
}

// The port's settings beyond the line's, on the device just opened: the
// latency lowered unless kept, RTS following the send by the driver or by the
// device itself. What was done, for the OPEN line ("latency=1ms rs485=driver");
// sFallbackNote what toggling RTS costs, when it is done so.
std::string CCommDlg::ApplyPortOptions(CPortDevice& device, std::string& sFallbackNote) {
    PortOptions options;
    m_ports.Options(m_nPort, options);
    std::string notes = options.bKeepLatency ? "latency=driver" : device.LowerLatency();
    if (m_dcb.fRtsControl == 3) {
        if (!notes.empty()) notes += ' ';
        if (const int err = device.EnableRs485(options.rs485)) {
            device.ToggleRtsAroundWrites(options.rs485);
            notes += "rs485=toggle";
            sFallbackNote = Rs485FallbackNote(err);
        } else {
            notes += "rs485=driver";
        }
    }
    return notes;
}

void CCommDlg::SetSourceOfSends(std::function<int()> currentLine,
                                std::function<std::string(int)> lineText) {
    m_currentLine = std::move(currentLine);
    m_lineText = std::move(lineText);
}

int CCommDlg::CurrentLine() const {
    return m_currentLine ? m_currentLine() : -1;
}

void CCommDlg::JournalText(JournalKind kind, std::string_view text) {
    if (!m_pJournal) return;
    m_pJournal->RecordText(kind, text);
    m_nNotedLine = -1;
    ScheduleJournalFlush();
}

// Data sent or received is preceded by a NOTE naming the sequence line whose
// statement sent or read it (nLine), unless the journal's last event was data
// of the same direction and line.
void CCommDlg::JournalData(JournalKind kind, const uint8_t* pBytes, size_t n, int nLine) {
    if (!m_pJournal || n == 0) return;
    if (nLine >= 0 && (nLine != m_nNotedLine || kind != m_notedKind)) {
        const std::string text = m_lineText ? cp932::ToUtf8(m_lineText(nLine)) : std::string();
        m_pJournal->RecordText(JournalKind::Note, JournalSourceNote(nLine + 1, text));
    }
    m_pJournal->RecordBytes(kind, pBytes, n);
    m_nNotedLine = nLine;
    m_notedKind = kind;
    ScheduleJournalFlush();
}

void CCommDlg::ScheduleJournalFlush() {
    if (m_bJournalFlushPosted) return;
    m_bJournalFlushPosted = true;
    std::shared_ptr<CommDlgShared> shared = m_pShared;
    m_ui.Post([shared] {
        if (shared->pOwner) shared->pOwner->FlushJournal();
    });
}

void CCommDlg::FlushJournal() {
    m_bJournalFlushPosted = false;
    if (!m_pJournal) return;
    m_pJournal->HandOver();
    if (m_pJournal->Error()) OnJournalFailed();
}

// A journal that cannot be written ends the port as a failed wait does, so
// the run stops instead of going on unrecorded.
void CCommDlg::OnJournalFailed() {
    if (!IsOpen() || !m_pJournal) return;
    const int err = m_pJournal->Error();
    ICommEventHandler* pNotify = m_hNotifyWnd;
    Close();
    if (pNotify) pNotify->OnCommFailed(ErrorCodeFromErrno(err));
}

// The settings the program at the far end chose, when they changed.
void CCommDlg::ShowPeerSettings() {
    if (!m_bPeerSettings) return;
    CommSettings now;
    if (!m_pDevice->PeerSettings(now)) return;
    const CommSettings& was = m_peerSettings;
    if (now.BaudRate == was.BaudRate && now.ByteSize == was.ByteSize && now.Parity == was.Parity &&
        now.StopBits == was.StopBits && now.fOutxCtsFlow == was.fOutxCtsFlow &&
        now.fOutX == was.fOutX && now.fInX == was.fInX)
        return;
    m_peerSettings = now;
    // "115200 8N1" and the flow the program asked for: the rate and frame part of an OPEN text.
    const std::string open = JournalOpenText(m_nPort, now, "");
    const size_t rateAt = open.find(' ') + 1;
    JournalText(JournalKind::Note,
                "far end settings: " + open.substr(rateAt, open.find(" dsr=") - rateAt) +
                    " xon=" + std::to_string(now.fOutX) + " xoff=" + std::to_string(now.fInX));
    if (m_pInfo) m_pInfo->ShowSettings(m_nPort, now);
}

void CCommDlg::Close() {
    if (!IsOpen()) return;
    FlushBehind();
    m_behind.Clear();
    StopReconnect();
    m_bLost = false;
    if (m_pThread) m_pThread->Stop();
    m_pThread.reset();
    m_pDevice->Close();
    m_pDevice.reset();
    m_readAhead.Drop();
    m_hPort = 0;
    if (m_pJournal) {
        m_pJournal->SetFailureHandler({});
        m_pJournal->RecordText(JournalKind::Close, "COM" + std::to_string(m_nPort));
        m_pJournal->Flush();
    }
    m_bWriting = false;
}

uint32_t CCommDlg::Read(uint32_t n, uint8_t* pBuffer, uint32_t& nReadOut) {
    nReadOut = 0;
    if (!IsOpen()) return Report(ERROR_INVALID_HANDLE);
    size_t nRead = 0;
    if (int err = m_readAhead.Read(*m_pDevice, pBuffer, n, nRead)) {
        if (!ReconnectsOn(err)) return Fail(err);
        BeginReconnect(err, std::strerror(err));
        return Report(0);
    }
    // Dropped or not, the bytes have left the input queue. Settings the far
    // end chose before it sent them are journaled before them, even when the
    // read comes before the watch thread's word of the change.
    if (nRead) {
        ShowPeerSettings();
        JournalData(JournalKind::Rx, pBuffer, nRead, CurrentLine());
        UpdateInputFlow();
    }
    // With DSR sensitivity, bytes that arrive while DSR is low are dropped.
    if (nRead && DsrDropsInput()) nRead = 0;
    nReadOut = static_cast<uint32_t>(nRead);
    return Report(0);
}

bool CCommDlg::NotifyWhenWritable() {
    if (!IsOpen() || !m_pThread) return false;
    // Output held for DSR has room on the line all along: the event that lets
    // it go on is the DSR change (EV_DSR), not room, which would come at once.
    if (m_bWriting && m_bWriteHeld) return true;
    return m_pThread->WatchWritable();
}

bool CCommDlg::WaitForInput(int64_t nMicros) {
    if (!IsOpen() || nMicros < 0) return false;
    if (m_readAhead.Held()) return true;
    // Whatever is held behind goes out before the wait: it may be what the
    // far end answers.
    FlushBehind();
    pollfd p{m_pDevice->EventFd(), POLLIN, 0};
    return PollMicros(&p, 1, nMicros);
}

uint32_t CCommDlg::Write(uint32_t n, const uint8_t* pBuffer) {
    WriteState state = StartWrite(n, pBuffer);
    while (state == WriteState::Pending) {
        const int64_t nRemainingMs = (m_nWriteDeadline - m_nowMicros() + 999) / 1000;
        SleepForWriteRoom(m_bWriteHeld, std::max<int64_t>(nRemainingMs, 0));
        state = ContinueWrite();
    }
    return state == WriteState::Done ? 0 : m_dwError;
}

CCommDlg::WriteState CCommDlg::StartWrite(uint32_t n, const uint8_t* pBuffer,
                                          uint32_t nBoundBytes) {
    m_dwError = 0;
    m_bWriting = false;
    if (!IsOpen()) {
        m_dwError = ERROR_INVALID_HANDLE;
        return WriteState::Failed;
    }
    DrainEventFd(m_writeWakeFd);
    m_bNoCancelAtLastWait = false;
    m_dwWriteCancelCode = 0;
    if (!m_nowMicros)
        m_nowMicros = [] {
            return std::chrono::duration_cast<std::chrono::microseconds>(
                       Clock::now().time_since_epoch())
                .count();
        };
    m_writeData.assign(pBuffer, pBuffer + n);
    m_nWriteDone = 0;
    m_nWriteBoundBytes = nBoundBytes && nBoundBytes < n ? nBoundBytes : n;
    m_nWriteDeadline = m_nowMicros() + int64_t{WriteBoundMs(m_nWriteBoundBytes)} * 1000;
    m_bWriting = true;
    // The wake-up was drained just now: a cancel from here on is seen by the
    // next ContinueWrite, as one that came a moment later would be.
    return WriteWhatTheLineTakes();
}

CCommDlg::WriteState CCommDlg::ContinueWrite() {
    if (!m_bWriting) return WriteState::Done;
    if (!IsOpen()) return FailWrite(ERROR_INVALID_HANDLE);
    uint64_t nWakes = 0;
    const bool bLook = !std::exchange(m_bNoCancelAtLastWait, false);
    if (bLook && ::read(m_writeWakeFd, &nWakes, sizeof nWakes) == sizeof nWakes && nWakes) {
        const uint32_t dwCode = m_dwWriteCancelCode.exchange(0);
        return FailWrite(dwCode ? dwCode : ERROR_IO_PENDING);
    }
    return WriteWhatTheLineTakes();
}

CCommDlg::WriteState CCommDlg::WriteWhatTheLineTakes() {
    if (m_dwBehindFailure) return FailWrite(TakeBehindFailure());
    m_bWriteHeld = DsrHoldsOutput() || m_pDevice->OutputHeld();
    // Bytes held behind go first; while the line has no room for them the
    // write waits as for its own bytes.
    if (!m_bWriteHeld && FlushBehind()) {
        size_t nWritten = 0;
        const size_t n = m_writeData.size();
        int err = m_pDevice->Write(m_writeData.data() + m_nWriteDone, n - m_nWriteDone, nWritten);
        if (err && ReconnectsOn(err)) {
            BeginReconnect(err, std::strerror(err));
            return WriteState::Pending;
        }
        if (err) return FailWrite(ErrorCodeFromErrno(err));
        JournalData(JournalKind::Tx, m_writeData.data() + m_nWriteDone, nWritten, CurrentLine());
        m_nWriteDone += nWritten;
        if (m_nWriteDone >= n) {
            m_bWriting = false;
            return WriteState::Done;
        }
        if (nWritten > 0 && m_nWriteBoundBytes < n)
            m_nWriteDeadline = m_nowMicros() + int64_t{WriteBoundMs(m_nWriteBoundBytes)} * 1000;
        if (nWritten == 0 && DeviceHungUp()) {
            if (!ReconnectsOn(EIO)) return FailWrite(ErrorCodeFromErrno(EIO));
            BeginReconnect(EIO, "hang-up");
        }
    }
    // The rest of a write waits for a device that went away, however long it
    // is waited for; what went out before is not sent again.
    if (m_bLost) return WriteState::Pending;
    if (m_nowMicros() >= m_nWriteDeadline) return FailWrite(ERROR_TIMEOUT);
    return WriteState::Pending;
}

bool CCommDlg::HoldBehind(uint32_t n, const uint8_t* pBuffer) {
    m_dwError = 0;
    if (!IsOpen() || m_bWriting || m_dwBehindFailure) return false;
    if (!m_behind.Fits(n)) {
        if (!FlushBehind() || !m_behind.Fits(n)) return false;
    }
    m_behind.Append(pBuffer, n, CurrentLine());
    m_nWriteDone = n;
    return true;
}

bool CCommDlg::FlushBehind() {
    if (m_behind.Empty()) return true;
    if (!IsOpen()) {
        m_behind.Clear();
        return true;
    }
    if (DsrHoldsOutput() || m_pDevice->OutputHeld()) return false;
    size_t nWritten = 0;
    if (int err = m_pDevice->Write(m_behind.Data(), m_behind.Size(), nWritten)) {
        // A device that went away keeps what is held for the one it comes back as.
        if (ReconnectsOn(err)) {
            BeginReconnect(err, std::strerror(err));
            return false;
        }
        m_dwBehindFailure = ErrorCodeFromErrno(err);
        m_behind.Clear();
        return true;
    }
    m_behind.Consume(nWritten, [this](const uint8_t* pBytes, size_t n, int nLine) {
        JournalData(JournalKind::Tx, pBytes, n, nLine);
    });
    return m_behind.Empty();
}

CCommDlg::WriteState CCommDlg::FailWrite(uint32_t dwError) {
    m_bWriting = false;
    m_writeData.clear();
    m_dwError = dwError;
    return WriteState::Failed;
}

// Whether the device's descriptor reports a hang-up or an error.
bool CCommDlg::DeviceHungUp() {
    pollfd fd{m_pDevice->WriteWaitFd(), POLLOUT, 0};
    return fd.fd >= 0 && ::poll(&fd, 1, 0) > 0 && (fd.revents & (POLLHUP | POLLERR));
}

// Waits until the device may take more, the time is up or the write is
// cancelled; ContinueWrite then tells which. Output held for DSR, or a device
// that offers nothing to wait on, is looked at again every kHeldRetryMs.
void CCommDlg::SleepForWriteRoom(bool bHeld, int64_t nRemainingMs) {
    const int deviceFd = bHeld ? -1 : m_pDevice->WriteWaitFd();
    const int64_t nMs = std::min<int64_t>(nRemainingMs, deviceFd >= 0 ? 1000 : kHeldRetryMs);
    PollForWriteRoom(deviceFd, nMs * 1000);
}

bool CCommDlg::WaitForWriteRoom(int64_t nMicros) {
    if (!m_bWriting || m_bWriteHeld || !IsOpen() || nMicros < 0) return false;
    const int deviceFd = m_pDevice->WriteWaitFd();
    return deviceFd >= 0 && PollForWriteRoom(deviceFd, nMicros);
}

// The write's cancel event, and room on deviceFd unless it is -1.
bool CCommDlg::PollForWriteRoom(int deviceFd, int64_t nMicros) {
    pollfd fds[2] = {{m_writeWakeFd, POLLIN, 0}, {deviceFd, POLLOUT, 0}};
    const bool bReady = PollMicros(fds, 2, nMicros);
    m_bNoCancelAtLastWait = !(fds[0].revents & POLLIN);
    return bReady;
}

// Twice the time the bytes take on the line at the set rate, plus a margin:
// output held off for longer than that by flow control fails the write.
uint32_t CCommDlg::WriteBoundMs(uint32_t n) const {
    const CommSettings& dcb = m_openDcb;
    const uint64_t bitsPerByte =
        1 + dcb.ByteSize + (dcb.Parity ? 1 : 0) + (dcb.StopBits == 0 ? 1 : 2);
    const uint64_t rate = dcb.BaudRate ? dcb.BaudRate : 1;
    const uint64_t lineMs = static_cast<uint64_t>(n) * bitsPerByte * 1000 / rate;
    return static_cast<uint32_t>(std::min<uint64_t>(2 * lineMs + m_dwWriteMarginMs, 0x7FFFFFFF));
}

void CCommDlg::CancelPendingWrite() {
    const uint64_t one = 1;
    if (m_writeWakeFd >= 0) (void)!::write(m_writeWakeFd, &one, sizeof one);
}

uint32_t CCommDlg::GetModemStatus(uint32_t& dwStatus) {
    dwStatus = 0;
    if (!IsOpen()) return Report(ERROR_INVALID_HANDLE);
    uint32_t dwLines = 0;
    int err = m_pDevice->GetModemLines(dwLines);
    if (err && ReconnectsOn(err)) {
        BeginReconnect(err, std::strerror(err));
        err = m_pDevice->GetModemLines(dwLines);
    }
    if (err) return Fail(err);
    // Every read may see a change: a line that a statement finds switched and
    // back before the lamps are refreshed is in the journal too.
    if (m_pJournal && m_bModemLines && dwLines != m_dwJournalLines) {
        m_dwJournalLines = dwLines;
        JournalText(JournalKind::Lines, JournalLinesText(m_dwJournalLines));
    }
    dwStatus = dwLines;
    return Report(0);
}

uint32_t CCommDlg::ClearError(uint32_t* pErrors, void* pComStat) {
    if (pErrors) *pErrors = 0;
    if (!IsOpen()) return Report(ERROR_INVALID_HANDLE);
    uint32_t dwErrors = 0;
    if (m_bCounters) {
        LineCounters now;
        if (int err = m_pDevice->GetCounters(now)) return Fail(err);
        std::lock_guard lock(m_countersMutex);
        dwErrors = CountErrors(m_clearedCounters, now);
        m_clearedCounters = now;
    }
    if (dwErrors) {
        m_sLineErrorText = m_pDevice->TakeLineErrorText();
        JournalText(JournalKind::Error,
                    JournalErrorText(dwErrors, cp932::ToUtf8(m_sLineErrorText)));
    }
    if (pErrors) *pErrors = dwErrors;
    if (pComStat) {
        auto* pStat = static_cast<CommStat*>(pComStat);
        size_t nWaiting = 0;
        BytesWaiting(nWaiting);
        pStat->cbInQue = static_cast<uint32_t>(nWaiting);
        pStat->cbOutQue = 0;
    }
    return Report(0);
}

uint32_t CCommDlg::EscapeFunction(uint32_t dwFunction) {
    if (!IsOpen()) return Report(ERROR_INVALID_HANDLE);
    FlushBehind();  // the bytes sent before the switch go before it
    // A network device waits for the server to confirm the switch: the journal
    // has it when it went out, once it is known to have gone.
    const int64_t nSentUs = CJournalWriter::Now();
    if (int err = m_pDevice->SetLine(dwFunction)) return Fail(err);
    SetTrackedLine(dwFunction);
    static constexpr const char* kSwitch[] = {"RTS=1", "RTS=0", "DTR=1", "DTR=0"};
    if (m_pJournal && dwFunction >= SETRTS && dwFunction <= CLRDTR) {
        m_pJournal->RecordTextAt(JournalKind::Lines, kSwitch[dwFunction - SETRTS], nSentUs);
        m_nNotedLine = -1;
        ScheduleJournalFlush();
    }
    return Report(0);
}

uint32_t CCommDlg::Purge(uint32_t dwFlags) {
    if (!IsOpen()) return Report(ERROR_INVALID_HANDLE);
    const bool bReceive = dwFlags & (PURGE_RXABORT | PURGE_RXCLEAR);
    const bool bTransmit = dwFlags & (PURGE_TXABORT | PURGE_TXCLEAR);
    if (bReceive) m_readAhead.Drop();
    if (bTransmit) m_behind.Clear();
    if (int err = m_pDevice->Purge(bReceive, bTransmit)) return Fail(err);
    // An emptied queue raises a handshake line that held the far end off.
    if (bReceive) UpdateInputFlow();
    return Report(0);
}

void CCommDlg::OnWatchEvents(uint32_t dwEvents) {
    std::shared_ptr<CommDlgShared> shared = m_pShared;
    // The far end's settings go to the journal before the data they came with.
    if (dwEvents & EV_SETTINGS) ShowPeerSettings();
    dwEvents &= ~EV_SETTINGS;
    // Output the device holds itself goes on at a character that arrives
    // as data does (an XON): its arrival is a chance of room.
    if ((dwEvents & EV_RXCHAR) && m_bWriting && m_bWriteHeld && !DsrHoldsOutput())
        dwEvents |= EV_TXEMPTY;
    if (m_hNotifyWnd && dwEvents) m_hNotifyWnd->OnCommEvents(m_hPort, dwEvents);
    // The handler may have stopped the run, which deletes this object.
    if (!shared->pOwner) return;
    RefreshLamps();
}

void CCommDlg::OnWatchFailed(uint32_t dwCode) {
    if (m_ports.ReconnectMs()) {
        BeginReconnect(EIO, "hang-up");
        return;
    }
    ICommEventHandler* pNotify = m_hNotifyWnd;
    Close();
    if (pNotify) pNotify->OnCommFailed(dwCode);
}

void CCommDlg::RefreshLamps() {
    if (!IsOpen()) return;
    ShowPeerSettings();
    // A device without modem lines has no lamps to show; its events still clear
    // the error code, as the query would.
    if (!m_bModemLines) {
        m_dwError = 0;
        return;
    }
    uint32_t dwStatus = 0;
    if (GetModemStatus(dwStatus) == 0 && m_pInfo) m_pInfo->ShowModemLamps(dwStatus);
}

// DSR output flow, DSR sensitivity and the DTR handshake have no termios flag:
// they are done here, for devices that report their modem lines.
bool CCommDlg::DsrHoldsOutput() {
    if (!m_bModemLines || !m_openDcb.fOutxDsrFlow) return false;
    uint32_t dwLines = 0;
    return m_pDevice->GetModemLines(dwLines) == 0 && !(dwLines & MS_DSR_ON);
}

bool CCommDlg::DsrDropsInput() {
    if (!m_bModemLines || !m_openDcb.fDsrSensitivity) return false;
    uint32_t dwLines = 0;
    return m_pDevice->GetModemLines(dwLines) == 0 && !(dwLines & MS_DSR_ON);
}

// Called on both threads (it reads only what Open set before the thread
// started): with the DTR or RTS handshake, lowers that line when the input
// queue is three quarters full and raises it again at a quarter or less.
void CCommDlg::UpdateInputFlow() {
    const bool bDtr = m_openDcb.fDtrControl == 2, bRts = m_openDcb.fRtsControl == 2;
    if (!m_bModemLines || (!bDtr && !bRts)) return;
    size_t nWaiting = 0;
    if (BytesWaiting(nWaiting) != 0) return;
    if (bDtr) FollowInputQueue(nWaiting, CLRDTR, SETDTR, m_bDtrLowered);
    if (bRts) FollowInputQueue(nWaiting, CLRRTS, SETRTS, m_bRtsLowered);
}

// The input queue: what the device holds and what was read ahead from it.
// Called on both threads, as UpdateInputFlow is.
int CCommDlg::BytesWaiting(size_t& n) {
    return m_readAhead.Waiting(*m_pDevice, n);
}

void CCommDlg::FollowInputQueue(size_t nWaiting, uint32_t dwLower, uint32_t dwRaise,
                                std::atomic<bool>& bLowered) {
    if (!bLowered && nWaiting >= m_nInQueueAtOpen / 4 * 3) {
        if (m_pDevice->SetLine(dwLower) == 0) bLowered = true;
    } else if (bLowered && nWaiting <= m_nInQueueAtOpen / 4) {
        if (m_pDevice->SetLine(dwRaise) == 0) bLowered = false;
    }
}

}  // namespace pelnor
