// The RFC 2217 device against a scripted server, for what pyserial's server
// does not do: line errors, changes between notifications, refusals, other
// confirmed settings, silence, a hold on output, the wire form of Open.
#include <gtest/gtest.h>
#include <poll.h>

#include <algorithm>

#include "FakeComPortServer.h"
#include "NetTestIo.h"
#include "comm/Rfc2217Device.h"

namespace pelnor {
namespace {

using namespace comport;
using test::CFakeComPortServer;
using Mode = CFakeComPortServer::Mode;
using namespace std::chrono_literals;

std::string Msg(std::initializer_list<int> bytes) {
    std::string s;
    for (int b : bytes) s.push_back(static_cast<char>(b));
    return s;
}

bool Has(const std::vector<std::string>& messages, const std::string& message) {
    return std::find(messages.begin(), messages.end(), message) != messages.end();
}

class Rfc2217ProtocolTest : public testing::Test {
  protected:
    // Opens and waits until the server has every message of the open, the
    // purge that ends them last.
    void Open(const CommSettings& settings = {}) {
        ASSERT_EQ(m_device.Open(settings), 0);
        ASSERT_TRUE(m_server.WaitForMessages([](const auto& m) {
            return Has(m, Msg({PURGE_DATA, PURGE_BOTH}));
        }));
    }
    LineCounters Counters() {
        LineCounters counters;
        EXPECT_EQ(m_device.GetCounters(counters), 0);
        return counters;
    }

