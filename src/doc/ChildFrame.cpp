/*
 * Joins a document and its view into one MDI window, enters it in the window registry and decides
 * whether it may close. The constructor links frame, document, view and registry to one another,
 * and the destructor undoes the links that would otherwise dangle. A close request passes two
 * gates: permission from the program, then the document's question about unsaved changes unless
 * discarding was set. A shared proxy style and a trimmed system menu take away the user's ways to
 * close.
 */
#include "doc/ChildFrame.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QMenu>
#include <QPointer>
#include <QProxyStyle>
#include <QStyleOptionTitleBar>

#include "doc/Doc.h"
#include "doc/NewView.h"
#include "doc/WindowRegistry.h"

namespace pelnor {

namespace {

// The application's style without the title bar's close button: it is
// neither drawn nor hit.
class CNoCloseTitleStyle : public QProxyStyle {
  public:
    void drawComplexControl(ComplexControl control, const QStyleOptionComplex* option,
                            QPainter* painter, const QWidget* widget) const override {
        if (control == CC_TitleBar) {
            if (const auto* bar = qstyleoption_cast<const QStyleOptionTitleBar*>(option)) {
                // The option is const, so the button is taken out of a copy; the base style then
                // paints a title bar that has none.
                QStyleOptionTitleBar withoutClose(*bar);
                withoutClose.subControls &= ~SC_TitleBarCloseButton;
                QProxyStyle::drawComplexControl(control, &withoutClose, painter, widget);
                return;
            }
        }
        QProxyStyle::drawComplexControl(control, option, painter, widget);
    }
    QRect subControlRect(ComplexControl control, const QStyleOptionComplex* option, SubControl sub,
                         const QWidget* widget) const override {
        // An empty rectangle leaves no point where a click could hit the button.
        if (control == CC_TitleBar && sub == SC_TitleBarCloseButton) return {};
        return QProxyStyle::subControlRect(control, option, sub, widget);
    }
};

QStyle* NoCloseTitleStyle() {
    // One style serves all frames. setStyle takes no ownership, so the application is made the
    // parent; the QPointer turns null when the application deletes it, and a later call then
    // builds a new one.
    static QPointer<QStyle> style;
    if (!style) {
        style = new CNoCloseTitleStyle;
        style->setParent(qApp);
    }
    return style;
}

// Takes the Close item, and the separator before it, out of the system menu.
void RemoveCloseItem(QMenu* menu) {
    if (!menu) return;
    const QList<QAction*> actions = menu->actions();
    for (qsizetype i = 0; i < actions.size(); ++i) {
        // The item is known by its standard Close shortcut, not by its text, so the language of
        // the menu doesn't matter.
        if (!actions[i]->shortcuts().contains(QKeySequence(QKeySequence::Close))) continue;
        menu->removeAction(actions[i]);
        // The list is a snapshot taken before the removal, so i - 1 still names the item that
        // stood just above Close.
        if (i > 0 && actions[i - 1]->isSeparator()) menu->removeAction(actions[i - 1]);
        return;
    }
}

}  // namespace

CChildFrame::CChildFrame(CWindowRegistry& windows, std::unique_ptr<CDoc> pDoc, CNewView* pView)
    : m_windows(windows), m_pDoc(std::move(pDoc)), m_pView(pView), m_nCounter(windows.NextKind()) {
    // No child window offers a Close command.
    setWindowFlags(Qt::SubWindow | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint);
    // An accepted close deletes the frame, and with it the document it owns.
    setAttribute(Qt::WA_DeleteOnClose);
    setStyle(NoCloseTitleStyle());
    RemoveCloseItem(systemMenu());
    setWidget(pView);
    m_pDoc->SetFrame(this);
    m_pDoc->SetView(pView);
    pView->SetDoc(m_pDoc.get());
    pView->SetWindows(&windows);
    // Registered last, when document and view already know each other, so the registry never holds
    // a half-linked window.
    windows.Register(Kind(), this, pView);
}

CChildFrame::~CChildFrame() {
    // The document dies with the members, but the view is a child widget and is deleted later, by
    // the base class. Its pointer must be cleared first.
    if (m_pView) m_pView->SetDoc(nullptr);
    m_windows.Unregister(this);
}

WindowKind CChildFrame::Kind() const {
    return KindOfCounter(m_nCounter);
}

ShowState CChildFrame::State() const {
    // Minimised is asked first because Qt can hold both states at once, for a maximised window
    // that was then minimised.
    if (isMinimized()) return ShowState::Minimized;
    return isMaximized() ? ShowState::Maximized : ShowState::Normal;
}

void CChildFrame::moveEvent(QMoveEvent* e) {
    QMdiSubWindow::moveEvent(e);
    // Recorded here and in resizeEvent, since either can change the rectangle alone. While
    // minimised or maximised the last normal one is kept.
    if (!isMinimized() && !isMaximized()) m_normalGeometry = geometry();
}

void CChildFrame::resizeEvent(QResizeEvent* e) {
    QMdiSubWindow::resizeEvent(e);
    if (!isMinimized() && !isMaximized()) m_normalGeometry = geometry();
}

void CChildFrame::showEvent(QShowEvent* e) {
    QMdiSubWindow::showEvent(e);
    if (m_bShown) return;
    // Set before the signal, so that a further show event raised by a receiver can't start the
    // chain twice.
    m_bShown = true;
    emit firstShown(this);
}

void CChildFrame::closeEvent(QCloseEvent* e) {
    // Checked before SaveModified, so a close that is not allowed ends without asking the user
    // anything.
    if (!m_bCloseAllowed) {
        e->ignore();
        return;
    }
    if (!m_bDiscard && !m_pDoc->SaveModified()) {
        e->ignore();
        return;
    }
    QMdiSubWindow::closeEvent(e);
}

}  // namespace pelnor
