// The port object's operations on the test and loopback devices: defaults,
// results and error codes, modem lines, line errors, flow control and the
// bounded write.
#include <gtest/gtest.h>
#include <sys/eventfd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "CommTestSupport.h"
#include "comm/CommDlg.h"
#include "comm/ErrorCodes.h"
#include "comm/LoopDevice.h"
#include "comm/PortMap.h"
#include "comm/TestDevice.h"

namespace pelnor::test {
namespace {

constexpr int kTestPort = 1, kLoopPort = 2;

// Gives each test a port object of its own over a map in which port 1 is a test device, driven
// from the far side through m_device, and port 2 is the loopback. Tests change m_port's settings
// first and then call OpenPort, since the settings take effect at the open.
class CommDlgTest : public ::testing::Test {
  protected:
    CommDlgTest() {
        m_ports.AttachDevice("test:a", m_device);
        m_ports.SetDevice(kTestPort, "test:a");
        m_ports.SetDevice(kLoopPort, "loop");
        m_port = std::make_unique<CCommDlg>(m_ports, m_ui, &m_info);
    }
    // Changes only the port number, so settings a test has made in m_dcb stay; returns the code of
    // Open, 0 for success.
    uint32_t OpenPort(int nPort) {
        m_port->m_nPort = nPort;
        return m_port->Open(&m_handler);
    }
    // Reads until a count of zero or less, so a failed read ends it just as an empty queue does; a
    // test that cares about the difference must look at LastError.
    std::string ReadAll() {
        std::string text;
        uint8_t buffer[256];
        for (int n; (n = ReadCount(*m_port, sizeof buffer, buffer)) > 0;)
            text.append(reinterpret_cast<char*>(buffer), static_cast<size_t>(n));
        return text;
    }
    // Gives only success or failure; the code of a failed write is then in LastError.
    bool WriteText(const std::string& text) {
        return m_port->Write(static_cast<uint32_t>(text.size()),
                             reinterpret_cast<const uint8_t*>(text.data())) == 0;
    }

