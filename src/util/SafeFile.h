// Writing the files the program makes so that neither a planted link nor a
// full disk does harm:
// - a symbolic link is followed only when it belongs to the caller or root,
//   in a sticky folder (a shared /tmp) only when it also belongs to the caller
//   or the folder's owner, whatever the machine's fs.protected_symlinks, and
//   only to a regular file of the caller's own; a dangling link is never
//   followed (it would create its target); a link among the folders on the
//   way is followed by the same rule of its owner;
// - in a sticky folder an existing file of another user is never replaced;
// - what is not a regular file (a FIFO, a device, a folder) is refused with
//   EINVAL (EISDIR for a folder), except "/dev/null", "/dev/stdout" and "-"
//   named as they are (see PlainStreamOf);
// - whole files go to a temporary file in the same folder, are flushed to the
//   disk, and the temporary file then takes the name, so that a failure
//   leaves the earlier file as it was.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace pelnor {

// Writes bytes as the file at path (see above). The replaced file keeps its
// permissions. Returns 0, or the errno of what failed (EPERM: a link or a
// file the rules refuse; EINVAL: not a regular file; EISDIR: a folder).
// "/dev/null" takes the bytes and drops them; "/dev/stdout" and "-" write
// them to standard output, waiting while it would block.
int SaveFileWhole(const std::string& path, std::string_view bytes);

// Opens an output that is written through (a journal) by the same rules, the
// file emptied or created new (O_EXCL): a descriptor (close-on-exec), or -1
// with errno set. "/dev/null" opens the null device, "/dev/stdout" and "-"
// a duplicate of standard output.
int OpenOutputFile(const std::string& path);

// Opens a file for appending by the same rules, created when missing: a
// descriptor, or -1 with errno set. "/dev/null" and "/dev/stdout" are taken
// as streams; "-" is a file of that name here.
int OpenFileToAppend(const std::string& path);

// The outputs a user names plainly as streams rather than files.
enum class PlainStream { None, Null, Stdout };
PlainStream PlainStreamOf(const std::string& path);

// Where path leads by the link rules above: 0 with target set (path itself
// when it is no link; the target need not exist when path is no link), or
// EPERM for a link the rules refuse, ENOENT for a dangling link, ELOOP.
int ResolveOutputPath(const std::string& path, std::string& target);

// The reason of an errno of the functions above, for a message after the
// file's name: "is a FIFO, not a regular file", "is a link or a file of
// another user in a shared folder: not followed or replaced", or strerror.
std::string OutputErrorText(int err, const std::string& path);

// Writes all bytes to fd, waiting (poll) while it would block: 0 or an errno.
int WriteAllTo(int fd, std::string_view bytes);

// The same save for a file made piece by piece, so that a large file never
// has to be in memory whole: produce hands each piece to write as it makes
// it. write returns 0 or the errno of a failed write; produce returns 0, or
// a non-zero value that abandons the save and is returned (the temporary file
// is removed and the file at path stays as it was).
using FileChunkWriter = std::function<int(std::string_view piece)>;
int SaveFileStreamed(const std::string& path,
                     const std::function<int(const FileChunkWriter& write)>& produce);

}  // namespace pelnor
