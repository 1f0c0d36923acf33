/*
 * Translates errno values into the m_dwError numbering: the table is searched first, then the
 * network codes, and what is left keeps its number with kErrnoCodeBit added, so a non-zero errno
 * never turns into 0. The failure test works on these translated values, so its cases depend on
 * the table.
 */
#include "comm/ErrorCodes.h"

#include <cerrno>
#include <iterator>

#include "comm/CommDlg.h"
#include "comm/NetErrorCodes.h"

namespace pelnor {

namespace {

struct ErrnoCode {
    int nErrno;
    uint32_t dwCode;
};

// A port held by another program is "access denied", as on Win32.
constexpr ErrnoCode kErrnoCodes[] = {
    {ENOENT, ERROR_FILE_NOT_FOUND}, {ENODEV, ERROR_FILE_NOT_FOUND},
    {ENXIO, ERROR_FILE_NOT_FOUND},  {ENOTDIR, ERROR_PATH_NOT_FOUND},
    {EACCES, ERROR_ACCESS_DENIED},  {EPERM, ERROR_ACCESS_DENIED},
    {EBUSY, ERROR_ACCESS_DENIED},   {EISDIR, ERROR_ACCESS_DENIED},
    {EBADF, ERROR_INVALID_HANDLE},  {EINVAL, ERROR_INVALID_PARAMETER},
    {EIO, ERROR_IO_DEVICE},         {ENOTTY, ERROR_INVALID_FUNCTION},
    {ETIMEDOUT, ERROR_TIMEOUT},     {ENAMETOOLONG, ERROR_FILENAME_EXCED_RANGE},
    {EEXIST, ERROR_FILE_EXISTS},
};

}  // namespace

uint32_t ErrorCodeFromErrno(int nErrno) {
    if (nErrno == 0) return 0;
    for (const ErrnoCode& entry : kErrnoCodes)
        if (entry.nErrno == nErrno) return entry.dwCode;
    if (const uint32_t dwNet = NetErrorCodeFromErrno(nErrno)) return dwNet;
    return kErrnoCodeBit | static_cast<uint32_t>(nErrno);
}

bool IsPortFailure(uint32_t dwError) {
    // ENODEV and ENXIO arrive here as ERROR_FILE_NOT_FOUND, which is how a vanished device is
    // recognised.
    return dwError == ERROR_IO_DEVICE || dwError == ERROR_FILE_NOT_FOUND ||
           dwError == (kErrnoCodeBit | EPIPE) || dwError == (kErrnoCodeBit | ECONNRESET);
}

}  // namespace pelnor
