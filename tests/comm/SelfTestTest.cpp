// The self-test against what stands in for a loopback plug here: the
// built-in loopback device (lines and break included), a pseudo terminal whose
// far end echoes (no lines, no break: not supported, not failed), one whose
// far end stays silent (every exchange fails), and a device that cannot open.
#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <map>
#include <thread>

#include "CommTestSupport.h"
#include "comm/LoopDevice.h"
#include "comm/SelfTest.h"
#include "comm/TtyDevice.h"

namespace pelnor::test {
namespace {

constexpr int kRates[] = {9600, 115200};

SelfTestPlan SmallPlan() {
    SelfTestPlan plan;
    plan.rates = kRates;
    plan.nRoundTrips = 20;
    return plan;
}

std::map<std::string, SelfTestOutcome> Outcomes(const SelfTestReport& report) {
    std::map<std::string, SelfTestOutcome> out;
    for (const SelfTestRow& row : report.rows) out[row.check] = row.outcome;
    return out;
}

// Echoes what the port writes back to it from the master side, until stopped.
class EchoingFarEnd {
  public:
    explicit EchoingFarEnd(int master)
        : m_thread([this, master] {
              uint8_t buffer[512];
              while (!m_bStop) {
                  pollfd p{master, POLLIN, 0};
                  if (::poll(&p, 1, 10) <= 0 || !(p.revents & POLLIN)) continue;
                  const ssize_t n = ::read(master, buffer, sizeof buffer);
                  if (n > 0) (void)!::write(master, buffer, static_cast<size_t>(n));
              }
          }) {}
    ~EchoingFarEnd() {
        m_bStop = true;
        m_thread.join();
    }

  private:
    std::atomic<bool> m_bStop{false};
    std::thread m_thread;
};

TEST(SelfTest, TheLoopbackDevicePassesEveryCheck) {
    const SelfTestReport report =
        RunSelfTest([](int&) { return std::make_shared<CLoopDevice>(); }, SmallPlan());
    ASSERT_EQ(report.nOpenErrno, 0);
    for (const SelfTestRow& row : report.rows)
        EXPECT_EQ(row.outcome, SelfTestOutcome::Ok) << row.check << ": " << row.detail;
    EXPECT_TRUE(report.AllPassed());
    EXPECT_EQ(report.rows.size(), 3u + 1 + 1 + 2 + 60);  // lines, break, round trip, rates, frames
    EXPECT_GT(report.dP99Us, 0.0);
    EXPECT_LE(report.dP50Us, report.dP99Us);
}

TEST(SelfTest, APseudoTerminalWithAnEchoHasNoLinesAndNoBreak) {
    PtyPair pty;
    EchoingFarEnd echo(pty.Master());
    const SelfTestReport report =
        RunSelfTest([&](int&) { return std::make_shared<CTtyDevice>(pty.Path()); }, SmallPlan());
    ASSERT_EQ(report.nOpenErrno, 0);
    std::map<std::string, SelfTestOutcome> outcomes = Outcomes(report);
    for (const char* check : {"lines RTS->CTS", "lines DTR->DSR", "lines DTR->DCD", "break"})
        EXPECT_EQ(outcomes[check], SelfTestOutcome::NotSupported) << check;
    for (const char* check : {"round trip", "rate 9600", "rate 115200", "frame 8N1", "frame 8N2"})
        EXPECT_EQ(outcomes[check], SelfTestOutcome::Ok) << check;
    // A pseudo terminal always carries 8 bits without parity.
    EXPECT_EQ(outcomes["frame 7E1"], SelfTestOutcome::NotSupported);
    EXPECT_TRUE(report.AllPassed());
}

TEST(SelfTest, ASilentFarEndFailsEveryExchangeAndSaysHowMuchCameBack) {
    PtyPair pty;
    SelfTestPlan plan = SmallPlan();
    plan.nRoundTrips = 1;
    const SelfTestReport report =
        RunSelfTest([&](int&) { return std::make_shared<CTtyDevice>(pty.Path()); }, plan);
    ASSERT_EQ(report.nOpenErrno, 0);
    EXPECT_FALSE(report.AllPassed());
    for (const SelfTestRow& row : report.rows) {
        if (row.check != "rate 9600") continue;
        EXPECT_EQ(row.outcome, SelfTestOutcome::Failed);
        EXPECT_EQ(row.detail, "0 of 48 bytes came back");
    }
    EXPECT_EQ(Outcomes(report)["round trip"], SelfTestOutcome::Failed);
}

TEST(SelfTest, ADeviceThatCannotOpenGivesItsErrorAndNoRows) {
    const SelfTestReport report = RunSelfTest(
        [](int&) { return std::make_shared<CTtyDevice>("/nonexistent/ttyUSB9"); }, SmallPlan());
    EXPECT_EQ(report.nOpenErrno, ENOENT);
    EXPECT_TRUE(report.rows.empty());
    EXPECT_FALSE(report.AllPassed());
}

}  // namespace
}  // namespace pelnor::test
