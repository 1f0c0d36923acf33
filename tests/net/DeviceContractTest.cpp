// What every device a port number can stand for does alike, run over each of
// them with the far end played by the test: a tty on a pseudo-terminal pair,
// the built-in loopback, a test device, raw TCP against a socket of the test,
// RFC 2217 against the scripted server, and pty:PATH with the test as the
// program under test. Open and close, bytes both ways,
// purging input and output, the far end hanging up (seen by the device and
// by the port object), and the errors of a closed device.
#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <functional>
#include <memory>
#include <string>

#include "CommTestSupport.h"
#include "FakeComPortServer.h"
#include "NetPeers.h"
#include "NetTestIo.h"
#include "comm/CommDlg.h"
#include "comm/ErrorCodes.h"
#include "comm/PortDevice.h"
#include "comm/PortDeviceFactory.h"
#include "comm/PortMap.h"
#include "comm/TestDevice.h"

namespace pelnor::test {
namespace {

// The far end of one device under test.
class CFarEnd {
  public:
    virtual ~CFarEnd() = default;
    // How a port names the device.
    virtual std::string DeviceString() const = 0;
    // The object that device string stands for, when the test made it.
    virtual std::shared_ptr<CPortDevice> Attached() { return nullptr; }
    // The device as opened by the test (the loopback is its own far end).
    virtual void Opened(CPortDevice&) {}
    // Bytes the far end sends to the port.
    virtual bool Send(const std::string& bytes) = 0;
    // The same while a port object has the device open.
    virtual bool SendTo(CCommDlg&, const std::string& bytes) { return Send(bytes); }
    // What the port sent, waiting up to 3 s for n bytes.
    virtual std::string Take(size_t n) = 0;
    // The far end goes away; false when the device has none.
    virtual bool HangUp() = 0;
    // What GetModemLines gives after the hang-up.
    virtual int LinesErrorAfterHangUp() const = 0;
};

class CTtyFar : public CFarEnd {
  public:
    std::string DeviceString() const override { return m_pty.Path(); }
    bool Send(const std::string& bytes) override {
        return ::write(m_pty.Master(), bytes.data(), bytes.size()) ==
               static_cast<ssize_t>(bytes.size());
    }
    std::string Take(size_t n) override {
        std::string got;
        while (got.size() < n) {
            pollfd fd{m_pty.Master(), POLLIN, 0};
            if (::poll(&fd, 1, 3000) <= 0) break;
            char buffer[4096];
            const ssize_t nRead = ::read(m_pty.Master(), buffer, sizeof buffer);
            if (nRead <= 0) break;
            got.append(buffer, static_cast<size_t>(nRead));
        }
        return got;
    }
    bool HangUp() override {
        m_pty.CloseMaster();
        return true;
    }
    int LinesErrorAfterHangUp() const override { return EIO; }

  private:
    PtyPair m_pty;
};

// A far end that sends back whatever the port writes: the built-in loopback,
// or a real server on loopback (socat's echo, pyserial's RFC 2217 server on
// its loop:// port), which hangs up when the program is killed.
class CEchoFar : public CFarEnd {
  public:
    enum class Peer { None, TcpEcho, Rfc2217Loop };
    explicit CEchoFar(Peer peer) : m_peer(peer) {
        if (peer == Peer::TcpEcho) m_bStarted = StartEchoServer(m_process);
        if (peer == Peer::Rfc2217Loop) m_bStarted = StartRfc2217Server(m_process);
    }
    std::string DeviceString() const override {
        switch (m_peer) {
            case Peer::None:
                return "loop";
            case Peer::TcpEcho:
                return m_bStarted ? "tcp://" + m_process.Address() : "";
            case Peer::Rfc2217Loop:
                return m_bStarted ? "rfc2217://" + m_process.Address() : "";
        }
        return "";
    }
    void Opened(CPortDevice& device) override { m_pDevice = &device; }
    // What the port writes comes back as what the far end sends.
    bool Send(const std::string& bytes) override {
        return m_pDevice && WriteAll(*m_pDevice, bytes);
    }
    bool SendTo(CCommDlg& port, const std::string& bytes) override {
        return port.Write(static_cast<uint32_t>(bytes.size()),
                          reinterpret_cast<const uint8_t*>(bytes.data())) == 0;
    }
    std::string Take(size_t n) override { return m_pDevice ? ReadBytes(*m_pDevice, n) : ""; }
    bool HangUp() override {
        if (m_peer == Peer::None) return false;
        m_process.Kill();
        return true;
    }
    int LinesErrorAfterHangUp() const override { return m_peer == Peer::TcpEcho ? ENOTTY : EIO; }

