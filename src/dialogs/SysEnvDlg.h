// The system-environment dialog: the seven on/off settings of the profile
// section "システム環境". OK stores all seven and makes five effective at once;
// Cancel asks before it throws changes away.
#pragma once

#include <QDialog>

class QCheckBox;
class QLabel;

namespace pelnor {

class CProfile;

// The stored settings, in their profile order.
struct SysEnvSettings {
    bool bTopMost = false;
    bool bComp = true;
    bool bLine = true;
    bool bRunLine = true;
    bool bAutoRun = false;
    bool bAutoEnd = false;
    bool bUserB = false;
    bool operator==(const SysEnvSettings&) const = default;
};

// Reads the section "システム環境" with its defaults.
SysEnvSettings ReadSysEnvSettings(CProfile& profile);
// Makes TopMost, Comp, Line, RunLine and UserB effective (TheDesktopSettings).
void ApplySysEnvSettings(const SysEnvSettings& settings);

class CSysEnvDlg : public QDialog {
    Q_OBJECT
  public:
    CSysEnvDlg(CProfile& profile, QWidget* parent);

    // Runs the dialog modally: QDialog::Accepted after OK, Rejected after Cancel.
    int exec() override;

    // After OK: whether the always-on-top setting differs from before.
    bool TopMostChanged() const { return m_bTopMostChanged; }
    // The settings as the boxes show them now.
    SysEnvSettings BoxSettings() const;

    void accept() override;  // OK: store, make effective, close
    void reject() override;  // Cancel or Esc: ask when something differs

  signals:
    void topMostChanged(bool bTopMost);

  private:
    void OnAutoRunClicked(bool bChecked);

    CProfile& m_profile;
    SysEnvSettings m_stored;
    bool m_bTopMostChanged = false;
    QCheckBox* m_chkTopMost = nullptr;
    QCheckBox* m_chkComp = nullptr;
    QCheckBox* m_chkLine = nullptr;
    QCheckBox* m_chkRunLine = nullptr;
    QCheckBox* m_chkAutoRun = nullptr;
    QCheckBox* m_chkAutoEnd = nullptr;
    QCheckBox* m_chkUserB = nullptr;
    QLabel* m_pLineNote = nullptr;
    QLabel* m_pAutoEndNote = nullptr;
};

}  // namespace pelnor
