// The RFC 2217 device against pyserial's example server on its loop:// port,
// which sends back what it receives and loops RTS to CTS and DTR to DSR
// (RLSD stays on, RING off).
#include <gtest/gtest.h>
#include <poll.h>

#include "NetPeers.h"
#include "NetTestIo.h"
#include "comm/Rfc2217Device.h"

namespace pelnor {
namespace {

using test::CPeerProcess;

class Rfc2217DeviceTest : public testing::Test {
  protected:
    void SetUp() override { ASSERT_TRUE(test::StartRfc2217Server(m_server)) << m_server.Output(); }

    uint32_t Lines(CRfc2217Device& device) {
        uint32_t dwLines = 0;
        EXPECT_EQ(device.GetModemLines(dwLines), 0);
        return dwLines;
    }

    CPeerProcess m_server;
};

TEST_F(Rfc2217DeviceTest, EveryByteComesBackUnchanged) {
    CRfc2217Device device(m_server.Address());
    ASSERT_EQ(device.Open(CommSettings{}), 0) << m_server.Output();
    const std::string block = test::AllByteValues();
    ASSERT_TRUE(test::WriteAll(device, block));
    EXPECT_EQ(test::ReadBytes(device, block.size()), block);
    // Nothing more than the block: no telnet bytes leak into the data.
    EXPECT_EQ(test::ReadBytes(device, 1, 200), "");
}

// The lines after Open stand as the settings raised them, before any change.
TEST_F(Rfc2217DeviceTest, OpenReportsTheLinesAtOnce) {
    CRfc2217Device device(m_server.Address());
    ASSERT_EQ(device.Open(CommSettings{}), 0);
    EXPECT_EQ(Lines(device), MS_CTS_ON | MS_DSR_ON | MS_RLSD_ON);
}

TEST_F(Rfc2217DeviceTest, OpenWithTheLinesDownLowersThem) {
    CommSettings lowered;
    lowered.fDtrControl = 0;
    lowered.fRtsControl = 0;
    CRfc2217Device device(m_server.Address());
    ASSERT_EQ(device.Open(lowered), 0);
    EXPECT_EQ(Lines(device), MS_RLSD_ON);
}

struct LineCase {
    const char* name;
    uint32_t dwFunction;
    uint32_t dwLinesAfter;
    uint32_t LineCounters::*pCounter;
};
// The case is named by its name, in the test name and where its parameter is printed.
void PrintTo(const LineCase& c, std::ostream* os) {
    *os << c.name;
}

class Rfc2217LineSwitch : public Rfc2217DeviceTest, public testing::WithParamInterface<LineCase> {};

// DTR and RTS switched through the server come back as DSR and CTS, with a
// counted change and the status descriptor raised.
TEST_P(Rfc2217LineSwitch, LoopsBackAsAModemLineChange) {
    const LineCase& c = GetParam();
    CRfc2217Device device(m_server.Address());
    ASSERT_EQ(device.Open(CommSettings{}), 0);
    LineCounters before;
    ASSERT_EQ(device.GetCounters(before), 0);
    device.DrainStatus();

    // When SetLine returns, the server has switched the line and reported the
    // lines after it: a condition in the next statement sees the change.
    ASSERT_EQ(device.SetLine(c.dwFunction), 0);
    EXPECT_EQ(Lines(device), c.dwLinesAfter);
    EXPECT_TRUE(test::WaitFd(device.StatusFd(), POLLIN, 0) & POLLIN);
    LineCounters after;
    ASSERT_EQ(device.GetCounters(after), 0);
    EXPECT_EQ(after.*c.pCounter, before.*c.pCounter + 1);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Rfc2217LineSwitch,
    testing::Values(LineCase{"RtsOff", CLRRTS, MS_DSR_ON | MS_RLSD_ON, &LineCounters::cts},
                    LineCase{"DtrOff", CLRDTR, MS_CTS_ON | MS_RLSD_ON, &LineCounters::dsr}),
    [](const testing::TestParamInfo<LineCase>& info) { return info.param.name; });

TEST_F(Rfc2217DeviceTest, LinesFollowASequenceOfSwitches) {
    CRfc2217Device device(m_server.Address());
    ASSERT_EQ(device.Open(CommSettings{}), 0);
    const struct {
        uint32_t dwFunction, dwLines;
    } steps[] = {{CLRRTS, MS_DSR_ON | MS_RLSD_ON},
                 {CLRDTR, MS_RLSD_ON},
                 {SETRTS, MS_CTS_ON | MS_RLSD_ON},
                 {SETDTR, MS_CTS_ON | MS_DSR_ON | MS_RLSD_ON}};
    for (const auto& step : steps) {
        ASSERT_EQ(device.SetLine(step.dwFunction), 0);
        EXPECT_EQ(Lines(device), step.dwLines) << step.dwFunction;
    }
    EXPECT_EQ(device.SetLine(99), EINVAL);
}

struct SettingCase {
    const char* name;
    uint32_t nRate;
    uint8_t nSize, nParity, nStop;
    bool bCts, bXon;
};
// The case is named by its name, in the test name and where its parameter is printed.
void PrintTo(const SettingCase& c, std::ostream* os) {
    *os << c.name;
}

class Rfc2217Settings : public Rfc2217DeviceTest,
                        public testing::WithParamInterface<SettingCase> {};

// Rates of every kind, the frame formats and the flow controls, as the server
// confirms them. The server serves one client and is slow to take the next, so
// each case has a server of its own.
TEST_P(Rfc2217Settings, OpenWithTheSettingsTheServerConfirms) {
    const SettingCase& s = GetParam();
    CommSettings dcb;
    dcb.BaudRate = s.nRate;
    dcb.ByteSize = s.nSize;
    dcb.Parity = s.nParity;
    dcb.StopBits = s.nStop;
    dcb.fOutxCtsFlow = s.bCts;
    dcb.fOutX = s.bXon;
    CRfc2217Device device(m_server.Address());
    ASSERT_EQ(device.Open(dcb), 0);
    ASSERT_TRUE(test::WriteAll(device, "ok"));
    EXPECT_EQ(test::ReadBytes(device, 2), "ok");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Rfc2217Settings,
    testing::Values(SettingCase{"Rate300SevenEven", 300, 7, 2, 0, false, false},
                    SettingCase{"Rate14400OddTwoStop", 14400, 8, 1, 2, true, false},
                    SettingCase{"Rate56000FiveMarkOneAndAHalf", 56000, 5, 3, 1, false, true},
                    SettingCase{"Rate128000SixSpace", 128000, 6, 4, 2, false, false},
                    SettingCase{"Rate3000000", 3000000, 8, 0, 0, true, true}),
    [](const testing::TestParamInfo<SettingCase>& info) { return info.param.name; });

// Refused before any connection is tried.
TEST(Rfc2217Device, RefusesSettingsNoLineHas) {
    for (auto change :
         {+[](CommSettings& s) { s.BaudRate = 0; }, +[](CommSettings& s) { s.ByteSize = 9; },
          +[](CommSettings& s) { s.ByteSize = 4; }, +[](CommSettings& s) { s.Parity = 5; },
          +[](CommSettings& s) { s.StopBits = 3; }}) {
        CommSettings settings;
        change(settings);
        CRfc2217Device device("127.0.0.1:1");
        EXPECT_EQ(device.Open(settings), EINVAL);
        EXPECT_EQ(device.EventFd(), -1);
    }
}

// The server takes one client at a time; a second port on it is queued by
// the kernel and never answered, so its Open ends at the bound.
TEST_F(Rfc2217DeviceTest, ASecondClientTimesOutAtTheBound) {
    CRfc2217Device first(m_server.Address());
    ASSERT_EQ(first.Open(CommSettings{}), 0);
    CRfc2217Device second(m_server.Address(), std::chrono::milliseconds(400));
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(second.Open(CommSettings{}), ETIMEDOUT);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(1500));
    static_assert(CRfc2217Device::kOpenTimeout <= std::chrono::seconds(5));
}

}  // namespace
}  // namespace pelnor
