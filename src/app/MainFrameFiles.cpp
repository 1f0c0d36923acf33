// File commands: new, open (also from the recent list), save, save as,
// print and print setup.
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPageSetupDialog>
#include <QPrintDialog>
#include <cerrno>
#include <cstring>

#include "app/MainFrame.h"
#include "app/RecentFiles.h"
#include "doc/ChildFrame.h"
#include "doc/Doc.h"
#include "doc/NewView.h"
#include "doc/TimelineWindow.h"
#include "res/SystemErrorTexts.h"
#include "res/TimelineMessages.h"
#include "res/UiMessages.h"
#include "timeline/TimelineModel.h"
#include "ui/QtText.h"
#include "ui/UiPrompts.h"
#include "util/SafeRead.h"

namespace pelnor {

CChildFrame* CMainFrame::OnFileNew() {
    return CreateChild(QString());
}

namespace {

// Whether the file can be read, or, when it does not exist, created (the
// trial file is removed again); *pError tells why not.
bool CanReadOrCreate(const QString& path, QString* pError) {
    QFile file(path);
    if (file.exists()) {
        // Checked as it will be read: a FIFO or a device is refused, not waited on.
        const int fd = OpenRegularForRead(QFile::encodeName(path).toStdString());
        if (fd >= 0) return ::close(fd), true;
        const int err = errno;
        const FixedText* pWhy = err == EINVAL ? &ui::kNotRegularFile : FindSystemErrorText(err);
        *pError = pWhy ? Text(*pWhy) : QString::fromLocal8Bit(std::strerror(err));
        return false;
    }
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
        *pError = JapaneseSystemError(file.errorString());
        return false;
    }
    file.close();
    file.remove();
    return true;
}

}  // namespace

CChildFrame* CMainFrame::OpenDocumentFile(const QString& path) {
    if (path.isEmpty()) return OnFileNew();
    // Refused before the current sequence window closes, so it stays.
    QString error;
    if (!CanReadOrCreate(path, &error)) {
        ShowMessageBox(
            this, Format(ui::kSeqOpenError, path.toUtf8().constData(), error.toUtf8().constData()),
            MsgIcon::Stop, PromptButtons::Ok);
        return nullptr;
    }
    return CreateChild(path);
}

void CMainFrame::OnFileOpen() {
    FileDialogRequest request;
    request.bSave = false;
    // Open offers the record files too: they open in the timeline window.
    request.filter = Text(ui::kSeqFilter) + QStringLiteral(";;") + Text(tl::kJournalFilter) +
                     QStringLiteral(";;") + Text(ui::kAllFilesFilter);
    request.defaultSuffix = QStringLiteral("seq");
    request.folder = SequenceFolder();
    const QString path = ShowFileDialog(this, request);
    // A session journal opens in the timeline window.
    if (!path.isEmpty() && LooksLikeJournal(QFile::encodeName(path).toStdString()))
        ShowTimeline()->OpenJournal(path);
    else if (!path.isEmpty())
        OpenDocumentFile(path);
}

QString CMainFrame::SequenceFolder() const {
    const CChildFrame* pSeq = m_windows.SeqFrame();
    QString path = pSeq ? pSeq->Doc()->PathName() : QString();
    if (path.isEmpty() && !m_pRecent->Files().isEmpty()) path = m_pRecent->Files().first();
    return path.isEmpty() ? QDir::homePath() : QFileInfo(path).absolutePath();
}

void CMainFrame::OnOpenRecent(int nIndex) {
    if (nIndex < m_pRecent->Files().size()) OpenDocumentFile(m_pRecent->Files()[nIndex]);
}

void CMainFrame::OnFileSave() {
    m_windows.SetActiveChild(ActiveChild());
    pelnor::OnFileSave(m_windows);
    StoreBreakpoints();
    RebuildRecentMenu();
}

void CMainFrame::OnFileSaveAs() {
    m_windows.SetActiveChild(ActiveChild());
    pelnor::OnFileSaveAs(m_windows);
    StoreBreakpoints();
    if (CChildFrame* pSeq = m_windows.SeqFrame();
        pSeq && m_windows.ActiveChild() == pSeq && !pSeq->Doc()->PathName().isEmpty())
        m_pRecent->Add(pSeq->Doc()->PathName());
    RebuildRecentMenu();
}

void CMainFrame::OnPrint() {
    CNewView* pView = ActiveView();
    if (!pView) return;
    QPrintDialog dialog(&m_printer, this);
    if (dialog.exec() == QDialog::Accepted) pView->print(&m_printer);
}

void CMainFrame::OnPrintSetup() {
    QPageSetupDialog dialog(&m_printer, this);
    dialog.exec();
}

}  // namespace pelnor
