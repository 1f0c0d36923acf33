// net_bench: bytes per second through the port object on network ports, with
// Write and polled Read as the receive statements do it: an echo through the
// far end (at most a window of bytes in flight), and writing into a far end
// that only reads. Far ends on loopback ports: socat for tcp://, pyserial's
// example RFC 2217 server on loop:// and the tests' scripted server for rfc2217://.
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "FakeComPortServer.h"
#include "NetPeers.h"
#include "comm/CommDlg.h"
#include "comm/PortMap.h"

namespace {

using namespace pelnor;
using Clock = std::chrono::steady_clock;

// Only a queue, with nothing to wait on: the benchmarks here poll the port, and Pump returns at
// once when nothing was posted. The functions run outside the lock, so one of them may call Post
// again.
class BenchDispatcher : public IUiDispatcher {
  public:
    void Post(std::function<void()> fn) override {
        std::lock_guard lock(m_mutex);
        m_queue.push_back(std::move(fn));
    }
    void Pump() {
        std::deque<std::function<void()>> batch;
        {
            std::lock_guard lock(m_mutex);
            batch.swap(m_queue);
        }
        for (auto& fn : batch) fn();
    }

  private:
    std::mutex m_mutex;
    std::deque<std::function<void()>> m_queue;
};

class Ignore : public ICommEventHandler {
  public:
    void OnCommEvents(uintptr_t, uint32_t) override {}
    void OnCommFailed(uint32_t) override {}
};

double Seconds(Clock::duration d) {
    return std::chrono::duration<double>(d).count();
}

// port is the last member, so it is destroyed first, while the map, dispatcher and handler it was
// given still exist.
struct Port {
    CPortMap ports;
    BenchDispatcher ui;
    Ignore handler;
    std::unique_ptr<CCommDlg> port;

    bool Open(const std::string& device) {
        ports.SetDevice(1, device);
        port = std::make_unique<CCommDlg>(ports, ui, nullptr);
        port->m_dcb.BaudRate = 921600;
        // With the flow control flags off, output does not wait for CTS or DSR, and with
        // fDsrSensitivity off received bytes count whatever the state of DSR. The settings are
        // made before Open.
        port->m_dcb.fOutxCtsFlow = port->m_dcb.fOutxDsrFlow = 0;
        port->m_dcb.fDsrSensitivity = 0;
        const uint32_t dwError = port->Open(&handler);
        if (dwError == 0) return true;
        std::printf("%s: open failed [%u]\n", device.c_str(), dwError);
        return false;
    }
};

// Writes nTotal bytes in blocks and reads them back, never more than nWindow
// bytes ahead of what came back.
void BenchEcho(const char* label, const std::string& device, size_t nTotal, size_t nBlock,
               size_t nWindow) {
    Port p;
    if (!p.Open(device)) return;
    std::vector<uint8_t> block(nBlock);
    // 7 is odd, so 256 successive bytes hold each value once; 0xFF, which has to be doubled in a
    // Telnet stream, first comes at i = 73 (511 mod 256).
    for (size_t i = 0; i < nBlock; ++i) block[i] = static_cast<uint8_t>(i * 7);  // 0xFF included
    std::vector<uint8_t> buffer(1 << 16);
    size_t nSent = 0, nBack = 0;
    const auto start = Clock::now();
    // A slow or silent far end ends the run after about 60 s; the rate is then worked out from
    // what came back.
    const auto limit = start + std::chrono::seconds(60);
    while (nBack < nTotal && Clock::now() < limit) {
        // One thread both writes and reads, so the window keeps unread echo from piling up. With
        // 64 KiB blocks and a 1 MiB window, 15 blocks in flight still allow a 16th, but 16 allow
        // no more. nWindow must be at least nBlock, or nothing is ever sent.
        if (nSent < nTotal && nSent - nBack + nBlock <= nWindow) {
            if (const uint32_t dwError =
                    p.port->Write(static_cast<uint32_t>(nBlock), block.data())) {
                std::printf("%s: write failed [%u]\n", label, dwError);
                return;
            }
            nSent += nBlock;
        }
        uint32_t n = 0;
        if (const uint32_t dwError =
                p.port->Read(static_cast<uint32_t>(buffer.size()), buffer.data(), n)) {
            std::printf("%s: read failed [%u]\n", label, dwError);
            return;
        }
        nBack += static_cast<size_t>(n);
        p.ui.Pump();
        // Yields only when nothing came and the window is full; with room left the next pass can
        // write at once.
        if (n == 0 && nSent - nBack + nBlock > nWindow) std::this_thread::yield();
    }
    const double s = Seconds(Clock::now() - start);
    std::printf("%s: echo %.2f MB/s each way (%.1f MB in %.3f s, %zu-byte writes)\n", label,
                static_cast<double>(nBack) / s / 1e6, static_cast<double>(nBack) / 1e6, s, nBlock);
}

// The clock stops when the last Write returns. Nothing waits for the far end to have read it all,
// so a large total keeps the bytes still under way a small share.
void BenchWrite(const char* label, const std::string& device, size_t nTotal) {
    Port p;
    if (!p.Open(device)) return;
    const std::vector<uint8_t> block(1 << 16, 0x55);
    const auto start = Clock::now();
    for (size_t n = 0; n < nTotal; n += block.size()) {
        if (const uint32_t dwError =
                p.port->Write(static_cast<uint32_t>(block.size()), block.data())) {
            std::printf("%s: write failed [%u]\n", label, dwError);
            return;
        }
        p.ui.Pump();
    }
    const double s = Seconds(Clock::now() - start);
    std::printf("%s: Write %.1f MB/s (%zu MB in %.3f s)\n", label,
                static_cast<double>(nTotal) / s / 1e6, nTotal >> 20, s);
}

// How long an Open takes against the server, and a DTR or RTS switch that
// returns once the server confirmed it and reported the lines.
void BenchLineSwitch(const std::string& device) {
    Port p;
    const auto start = Clock::now();
    if (!p.Open(device)) return;
    const double openMs = Seconds(Clock::now() - start) * 1e3;
    std::vector<double> delays;
    for (int i = 0; i < 50; ++i) {
        const auto sent = Clock::now();
        // Even rounds clear RTS and odd ones set it, so from the second call on each asks for a
        // real change.
        if (p.port->EscapeFunction(i % 2 ? SETRTS : CLRRTS) != 0) break;
        delays.push_back(Seconds(Clock::now() - sent) * 1e6);
        p.ui.Pump();
    }
    std::sort(delays.begin(), delays.end());
    std::printf(
        "rfc2217:// to pyserial loop://: Open %.1f ms; RTS switch with CTS seen: median %.0f us, "
        "max %.0f us\n",
        openMs, delays[delays.size() / 2], delays.back());
}

}  // namespace

