// The capture formats a journal is written as: pcapng and pcap with the
// serial capture link type (one packet per event, the control lines in each
// packet's header), and VCD (the line's wires as a logic analyser shows them).
// Each encoder turns events, in their order, into bytes appended to a string
// that the caller writes out and empties as it goes.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "capture/CapturePorts.h"
#include "comm/Journal.h"

namespace pelnor {

enum class CaptureFormat { Pcapng, Pcap, Vcd };

class ICaptureEncoder {
  public:
    virtual ~ICaptureEncoder() = default;
    // Whether the encoder must see every event once (Survey) before Begin.
    virtual bool NeedsSurvey() const { return false; }
    virtual void Survey(const JournalEvent&) {}
    virtual void Begin(std::string& out) = 0;
    virtual void Add(const JournalEvent& event, std::string& out) = 0;
    // Appends what the end adds; true when more remains, for another call
    // once the caller has written out what is there.
    virtual bool End(std::string&) { return false; }
};

std::unique_ptr<ICaptureEncoder> MakeCaptureEncoder(CaptureFormat format);

// The link type of the serial capture header (LINKTYPE_RTAC_SERIAL).
inline constexpr uint32_t kLinkTypeRtacSerial = 250;

// pcapng written as a stream: the interfaces of the ports are declared as
// they appear (or all at once beforehand, for a reader that wants them
// first), the journal's notes ride as comments on the next packet.
class CPcapngEncoder : public ICaptureEncoder {
  public:
    void Begin(std::string& out) override;
    void Add(const JournalEvent& event, std::string& out) override;
    // An interface for the port now, named COMn, with the device as its description.
    void DeclareInterface(int nPort, const std::string& device, std::string& out);

  private:
    uint32_t InterfaceOf(int nPort, const std::string& device, std::string& out);
    void AppendPacket(std::string& out, uint32_t nInterface, int64_t nTimeUs, uint8_t type,
                      uint8_t lines, const uint8_t* pData, size_t n, uint32_t nFlags);

    CCapturePorts m_ports;
    std::vector<int> m_interfaces;  // the port of each interface, in their order
    std::vector<std::string> m_comments;
};

}  // namespace pelnor
