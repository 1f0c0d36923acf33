#include "exec/ExecHost.h"
