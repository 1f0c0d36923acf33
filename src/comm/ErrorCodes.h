// The error codes the port object returns: the Win32 numbering the log lines
// show, mapped from the errno values of the port devices.
#pragma once

#include <cstdint>

namespace pelnor {

constexpr uint32_t ERROR_FILE_NOT_FOUND = 2, ERROR_PATH_NOT_FOUND = 3, ERROR_ACCESS_DENIED = 5,
                   ERROR_FILE_EXISTS = 80, ERROR_INVALID_PARAMETER = 87,
                   ERROR_FILENAME_EXCED_RANGE = 206, ERROR_IO_DEVICE = 1117, ERROR_TIMEOUT = 1460,
                   ERROR_INVALID_FUNCTION = 1, ERROR_INVALID_HANDLE = 6, ERROR_ALREADY_EXISTS = 183,
                   ERROR_IO_PENDING = 997;
// The network devices' failures: a refused connection, an unreachable network
// or host, a host name that does not resolve (comm/NetErrorCodes maps them).
constexpr uint32_t ERROR_CONNECTION_REFUSED = 1225, ERROR_NETWORK_UNREACHABLE = 1231,
                   ERROR_HOST_UNREACHABLE = 1232, WSAHOST_NOT_FOUND = 11001;
// The application bit marking an errno that has no Win32 counterpart.
constexpr uint32_t kErrnoCodeBit = 0x20000000;

// The error code for an errno value (0 stays 0).
uint32_t ErrorCodeFromErrno(int nErrno);

// Whether an error code says the port itself failed: the line hung up,
// the connection dropped or the device went away.
bool IsPortFailure(uint32_t dwError);

}  // namespace pelnor
