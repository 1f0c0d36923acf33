/*
 * Turns journal events into the text of a value change dump. Survey has to see the events first,
 * to fix time zero and the set of ports; Begin then declares the wires of those ports, and Add
 * replays the events, queueing data bytes as characters and writing control line changes directly.
 * Queued characters become edges only in WriteEdgesUntil, which merges the data wires by time,
 * since the time stamps of a dump may only go forward. End drains what is still queued and has to
 * be called again while it returns true.
 */
#include "capture/VcdEncoder.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace pelnor {

namespace {

// Indexed by Wire, as kControlBits is, so both tables and the enum must keep the same order. The
// zeros in kControlBits stand for TX and RX, which are data wires.
constexpr const char* kWireNames[] = {"TX", "RX", "DTR", "RTS", "CTS", "DSR", "RI", "DCD"};
constexpr uint8_t kControlBits[] = {0,        0,        kLineDtr,  kLineRts,
                                    kLineCts, kLineDsr, kLineRing, kLineDcd};

// 0x41 has two ones, so 'E' gives 0 and 'O' gives 1. QueueByte keeps 'N' away from here, where it
// would count as a space bit.
int ParityBit(uint8_t data, int nBits, char cParity) {
    int ones = 0;
    for (int i = 0; i < nBits; ++i) ones += (data >> i) & 1;
    switch (cParity) {
        case 'O':
            return (ones & 1) ? 0 : 1;
        case 'E':
            return ones & 1;
        case 'M':
            return 1;
        default:
            return 0;  // S
    }
}

}  // namespace

void CVcdEncoder::Survey(const JournalEvent& event) {
    if (!m_bHaveStart) {
        m_bHaveStart = true;
        m_nStartUs = event.nTimeUs;
        m_nStartOffset = event.nUtcOffsetSec;
    }
    m_survey.Port(m_survey.PortOf(event));
    m_survey.Apply(event);
}

std::string CVcdEncoder::Id(const PortWires& wires, int nWire) const {
    // Identifiers are the printable characters ! to ~, two of them past the 94th wire.
    int n = wires.nIndex * kWireCount + nWire;
    // Base 94 with the lowest digit first: port index 11 and wire 6 give n = 94, digits 0 and 1,
    // so the identifier is ! followed by ".
    std::string id;
    do {
        id += static_cast<char>('!' + n % 94);
        n /= 94;
    } while (n > 0);
    return id;
}

void CVcdEncoder::Begin(std::string& out) {
    out += "$date " + FormatJournalTime(m_nStartUs, m_nStartOffset) + " $end\n";
    out += "$version Pelnor $end\n";
    out += "$timescale 1 ns $end\n";
    int nIndex = 0;
    for (const auto& [nPort, port] : m_survey.All()) {
        PortWires& wires = m_wires[nPort];
        wires.nIndex = nIndex++;
        std::fill(std::begin(wires.cLevel), std::end(wires.cLevel), 'x');
        out += "$scope module COM" + std::to_string(nPort) + " $end\n";
        for (int w = 0; w < kWireCount; ++w)
            out += std::string("$var wire 1 ") + Id(wires, w) + " " + kWireNames[w] + " $end\n";
        out += "$upscope $end\n";
    }
    out += "$enddefinitions $end\n";
    out += "#0\n$dumpvars\n";
    for (const auto& [nPort, wires] : m_wires)
        for (int w = 0; w < kWireCount; ++w) out += "x" + Id(wires, w) + "\n";
    out += "$end\n";
    // The header ends at #0, so SetTime writes no second stamp for changes at time 0.
    m_nTimeNs = 0;
}

// At rate 9600 with 8 data bits, no parity and nStopHalves 2, byte 0x41 becomes levels 0x82 in 9
// bits of about 104167 ns. The wire is then busy for 9 + 1 bits, about 1041667 ns, and a byte
// queued meanwhile starts after that.
void CVcdEncoder::QueueByte(DataWire& wire, const JournalOpenFields& frame, int64_t nAtNs,
                            uint8_t byte) {
    const double dStartNs = std::max(static_cast<double>(nAtNs), wire.dBusyUntilNs);
    const double dBitNs = 1e9 / static_cast<double>(frame.nRate ? frame.nRate : 9600);
    const int nDataBits = frame.nDataBits;
    const uint8_t data = static_cast<uint8_t>(byte & ((1u << nDataBits) - 1));
    // A start bit (0), the data bits, the parity bit.
    uint16_t levels = static_cast<uint16_t>(data << 1);
    int nBits = 1 + nDataBits;
    if (frame.cParity != 'N')
        levels |= static_cast<uint16_t>(ParityBit(data, nDataBits, frame.cParity) << nBits++);
    wire.chars.push_back({dStartNs, dBitNs, levels, static_cast<uint8_t>(nBits)});
    wire.dBusyUntilNs = dStartNs + (nBits + frame.nStopHalves / 2.0) * dBitNs;
}