  private:
    Peer m_peer;
    CPeerProcess m_process;
    bool m_bStarted = false;
    CPortDevice* m_pDevice = nullptr;
};

class CTestDeviceFar : public CFarEnd {
  public:
    std::string DeviceString() const override { return "test:contract"; }
    std::shared_ptr<CPortDevice> Attached() override { return m_device; }
    bool Send(const std::string& bytes) override { return m_device->Receive(bytes); }
    std::string Take(size_t n) override {
        WaitUntil([&] {
            m_taken += m_device->TakeWritten();
            return m_taken.size() >= n;
        });
        return std::exchange(m_taken, {});
    }
    bool HangUp() override {
        m_device->HangUp();
        return true;
    }
    int LinesErrorAfterHangUp() const override { return EIO; }

  private:
    std::shared_ptr<CTestDevice> m_device = std::make_shared<CTestDevice>();
    std::string m_taken;
};

// A listening socket on a free loopback port; the connection is accepted
// when the far end is first used.
class CTcpFar : public CFarEnd {
  public:
    CTcpFar() {
        m_listenFd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (::bind(m_listenFd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
            ::listen(m_listenFd, 1) == 0 &&
            ::getsockname(m_listenFd, reinterpret_cast<sockaddr*>(&address), &length) == 0)
            m_nPort = ntohs(address.sin_port);
    }
    ~CTcpFar() override {
        if (m_fd >= 0) ::close(m_fd);
        ::close(m_listenFd);
    }
    std::string DeviceString() const override {
        return "tcp://127.0.0.1:" + std::to_string(m_nPort);
    }
    bool Send(const std::string& bytes) override {
        return Accepted() && ::send(m_fd, bytes.data(), bytes.size(), MSG_NOSIGNAL) ==
                                 static_cast<ssize_t>(bytes.size());
    }
    std::string Take(size_t n) override {
        std::string got;
        while (Accepted() && got.size() < n) {
            pollfd fd{m_fd, POLLIN, 0};
            if (::poll(&fd, 1, 3000) <= 0) break;
            char buffer[4096];
            const ssize_t nRead = ::recv(m_fd, buffer, sizeof buffer, 0);
            if (nRead <= 0) break;
            got.append(buffer, static_cast<size_t>(nRead));
        }
        return got;
    }
    bool HangUp() override {
        if (!Accepted()) return false;
        ::close(m_fd);
        m_fd = -1;
        return true;
    }
    int LinesErrorAfterHangUp() const override { return ENOTTY; }

  private:
    bool Accepted() {
        if (m_fd < 0 && !m_bAccepted) {
            pollfd fd{m_listenFd, POLLIN, 0};
            if (::poll(&fd, 1, 3000) == 1) m_fd = ::accept4(m_listenFd, nullptr, nullptr, 0);
            m_bAccepted = m_fd >= 0;
        }
        return m_fd >= 0;
    }

    int m_listenFd = -1, m_fd = -1;
    bool m_bAccepted = false;
    uint16_t m_nPort = 0;
};

class CRfc2217Far : public CFarEnd {
  public:
    std::string DeviceString() const override { return "rfc2217://" + m_server.Address(); }
    // Data bytes only: no 0xFF, which the wire would double.
    bool Send(const std::string& bytes) override {
        m_server.Send(bytes);
        return true;
    }
    std::string Take(size_t n) override {
        m_server.WaitForData(m_nTaken + n);
        std::string got = m_server.Data().substr(m_nTaken);
        m_nTaken += got.size();
        return got;
    }
    bool HangUp() override {
        m_server.HangUp();
        return true;
    }
    int LinesErrorAfterHangUp() const override { return EIO; }

