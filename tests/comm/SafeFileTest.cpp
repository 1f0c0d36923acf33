// Whole-file saves: what they replace, what they refuse, what they keep.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "util/SafeFile.h"

namespace pelnor {
namespace {

namespace fs = std::filesystem;

// Checks SaveFileWhole against a fresh folder per test. Put prepares a file with known text and
// permissions, the save is tried on it or through a link, and then ReadFile and Names show what is
// on disk. Names matters as much as the contents, since a leftover temporary file would appear
// there. A successful save returns 0 and a refusal returns an errno value. This helper gives ""
// for a file it cannot open as well as for an empty one.
std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream buffer;
    buffer << in.rdbuf();
    return buffer.str();
}

class SafeFileTest : public ::testing::Test {
  protected:
    // The folder name has no process id, so whatever an interrupted run left there is cleared
    // first.
    void SetUp() override {
        m_dir = fs::path(::testing::TempDir()) /
                ("safefile_" +
                 std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        fs::remove_all(m_dir);
        fs::create_directories(m_dir);
    }
    void TearDown() override { fs::remove_all(m_dir); }
    // The permissions are set by chmod after the write, because the mode of a newly created file
    // depends on the umask. The temporary stream has closed the file by then.
    fs::path Put(const char* name, const std::string& text, mode_t mode = 0644) {
        const fs::path path = m_dir / name;
        std::ofstream(path, std::ios::binary) << text;
        ::chmod(path.c_str(), mode);
        return path;
    }
    // The names in the folder: a failed save leaves no temporary file behind.
    std::vector<std::string> Names() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(m_dir))
            names.push_back(entry.path().filename().string());
        // Directory order is unspecified, so the names are sorted to make lists comparable.
        std::sort(names.begin(), names.end());
        return names;
    }

    fs::path m_dir;
};

TEST_F(SafeFileTest, ReplacesAFileWholeAndKeepsItsPermissions) {
    // 0600 differs from what a new file usually gets, so a replacement that forgot the old
    // permissions would be noticed.
    const fs::path path = Put("a.log", "old", 0600);
    ASSERT_EQ(SaveFileWhole(path.string(), "new"), 0);
    EXPECT_EQ(ReadFile(path), "new");
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    // The mask drops the file type bits that st_mode also holds.
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    EXPECT_EQ(Names(), (std::vector<std::string>{"a.log"}));
}

// The replaced file keeps its permission bits, whichever they are, and its
// owner and group (a group of its own where the system lets us set one).
TEST_F(SafeFileTest, AReplacedFileKeepsItsModeOwnerAndGroup) {
    for (mode_t mode : {0600, 0640, 0664, 0755, 0700}) {
        SCOPED_TRACE(mode);
        const fs::path path = Put("k.log", "old", mode);
        const gid_t group = ::getuid() == 0 ? 100 : ::getgid();
        ASSERT_EQ(::chown(path.c_str(), ::getuid(), group), 0);
        ASSERT_EQ(SaveFileWhole(path.string(), "new"), 0);
        struct stat st {};
        ASSERT_EQ(::stat(path.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, mode);
        EXPECT_EQ(st.st_uid, ::getuid());
        EXPECT_EQ(st.st_gid, group);
        EXPECT_EQ(ReadFile(path), "new");
    }
}

TEST_F(SafeFileTest, FollowsALinkToAFileOfOnesOwnAndKeepsTheLink) {
    const fs::path target = Put("target.log", "old");
    fs::create_symlink(target, m_dir / "link.log");
    ASSERT_EQ(SaveFileWhole((m_dir / "link.log").string(), "new"), 0);
    // Renaming a new file over the link's own path would turn the link into a plain file and leave
    // the target old.
    EXPECT_TRUE(fs::is_symlink(m_dir / "link.log"));
    EXPECT_EQ(ReadFile(target), "new");
}

// Opening a FIFO for writing can block until a reader comes, so a save that did not check the file
// type could hang this test.
TEST_F(SafeFileTest, RefusesWhatIsNoPlainFileOfOnesOwn) {
    const fs::path fifo = m_dir / "fifo.log";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    fs::create_directory(m_dir / "folder.log");
    fs::create_symlink("/dev/null", m_dir / "device.log");
    fs::create_symlink(m_dir / "nowhere", m_dir / "dangling.log");
    struct Case {
        const char* name;
        int err;
    };
    // A dangling link gets ENOENT: the save does not create the file the link names.
    std::vector<Case> cases = {{"fifo.log", EINVAL},
                               {"folder.log", EINVAL},
                               {"device.log", EINVAL},
                               {"dangling.log", ENOENT}};
    // Giving a file away needs root. Root could also write to it regardless of its permissions, so
    // EPERM here has to come from a check of the owner.
    if (::geteuid() == 0) {
        const fs::path theirs = Put("theirs.txt", "keep");
        ASSERT_EQ(::chown(theirs.c_str(), 65534, 65534), 0);
        fs::create_symlink(theirs, m_dir / "theirs.log");
        cases.push_back({"theirs.log", EPERM});
    }
    // Taken after the last fixture is in place, so that any difference later comes from the saves.
    const std::vector<std::string> before = Names();
    for (const Case& c : cases) {
        EXPECT_EQ(SaveFileWhole((m_dir / c.name).string(), "new"), c.err) << c.name;
    }
    EXPECT_EQ(Names(), before);
    EXPECT_TRUE(fs::is_fifo(fifo));
    EXPECT_TRUE(fs::is_character_file("/dev/null"));
    if (::geteuid() == 0) {
        EXPECT_EQ(ReadFile(m_dir / "theirs.txt"), "keep");
    }
}

// The outputs written through (a journal) and appended to take the same
// rules, and never wait in the open of a FIFO.
TEST_F(SafeFileTest, StreamsAndAppendsRefuseWhatSavesRefuse) {
    const fs::path fifo = m_dir / "fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    fs::create_directory(m_dir / "folder");
    fs::create_symlink(m_dir / "nowhere", m_dir / "dangling");
    fs::create_symlink("/dev/zero", m_dir / "device");
    for (const char* name : {"fifo", "folder", "dangling", "device"}) {
        const std::string path = (m_dir / name).string();
        errno = 0;
        EXPECT_EQ(OpenOutputFile(path), -1) << name;
        EXPECT_NE(errno, 0) << name;
        EXPECT_EQ(OpenFileToAppend(path), -1) << name;
    }
    EXPECT_FALSE(fs::exists(m_dir / "nowhere"));
    EXPECT_EQ(OutputErrorText(EINVAL, fifo.string()), "is a FIFO, not a regular file");
    // A file of one's own: emptied by the stream, appended to by the append.
    const fs::path mine = Put("mine", "old");
    int fd = OpenOutputFile(mine.string());
    ASSERT_GE(fd, 0);
    ::close(fd);
    EXPECT_EQ(ReadFile(mine), "");
    fd = OpenFileToAppend(mine.string());
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::write(fd, "x", 1), 1);
    ::close(fd);
    EXPECT_EQ(ReadFile(mine), "x");
    // The streams a user names plainly.
    EXPECT_EQ(SaveFileWhole("/dev/null", "gone"), 0);
    fd = OpenOutputFile("/dev/null");
    EXPECT_GE(fd, 0);
    ::close(fd);
    fd = OpenFileToAppend("/dev/null");
    EXPECT_GE(fd, 0);
    ::close(fd);
    EXPECT_EQ(PlainStreamOf("-"), PlainStream::Stdout);
    EXPECT_EQ(PlainStreamOf("/dev/stdout"), PlainStream::Stdout);
    EXPECT_EQ(PlainStreamOf("./-"), PlainStream::None);
}

