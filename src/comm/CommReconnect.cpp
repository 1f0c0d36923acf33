// The port object when its device goes away (an adapter unplugged, a hub
// reset, the far end of a pseudo terminal closed): with the port map's
// ReconnectMs, the port stays open on a stand-in that has no data and holds
// the output, the run sees one I/O line error, and a thread of its own opens
// the same device (the same usb: identity or path) with the same settings
// until it is back or the time is up; then the port fails as it would have
// at once without the wait.
#include <cerrno>
#include <chrono>
#include <cstring>

#include "comm/CommDlg.h"
#include "comm/CommDlgShared.h"
#include "comm/CommWatchThread.h"
#include "comm/ErrorCodes.h"
#include "comm/Journal.h"
#include "comm/LostDevice.h"
#include "comm/PortMap.h"
#include "res/CommMessages.h"

namespace pelnor {

namespace {

constexpr auto kRetryEvery = std::chrono::milliseconds(100);

int64_t SteadyMicros() {
    return std::chrono::duration_cast<std::chrono::microseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

}  // namespace

// The failures of a device that has gone away, as opposed to one that refuses
// an operation.
bool CCommDlg::ReconnectsOn(int nErrno) const {
    if (!m_ports.ReconnectMs() || m_bLost) return m_bLost;
    return nErrno == EIO || nErrno == ENODEV || nErrno == ENXIO || nErrno == EPIPE ||
           nErrno == ECONNRESET;
}

void CCommDlg::BeginReconnect(int nErrno, const std::string& reason) {
    if (m_bLost || !m_pDevice) return;
    if (m_pThread) m_pThread->Stop();
    m_pThread.reset();
    m_pDevice->Close();
    m_pDevice = std::make_shared<CLostDevice>(m_bModemLines, m_bDtrOn, m_bRtsOn);
    m_bLost = true;
    m_nLossErrno = nErrno;
    m_nLostAtUs = SteadyMicros();
    {
        // The loss is the one line error the stand-in counts.
        std::lock_guard lock(m_countersMutex);
        m_clearedCounters = {};
        m_bCounters = true;
    }
    JournalText(JournalKind::Note, "port lost: " + reason);
    TellLog(FormatText(kCommPortLost, m_sDevice.c_str(),
                       static_cast<int>((m_ports.ReconnectMs() + 999) / 1000)));
    NotifyLater(EV_ERR);

    StopReconnect();
    m_bStopReconnect = false;
    const uint64_t nRound = ++m_nReconnectRound;
    const int64_t nDeadlineUs = m_nLostAtUs + int64_t{m_ports.ReconnectMs()} * 1000;
    const int nSession = m_opensOfPort[m_nPort];
    m_reconnectThread = std::thread([this, nRound, nDeadlineUs, nSession, settings = m_openDcb] {
        WaitForDevice(nRound, nDeadlineUs, nSession, settings);
    });
}

// On the reconnect thread: opens the device afresh every kRetryEvery until it
// opens or the deadline passes, and hands the outcome to the UI thread.
void CCommDlg::WaitForDevice(uint64_t nRound, int64_t nDeadlineUs, int nSession,
                             const CommSettings& settings) {
    std::shared_ptr<CommDlgShared> shared = m_pShared;
    std::unique_lock lock(m_reconnectMutex);
    while (!m_bStopReconnect) {
        lock.unlock();
        int nErrno = 0;
        std::shared_ptr<CPortDevice> device = m_ports.MakeDevice(m_nPort, nErrno, nSession);
        if (device && device->Open(settings) == 0) {
            m_ui.Post([shared, nRound, device] {
                if (shared->pOwner)
                    shared->pOwner->OnDeviceBack(nRound, device);
                else
                    device->Close();
            });
            return;
        }
        lock.lock();
        if (SteadyMicros() >= nDeadlineUs) break;
        m_reconnectWake.wait_for(lock, kRetryEvery, [this] { return m_bStopReconnect; });
    }
    if (m_bStopReconnect) return;
    m_ui.Post([shared, nRound] {
        if (shared->pOwner) shared->pOwner->OnDeviceNotBack(nRound);
    });
}

// On the UI thread: the device opened again. It takes the port's other
// settings and the sequence's lines as they were, and the watch thread again.
void CCommDlg::OnDeviceBack(uint64_t nRound, std::shared_ptr<CPortDevice> device) {
    if (!m_bLost || nRound != m_nReconnectRound) {
        device->Close();
        return;
    }
    if (m_reconnectThread.joinable()) m_reconnectThread.join();
    const auto* pLost = static_cast<const CLostDevice*>(m_pDevice.get());
    const bool bDtr = pLost->Dtr(), bRts = pLost->Rts();
    std::string sFallbackNote;
    const std::string sPortNotes = ApplyPortOptions(*device, sFallbackNote);
    uint32_t dwLines = 0;
    m_bModemLines = device->GetModemLines(dwLines) == 0;
    if (m_bModemLines) {
        if (m_openDcb.fDtrControl != 2) device->SetLine(bDtr ? SETDTR : CLRDTR);
        if (m_openDcb.fRtsControl < 2) device->SetLine(bRts ? SETRTS : CLRRTS);
    }
    {
        std::lock_guard lock(m_countersMutex);
        m_bCounters = device->GetCounters(m_clearedCounters) == 0;
    }
    m_bDtrLowered = m_bRtsLowered = false;
    m_pDevice = device;
    m_bLost = false;
    if (int err = StartWatchThread(device)) {
        BeginReconnect(err, std::strerror(err));
        return;
    }
    const int64_t nAwayMs = (SteadyMicros() - m_nLostAtUs) / 1000;
    JournalText(JournalKind::Note, "port back after " + std::to_string(nAwayMs) + " ms" +
                                       (sPortNotes.empty() ? "" : ": " + sPortNotes));
    TellLog(FormatText(kCommPortBack, m_sDevice.c_str(), static_cast<int>(nAwayMs)));
    if (m_bModemLines) {
        m_dwJournalLines = dwLines;
        JournalText(JournalKind::Lines, JournalLinesText(dwLines));
    }
    // A write or a receive parked while the device was away looks again.
    NotifyLater(EV_TXEMPTY | EV_RXCHAR);
}

// On the UI thread: the wait is over without the device; the port fails as a
// failed wait does.
void CCommDlg::OnDeviceNotBack(uint64_t nRound) {
    if (!m_bLost || nRound != m_nReconnectRound) return;
    const uint32_t dwCode = ErrorCodeFromErrno(m_nLossErrno);
    JournalText(JournalKind::Note,
                "port not back after " + std::to_string(m_ports.ReconnectMs()) + " ms");
    m_dwLineFailure = dwCode;
    ICommEventHandler* pNotify = m_hNotifyWnd;
    Close();
    if (pNotify) pNotify->OnCommFailed(dwCode);
}

void CCommDlg::StopReconnect() {
    {
        std::lock_guard lock(m_reconnectMutex);
        m_bStopReconnect = true;
    }
    m_reconnectWake.notify_all();
    if (m_reconnectThread.joinable()) m_reconnectThread.join();
}

// Events for the notify target from a later task of the UI thread, since the
// loss may be found inside a statement.
void CCommDlg::NotifyLater(uint32_t dwEvents) {
    std::shared_ptr<CommDlgShared> shared = m_pShared;
    const uintptr_t hPort = m_hPort;
    m_ui.Post([shared, hPort, dwEvents] {
        CCommDlg* pOwner = shared->pOwner;
        if (!pOwner || pOwner->m_hPort != hPort || !pOwner->m_hNotifyWnd) return;
        pOwner->m_hNotifyWnd->OnCommEvents(hPort, dwEvents);
    });
}

void CCommDlg::TellLog(const std::string& textCp932) {
    if (m_hNotifyWnd) m_hNotifyWnd->OnPortNote(textCp932);
}

void CCommDlg::SetTrackedLine(uint32_t dwFunction) {
    ApplyLineFunction(dwFunction, m_bDtrOn, m_bRtsOn);
}

}  // namespace pelnor
