// Saving a whole file so that a failure (a full disk, a crash) leaves the
// earlier file as it was: the bytes go to a temporary file in the same folder,
// are flushed to the disk, and the temporary file then takes the name.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace pelnor {

// Writes bytes as the file at path. A symbolic link is followed only to a file
// of the user's own; something that is not a regular file (a device, a FIFO,
// a folder) is never replaced. The replaced file keeps its permissions.
// Returns 0, or the errno of what failed (EPERM: a link to another user's
// file; EINVAL: not a regular file).
int SaveFileWhole(const std::string& path, std::string_view bytes);

// The same save for a file made piece by piece, so that a large file never
// has to be in memory whole: produce hands each piece to write as it makes
// it. write returns 0 or the errno of a failed write; produce returns 0, or
// a non-zero value that abandons the save and is returned (the temporary file
// is removed and the file at path stays as it was).
using FileChunkWriter = std::function<int(std::string_view piece)>;
int SaveFileStreamed(const std::string& path,
                     const std::function<int(const FileChunkWriter& write)>& produce);

}  // namespace pelnor
