// The built-in loopback device ("loop"): what is written comes back, and the
// modem lines behave as on a loopback plug (RTS drives CTS, DTR drives DSR and
// RLSD, RING stays off). Accepts every setting.
#pragma once

#include <mutex>

#include "comm/PortDevice.h"

namespace pelnor {

class CLoopDevice : public CPortDevice {
  public:
    // What the plug holds before bytes overflow (counted as receive overflow).
    static constexpr size_t kCapacity = 65536;

    CLoopDevice() = default;
    ~CLoopDevice() override { Close(); }

    int Open(const CommSettings& settings) override;
    void Close() override;
    int Read(uint8_t* pBuffer, size_t n, size_t& nRead) override;
    int Write(const uint8_t* pBuffer, size_t n, size_t& nWritten) override;
    int BytesWaiting(size_t& n) override;
    int Purge(bool bReceive, bool bTransmit) override;
    int GetModemLines(uint32_t& dwModemStatus) override;
    int SetLine(uint32_t dwFunction) override;
    int GetCounters(LineCounters& counters) override;
    // The plug hands the break back: it is counted as one received.
    int SendBreak(uint32_t nMs) override;
    int EventFd() const override { return m_readFd; }
    int StatusFd() const override { return m_status.Fd(); }
    void DrainStatus() override;

  private:
    void SignalStatus();
    uint32_t ModemBitsLocked() const;

    int m_readFd = -1, m_writeFd = -1;
    CStatusEvent m_status;
    mutable std::mutex m_mutex;  // lines and counters: the UI thread sets, the watch thread reads
    bool m_bDtr = false, m_bRts = false, m_bToggle = false, m_bCtsFlow = false;
    LineCounters m_counters;
};

}  // namespace pelnor
