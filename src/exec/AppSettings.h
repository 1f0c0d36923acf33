// Process-wide settings and flags that the executor reads and the desktop
// program sets: the effective system-environment settings, the automatic-run
// state and the user-button label names.
#pragma once

namespace pelnor {

extern bool g_bTopMost;                  // main window always on top
extern bool g_bComp;                     // show the compile-progress window
extern bool g_bLine;                     // select the whole running line (else caret only)
extern bool g_bRunLine;                  // scroll the running line into view
extern bool g_bUserB;                    // user-buttons-only display during a run
extern bool g_bAutoRun;                  // run at once after start-up
extern int g_nAutoEnd;                   // 0 off, 1 automatic end in force, 2 END reached
extern char g_szUserButtonLabel[9][80];  // label names shown for UB1..UB9

}  // namespace pelnor
