/*
 * Carries a terminating signal from the handler to onSignal through a pipe. OnSignal notes the
 * number, asks port work to stop and writes one byte; the notifier wakes OnReadable, which empties
 * the pipe and passes on the last byte. The pipe and the pending number are globals, since a
 * handler has no object, so only one instance at a time is installed.
 */
#include "app/StopSignals.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <QSocketNotifier>

#include "comm/PortStop.h"
#include "comm/PtyDevice.h"
#include "util/TerminatingSignals.h"

namespace pelnor {

namespace {

int g_pipe[2] = {-1, -1};
volatile sig_atomic_t g_nPending = 0;

void OnSignal(int nSignal) {
    // The exit status follows the first signal: SIGINT (2) gives 130.
    if (g_nPending) {
        RemovePtyLinksNow();  // what Close would have removed
        _exit(128 + g_nPending);
    }
    g_nPending = nSignal;
    RequestPortStop();  // a network OPEN or close in progress gives up at once
    const unsigned char c = static_cast<unsigned char>(nSignal);
    [[maybe_unused]] ssize_t n = write(g_pipe[1], &c, 1);
}

void SetHandlers(void (*handler)(int)) {
    struct sigaction sa {};
    sa.sa_handler = handler;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    for (int nSignal : TerminatingSignals()) sigaction(nSignal, &sa, nullptr);
}

}  // namespace

CStopSignals::CStopSignals(std::function<void(int)> onSignal, QObject* pParent)
    : QObject(pParent), m_onSignal(std::move(onSignal)) {
    if (g_pipe[0] >= 0 || pipe2(g_pipe, O_CLOEXEC | O_NONBLOCK) != 0) return;
    m_pNotifier = new QSocketNotifier(g_pipe[0], QSocketNotifier::Read, this);
    connect(m_pNotifier, &QSocketNotifier::activated, this, &CStopSignals::OnReadable);
    SetHandlers(OnSignal);
}

CStopSignals::~CStopSignals() {
    if (!m_pNotifier) return;
    // The handlers go first, so that none writes to a closed pipe.
    SetHandlers(SIG_DFL);
    delete m_pNotifier;
    close(g_pipe[0]);
    close(g_pipe[1]);
    g_pipe[0] = g_pipe[1] = -1;
    g_nPending = 0;
}

void CStopSignals::OnReadable() {
    unsigned char c = 0;
    while (read(g_pipe[0], &c, 1) == 1) {
    }
    if (c) m_onSignal(c);
}

}  // namespace pelnor
