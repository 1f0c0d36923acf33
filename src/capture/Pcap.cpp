// pcapng and pcap of the serial capture link type. Every packet carries the
// 12-byte serial header: the event's UTC time as big-endian seconds and
// microseconds, the event type, the control lines after the event, two
// reserved bytes; then the bytes of a TX or RX event.
#include <algorithm>
#include <cstring>
#include <string_view>

#include "capture/CaptureEncoder.h"
#include "capture/VcdEncoder.h"

namespace pelnor {

namespace {

enum RtacEvent : uint8_t {
    kRtacStatus = 0x00,
    kRtacTx = 0x01,
    kRtacRx = 0x02,
    kRtacFrame = 0x07,
    kRtacParity = 0x08,
    kRtacBreak = 0x09,
    kRtacOverrun = 0x0A,
};

// Data longer than this goes out as several packets of the same time.
constexpr size_t kMostDataPerPacket = 65535 - 12;

// pcapng's packet direction flags.
constexpr uint32_t kInbound = 1, kOutbound = 2;

void PutLe16(std::string& out, uint16_t v) {
    out += static_cast<char>(v & 0xFF);
    out += static_cast<char>(v >> 8);
}

void PutLe32(std::string& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out += static_cast<char>((v >> (8 * i)) & 0xFF);
}

void PutBe32(std::string& out, uint32_t v) {
    for (int i = 3; i >= 0; --i) out += static_cast<char>((v >> (8 * i)) & 0xFF);
}

void Pad4(std::string& out, size_t n) {
    out.append((4 - n % 4) % 4, '\0');
}

void PutOption(std::string& out, uint16_t code, std::string_view value) {
    PutLe16(out, code);
    PutLe16(out, static_cast<uint16_t>(value.size()));
    out += value;
    Pad4(out, value.size());
}

void AppendRtacHeader(std::string& out, int64_t nTimeUs, uint8_t type, uint8_t lines) {
    const int64_t seconds = nTimeUs >= 0 ? nTimeUs / 1000000 : (nTimeUs - 999999) / 1000000;
    PutBe32(out, static_cast<uint32_t>(seconds));
    PutBe32(out, static_cast<uint32_t>(nTimeUs - seconds * 1000000));
    out += static_cast<char>(type);
    out += static_cast<char>(lines);
    out.append(2, '\0');
}

// The packets of one event: each type with its data and direction. An ERROR
// gives one packet per kind it names that the header has a type for.
template <typename Emit>
void ForEachPacket(const JournalEvent& event, Emit emit) {
    switch (event.kind) {
        case JournalKind::Tx:
        case JournalKind::Rx: {
            const bool bTx = event.kind == JournalKind::Tx;
            size_t at = 0;
            do {
                const size_t n = std::min(kMostDataPerPacket, event.bytes.size() - at);
                emit(bTx ? kRtacTx : kRtacRx, event.bytes.data() + at, n,
                     bTx ? kOutbound : kInbound);
                at += n;
            } while (at < event.bytes.size());
            break;
        }
        case JournalKind::Lines: {
            // A switch of our own DTR or RTS goes out; the far end's lines come in.
            const bool bOwn = event.sText.starts_with("DTR=") || event.sText.starts_with("RTS=");
            emit(kRtacStatus, nullptr, 0, bOwn ? kOutbound : kInbound);
            break;
        }
        case JournalKind::Error: {
            const std::string names = " " + event.sText.substr(0, event.sText.find(": ")) + " ";
            const auto has = [&names](const char* name) {
                return names.find(std::string(" ") + name + " ") != std::string::npos;
            };
            if (has("FRAME")) emit(kRtacFrame, nullptr, 0, kInbound);
            if (has("PARITY")) emit(kRtacParity, nullptr, 0, kInbound);
            if (has("BREAK")) emit(kRtacBreak, nullptr, 0, kInbound);
            if (has("OVERRUN") || has("RXOVER")) emit(kRtacOverrun, nullptr, 0, kInbound);
            break;
        }
        default:
            break;
    }
}

bool IsPacketless(const JournalEvent& event) {
    bool bAny = false;
    ForEachPacket(event, [&bAny](uint8_t, const uint8_t*, size_t, uint32_t) { bAny = true; });
    return !bAny;
}

// The classic pcap file: one link, no interfaces, no comments.
class CPcapEncoder : public ICaptureEncoder {
  public:
    void Begin(std::string& out) override {
        PutLe32(out, 0xA1B2C3D4);
        PutLe16(out, 2);
        PutLe16(out, 4);
        PutLe32(out, 0);      // this zone
        PutLe32(out, 0);      // accuracy
        PutLe32(out, 65535);  // snapshot length
        PutLe32(out, kLinkTypeRtacSerial);
    }

    void Add(const JournalEvent& event, std::string& out) override {
        const uint8_t lines = m_ports.Apply(event).nLines;
        ForEachPacket(event, [&](uint8_t type, const uint8_t* p, size_t n, uint32_t) {
            const int64_t seconds = event.nTimeUs / 1000000;
            PutLe32(out, static_cast<uint32_t>(seconds));
            PutLe32(out, static_cast<uint32_t>(event.nTimeUs - seconds * 1000000));
            PutLe32(out, static_cast<uint32_t>(12 + n));
            PutLe32(out, static_cast<uint32_t>(12 + n));
            AppendRtacHeader(out, event.nTimeUs, type, lines);
            if (n) out.append(reinterpret_cast<const char*>(p), n);
        });
    }