    CPortMap m_ports;
    std::shared_ptr<CTestDevice> m_device = std::make_shared<CTestDevice>();
    QueueDispatcher m_ui;
    RecordingInfo m_info;
    RecordingHandler m_handler;
    // Declared last and so destroyed first, while the map, the dispatcher, the information window
    // and the handler it was given still exist.
    std::unique_ptr<CCommDlg> m_port;
};

TEST_F(CommDlgTest, FreshObjectHasTheDefaults) {
    const CommSettings& dcb = m_port->m_dcb;
    EXPECT_EQ(m_port->m_nPort, 1);
    EXPECT_EQ(dcb.BaudRate, 9600u);
    EXPECT_EQ(dcb.ByteSize, 8);
    EXPECT_EQ(dcb.Parity, 0);
    EXPECT_EQ(dcb.StopBits, 0);
    // CTS flow, DSR flow and DSR sensitivity are all on in a fresh object, so a test that wants
    // bytes to pass while those lines are off has to clear these fields before the open.
    EXPECT_EQ(dcb.fOutxCtsFlow, 1u);
    EXPECT_EQ(dcb.fOutxDsrFlow, 1u);
    EXPECT_EQ(dcb.fDtrControl, 1u);
    EXPECT_EQ(dcb.fDsrSensitivity, 1u);
    EXPECT_EQ(dcb.fOutX, 0u);
    EXPECT_EQ(dcb.fInX, 0u);
    EXPECT_EQ(dcb.fRtsControl, 1u);
    EXPECT_EQ(dcb.XonChar, 0);
    EXPECT_EQ(dcb.XoffChar, 0);
    EXPECT_EQ(m_port->m_dwInQueue, 2048u);
    EXPECT_EQ(m_port->m_dwOutQueue, 2048u);
    EXPECT_EQ(m_port->LastError(), 0u);
    EXPECT_FALSE(m_port->IsOpen());
}

TEST_F(CommDlgTest, OpenWithDefaultsRaisesDtrAndRtsAndFillsTheInformationWindow) {
    ASSERT_EQ(OpenPort(kTestPort), 0u);
    EXPECT_EQ(m_port->LastError(), 0u);
    EXPECT_TRUE(m_device->IsOpen());
    EXPECT_TRUE(m_device->Dtr());
    EXPECT_TRUE(m_device->Rts());
    EXPECT_EQ(m_device->LastSettings().BaudRate, 9600u);
    EXPECT_NE(m_port->PortHandle(), 0u);
    EXPECT_EQ(m_info.nSettingsShown, 1);
    EXPECT_EQ(m_info.nShownPort, kTestPort);
    EXPECT_EQ(m_info.nLampsShown, 1);
    // No test code has set the device's lines here, so these are the ones it starts with.
    EXPECT_EQ(m_info.dwLamps, MS_CTS_ON | MS_DSR_ON | MS_RLSD_ON);
}

TEST_F(CommDlgTest, LinesAtOpenFollowDtrAndRtsControl) {
    m_port->m_dcb.fDtrControl = 0;
    m_port->m_dcb.fRtsControl = 0;
    ASSERT_EQ(OpenPort(kTestPort), 0u);
    EXPECT_FALSE(m_device->Dtr());
    EXPECT_FALSE(m_device->Rts());
}

TEST_F(CommDlgTest, SettingsChangedAfterOpenWaitForTheNextOpen) {
    ASSERT_EQ(OpenPort(kTestPort), 0u);
    // Changes only the object's own copy: the device and the information window must both keep
    // 9600 until the port is closed and opened again.
    m_port->m_dcb.BaudRate = 115200;
    EXPECT_EQ(m_device->LastSettings().BaudRate, 9600u);
    EXPECT_EQ(m_info.shown.BaudRate, 9600u);
    m_port->Close();
    ASSERT_EQ(m_port->Open(&m_handler), 0u);
    EXPECT_EQ(m_device->LastSettings().BaudRate, 115200u);
    EXPECT_EQ(m_info.shown.BaudRate, 115200u);
}

TEST_F(CommDlgTest, ClosedPortFailsEveryOperationWithInvalidHandle) {
    uint8_t byte = 0x41;
    uint32_t dwErrors = 0;
    uint32_t nRead = 0, dwStatus = 0;
    const std::pair<const char*, std::function<uint32_t()>> operations[] = {
        {"Read", [&] { return m_port->Read(1, &byte, nRead); }},
        {"Write", [&] { return m_port->Write(1, &byte); }},
        {"GetModemStatus", [&] { return m_port->GetModemStatus(dwStatus); }},
        {"ClearError", [&] { return m_port->ClearError(&dwErrors); }},
        {"EscapeFunction", [&] { return m_port->EscapeFunction(SETDTR); }},
        {"Purge", [&] { return m_port->Purge(PURGE_RXABORT | PURGE_RXCLEAR); }},
    };
    for (const auto& [name, operation] : operations) {
        // Cleared before each operation, so that the code left by the one before cannot make the
        // next check pass.
        m_port->SetLastError(0);
        EXPECT_EQ(operation(), ERROR_INVALID_HANDLE) << name;
        EXPECT_EQ(m_port->LastError(), ERROR_INVALID_HANDLE) << name;
    }
    // None of the failed operations may open the device on its own.
    EXPECT_EQ(m_device->OpenCount(), 0);
    m_port->Close();  // harmless on a closed port
}

TEST_F(CommDlgTest, SecondOpenIsRefusedAndLeavesThePortAsItWas) {
    ASSERT_EQ(OpenPort(kTestPort), 0u);
    // The refused open must not replace the descriptor in use: the handle stays the same, the
    // device counts one open, and a write still arrives.
    const uintptr_t handle = m_port->PortHandle();
    EXPECT_EQ(m_port->Open(&m_handler), ERROR_ALREADY_EXISTS);
    EXPECT_EQ(m_device->OpenCount(), 1);
    EXPECT_EQ(m_port->PortHandle(), handle);
    EXPECT_TRUE(WriteText("ok"));
    EXPECT_EQ(m_device->TakeWritten(), "ok");
}

struct OpenFailure {
    const char* name;
    // Spoils one thing, in the port's settings, the device or the map, just before the open.
    std::function<void(CCommDlg&, CTestDevice&, CPortMap&)> arrange;
    uint32_t dwError;
    // EACCES, EPERM and EBUSY all give code 5, so only this flag tells missing rights from a port
    // that is held elsewhere.
    bool bPermission;
};

TEST_F(CommDlgTest, FailedOpenReportsTheCodeAndLeavesNothingOpen) {
    const std::string dir = ::testing::TempDir() + "/comm_open_dir";
    std::filesystem::create_directories(dir);
    const std::string plainFile = dir + "/plain";
    std::ofstream(plainFile) << "x";
    const OpenFailure cases[] = {
        {"permission", [](CCommDlg&, CTestDevice& d, CPortMap&) { d.FailOpen(EACCES); }, 5, true},
        {"not permitted", [](CCommDlg&, CTestDevice& d, CPortMap&) { d.FailOpen(EPERM); }, 5, true},
        {"held elsewhere", [](CCommDlg&, CTestDevice& d, CPortMap&) { d.FailOpen(EBUSY); }, 5,
         false},
        {"unknown test device",
         [](CCommDlg&, CTestDevice&, CPortMap& m) { m.SetDevice(1, "test:none"); }, 2, false},
        {"absent tty",
         [](CCommDlg&, CTestDevice&, CPortMap& m) { m.SetDevice(1, "/dev/pelnor-none"); }, 2,
         false},
        {"directory", [&](CCommDlg&, CTestDevice&, CPortMap& m) { m.SetDevice(1, dir); }, 5, false},
        {"not a tty", [&](CCommDlg&, CTestDevice&, CPortMap& m) { m.SetDevice(1, plainFile); }, 1,
         false},
        {"port 0", [](CCommDlg& p, CTestDevice&, CPortMap&) { p.m_nPort = 0; }, 2, false},
        {"port 10", [](CCommDlg& p, CTestDevice&, CPortMap&) { p.m_nPort = 10; }, 2, false},
        {"4 data bits", [](CCommDlg& p, CTestDevice&, CPortMap&) { p.m_dcb.ByteSize = 4; }, 87,
         false},
        {"9 data bits", [](CCommDlg& p, CTestDevice&, CPortMap&) { p.m_dcb.ByteSize = 9; }, 87,
         false},
        {"parity 5", [](CCommDlg& p, CTestDevice&, CPortMap&) { p.m_dcb.Parity = 5; }, 87, false},
        {"stop bits 3", [](CCommDlg& p, CTestDevice&, CPortMap&) { p.m_dcb.StopBits = 3; }, 87,
         false},
        {"rate 0", [](CCommDlg& p, CTestDevice&, CPortMap&) { p.m_dcb.BaudRate = 0; }, 87, false},
    };
    for (const OpenFailure& c : cases) {
        // A map, a device and a port for each case, so that what one case spoils does not reach
        // the next. The dispatcher and the information window are shared, which lets the checks
        // after the loop cover all the cases.
        CPortMap ports;
        auto device = std::make_shared<CTestDevice>();
        ports.AttachDevice("test:a", device);
        ports.SetDevice(1, "test:a");
        CCommDlg port(ports, m_ui, &m_info);
        c.arrange(port, *device, ports);
        EXPECT_EQ(port.Open(&m_handler), c.dwError) << c.name;
        EXPECT_EQ(port.LastOpenWasPermissionDenied(), c.bPermission) << c.name;
        EXPECT_FALSE(port.IsOpen()) << c.name;
        EXPECT_FALSE(device->IsOpen()) << c.name;
    }
    // A failed open shows no settings and leaves no call queued that would run after the port is
    // gone.
    EXPECT_EQ(m_info.nSettingsShown, 0);
    EXPECT_EQ(m_ui.Pending(), 0u);
}

TEST_F(CommDlgTest, EveryOperationClearsTheErrorCodeFirst) {
    ASSERT_EQ(OpenPort(kTestPort), 0u);
    uint8_t byte = 0;
    uint32_t dwErrors = 0, nRead = 0, dwStatus = 0;
    const std::pair<const char*, std::function<void()>> operations[] = {
        {"Read", [&] { m_port->Read(1, &byte, nRead); }},
        {"Write", [&] { m_port->Write(1, &byte); }},
        {"GetModemStatus", [&] { m_port->GetModemStatus(dwStatus); }},
        {"ClearError", [&] { m_port->ClearError(&dwErrors); }},
        {"EscapeFunction", [&] { m_port->EscapeFunction(CLRRTS); }},
        {"Purge", [&] { m_port->Purge(PURGE_TXABORT | PURGE_TXCLEAR); }},
    };
    for (const auto& [name, operation] : operations) {
        // A stale code is planted before each operation; one that succeeds without clearing it
        // would still show 1117 below.
        m_port->SetLastError(1117);
        operation();
        EXPECT_EQ(m_port->LastError(), 0u) << name;
    }
}

TEST_F(CommDlgTest, ReadReturnsZeroWhenNothingArrivedAndWhatArrivedOtherwise) {
    ASSERT_EQ(OpenPort(kTestPort), 0u);
    uint8_t buffer[8];
    // An empty queue is no error: the count is 0 and the error code stays 0.
    EXPECT_EQ(ReadCount(*m_port, sizeof buffer, buffer), 0);
    EXPECT_EQ(m_port->LastError(), 0u);
    ASSERT_TRUE(m_device->Receive("abc"));
    EXPECT_EQ(ReadCount(*m_port, 2, buffer), 2);
    EXPECT_EQ(ReadAll(), "c");
}

// A read takes what waits on the device at once and keeps what it was not
// asked for, for the next reads: however the reads are cut, the bytes come in
// the order they arrived, none twice and none lost.
TEST_F(CommDlgTest, ReadsOfAnySizeTakeTheBytesInTheOrderTheyArrived) {
    // In each row the last read is larger than what the others leave of the 9000 bytes: after
    // 1+1+1 there are 8997 left for the read of 9000, after 4096+3 there are 4901 for the read of
    // 5000. So the whole stream can be compared without reading on.
    const std::vector<std::vector<uint32_t>> cuts = {
        {1, 1, 1, 9000},     // single bytes, then the rest in one large read
        {4095, 1, 1, 8000},  // across the end of what one small read took
        {4096, 3, 5000},     // held bytes first, then the device again
        {2, 4097, 700, 10000},
    };
    std::string stream;
    // The pattern repeats every 251 bytes, which does not divide 4096, so a block of 4096 lost,
    // doubled or swapped shifts the values and shows in the comparison.
    for (int i = 0; i < 9000; ++i) stream.push_back(static_cast<char>(i * 7 % 251));
    // As large as the largest read in cuts; a longer cut needs a longer buffer.
    std::vector<uint8_t> buffer(10000);
    for (size_t c = 0; c < std::size(cuts); ++c) {
        ASSERT_EQ(OpenPort(kTestPort), 0u);
        ASSERT_TRUE(m_device->Receive(stream));
        std::string got;
        for (uint32_t n : cuts[c]) {
            uint32_t nRead = 0;
            ASSERT_EQ(m_port->Read(n, buffer.data(), nRead), 0u) << "cut " << c;
            ASSERT_LE(nRead, n) << "cut " << c;
            got.append(reinterpret_cast<char*>(buffer.data()), static_cast<size_t>(nRead));
        }
        EXPECT_EQ(got, stream) << "cut " << c;
        m_port->Close();
    }
}

TEST_F(CommDlgTest, BytesHeldByThePortObjectAreWaitingBytes) {
    ASSERT_EQ(OpenPort(kTestPort), 0u);
    ASSERT_TRUE(m_device->Receive("abc"));
    uint8_t byte = 0;
    ASSERT_EQ(ReadCount(*m_port, 1, &byte), 1);
    // Starts at 1 so that the 0 below must have been written by the call.
    size_t nInDevice = 1;
    ASSERT_EQ(m_device->BytesWaiting(nInDevice), 0);
    ASSERT_EQ(nInDevice, 0u);  // the read took all three from the device
    CommStat stat;
    ASSERT_EQ(m_port->ClearError(nullptr, &stat), 0u);
    // The count covers the bytes held in the object: the device has none, yet two are waiting.
    EXPECT_EQ(stat.cbInQue, 2u);
    // A wait on the device alone would miss the held bytes and report no input although a read
    // would return at once.
    EXPECT_TRUE(m_port->WaitForInput(0));
    EXPECT_EQ(ReadAll(), "bc");
    ASSERT_EQ(m_port->ClearError(nullptr, &stat), 0u);
    EXPECT_EQ(stat.cbInQue, 0u);
    EXPECT_FALSE(m_port->WaitForInput(0));
}

// "abc" arrives and one byte is read, then the input is purged or the port
// reopened: the two bytes read from the device but not yet taken go with it.
TEST_F(CommDlgTest, PurgeOfTheInputAndCloseDropTheBytesNotYetTaken) {
    struct DropCase {
        const char* name;
        std::function<void()> drop;
        // What is still to be read of "bc" after the drop.
        const char* kept;
    };
    // An ASSERT that fails within one of these functions leaves only that function; the test goes
    // on and the comparison after it still runs.
    const DropCase cases[] = {
        {"purge input", [&] { ASSERT_EQ(m_port->Purge(PURGE_RXCLEAR), 0u); }, ""},
        {"abort input", [&] { ASSERT_EQ(m_port->Purge(PURGE_RXABORT), 0u); }, ""},
        {"purge output", [&] { ASSERT_EQ(m_port->Purge(PURGE_TXABORT | PURGE_TXCLEAR), 0u); },
         "bc"},
        {"close and open",
         [&] {
             m_port->Close();
             ASSERT_EQ(OpenPort(kTestPort), 0u);
         },
         ""},
    };
    for (const DropCase& c : cases) {
        ASSERT_EQ(OpenPort(kTestPort), 0u) << c.name;
        ASSERT_TRUE(m_device->Receive("abc"));
        uint8_t byte = 0;
        ASSERT_EQ(ReadCount(*m_port, 1, &byte), 1) << c.name;
        c.drop();
        // A byte that arrives after the drop must come through, so the drop takes only what was
        // there before: purging the output gives "bcz", the others "z".
        ASSERT_TRUE(m_device->Receive("z"));
        EXPECT_EQ(ReadAll(), std::string(c.kept) + "z") << c.name;
        m_port->Close();
    }
}

TEST_F(CommDlgTest, BytesHeldWhenTheFarEndHangsUpAreReadBeforeTheFailure) {
    ASSERT_EQ(OpenPort(kTestPort), 0u);
    ASSERT_TRUE(m_device->Receive("abc"));
    uint8_t buffer[8];
    ASSERT_EQ(ReadCount(*m_port, 1, buffer), 1);
    // One byte was read, so "bc" is held in the object when the line goes. The next read must
    // return those two as a success, and only the read after it may report the failure.
    m_device->HangUp();
    ASSERT_EQ(ReadCount(*m_port, sizeof buffer, buffer), 2);
    EXPECT_EQ(m_port->LastError(), 0u);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer), 2), "bc");
    // Starts at 1 to show that a failing read sets the count to 0.
    uint32_t nRead = 1;
    EXPECT_EQ(m_port->Read(sizeof buffer, buffer, nRead), ERROR_IO_DEVICE);
    EXPECT_EQ(nRead, 0u);
}

