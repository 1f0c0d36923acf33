/*
 * Shows the built-in help pages in a single browser window that is created at the first request
 * and reused afterwards. A request for a topic is checked against the resources, turned into a
 * page address and opened, with the contents page as the fallback. The page shown is also the
 * record of the current context, which is worked out from its address, so links followed in the
 * browser count too.
 */
#include "doc/HelpWindow.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QPointer>
#include <QTextBrowser>
#include <QToolBar>
#include <QUrl>
#include <QVBoxLayout>
#include <QWidget>

#include "res/HelpMessages.h"

// Resources of a static library are registered by name.
static void InitHelpResource() {
    // This stands outside the namespace because Q_INIT_RESOURCE declares a global function and
    // would not link from within one.
    Q_INIT_RESOURCE(help);
}

namespace pelnor {

namespace {

QString Qs(const FixedText& text) {
    return QString::fromUtf8(text.utf8);
}

// The context number of a page address, -1 for the contents, -3 for any other page.
int ContextOfUrl(const QUrl& url) {
    // For "qrc:/help/12.html" the file name is "12.html", the part before the first dot is "12"
    // and the result is 12.
    const QString name = url.fileName();
    if (name == QLatin1String("index.html")) return -1;
    bool bNumber = false;
    const int nContext = name.section(QLatin1Char('.'), 0, 0).toInt(&bNumber);
    return bNumber ? nContext : -3;
}

class CHelpWindow : public QWidget {
  public:
    CHelpWindow() {
        setWindowTitle(Qs(kHelpWindowTitle));
        // An open help window does not keep the program running once the other windows are closed.
        setAttribute(Qt::WA_QuitOnClose, false);
        m_pBrowser = new QTextBrowser(this);
        m_pBrowser->setOpenLinks(true);
        m_pBrowser->setOpenExternalLinks(false);
        auto* toolBar = new QToolBar(this);
        QAction* contents = toolBar->addAction(Qs(kHelpContents));
        QAction* back = toolBar->addAction(Qs(kHelpBack));
        QAction* forward = toolBar->addAction(Qs(kHelpForward));
        connect(contents, &QAction::triggered, this, [this] { Open(QUrl(HelpContentsUrl())); });
        connect(back, &QAction::triggered, m_pBrowser, &QTextBrowser::backward);
        connect(forward, &QAction::triggered, m_pBrowser, &QTextBrowser::forward);
        connect(m_pBrowser, &QTextBrowser::backwardAvailable, back, &QAction::setEnabled);
        connect(m_pBrowser, &QTextBrowser::forwardAvailable, forward, &QAction::setEnabled);
        // A new browser has no history yet; from here on its availability signals switch the two
        // actions.
        back->setEnabled(false);
        forward->setEnabled(false);
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(toolBar);
        layout->addWidget(m_pBrowser);
        resize(720, 640);
    }

    void Open(const QUrl& url) {
        m_pBrowser->setSource(url);
        show();
        raise();
        activateWindow();
    }

    int Context() const { return ContextOfUrl(m_pBrowser->source()); }

  private:
    QTextBrowser* m_pBrowser = nullptr;
};

// QPointer turns null when the window is deleted, so no dangling pointer remains after the quit.
QPointer<CHelpWindow> g_pHelpWindow;

CHelpWindow& HelpWindow() {
    InitHelpResource();
    if (!g_pHelpWindow) {
        g_pHelpWindow = new CHelpWindow;
        // The window has no parent to delete it, so its deletion is tied to the end of the event
        // loop, while the application object still exists.
        QObject::connect(qApp, &QCoreApplication::aboutToQuit, g_pHelpWindow,
                         &QObject::deleteLater);
    }
    return *g_pHelpWindow;
}

}  // namespace

void ShowHelpTopic(int nContext) {
    if (!HelpTopicExists(nContext)) {
        ShowHelpContents();
        return;
    }
    HelpWindow().Open(QUrl(HelpTopicUrl(nContext)));
}

void ShowHelpContents() {
    HelpWindow().Open(QUrl(HelpContentsUrl()));
}

bool HelpTopicExists(int nContext) {
    // The existence check may run before a help window was made, so it registers the resources
    // itself.
    InitHelpResource();
    return nContext >= 0 && QFile::exists(QStringLiteral(":/help/%1.html").arg(nContext));
}

QString HelpTopicUrl(int nContext) {
    return QStringLiteral("qrc:/help/%1.html").arg(nContext);
}
QString HelpContentsUrl() {
    return QStringLiteral("qrc:/help/index.html");
}

int CurrentHelpContext() {
    // Asking for the context does not create the window. A closed window still exists and reports
    // its last page.
    if (!g_pHelpWindow) return -2;
    return g_pHelpWindow->Context();
}

}  // namespace pelnor
