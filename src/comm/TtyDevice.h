// A tty device through termios: a serial adapter, an on-board port or a
// pseudo terminal. Exclusive (TIOCEXCL and flock), raw, non-blocking.
#pragma once

#include <string>

#include "comm/LatencyTimer.h"
#include "comm/PortDevice.h"
#include "comm/Rs485.h"

namespace pelnor {

class CTtyDevice : public CPortDevice {
  public:
    // root: the directory standing in for "/" where the adapter's sysfs node is looked up.
    explicit CTtyDevice(std::string path, std::string root = "")
        : m_path(std::move(path)), m_latency(std::move(root)) {}
    ~CTtyDevice() override { Close(); }

    int Open(const CommSettings& settings) override;
    void Close() override;
    int Read(uint8_t* pBuffer, size_t n, size_t& nRead) override;
    int Write(const uint8_t* pBuffer, size_t n, size_t& nWritten) override;
    int BytesWaiting(size_t& n) override;
    int Purge(bool bReceive, bool bTransmit) override;
    int GetModemLines(uint32_t& dwModemStatus) override;
    int SetLine(uint32_t dwFunction) override;
    int GetCounters(LineCounters& counters) override;
    int SendBreak(uint32_t nMs) override;
    int EventFd() const override { return m_fd; }
    int StatusIntervalMs() const override;
    int WriteWaitFd() const override { return m_fd; }
    int Reconfigure(const CommSettings& settings) override;
    std::string LowerLatency() override;
    int EnableRs485(const Rs485Settings& settings) override;
    void ToggleRtsAroundWrites(const Rs485Settings& settings) override;

    const std::string& Path() const { return m_path; }

  private:
    int OpenExclusive();
    int ApplySettings(const CommSettings& settings);
    void ApplyInitialLines(const CommSettings& settings);
    void WaitDrainedThenDropRts(size_t nBytes);
    void DropHeldOutput();  // before close: output CTS holds is dropped

    std::string m_path;
    int m_fd = -1;
    uint32_t m_nRate = 0;
    bool m_bModemLines = false;
    bool m_bCounters = false;
    bool m_bToggleRts = false;  // RTS raised around each write by us (no RS-485 mode)
    Rs485Settings m_toggle;     // how, while m_bToggleRts
    CLatencyTimer m_latency;
    bool m_bRs485Set = false;  // the driver's RS-485 mode was changed, m_rs485Before its earlier
    serial_rs485 m_rs485Before{};
};

}  // namespace pelnor