TEST_F(CommDlgTest, UnknownLineFunctionIsAnInvalidParameter) {
    ASSERT_EQ(OpenPort(kTestPort), 0u);
    EXPECT_EQ(m_port->EscapeFunction(99), ERROR_INVALID_PARAMETER);
}

TEST_F(CommDlgTest, ClearErrorReportsEachErrorOnce) {
    ASSERT_EQ(OpenPort(kTestPort), 0u);
    m_device->RaiseLineErrors(CE_FRAME | CE_RXPARITY | CE_BREAK);
    uint32_t dwErrors = 0;
    ASSERT_EQ(m_port->ClearError(&dwErrors), 0u);
    EXPECT_EQ(dwErrors, CE_FRAME | CE_RXPARITY | CE_BREAK);
    // The first call took the errors with it, so a second one finds none.
    ASSERT_EQ(m_port->ClearError(&dwErrors), 0u);
    EXPECT_EQ(dwErrors, 0u);
    m_device->RaiseLineErrors(CE_OVERRUN | CE_RXOVER);
    CommStat stat;
    ASSERT_TRUE(m_device->Receive("xy"));
    ASSERT_EQ(m_port->ClearError(&dwErrors, &stat), 0u);
    EXPECT_EQ(dwErrors, CE_OVERRUN | CE_RXOVER);
    EXPECT_EQ(stat.cbInQue, 2u);
}

