#include "comm/CommDlg.h"