// The kernel's protected_symlinks rule, applied whatever the machine says:
// another user's link is never followed, in a sticky folder or not, and a
// file of another user in a sticky folder is never replaced.
TEST_F(SafeFileTest, OtherUsersLinksAndFilesInSharedFoldersAreLeftAlone) {
    if (::geteuid() != 0) GTEST_SKIP() << "making files of another user needs root";
    const fs::path shared = m_dir / "shared";
    fs::create_directory(shared);
    ::chmod(shared.c_str(), 01777);
    const fs::path mine = Put("mine.txt", "keep");
    for (const fs::path& folder : {m_dir, shared}) {
        const fs::path link = folder / "planted";
        fs::create_symlink(mine, link);
        ASSERT_EQ(::lchown(link.c_str(), 65534, 65534), 0);
        EXPECT_EQ(SaveFileWhole(link.string(), "new"), EPERM) << folder;
        EXPECT_EQ(OpenOutputFile(link.string()), -1);
        EXPECT_EQ(errno, EPERM);
        EXPECT_EQ(ReadFile(mine), "keep");
        fs::remove(link);
    }
    // Nor on the way: a folder link another user planted in the shared folder.
    fs::create_directory(m_dir / "elsewhere");
    fs::create_symlink(m_dir / "elsewhere", shared / "dir");
    ASSERT_EQ(::lchown((shared / "dir").c_str(), 65534, 65534), 0);
    EXPECT_EQ(SaveFileWhole((shared / "dir" / "out.log").string(), "new"), EPERM);
    EXPECT_EQ(OpenOutputFile((shared / "dir" / "out.log").string()), -1);
    EXPECT_FALSE(fs::exists(m_dir / "elsewhere" / "out.log"));
    const fs::path theirs = shared / "theirs.log";
    std::ofstream(theirs) << "theirs";
    ASSERT_EQ(::chown(theirs.c_str(), 65534, 65534), 0);
    EXPECT_EQ(SaveFileWhole(theirs.string(), "new"), EPERM);
    EXPECT_EQ(OpenOutputFile(theirs.string()), -1);
    EXPECT_EQ(ReadFile(theirs), "theirs");
    // One's own link in the shared folder is followed to one's own file.
    fs::create_symlink(mine, shared / "own");
    EXPECT_EQ(SaveFileWhole((shared / "own").string(), "new"), 0);
    EXPECT_EQ(ReadFile(mine), "new");
}

}  // namespace
}  // namespace pelnor