TEST_F(CommDlgTest, ErrorsFromBeforeTheOpenAreNotReported) {
    m_device->RaiseLineErrors(CE_FRAME);  // nothing open yet: lost with the device state
    ASSERT_EQ(OpenPort(kTestPort), 0u);
    // Not 0, so that the check proves ClearError wrote it.
    uint32_t dwErrors = 1;
    ASSERT_EQ(m_port->ClearError(&dwErrors), 0u);
    EXPECT_EQ(dwErrors, 0u);
}

TEST_F(CommDlgTest, DeviceWithoutModemLinesFailsTheLineOperationsOnly) {
    // Set before the open, which must still succeed: only GetModemStatus and EscapeFunction depend
    // on the lines.
    m_device->SetWithoutModemLines(true);
    ASSERT_EQ(OpenPort(kTestPort), 0u);
    EXPECT_EQ(m_info.nLampsShown, 0);  // the lamps stay as they were
    uint32_t dwStatus = 0;
    EXPECT_EQ(m_port->GetModemStatus(dwStatus), ERROR_INVALID_FUNCTION);
    EXPECT_EQ(m_port->EscapeFunction(SETDTR), ERROR_INVALID_FUNCTION);
    uint32_t dwErrors = 1;
    EXPECT_EQ(m_port->ClearError(&dwErrors), 0u);
    EXPECT_EQ(dwErrors, 0u);
    // DSR flow and sensitivity are on, but with no lines to look at they hold nothing.
    EXPECT_TRUE(WriteText("go"));
    ASSERT_TRUE(m_device->Receive("in"));
    EXPECT_EQ(ReadAll(), "in");
}

