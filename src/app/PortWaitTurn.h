// The desktop's turn while an OPEN waits on its far end (comm/PortStop.h).
// The OPEN runs on the event loop's thread; between the slices of its wait
// the loop runs briefly, so that the windows repaint and the user's Stop (the
// tool-bar button, its keys) and the closing of the main window are seen. Any
// other input meanwhile is dropped, as a busy window drops it: no command may
// run inside the statement under way. A modal dialog opened in the turn (the
// question before closing) gets its input as usual.
#pragma once

#include <QObject>
#include <functional>

namespace pelnor {

class CPortWaitTurn : public QObject {
  public:
    // inStatement says whether the engine is inside a statement now: only then
    // is the turn taken. nStopCommand is the command id the Stop actions carry.
    CPortWaitTurn(std::function<bool()> inStatement, int nStopCommand);
    ~CPortWaitTurn() override;  // the waits give no turn from here on

    // Inside a turn now: the statement under way (the OPEN) uses the port
    // object, so what would end the run waits until the statement returned.
    bool InTurn() const { return m_bInTurn; }

    // How long one turn runs events at most.
    static constexpr int kTurnMs = 5;

  protected:
    bool eventFilter(QObject* pWatched, QEvent* e) override;

  private:
    void Take();
    bool IsStopInput(QObject* pWatched, const QEvent* e) const;

    std::function<bool()> m_inStatement;
    int m_nStopCommand;
    bool m_bInTurn = false;
};

}  // namespace pelnor
