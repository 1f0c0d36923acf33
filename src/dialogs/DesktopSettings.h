// The desktop program's settings in force, in one place: the system
// environment as made effective and the automatic run of this start. The main
// frame hands the engine's part to the engine and shares the automatic run
// with it.
#pragma once

#include "exec/EngineSettings.h"

namespace pelnor {

struct DesktopSettings {
    bool bTopMost = false;  // main window always on top
    bool bUserB = false;    // user-buttons-only display during a run
    EngineSettings engine;  // compile progress, running-line selection and scrolling
    AutoRunState autoRun;   // advanced by the engine as runs end
};

// The settings of this program instance.
DesktopSettings& TheDesktopSettings();

}  // namespace pelnor
