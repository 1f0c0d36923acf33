// The error numbers kept in m_dwError: the Win32 numbering the log lines
// show, mapped from the errno values of the port devices.
#pragma once

#include <cstdint>

namespace pelnor {

constexpr uint32_t ERROR_FILE_NOT_FOUND = 2, ERROR_PATH_NOT_FOUND = 3, ERROR_ACCESS_DENIED = 5,
                   ERROR_FILE_EXISTS = 80, ERROR_INVALID_PARAMETER = 87,
                   ERROR_FILENAME_EXCED_RANGE = 206, ERROR_IO_DEVICE = 1117, ERROR_TIMEOUT = 1460,
                   ERROR_INVALID_FUNCTION = 1;
// The application bit marking an errno that has no Win32 counterpart.
constexpr uint32_t kErrnoCodeBit = 0x20000000;

// The m_dwError value for an errno value (0 stays 0).
uint32_t ErrorCodeFromErrno(int nErrno);

// Whether an m_dwError value says the port itself failed: the line hung up,
// the connection dropped or the device went away.
bool IsPortFailure(uint32_t dwError);

}  // namespace pelnor
