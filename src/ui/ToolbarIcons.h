// The images of the tool-bar buttons, drawn by the program itself.
#pragma once

#include <QIcon>

namespace pelnor {

// nButton 1..9 for the user buttons.
QIcon UserButtonIcon(int nButton);
QIcon RunIcon();
QIcon StopIcon();
QIcon PauseIcon();
// The program's window icon.
QIcon ApplicationIcon();
// The icons of the send-data, receive-data and log windows: a letter on a colour.
QIcon DataWindowIcon(char cLetter, const QColor& colour);

}  // namespace pelnor
