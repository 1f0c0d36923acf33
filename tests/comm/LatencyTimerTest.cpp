// The adapter's latency timer over made-up sysfs trees: set at open and put
// back at close, reached through by-id links, left alone where it is already
// low, refused for lack of permission, and absent on other ttys.
#include <gtest/gtest.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "comm/LatencyTimer.h"

namespace pelnor {
namespace {

namespace fs = std::filesystem;

std::string ReadText(const fs::path& file) {
    std::string text;
    std::getline(std::ifstream(file), text);
    return text;
}

// A tree with an FTDI adapter at ttyUSB0 (its timer at `timer`, 0644), a
// CP210x adapter at ttyUSB1 (no timer) and a by-id link to each.
class LatencyTree {
  public:
    explicit LatencyTree(const std::string& timer) {
        fs::remove_all(m_root);
        const fs::path ftdi = m_root / "sys/devices/usb1/1-2/1-2:1.0/ttyUSB0";
        const fs::path cp210x = m_root / "sys/devices/usb1/1-3/1-3:1.0/ttyUSB1";
        fs::create_directories(ftdi);
        fs::create_directories(cp210x);
        std::ofstream(ftdi / "latency_timer") << timer << "\n";
        fs::permissions(ftdi / "latency_timer", fs::perms(0644));
        for (const auto& [name, node] :
             {std::pair{"ttyUSB0", ftdi}, std::pair{"ttyUSB1", cp210x}}) {
            fs::create_directories(m_root / "sys/class/tty" / name);
            fs::create_directory_symlink(node, m_root / "sys/class/tty" / name / "device");
            std::ofstream(m_root / "dev" / name);
        }
        fs::create_directories(m_root / "dev/serial/by-id");
        fs::create_symlink("../../ttyUSB0",
                           m_root / "dev/serial/by-id/usb-FTDI_FT232R_A1-if00-port0");
        fs::create_symlink("../../ttyUSB1",
                           m_root / "dev/serial/by-id/usb-Silicon_CP2102_B7-if00-port0");
    }
    ~LatencyTree() { fs::remove_all(m_root); }
    std::string Root() const { return m_root.string(); }
    std::string Dev(const std::string& name) const { return (m_root / "dev" / name).string(); }
    std::string Timer() const { return ReadText(TimerFile()); }
    void ReadOnlyTimer() const { fs::permissions(TimerFile(), fs::perms(0444)); }

  private:
    fs::path TimerFile() const {
        return m_root / "sys/devices/usb1/1-2/1-2:1.0/ttyUSB0/latency_timer";
    }
    fs::path m_root = fs::path(::testing::TempDir()) / ("latency_tree." + std::to_string(getpid()));
};

struct TimerCase {
    const char* name;
    const char* device;     // under the tree's dev/
    const char* timerWas;   // the FTDI adapter's timer before
    const char* journaled;  // what Lower says
    const char* timerOpen;  // the timer while open
};

void PrintTo(const TimerCase& c, std::ostream* os) {
    *os << c.name;
}

class LatencyTimerTest : public testing::TestWithParam<TimerCase> {};

TEST_P(LatencyTimerTest, IsSetAtOpenAndPutBackAtClose) {
    const TimerCase& c = GetParam();
    LatencyTree tree(c.timerWas);
    {
        CLatencyTimer timer(tree.Root());
        EXPECT_EQ(timer.Lower(tree.Dev(c.device), -1), c.journaled);
        EXPECT_EQ(tree.Timer(), c.timerOpen);
        timer.Restore();
        EXPECT_EQ(tree.Timer(), c.timerWas);
        // A second open lowers it again; the destructor puts it back as well.
        timer.Lower(tree.Dev(c.device), -1);
        EXPECT_EQ(tree.Timer(), c.timerOpen);
    }
    EXPECT_EQ(tree.Timer(), c.timerWas);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LatencyTimerTest,
    testing::Values(TimerCase{"Ftdi", "ttyUSB0", "16", "latency=1ms", "1"},
                    TimerCase{"ByIdLink", "serial/by-id/usb-FTDI_FT232R_A1-if00-port0", "16",
                              "latency=1ms", "1"},
                    TimerCase{"AlreadyLow", "ttyUSB0", "1", "latency=1ms", "1"},
                    TimerCase{"NoTimer", "serial/by-id/usb-Silicon_CP2102_B7-if00-port0", "16",
                              "latency=none", "16"},
                    TimerCase{"NotATty", "missing", "16", "latency=none", "16"}),
    [](const testing::TestParamInfo<TimerCase>& info) { return info.param.name; });

// Without permission to write the timer (as a user not in the adapter's
// group is, and root is not), the journal says so and nothing changes.
TEST(LatencyTimer, PermissionDeniedIsNamed) {
    LatencyTree tree("16");
    if (getuid() != 0) tree.ReadOnlyTimer();
    int result[2];
    ASSERT_EQ(pipe(result), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (getuid() == 0 && setuid(65534) != 0) _exit(2);
        CLatencyTimer timer(tree.Root());
        const std::string said = timer.Lower(tree.Dev("ttyUSB0"), -1);
        (void)!write(result[1], said.data(), said.size());
        _exit(0);
    }
    close(result[1]);
    char buffer[64] = {};
    (void)!read(result[0], buffer, sizeof buffer - 1);
    close(result[0]);
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_EQ(std::string(buffer), "latency=denied");
    EXPECT_EQ(tree.Timer(), "16");
}

// A pseudo terminal has neither a timer nor a low-latency flag.
TEST(LatencyTimer, APseudoTerminalHasNothingToLower) {
    int master = -1, slave = -1;
    char name[64];
    ASSERT_EQ(openpty(&master, &slave, name, nullptr, nullptr), 0);
    CLatencyTimer timer(::testing::TempDir() + "/no_such_root");
    EXPECT_EQ(timer.Lower(name, slave), "latency=none");
    close(slave);
    close(master);
}

}  // namespace
}  // namespace pelnor
