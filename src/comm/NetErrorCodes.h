// How the network devices' failures map to the error codes of
// comm/ErrorCodes.h, in the Win32 numbering the log lines use: a refused
// connection 1225, an unreachable
// network 1231 or host 1232, a host name that does not resolve 11001. A
// connect or negotiation that does not answer in time is ETIMEDOUT (1460) and
// a dropped connection EIO (1117), as for a local port.
#pragma once

#include <cstdint>

#include "comm/ErrorCodes.h"

namespace pelnor {

// The number for a network errno, 0 for any other errno.
uint32_t NetErrorCodeFromErrno(int nErrno);

}  // namespace pelnor
