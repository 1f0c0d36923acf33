/*
 * Gives each run its journal file while the menu item is checked. OnToggled keeps the on/off flag
 * and the folder in the profile; BeginRun looks at the item's check mark, takes the folder from
 * the profile and has the port map start the journal. BeginRun and EndRun go in pairs around a
 * run, and both report an errno from the port map in a message box.
 */
#include "app/RunRecorder.h"

#include <QAction>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QWidget>
#include <cstring>

#include "comm/Journal.h"
#include "comm/PortMap.h"
#include "profile/Profile.h"
#include "res/SystemErrorTexts.h"
#include "res/UiMessages.h"
#include "ui/QtText.h"
#include "ui/UiPrompts.h"
#include "util/Sha256.h"

namespace pelnor {

namespace {
constexpr const char* kKeyOn = "記録する";
constexpr const char* kKeyFolder = "フォルダ";

// The Japanese text of an errno value, as the rest of the program shows them.
const char* SystemErrorUtf8(int err) {
    const FixedText* pText = FindSystemErrorText(err);
    return pText ? pText->utf8 : std::strerror(err);
}
}  // namespace

CRunRecorder::CRunRecorder(CProfile& profile, CPortMap& ports, QWidget* pParent)
    : QObject(pParent), m_profile(profile), m_ports(ports), m_pParent(pParent) {
    m_pAction = new QAction(Text(ui::kItemRecordRuns), this);
    m_pAction->setCheckable(true);
    // Both are needed: with an empty folder QDir would put the journals in the current directory.
    m_pAction->setChecked(m_profile.GetInt(kSection, kKeyOn, 0) != 0 &&
                          !m_profile.GetString(kSection, kKeyFolder, "").empty());
    connect(m_pAction, &QAction::triggered, this, &CRunRecorder::OnToggled);
}

void CRunRecorder::OnToggled(bool bOn) {
    if (bOn) {
        const QString was = QString::fromStdString(m_profile.GetString(kSection, kKeyFolder, ""));
        FileDialogRequest request;
        request.bFolder = true;
        request.filter = Text(ui::kRecordFolderPrompt);  // the caption of a folder dialog
        request.initialName = was;
        request.folder = m_startFolder ? m_startFolder() : QDir::homePath();
        const QString folder = ShowFileDialog(m_pParent, request);
        if (folder.isEmpty()) {
            // Cancelled: the click had already checked the item, so it is unchecked again and the
            // profile stays as it was.
            m_pAction->setChecked(false);
            return;
        }
        m_profile.WriteString(kSection, kKeyFolder, folder.toStdString());
    }
    // Turning off changes only the flag; the folder stays stored and is offered as the initial
    // name next time.
    m_profile.WriteInt(kSection, kKeyOn, bOn ? 1 : 0);
}

QString CRunRecorder::JournalPath(const QString& folder, const QString& sequencePath,
                                  const QDateTime& start) {
    // Only the last suffix goes: loop.v2.seq becomes loop.v2. A sequence without a file name is
    // called "sequence".
    QString name = QFileInfo(sequencePath).completeBaseName();
    if (name.isEmpty()) name = QStringLiteral("sequence");
    return QDir(folder).filePath(name + start.toString(QStringLiteral("_yyyyMMdd-HHmmss")) +
                                 QStringLiteral(".journal"));
}

bool CRunRecorder::BeginRun(const QString& sequencePath) {
    // Done before the check mark is looked at, so a run with recording off does not write to an
    // earlier run's journal.
    m_ports.SetJournal(nullptr);
    if (!m_pAction->isChecked()) return true;
    const QString folder = QString::fromStdString(m_profile.GetString(kSection, kKeyFolder, ""));
    // Named to the second: a second run in the same second gets "-2", never the first's file.
    std::string path =
        JournalPath(folder, sequencePath, QDateTime::currentDateTime()).toStdString();
    // path goes in as the wished name and is read back afterwards, since the file created may have
    // another.
    if (const int err = m_ports.StartJournal(path, true)) {
        ShowMessageBox(m_pParent,
                       Format(ui::kJournalCannotCreate, path.c_str(), SystemErrorUtf8(err)),
                       MsgIcon::Stop, PromptButtons::Ok);
        return false;
    }
    m_lastJournal = QString::fromStdString(path);
    // The journal names its sequence: a timeline that shows it selects lines only there.
    if (!sequencePath.isEmpty()) {
        const QString absolute = QFileInfo(sequencePath).absoluteFilePath();
        m_ports.Journal()->NoteAfterNextOpen(JournalSequenceNote(
            absolute.toStdString(), Sha256OfFile(QFile::encodeName(absolute).toStdString())));
    }
    return true;
}

// FinishJournal fills in the path, which is needed only for the message.
void CRunRecorder::EndRun() {
    std::string path;
    if (const int err = m_ports.FinishJournal(path))
        ShowMessageBox(m_pParent,
                       Format(ui::kJournalWriteFailed, path.c_str(), SystemErrorUtf8(err)),
                       MsgIcon::Stop, PromptButtons::Ok);
}

}  // namespace pelnor
