// VCD (IEEE 1364 value change dump) of a journal: a scope per port with the
// 1-bit wires TX RX DTR RTS CTS DSR RI DCD, in nanoseconds from the first
// event. The data wires carry each byte as the line carried it, rebuilt from
// the OPEN's rate and frame: a start bit, the data bits LSB first, the parity
// bit, the stop bits, idle high. The bytes of one event go out back to back
// from its time; a byte whose time falls inside the character before it
// starts when that one ends. A control line stays x until the journal shows it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <string>
#include <vector>

#include "capture/CaptureEncoder.h"

namespace pelnor {

class CVcdEncoder : public ICaptureEncoder {
  public:
    bool NeedsSurvey() const override { return true; }
    void Survey(const JournalEvent& event) override;
    void Begin(std::string& out) override;
    void Add(const JournalEvent& event, std::string& out) override;
    bool End(std::string& out) override;

  private:
    enum Wire { kTx, kRx, kDtr, kRts, kCts, kDsr, kRi, kDcd, kWireCount };
    struct Edge {
        int64_t nTimeNs;
        char cLevel;
    };
    // A character on a data wire: its bits before the stop bits, LSB first.
    // Its start is kept exact, so that characters back to back do not drift.
    struct PendingChar {
        double dStartNs;
        double dBitNs;
        uint16_t nLevels;
        uint8_t nBits;
    };
    // A data wire: the characters queued on it whose edges are not all
    // written yet (a character is kept, not its edges, so that a journal with
    // more bytes than the rate carries costs little while they wait).
    struct DataWire {
        std::deque<PendingChar> chars;
        int nNextBit = 0;  // of the first character: the next bit to write
        double dBusyUntilNs = 0;
        bool bKnown = false;  // idle since the port opened or its first byte
    };
    struct PortWires {
        int nIndex = 0;  // the port's place in the declarations
        DataWire data[2];
        char cLevel[kWireCount];
    };

    std::string Id(const PortWires& wires, int nWire) const;
    void QueueByte(DataWire& wire, const JournalOpenFields& frame, int64_t nAtNs, uint8_t byte);
    // The next change of data wire d of these wires, skipping bits that change nothing.
    bool PeekEdge(PortWires& wires, int d, Edge& edge);
    // Writes every queued edge up to nUntilNs, in time order, or as many as
    // make out reach nMostBytes: false when it stopped there.
    bool WriteEdgesUntil(int64_t nUntilNs, std::string& out, size_t nMostBytes = SIZE_MAX);
    void SetTime(int64_t nTimeNs, std::string& out);
    void SetLevel(PortWires& wires, int nWire, char cLevel, std::string& out);

    CCapturePorts m_survey, m_ports;
    bool m_bHaveStart = false;
    int64_t m_nStartUs = 0;
    int32_t m_nStartOffset = 0;
    std::map<int, PortWires> m_wires;
    int64_t m_nTimeNs = -1;  // the time last written
    int64_t m_nNowNs = 0;    // the time of the event being added
};

}  // namespace pelnor
