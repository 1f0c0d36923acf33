// The terminating signals (util/TerminatingSignals.h: SIGINT, SIGTERM, SIGHUP,
// SIGQUIT, SIGUSR1 ...) for the desktop program: the handler only writes
// to a pipe, and a socket notifier on the event loop's thread hands the signal
// on, so what follows (Stop, closing the port, quitting) runs as ordinary Qt
// code. A second signal while the first still waits (the loop is held) removes
// the pty links at once and ends the program.
#pragma once

#include <QObject>
#include <functional>

class QSocketNotifier;

namespace pelnor {

class CStopSignals : public QObject {
    Q_OBJECT
  public:
    // onSignal gets the signal's number on the event loop's thread.
    explicit CStopSignals(std::function<void(int)> onSignal, QObject* pParent = nullptr);
    ~CStopSignals() override;  // the default actions again

    bool IsInstalled() const { return m_pNotifier != nullptr; }

  private:
    void OnReadable();

    std::function<void(int)> m_onSignal;
    QSocketNotifier* m_pNotifier = nullptr;
};

}  // namespace pelnor
