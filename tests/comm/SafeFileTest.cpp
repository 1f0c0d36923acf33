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

std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream buffer;
    buffer << in.rdbuf();
    return buffer.str();
}

class SafeFileTest : public ::testing::Test {
  protected:
    void SetUp() override {
        m_dir = fs::path(::testing::TempDir()) /
                ("safefile_" +
                 std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        fs::remove_all(m_dir);
        fs::create_directories(m_dir);
    }
    void TearDown() override { fs::remove_all(m_dir); }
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
        std::sort(names.begin(), names.end());
        return names;
    }

    fs::path m_dir;
};

TEST_F(SafeFileTest, ReplacesAFileWholeAndKeepsItsPermissions) {
    const fs::path path = Put("a.log", "old", 0600);
    ASSERT_EQ(SaveFileWhole(path.string(), "new"), 0);
    EXPECT_EQ(ReadFile(path), "new");
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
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
    EXPECT_TRUE(fs::is_symlink(m_dir / "link.log"));
    EXPECT_EQ(ReadFile(target), "new");
}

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
    std::vector<Case> cases = {{"fifo.log", EINVAL},
                               {"folder.log", EINVAL},
                               {"device.log", EINVAL},
                               {"dangling.log", ENOENT}};
    if (::geteuid() == 0) {
        const fs::path theirs = Put("theirs.txt", "keep");
        ASSERT_EQ(::chown(theirs.c_str(), 65534, 65534), 0);
        fs::create_symlink(theirs, m_dir / "theirs.log");
        cases.push_back({"theirs.log", EPERM});
    }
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

}  // namespace
}  // namespace pelnor
