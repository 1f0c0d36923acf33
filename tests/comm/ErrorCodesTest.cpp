/*
 * Runs ErrorCodeFromErrno over a table of errno values: several share one Win32 number, while
 * EAGAIN and ENOSPC come back as the errno itself with 0x20000000 set.
 */
#include <gtest/gtest.h>

#include <cerrno>

#include "comm/ErrorCodes.h"

namespace pelnor {
namespace {

TEST(ErrorCodesTest, ErrnoValuesMapToTheWin32Numbers) {
    // On Linux ENOSPC is 28 (0x1C), so its row expects 0x2000001C.
    const std::pair<int, uint32_t> cases[] = {
        {0, 0},
        {ENOENT, 2},
        {ENODEV, 2},
        {ENXIO, 2},
        {ENOTDIR, 3},
        {EACCES, 5},
        {EPERM, 5},
        {EBUSY, 5},
        {EISDIR, 5},
        {EBADF, 6},
        {EINVAL, 87},
        {EIO, 1117},
        {ENOTTY, 1},
        {ETIMEDOUT, 1460},
        {ENAMETOOLONG, 206},
        {EEXIST, 80},
        {EAGAIN, 0x20000000u | EAGAIN},
        {ENOSPC, 0x20000000u | ENOSPC},
    };
    for (const auto& [nErrno, dwCode] : cases)
        EXPECT_EQ(ErrorCodeFromErrno(nErrno), dwCode) << nErrno;
}

}  // namespace
}  // namespace pelnor
