// Tells the user that a changed setting could not be written to the profile:
// it holds for this run only.
#pragma once

class QWidget;

namespace pelnor {

class CProfile;

void ReportProfileNotWritten(QWidget* parent, const CProfile& profile);

}  // namespace pelnor