  private:
    CCapturePorts m_ports;
};

}  // namespace

void CPcapngEncoder::Begin(std::string& out) {
    // Section header: byte-order magic, version 1.0, section length unknown.
    const size_t at = out.size();
    PutLe32(out, 0x0A0D0D0A);
    PutLe32(out, 0);
    PutLe32(out, 0x1A2B3C4D);
    PutLe16(out, 1);
    PutLe16(out, 0);
    PutLe32(out, 0xFFFFFFFF);
    PutLe32(out, 0xFFFFFFFF);
    PutOption(out, 4, "Pelnor");  // shb_userappl
    PutLe32(out, 0);              // opt_endofopt
    const uint32_t nLength = static_cast<uint32_t>(out.size() - at + 4);
    PutLe32(out, nLength);
    std::memcpy(out.data() + at + 4, &nLength, 4);
}

void CPcapngEncoder::DeclareInterface(int nPort, const std::string& device, std::string& out) {
    const size_t at = out.size();
    PutLe32(out, 1);  // interface description block
    PutLe32(out, 0);
    PutLe16(out, static_cast<uint16_t>(kLinkTypeRtacSerial));
    PutLe16(out, 0);
    PutLe32(out, 0);                                   // no snapshot length
    PutOption(out, 2, "COM" + std::to_string(nPort));  // if_name
    if (!device.empty()) PutOption(out, 3, device);    // if_description
    PutOption(out, 9, std::string_view("\x06", 1));    // if_tsresol: microseconds
    PutLe32(out, 0);
    const uint32_t nLength = static_cast<uint32_t>(out.size() - at + 4);
    PutLe32(out, nLength);
    std::memcpy(out.data() + at + 4, &nLength, 4);
    m_interfaces.push_back(nPort);
}

uint32_t CPcapngEncoder::InterfaceOf(int nPort, const std::string& device, std::string& out) {
    const auto it = std::find(m_interfaces.begin(), m_interfaces.end(), nPort);
    if (it != m_interfaces.end()) return static_cast<uint32_t>(it - m_interfaces.begin());
    DeclareInterface(nPort, device, out);
    return static_cast<uint32_t>(m_interfaces.size() - 1);
}

void CPcapngEncoder::AppendPacket(std::string& out, uint32_t nInterface, int64_t nTimeUs,
                                  uint8_t type, uint8_t lines, const uint8_t* pData, size_t n,
                                  uint32_t nFlags) {
    const size_t at = out.size();
    PutLe32(out, 6);  // enhanced packet block
    PutLe32(out, 0);
    PutLe32(out, nInterface);
    const uint64_t stamp = static_cast<uint64_t>(nTimeUs);
    PutLe32(out, static_cast<uint32_t>(stamp >> 32));
    PutLe32(out, static_cast<uint32_t>(stamp & 0xFFFFFFFF));
    PutLe32(out, static_cast<uint32_t>(12 + n));
    PutLe32(out, static_cast<uint32_t>(12 + n));
    AppendRtacHeader(out, nTimeUs, type, lines);
    if (n) out.append(reinterpret_cast<const char*>(pData), n);
    Pad4(out, 12 + n);
    std::string flags;
    PutLe32(flags, nFlags);
    PutOption(out, 2, flags);                                                  // epb_flags
    for (const std::string& comment : m_comments) PutOption(out, 1, comment);  // opt_comment
    m_comments.clear();
    PutLe32(out, 0);
    const uint32_t nLength = static_cast<uint32_t>(out.size() - at + 4);
    PutLe32(out, nLength);
    std::memcpy(out.data() + at + 4, &nLength, 4);
}

void CPcapngEncoder::Add(const JournalEvent& event, std::string& out) {
    if (event.kind == JournalKind::Note) {
        m_comments.push_back(event.sText);
        return;
    }
    const CapturePort& port = m_ports.Apply(event);
    if (event.kind == JournalKind::Open) {
        InterfaceOf(port.nPort, port.open.sDevice, out);
        return;
    }
    // An error the header has no type for (IOE, MODE ...) is said on the next packet.
    if (event.kind == JournalKind::Error && IsPacketless(event)) {
        m_comments.push_back("ERROR " + event.sText);
        return;
    }
    const uint32_t nInterface = InterfaceOf(port.nPort, port.open.sDevice, out);
    ForEachPacket(event, [&](uint8_t type, const uint8_t* p, size_t n, uint32_t nFlags) {
        AppendPacket(out, nInterface, event.nTimeUs, type, port.nLines, p, n, nFlags);
    });
}

std::unique_ptr<ICaptureEncoder> MakeCaptureEncoder(CaptureFormat format) {
    switch (format) {
        case CaptureFormat::Pcapng:
            return std::make_unique<CPcapngEncoder>();
        case CaptureFormat::Pcap:
            return std::make_unique<CPcapEncoder>();
        case CaptureFormat::Vcd:
            return std::make_unique<CVcdEncoder>();
    }
    return nullptr;
}

}  // namespace pelnor
