// comm_bench: bytes per second through an openpty pair with Write and polled
// Read, and the delay from a byte's arrival at the port to its notification
// on the UI side (targets: 50 MB/s, median under 100 us), and from the far
// end closing to the failed-wait notification (target: under 100 ms); then the
// first three while recording a session journal, as ratios against a run without one.
#include <poll.h>
#include <pty.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "comm/CommDlg.h"
#include "comm/Journal.h"
#include "comm/PortMap.h"

namespace {

using namespace pelnor;
using Clock = std::chrono::steady_clock;

// Plays the part of the UI event loop: functions posted from any thread wait in the queue until
// the benchmark's own thread runs them in Pump. Handlers reached this way run on that thread
// alone, so their fields need no lock.
class BenchDispatcher : public IUiDispatcher {
  public:
    void Post(std::function<void()> fn) override {
        {
            std::lock_guard lock(m_mutex);
            m_queue.push_back(std::move(fn));
        }
        m_ready.notify_one();
    }
    void Pump(std::chrono::microseconds wait) {
        std::deque<std::function<void()>> batch;
        {
            std::unique_lock lock(m_mutex);
            // A wait of 0 takes only what is already queued. Otherwise the predicate catches a
            // function posted before the wait began and ignores spurious wake-ups; a timeout
            // leaves the batch empty.
            if (wait.count() > 0) m_ready.wait_for(lock, wait, [&] { return !m_queue.empty(); });
            // The whole queue is taken under the lock and run after its release, so a function may
            // call Post without a deadlock; what it posts waits for the next Pump.
            batch.swap(m_queue);
        }
        for (auto& fn : batch) fn();
    }

