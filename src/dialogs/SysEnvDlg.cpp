#include "dialogs/SysEnvDlg.h"

namespace pelnor {

SysEnvSettings ReadSysEnvSettings(CProfile&) {
    return {};
}
void ApplySysEnvSettings(const SysEnvSettings&) {}

CSysEnvDlg::CSysEnvDlg(CProfile& profile, QWidget* parent) : QDialog(parent), m_profile(profile) {}
int CSysEnvDlg::exec() {
    return QDialog::exec();
}
SysEnvSettings CSysEnvDlg::BoxSettings() const {
    return m_stored;
}
void CSysEnvDlg::accept() {
    QDialog::accept();
}
void CSysEnvDlg::reject() {
    QDialog::reject();
}
void CSysEnvDlg::OnAutoRunClicked(bool) {}

}  // namespace pelnor
