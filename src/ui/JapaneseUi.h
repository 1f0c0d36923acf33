// Japanese throughout, whatever the system locale: Qt's own texts (standard
// buttons, the file, font and print dialogs, the system menu of the child
// windows) and a user-interface face that holds every Japanese character.
#pragma once

namespace pelnor {

// Loads Qt's Japanese translations once per application; false when they are
// not installed (Qt's texts then stay English).
bool InstallQtJapaneseTranslations();

// Makes a Japanese face the application's font (at the size the system gives):
// a Latin face leaves half-width kana to a fallback face, with gaps between
// them in menus. Unchanged when no Japanese face is installed.
void UseJapaneseUiFont();

}  // namespace pelnor
