#include "dialogs/StartupWindow.h"

namespace pelnor {

void AllowStartupWindow(bool) {}
void ShowStartupWindow(QWidget*) {}
void ShowStartupWindow(QWidget*, const QString&) {}
void CloseStartupWindow() {}
bool IsStartupWindowShown() {
    return false;
}

}  // namespace pelnor
