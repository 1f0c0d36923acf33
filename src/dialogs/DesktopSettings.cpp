/*
 * Keeps one settings object, built on the first call and shared by reference.
 */
#include "dialogs/DesktopSettings.h"

namespace pelnor {

DesktopSettings& TheDesktopSettings() {
    static DesktopSettings settings;
    return settings;
}

}  // namespace pelnor
