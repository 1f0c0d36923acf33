// The Telnet layer of a network serial port: a decoder that splits a received
// byte stream into data, option negotiations and subnegotiations, and the
// encoders for the other direction. A 0xFF data byte travels as IAC IAC both
// ways, so binary data passes unchanged. Knows nothing of sockets.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace pelnor {

namespace telnet {
constexpr uint8_t IAC = 255, DONT = 254, DO = 253, WONT = 252, WILL = 251, SB = 250, SE = 240;
constexpr uint8_t OPT_BINARY = 0, OPT_ECHO = 1, OPT_SGA = 3, OPT_COM_PORT = 44;
}  // namespace telnet

// What the decoder found besides data.
class ITelnetSink {
  public:
    virtual ~ITelnetSink() = default;
    // WILL, WONT, DO or DONT with its option.
    virtual void OnNegotiation(uint8_t nCommand, uint8_t nOption) = 0;
    // IAC SB option payload IAC SE, the payload with IAC IAC undone.
    virtual void OnSubnegotiation(uint8_t nOption, std::string_view payload) = 0;
};

class CTelnetDecoder {
  public:
    // Longest subnegotiation payload kept; a longer one is cut there.
    static constexpr size_t kMaxPayload = 256;

    // Decodes one received chunk: data bytes are appended to data, the rest goes
    // to sink. A command split across chunks is completed by the next call.
    void Feed(const uint8_t* pBytes, size_t n, std::string& data, ITelnetSink& sink);
    void Reset();

  private:
    enum class State { Data, Iac, Negotiation, SubOption, SubData, SubIac };

    State m_state = State::Data;
    uint8_t m_nCommand = 0;
    uint8_t m_nSubOption = 0;
    std::string m_payload;
};

// The data bytes as they go on the wire: every 0xFF doubled.
void AppendEscaped(std::string& wire, const uint8_t* pBytes, size_t n);
// IAC command option.
void AppendNegotiation(std::string& wire, uint8_t nCommand, uint8_t nOption);
// IAC SB option payload IAC SE, 0xFF in the payload doubled.
void AppendSubnegotiation(std::string& wire, uint8_t nOption, std::string_view payload);

}  // namespace pelnor
