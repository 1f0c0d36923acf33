#include "app/PortWaitTurn.h"

#include <QAction>
#include <QApplication>
#include <QToolButton>

#include "comm/PortStop.h"

namespace pelnor {

namespace {

const CPortWaitTurn* g_pCurrent = nullptr;  // the turn the waits give now

bool IsUserInput(QEvent::Type type) {
    switch (type) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::Wheel:
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::Shortcut:
        case QEvent::ContextMenu:
        case QEvent::TouchBegin:
        case QEvent::TouchUpdate:
        case QEvent::TouchEnd:
        case QEvent::TabletPress:
        case QEvent::TabletRelease:
        case QEvent::Drop:
        case QEvent::InputMethod:
            return true;
        default:
            return false;
    }
}

}  // namespace

CPortWaitTurn::CPortWaitTurn(std::function<bool()> inStatement, int nStopCommand)
    : m_inStatement(std::move(inStatement)), m_nStopCommand(nStopCommand) {
    g_pCurrent = this;
    SetPortWaitTurn([this] { Take(); });
}

CPortWaitTurn::~CPortWaitTurn() {
    if (g_pCurrent != this) return;  // a newer one took over
    g_pCurrent = nullptr;
    SetPortWaitTurn({});
}

void CPortWaitTurn::Take() {
    // A wait outside a statement (none in a run) is not re-entered.
    if (!m_inStatement()) return;
    m_bInTurn = true;
    qApp->installEventFilter(this);
    QCoreApplication::processEvents(QEventLoop::AllEvents, kTurnMs);
    qApp->removeEventFilter(this);
    m_bInTurn = false;
}

bool CPortWaitTurn::eventFilter(QObject* pWatched, QEvent* e) {
    if (!IsUserInput(e->type()) || QApplication::activeModalWidget()) return false;
    return !IsStopInput(pWatched, e);
}

// The Stop key (a shortcut of an action carrying the Stop command) or a click
// on the tool-bar button of that command.
bool CPortWaitTurn::IsStopInput(QObject* pWatched, const QEvent* e) const {
    if (e->type() == QEvent::Shortcut) {
        const auto* action = qobject_cast<QAction*>(pWatched);
        return action && action->data().toInt() == m_nStopCommand;
    }
    if (e->type() != QEvent::MouseButtonPress && e->type() != QEvent::MouseButtonRelease)
        return false;
    const auto* button = qobject_cast<QToolButton*>(pWatched);
    return button && button->defaultAction() &&
           button->defaultAction()->data().toInt() == m_nStopCommand;
}

}  // namespace pelnor