  private:
    CFakeComPortServer m_server;
    size_t m_nTaken = 0;
};

// pty:PATH with the test as the program under test, which opens PATH when it
// first sends or takes. Its closing PATH is no hang-up, so it has none.
class CPtyFar : public CFarEnd {
  public:
    CPtyFar() {
        char pattern[] = "/tmp/pelnor-contract-XXXXXX";
        if (::mkdtemp(pattern)) m_dir = pattern;
    }
    ~CPtyFar() override {
        if (m_fd >= 0) ::close(m_fd);
        ::unlink((m_dir + "/tty").c_str());
        ::rmdir(m_dir.c_str());
    }
    std::string DeviceString() const override { return "pty:" + m_dir + "/tty"; }
    bool Send(const std::string& bytes) override {
        return Program() &&
               ::write(m_fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
    }
    std::string Take(size_t n) override {
        std::string got;
        while (Program() && got.size() < n) {
            pollfd fd{m_fd, POLLIN, 0};
            if (::poll(&fd, 1, 3000) <= 0) break;
            char buffer[4096];
            const ssize_t nRead = ::read(m_fd, buffer, sizeof buffer);
            if (nRead <= 0) break;
            got.append(buffer, static_cast<size_t>(nRead));
        }
        return got;
    }
    bool HangUp() override { return false; }
    int LinesErrorAfterHangUp() const override { return ENOTTY; }

  private:
    bool Program() {
        if (m_fd < 0) m_fd = ::open((m_dir + "/tty").c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
        return m_fd >= 0;
    }
    std::string m_dir;
    int m_fd = -1;
};

struct DeviceKind {
    const char* name;
    std::function<std::unique_ptr<CFarEnd>()> make;
};

class DeviceContract : public testing::TestWithParam<DeviceKind> {
  protected:
    void SetUp() override {
        m_far = GetParam().make();
        if (auto attached = m_far->Attached()) {
            m_ports.AttachDevice(m_far->DeviceString(), attached);
            m_device = attached;
        } else {
            int nErrno = 0;
            m_device = MakePortDevice(m_far->DeviceString(), nErrno);
            ASSERT_NE(m_device, nullptr) << nErrno;
        }
        ASSERT_TRUE(m_ports.SetDevice(1, m_far->DeviceString()));
    }
    void OpenDevice() {
        ASSERT_EQ(m_device->Open(CommSettings{}), 0) << m_far->DeviceString();
        m_far->Opened(*m_device);
    }
    size_t Waiting() {
        size_t n = 0;
        EXPECT_EQ(m_device->BytesWaiting(n), 0);
        return n;
    }

    std::unique_ptr<CFarEnd> m_far;
    std::shared_ptr<CPortDevice> m_device;
    CPortMap m_ports;
};

// Every operation of a device that is not open, never opened or closed, is EBADF.
TEST_P(DeviceContract, ClosedDeviceFailsEveryOperationWithABadDescriptor) {
    auto expectClosed = [&](const char* when) {
        uint8_t byte = 0;
        size_t n = 0;
        EXPECT_EQ(m_device->Read(&byte, 1, n), EBADF) << when;
        EXPECT_EQ(m_device->Write(&byte, 1, n), EBADF) << when;
        EXPECT_EQ(m_device->BytesWaiting(n), EBADF) << when;
        EXPECT_EQ(m_device->Purge(true, true), EBADF) << when;
        uint32_t dwLines = 0;
        EXPECT_NE(m_device->GetModemLines(dwLines), 0) << when;
        EXPECT_EQ(m_device->EventFd(), -1) << when;
    };
    expectClosed("before the open");
    OpenDevice();
    EXPECT_GE(m_device->EventFd(), 0);
    EXPECT_EQ(m_device->Open(CommSettings{}), EBUSY);
    m_device->Close();
    expectClosed("after the close");
    m_device->Close();  // a second close is harmless
}

TEST_P(DeviceContract, BytesPassBothWaysUnchanged) {
    OpenDevice();
    const std::string block = AllByteValues();
    ASSERT_TRUE(WriteAll(*m_device, block));
    EXPECT_EQ(m_far->Take(block.size()), block);
    ASSERT_TRUE(m_far->Send("from the far end"));
    EXPECT_EQ(ReadBytes(*m_device, 16), "from the far end");
    EXPECT_EQ(Waiting(), 0u);
}

TEST_P(DeviceContract, PurgeOfInputDropsWhatWaitsAndKeepsWhatComesLater) {
    OpenDevice();
    ASSERT_TRUE(m_far->Send("stale"));
    ASSERT_TRUE(WaitUntil([&] { return Waiting() == 5; }));
    EXPECT_EQ(m_device->Purge(true, false), 0);
    EXPECT_EQ(Waiting(), 0u);
    EXPECT_EQ(ReadBytes(*m_device, 1, 100), "");
    ASSERT_TRUE(m_far->Send("new"));
    EXPECT_EQ(ReadBytes(*m_device, 3), "new");
}

// Dropping unsent output leaves the line as it was: what is written next arrives.
TEST_P(DeviceContract, PurgeOfOutputLeavesTheLineUsable) {
    OpenDevice();
    EXPECT_EQ(m_device->Purge(false, true), 0);
    EXPECT_EQ(m_device->Purge(true, true), 0);
    EXPECT_EQ(m_device->Purge(false, false), 0);
    ASSERT_TRUE(WriteAll(*m_device, "after"));
    EXPECT_EQ(m_far->Take(5), "after");
}

TEST_P(DeviceContract, FarEndHangingUpIsAFailureOfTheDevice) {
    OpenDevice();
    if (!m_far->HangUp()) GTEST_SKIP() << "no far end to hang up";
    EXPECT_TRUE(
        WaitUntil([&] { return WaitFd(m_device->EventFd(), POLLIN, 10) & (POLLHUP | POLLERR); }));
    uint8_t byte = 0;
    size_t n = 0;
    EXPECT_EQ(m_device->Read(&byte, 1, n), EIO);
    EXPECT_EQ(n, 0u);
    EXPECT_EQ(m_device->Write(&byte, 1, n), EIO);
    uint32_t dwLines = 0;
    EXPECT_EQ(m_device->GetModemLines(dwLines), m_far->LinesErrorAfterHangUp());
    m_device->Close();
    EXPECT_EQ(m_device->Read(&byte, 1, n), EBADF);
}

// Through the port object, after the arrival was notified, as a sequence purges.
TEST_P(DeviceContract, PurgeThroughThePortObjectDropsWhatWasNotified) {
    QueueDispatcher ui;
    RecordingHandler handler;
    CCommDlg port(m_ports, ui, nullptr);
    port.m_nPort = 1;
    port.m_dcb.fOutxCtsFlow = 0;
    ASSERT_EQ(port.Open(&handler), 0u);
    ASSERT_TRUE(m_far->SendTo(port, "old"));
    ASSERT_TRUE(ui.PumpUntil([&] { return !handler.calls.empty(); }, 5000ms));
    ASSERT_EQ(port.Purge(PURGE_RXABORT | PURGE_RXCLEAR), 0u);
    uint8_t buffer[8];
    EXPECT_EQ(ReadCount(port, sizeof buffer, buffer), 0);
    EXPECT_EQ(port.LastError(), 0u);
}

// The port object on the device: one failed wait with 1117, the port closed
// when the handler hears it, and nothing after.
TEST_P(DeviceContract, FarEndHangingUpIsOneFailedWaitOfThePortObject) {
    QueueDispatcher ui;
    RecordingHandler handler;
    CCommDlg port(m_ports, ui, nullptr);
    port.m_nPort = 1;
    bool bClosedWhenTold = false;
    handler.onNotify = [&](const Notification& call) {
        if (call.hPort == 0) bClosedWhenTold = !port.IsOpen();
    };
    ASSERT_EQ(port.Open(&handler), 0u);
    if (!m_far->HangUp()) GTEST_SKIP() << "no far end to hang up";
    ASSERT_TRUE(ui.PumpUntil([&] { return !handler.calls.empty(); }, 5000ms));
    EXPECT_EQ(handler.calls[0].hPort, 0u);
    EXPECT_EQ(handler.calls[0].dwCode, ERROR_IO_DEVICE);
    EXPECT_TRUE(bClosedWhenTold);
    EXPECT_FALSE(port.IsOpen());
    ui.PumpUntil([] { return false; }, 100ms);
    EXPECT_EQ(handler.calls.size(), 1u);
}

template <class Far, class... Args>
DeviceKind Kind(const char* name, Args... args) {
    return {name, [=] { return std::make_unique<Far>(args...); }};
}

void PrintTo(const DeviceKind& kind, std::ostream* os) {
    *os << kind.name;
}

INSTANTIATE_TEST_SUITE_P(Devices, DeviceContract,
                         testing::Values(Kind<CTtyFar>("Tty"),
                                         Kind<CEchoFar>("Loop", CEchoFar::Peer::None),
                                         Kind<CTestDeviceFar>("Test"), Kind<CTcpFar>("Tcp"),
                                         Kind<CEchoFar>("TcpEcho", CEchoFar::Peer::TcpEcho),
                                         Kind<CRfc2217Far>("Rfc2217"),
                                         Kind<CEchoFar>("Rfc2217Loop", CEchoFar::Peer::Rfc2217Loop),
                                         Kind<CPtyFar>("Pty")),
                         [](const testing::TestParamInfo<DeviceKind>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
}  // namespace pelnor::test
