// Saving a whole file so that a failure (a full disk, a crash) leaves the
// earlier file as it was: the bytes go to a temporary file in the same folder,
// are flushed to the disk, and the temporary file then takes the name.
#pragma once

#include <string>
#include <string_view>

namespace pelnor {

// Writes bytes as the file at path. A symbolic link is followed only to a file
// of the user's own; something that is not a regular file (a device, a FIFO,
// a folder) is never replaced. The replaced file keeps its permissions.
// Returns 0, or the errno of what failed (EPERM: a link to another user's
// file; EINVAL: not a regular file).
int SaveFileWhole(const std::string& path, std::string_view bytes);

}  // namespace pelnor
