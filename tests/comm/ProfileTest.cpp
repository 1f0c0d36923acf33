// The settings profile: reading, writing at once, keeping what it does not
// know, and where it lives.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "profile/Profile.h"

namespace pelnor {
namespace {

namespace fs = std::filesystem;

// Binary mode lets the tests see CRLF and a byte order mark exactly as saved. A missing file reads
// as empty.
std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream buffer;
    buffer << in.rdbuf();
    return buffer.str();
}

// Each test works in a directory named after it. It is emptied before the test and not afterwards,
// so nothing from an earlier run can interfere. SetUp does not create the profile file itself; a
// test that needs one calls WriteText first.
class ProfileTest : public ::testing::Test {
  protected:
    void SetUp() override {
        m_dir = fs::path(::testing::TempDir()) /
                ("profile_" +
                 std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        fs::remove_all(m_dir);
        fs::create_directories(m_dir);
        m_path = (m_dir / "Pelnor.ini").string();
    }
    void WriteText(const std::string& text) { std::ofstream(m_path, std::ios::binary) << text; }

    fs::path m_dir;
    std::string m_path;
};

TEST_F(ProfileTest, MissingFileGivesTheDefaults) {
    CProfile profile;
    // A missing file counts as a successful load of an empty profile, unlike one that exists but
    // cannot be used.
    ASSERT_TRUE(profile.Load(m_path));
    EXPECT_EQ(profile.GetInt("システム環境", "Comp", 1), 1);
    EXPECT_EQ(profile.GetString("表示フォント", "lfFaceName", ""), "");
    EXPECT_FALSE(fs::exists(m_path));  // reading writes nothing
}

TEST_F(ProfileTest, ReadsJapaneseNamesIntegersAndStrings) {
    // Spaces around a key and its value are dropped, so padding survives only inside quotes, as in
    // the last entry.
    WriteText(
        "; settings\n[システム環境]\nTopMost=1\n  comp = 0 \n[表示フォント]\nlfHeight=-16\n"
        "lfFaceName=Noto Sans Mono CJK JP\n[ログフォント]\nlfFaceName=\"  padded \"\n");
    CProfile profile;
    ASSERT_TRUE(profile.Load(m_path));
    EXPECT_EQ(profile.GetInt("システム環境", "TopMost", 0), 1);
    EXPECT_EQ(profile.GetInt("システム環境", "Comp", 1), 0);  // key names ignore ASCII case
    EXPECT_EQ(profile.GetInt("表示フォント", "lfHeight", 0), -16);
    EXPECT_EQ(profile.GetString("表示フォント", "lfFaceName", ""), "Noto Sans Mono CJK JP");
    EXPECT_EQ(profile.GetString("ログフォント", "lfFaceName", ""), "  padded ");
    EXPECT_EQ(profile.GetInt("送信フォント", "lfHeight", 7), 7);
}

TEST_F(ProfileTest, IntegerValuesTakeTheLeadingNumber) {
    // Reading stops at the first character that is not part of the number. Without a digit the
    // default, 99, is returned, and a number outside the range of int is clamped to its nearest
    // limit. The lowest int is written as a subtraction because 2147483648 does not fit an int
    // literal.
    const std::pair<const char*, int> cases[] = {
        {"12", 12},
        {"-5", -5},
        {"+7", 7},
        {"12abc", 12},
        {"abc", 99},
        {"", 99},
        {"-", 99},
        {"99999999999", 2147483647},
        {"-99999999999", -2147483647 - 1},
    };
    for (const auto& [value, nExpected] : cases) {
        WriteText(std::string("[s]\nk=") + value + "\n");
        CProfile profile;
        ASSERT_TRUE(profile.Load(m_path));
        EXPECT_EQ(profile.GetInt("s", "k", 99), nExpected) << value;
    }
}

TEST_F(ProfileTest, WritesAtOnceAndKeepsWhatItDoesNotKnow) {
    const std::string original =
        "# kept comment\n[Unknown]\nx=1\n\n[システム環境]\n; about "
        "TopMost\nTopMost=0\nOther=keep\n\n"
        "[通信ポート]\nCOM1=/dev/ttyUSB0\n";
    WriteText(original);
    CProfile profile;
    ASSERT_TRUE(profile.Load(m_path));
    // The three writes cover three places: an existing key is changed where it stands, a new key
    // goes behind the last entry of its section and before the blank line, and a new section is
    // added at the end after a blank line.
    ASSERT_TRUE(profile.WriteInt("システム環境", "TopMost", 1));
    ASSERT_TRUE(profile.WriteInt("システム環境", "UserB", 1));
    ASSERT_TRUE(profile.WriteString("表示フォント", "lfFaceName", "ＭＳ ゴシック"));
    EXPECT_EQ(ReadFile(m_path),
              "# kept comment\n[Unknown]\nx=1\n\n[システム環境]\n; about TopMost\nTopMost=1\n"
              "Other=keep\nUserB=1\n\n[通信ポート]\nCOM1=/dev/ttyUSB0\n\n[表示フォント]\n"
              "lfFaceName=ＭＳ ゴシック\n");
    CProfile reread;
    ASSERT_TRUE(reread.Load(m_path));
    EXPECT_EQ(reread.GetInt("システム環境", "UserB", 0), 1);
    EXPECT_EQ(reread.GetString("表示フォント", "lfFaceName", ""), "ＭＳ ゴシック");
    // Nothing but the profile is left in its directory.
    EXPECT_EQ(std::distance(fs::directory_iterator(m_dir), fs::directory_iterator()), 1);
}

TEST_F(ProfileTest, StringsThatNeedQuotesSurviveTheRoundTrip) {
    CProfile profile;
    ASSERT_TRUE(profile.Load(m_path));
    // Unquoted, the outer spaces would be trimmed and the value's own quotes taken as delimiters.
    // The others check that an equals sign or a semicolon inside a value neither splits it nor
    // starts a comment.
    for (const char* value : {" lead", "trail ", "\"quoted\"", "", "a=b;c"}) {
        ASSERT_TRUE(profile.WriteString("s", "k", value));
        CProfile reread;
        ASSERT_TRUE(reread.Load(m_path));
        // The default differs from each value, so a stored empty string can be told from a missing
        // key.
        EXPECT_EQ(reread.GetString("s", "k", "default"), value) << value;
    }
    // An entry takes one line, so a value with a line break is refused instead of being saved as
    // two.
    EXPECT_FALSE(profile.WriteString("s", "k", "two\nlines"));
}

TEST_F(ProfileTest, CreatesTheDirectoryAndKeepsCrLfAndBom) {
    const std::string nested = (m_dir / "a/b/Pelnor.ini").string();
    CProfile fresh;
    ASSERT_TRUE(fresh.Load(nested));
    // Neither a nor a/b exists yet; the write has to create both before the file.
    ASSERT_TRUE(fresh.WriteInt("s", "k", 3));
    EXPECT_EQ(ReadFile(nested), "[s]\nk=3\n");

    WriteText("\xEF\xBB\xBF[s]\r\nk=1\r\n");
    CProfile windows;
    ASSERT_TRUE(windows.Load(m_path));
    // Finding the key shows that the byte order mark was not read as part of the section header.
    EXPECT_EQ(windows.GetInt("s", "k", 0), 1);
    ASSERT_TRUE(windows.WriteInt("s", "k", 2));
    EXPECT_EQ(ReadFile(m_path), "\xEF\xBB\xBF[s]\r\nk=2\r\n");
}

TEST_F(ProfileTest, FailedWriteKeepsTheValueInMemory) {
    WriteText("x");
    CProfile profile;
    // The path runs through a regular file, so no directory can be made there. This fails even for
    // root, which a test based on permissions would not.
    ASSERT_TRUE(profile.Load(m_path + "/below-a-file.ini"));
    EXPECT_FALSE(profile.WriteInt("s", "k", 5));
    EXPECT_EQ(profile.GetInt("s", "k", 0), 5);
}

// What is not a plain profile file is neither read (a FIFO would block, a
// device never end) nor replaced by a save; a file too large is left alone.
TEST_F(ProfileTest, OnlyARegularFileOfAFewMegabytesIsReadAndReplaced) {
    const std::string fifo = (m_dir / "fifo.ini").string();
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const std::string device = (m_dir / "device.ini").string();
    fs::create_symlink("/dev/zero", device);
    const std::string large = (m_dir / "large.ini").string();
    // 5 << 20 is 5 MiB of filler behind a valid entry. Getting the default 7 for k below shows
    // that not even the readable start of a file over the limit is used.
    std::ofstream(large, std::ios::binary) << "[s]\nk=1\n" << std::string(5 << 20, ';');
    struct Case {
        std::string path;
        CProfile::LoadProblem problem;
    };
    const Case cases[] = {{fifo, CProfile::LoadProblem::NotRegular},
                          {device, CProfile::LoadProblem::NotRegular},
                          {large, CProfile::LoadProblem::TooLarge}};
    for (const Case& c : cases) {
        struct stat before {};
        // lstat describes the link itself; stat would follow it to /dev/zero and miss that the
        // link had been replaced.
        ASSERT_EQ(lstat(c.path.c_str(), &before), 0) << c.path;
        CProfile profile;
        EXPECT_FALSE(profile.Load(c.path)) << c.path;
        EXPECT_EQ(profile.LastLoadProblem(), c.problem) << c.path;
        EXPECT_EQ(profile.GetInt("s", "k", 7), 7) << c.path;
        EXPECT_FALSE(profile.WriteInt("s", "k", 2)) << c.path;
        struct stat after {};
        ASSERT_EQ(lstat(c.path.c_str(), &after), 0) << c.path;
        EXPECT_EQ(after.st_mode, before.st_mode) << c.path;
        // A file swapped in by renaming would have another inode even if its mode and size were
        // the same.
        EXPECT_EQ(after.st_ino, before.st_ino) << c.path;
        EXPECT_EQ(after.st_size, before.st_size) << c.path;
    }
    EXPECT_EQ(fs::read_symlink(device), "/dev/zero");
}

// A profile that was read fine but has been replaced by a link to a device
// since is not turned into a regular file by the next save.
TEST_F(ProfileTest, SaveNeverReplacesWhatIsNotARegularFile) {
    CProfile profile;
    ASSERT_TRUE(profile.Load(m_path));
    // Nothing existed here when the profile was loaded, so only a check made at the time of saving
    // can notice the link.
    fs::create_symlink("/dev/null", m_path);
    EXPECT_FALSE(profile.WriteInt("s", "k", 2));
    EXPECT_TRUE(fs::is_symlink(m_path));
    EXPECT_TRUE(fs::is_character_file("/dev/null"));
    // Removes the link and not its target, which frees the name for the FIFO.
    EXPECT_EQ(fs::remove(m_path), true);
    ASSERT_EQ(mkfifo(m_path.c_str(), 0600), 0);
    EXPECT_FALSE(profile.WriteInt("s", "k", 3));
    EXPECT_TRUE(fs::is_fifo(m_path));
}

// PELNOR_PROFILE is taken as the complete path. Otherwise Pelnor/Pelnor.ini is placed below
// XDG_CONFIG_HOME, or below .config in HOME. An empty variable counts as unset, as the third row
// shows.
TEST(ProfilePathTest, EnvironmentChoosesWhereTheProfileLives) {
    struct Case {
        const char* profile;
        const char* xdg;
        const char* home;
        const char* expected;
    };
    const Case cases[] = {
        {"/tmp/p.ini", "/x", "/h", "/tmp/p.ini"},
        {nullptr, "/x", "/h", "/x/Pelnor/Pelnor.ini"},
        {"", "", "/h", "/h/.config/Pelnor/Pelnor.ini"},
        {nullptr, nullptr, "/h", "/h/.config/Pelnor/Pelnor.ini"},
    };
    // A null value stands for a variable that is not set; setenv needs a real string, so that case
    // goes to unsetenv.
    const auto set = [](const char* name, const char* value) {
        if (value)
            setenv(name, value, 1);
        else
            unsetenv(name);
    };
    // Copied into a string because the pointer from getenv may no longer be valid once the loop
    // changes HOME.
    const std::string savedHome = std::getenv("HOME") ? std::getenv("HOME") : "";
    for (const Case& c : cases) {
        set("PELNOR_PROFILE", c.profile);
        set("XDG_CONFIG_HOME", c.xdg);
        set("HOME", c.home);
        EXPECT_EQ(CProfile::DefaultPath(), c.expected);
    }
    unsetenv("PELNOR_PROFILE");
    unsetenv("XDG_CONFIG_HOME");
    setenv("HOME", savedHome.c_str(), 1);
}

}  // namespace
}  // namespace pelnor
