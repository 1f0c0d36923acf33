#include "comm/ReplayDevice.h"

#include <fcntl.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdlib>

#include "comm/CommDlg.h"
#include "res/CommMessages.h"
#include "res/SystemErrorTexts.h"

namespace pelnor {

namespace {

constexpr std::string_view kSpeedOption = "?speed=";

// Whether an event is one the far end plays: what was sent and received, the
// far end's modem lines and the line errors.
bool IsPlayed(const JournalEvent& e) {
    uint32_t dwLines = 0;
    return e.kind == JournalKind::Tx || e.kind == JournalKind::Rx || e.kind == JournalKind::Error ||
           (e.kind == JournalKind::Lines && ParseJournalLines(e.sText, dwLines));
}

// Where session nSession (from 1) of COM nPort begins in the journal: the
// index of its OPEN, or all.size() when the journal has fewer sessions. The
// sessions of a port are those whose OPEN names it; when none does (a journal
// recorded on another port number, or nPort 0) every session counts. A
// journal without OPEN is one session from its first event.
// A journal of two ports open at once (a tap's) names the port on each line:
// a session is made of its own port's lines only.
bool IsOfPort(const JournalEvent& e, int nPort) {
    return e.nPort == 0 || nPort == 0 || e.nPort == nPort;
}

// Whether some session's OPEN names COM nPort.
bool HasSessionOf(const std::vector<JournalEvent>& all, int nPort) {
    for (const JournalEvent& e : all)
        if (e.kind == JournalKind::Open && nPort != 0 && JournalOpenPort(e.sText) == nPort)
            return true;
    return false;
}

size_t SessionStart(const std::vector<JournalEvent>& all, int nPort, int nSession) {
    bool bAnyOpen = false, bNamesPort = false;
    for (const JournalEvent& e : all)
        if (e.kind == JournalKind::Open && IsOfPort(e, nPort)) {
            bAnyOpen = true;
            bNamesPort |= nPort != 0 && JournalOpenPort(e.sText) == nPort;
        }
    if (!bAnyOpen) return nSession == 1 ? 0 : all.size();
    int nSeen = 0;
    for (size_t i = 0; i < all.size(); ++i)
        if (all[i].kind == JournalKind::Open && IsOfPort(all[i], nPort) &&
            (!bNamesPort || JournalOpenPort(all[i].sText) == nPort) && ++nSeen == nSession)
            return i;
    return all.size();
}

struct Session {
    std::vector<JournalEvent> events;  // TX, RX, LINES and ERROR only
    int64_t nStartUs = 0;              // the time of its OPEN
    int nEndLine = 0;                  // its CLOSE, or the journal's last line
    bool bClosed = false;              // it ends at a CLOSE
};

// The events of the session up to its CLOSE (or the next OPEN, or the end of
// the journal), and where it ends, for the report of a byte sent after that.
Session SessionOf(std::vector<JournalEvent>& all, int nPort, int nSession) {
    Session session;
    session.nEndLine = all.empty() ? 0 : all.back().nLine;
    size_t i = SessionStart(all, nPort, nSession);
    if (i == all.size()) return session;
    session.nStartUs = all[i].nTimeUs;
    if (all[i].kind == JournalKind::Open) ++i;
    size_t nLastOwn = i;
    for (; i < all.size(); ++i) {
        JournalEvent& e = all[i];
        if (!IsOfPort(e, nPort)) continue;
        if (e.kind == JournalKind::Close) {
            session.nEndLine = e.nLine;
            session.bClosed = true;
            break;
        }
        if (e.kind == JournalKind::Open) {
            session.nEndLine = all[nLastOwn].nLine;
            break;
        }
        nLastOwn = i;
        if (IsPlayed(e)) session.events.push_back(std::move(e));
    }
    return session;
}

// The counters an ERROR event's names raise.
void CountErrorNames(std::string_view text, LineCounters& c) {
    // The names stand before the first colon, separated by blanks: "FRAME PARITY: text" raises
    // frame and parity by one each. Unknown names are ignored.
    text = text.substr(0, text.find(':'));
    size_t i = 0;
    while (i < text.size()) {
        size_t end = text.find(' ', i);
        if (end == std::string_view::npos) end = text.size();
        const std::string_view name = text.substr(i, end - i);
        if (name == "FRAME") ++c.frame;
        if (name == "OVERRUN") ++c.overrun;
        if (name == "PARITY") ++c.parity;
        if (name == "BREAK") ++c.brk;
        if (name == "RXOVER") ++c.bufOverrun;
        if (name == "IOE") ++c.ioError;
        i = end + 1;
    }
}

}  // namespace

// The last "?speed=" splits the string, so a file name may contain the same text earlier.
// "a.log?speed=2" gives "a.log" and 2; without the option the speed is 1.
bool CReplayDevice::ParseForm(const std::string& form, std::string& file, double& dSpeed) {
    dSpeed = 1;
    const size_t at = form.rfind(kSpeedOption);
    if (at == std::string::npos) {
        file = form;
        return !file.empty();
    }
    file = form.substr(0, at);
    const std::string value = form.substr(at + kSpeedOption.size());
    char* pEnd = nullptr;
    dSpeed = std::strtod(value.c_str(), &pEnd);
    // strtod must have consumed the whole value, so "2x" is refused, as are zero, negative and
    // infinite speeds. PauseBefore divides by the speed and relies on this.
    return !file.empty() && !value.empty() && *pEnd == '\0' && std::isfinite(dSpeed) && dSpeed > 0;
}

int CReplayDevice::Open(const CommSettings& settings) {
    if (m_readFd >= 0) return EBUSY;
    std::string file, sError;
    if (!ParseForm(m_form, file, m_dSpeed)) return EINVAL;
    std::vector<JournalEvent> all;
    m_openErrorText.clear();
    if (int err = ReadJournal(file, all, sError)) {
        // A file that cannot be opened gets the Japanese text of its error;
        // a line that does not read keeps the reader's "FILE:LINE: reason".
        if (const FixedText* pText =
                err != EINVAL && err != EFBIG ? FindSystemErrorText(err) : nullptr)
            sError = file + ": " + pText->utf8;
        m_openErrorText = FormatText(kReplayCannotRead, cp932::FromUtf8(sError).c_str());
        return err;
    }
    if (m_bOwnSessionsOnly && !HasSessionOf(all, m_nPort)) {
        m_openErrorText =
            FormatText(kReplayNoSessionOfPort, cp932::FromUtf8(file).c_str(), m_nPort);
        return ENOENT;
    }
    Session session = SessionOf(all, m_nPort, m_nSession);
    m_events = std::move(session.events);
    m_nAnchorUs = session.nStartUs;
    m_nEndLine = session.nEndLine;
    m_bEndsAtClose = session.bClosed;
    m_openNoteText = CutPausesNote(m_nAnchorUs);
    int fds[2];
    if (pipe2(fds, O_NONBLOCK | O_CLOEXEC) != 0) return errno;
    m_readFd = fds[0];
    m_writeFd = fds[1];
    fcntl(m_writeFd, F_SETPIPE_SZ, 65536);
    if (const int err = m_status.Open()) {
        Close();
        return err;
    }
    m_bModemLines = false;
    for (const JournalEvent& e : m_events) m_bModemLines |= e.kind == JournalKind::Lines;
    m_bDtr = settings.fDtrControl != 0;
    m_bRts = settings.fRtsControl != 0;
    m_nNext = m_nMatched = 0;
    m_arrived.clear();
    m_rxLeft.clear();
    m_bDiverged = m_bStop = false;
    m_counters = {};
    m_dwLines = 0;
    // The lines the far end held when the session began, at once.
    if (!m_events.empty() && m_events[0].kind == JournalKind::Lines &&
        m_events[0].nTimeUs <= m_nAnchorUs + 1000) {
        ParseJournalLines(m_events[0].sText, m_dwLines);
        m_nNext = 1;
    }
    m_anchor = Clock::now();
    m_player = std::thread([this] { Play(); });
    return 0;
}

void CReplayDevice::Close() {
    if (m_player.joinable()) {
        {
            std::lock_guard lock(m_mutex);
            m_bStop = true;
        }
        m_wake.notify_all();
        m_player.join();
    }
    for (int* fd : {&m_readFd, &m_writeFd})
        if (*fd >= 0) {
            ::close(*fd);
            *fd = -1;
        }
}

void CReplayDevice::Play() {
    std::unique_lock lock(m_mutex);
    while (!m_bStop) {
        if (Step()) continue;
        if (!m_rxLeft.empty())
            m_wake.wait_for(lock, kReaderBehindLook);  // the reader is behind: look again soon
        else if (m_nNext < m_events.size() && !m_bDiverged &&
                 m_events[m_nNext].kind != JournalKind::Tx)
            m_wake.wait_until(lock, m_anchor + PauseBefore(m_events[m_nNext]));
        else
            m_wake.wait(lock);
    }
}

CReplayDevice::Clock::duration CReplayDevice::PauseBefore(const JournalEvent& event) const {
    const double dPauseUs =
        static_cast<double>(std::max<int64_t>(0, event.nTimeUs - m_nAnchorUs)) / m_dSpeed;
    return std::chrono::microseconds(
        static_cast<int64_t>(std::min(dPauseUs, static_cast<double>(kMaxPauseUs))));
}

// The log line of the pauses of the session that are cut to kMaxPauseUs, or "".
std::string CReplayDevice::CutPausesNote(int64_t nStartUs) const {
    int nCut = 0, nFirstLine = 0;
    int64_t nBeforeUs = nStartUs;
    for (const JournalEvent& event : m_events) {
        const double dPauseUs =
            static_cast<double>(std::max<int64_t>(0, event.nTimeUs - nBeforeUs)) / m_dSpeed;
        if (dPauseUs > static_cast<double>(kMaxPauseUs) && nCut++ == 0) nFirstLine = event.nLine;
        nBeforeUs = event.nTimeUs;
    }
    if (nCut == 0) return {};
    const int nMaxSeconds = static_cast<int>(kMaxPauseUs / 1000000);
    return FormatText(kReplayPauseCut, nMaxSeconds, nMaxSeconds, nFirstLine, nCut - 1);
}

bool CReplayDevice::Step() {
    if (m_bDiverged) return false;
    if (!m_rxLeft.empty() && !DeliverReceived()) return false;
    if (m_nNext >= m_events.size()) {
        if (m_arrived.empty()) return false;
        Diverge(FormatText(m_bEndsAtClose ? kReplayPastClose : kReplayPastEnd, m_nEndLine,
                           m_arrived.front().byte));
        return false;
    }
    const JournalEvent& event = m_events[m_nNext];
    if (event.kind == JournalKind::Tx) return MatchSent(event);
    const Clock::duration pause = PauseBefore(event);
    if (Clock::now() < m_anchor + pause) return false;
    Deliver(event);
    m_anchor += pause;
    m_nAnchorUs = event.nTimeUs;
    ++m_nNext;
    return true;
}

// Takes written bytes against the TX event: true when it is complete.
bool CReplayDevice::MatchSent(const JournalEvent& event) {
    while (m_nMatched < event.bytes.size() && !m_arrived.empty()) {
        const Arrived a = m_arrived.front();
        if (a.byte != event.bytes[m_nMatched]) {
            Diverge(FormatText(kReplayDiverged, event.nLine, static_cast<int>(m_nMatched) + 1,
                               event.bytes[m_nMatched], a.byte));
            return false;
        }
        m_arrived.pop_front();
        ++m_nMatched;
        // The following answer is timed from when this byte was written, not from when the thread
        // came round to it.
        m_anchor = a.when;
    }
    // A TX may arrive over several writes: m_nMatched keeps the position, so after 3 of 5 bytes
    // the next call goes on with the fourth.
    if (m_nMatched < event.bytes.size()) return false;
    if (event.bytes.empty()) m_anchor = Clock::now();
    m_nAnchorUs = event.nTimeUs;
    m_nMatched = 0;
    ++m_nNext;
    return true;
}

void CReplayDevice::Deliver(const JournalEvent& event) {
    switch (event.kind) {
        case JournalKind::Rx:
            // What the recording received is received: bytes the pipe has no
            // room for wait until the reader takes some, and the events after
            // them wait too, as they did on the line.
            m_rxLeft.insert(m_rxLeft.end(), event.bytes.begin(), event.bytes.end());
            DeliverReceived();
            break;
        case JournalKind::Lines: {
            uint32_t dwLines = 0;
            ParseJournalLines(event.sText, dwLines);
            const uint32_t changed = dwLines ^ m_dwLines;
            if (changed & MS_CTS_ON) ++m_counters.cts;
            if (changed & MS_DSR_ON) ++m_counters.dsr;
            if (changed & MS_RING_ON) ++m_counters.rng;
            if (changed & MS_RLSD_ON) ++m_counters.dcd;
            m_dwLines = dwLines;
            SignalStatus();
            break;
        }
        case JournalKind::Error:
            CountErrorNames(event.sText, m_counters);
            SignalStatus();
            break;
        default:
            break;
    }
}

// Writes what is left of the received bytes: true when all of it went.
bool CReplayDevice::DeliverReceived() {
    size_t done = 0;
    while (done < m_rxLeft.size()) {
        const ssize_t n = ::write(m_writeFd, m_rxLeft.data() + done, m_rxLeft.size() - done);
        if (n <= 0) break;
        done += static_cast<size_t>(n);
    }
    m_rxLeft.erase(m_rxLeft.begin(), m_rxLeft.begin() + static_cast<std::ptrdiff_t>(done));
    return m_rxLeft.empty();
}

// Called with the lock held. The state lasts until the next Open: Step plays nothing more, and
// Write still reports success but drops its bytes.
void CReplayDevice::Diverge(std::string text) {
    m_bDiverged = true;
    m_arrived.clear();
    m_errorText = std::move(text);
    ++m_counters.ioError;
    SignalStatus();
}

int CReplayDevice::Read(uint8_t* pBuffer, size_t n, size_t& nRead) {
    return ReadQueued(m_readFd, pBuffer, n, nRead);
}

int CReplayDevice::Write(const uint8_t* pBuffer, size_t n, size_t& nWritten) {
    nWritten = 0;
    if (m_readFd < 0) return EBADF;
    {
        std::lock_guard lock(m_mutex);
        if (!m_bDiverged) {
            const Clock::time_point now = Clock::now();
            // Each byte carries the time of its write, which MatchSent uses as the start of the
            // next pause.
            for (size_t i = 0; i < n; ++i) m_arrived.push_back({pBuffer[i], now});
        }
    }
    m_wake.notify_all();
    nWritten = n;
    return 0;
}

int CReplayDevice::BytesWaiting(size_t& n) {
    return BytesQueuedOn(m_readFd, n);
}

int CReplayDevice::Purge(bool bReceive, bool) {
    if (m_readFd < 0) return EBADF;
    if (!bReceive) return 0;
    std::lock_guard lock(m_mutex);
    // Bytes still waiting for room had arrived: they go with the queue.
    DiscardQueued(m_readFd);
    m_rxLeft.clear();
    return 0;
}

int CReplayDevice::GetModemLines(uint32_t& dwModemStatus) {
    dwModemStatus = 0;
    if (m_readFd < 0) return EBADF;
    if (!m_bModemLines) return ENOTTY;
    std::lock_guard lock(m_mutex);
    dwModemStatus = m_dwLines;
    return 0;
}

// Nothing in the playback depends on DTR and RTS; the new state is only remembered.
int CReplayDevice::SetLine(uint32_t dwFunction) {
    if (m_readFd < 0) return EBADF;
    if (!m_bModemLines) return ENOTTY;
    std::lock_guard lock(m_mutex);
    return ApplyLineFunction(dwFunction, m_bDtr, m_bRts);
}

int CReplayDevice::GetCounters(LineCounters& counters) {
    counters = {};
    if (m_readFd < 0) return EBADF;
    std::lock_guard lock(m_mutex);
    counters = m_counters;
    return 0;
}

void CReplayDevice::SignalStatus() {
    m_status.Signal();
}

void CReplayDevice::DrainStatus() {
    m_status.Drain();
}

std::string CReplayDevice::TakeLineErrorText() {
    std::lock_guard lock(m_mutex);
    return std::exchange(m_errorText, {});
}

}  // namespace pelnor
