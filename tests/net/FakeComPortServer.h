// A scripted com port server on a loopback port, for what a real server
// cannot be made to do here: line errors, changes that come and go between
// notifications, refusing the option, confirming other settings, falling
// silent, asking the client to hold its output. It answers the client's
// option and settings like a server would, unless told otherwise, and keeps
// what the client sent.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "comm/TelnetCodec.h"

namespace pelnor::test {

class CFakeComPortServer : private ITelnetSink {
  public:
    enum class Mode { Answer, Refuse, Silent, HangUpAtOnce };

    struct Negotiation {
        uint8_t nCommand, nOption;
    };

    explicit CFakeComPortServer(Mode mode = Mode::Answer);
    ~CFakeComPortServer() override;

    std::string Address() const { return "127.0.0.1:" + std::to_string(m_nPort); }
    // The baud rate the server confirms instead of the one asked for (0: as asked).
    void ConfirmBaudRate(uint32_t nRate) { m_nConfirmRate = nRate; }
    // Whether DTR and RTS switches and requests for the modem state are answered.
    void AnswerLines(bool bAnswer) { m_bAnswerLines = bAnswer; }
    // Sends every data byte back (and keeps none).
    void Echo(bool bEcho) { m_bEcho = bEcho; }
    // From now on reads nothing the client sends.
    void StopReading();

    // Raw bytes to the client.
    void Send(const std::string& wire);
    // A com port message from the server: the sub-command (plus 100 added here) and value.
    void SendComPort(uint8_t nCommand, const std::string& value);
    void HangUp();

    // What the client sent so far.
    std::string Data() const;
    std::vector<std::string> ComPortMessages() const;  // sub-command byte then value
    std::vector<Negotiation> Negotiations() const;
    // Waits until pred holds over the client's com port messages (at most 3 s).
    bool WaitForMessages(const std::function<bool(const std::vector<std::string>&)>& pred);
    bool WaitForData(size_t nBytes);

  private:
    void Run();
    void OnNegotiation(uint8_t nCommand, uint8_t nOption) override;
    void OnSubnegotiation(uint8_t nOption, std::string_view payload) override;
    void SendLocked(const std::string& wire);

    Mode m_mode;
    int m_listenFd = -1, m_clientFd = -1, m_wakeFd = -1;
    uint16_t m_nPort = 0;
    uint32_t m_nConfirmRate = 0;
    bool m_bAnswerLines = true;
    bool m_bEcho = false;
    bool m_bDeaf = false;
    uint8_t m_nModemState = 0x30;  // CTS and DSR on
    std::thread m_thread;
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    CTelnetDecoder m_decoder;
    std::string m_data;
    std::vector<std::string> m_messages;
    std::vector<Negotiation> m_negotiations;
    bool m_bStop = false;
    bool m_bHungUp = false;
};

}  // namespace pelnor::test
