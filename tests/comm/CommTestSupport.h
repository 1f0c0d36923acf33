// Helpers of the port tests: a UI dispatcher the test pumps on its own thread,
// reads and modem-line queries that must succeed, a recording notify target
// and information window, and pseudo-terminal pairs.
#pragma once

#include <gtest/gtest.h>
#include <pty.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "comm/CommDlg.h"
#include "comm/CommHost.h"

namespace pelnor::test {

using namespace std::chrono_literals;

class QueueDispatcher : public IUiDispatcher {
  public:
    void Post(std::function<void()> fn) override {
        {
            std::lock_guard lock(m_mutex);
            m_queue.push_back(std::move(fn));
        }
        m_ready.notify_all();
    }
    // Runs what was posted, waiting up to timeout for the first; the count run.
    int Pump(std::chrono::milliseconds timeout = 0ms) {
        std::deque<std::function<void()>> batch;
        {
            std::unique_lock lock(m_mutex);
            m_ready.wait_for(lock, timeout, [&] { return !m_queue.empty(); });
            batch.swap(m_queue);
        }
        for (auto& fn : batch) fn();
        return static_cast<int>(batch.size());
    }
    // Pumps until pred holds or the time is up.
    bool PumpUntil(const std::function<bool()>& pred, std::chrono::milliseconds limit = 2000ms) {
        const auto end = std::chrono::steady_clock::now() + limit;
        while (!pred()) {
            if (std::chrono::steady_clock::now() >= end) return false;
            Pump(5ms);
        }
        return true;
    }
    size_t Pending() {
        std::lock_guard lock(m_mutex);
        return m_queue.size();
    }

  private:
    std::mutex m_mutex;
    std::condition_variable m_ready;
    std::deque<std::function<void()>> m_queue;
};

// The bytes a Read put into pBuffer; a read that fails fails the test.
inline int ReadCount(CCommDlg& port, uint32_t n, uint8_t* pBuffer) {
    uint32_t nRead = 0;
    EXPECT_EQ(port.Read(n, pBuffer, nRead), 0u);
    return static_cast<int>(nRead);
}

// The MS_ bits of the modem lines; a query that fails fails the test.
inline int32_t ModemLines(CCommDlg& port) {
    uint32_t dwStatus = 0;
    EXPECT_EQ(port.GetModemStatus(dwStatus), 0u);
    return static_cast<int32_t>(dwStatus);
}

// One notification of the port object: line events of the port hPort, or
// (hPort 0) the failed wait's error code.
struct Notification {
    uintptr_t hPort;
    uint32_t dwEvents;
    uint32_t dwCode;
};

class RecordingHandler : public ICommEventHandler {
  public:
    void OnCommEvents(uintptr_t hPort, uint32_t dwEvents) override { Record({hPort, dwEvents, 0}); }
    void OnCommFailed(uint32_t dwCode) override { Record({0, 0, dwCode}); }
    void OnPortNote(const std::string& textCp932) override { notes.push_back(textCp932); }
    std::vector<Notification> calls;
    std::vector<std::string> notes;  // the log window's lines about the port (CP932)
    std::function<void(const Notification&)> onNotify;

  private:
    void Record(const Notification& call) {
        calls.push_back(call);
        if (onNotify) onNotify(call);
    }
};

class RecordingInfo : public ICommInfoSink {
  public:
    void ShowSettings(int nPort, const CommSettings& settings) override {
        ++nSettingsShown;
        nShownPort = nPort;
        shown = settings;
    }
    void ShowModemLamps(uint32_t dwModemStatus) override {
        ++nLampsShown;
        dwLamps = dwModemStatus;
    }
    int nSettingsShown = 0, nShownPort = 0, nLampsShown = 0;
    CommSettings shown;
    uint32_t dwLamps = 0;
};

// A pseudo-terminal pair: the port opens the slave by its path; the test
// plays the far end on the master.
class PtyPair {
  public:
    PtyPair() {
        int slave = -1;
        char name[128] = {};
        if (openpty(&m_master, &slave, name, nullptr, nullptr) == 0) {
            m_path = name;
            ::close(slave);
        }
    }
    ~PtyPair() { CloseMaster(); }
    PtyPair(const PtyPair&) = delete;
    PtyPair& operator=(const PtyPair&) = delete;

    int Master() const { return m_master; }
    const std::string& Path() const { return m_path; }
    void CloseMaster() {
        if (m_master >= 0) ::close(m_master);
        m_master = -1;
    }

  private:
    int m_master = -1;
    std::string m_path;
};

}  // namespace pelnor::test