// Each far end lives in a block of its own, so its object is gone before the next one is made. A
// peer process that does not start only loses its figures; the exit code is 0 either way.
int main() {
    using pelnor::test::CPeerProcess;
    {
        CPeerProcess echo;
        if (pelnor::test::StartEchoServer(echo))
            BenchEcho("tcp:// through socat", "tcp://" + echo.Address(), 256u << 20, 65536,
                      1u << 20);
    }
    {
        CPeerProcess sink;
        // Port 0 lets the system pick a free one, which socat reports in the notices turned on by
        // -d -d; -u makes it copy one way only, from the socket to /dev/null.
        if (sink.Start({"/usr/bin/socat", "-d", "-d", "-u", "TCP-LISTEN:0,bind=127.0.0.1",
                        "OPEN:/dev/null"},
                       "listening on AF=2 127.0.0.1:"))
            BenchWrite("tcp:// into socat", "tcp://" + sink.Address(), 1024u << 20);
    }
    {
        pelnor::test::CFakeComPortServer server;
        server.Echo(true);
        BenchEcho("rfc2217:// through the scripted echo server", "rfc2217://" + server.Address(),
                  256u << 20, 65536, 1u << 20);
    }
    // The 64-byte writes make 8192 blocks of a 512 KiB total, the 4096-byte writes 512 blocks of 2
    // MiB; the 256 KiB window holds 4096 or 64 of them.
    for (size_t nBlock : {64u, 4096u}) {
        CPeerProcess server;
        if (pelnor::test::StartRfc2217Server(server))
            BenchEcho("rfc2217:// through pyserial loop://", "rfc2217://" + server.Address(),
                      nBlock == 64 ? (512u << 10) : (2u << 20), nBlock, 1u << 18);
    }
    {
        CPeerProcess server;
        if (pelnor::test::StartRfc2217Server(server))
            BenchLineSwitch("rfc2217://" + server.Address());
    }
    return 0;
}
