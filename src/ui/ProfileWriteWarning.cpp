/*
 * Puts the profile's path into a fixed warning text and shows it in a modal box that blocks until
 * it is closed.
 */
#include "ui/ProfileWriteWarning.h"

#include <QMessageBox>

#include "profile/Profile.h"
#include "res/HelpMessages.h"

namespace pelnor {

void ReportProfileNotWritten(QWidget* parent, const CProfile& profile) {
    const QString text =
        QString::fromUtf8(kProfileNotWritten.utf8).arg(QString::fromStdString(profile.Path()));
    QMessageBox::warning(parent, QString::fromUtf8(kProfileNotWrittenTitle.utf8), text);
}

}  // namespace pelnor
