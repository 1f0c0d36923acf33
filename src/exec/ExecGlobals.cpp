// The process-wide settings and flags that the executor reads.
#include "exec/AppSettings.h"

namespace pelnor {

bool g_bTopMost = false;
bool g_bComp = false;
bool g_bLine = true;
bool g_bRunLine = true;
bool g_bUserB = false;
bool g_bAutoRun = false;
int g_nAutoEnd = 0;
char g_szUserButtonLabel[9][80] = {};

}  // namespace pelnor
