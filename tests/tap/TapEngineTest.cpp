// The tap's engine on real pseudo terminals: a program on A's pty: link, the
// built-in loopback or an openpty pair as B. What passes, what the journal
// holds of both ports, a normal end and a side that fails.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "comm/Journal.h"
#include "tap/TapEngine.h"

namespace pelnor {
namespace {

using namespace std::chrono_literals;

// Runs the tap engine on real pseudo terminals: Run() blocks on a second thread while the test
// thread plays the program at A's link, and in one test also the equipment behind B. Bytes are
// checked where the program reads them, in the listener's strings and in the journal. The order
// matters: Open() comes before the program opens the link, and the runner is joined and the
// journal closed before the results are compared.
class Recorder : public ITapListener {
  public:
    void OnTapData(int nDirection, const uint8_t* p, size_t n) override {
        seen[nDirection].append(reinterpret_cast<const char*>(p), n);
    }
    void OnTapLog(std::string_view textCp932) override { log += std::string(textCp932) + "\n"; }
    std::string seen[2];
    std::string log;
};

class TapEngineTest : public ::testing::Test {
  protected:
    // Test name and process id keep runs side by side off each other's link and journal. This
    // member must stay declared before the two paths built from it, as members are initialised in
    // declaration order.
    std::string m_base = ::testing::TempDir() + "/tap_engine_" +
                         ::testing::UnitTest::GetInstance()->current_test_info()->name() + "." +
                         std::to_string(::getpid());
    std::string m_link = m_base + ".link";
    std::string m_journalPath = m_base + ".journal";
    // Run() gets the read end [0]; a byte written to [1] asks it to stop.
    int m_stop[2] = {-1, -1};

