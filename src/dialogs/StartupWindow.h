// The start-up window: a borderless picture centred over the main window for
// 750 ms or until the first key or mouse-button press, which still reaches the
// window it was meant for. Asked for before the main window is shown, it shows
// once that window is, so that it stands above it. Without the picture nothing
// is shown and nothing said.
#pragma once

#include <QString>

class QWidget;

namespace pelnor {

// Whether the window may be shown at all (set once at start-up; default true).
void AllowStartupWindow(bool bAllowed);
// Shows the window over mainFrame, once per run of the program.
void ShowStartupWindow(QWidget* mainFrame);
// As above with another picture file (tests; a missing file shows nothing).
void ShowStartupWindow(QWidget* mainFrame, const QString& picturePath);
void CloseStartupWindow();
bool IsStartupWindowShown();

}  // namespace pelnor
