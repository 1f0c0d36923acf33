#include "comm/CommWatchThread.h"

#include <fcntl.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <condition_variable>
#include <mutex>

#include "comm/CommDlg.h"
#include "comm/ErrorCodes.h"

namespace pelnor {

// What the thread and the notifications it posted share; outlives both.
struct CommWatchState {
    std::mutex mutex;
    std::condition_variable handled;
    bool bStop = false;  // the watch flag, cleared
    uint64_t nPosted = 0, nHandled = 0;
};

namespace {

enum : uint32_t { kWakeTag = 0, kDataTag = 1, kStatusTag = 2, kWriteTag = 3 };

bool AddToEpoll(int epollFd, int fd, uint32_t events, uint32_t tag) {
    epoll_event ev{};
    ev.events = events;
    ev.data.u32 = tag;
    return epoll_ctl(epollFd, EPOLL_CTL_ADD, fd, &ev) == 0;
}

// A failure of the device itself, as opposed to a device without modem lines.
bool IsDeviceFailure(int nErrno) {
    return nErrno != 0 && nErrno != ENOTTY && nErrno != EINVAL;
}

}  // namespace

CCommWatchThread::CCommWatchThread(std::shared_ptr<CPortDevice> device, IUiDispatcher& ui,
                                   Hooks hooks)
    : m_pDevice(std::move(device)),
      m_ui(ui),
      m_hooks(std::move(hooks)),
      m_pState(std::make_shared<CommWatchState>()) {}

CCommWatchThread::~CCommWatchThread() {
    Stop();
    for (int fd : {m_wakeFd, m_epollFd, m_writeFd})
        if (fd >= 0) ::close(fd);
}

int CCommWatchThread::Start() {
    m_wakeFd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (m_wakeFd < 0) return errno;
    m_nSetUpErrno = SetUpEpoll();
    m_bLines = m_pDevice->GetModemLines(m_dwLastLines) == 0;
    m_bCounters = m_pDevice->GetCounters(m_lastCounters) == 0;
    try {
        m_thread = std::thread([this] { Run(); });
    } catch (const std::system_error& e) {
        return e.code().value() ? e.code().value() : EAGAIN;
    }
    return 0;
}

void CCommWatchThread::Stop() {
    {
        std::lock_guard lock(m_pState->mutex);
        m_pState->bStop = true;
    }
    m_pState->handled.notify_all();
    if (m_wakeFd >= 0) {
        const uint64_t one = 1;
        (void)!::write(m_wakeFd, &one, sizeof one);
    }
    if (m_thread.joinable() && m_thread.get_id() != std::this_thread::get_id()) m_thread.join();
}

// 0 or the errno of a failed set-up, which the thread reports as a failed wait.
int CCommWatchThread::SetUpEpoll() {
    m_epollFd = epoll_create1(EPOLL_CLOEXEC);
    if (m_epollFd < 0) return errno;
    // Edge-triggered on the data: each arrival is reported once, so bytes that
    // stay unread in the driver do not wake the thread again.
    if (!AddToEpoll(m_epollFd, m_wakeFd, EPOLLIN, kWakeTag) ||
        !AddToEpoll(m_epollFd, m_pDevice->EventFd(), EPOLLIN | EPOLLET, kDataTag) ||
        (m_pDevice->StatusFd() >= 0 &&
         !AddToEpoll(m_epollFd, m_pDevice->StatusFd(), EPOLLIN, kStatusTag)))
        return errno;
    // Room for output is watched through a descriptor of its own, registered
    // one-shot and disarmed until WatchWritable asks: each request is reported
    // once, and a request made while the last report travels is not lost.
    if (m_pDevice->WriteWaitFd() >= 0) {
        const int fd = fcntl(m_pDevice->WriteWaitFd(), F_DUPFD_CLOEXEC, 0);
        if (fd < 0 || !AddToEpoll(m_epollFd, fd, EPOLLONESHOT, kWriteTag)) {
            const int nErrno = errno;
            if (fd >= 0) ::close(fd);
            return nErrno;
        }
        m_writeFd = fd;
    }
    return 0;
}

bool CCommWatchThread::WatchWritable() {
    if (m_writeFd < 0 || m_nSetUpErrno) return false;
    epoll_event ev{};
    ev.events = EPOLLOUT | EPOLLONESHOT;
    ev.data.u32 = kWriteTag;
    return epoll_ctl(m_epollFd, EPOLL_CTL_MOD, m_writeFd, &ev) == 0;
}

void CCommWatchThread::Run() {
    const int epollFd = m_epollFd;
    int nErrno = m_nSetUpErrno;
    while (!nErrno) {
        uint32_t dwMask = 0;
        nErrno = Wait(epollFd, dwMask);
        {
            std::lock_guard lock(m_pState->mutex);
            if (m_pState->bStop) break;  // a closing port reports nothing
        }
        if (!nErrno && dwMask) Hop(Notice::Events, dwMask, 0);
    }
    if (nErrno) {
        const uint32_t dwCode = ErrorCodeFromErrno(nErrno);
        if (m_hooks.onWaitFailed) m_hooks.onWaitFailed(dwCode);
        Hop(Notice::WaitFailed, 0, dwCode);
    }
}

// One wait: 0 with the events found (possibly none), or the errno of a failed wait.
int CCommWatchThread::Wait(int epollFd, uint32_t& dwMask) {
    epoll_event events[4];
    const int n = epoll_wait(epollFd, events, 4, m_pDevice->StatusIntervalMs());
    if (n < 0) return errno == EINTR ? 0 : errno;
    bool bSample = n == 0;
    for (int i = 0; i < n; ++i) {
        switch (events[i].data.u32) {
            case kDataTag:
                // A closed far end or a pulled adapter.
                if (events[i].events & (EPOLLHUP | EPOLLERR)) return EIO;
                dwMask |= EV_RXCHAR;
                bSample = true;
                break;
            case kStatusTag:
                m_pDevice->DrainStatus();
                bSample = true;
                break;
            case kWriteTag:
                // One-shot: disarmed again until the next request. A hang-up or
                // error epoll reports here unasked is no room for output; the
                // data descriptor reports the failure.
                if (events[i].events & EPOLLOUT) dwMask |= EV_TXEMPTY;
                break;
            default:
                break;  // the wake-up: the caller looks at the flag
        }
    }
    if (bSample && (m_bLines || m_bCounters)) {
        int nErrno = 0;
        dwMask |= SampleLines(nErrno);
        if (nErrno) return nErrno;
    }
    if (bSample && m_pDevice->PeerSettingsChanged()) dwMask |= EV_SETTINGS;
    if ((dwMask & EV_RXCHAR) && m_hooks.onReceived) m_hooks.onReceived();
    return 0;
}

// CTS/DSR changes and line errors since the last look, from the lines and the
// driver's counters.
uint32_t CCommWatchThread::SampleLines(int& nErrno) {
    uint32_t dwMask = 0;
    // The counters are cheap where they exist; asking for the lines may cost a
    // USB request, so that is only done when there are no counters.
    if (m_bLines && !m_bCounters) {
        uint32_t dwLines = 0;
        if (int err = m_pDevice->GetModemLines(dwLines); IsDeviceFailure(err)) {
            nErrno = err;
            return 0;
        }
        const uint32_t changed = dwLines ^ m_dwLastLines;
        if (changed & MS_CTS_ON) dwMask |= EV_CTS;
        if (changed & MS_DSR_ON) dwMask |= EV_DSR;
        m_dwLastLines = dwLines;
    }
    if (m_bCounters) {
        LineCounters now;
        if (int err = m_pDevice->GetCounters(now); IsDeviceFailure(err)) {
            nErrno = err;
            return 0;
        }
        // Counters also catch a pulse too short to be seen on the line itself.
        if (now.cts != m_lastCounters.cts) dwMask |= EV_CTS;
        if (now.dsr != m_lastCounters.dsr) dwMask |= EV_DSR;
        const bool bNewErrors =
            now.frame != m_lastCounters.frame || now.overrun != m_lastCounters.overrun ||
            now.parity != m_lastCounters.parity || now.brk != m_lastCounters.brk ||
            now.bufOverrun != m_lastCounters.bufOverrun || now.ioError != m_lastCounters.ioError;
        // Errors that ClearError has already taken, while the previous event was
        // being handled, are not announced again.
        if (bNewErrors && (!m_hooks.hasUnclearedErrors || m_hooks.hasUnclearedErrors(now)))
            dwMask |= EV_ERR;
        m_lastCounters = now;
    }
    return dwMask;
}

void CCommWatchThread::Hop(Notice notice, uint32_t dwEvents, uint32_t dwCode) {
    std::shared_ptr<CommWatchState> state = m_pState;
    uint64_t nSeq = 0;
    {
        std::lock_guard lock(state->mutex);
        if (state->bStop) return;
        nSeq = ++state->nPosted;
    }
    m_ui.Post([state, nSeq, notify = m_hooks.notify, notice, dwEvents, dwCode] {
        bool bStopped = false;
        {
            std::lock_guard lock(state->mutex);
            bStopped = state->bStop;
        }
        if (!bStopped && notify) notify(notice, dwEvents, dwCode);
        {
            std::lock_guard lock(state->mutex);
            state->nHandled = nSeq;
        }
        state->handled.notify_all();
    });
    std::unique_lock lock(state->mutex);
    state->handled.wait(lock, [&] { return state->bStop || state->nHandled >= nSeq; });
}

}  // namespace pelnor
