// The port object on the network devices, mapped as COM ports: a block goes
// out and comes back with its received-data event, the modem-line conditions
// follow DTR and RTS with their events, failures carry their numbers, and a
// dropped connection is reported once as a failed wait with the port closed.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "CommTestSupport.h"
#include "FakeComPortServer.h"
#include "NetPeers.h"
#include "comm/CommDlg.h"
#include "comm/ErrorCodes.h"
#include "comm/Journal.h"
#include "comm/NetErrorCodes.h"
#include "comm/PortMap.h"
#include "comm/Rfc2217Device.h"

namespace pelnor::test {
namespace {

enum class Far { Echo, Rfc2217Loop };

struct FarCase {
    const char* name;
    Far far;
    const char* scheme;
};
// The case is named by its name, in the test name and where its parameter is printed.
void PrintTo(const FarCase& c, std::ostream* os) {
    *os << c.name;
}

class NetPortObjectTest : public testing::TestWithParam<FarCase> {
  protected:
    void SetUp() override {
        const bool bStarted =
            GetParam().far == Far::Echo ? StartEchoServer(m_peer) : StartRfc2217Server(m_peer);
        ASSERT_TRUE(bStarted) << m_peer.Output();
        ASSERT_TRUE(m_ports.SetDevice(3, std::string(GetParam().scheme) + m_peer.Address()));
        m_port = std::make_unique<CCommDlg>(m_ports, m_ui, &m_info);
        m_port->m_nPort = 3;
    }
    bool HasModemLines() const { return GetParam().far == Far::Rfc2217Loop; }

    // Pumps the UI thread until n bytes were read or the time is up.
    std::string ReadBlock(size_t n) {
        std::string got;
        m_ui.PumpUntil(
            [&] {
                uint8_t buffer[512];
                uint32_t nRead = 0;
                const uint32_t dwError = m_port->Read(sizeof buffer, buffer, nRead);
                got.append(reinterpret_cast<const char*>(buffer), nRead);
                return got.size() >= n || dwError != 0;
            },
            3000ms);
        return got;
    }
    bool Notified(uint32_t dwEvent) const {
        for (const Notification& call : m_handler.calls)
            if (call.hPort != 0 && (call.dwEvents & dwEvent)) return true;
        return false;
    }