    void SetUp() override { ASSERT_EQ(pipe2(m_stop, O_CLOEXEC), 0); }
    void TearDown() override {
        for (int fd : m_stop) ::close(fd);
        ::unlink(m_journalPath.c_str());
    }
    // Gathers input until n bytes are there or 3 s have passed, polling in 50 ms slices. The
    // result can be short on a timeout, or longer than n because one read takes up to 256 bytes,
    // so callers compare the whole string.
    static std::string ReadFor(int fd, size_t n) {
        std::string got;
        const auto end = std::chrono::steady_clock::now() + 3s;
        while (got.size() < n && std::chrono::steady_clock::now() < end) {
            pollfd p{fd, POLLIN, 0};
            if (::poll(&p, 1, 50) <= 0) continue;
            char buf[256];
            const ssize_t k = ::read(fd, buf, sizeof buf);
            if (k > 0) got.append(buf, static_cast<size_t>(k));
        }
        return got;
    }
    // One entry per matching event in journal order: the raw bytes for Tx and Rx, the text for
    // other kinds.
    std::vector<std::string> Lines(int nPort, JournalKind kind) {
        std::vector<JournalEvent> events;
        std::string sError;
        EXPECT_EQ(ReadJournal(m_journalPath, events, sError), 0) << sError;
        std::vector<std::string> out;
        for (const JournalEvent& e : events)
            if (e.nPort == nPort && e.kind == kind)
                out.push_back(kind == JournalKind::Tx || kind == JournalKind::Rx
                                  ? std::string(e.bytes.begin(), e.bytes.end())
                                  : e.sText);
        return out;
    }
};

TEST_F(TapEngineTest, BytesPassBothWaysWithTheirFaultsAndBothPortsAreJournaled) {
    auto journal = std::make_shared<CJournalWriter>();
    ASSERT_EQ(journal->Open(m_journalPath), 0);
    TapSettings settings;
    settings.deviceA = "pty:" + m_link;
    settings.deviceB = "loop";
    TapFaultRule dup;
    std::string why;
    ASSERT_TRUE(ParseTapFault("a>b:dup@1", dup, why));
    settings.faults.push_back(dup);
    Recorder recorder;
    CTapEngine tap(settings, recorder, journal);
    ASSERT_EQ(tap.Open(), 0) << recorder.log;
    // Starts as the outcome the test does not expect, so a Run() that returned the wrong result
    // cannot pass unnoticed.
    TapEnd end = TapEnd::Failed;
    std::thread runner([&] { end = tap.Run(m_stop[0]); });

    const int program = ::open(m_link.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    ASSERT_GE(program, 0);
    ASSERT_EQ(::write(program, "AB", 2), 2);
    // The loopback sends back what reached it: the first byte twice.
    EXPECT_EQ(ReadFor(program, 3), "AAB");
    ASSERT_EQ(::write(m_stop[1], "s", 1), 1);
    runner.join();
    ::close(program);
    tap.Close();
    EXPECT_EQ(end, TapEnd::Stopped);
    EXPECT_EQ(::access(m_link.c_str(), F_OK), -1);  // the link is gone
    ASSERT_EQ(journal->Close(), 0);

    // Direction 0 is recorded before the fault, so the doubled byte is missing here; direction 1
    // shows what the loopback returned.
    EXPECT_EQ(recorder.seen[0], "AB");
    EXPECT_EQ(recorder.seen[1], "AAB");
    // A terminal may deliver the bytes in several reads, so the journal's pieces are joined before
    // comparing.
    auto joined = [](const std::vector<std::string>& parts) {
        std::string all;
        for (const std::string& p : parts) all += p;
        return all;
    };
    EXPECT_EQ(joined(Lines(1, JournalKind::Rx)), "AB");
    EXPECT_EQ(joined(Lines(2, JournalKind::Tx)), "AAB");
    EXPECT_EQ(joined(Lines(2, JournalKind::Rx)), "AAB");
    EXPECT_EQ(joined(Lines(1, JournalKind::Tx)), "AAB");
    const std::vector<std::string> notes = Lines(2, JournalKind::Note);
    // Bytes are counted from 1 and shown in hex: 41 is the "A" that was doubled.
    EXPECT_NE(std::find(notes.begin(), notes.end(), "fault: a>b dup byte 1 (41)"), notes.end());
    EXPECT_EQ(Lines(1, JournalKind::Close), (std::vector<std::string>{"COM1"}));
    EXPECT_EQ(Lines(2, JournalKind::Close), (std::vector<std::string>{"COM2"}));
}

// The equipment's line hangs up in the middle: the tap ends as failed and
// names B; what passed before is in the journal, and both ports are closed.
TEST_F(TapEngineTest, ASideThatHangsUpEndsTheTapNamingIt) {
    int master = -1, slave = -1;
    char name[64];
    ASSERT_EQ(openpty(&master, &slave, name, nullptr, nullptr), 0);
    ::close(slave);
    auto journal = std::make_shared<CJournalWriter>();
    ASSERT_EQ(journal->Open(m_journalPath), 0);
    TapSettings settings;
    settings.deviceA = "pty:" + m_link;
    // The engine opens the slave by its path; the test keeps the master as the equipment's end.
    settings.deviceB = name;
    Recorder recorder;
    CTapEngine tap(settings, recorder, journal);
    ASSERT_EQ(tap.Open(), 0) << recorder.log;
    TapEnd end = TapEnd::Stopped;
    std::thread runner([&] { end = tap.Run(m_stop[0]); });
    ASSERT_EQ(::write(master, "Z", 1), 1);
    const int program = ::open(m_link.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    // Waiting for the byte proves it went through before the master is closed, so the hangup
    // cannot overtake it.
    EXPECT_EQ(ReadFor(program, 1), "Z");
    ::close(master);
    // No stop byte is written here: Run() has to return because of the hangup alone.
    runner.join();
    tap.Close();
    ::close(program);
    ASSERT_EQ(journal->Close(), 0);
    EXPECT_EQ(end, TapEnd::Failed);
    // rfind from position 0 is a prefix test; the reason after the device name is left open.
    EXPECT_EQ(tap.FailureText().rfind(std::string("B (") + name + "): ", 0), 0u)
        << tap.FailureText();
    EXPECT_EQ(Lines(2, JournalKind::Rx), (std::vector<std::string>{"Z"}));
    EXPECT_EQ(Lines(2, JournalKind::Error).size(), 1u);
    EXPECT_EQ(Lines(2, JournalKind::Close).size(), 1u);
}

}  // namespace
}  // namespace pelnor