TEST_F(CommDlgTest, LoopbackEchoesAndItsLinesFollowDtrAndRts) {
    ASSERT_EQ(OpenPort(kLoopPort), 0u);
    EXPECT_TRUE(WriteText("hello"));
    EXPECT_EQ(ReadAll(), "hello");
    EXPECT_EQ(ModemLines(*m_port), static_cast<int32_t>(MS_CTS_ON | MS_DSR_ON | MS_RLSD_ON));
    struct Step {
        uint32_t dwFunction;
        int32_t status;
    };
    // The steps build on each other. RTS comes back as CTS, and DTR as both DSR and RLSD: CLRRTS
    // takes away CTS only, CLRDTR then leaves nothing, SETRTS brings back CTS, and SETDTR the
    // other two.
    const Step steps[] = {
        {CLRRTS, MS_DSR_ON | MS_RLSD_ON},
        {CLRDTR, 0},
        {SETRTS, MS_CTS_ON},
        {SETDTR, MS_CTS_ON | MS_DSR_ON | MS_RLSD_ON},
    };
    for (const Step& step : steps) {
        ASSERT_EQ(m_port->EscapeFunction(step.dwFunction), 0u);
        EXPECT_EQ(ModemLines(*m_port), step.status) << step.dwFunction;
    }
}

TEST_F(CommDlgTest, LoopbackAcceptsEveryFrameFormat) {
    m_port->m_dcb.ByteSize = 7;
    // The codes are those the text below spells out: parity 3 is mark (M) and stop bits 1 is one
    // and a half, not one.
    m_port->m_dcb.Parity = 3;
    m_port->m_dcb.StopBits = 1;
    m_port->m_dcb.BaudRate = 256000;
    ASSERT_EQ(OpenPort(kLoopPort), 0u);
    EXPECT_TRUE(WriteText("7M1.5"));
    EXPECT_EQ(ReadAll(), "7M1.5");
}

TEST_F(CommDlgTest, LoopbackOverflowLosesBytesAndReportsReceiveOverflow) {
    ASSERT_EQ(OpenPort(kLoopPort), 0u);
    const std::string block(4096, 'x');
    // Because of <=, the loop writes one block more than the whole blocks that fit, so the total
    // always passes the capacity. Each write still succeeds: the loss shows only in ClearError.
    for (size_t n = 0; n <= CLoopDevice::kCapacity; n += block.size())
        ASSERT_TRUE(WriteText(block));
    uint32_t dwErrors = 0;
    ASSERT_EQ(m_port->ClearError(&dwErrors), 0u);
    EXPECT_EQ(dwErrors, CE_RXOVER);
    EXPECT_EQ(ReadAll().size(), CLoopDevice::kCapacity);
}

// Output held by flow control: the write gives up after its bound with 1460.
struct HeldCase {
    const char* name;
    uint32_t dwFunction;  // the line the loopback plug turns off
    bool bCtsFlow, bDsrFlow;
};