    CPeerProcess m_peer;
    CPortMap m_ports;
    QueueDispatcher m_ui;
    RecordingInfo m_info;
    RecordingHandler m_handler;
    std::unique_ptr<CCommDlg> m_port;
};

// STX, a text with 0xFF and the control characters, ETX and its XOR check byte.
TEST_P(NetPortObjectTest, ABlockGoesOutAndComesBackWithItsCheckByte) {
    ASSERT_EQ(m_port->Open(&m_handler), 0u);
    std::string block =
        "\x02"
        "DATA\xFF\xFF\x10\x0D\x00\x7F"
        "0123\x03";
    block.insert(6, 1, '\0');
    uint8_t bcc = 0;
    for (size_t i = 1; i < block.size(); ++i) bcc ^= static_cast<uint8_t>(block[i]);
    block.push_back(static_cast<char>(bcc));
    ASSERT_EQ(m_port->Write(static_cast<uint32_t>(block.size()),
                            reinterpret_cast<const uint8_t*>(block.data())),
              0u);
    // The arrival is announced before anything is read: bytes read first can
    // leave the watch thread nothing to announce when it looks.
    EXPECT_TRUE(m_ui.PumpUntil([&] { return Notified(EV_RXCHAR); }));
    const std::string got = ReadBlock(block.size());
    EXPECT_EQ(got, block);
    uint8_t check = 0;
    for (size_t i = 1; i + 1 < got.size(); ++i) check ^= static_cast<uint8_t>(got[i]);
    EXPECT_EQ(check, static_cast<uint8_t>(got.back()));
    EXPECT_EQ(m_info.nSettingsShown, 1);
}

TEST_P(NetPortObjectTest, ModemLineConditionsFollowDtrAndRts) {
    CommSettings& dcb = m_port->m_dcb;
    dcb.fOutxCtsFlow = dcb.fOutxDsrFlow = dcb.fDsrSensitivity = 0;
    ASSERT_EQ(m_port->Open(&m_handler), 0u);
    if (!HasModemLines()) {
        // As on a pseudo terminal: the query and the switches fail with 1.
        uint32_t dwStatus = 0;
        EXPECT_EQ(m_port->GetModemStatus(dwStatus), ERROR_INVALID_FUNCTION);
        EXPECT_EQ(m_port->EscapeFunction(CLRRTS), ERROR_INVALID_FUNCTION);
        return;
    }
    EXPECT_EQ(m_info.dwLamps, MS_CTS_ON | MS_DSR_ON | MS_RLSD_ON);
    const struct {
        uint32_t dwFunction, dwStatus, dwEvent;
    } steps[] = {{CLRRTS, MS_DSR_ON | MS_RLSD_ON, EV_CTS},
                 {CLRDTR, MS_RLSD_ON, EV_DSR},
                 {SETRTS, MS_CTS_ON | MS_RLSD_ON, EV_CTS},
                 {SETDTR, MS_CTS_ON | MS_DSR_ON | MS_RLSD_ON, EV_DSR}};
    for (const auto& step : steps) {
        m_handler.calls.clear();
        ASSERT_EQ(m_port->EscapeFunction(step.dwFunction), 0u);
        // The next statement's condition already sees the switched line.
        EXPECT_EQ(ModemLines(*m_port), static_cast<int32_t>(step.dwStatus));
        EXPECT_TRUE(m_ui.PumpUntil([&] { return Notified(step.dwEvent); })) << step.dwFunction;
        EXPECT_EQ(m_info.dwLamps, step.dwStatus);
    }
}

TEST_P(NetPortObjectTest, ADroppedConnectionIsOneFailedWaitAndClosesThePort) {
    ASSERT_EQ(m_port->Open(&m_handler), 0u);
    m_peer.Kill();
    ASSERT_TRUE(
        m_ui.PumpUntil([&] { return !m_handler.calls.empty() && !m_port->IsOpen(); }, 3000ms));
    m_ui.PumpUntil([] { return false; }, 200ms);
    ASSERT_EQ(m_handler.calls.size(), 1u);
    EXPECT_EQ(m_handler.calls[0].hPort, 0u);
    EXPECT_EQ(m_handler.calls[0].dwCode, ErrorCodeFromErrno(EIO));
    uint8_t byte = 0;
    uint32_t nRead = 0;
    EXPECT_EQ(m_port->Read(1, &byte, nRead), ERROR_INVALID_HANDLE);
}

TEST_P(NetPortObjectTest, ClosingWhileConnectedNotifiesNothing) {
    ASSERT_EQ(m_port->Open(&m_handler), 0u);
    m_port->Close();
    m_ui.PumpUntil([] { return false; }, 200ms);
    EXPECT_TRUE(m_handler.calls.empty());
}

INSTANTIATE_TEST_SUITE_P(Cases, NetPortObjectTest,
                         testing::Values(FarCase{"Tcp", Far::Echo, "tcp://"},
                                         FarCase{"Rfc2217", Far::Rfc2217Loop, "rfc2217://"}),
                         [](const testing::TestParamInfo<FarCase>& info) {
                             return info.param.name;
                         });

// Line errors the server notifies reach the port as EV_ERR, and ClearError
// gives their bits once.
TEST(NetPortObject, LineErrorsFromTheServerAreEvErrAndClearErrorBits) {
    CFakeComPortServer server;
    CPortMap ports;
    QueueDispatcher ui;
    RecordingHandler handler;
    ASSERT_TRUE(ports.SetDevice(1, "rfc2217://" + server.Address()));
    CCommDlg port(ports, ui, nullptr);
    ASSERT_EQ(port.Open(&handler), 0u);
    server.SendComPort(comport::NOTIFY_LINESTATE,
                       std::string(1, char(comport::LINE_FRAMING | comport::LINE_PARITY)));
    ASSERT_TRUE(ui.PumpUntil([&] {
        for (const Notification& call : handler.calls)
            if (call.hPort && (call.dwEvents & EV_ERR)) return true;
        return false;
    }));
    uint32_t dwErrors = 0;
    ASSERT_EQ(port.ClearError(&dwErrors), 0u);
    EXPECT_EQ(dwErrors, CE_FRAME | CE_RXPARITY);
    ASSERT_EQ(port.ClearError(&dwErrors), 0u);
    EXPECT_EQ(dwErrors, 0u);
}

// Each line state the server notifies is the line error a local port
// reports (ClearError's bits, the ERROR event of the journal), and its modem
// state notifications are LINES events, as the engine sees them on a tty.
TEST(NetPortObject, NotificationsAreTheLineErrorsAndLinesOfALocalPort) {
    const struct {
        uint8_t nLineState;
        uint32_t dwErrors;
        const char* journaled;
    } cases[] = {
        {comport::LINE_BREAK, CE_BREAK, "BREAK"},
        {comport::LINE_FRAMING, CE_FRAME, "FRAME"},
        {comport::LINE_PARITY, CE_RXPARITY, "PARITY"},
        {comport::LINE_OVERRUN, CE_OVERRUN, "OVERRUN"},
        {comport::LINE_PARITY | comport::LINE_OVERRUN, CE_RXPARITY | CE_OVERRUN, "OVERRUN PARITY"},
    };
    CFakeComPortServer server;
    CPortMap ports;
    QueueDispatcher ui;
    RecordingHandler handler;
    const std::string path = ::testing::TempDir() + "/notifications." + std::to_string(getpid());
    auto journal = std::make_shared<CJournalWriter>();
    ASSERT_EQ(journal->Open(path), 0);
    ports.SetJournal(journal);
    ASSERT_TRUE(ports.SetDevice(1, "rfc2217://" + server.Address()));
    CCommDlg port(ports, ui, nullptr);
    // As the engine does: line errors are taken when they are announced.
    std::vector<uint32_t> taken;
    handler.onNotify = [&](const Notification& call) {
        uint32_t dwErrors = 0;
        if ((call.dwEvents & EV_ERR) && port.ClearError(&dwErrors) == 0) taken.push_back(dwErrors);
    };
    ASSERT_EQ(port.Open(&handler), 0u);
    // The open asked for every line state the port reports.
    ASSERT_TRUE(server.WaitForMessages([](const std::vector<std::string>& messages) {
        for (const std::string& m : messages)
            if (m.size() == 2 && m[0] == comport::SET_LINESTATE_MASK)
                return uint8_t(m[1]) == (comport::LINE_BREAK | comport::LINE_FRAMING |
                                         comport::LINE_PARITY | comport::LINE_OVERRUN);
        return false;
    }));
    for (const auto& c : cases) {
        taken.clear();
        server.SendComPort(comport::NOTIFY_LINESTATE, std::string(1, char(c.nLineState)));
        ASSERT_TRUE(ui.PumpUntil([&] { return !taken.empty(); })) << c.journaled;
        EXPECT_EQ(taken.front(), c.dwErrors) << c.journaled;
    }
    // DSR drops, then CTS with it; then RING comes and goes between two notices.
    server.SendComPort(comport::NOTIFY_MODEMSTATE,
                       std::string(1, char(MS_CTS_ON | comport::DELTA_DSR)));
    ASSERT_TRUE(ui.PumpUntil([&] { return ModemLines(port) == int32_t(MS_CTS_ON); }));
    server.SendComPort(comport::NOTIFY_MODEMSTATE, std::string(1, char(comport::DELTA_CTS)));
    ASSERT_TRUE(ui.PumpUntil([&] { return ModemLines(port) == 0; }));
    port.Close();

    std::vector<JournalEvent> events;
    std::string sError;
    ASSERT_EQ(ReadJournal(path, events, sError), 0) << sError;
    ::unlink(path.c_str());
    std::vector<std::string> errors, lines;
    for (const JournalEvent& e : events) {
        if (e.kind == JournalKind::Error) errors.push_back(e.sText);
        if (e.kind == JournalKind::Lines) lines.push_back(e.sText);
    }
    EXPECT_EQ(errors,
              (std::vector<std::string>{"BREAK", "FRAME", "PARITY", "OVERRUN", "OVERRUN PARITY"}));
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines.front(), "CTS=1 DSR=1 RI=0 DCD=0");  // the server's state at open
    EXPECT_EQ(lines[lines.size() - 2], "CTS=1 DSR=0 RI=0 DCD=0");
    EXPECT_EQ(lines.back(), "CTS=0 DSR=0 RI=0 DCD=0");
}

// A switch the server does not confirm is journaled when it went out, not
// when the wait for the confirmation gave up a second later.
TEST(NetPortObject, AnUnconfirmedSwitchIsJournaledWhenSent) {
    CFakeComPortServer server;
    server.AnswerLines(false);
    CPortMap ports;
    QueueDispatcher ui;
    RecordingHandler handler;
    const std::string path =
        ::testing::TempDir() + "/unconfirmed_switch." + std::to_string(getpid());
    auto journal = std::make_shared<CJournalWriter>();
    ASSERT_EQ(journal->Open(path), 0);
    ports.SetJournal(journal);
    ASSERT_TRUE(ports.SetDevice(1, "rfc2217://" + server.Address()));
    CCommDlg port(ports, ui, nullptr);
    ASSERT_EQ(port.Open(&handler), 0u);
    using namespace std::chrono;
    const auto sentAt = system_clock::now();
    ASSERT_EQ(port.EscapeFunction(CLRDTR), 0u);
    const auto returnedAt = system_clock::now();
    ASSERT_GE(returnedAt - sentAt, 500ms) << "the server confirmed the switch";
    port.Close();

    std::vector<JournalEvent> events;
    std::string sError;
    ASSERT_EQ(ReadJournal(path, events, sError), 0) << sError;
    ::unlink(path.c_str());
    const auto it = std::find_if(events.begin(), events.end(),
                                 [](const JournalEvent& e) { return e.sText == "DTR=0"; });
    ASSERT_NE(it, events.end());
    const int64_t nSentUs = duration_cast<microseconds>(sentAt.time_since_epoch()).count();
    EXPECT_LT(it->nTimeUs - nSentUs, 200000) << "journaled when the wait ended";
    // It keeps its place before what came later.
    EXPECT_EQ((it + 1)->kind, JournalKind::Close);
}

struct OpenFailureCase {
    const char* name;
    std::string device;
    uint32_t dwError;
};
// The case is named by its name, in the test name and where its parameter is printed.
void PrintTo(const OpenFailureCase& c, std::ostream* os) {
    *os << c.name;
}

class NetPortOpenFailure : public testing::TestWithParam<OpenFailureCase> {};

// The numbers the log line of a failed OPEN shows; the port stays closed.
TEST_P(NetPortOpenFailure, LeavesItsNumber) {
    CPortMap ports;
    QueueDispatcher ui;
    RecordingHandler handler;
    ASSERT_TRUE(ports.SetDevice(1, GetParam().device));
    CCommDlg port(ports, ui, nullptr);
    EXPECT_EQ(port.Open(&handler), GetParam().dwError);
    EXPECT_FALSE(port.IsOpen());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, NetPortOpenFailure,
    testing::Values(
        // Port 1 on loopback: nothing listens there in a test environment.
        OpenFailureCase{"Refused", "tcp://127.0.0.1:1", ERROR_CONNECTION_REFUSED},
        OpenFailureCase{"Rfc2217Refused", "rfc2217://127.0.0.1:1", ERROR_CONNECTION_REFUSED},
        OpenFailureCase{"HostNotFound", "rfc2217://no..such.host:2217", WSAHOST_NOT_FOUND},
        OpenFailureCase{"NoPortNumber", "tcp://127.0.0.1", ERROR_INVALID_PARAMETER}),
    [](const testing::TestParamInfo<OpenFailureCase>& info) { return info.param.name; });

}  // namespace
}  // namespace pelnor::test
