#include "comm/PortDevice.h"

#include <cerrno>

#include "comm/CommDlg.h"

namespace pelnor {

int ApplyLineFunction(uint32_t dwFunction, bool& bDtr, bool& bRts) {
    switch (dwFunction) {
        case SETDTR:
            bDtr = true;
            return 0;
        case CLRDTR:
            bDtr = false;
            return 0;
        case SETRTS:
            bRts = true;
            return 0;
        case CLRRTS:
            bRts = false;
            return 0;
        default:
            return EINVAL;
    }
}

}  // namespace pelnor