TEST_F(CommDlgTest, LoopbackFlowControlHoldsOutputUntilTheWriteTimesOut) {
    const HeldCase cases[] = {
        {"CTS flow, RTS off", CLRRTS, true, false},
        {"DSR flow, DTR off", CLRDTR, false, true},
    };
    for (const HeldCase& c : cases) {
        // No information window is given; the port has to work without one.
        CCommDlg port(m_ports, m_ui, nullptr);
        port.m_nPort = kLoopPort;
        // Just one of the two flow controls is on in each case, so the line that is turned off is
        // the only thing that can hold the byte.
        port.m_dcb.fOutxCtsFlow = c.bCtsFlow;
        port.m_dcb.fOutxDsrFlow = c.bDsrFlow;
        port.m_dcb.BaudRate = 115200;
        // At 115200 a byte takes under 0.1 ms, so the bound of the write is nearly all this margin
        // and the test stays short.
        port.m_dwWriteMarginMs = 50;
        ASSERT_EQ(port.Open(&m_handler), 0u) << c.name;
        // Only after the open, which raises DTR and RTS and would undo it.
        ASSERT_EQ(port.EscapeFunction(c.dwFunction), 0u) << c.name;
        const uint8_t byte = 'z';
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(port.Write(1, &byte), ERROR_TIMEOUT) << c.name;
        EXPECT_LT(std::chrono::steady_clock::now() - start, 1s) << c.name;
    }
}

TEST_F(CommDlgTest, WithoutFlowControlTheLinesHoldNothing) {
    m_port->m_dcb.fOutxCtsFlow = 0;
    m_port->m_dcb.fOutxDsrFlow = 0;
    // Needed for the echo: with sensitivity on, the bytes coming back while DSR is low would be
    // dropped and the read would find nothing.
    m_port->m_dcb.fDsrSensitivity = 0;
    ASSERT_EQ(OpenPort(kLoopPort), 0u);
    ASSERT_EQ(m_port->EscapeFunction(CLRRTS), 0u);
    ASSERT_EQ(m_port->EscapeFunction(CLRDTR), 0u);
    EXPECT_TRUE(WriteText("free"));
    EXPECT_EQ(ReadAll(), "free");
}

TEST_F(CommDlgTest, DsrSensitivityDropsBytesReceivedWhileDsrIsLow) {
    m_port->m_dcb.fOutxDsrFlow = 0;
    ASSERT_EQ(OpenPort(kTestPort), 0u);
    // Leaves CTS on and turns DSR off, so DSR alone accounts for the loss.
    m_device->SetModemLines(MS_CTS_ON);
    ASSERT_TRUE(m_device->Receive("lost"));
    EXPECT_EQ(ReadAll(), "");
    // Turning DSR on again must not bring the dropped bytes back: the next read gives "kept"
    // alone.
    m_device->SetModemLines(MS_CTS_ON | MS_DSR_ON);
    ASSERT_TRUE(m_device->Receive("kept"));
    EXPECT_EQ(ReadAll(), "kept");
}

// A handshake line follows the input queue: down above three quarters, up
// again at a quarter, whether reading, dropping or a purge emptied the queue.
struct HandshakeCase {
    const char* name;
    bool bDtr;  // DTR handshake, else RTS handshake
};

TEST_F(CommDlgTest, HandshakeLineIsLowWhileTheInputQueueIsFull) {
    const HandshakeCase cases[] = {{"DTR", true}, {"RTS", false}};
    for (const HandshakeCase& c : cases) {
        auto device = std::make_shared<CTestDevice>();
        m_ports.AttachDevice("test:hs", device);
        m_ports.SetDevice(3, "test:hs");
        CCommDlg port(m_ports, m_ui, nullptr);
        port.m_nPort = 3;
        if (c.bDtr)
            port.m_dcb.fDtrControl = 2;
        else
            port.m_dcb.fRtsControl = 2;
        port.m_dcb.fOutxCtsFlow = 0;
        // With 16 bytes three quarters are 12 and a quarter is 4, the levels the counts below are
        // chosen around.
        port.m_dwInQueue = 16;
        auto line = [&] { return c.bDtr ? device->Dtr() : device->Rts(); };
        // The line without handshake, which must stay up while the other one drops.
        auto other = [&] { return c.bDtr ? device->Rts() : device->Dtr(); };
        ASSERT_EQ(port.Open(&m_handler), 0u) << c.name;
        EXPECT_TRUE(line()) << c.name;
        ASSERT_TRUE(device->Receive(std::string(14, 'q')));
        uint8_t buffer[16];
        ASSERT_EQ(ReadCount(port, 1, buffer), 1) << c.name;  // 13 left: above three quarters
        EXPECT_FALSE(line()) << c.name;
        EXPECT_TRUE(other()) << c.name;
        // 11 left, between the two levels: the line stays down, for it does not rise as soon as
        // the queue is under three quarters.
        ASSERT_EQ(ReadCount(port, 2, buffer), 2) << c.name;
        EXPECT_FALSE(line()) << c.name;
        ASSERT_EQ(ReadCount(port, 7, buffer), 7) << c.name;  // 4 left: a quarter
        EXPECT_TRUE(line()) << c.name;

        // 4 were left, so the queue now holds 16; after the read of one it is 15 and the line is
        // down. The purge empties it at once, without passing through a read that could raise the
        // line.
        ASSERT_TRUE(device->Receive(std::string(12, 'r')));
        ASSERT_EQ(ReadCount(port, 1, buffer), 1) << c.name;
        EXPECT_FALSE(line()) << c.name;
        ASSERT_EQ(port.Purge(PURGE_RXABORT | PURGE_RXCLEAR), 0u) << c.name;
        EXPECT_TRUE(line()) << c.name;

        // Bytes that DSR sensitivity drops empty the queue as well.
        ASSERT_TRUE(device->Receive(std::string(14, 's')));
        ASSERT_EQ(ReadCount(port, 1, buffer), 1) << c.name;
        EXPECT_FALSE(line()) << c.name;
        // DSR goes off with 13 bytes waiting. The read then returns none of them, but the queue is
        // empty and the line has to rise; otherwise the far end would wait for ever.
        device->SetModemLines(MS_CTS_ON);
        EXPECT_EQ(ReadCount(port, sizeof buffer, buffer), 0) << c.name;
        EXPECT_TRUE(line()) << c.name;
    }
}

