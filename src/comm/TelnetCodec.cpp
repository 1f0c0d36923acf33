/*
 * A state machine fed byte by byte separates plain data from Telnet commands, and small append
 * functions build the same sequences for sending. Feed keeps its position in the decoder's
 * members, so a chunk may end anywhere, even between the two bytes of an IAC pair. Data goes to
 * the caller's string, while negotiations and finished subnegotiations reach the sink during the
 * same call. A new stream needs Reset first, or a half-read command would swallow its first bytes.
 */
#include "comm/TelnetCodec.h"

namespace pelnor {

using namespace telnet;

void CTelnetDecoder::Reset() {
    m_state = State::Data;
    m_nCommand = m_nSubOption = 0;
    m_payload.clear();
}

void CTelnetDecoder::Feed(const uint8_t* pBytes, size_t n, std::string& data, ITelnetSink& sink) {
    size_t i = 0;
    while (i < n) {
        const uint8_t byte = pBytes[i];
        switch (m_state) {
            case State::Data: {
                // Copy the run of plain data up to the next IAC in one go.
                size_t end = i;
                while (end < n && pBytes[end] != IAC) ++end;
                data.append(reinterpret_cast<const char*>(pBytes + i), end - i);
                if (end < n) m_state = State::Iac;
                // Steps past the IAC too; when the chunk holds none, i becomes n + 1 and the loop
                // still ends. For 41 FF FD with i at 0, end is 1, one byte is copied and i becomes
                // 2, the command byte.
                i = end + 1;
                continue;
            }
            case State::Iac:
                if (byte == IAC) {
                    data.push_back(static_cast<char>(IAC));
                    m_state = State::Data;
                } else if (byte >= WILL && byte <= DONT) {
                    m_nCommand = byte;
                    m_state = State::Negotiation;
                } else if (byte == SB) {
                    m_state = State::SubOption;
                } else {
                    m_state = State::Data;  // NOP, GA, AYT and the like carry nothing for us
                }
                break;
            case State::Negotiation:
                m_state = State::Data;
                sink.OnNegotiation(m_nCommand, byte);
                break;
            case State::SubOption:
                m_nSubOption = byte;
                m_payload.clear();
                m_state = State::SubData;
                break;
            case State::SubData:
                // Bytes past kMaxPayload are dropped but still scanned, so the closing IAC SE is
                // found and the stream stays in step.
                if (byte == IAC)
                    m_state = State::SubIac;
                else if (m_payload.size() < kMaxPayload)
                    m_payload.push_back(static_cast<char>(byte));
                break;
            case State::SubIac:
                if (byte == IAC) {
                    if (m_payload.size() < kMaxPayload) m_payload.push_back(static_cast<char>(IAC));
                    m_state = State::SubData;
                } else if (byte == SE) {
                    m_state = State::Data;
                    sink.OnSubnegotiation(m_nSubOption, m_payload);
                    m_payload.clear();
                } else {
                    // A command inside a subnegotiation ends it unfinished: drop it.
                    m_payload.clear();
                    // The IAC already read introduces this command, so the same byte is taken
                    // again in state Iac without advancing i. IAC SB 44 1 IAC WILL 0 gives no
                    // subnegotiation, only the negotiation WILL 0.
                    m_state = State::Iac;
                    continue;
                }
                break;
        }
        ++i;
    }
}

void AppendEscaped(std::string& wire, const uint8_t* pBytes, size_t n) {
    wire.reserve(wire.size() + n);
    for (size_t i = 0; i < n; ++i) {
        wire.push_back(static_cast<char>(pBytes[i]));
        if (pBytes[i] == IAC) wire.push_back(static_cast<char>(IAC));
    }
}

void AppendNegotiation(std::string& wire, uint8_t nCommand, uint8_t nOption) {
    wire.push_back(static_cast<char>(IAC));
    wire.push_back(static_cast<char>(nCommand));
    wire.push_back(static_cast<char>(nOption));
}

void AppendSubnegotiation(std::string& wire, uint8_t nOption, std::string_view payload) {
    wire.push_back(static_cast<char>(IAC));
    wire.push_back(static_cast<char>(SB));
    wire.push_back(static_cast<char>(nOption));
    AppendEscaped(wire, reinterpret_cast<const uint8_t*>(payload.data()), payload.size());
    wire.push_back(static_cast<char>(IAC));
    wire.push_back(static_cast<char>(SE));
}

}  // namespace pelnor