  private:
    std::mutex m_mutex;
    std::condition_variable m_ready;
    std::deque<std::function<void()>> m_queue;
};

class Arrivals : public ICommEventHandler {
  public:
    // The time is taken when the handler runs, so a delay measured against it includes any wait in
    // the dispatcher's queue.
    void OnCommEvents(uintptr_t, uint32_t) override { lastNotified = Clock::now(), ++nCount; }
    void OnCommFailed(uint32_t) override {}
    Clock::time_point lastNotified;
    long nCount = 0;
};

// Owns the master end of a pair. The slave descriptor is closed at once, as the port opens the
// slave by its path; an empty path tells the caller that openpty failed.
struct Pty {
    int master = -1;
    std::string path;
    Pty() {
        int slave = -1;
        char name[128] = {};
        if (openpty(&master, &slave, name, nullptr, nullptr) == 0) {
            path = name;
            ::close(slave);
        }
    }
    ~Pty() {
        if (master >= 0) ::close(master);
    }
};

double Seconds(Clock::duration d) {
    return std::chrono::duration<double>(d).count();
}

// A second thread empties the master while this one writes, because a pty holds far less than
// nTotal and the writes would otherwise stall. nTotal has to be a multiple of the 64 KiB block, as
// whole blocks are written: 512 MiB makes 8192 of them.
double BenchWrite(CCommDlg& port, int master, size_t nTotal) {
    std::atomic<size_t> nDrained{0};
    std::thread drain([&] {
        std::vector<char> buffer(1 << 16);
        while (nDrained < nTotal) {
            const ssize_t got = ::read(master, buffer.data(), buffer.size());
            if (got <= 0) break;
            nDrained += static_cast<size_t>(got);
        }
    });
    const std::vector<uint8_t> block(1 << 16, 0x55);
    const auto start = Clock::now();
    for (size_t n = 0; n < nTotal; n += block.size())
        if (const uint32_t dwError =
                port.Write(static_cast<uint32_t>(block.size()), block.data())) {
            std::printf("write failed: %u\n", dwError);
            break;
        }
    // The clock stops after the join, so the time includes draining what was still in the pty when
    // the last Write returned.
    drain.join();
    const double s = Seconds(Clock::now() - start);
    std::printf("Write through the pty pair: %.1f MB/s (%zu MB in %.3f s)\n",
                static_cast<double>(nTotal) / s / 1e6, nTotal >> 20, s);
    return static_cast<double>(nTotal) / s / 1e6;
}

double BenchRead(CCommDlg& port, BenchDispatcher& ui, int master, size_t nTotal) {
    std::thread feed([&] {
        const std::vector<char> block(1 << 16, 0x33);
        for (size_t n = 0; n < nTotal;) {
            // The cap keeps the total at exactly nTotal, and a short write advances n only by what
            // the pty took.
            const ssize_t put = ::write(master, block.data(), std::min(block.size(), nTotal - n));
            if (put <= 0) break;
            n += static_cast<size_t>(put);
        }
    });
    std::vector<uint8_t> buffer(1 << 16);
    size_t nRead = 0;
    const auto start = Clock::now();
    while (nRead < nTotal) {
        uint32_t n = 0;
        if (const uint32_t dwError =
                port.Read(static_cast<uint32_t>(buffer.size()), buffer.data(), n)) {
            std::printf("read failed: %u\n", dwError);
            break;
        }
        nRead += static_cast<size_t>(n);
        // Runs what the port posted meanwhile, without waiting, so the queue does not grow for the
        // length of the run.
        ui.Pump(std::chrono::microseconds(0));
        if (n == 0) std::this_thread::yield();
    }
    feed.join();
    const double s = Seconds(Clock::now() - start);
    std::printf("Polled Read through the pty pair: %.1f MB/s (%zu MB in %.3f s)\n",
                static_cast<double>(nRead) / s / 1e6, nRead >> 20, s);
    return static_cast<double>(nRead) / s / 1e6;
}

// Sends one byte at a time and pumps until the handler has counted a notification. The result is
// the median in microseconds; the port must have been opened with this arrivals object as its
// handler.
double BenchLatency(CCommDlg& port, BenchDispatcher& ui, Arrivals& arrivals, int master,
                    int nRounds) {
    std::vector<double> delays;
    uint8_t byte = 0;
    for (int i = 0; i < nRounds; ++i) {
        const long nBefore = arrivals.nCount;
        const auto sent = Clock::now();
        if (::write(master, "x", 1) != 1) break;
        while (arrivals.nCount == nBefore) ui.Pump(std::chrono::microseconds(200000));
        delays.push_back(Seconds(arrivals.lastNotified - sent) * 1e6);
        // Reads until a read brings nothing, so that no old byte is left for the next round; n
        // starts at 1 only to enter the loop.
        for (uint32_t n = 1; n == 1;)
            if (port.Read(1, &byte, n) != 0) break;
        ui.Pump(std::chrono::microseconds(0));  // what the reads posted, as an event loop would
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    std::sort(delays.begin(), delays.end());
    // Picks the sorted value at or just below the quantile: for 2000 delays, 0.9 * 1999 = 1799.1
    // gives index 1799.
    const auto at = [&](double q) { return delays[static_cast<size_t>(q * (delays.size() - 1))]; };
    std::printf("Arrival to notification (%zu bytes): median %.1f us, p90 %.1f us, p99 %.1f us\n",
                delays.size(), at(0.5), at(0.9), at(0.99));
    return at(0.5);
}

// The far end closing, to the failed-wait notification on the UI side, each
// round on a pair of its own.
void BenchHangUp(int nRounds) {
    class HangUps : public ICommEventHandler {
      public:
        void OnCommEvents(uintptr_t, uint32_t) override {}
        void OnCommFailed(uint32_t) override { notified = Clock::now(), bSeen = true; }
        Clock::time_point notified;
        bool bSeen = false;
    };
    std::vector<double> delays;
    for (int i = 0; i < nRounds; ++i) {
        Pty pty;
        CPortMap ports;
        ports.SetDevice(1, pty.path);
        BenchDispatcher ui;
        HangUps handler;
        CCommDlg port(ports, ui, nullptr);
        if (port.Open(&handler) != 0) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        const auto closed = Clock::now();
        ::close(pty.master);
        // Keeps the destructor of Pty from closing the same descriptor number again.
        pty.master = -1;
        // Ends the wait if no notification comes. It is checked between pumps of up to 200 ms, so
        // the wait can overrun by about that much.
        const auto limit = closed + std::chrono::seconds(5);
        while (!handler.bSeen && Clock::now() < limit) ui.Pump(std::chrono::microseconds(200000));
        if (!handler.bSeen) {
            std::printf("hang-up not notified\n");
            return;
        }
        delays.push_back(Seconds(handler.notified - closed) * 1e6);
    }
    if (delays.empty()) return;
    std::sort(delays.begin(), delays.end());
    const auto at = [&](double q) { return delays[static_cast<size_t>(q * (delays.size() - 1))]; };
    std::printf("Far end closing to failed wait (%zu rounds): median %.1f us, p99 %.1f us\n",
                delays.size(), at(0.5), at(0.99));
}

}  // namespace

struct Figures {
    double dWrite = 0, dRead = 0, dLatency = 0;
};

// The three figures on a fresh port over a fresh pty pair, with or without a journal.
bool Measure(const std::shared_ptr<CJournalWriter>& journal, size_t nBytes, Figures& f) {
    Pty pty;
    if (pty.path.empty()) {
        std::perror("openpty");
        return false;
    }
    CPortMap ports;
    ports.SetDevice(1, pty.path);
    // A null journal is the run without recording. Device, journal and baud rate are all in place
    // before Open.
    ports.SetJournal(journal);
    BenchDispatcher ui;
    Arrivals arrivals;
    CCommDlg port(ports, ui, nullptr);
    port.m_dcb.BaudRate = 256000;
    if (const uint32_t dwError = port.Open(&arrivals)) {
        std::printf("open failed: %u\n", dwError);
        return false;
    }
    // The three share one port, and each takes out the bytes it put in, so the next one starts on
    // an empty line.
    f.dWrite = BenchWrite(port, pty.master, nBytes);
    f.dRead = BenchRead(port, ui, pty.master, nBytes);
    f.dLatency = BenchLatency(port, ui, arrivals, pty.master, 2000);
    return true;
}

// Sorts a copy of its own. values must not be empty; with an even count the upper of the two
// middle values is returned.
double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// The cost of the session journal: the same figures while recording to a
// file, against runs without one of the same size, in turns, medians of five.
bool BenchRecording() {
    const char* tmp = std::getenv("TMPDIR");
    const std::string path = std::string(tmp && *tmp ? tmp : "/tmp") + "/comm_bench.journal";
    std::printf("\nRecording to %s, in turns with runs that do not record:\n", path.c_str());
    constexpr size_t kRecorded = size_t(64) << 20;
    std::vector<double> write, read, delay;
    for (int round = 0; round < 5; ++round) {
        Figures without, with;
        auto journal = std::make_shared<CJournalWriter>();
        // The journal file is opened first, but only the second run is given the writer. A failure
        // in any of the three ends the benchmark and, through main, gives exit code 1.
        if (journal->Open(path) != 0 || !Measure(nullptr, kRecorded, without) ||
            !Measure(journal, kRecorded, with))
            return false;
        journal->Close();
        ::unlink(path.c_str());
        // Each ratio compares two runs of the same round, so a slow drift of the machine largely
        // cancels out: 180 MB/s recording against 200 without gives 0.90.
        write.push_back(with.dWrite / without.dWrite);
        read.push_back(with.dRead / without.dRead);
        delay.push_back(with.dLatency / without.dLatency);
    }
    std::printf(
        "recording/not, medians: write %.2f, read %.2f, notification delay %.2f "
        "(target >= 0.90, >= 0.90, <= 1.10)\n",
        Median(write), Median(read), Median(delay));
    return true;
}

int main() {
    Pty pty;
    if (pty.path.empty()) {
        std::perror("openpty");
        return 1;
    }
    CPortMap ports;
    ports.SetDevice(1, pty.path);
    BenchDispatcher ui;
    Arrivals arrivals;
    CCommDlg port(ports, ui, nullptr);
    port.m_dcb.BaudRate = 256000;
    if (const uint32_t dwError = port.Open(&arrivals)) {
        std::printf("open failed: %u\n", dwError);
        return 1;
    }
    BenchWrite(port, pty.master, size_t(512) << 20);
    BenchRead(port, ui, pty.master, size_t(512) << 20);
    BenchLatency(port, ui, arrivals, pty.master, 2000);
    port.Close();
    BenchHangUp(200);
    // The exit code tells whether the recording runs could be made; ratios beyond their targets
    // are printed but do not change it.
    return BenchRecording() ? 0 : 1;
}