// Leaves the edge pending: the caller has to step nNextBit and store the new level, or the same
// edge comes back. Levels 0x82 in 9 bits on an idle wire give edges at bits 0, 1, 2, 7, 8 and 9,
// the last being the return to idle.
bool CVcdEncoder::PeekEdge(PortWires& wires, int d, Edge& edge) {
    DataWire& wire = wires.data[d];
    const char cNow = wires.cLevel[d == 0 ? kTx : kRx];
    while (!wire.chars.empty()) {
        const PendingChar& c = wire.chars.front();
        for (; wire.nNextBit <= c.nBits; ++wire.nNextBit) {
            // After the last bit before the stop bits the line goes back to 1.
            const int i = wire.nNextBit;
            const char cLevel = i < c.nBits && !((c.nLevels >> i) & 1) ? '0' : '1';
            if (cLevel == cNow) continue;
            edge = {std::llround(c.dStartNs + i * c.dBitNs), cLevel};
            return true;
        }
        wire.chars.pop_front();
        wire.nNextBit = 0;
    }
    return false;
}

void CVcdEncoder::SetTime(int64_t nTimeNs, std::string& out) {
    if (nTimeNs <= m_nTimeNs) return;
    out += '#';
    out += std::to_string(nTimeNs);
    out += '\n';
    m_nTimeNs = nTimeNs;
}

bool CVcdEncoder::WriteEdgesUntil(int64_t nUntilNs, std::string& out, size_t nMostBytes) {
    // The limit counts everything in out, including what was there before the call, and the last
    // edge may pass it by a few bytes.
    while (out.size() < nMostBytes) {
        PortWires* pNext = nullptr;
        int nNext = 0;
        Edge next{};
        for (auto& [nPort, wires] : m_wires)
            for (int d = 0; d < 2; ++d) {
                Edge edge{};
                if (!PeekEdge(wires, d, edge) || edge.nTimeNs > nUntilNs) continue;
                // Strictly earlier, so at equal times the lower port number goes first, and TX
                // before RX.
                if (!pNext || edge.nTimeNs < next.nTimeNs) {
                    pNext = &wires;
                    nNext = d;
                    next = edge;
                }
            }
        if (!pNext) return true;
        ++pNext->data[nNext].nNextBit;
        const int nWire = nNext == 0 ? kTx : kRx;
        SetTime(next.nTimeNs, out);
        out += next.cLevel;
        out += Id(*pNext, nWire);
        out += '\n';
        pNext->cLevel[nWire] = next.cLevel;
    }
    return false;
}

void CVcdEncoder::SetLevel(PortWires& wires, int nWire, char cLevel, std::string& out) {
    if (wires.cLevel[nWire] == cLevel) return;
    SetTime(m_nNowNs, out);
    out += cLevel;
    out += Id(wires, nWire);
    out += '\n';
    wires.cLevel[nWire] = cLevel;
}

void CVcdEncoder::Add(const JournalEvent& event, std::string& out) {
    // A second port state beside m_survey, which has already run to the end of the journal; this
    // one holds the frame and lines as they were at this event.
    const CapturePort& port = m_ports.Apply(event);
    const auto it = m_wires.find(port.nPort);
    if (it == m_wires.end()) return;  // not surveyed: not of this journal
    PortWires& wires = it->second;
    const int64_t nAtNs = std::max<int64_t>(0, (event.nTimeUs - m_nStartUs) * 1000);
    // Edges due up to now must go out before this event's own changes, as SetTime cannot step back
    // to them afterwards.
    WriteEdgesUntil(nAtNs, out);
    m_nNowNs = nAtNs;
    switch (event.kind) {
        case JournalKind::Open:
            for (int d = 0; d < 2; ++d) {
                DataWire& wire = wires.data[d];
                if (!wire.bKnown) {
                    wire.bKnown = true;
                    SetLevel(wires, d == 0 ? kTx : kRx, '1', out);
                }
            }
            [[fallthrough]];
        case JournalKind::Lines:
            for (int w = kDtr; w < kWireCount; ++w)
                if (port.nKnown & kControlBits[w])
                    SetLevel(wires, w, (port.nLines & kControlBits[w]) ? '1' : '0', out);
            break;
        case JournalKind::Tx:
        case JournalKind::Rx: {
            DataWire& wire = wires.data[event.kind == JournalKind::Tx ? 0 : 1];
            if (!wire.bKnown) {
                wire.bKnown = true;
                SetLevel(wires, event.kind == JournalKind::Tx ? kTx : kRx, '1', out);
            }
            for (const uint8_t byte : event.bytes) QueueByte(wire, port.open, nAtNs, byte);
            // A start bit that falls exactly on this event's time is written now; the later edges
            // wait for the next event or for End.
            WriteEdgesUntil(nAtNs, out);
            break;
        }
        default:
            break;
    }
}

bool CVcdEncoder::End(std::string& out) {
    // The characters still on the wires go out a piece at a time.
    constexpr size_t kPiece = 256 * 1024;
    int64_t nLastNs = m_nTimeNs;
    for (const auto& [nPort, wires] : m_wires)
        for (const DataWire& wire : wires.data)
            nLastNs = std::max<int64_t>(nLastNs, std::llround(wire.dBusyUntilNs));
    if (!WriteEdgesUntil(nLastNs, out, kPiece)) return true;
    // A closing stamp, so that the dump lasts through the final stop bits, which cause no edge of
    // their own.
    SetTime(nLastNs, out);
    return false;
}

}  // namespace pelnor
