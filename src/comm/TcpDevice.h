// A raw TCP stream as a port ("tcp://HOST:PORT"), as a serial device server
// or a bridge in raw mode offers one: bytes pass unchanged both ways. There
// are no modem lines and no line-error counters (ENOTTY, as on a pseudo
// terminal); the line settings are accepted and kept here only.
#pragma once

#include <chrono>
#include <string>

#include "comm/CommDlg.h"
#include "comm/NetLink.h"
#include "comm/PortDevice.h"

namespace pelnor {

class CTcpDevice : public CPortDevice {
  public:
    // How long Open may take, name resolution and connect together.
    static constexpr std::chrono::milliseconds kOpenTimeout{3000};

    // address: "HOST:PORT", checked by Open.
    explicit CTcpDevice(std::string address, std::chrono::milliseconds openTimeout = kOpenTimeout)
        : m_address(std::move(address)), m_openTimeout(openTimeout) {}
    ~CTcpDevice() override { Close(); }

    int Open(const CommSettings& settings) override;
    void Close() override;
    int Read(uint8_t* pBuffer, size_t n, size_t& nRead) override;
    int Write(const uint8_t* pBuffer, size_t n, size_t& nWritten) override;
    int BytesWaiting(size_t& n) override;
    int Purge(bool bReceive, bool bTransmit) override;
    int GetModemLines(uint32_t& dwModemStatus) override;
    int SetLine(uint32_t dwFunction) override;
    int GetCounters(LineCounters& counters) override;
    int EventFd() const override { return m_link.DataFd(); }
    int WriteWaitFd() const override { return m_link.SocketFd(); }

    const std::string& Address() const { return m_address; }
    // The settings of the last open.
    const CommSettings& Settings() const { return m_settings; }

  private:
    std::string m_address;
    std::chrono::milliseconds m_openTimeout;
    CommSettings m_settings;
    CNetLink m_link;
};

}  // namespace pelnor
