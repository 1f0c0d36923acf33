// The program's accelerator tables: every key and the command it gives, in
// the key scheme the user chose.
#pragma once

#include <QKeySequence>
#include <QString>
#include <span>

namespace pelnor {

struct Accelerator {
    QKeyCombination key;
    int nCommand;
};

// Classic: the program's own keys (F10 stops a run, Shift+F1 to Shift+F9 are
// the user buttons, Ctrl+A and Ctrl+Y are line commands). Ide: the keys of the
// usual development environments (F10 steps over, Shift+F5 stops, the user
// buttons on Ctrl+Shift+F1 to F9, Ctrl+A selects all, Ctrl+Y redoes; the line
// commands move to Ctrl+Shift+A and Ctrl+Shift+Y).
enum class KeyScheme { Classic = 0, Ide = 1 };
void SetKeyScheme(KeyScheme scheme);
KeyScheme CurrentKeyScheme();

// The table of the current scheme.
std::span<const Accelerator> Accelerators();
// The command of a key, or 0 when the table has no entry for it.
int AcceleratorCommand(const QKeySequence& key);
inline bool IsAcceleratorKey(const QKeySequence& key) {
    return AcceleratorCommand(key) != 0;
}
// The first key of a command in the current scheme as menus write it
// ("Ctrl+F5"); empty when it has none.
QString KeyText(int nCommand);

}  // namespace pelnor
