// Recording each run of the desktop program to a session journal: a
// checkable menu item, the folder the user chose (both kept in the profile),
// and a file per run named after the sequence and the start time.
#pragma once

#include <QObject>
#include <QString>
#include <functional>

class QAction;
class QWidget;

namespace pelnor {

class CPortMap;
class CProfile;

class CRunRecorder : public QObject {
    Q_OBJECT
  public:
    static constexpr const char* kSection = "記録";  // keys "記録する" (0/1), "フォルダ"

    CRunRecorder(CProfile& profile, CPortMap& ports, QWidget* pParent);
    // The menu item: checked while each run is recorded. Turning it on asks for the folder.
    QAction* MenuAction() const { return m_pAction; }
    // Where the folder dialog opens when no folder was chosen before.
    void SetStartFolder(std::function<QString()> folder) { m_startFolder = std::move(folder); }

    // Before a run: attaches a new journal when recording is on. False, after
    // telling the user, when the file cannot be created: the run must not start.
    bool BeginRun(const QString& sequencePath);
    // After a run: closes the journal; tells the user when it could not all be written.
    void EndRun();
    // The journal of the last run recorded ("" when none was).
    const QString& LastJournal() const { return m_lastJournal; }
    // "SEQNAME_20261218-153639.journal" in the folder.
    static QString JournalPath(const QString& folder, const QString& sequencePath,
                               const class QDateTime& start);

  private:
    void OnToggled(bool bOn);

    CProfile& m_profile;
    CPortMap& m_ports;
    QWidget* m_pParent;
    QAction* m_pAction;
    QString m_lastJournal;
    std::function<QString()> m_startFolder;
};

}  // namespace pelnor
