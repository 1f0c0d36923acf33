// The program's accelerator table: every key and the command it gives.
#pragma once

#include <QKeySequence>
#include <span>

namespace pelnor {

struct Accelerator {
    QKeyCombination key;
    int nCommand;
};

std::span<const Accelerator> Accelerators();
// The command of a key, or 0 when the table has no entry for it.
int AcceleratorCommand(const QKeySequence& key);
inline bool IsAcceleratorKey(const QKeySequence& key) {
    return AcceleratorCommand(key) != 0;
}

}  // namespace pelnor
