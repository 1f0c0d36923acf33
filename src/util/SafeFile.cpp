#include "util/SafeFile.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "util/SafeRead.h"

namespace pelnor {

namespace {

std::string FolderOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// A folder anyone may write to but only owners may remove from (/tmp): its
// owner in *pOwner.
bool IsStickyShared(const std::string& folder, uid_t* pOwner) {
    struct stat st {};
    if (::stat(folder.c_str(), &st) != 0) return false;
    *pOwner = st.st_uid;
    return (st.st_mode & S_ISVTX) && (st.st_mode & S_IWOTH);
}

// The link rule of fs.protected_symlinks, and never a link of a third user.
bool MayFollow(const struct stat& link, const std::string& folder) {
    const uid_t me = ::geteuid();
    if (link.st_uid != me && link.st_uid != 0) return false;
    uid_t owner = 0;
    return !IsStickyShared(folder, &owner) || link.st_uid == me || link.st_uid == owner;
}

// Whether an existing file at target may be written: 0 or an errno.
int CheckExisting(const std::string& target, const struct stat& st, bool bViaLink) {
    if (!S_ISREG(st.st_mode)) return EINVAL;
    const uid_t me = ::geteuid();
    if (bViaLink && st.st_uid != me) return EPERM;
    uid_t owner = 0;
    if (st.st_uid != me && IsStickyShared(FolderOf(target), &owner) && st.st_uid != owner)
        return EPERM;
    return 0;
}

// The folder's entry of the new name is flushed too, so that the rename survives a crash.
void SyncFolderOf(const std::string& target) {
    const int fd = ::open(FolderOf(target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

// A descriptor opened with O_NONBLOCK that is to block from now on.
int Blocking(int fd) {
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

// fd checked as an existing output, or -1 with errno set (fd closed).
int Checked(int fd, const std::string& target, bool bViaLink) {
    struct stat st {};
    int err = ::fstat(fd, &st) != 0 ? errno : CheckExisting(target, st, bViaLink);
    if (err) {
        ::close(fd);
        errno = err;
        return -1;
    }
    return Blocking(fd);
}

// The errno of a refused open with O_NOFOLLOW | O_NONBLOCK: a link put there
// since the check, or a FIFO nobody reads, is refused as the rules say.
int RefusalOf(int err) {
    if (err == ELOOP) return EPERM;
    if (err == ENXIO) return EINVAL;
    return err;
}

}  // namespace

PlainStream PlainStreamOf(const std::string& path) {
    if (path == "/dev/null") return PlainStream::Null;
    if (path == "-" || path == "/dev/stdout") return PlainStream::Stdout;
    return PlainStream::None;
}

namespace {

// The links among the folders on the way to path's last name, by the same
// rule as the last name's (a planted /tmp/x -> /root in /tmp/x/out.log).
int CheckFoldersOnTheWay(const std::string& path) {
    for (size_t slash = path.find('/', 1); slash != std::string::npos;
         slash = path.find('/', slash + 1)) {
        const std::string folder = path.substr(0, slash);
        struct stat st {};
        if (::lstat(folder.c_str(), &st) != 0) return 0;  // the open names what is missing
        if (S_ISLNK(st.st_mode) && !MayFollow(st, FolderOf(folder))) return EPERM;
    }
    return 0;
}

}  // namespace

int ResolveOutputPath(const std::string& path, std::string& target) {
    if (const int err = CheckFoldersOnTheWay(path)) return err;
    target = path;
    for (int nHops = 0; nHops < 40; ++nHops) {
        struct stat st {};
        if (::lstat(target.c_str(), &st) != 0) {
            if (errno != ENOENT) return errno;
            return nHops == 0 ? 0 : ENOENT;  // a dangling link is not followed
        }
        if (!S_ISLNK(st.st_mode)) return 0;
        const std::string folder = FolderOf(target);
        if (!MayFollow(st, folder)) return EPERM;
        char text[PATH_MAX];
        const ssize_t n = ::readlink(target.c_str(), text, sizeof text - 1);
        if (n < 0) return errno;
        const std::string to(text, static_cast<size_t>(n));
        target = to.starts_with('/') ? to : folder + "/" + to;
    }
    return ELOOP;
}

int WriteAllTo(int fd, std::string_view bytes) {
    for (size_t done = 0; done < bytes.size();) {
        const ssize_t put = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (put < 0 && errno == EINTR) continue;
        if (put < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            pollfd p{fd, POLLOUT, 0};
            ::poll(&p, 1, -1);
            continue;
        }
        if (put <= 0) return put < 0 ? errno : EIO;
        done += static_cast<size_t>(put);
    }
    return 0;
}

std::string OutputErrorText(int err, const std::string& path) {
    struct stat st {};
    if (err == EINVAL && ::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode))
        return std::string("is ") + FileKindName(st.st_mode) + ", not a regular file";
    if (err == EPERM)
        return "is a link or a file of another user (or in a shared folder): not followed or "
               "replaced";
    return std::strerror(err);
}

int SaveFileWhole(const std::string& path, std::string_view bytes) {
    return SaveFileStreamed(path, [bytes](const FileChunkWriter& write) { return write(bytes); });
}

int SaveFileStreamed(const std::string& path,
                     const std::function<int(const FileChunkWriter& write)>& produce) {
    if (path.empty()) return ENOENT;
    switch (PlainStreamOf(path)) {
        case PlainStream::Null:
            return produce([](std::string_view) { return 0; });
        case PlainStream::Stdout:
            return produce([](std::string_view piece) { return WriteAllTo(STDOUT_FILENO, piece); });
        case PlainStream::None:
            break;
    }
    std::string target;
    if (int err = ResolveOutputPath(path, target)) return err;
    struct stat old {};
    const bool bExists = ::lstat(target.c_str(), &old) == 0;
    if (bExists)
        if (int err = CheckExisting(target, old, target != path)) return err;

    std::string temp = target + ".XXXXXX";
    const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0) return errno;
    int err = produce([fd](std::string_view piece) { return WriteAllTo(fd, piece); });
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

int OpenOutputFile(const std::string& path) {
    switch (PlainStreamOf(path)) {
        case PlainStream::Null:
            return ::open("/dev/null", O_WRONLY | O_CLOEXEC);
        case PlainStream::Stdout:
            return ::fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 3);
        case PlainStream::None:
            break;
    }
    std::string target;
    if (const int err = ResolveOutputPath(path, target)) return errno = err, -1;
    const int fd =
        ::open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd >= 0 || errno != EEXIST) return fd;
    // There already: a device is not even opened (an open can act on it); a
    // regular file is opened as it is, checked again, and only then emptied.
    if (struct stat st{}; ::lstat(target.c_str(), &st) == 0 && !S_ISREG(st.st_mode))
        return errno = S_ISLNK(st.st_mode) ? EPERM : EINVAL, -1;
    const int old =
        ::open(target.c_str(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (old < 0) return errno = RefusalOf(errno), -1;
    if (Checked(old, target, target != path) < 0) return -1;
    if (::ftruncate(old, 0) != 0) {
        const int err = errno;
        ::close(old);
        return errno = err, -1;
    }
    return old;
}

int OpenFileToAppend(const std::string& path) {
    // A sequence's file named "-" is a file of that name; the two devices are streams.
    if (path != "-" && PlainStreamOf(path) != PlainStream::None) return OpenOutputFile(path);
    std::string target;
    if (const int err = ResolveOutputPath(path, target)) return errno = err, -1;
    if (struct stat st{}; ::lstat(target.c_str(), &st) == 0 && !S_ISREG(st.st_mode))
        return errno = S_ISLNK(st.st_mode) ? EPERM : EINVAL, -1;  // a device is not even opened
    const int fd = ::open(
        target.c_str(),
        O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666);
    if (fd < 0) return errno = RefusalOf(errno), -1;
    return Checked(fd, target, target != path);
}

}  // namespace pelnor