// The levels of a 16-byte input queue at which the handshake line switches:
// down at three quarters (12), up at a quarter (4), kept in between on the way
// down and on the way up.
TEST_F(CommDlgTest, HandshakeLineSwitchesAtThreeQuartersAndAtAQuarter) {
    struct Step {
        int nReceive, nRead;  // bytes that arrive, bytes read
        size_t nLevel;        // the queue after the step
        bool bUp;
    };
    // Levels 11 and 5 come up twice with opposite results, which is the point of the table: 11 is
    // up while the queue fills from below and down once it has reached 12; 5 is down while it
    // empties and up again after it has touched 4. Each row starts from the level the row before
    // left, so a new row must fit in its place.
    const Step steps[] = {{11, 0, 11, true}, {1, 0, 12, false}, {0, 1, 11, false},
                          {0, 6, 5, false},  {0, 1, 4, true},   {1, 0, 5, true},
                          {6, 0, 11, true},  {1, 0, 12, false}, {4, 0, 16, false},
                          {0, 12, 4, true}};
    for (const HandshakeCase& c : {HandshakeCase{"DTR", true}, HandshakeCase{"RTS", false}}) {
        auto device = std::make_shared<CTestDevice>();
        m_ports.AttachDevice("test:levels", device);
        m_ports.SetDevice(3, "test:levels");
        CCommDlg port(m_ports, m_ui, nullptr);
        port.m_nPort = 3;
        (c.bDtr ? port.m_dcb.fDtrControl : port.m_dcb.fRtsControl) = 2;
        port.m_dwInQueue = 16;
        // A handler for this port alone, so that its growing list of calls is a sign of this
        // port's events only.
        RecordingHandler handler;
        ASSERT_EQ(port.Open(&handler), 0u) << c.name;
        auto line = [&] { return c.bDtr ? device->Dtr() : device->Rts(); };
        for (const Step& step : steps) {
            if (step.nReceive) {
                // Counted before the bytes arrive, so that the call they cause is seen as new.
                // Without a read, the port learns of them only through its notification, which
                // runs when m_ui is pumped; the line is looked at after that.
                const size_t nCalls = handler.calls.size();
                ASSERT_TRUE(device->Receive(std::string(step.nReceive, 'q')));
                ASSERT_TRUE(m_ui.PumpUntil([&] { return handler.calls.size() > nCalls; }));
            }
            uint8_t buffer[16];
            if (step.nRead) {
                ASSERT_EQ(ReadCount(port, step.nRead, buffer), step.nRead);
            }
            CommStat stat;
            ASSERT_EQ(port.ClearError(nullptr, &stat), 0u);
            // Checks the level before the line, so that a miscounted step is not taken for a wrong
            // switching level.
            ASSERT_EQ(stat.cbInQue, step.nLevel) << c.name;
            EXPECT_EQ(line(), step.bUp) << c.name << " at " << step.nLevel;
        }
    }
}

TEST_F(CommDlgTest, WriteThatNeverCompletesTimesOut) {
    m_port->m_dcb.BaudRate = 256000;
    // Five bytes at 256000 take about 0.2 ms, so the margin makes up nearly the whole bound and
    // must be waited out in full.
    m_port->m_dwWriteMarginMs = 100;
    ASSERT_EQ(OpenPort(kTestPort), 0u);
    m_device->HoldWrites(true);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(WriteText("stuck"));
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(m_port->LastError(), ERROR_TIMEOUT);
    EXPECT_GE(took, 100ms);
    EXPECT_LT(took, 1s);
    m_device->HoldWrites(false);
    // After a timeout the port can still write, and the bytes given up on must not follow later:
    // the device gets "free" and no "stuck".
    EXPECT_TRUE(WriteText("free"));
    EXPECT_EQ(m_device->TakeWritten(), "free");
}

TEST_F(CommDlgTest, WriteBoundGrowsWithTheLineTime) {
    // 110 bit/s, 8N1: 10 bytes take 0.9 s on the line; held, the write waits
    // at least twice that before it gives up.
    m_port->m_dcb.BaudRate = 110;
    // No margin, so that only the line time can keep the write waiting.
    m_port->m_dwWriteMarginMs = 0;
    ASSERT_EQ(OpenPort(kTestPort), 0u);
    m_device->HoldWrites(true);
    // Lets the write go after 1 s, between one line time (100 bits at 110 bit/s, 0.91 s) and two
    // (1.82 s): a bound of a single line time would already have given up.
    std::thread release([&] {
        std::this_thread::sleep_for(1000ms);
        m_device->HoldWrites(false);
    });
    // EXPECT rather than ASSERT, for leaving here without the join would destroy a running thread
    // and end the whole test program.
    EXPECT_TRUE(WriteText(std::string(10, 'w')));
    release.join();
}

