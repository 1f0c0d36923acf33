// A serial port on a device server reached through Telnet with the com port
// control option ("rfc2217://HOST:PORT"). Open negotiates the option, sends
// the line speed, data size, parity, stop size, flow control and the two
// output lines, and waits for the server to confirm them. DTR and RTS are
// switched through the server; CTS, DSR, RING and RLSD and the line errors
// (break, framing, parity, overrun) come from its notifications and show up
// on the status descriptor. Data bytes pass unchanged, 0xFF included.
#pragma once

#include <atomic>
#include <bitset>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <string>

#include "comm/CommDlg.h"
#include "comm/NetLink.h"
#include "comm/PortDevice.h"
#include "comm/TelnetCodec.h"

namespace pelnor {

// Sub-commands of the com port control option, as the client sends them; the
// server answers with the same code plus 100.
namespace comport {
constexpr uint8_t SIGNATURE = 0, SET_BAUDRATE = 1, SET_DATASIZE = 2, SET_PARITY = 3,
                  SET_STOPSIZE = 4, SET_CONTROL = 5, NOTIFY_LINESTATE = 6, NOTIFY_MODEMSTATE = 7,
                  FLOWCONTROL_SUSPEND = 8, FLOWCONTROL_RESUME = 9, SET_LINESTATE_MASK = 10,
                  SET_MODEMSTATE_MASK = 11, PURGE_DATA = 12;
constexpr uint8_t kServerOffset = 100;
// SET-CONTROL values.
constexpr uint8_t FLOW_NONE = 1, FLOW_XONXOFF = 2, FLOW_HARDWARE = 3, DTR_ON = 8, DTR_OFF = 9,
                  RTS_ON = 11, RTS_OFF = 12, FLOW_IN_NONE = 14, FLOW_IN_XONXOFF = 15,
                  FLOW_IN_HARDWARE = 16;
// Line-state bits.
constexpr uint8_t LINE_BREAK = 0x10, LINE_FRAMING = 0x08, LINE_PARITY = 0x04, LINE_OVERRUN = 0x02;
// Modem-state bits: the line states match MS_CTS_ON .. MS_RLSD_ON; the low
// nibble flags a change since the last notification.
constexpr uint8_t MODEM_LINES = 0xF0, DELTA_CTS = 0x01, DELTA_DSR = 0x02, TRAILING_RI = 0x04,
                  DELTA_DCD = 0x08;
// PURGE-DATA values.
constexpr uint8_t PURGE_RECEIVE = 1, PURGE_TRANSMIT = 2, PURGE_BOTH = 3;
}  // namespace comport

class CRfc2217Device : public CPortDevice, private INetFilter, private ITelnetSink {
  public:
    // How long Open may take: name resolution, connect and negotiation together.
    static constexpr std::chrono::milliseconds kOpenTimeout{3000};
    // How long SetLine waits for the server to confirm the switch and report
    // the lines after it. A server that let it pass once is not waited for again.
    static constexpr std::chrono::milliseconds kLineAnswerTimeout{1000};

    // address: "HOST:PORT", checked by Open.
    explicit CRfc2217Device(std::string address,
                            std::chrono::milliseconds openTimeout = kOpenTimeout);
    ~CRfc2217Device() override;

    // Besides the errors of the connect: ENOTTY when the server refuses the
    // option, EINVAL for a setting it cannot do or did not take, ETIMEDOUT when
    // it does not answer in time, EIO when it hangs up meanwhile.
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
    int StatusFd() const override { return m_status.Fd(); }
    void DrainStatus() override;
    // No descriptor while the server holds our output: the port retries instead.
    int WriteWaitFd() const override;

    const std::string& Address() const { return m_address; }
    // Wire bytes waiting for the server to take them.
    size_t QueuedOutBytes() { return m_link.QueuedOutBytes(); }

  private:
    // What the server confirmed during Open.
    struct Confirmed {
        std::optional<uint32_t> baudRate, dataSize, parity, stopSize, flow;
    };

    void OnReceived(const uint8_t* pBytes, size_t n, std::string& data) override;
    void OnHangUp() override;
    void OnNegotiation(uint8_t nCommand, uint8_t nOption) override;
    void OnSubnegotiation(uint8_t nOption, std::string_view payload) override;
    void OnModemState(uint8_t nState);
    void OnLineState(uint8_t nState);
    void OnServerControl(uint8_t nValue);
    void OnPurgeConfirmed(uint8_t nValue);

    int Negotiate(const CommSettings& settings, std::chrono::steady_clock::time_point deadline);
    int SendSettings(const CommSettings& settings);
    int SendComPort(uint8_t nCommand, std::string_view value);
    int SendControl(uint8_t nValue);
    // Waits until done() holds, the server hangs up or the deadline passes.
    template <typename Done>
    int WaitFor(std::chrono::steady_clock::time_point deadline, Done done);
    void Reply(uint8_t nCommand, uint8_t nOption);
    void SignalStatusLocked();

    std::string m_address;
    std::chrono::milliseconds m_openTimeout;
    CNetLink m_link;
    CTelnetDecoder m_decoder;        // the link's thread only
    std::string* m_pData = nullptr;  // the data of the chunk being decoded
    CStatusEvent m_status;
    bool m_bToggleRts = false;

    mutable std::mutex m_mutex;  // the link's thread writes what follows, the UI thread reads
    std::condition_variable m_changed;
    std::bitset<256> m_usEnabled, m_usRequested, m_himEnabled, m_himRequested, m_refused;
    bool m_bAccepted = false, m_bDeclined = false;
    Confirmed m_confirmed;
    bool m_bModemKnown = false;
    uint32_t m_nModemNotices = 0;      // modem-state notifications received
    uint32_t m_nLineAcks = 0;          // DTR and RTS switches confirmed
    uint32_t m_nNoticesAtLineAck = 0;  // modem notices received before the last confirmation
    // Learnt from the server; SetLine also runs on the watch thread (DTR handshake).
    std::atomic<bool> m_bAcksLines{true};     // the server confirms DTR and RTS switches
    std::atomic<bool> m_bAnswersPoll{false};  // the server answers a request for the modem state
    uint8_t m_nModemLines = 0;
    LineCounters m_counters;
    bool m_bSuspended = false;
    int m_nRxPurgesPending = 0;
};

}  // namespace pelnor