    CFakeComPortServer m_server;
    CRfc2217Device m_device{m_server.Address(), 1s};
};

struct WireCase {
    const char* name;
    void (*change)(CommSettings&);
    std::vector<std::string> expected;  // sub-command and value, as sent
};
// The case is named by its name, in the test name and where its parameter is printed.
void PrintTo(const WireCase& c, std::ostream* os) {
    *os << c.name;
}

class Rfc2217OpenWire : public testing::TestWithParam<WireCase> {};

// What Open puts on the wire for each setting.
TEST_P(Rfc2217OpenWire, SendsTheSettings) {
    CFakeComPortServer server;
    CRfc2217Device device(server.Address(), 1s);
    CommSettings settings;
    GetParam().change(settings);
    ASSERT_EQ(device.Open(settings), 0);
    const auto& expected = GetParam().expected;
    server.WaitForMessages([&](const auto& m) {
        return std::all_of(expected.begin(), expected.end(), [&](auto& e) { return Has(m, e); });
    });
    const auto messages = server.ComPortMessages();
    for (const std::string& message : expected)
        EXPECT_TRUE(Has(messages, message)) << testing::PrintToString(message);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Rfc2217OpenWire,
    testing::Values(WireCase{"Defaults",
                             [](CommSettings&) {},
                             {Msg({SET_BAUDRATE, 0, 0, 0x25, 0x80}), Msg({SET_DATASIZE, 8}),
                              Msg({SET_PARITY, 1}), Msg({SET_STOPSIZE, 1}),
                              Msg({SET_CONTROL, FLOW_HARDWARE}), Msg({SET_CONTROL, DTR_ON}),
                              Msg({SET_CONTROL, RTS_ON}), Msg({SET_MODEMSTATE_MASK, 0xFF}),
                              Msg({SET_LINESTATE_MASK, 0x1E}), Msg({PURGE_DATA, PURGE_BOTH})}},
                    // 0x0001FFFF carries an 0xFF, doubled on the wire and undone by the server.
                    WireCase{"OddRateSpaceParityOneAndAHalf",
                             [](CommSettings& s) {
                                 s.BaudRate = 0x1FFFF, s.ByteSize = 5, s.Parity = 4, s.StopBits = 1;
                             },
                             {Msg({SET_BAUDRATE, 0, 1, 0xFF, 0xFF}), Msg({SET_DATASIZE, 5}),
                              Msg({SET_PARITY, 5}), Msg({SET_STOPSIZE, 3})}},
                    WireCase{"XonXoffBothWaysLinesDown",
                             [](CommSettings& s) {
                                 s.fOutxCtsFlow = 0, s.fOutX = 1, s.fInX = 1, s.fDtrControl = 0,
                                 s.fRtsControl = 0;
                             },
                             {Msg({SET_CONTROL, FLOW_XONXOFF}), Msg({SET_CONTROL, FLOW_IN_XONXOFF}),
                              Msg({SET_CONTROL, DTR_OFF}), Msg({SET_CONTROL, RTS_OFF})}},
                    WireCase{"RtsHandshakeIsInboundHardwareFlow",
                             [](CommSettings& s) {
                                 s.fOutxCtsFlow = 0, s.fRtsControl = 2, s.Parity = 2;
                             },
                             {Msg({SET_CONTROL, FLOW_NONE}), Msg({SET_CONTROL, FLOW_IN_HARDWARE}),
                              Msg({SET_PARITY, 3})}}),
    [](const testing::TestParamInfo<WireCase>& info) { return info.param.name; });

struct OpenFailureCase {
    const char* name;
    Mode mode;
    uint32_t nConfirmRate;
    int nError;
};
// The case is named by its name, in the test name and where its parameter is printed.
void PrintTo(const OpenFailureCase& c, std::ostream* os) {
    *os << c.name;
}

class Rfc2217OpenFailure : public testing::TestWithParam<OpenFailureCase> {};

TEST_P(Rfc2217OpenFailure, FailsWithinTheBound) {
    const OpenFailureCase& c = GetParam();
    CFakeComPortServer server(c.mode);
    server.ConfirmBaudRate(c.nConfirmRate);
    CRfc2217Device device(server.Address(), 500ms);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(device.Open(CommSettings{}), c.nError);
    EXPECT_LT(std::chrono::steady_clock::now() - start, 1500ms);
    EXPECT_EQ(device.EventFd(), -1);
    EXPECT_EQ(device.StatusFd(), -1);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Rfc2217OpenFailure,
    testing::Values(OpenFailureCase{"OptionRefused", Mode::Refuse, 0, ENOTTY},
                    OpenFailureCase{"ServerSilent", Mode::Silent, 0, ETIMEDOUT},
                    OpenFailureCase{"HangsUpAtOnce", Mode::HangUpAtOnce, 0, EIO},
                    OpenFailureCase{"OtherRateConfirmed", Mode::Answer, 4800, EINVAL}),
    [](const testing::TestParamInfo<OpenFailureCase>& info) { return info.param.name; });

TEST_F(Rfc2217ProtocolTest, LineStateNotificationsCountEachError) {
    Open();
    m_device.DrainStatus();
    m_server.SendComPort(NOTIFY_LINESTATE, Msg({LINE_FRAMING | LINE_PARITY}));
    m_server.SendComPort(NOTIFY_LINESTATE, Msg({LINE_BREAK | LINE_OVERRUN | 0x61}));
    m_server.SendComPort(NOTIFY_LINESTATE, Msg({0x60}));  // registers empty: no error
    ASSERT_TRUE(test::WaitUntil([&] { return Counters().overrun == 1; }));
    const LineCounters c = Counters();
    EXPECT_EQ(c.frame, 1u);
    EXPECT_EQ(c.parity, 1u);
    EXPECT_EQ(c.brk, 1u);
    EXPECT_EQ(c.bufOverrun, 0u);
    EXPECT_TRUE(test::WaitFd(m_device.StatusFd(), POLLIN, 0) & POLLIN);
}

// The fake server starts at CTS and DSR on. A line that changed counts once; a
// change flag with the state as before means it went and came back: twice.
TEST_F(Rfc2217ProtocolTest, ModemStateNotificationsCountChanges) {
    Open();
    uint32_t dwLines = 0;
    ASSERT_EQ(m_device.GetModemLines(dwLines), 0);
    EXPECT_EQ(dwLines, MS_CTS_ON | MS_DSR_ON);
    m_server.SendComPort(NOTIFY_MODEMSTATE, Msg({0x20 | DELTA_CTS}));  // CTS off
    m_server.SendComPort(NOTIFY_MODEMSTATE, Msg({0x20 | DELTA_DSR}));  // DSR pulse
    m_server.SendComPort(NOTIFY_MODEMSTATE, Msg({0xE0 | TRAILING_RI | DELTA_DCD}));
    ASSERT_TRUE(test::WaitUntil([&] { return Counters().dcd == 1; }));
    const LineCounters c = Counters();
    EXPECT_EQ(c.cts, 1u);
    EXPECT_EQ(c.dsr, 2u);
    EXPECT_EQ(c.rng, 1u);
    ASSERT_EQ(m_device.GetModemLines(dwLines), 0);
    EXPECT_EQ(dwLines, MS_DSR_ON | MS_RING_ON | MS_RLSD_ON);
}

TEST_F(Rfc2217ProtocolTest, IacIsDoubledOutAndUndoneIn) {
    Open();
    const std::string data = Msg({'a', 0xFF, 'b', 0xFF, 0xFF});
    ASSERT_TRUE(test::WriteAll(m_device, data));
    ASSERT_TRUE(m_server.WaitForData(data.size()));
    EXPECT_EQ(m_server.Data(), data);  // the server's decoder undid the doubling

    // A notification in the middle of the data does not split it.
    std::string wire = Msg({'1', 0xFF, 0xFF, '2'});
    AppendSubnegotiation(wire, telnet::OPT_COM_PORT, Msg({NOTIFY_MODEMSTATE + 100, 0x30}));
    wire += "3";
    m_server.Send(wire);
    EXPECT_EQ(test::ReadBytes(m_device, 4), Msg({'1', 0xFF, '2', '3'}));
}

TEST_F(Rfc2217ProtocolTest, DataSentBeforeThePurgeConfirmationIsDropped) {
    Open();
    m_server.Send("stale");
    ASSERT_TRUE(test::WaitUntil([&] {
        size_t n = 0;
        return m_device.BytesWaiting(n) == 0 && n == 5;
    }));
    // Still in flight when the port purges: arrives after, but left the server before.
    ASSERT_EQ(m_device.Purge(true, false), 0);
    ASSERT_TRUE(m_server.WaitForMessages([](const auto& m) {
        return m.back() == Msg({PURGE_DATA, PURGE_RECEIVE});
    }));
    EXPECT_EQ(test::ReadBytes(m_device, 1, 300), "");
}

TEST_F(Rfc2217ProtocolTest, TransmitPurgeGoesToTheServer) {
    Open();
    ASSERT_EQ(m_device.Purge(false, true), 0);
    EXPECT_TRUE(m_server.WaitForMessages([](const auto& m) {
        return m.back() == Msg({PURGE_DATA, PURGE_TRANSMIT});
    }));
}

// The server holds our output with FLOWCONTROL-SUSPEND and releases it with
// -RESUME: sent without a value, as the option defines them, or with one.
TEST(Rfc2217Protocol, ServerSuspendHoldsOutputUntilResume) {
    for (const std::string& value : {std::string(), Msg({0})}) {
        SCOPED_TRACE(value.size());
        CFakeComPortServer server;
        CRfc2217Device device{server.Address(), 1s};
        ASSERT_EQ(device.Open(CommSettings{}), 0);
        server.SendComPort(FLOWCONTROL_SUSPEND, value);
        const uint8_t byte = 'x';
        size_t nWritten = 1;
        EXPECT_TRUE(test::WaitUntil(
            [&] { return device.Write(&byte, 1, nWritten) == 0 && nWritten == 0; }));
        server.SendComPort(FLOWCONTROL_RESUME, value);
        EXPECT_TRUE(test::WaitUntil(
            [&] { return device.Write(&byte, 1, nWritten) == 0 && nWritten == 1; }));
    }
}

// A server that keeps changing an option and never reads the answers: the
// answers queued for it stay bounded.
TEST_F(Rfc2217ProtocolTest, AnswersToAServerThatNeverReadsStayBounded) {
    Open();
    m_server.StopReading();
    std::string churn;
    for (int i = 0; i < 4096; ++i) {
        AppendNegotiation(churn, telnet::WONT, telnet::OPT_BINARY);
        AppendNegotiation(churn, telnet::WILL, telnet::OPT_BINARY);
    }
    // Once the socket buffers are full the answers queue up; some rounds more
    // show whether the queue stops.
    size_t nMost = 0;
    for (int round = 0, nAfterFull = 0; round < 1500 && nAfterFull < 100; ++round) {
        m_server.Send(churn);
        nMost = std::max(nMost, m_device.QueuedOutBytes());
        if (nMost > CNetLink::kOutCapacity) ++nAfterFull;
    }
    ASSERT_GT(nMost, CNetLink::kOutCapacity)
        << "the answers never queued up: the test shows nothing";
    EXPECT_LE(nMost, CNetLink::kOutCapacity + CNetLink::kCommandReserve);
}

// RTS toggle: RTS raised for each write and lowered after it, in the stream.
TEST_F(Rfc2217ProtocolTest, RtsToggleWrapsEachWrite) {
    CommSettings settings;
    settings.fRtsControl = 3;
    Open(settings);
    const auto before = m_server.ComPortMessages();
    EXPECT_TRUE(Has(before, Msg({SET_CONTROL, RTS_OFF})));
    ASSERT_TRUE(test::WriteAll(m_device, "x"));
    ASSERT_TRUE(
        m_server.WaitForMessages([&](const auto& m) { return m.size() >= before.size() + 2; }));
    const auto after = m_server.ComPortMessages();
    EXPECT_EQ(after[before.size()], Msg({SET_CONTROL, RTS_ON}));
    EXPECT_EQ(after[before.size() + 1], Msg({SET_CONTROL, RTS_OFF}));
}

// Options the client does not speak are refused once; a repeated offer of one
// already agreed gets no answer, so negotiation cannot loop.
TEST_F(Rfc2217ProtocolTest, AnswersOptionOffersWithoutLooping) {
    Open();
    const size_t nBefore = m_server.Negotiations().size();
    std::string wire;
    AppendNegotiation(wire, telnet::WILL, telnet::OPT_ECHO);
    AppendNegotiation(wire, telnet::DO, 24);  // terminal type
    AppendNegotiation(wire, telnet::WILL, telnet::OPT_COM_PORT);
    AppendNegotiation(wire, telnet::WILL, telnet::OPT_ECHO);
    m_server.Send(wire);
    ASSERT_TRUE(test::WaitUntil([&] { return m_server.Negotiations().size() >= nBefore + 2; }));
    std::this_thread::sleep_for(100ms);
    const auto all = m_server.Negotiations();
    ASSERT_EQ(all.size(), nBefore + 2);
    EXPECT_EQ(all[nBefore].nCommand, telnet::DONT);
    EXPECT_EQ(all[nBefore].nOption, telnet::OPT_ECHO);
    EXPECT_EQ(all[nBefore + 1].nCommand, telnet::WONT);
    EXPECT_EQ(all[nBefore + 1].nOption, 24);
}

// A server that confirms no line switch costs one bounded wait, then none.
TEST(Rfc2217Protocol, ASilentLineSwitchIsWaitedForOnce) {
    CFakeComPortServer server;
    server.AnswerLines(false);
    CRfc2217Device device(server.Address(), 1s);
    ASSERT_EQ(device.Open(CommSettings{}), 0);
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(device.SetLine(CLRRTS), 0);
    const auto first = std::chrono::steady_clock::now() - start;
    EXPECT_GE(first, CRfc2217Device::kLineAnswerTimeout - 50ms);
    EXPECT_LT(first, CRfc2217Device::kLineAnswerTimeout + 2s);
    // Three more switches waited for in turn would take three bounds.
    start = std::chrono::steady_clock::now();
    for (uint32_t dwFunction : {SETRTS, CLRDTR, SETDTR}) EXPECT_EQ(device.SetLine(dwFunction), 0);
    EXPECT_LT(std::chrono::steady_clock::now() - start, 2 * CRfc2217Device::kLineAnswerTimeout);
}

TEST_F(Rfc2217ProtocolTest, ServerHangUpIsSeenOnTheEventDescriptor) {
    Open();
    m_server.Send("last");
    m_server.HangUp();
    EXPECT_TRUE(
        test::WaitUntil([&] { return test::WaitFd(m_device.EventFd(), POLLIN, 10) & POLLHUP; }));
    // What came before the hang-up is still there to read.
    EXPECT_EQ(test::ReadBytes(m_device, 4), "last");
    uint8_t byte = 0;
    size_t n = 0;
    EXPECT_EQ(m_device.Read(&byte, 1, n), EIO);
}

}  // namespace
}  // namespace pelnor