// A held write ends at once, not at its bound, when it is cancelled or the line hangs up.
TEST_F(CommDlgTest, HeldWriteEndsAtOnceWithTheCodeOfWhatEndedIt) {
    struct Case {
        const char* name;
        // Runs on a second thread while the test's own thread is inside Write.
        std::function<void(CCommDlg&, CTestDevice&)> end;
        uint32_t dwError;
    };
    const Case cases[] = {
        {"cancelled", [](CCommDlg& p, CTestDevice&) { p.CancelPendingWrite(); }, ERROR_IO_PENDING},
        {"hang-up", [](CCommDlg&, CTestDevice& d) { d.HangUp(); }, ERROR_IO_DEVICE},
    };
    for (const Case& c : cases) {
        auto device = std::make_shared<CTestDevice>();
        m_ports.AttachDevice("test:held", device);
        m_ports.SetDevice(3, "test:held");
        CCommDlg port(m_ports, m_ui, nullptr);
        port.m_nPort = 3;
        // A bound of a minute, so that a write back within 2 s was ended by the case and not by
        // its timeout.
        port.m_dwWriteMarginMs = 60000;
        ASSERT_EQ(port.Open(&m_handler), 0u) << c.name;
        device->HoldWrites(true);
        std::thread ender([&] {
            // Gives the write time to start waiting, so that the case ends a held write rather
            // than one not yet begun.
            std::this_thread::sleep_for(50ms);
            c.end(port, *device);
        });
        const auto start = std::chrono::steady_clock::now();
        const uint8_t byte = 1;
        EXPECT_EQ(port.Write(1, &byte), c.dwError) << c.name;
        EXPECT_LT(std::chrono::steady_clock::now() - start, 2s) << c.name;
        // Joined in each round, since the thread uses the port and the device that end with it.
        ender.join();
    }
}

}  // namespace
}  // namespace pelnor::test

namespace pelnor::test {
namespace {

// A test device whose output descriptor always has room, as a real line's
// does while DSR flow control holds the output back in the port object.
class RoomyTestDevice : public CTestDevice {
  public:
    // An eventfd counts as writable while its counter is below its maximum; this one starts at 0
    // and nothing adds to it, so a poll for room returns at once.
    RoomyTestDevice() : m_roomFd(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}
    // The descriptor belongs to this class alone, which opens it and closes it.
    ~RoomyTestDevice() override { ::close(m_roomFd); }
    int WriteWaitFd() const override { return m_roomFd; }

  private:
    int m_roomFd;
};

// Output held for DSR gains nothing from room on the line: a write waiting on
// it is not woken for room (that would come at once, again and again) but by
// the DSR change that lets it go on.
TEST_F(CommDlgTest, WriteHeldForDsrWaitsForTheLineNotForRoom) {
    auto device = std::make_shared<RoomyTestDevice>();
    m_ports.AttachDevice("test:roomy", device);
    m_ports.SetDevice(3, "test:roomy");
    m_port->m_dcb.fOutxDsrFlow = 1;
    // Long enough that the bound does not end the write during the pumping and waiting below.
    m_port->m_dwWriteMarginMs = 10000;
    ASSERT_EQ(OpenPort(3), 0u);
    // Turned off after the open, so that the write started next is held by DSR flow control.
    device->SetModemLines(MS_CTS_ON);
    const uint8_t byte = 'z';
    // StartWrite does not wait: Pending means the byte is still to go, and ContinueWrite has to be
    // called again once something has changed.
    ASSERT_EQ(m_port->StartWrite(1, &byte), CCommDlg::WriteState::Pending);
    // Counts the calls whose event mask has the bit, since one call may carry several events.
    auto count = [&](uint32_t dwEvent) {
        size_t n = 0;
        for (const Notification& c : m_handler.calls) n += (c.dwEvents & dwEvent) ? 1 : 0;
        return n;
    };
    // The condition is never true, so this pumps for the whole 100 ms and lets the notices of the
    // open and of the DSR change through; the list is then cleared, and the counts see only what
    // follows.
    m_ui.PumpUntil([] { return false; }, 100ms);
    m_handler.calls.clear();
    // Succeeds although there is nothing to gain from room: the port accepts the request and must
    // leave EV_TXEMPTY out while DSR holds the output.
    ASSERT_TRUE(m_port->NotifyWhenWritable());
    m_ui.PumpUntil([] { return false; }, 100ms);
    EXPECT_EQ(count(EV_TXEMPTY), 0u) << "woken for room while DSR holds the output";
    EXPECT_FALSE(m_port->WaitForWriteRoom(1000)) << "a wait for room would return at once";
    // Trying again while DSR is still off changes nothing, and the write remains open for a later
    // try.
    EXPECT_EQ(m_port->ContinueWrite(), CCommDlg::WriteState::Pending);
    device->SetModemLines(MS_CTS_ON | MS_DSR_ON);
    // The DSR event is the wake-up that counts; the byte itself goes out with the ContinueWrite
    // that the caller makes after it.
    ASSERT_TRUE(m_ui.PumpUntil([&] { return count(EV_DSR) > 0; }));
    EXPECT_EQ(m_port->ContinueWrite(), CCommDlg::WriteState::Done);
    EXPECT_EQ(device->TakeWritten(), "z");
}

}  // namespace
}  // namespace pelnor::test
