#include "util/SafeFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>

namespace pelnor {

namespace {

// The file the save replaces: path itself, or where its link leads. 0 or an errno.
int ResolveTarget(const std::string& path, std::string& target, struct stat& old, bool& bExists) {
    target = path;
    bExists = false;
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) return errno == ENOENT ? 0 : errno;
    if (S_ISLNK(st.st_mode)) {
        char resolved[PATH_MAX];
        if (!::realpath(path.c_str(), resolved)) return errno;  // a dangling link is not followed
        if (::stat(resolved, &st) != 0) return errno;
        if (st.st_uid != ::geteuid()) return EPERM;
        target = resolved;
    }
    if (!S_ISREG(st.st_mode)) return EINVAL;
    old = st;
    bExists = true;
    return 0;
}

int WriteAll(int fd, std::string_view bytes) {
    for (size_t done = 0; done < bytes.size();) {
        const ssize_t put = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (put < 0 && errno == EINTR) continue;
        if (put <= 0) return put < 0 ? errno : EIO;
        done += static_cast<size_t>(put);
    }
    return 0;
}

// The folder's entry of the new name is flushed too, so that the rename survives a crash.
void SyncFolderOf(const std::string& target) {
    const size_t slash = target.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : target.substr(0, slash + 1);
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

}  // namespace

int SaveFileWhole(const std::string& path, std::string_view bytes) {
    if (path.empty()) return ENOENT;
    std::string target;
    struct stat old {};
    bool bExists = false;
    if (int err = ResolveTarget(path, target, old, bExists)) return err;

    std::string temp = target + ".XXXXXX";
    const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0) return errno;
    int err = WriteAll(fd, bytes);
    if (!err && bExists) {
        ::fchmod(fd, old.st_mode & 07777);
        if (::geteuid() == 0) (void)!::fchown(fd, old.st_uid, old.st_gid);
    } else if (!err) {
        const mode_t mask = ::umask(0);
        ::umask(mask);
        ::fchmod(fd, 0666 & ~mask);
    }
    if (!err && ::fsync(fd) != 0) err = errno;
    if (::close(fd) != 0 && !err) err = errno;
    if (!err && ::rename(temp.c_str(), target.c_str()) != 0) err = errno;
    if (err) {
        ::unlink(temp.c_str());
        return err;
    }
    SyncFolderOf(target);
    return 0;
}

int SaveFileStreamed(const std::string& path,
                     const std::function<int(const FileChunkWriter& write)>& produce) {
    if (path.empty()) return ENOENT;
    std::string target;
    struct stat old {};
    bool bExists = false;
    if (int err = ResolveTarget(path, target, old, bExists)) return err;

    std::string temp = target + ".XXXXXX";
    const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0) return errno;
    int err = produce([fd](std::string_view piece) { return WriteAll(fd, piece); });
    if (!err && bExists) {
        ::fchmod(fd, old.st_mode & 07777);
        if (::geteuid() == 0) (void)!::fchown(fd, old.st_uid, old.st_gid);
    } else if (!err) {
        const mode_t mask = ::umask(0);
        ::umask(mask);
        ::fchmod(fd, 0666 & ~mask);
    }
    if (!err && ::fsync(fd) != 0) err = errno;
    if (::close(fd) != 0 && !err) err = errno;
    if (!err && ::rename(temp.c_str(), target.c_str()) != 0) err = errno;
    if (err) {
        ::unlink(temp.c_str());
        return err;
    }
    SyncFolderOf(target);
    return 0;
}

}  // namespace pelnor
