// Japanese throughout, whatever the system locale: Qt's own texts (standard
// buttons, the file, font and print dialogs, the system menu of the child
// windows) and a user-interface face that holds every Japanese character.
#pragma once

#include <QString>

class QFileDialog;
class QFontDialog;

namespace pelnor {

// Loads Qt's Japanese translations once per application; false when they are
// not installed (Qt's texts then stay English).
bool InstallQtJapaneseTranslations();

// Makes a Japanese face the application's font (at the size the system gives):
// a Latin face leaves half-width kana to a fallback face, with gaps between
// them in menus. Unchanged when no Japanese face is installed.
void UseJapaneseUiFont();

// Qt's Japanese catalogue leaves the file dialog's type column English (its
// texts come from the icon provider, a context the catalogue lacks) and its
// dates in the system locale's form; this gives the dialog Japanese ones.
void UseJapaneseFileColumns(QFileDialog& dialog);
// Font style names come from the font files ("Regular", "Bold Italic"): the
// font dialog shows them in Japanese (the word for word table in UiMessages),
// while it still chooses by the font's own names.
void UseJapaneseStyleNames(QFontDialog& dialog);
QString JapaneseStyleName(const QString& style);

}  // namespace pelnor
