// The m_dwError numbers of the network devices' failures, in the Win32
// numbering the log lines use: a refused connection 1225, an unreachable
// network 1231 or host 1232, a host name that does not resolve 11001. A
// connect or negotiation that does not answer in time is ETIMEDOUT (1460) and
// a dropped connection EIO (1117), as for a local port.
#pragma once

#include <cstdint>

namespace pelnor {

constexpr uint32_t ERROR_CONNECTION_REFUSED = 1225, ERROR_NETWORK_UNREACHABLE = 1231,
                   ERROR_HOST_UNREACHABLE = 1232, WSAHOST_NOT_FOUND = 11001;

// The number for a network errno, 0 for any other errno.
uint32_t NetErrorCodeFromErrno(int nErrno);

}  // namespace pelnor
