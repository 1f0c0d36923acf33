// A scriptable device for tests: the test plays the far end and the line
// itself. Received data, modem lines, line errors, a hang-up, an open that
// fails and a write that never completes can be made to happen. Register one
// in a port map with CPortMap::AttachDevice("test:NAME", device) and map a COM
// number to "test:NAME". The scripting calls may come from any thread.
#pragma once

#include <cerrno>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>

#include "comm/CommDlg.h"
#include "comm/PortDevice.h"
#include "comm/Rs485.h"

namespace pelnor {

class CTestDevice : public CPortDevice {
  public:
    CTestDevice() = default;
    ~CTestDevice() override { Close(); }

    // The far end: bytes that arrive at the port (false while closed or hung up).
    bool Receive(std::string_view bytes);
    // Everything the port wrote since the last call.
    std::string TakeWritten();
    // The far end's lines: MS_CTS_ON, MS_DSR_ON, MS_RING_ON, MS_RLSD_ON.
    void SetModemLines(uint32_t dwModemStatus);
    // Line errors as CE_ bits (CE_BREAK, CE_FRAME, CE_OVERRUN, CE_RXPARITY, CE_RXOVER).
    void RaiseLineErrors(uint32_t dwErrors);
    // The far end goes away: the port sees a hang-up.
    void HangUp();
    // While held, writes take nothing (a write that never completes).
    void HoldWrites(bool bHold);
    // The line takes nRoom bytes more and then holds, as a full line does
    // (SIZE_MAX: no limit). Each write call is counted.
    void LimitWrites(size_t nRoom);
    int WriteCalls() const;
    // The next opens fail with this errno (0: they succeed).
    void FailOpen(int nErrno);
    // The next writes fail with this errno (0: they succeed), the line itself staying up.
    void FailWrites(int nErrno);
    // Behave as a pseudo terminal: no modem lines, no error counters.
    void SetWithoutModemLines(bool bWithout);

    // Whether the driver takes the RS-485 mode: 0, or the errno its request fails with.
    void SetRs485Result(int nErrno);
    // The RS-485 settings last taken, and whether the port toggles RTS itself.
    bool Rs485Enabled(Rs485Settings& settings) const;
    bool TogglesRts() const;

    bool IsOpen() const;
    int OpenCount() const;
    CommSettings LastSettings() const;
    bool Dtr() const;
    bool Rts() const;

    int Open(const CommSettings& settings) override;
    void Close() override;
    int Read(uint8_t* pBuffer, size_t n, size_t& nRead) override;
    int Write(const uint8_t* pBuffer, size_t n, size_t& nWritten) override;
    int BytesWaiting(size_t& n) override;
    int Purge(bool bReceive, bool bTransmit) override;
    int GetModemLines(uint32_t& dwModemStatus) override;
    int SetLine(uint32_t dwFunction) override;
    int GetCounters(LineCounters& counters) override;
    int EventFd() const override;
    int StatusFd() const override;
    void DrainStatus() override;
    int EnableRs485(const Rs485Settings& settings) override;
    void ToggleRtsAroundWrites(const Rs485Settings& settings) override;

  private:
    void SignalStatusLocked();
    void CloseLocked();

    mutable std::mutex m_mutex;
    int m_readFd = -1, m_farFd = -1;
    CStatusEvent m_status;
    bool m_bHeld = false, m_bWithoutLines = false;
    int m_nOpenErrno = 0, m_nOpenCount = 0, m_nWriteErrno = 0, m_nWriteCalls = 0;
    size_t m_nWriteRoom = SIZE_MAX;
    uint32_t m_dwLines = MS_CTS_ON | MS_DSR_ON | MS_RLSD_ON;
    bool m_bDtr = false, m_bRts = false;
    CommSettings m_settings;
    int m_nRs485Errno = ENOTTY;
    bool m_bRs485 = false, m_bToggles = false;
    Rs485Settings m_rs485;
    LineCounters m_counters;
    std::string m_written;
};

}  // namespace pelnor
