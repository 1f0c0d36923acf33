#include "dialogs/CompileProgressDlg.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QLabel>
#include <QProgressBar>
#include <QThread>
#include <QVBoxLayout>
#include <QWindow>

#include "res/HelpMessages.h"

namespace pelnor {

namespace {
QString Qs(const FixedText& text) {
    return QString::fromUtf8(text.utf8);
}
constexpr qint64 kLineRefreshMs = 16;
constexpr qint64 kExposeWaitMs = 1000;
}  // namespace

CCompileProgressDlg::CCompileProgressDlg(QWidget* mainWindow)
    : QDialog(mainWindow, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
    setWindowTitle(Qs(kCompileProgressTitle));
    setModal(false);

    m_pLine = new QLabel(this);
    m_pPercent = new QLabel(Qs(kCompileProgressStart), this);
    m_pPercent->setAlignment(Qt::AlignCenter);
    m_wndProgress = new QProgressBar(this);
    m_wndProgress->setRange(m_nLow, m_nHigh);
    m_wndProgress->setValue(m_nLow);
    m_wndProgress->setTextVisible(false);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_pLine);
    layout->addWidget(m_pPercent);
    layout->addWidget(m_wndProgress);
    setFixedSize(300, 110);

    // Keep the user out of the main window while the compile runs. Disabling
    // a window disables its child windows too, so this one is enabled again.
    m_pOwner = mainWindow ? mainWindow->window() : nullptr;
    if (m_pOwner && m_pOwner->isEnabled()) {
        // Disabling takes the focus away for good: the window's next
        // activation would give it to the first child window in the focus
        // chain (in the MDI area a data window once the sequence window was
        // replaced), which then becomes the active one.
        m_pOwnerFocus = m_pOwner->focusWidget();
        m_pOwner->setEnabled(false);
        m_bOwnerDisabled = true;
    }
    setEnabled(true);
    ShowPainted();
}

// A window system maps a new window some time after show(); a compile
// started before then leaves it unpainted (black) for its whole short life.
// So wait (boundedly) until the window can be seen, and paint it at once.
// Over a minimised main window (user buttons only) it may never be seen.
void CCompileProgressDlg::ShowPainted() {
    show();
    raise();
    const bool bOwnerShown = !m_pOwner || (m_pOwner->isVisible() && !m_pOwner->isMinimized());
    QElapsedTimer waited;
    waited.start();
    while (bOwnerShown && windowHandle() && !windowHandle()->isExposed() &&
           waited.elapsed() < kExposeWaitMs) {
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        QThread::msleep(1);
    }
    repaint();
    QCoreApplication::processEvents();
}

CCompileProgressDlg::~CCompileProgressDlg() {
    if (m_bOwnerDisabled && m_pOwner) {
        m_pOwner->setEnabled(true);
        if (m_pOwnerFocus) m_pOwnerFocus->setFocus(Qt::OtherFocusReason);
    }
    m_bOwnerDisabled = false;
}

void CCompileProgressDlg::ShowPosition(int nPos) {
    QCoreApplication::processEvents();
    m_nPrevPos = m_wndProgress->value();
    m_wndProgress->setValue(nPos);
    int nPercent = (nPos - m_nLow) * 100 / (m_nHigh - m_nLow);
    if (nPercent != 100) nPercent %= 100;
    const QString text = QStringLiteral("%1%").arg(nPercent);
    if (m_pPercent->text() != text) {
        // Painted now: the compile does not wait for the event loop.
        m_pPercent->setText(text);
        m_pPercent->repaint();
        m_wndProgress->repaint();
    }
}

void CCompileProgressDlg::ShowLine(std::string_view textCp932) {
    // Every line is taken, but the label is redrawn at most once a frame:
    // repainting it for each of 55,000 lines would cost the compile seconds.
    m_lineText = QString::fromStdString(cp932::ToUtf8(textCp932));
    if (m_lineShown.isValid() && m_lineShown.elapsed() < kLineRefreshMs) return;
    m_pLine->setText(m_lineText);
    m_pLine->repaint();
    m_lineShown.start();
}

QString CCompileProgressDlg::PercentText() const {
    return m_pPercent->text();
}
QString CCompileProgressDlg::LineText() const {
    return m_lineText;
}
int CCompileProgressDlg::BarPosition() const {
    return m_wndProgress->value();
}

void CCompileProgressDlg::closeEvent(QCloseEvent* event) {
    event->ignore();
}

}  // namespace pelnor
