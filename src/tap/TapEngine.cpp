#include "tap/TapEngine.h"

#include <poll.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>

#include "comm/Journal.h"
#include "comm/PortDeviceFactory.h"
#include "res/SystemErrorTexts.h"
#include "res/TapMessages.h"
#include "text/Cp932.h"

namespace pelnor {

namespace {

constexpr size_t kReadSize = 65536;
// A side that takes its bytes slower than the other sends them: reading from
// the sender stops while this much waits, so memory stays bounded and the
// sender meets the hold-off of a full line.
constexpr size_t kMostQueued = 1 << 20;
constexpr int kLinesPollMs = 20;  // sides whose lines have no descriptor of their own

int64_t NowUs() {
    return std::chrono::duration_cast<std::chrono::microseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// B starts as a plain line: 9600 8N1 without hardware flow, DTR and RTS on,
// until the program under test chooses its own.
CommSettings PlainLine() {
    CommSettings s;
    s.fOutxCtsFlow = 0;
    s.fOutxDsrFlow = 0;
    s.fDsrSensitivity = 0;
    s.fDtrControl = 1;
    s.fRtsControl = 1;
    return s;
}

// "115200 8N1 cts=0": the rate and frame of an OPEN text and its CTS flow.
std::string SettingsText(const CommSettings& s) {
    const std::string open = JournalOpenText(1, s, "");
    const size_t rateAt = open.find(' ') + 1;
    return open.substr(rateAt, open.find(" dsr=") - rateAt);
}

std::string ErrnoText(int nErrno) {
    return std::strerror(nErrno);
}

// The reason in the log's language (CP932).
std::string ReasonText(int nErrno) {
    const FixedText* pText = FindSystemErrorText(nErrno);
    return pText ? pText->cp932 : std::string(std::strerror(nErrno));
}

}  // namespace

CTapEngine::CTapEngine(TapSettings settings, ITapListener& listener,
                       std::shared_ptr<CJournalWriter> journal)
    : m_settings(std::move(settings)),
      m_listener(listener),
      m_pJournal(std::move(journal)),
      m_faults{CTapFaults(m_settings.faults, 0, m_settings.nSeed),
               CTapFaults(m_settings.faults, 1, m_settings.nSeed)},
      m_bSettings(PlainLine()) {
    m_a.nPort = 1;
    m_a.device = m_settings.deviceA;
    m_b.nPort = 2;
    m_b.device = m_settings.deviceB;
}

CTapEngine::~CTapEngine() {
    Close();
}

void CTapEngine::Note(int nPort, std::string_view text) {
    if (m_pJournal) m_pJournal->RecordText(JournalKind::Note, text, nPort);
}

void CTapEngine::Log(const std::string& textCp932) {
    m_listener.OnTapLog(textCp932);
}

void CTapEngine::Flush() {
    if (m_pJournal) m_pJournal->HandOver();
}

bool CTapEngine::Fail(const Side& side, int nErrno, std::string_view what,
                      const FixedText& whatText) {
    const char* pSide = side.nPort == 1 ? "A" : "B";
    m_sFailure = std::string(pSide) + " (" + side.device + "): " + std::string(what) + ": " +
                 ErrnoText(nErrno);
    Log(FormatText(tapmsg::kSideFailed, pSide, cp932::FromUtf8(side.device).c_str(),
                   whatText.cp932.c_str(), ReasonText(nErrno).c_str()));
    if (m_pJournal)
        m_pJournal->RecordText(
            JournalKind::Error,
            JournalErrorText(CE_IOE, std::string(what) + ": " + ErrnoText(nErrno)), side.nPort);
    return false;
}

int CTapEngine::OpenSide(Side& side, const CommSettings& settings) {
    int nErrno = 0;
    // B plays only the sessions a journal recorded for COM2, the equipment's side.
    side.pDevice = MakePortDevice(side.device, nErrno, PortOpening{side.nPort, 1, true});
    std::string why;
    if (side.pDevice && (nErrno = side.pDevice->Open(settings)) != 0) {
        why = cp932::ToUtf8(side.pDevice->TakeOpenErrorText());
        side.pDevice.reset();
    }
    if (!side.pDevice) {
        if (!nErrno) nErrno = ENOENT;
        if (why.empty()) return Fail(side, nErrno, "cannot open", tapmsg::kCannotOpen), nErrno;
        // The device's own reason (a journal that does not read) says more than errno.
        m_sFailure = std::string(side.nPort == 1 ? "A" : "B") + " (" + side.device +
                     "): cannot open: " + why;
        Log(cp932::FromUtf8(why));
        return nErrno;
    }
    side.bLines = side.pDevice->GetModemLines(side.dwLines) == 0;
    if (m_pJournal) {
        m_pJournal->RecordText(JournalKind::Open,
                               JournalOpenText(side.nPort, settings, side.device), side.nPort);
        if (side.bLines)
            m_pJournal->RecordText(JournalKind::Lines, JournalLinesText(side.dwLines), side.nPort);
    }
    Log(FormatText(side.nPort == 1 ? tapmsg::kSideA : tapmsg::kSideB,
                   cp932::FromUtf8(side.device).c_str()));
    return 0;
}

int CTapEngine::Open() {
    CommSettings aSettings = PlainLine();
    if (int err = OpenSide(m_a, aSettings)) return err;
    CommSettings peer;
    m_bFollowSettings = m_a.pDevice->PeerSettings(peer);
    if (m_bFollowSettings) {
        m_a.pDevice->PeerSettingsChanged();
        m_bSettings.BaudRate = peer.BaudRate;
    }
    if (int err = OpenSide(m_b, m_bSettings)) {
        Close();
        return err;
    }
    if (m_bFollowSettings) {
        // What a pseudo terminal cannot tell, said once.
        Note(1,
             "a pseudo terminal has no parity, always 8 data bits and no DTR or RTS: "
             "COM2 runs 8 data bits without parity, its DTR and RTS stay on");
        Log(tapmsg::kPtyLimits.cp932);
    }
    if (!m_settings.faults.empty()) {
        Note(0, "faults seed " + std::to_string(m_settings.nSeed));
        Log(FormatText(tapmsg::kSeed, std::to_string(m_settings.nSeed).c_str()));
    }
    for (const TapFaultRule& f : m_settings.faults) Note(0, "fault set: " + f.sText);
    Flush();
    return 0;
}

void CTapEngine::Close() {
    for (Side* side : {&m_a, &m_b}) {
        if (!side->pDevice) continue;
        side->pDevice->Close();
        side->pDevice.reset();
        side->toward.clear();
        side->nQueued = 0;
        if (m_pJournal)
            m_pJournal->RecordText(JournalKind::Close, "COM" + std::to_string(side->nPort),
                                   side->nPort);
    }
    Flush();
}

// The program's settings, applied to B as they change; a side without line
// settings (a network port, a replay) is said so once.
void CTapEngine::FollowSettings() {
    if (!m_bFollowSettings || !m_a.pDevice->PeerSettingsChanged()) return;
    CommSettings peer;
    if (!m_a.pDevice->PeerSettings(peer)) return;
    Note(1, "far end settings: " + SettingsText(peer) + " xon=" + std::to_string(peer.fOutX) +
                " xoff=" + std::to_string(peer.fInX));
    m_bSettings.BaudRate = peer.BaudRate;
    m_bSettings.StopBits = peer.StopBits;
    m_bSettings.fOutxCtsFlow = peer.fOutxCtsFlow;
    // XON and XOFF pass as data: each end's own driver acts on them.
    const int err = m_b.pDevice->Reconfigure(m_bSettings);
    if (err == 0 || !m_bSettingsToldOnce) {
        Note(2, err == 0 ? "settings from COM1: " + SettingsText(m_bSettings)
                         : "settings from COM1 not applied: " + ErrnoText(err));
        Log(err == 0 ? FormatText(tapmsg::kSettingsApplied, SettingsText(m_bSettings).c_str())
                     : FormatText(tapmsg::kSettingsNotApplied, ReasonText(err).c_str()));
    }
    m_bSettingsToldOnce |= err != 0;
}

// The far end's lines of a side, journaled; carried to the other side's
// outputs where it has lines (CTS drives RTS, DSR drives DTR, as a null modem).
bool CTapEngine::FollowLines(Side& side, Side& other) {
    if (!side.bLines) return true;
    uint32_t dwLines = 0;
    if (int err = side.pDevice->GetModemLines(dwLines)) {
        if (err == ENOTTY || err == EINVAL) return true;
        return Fail(side, err, "modem lines", tapmsg::kModemLines);
    }
    if (dwLines == side.dwLines) return true;
    const uint32_t changed = dwLines ^ side.dwLines;
    side.dwLines = dwLines;
    const std::string text = JournalLinesText(dwLines);
    if (m_pJournal) m_pJournal->RecordText(JournalKind::Lines, text, side.nPort);
    Log(FormatText(tapmsg::kLines, side.nPort, text.c_str()));
    if (other.bLines) {
        if (changed & MS_CTS_ON) other.pDevice->SetLine(dwLines & MS_CTS_ON ? SETRTS : CLRRTS);
        if (changed & MS_DSR_ON) other.pDevice->SetLine(dwLines & MS_DSR_ON ? SETDTR : CLRDTR);
    }
    return true;
}

// Reads what waits on one side and queues it for the other, with the faults
// of that direction: false when the side failed.
bool CTapEngine::Pass(Side& from, Side& to, int nDirection) {
    uint8_t buffer[kReadSize];
    while (to.nQueued < kMostQueued) {
        size_t nRead = 0;
        if (int err = from.pDevice->Read(buffer, sizeof buffer, nRead))
            return Fail(from, err, "read", tapmsg::kRead);
        if (nRead == 0) return true;
        if (m_pJournal) m_pJournal->RecordBytes(JournalKind::Rx, buffer, nRead, from.nPort);
        m_listener.OnTapData(nDirection, buffer, nRead);
        Queue(to, nDirection, buffer, nRead);
    }
    return true;
}

void CTapEngine::Queue(Side& to, int nDirection, const uint8_t* pBytes, size_t n) {
    const int64_t nNowUs = NowUs();
    CTapFaults& faults = m_faults[nDirection];
    if (faults.Empty()) {
        to.toward.push_back({std::vector<uint8_t>(pBytes, pBytes + n), nNowUs, 0, false});
        to.nQueued += n;
        return;
    }
    m_notes.clear();
    faults.Apply(pBytes, n, m_fates, m_notes);
    for (const std::string& note : m_notes) {
        Note(to.nPort, "fault: " + note);
        Log(FormatText(tapmsg::kFault, note.c_str()));
    }
    for (const TapByteFate& fate : m_fates) {
        // Bytes never pass one another: a delayed byte holds those after it.
        const int64_t nRelease = std::max(to.nLastReleaseUs, nNowUs + fate.nDelayUs);
        to.nLastReleaseUs = nRelease;
        for (int i = 0; i < fate.nCopies; ++i) {
            const bool bJoin = !to.toward.empty() && !fate.nBreakMs && !fate.bSplit &&
                               !to.toward.back().bSplit && to.toward.back().nReleaseUs == nRelease;
            if (!bJoin)
                to.toward.push_back({{}, nRelease, i == 0 ? fate.nBreakMs : 0, fate.bSplit});
            to.toward.back().bytes.push_back(fate.byte);
            ++to.nQueued;
        }
        if (fate.nCopies == 0 && fate.nBreakMs)
            to.toward.push_back({{}, nRelease, fate.nBreakMs, false});
    }
}

// Writes one queued piece as far as the side takes it now; nDone counts what
// went. False when the side failed.
bool CTapEngine::WriteOut(Side& to, Pending& p, size_t& nDone) {
    while (nDone < p.bytes.size()) {
        const size_t nWant = p.bSplit ? 1 : p.bytes.size() - nDone;
        size_t nWritten = 0;
        if (int err = to.pDevice->Write(p.bytes.data() + nDone, nWant, nWritten))
            return Fail(to, err, "write", tapmsg::kWrite);
        if (nWritten == 0) return true;
        if (m_pJournal)
            m_pJournal->RecordBytes(JournalKind::Tx, p.bytes.data() + nDone, nWritten, to.nPort);
        nDone += nWritten;
    }
    return true;
}

// Writes what is due toward a side, in order: false when the side failed.
bool CTapEngine::WriteDue(Side& to, int64_t nNowUs) {
    while (!to.toward.empty() && to.toward.front().nReleaseUs <= nNowUs) {
        Pending& p = to.toward.front();
        if (p.nBreakMs) {
            const int err = to.pDevice->SendBreak(static_cast<uint32_t>(p.nBreakMs));
            if (err && !to.bBreakTold) {
                Note(to.nPort,
                     "COM" + std::to_string(to.nPort) + " cannot send a break: " + ErrnoText(err));
                Log(FormatText(tapmsg::kNoBreak, to.nPort, ReasonText(err).c_str()));
                to.bBreakTold = true;
            }
            p.nBreakMs = 0;
        }
        size_t nDone = 0;
        if (!WriteOut(to, p, nDone)) return false;
        to.nQueued -= nDone;
        if (nDone < p.bytes.size()) {
            p.bytes.erase(p.bytes.begin(), p.bytes.begin() + static_cast<ptrdiff_t>(nDone));
            return true;  // the side takes no more now
        }
        to.toward.pop_front();
    }
    return true;
}

// How long the poll may sleep: until the next queued piece is due, the
// limit, or the next look at settings and lines.
int CTapEngine::Timeout(int64_t nNowUs, int64_t nDeadlineUs) const {
    int64_t nUs = -1;
    auto sooner = [&](int64_t nAtUs) {
        const int64_t n = std::max<int64_t>(nAtUs - nNowUs, 0);
        nUs = nUs < 0 ? n : std::min(nUs, n);
    };
    for (const Side* side : {&m_a, &m_b})
        if (!side->toward.empty() && side->toward.front().nReleaseUs > nNowUs)
            sooner(side->toward.front().nReleaseUs);
    if (nDeadlineUs) sooner(nDeadlineUs);
    if (m_bFollowSettings || m_a.bLines || m_b.bLines)
        sooner(nNowUs + int64_t{kLinesPollMs} * 1000);
    return nUs < 0 ? -1 : static_cast<int>((nUs + 999) / 1000);
}

TapEnd CTapEngine::Run(int stopFd) {
    const int64_t nDeadlineUs = m_settings.dLimitSeconds > 0
                                    ? NowUs() + static_cast<int64_t>(m_settings.dLimitSeconds * 1e6)
                                    : 0;
    Side* sides[2] = {&m_a, &m_b};
    for (;;) {
        pollfd fds[7];
        nfds_t n = 0;
        fds[n++] = {stopFd, POLLIN, 0};
        const nfds_t nFirstSide = n;
        for (int i = 0; i < 2; ++i) {
            Side& other = *sides[1 - i];
            // A side whose bytes cannot go on is not read until they can.
            fds[n++] = {other.nQueued < kMostQueued ? sides[i]->pDevice->EventFd() : -1, POLLIN, 0};
        }
        for (Side* side : sides) {
            const bool bWaiting =
                !side->toward.empty() && side->toward.front().nReleaseUs <= NowUs();
            fds[n++] = {bWaiting ? side->pDevice->WriteWaitFd() : -1, POLLOUT, 0};
            fds[n++] = {side->pDevice->StatusFd(), POLLIN, 0};
        }
        int nTimeout = Timeout(NowUs(), nDeadlineUs);
        // A write that waits on a device without a descriptor for room is tried again soon.
        for (Side* side : sides)
            if (!side->toward.empty() && side->pDevice->WriteWaitFd() < 0)
                nTimeout = nTimeout < 0 ? 1 : std::min(nTimeout, 1);
        if (::poll(fds, n, nTimeout) < 0 && errno != EINTR) return TapEnd::Failed;
        if (fds[0].revents) return WriteRest(TapEnd::Stopped);
        for (int i = 0; i < 2; ++i) {
            const short ev = fds[nFirstSide + i].revents;
            if (ev & (POLLHUP | POLLERR) && !(ev & POLLIN)) {
                Fail(*sides[i], EIO, "hung up", tapmsg::kHungUp);
                return TapEnd::Failed;
            }
        }
        for (Side* side : sides)
            if (side->pDevice->StatusFd() >= 0) side->pDevice->DrainStatus();
        FollowSettings();
        if (!Pass(m_a, m_b, 0) || !Pass(m_b, m_a, 1)) return TapEnd::Failed;
        const int64_t nNowUs = NowUs();
        if (!WriteDue(m_b, nNowUs) || !WriteDue(m_a, nNowUs)) return TapEnd::Failed;
        if (!FollowLines(m_a, m_b) || !FollowLines(m_b, m_a)) return TapEnd::Failed;
        Flush();
        m_listener.OnTapBatchEnd();
        if (m_pJournal && m_pJournal->Error()) {
            const int err = m_pJournal->Error();
            m_sFailure = "the journal " + m_pJournal->Path() + ": " + ErrnoText(err);
            Log(FormatText(tapmsg::kJournalFailed, cp932::FromUtf8(m_pJournal->Path()).c_str(),
                           ReasonText(err).c_str()));
            return TapEnd::Failed;
        }
        if (nDeadlineUs && NowUs() >= nDeadlineUs) return WriteRest(TapEnd::Limit);
    }
}

// At a normal end, what faults still hold back goes out at once, as far as
// the sides take it, so that nothing read is left unwritten.
TapEnd CTapEngine::WriteRest(TapEnd end) {
    if (!WriteDue(m_b, INT64_MAX) || !WriteDue(m_a, INT64_MAX)) return TapEnd::Failed;
    Flush();
    return end;
}

}  // namespace pelnor
