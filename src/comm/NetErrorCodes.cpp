/*
 * Maps errno values of a failed network connect to Win32 numbers; ECONNREFUSED gives 1225, while
 * ETIMEDOUT has no entry here and gives 0.
 */
#include "comm/NetErrorCodes.h"

#include <cerrno>

#include "comm/NetAddress.h"

namespace pelnor {

uint32_t NetErrorCodeFromErrno(int nErrno) {
    switch (nErrno) {
        case ECONNREFUSED:
            return ERROR_CONNECTION_REFUSED;
        case ENETUNREACH:
            return ERROR_NETWORK_UNREACHABLE;
        case EHOSTUNREACH:
            return ERROR_HOST_UNREACHABLE;
        case kErrnoHostNotFound:
            return WSAHOST_NOT_FOUND;
        default:
            return 0;
    }
}

}  // namespace pelnor
