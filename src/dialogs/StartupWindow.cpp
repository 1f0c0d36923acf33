#include "dialogs/StartupWindow.h"

#include <QApplication>
#include <QEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QWidget>

// Resources of a static library are registered by name.
static void InitStartupResource() {
    Q_INIT_RESOURCE(startup);
}

namespace pelnor {

namespace {

constexpr int kStartupMilliseconds = 750;

class CStartupWnd : public QWidget {
  public:
    CStartupWnd(QWidget* owner, const QPixmap& picture)
        : QWidget(owner, Qt::SplashScreen | Qt::FramelessWindowHint), m_bmpPicture(picture) {
        setAttribute(Qt::WA_DeleteOnClose);
        setAttribute(Qt::WA_NoSystemBackground);
        setCursor(Qt::ArrowCursor);
        setFixedSize(m_bmpPicture.size());
        CentreOver(owner);
        m_timer.setSingleShot(true);
        QObject::connect(&m_timer, &QTimer::timeout, [] { CloseStartupWindow(); });
        m_timer.start(kStartupMilliseconds);
    }

    // Closed before it could be shown: it never is.
    void Cancel() {
        m_bCancelled = true;
        if (m_pWaitingFor) m_pWaitingFor->removeEventFilter(this);
    }

    // Shown now over a visible owner; else once the owner is shown, since a
    // window system stacks the window shown last on top.
    void ShowOverOwner(QWidget* owner) {
        if (!owner || owner->isVisible()) {
            ShowNow(owner);
            return;
        }
        m_pWaitingFor = owner;
        owner->installEventFilter(this);
    }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == m_pWaitingFor && event->type() == QEvent::Show) {
            m_pWaitingFor->removeEventFilter(this);
            QPointer<QWidget> owner = m_pWaitingFor;
            m_pWaitingFor = nullptr;
            // After the owner's own showing is done.
            QTimer::singleShot(0, this, [this, owner] { ShowNow(owner); });
        }
        return QWidget::eventFilter(watched, event);
    }

    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.drawPixmap(0, 0, m_bmpPicture);
    }

  private:
    void ShowNow(QWidget* owner) {
        if (m_bCancelled) return;
        CentreOver(owner);
        show();
        raise();
        repaint();
    }

    // Over the owner (where it is placed, even before it is shown), or over
    // its screen while it has no place yet.
    void CentreOver(QWidget* owner) {
        QRect area;
        if (owner && (owner->isVisible() || owner->testAttribute(Qt::WA_Moved)))
            area = owner->frameGeometry();
        else if (QScreen* screen = owner ? owner->screen() : QGuiApplication::primaryScreen())
            area = screen->availableGeometry();
        if (area.isValid()) move(area.center() - rect().center());
    }

    QPixmap m_bmpPicture;
    QTimer m_timer;
    QPointer<QWidget> m_pWaitingFor;  // the owner not yet shown
    bool m_bCancelled = false;
};

// Closes the window at the first key or mouse-button press anywhere in the
// program; the event itself goes on to its window.
class CStartupFilter : public QObject {
  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        switch (event->type()) {
            case QEvent::KeyPress:
            case QEvent::ShortcutOverride:
            case QEvent::MouseButtonPress:
            case QEvent::NonClientAreaMouseButtonPress:
                if (IsPressOfInterest(event)) CloseStartupWindow();
                break;
            default:
                break;
        }
        return QObject::eventFilter(watched, event);
    }

  private:
    static bool IsPressOfInterest(QEvent* event) {
        if (event->type() == QEvent::KeyPress || event->type() == QEvent::ShortcutOverride)
            return true;
        const auto button = static_cast<QMouseEvent*>(event)->button();
        return button == Qt::LeftButton || button == Qt::RightButton || button == Qt::MiddleButton;
    }
};

bool g_bStartupAllowed = true;
QPointer<CStartupWnd> g_pStartupWnd;
QPointer<QWidget> g_pStartupOwner;
CStartupFilter* g_pStartupFilter = nullptr;

}  // namespace

void AllowStartupWindow(bool bAllowed) {
    g_bStartupAllowed = bAllowed;
}

void ShowStartupWindow(QWidget* mainFrame) {
    InitStartupResource();
    ShowStartupWindow(mainFrame, QStringLiteral(":/pelnor/startup.png"));
}

void ShowStartupWindow(QWidget* mainFrame, const QString& picturePath) {
    if (!g_bStartupAllowed || g_pStartupWnd) return;
    const QPixmap picture(picturePath);
    if (picture.isNull()) return;
    g_pStartupOwner = mainFrame;
    g_pStartupWnd = new CStartupWnd(mainFrame, picture);
    if (!g_pStartupFilter) {
        g_pStartupFilter = new CStartupFilter;
        g_pStartupFilter->setParent(qApp);
        qApp->installEventFilter(g_pStartupFilter);
    }
    g_pStartupWnd->ShowOverOwner(mainFrame);
}

void CloseStartupWindow() {
    if (!g_pStartupWnd) return;
    CStartupWnd* window = g_pStartupWnd;
    g_pStartupWnd = nullptr;
    window->Cancel();
    window->hide();
    window->deleteLater();
    if (g_pStartupFilter) {
        qApp->removeEventFilter(g_pStartupFilter);
        g_pStartupFilter->deleteLater();
        g_pStartupFilter = nullptr;
    }
    if (g_pStartupOwner) g_pStartupOwner->repaint();
}

bool IsStartupWindowShown() {
    return g_pStartupWnd != nullptr;
}

}  // namespace pelnor
