#include "capture/VcdEncoder.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace pelnor {

namespace {

constexpr const char* kWireNames[] = {"TX", "RX", "DTR", "RTS", "CTS", "DSR", "RI", "DCD"};
constexpr uint8_t kControlBits[] = {0,        0,        kLineDtr,  kLineRts,
                                    kLineCts, kLineDsr, kLineRing, kLineDcd};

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
    m_nTimeNs = 0;
}

void CVcdEncoder::QueueByte(DataWire& wire, const JournalOpenFields& frame, int64_t nAtNs,
                            uint8_t byte) {
    const int64_t nStartNs = std::max(nAtNs, wire.nBusyUntilNs);
    const double dBitNs = 1e9 / static_cast<double>(frame.nRate ? frame.nRate : 9600);
    const int nDataBits = frame.nDataBits;
    const uint8_t data = static_cast<uint8_t>(byte & ((1u << nDataBits) - 1));
    // The levels of the character's bits before its stop bits.
    int levels[10];
    int nBits = 0;
    levels[nBits++] = 0;
    for (int i = 0; i < nDataBits; ++i) levels[nBits++] = (data >> i) & 1;
    if (frame.cParity != 'N') levels[nBits++] = ParityBit(data, nDataBits, frame.cParity);
    for (int i = 0; i < nBits; ++i) {
        const char cLevel = levels[i] ? '1' : '0';
        if (cLevel == wire.cLevel) continue;
        wire.edges.push_back({nStartNs + std::llround(i * dBitNs), cLevel});
        wire.cLevel = cLevel;
    }
    if (wire.cLevel != '1') {
        wire.edges.push_back({nStartNs + std::llround(nBits * dBitNs), '1'});
        wire.cLevel = '1';
    }
    wire.nBusyUntilNs = nStartNs + std::llround((nBits + frame.nStopHalves / 2.0) * dBitNs);
}

void CVcdEncoder::SetTime(int64_t nTimeNs, std::string& out) {
    if (nTimeNs <= m_nTimeNs) return;
    out += '#';
    out += std::to_string(nTimeNs);
    out += '\n';
    m_nTimeNs = nTimeNs;
}

void CVcdEncoder::WriteEdgesUntil(int64_t nUntilNs, std::string& out) {
    for (;;) {
        PortWires* pNext = nullptr;
        int nNext = 0;
        for (auto& [nPort, wires] : m_wires)
            for (int d = 0; d < 2; ++d) {
                const std::deque<Edge>& edges = wires.data[d].edges;
                if (edges.empty() || edges.front().nTimeNs > nUntilNs) continue;
                if (!pNext || edges.front().nTimeNs < pNext->data[nNext].edges.front().nTimeNs) {
                    pNext = &wires;
                    nNext = d;
                }
            }
        if (!pNext) return;
        const Edge edge = pNext->data[nNext].edges.front();
        pNext->data[nNext].edges.pop_front();
        SetTime(edge.nTimeNs, out);
        out += edge.cLevel;
        out += Id(*pNext, nNext == 0 ? kTx : kRx);
        out += '\n';
        pNext->cLevel[nNext == 0 ? kTx : kRx] = edge.cLevel;
    }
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
    const CapturePort& port = m_ports.Apply(event);
    const auto it = m_wires.find(port.nPort);
    if (it == m_wires.end()) return;  // not surveyed: not of this journal
    PortWires& wires = it->second;
    const int64_t nAtNs = std::max<int64_t>(0, (event.nTimeUs - m_nStartUs) * 1000);
    WriteEdgesUntil(nAtNs, out);
    m_nNowNs = nAtNs;
    switch (event.kind) {
        case JournalKind::Open:
            for (int d = 0; d < 2; ++d) {
                DataWire& wire = wires.data[d];
                if (wire.cLevel == 'x') {
                    wire.cLevel = '1';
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
            if (wire.cLevel == 'x') {
                wire.cLevel = '1';
                SetLevel(wires, event.kind == JournalKind::Tx ? kTx : kRx, '1', out);
            }
            for (const uint8_t byte : event.bytes) QueueByte(wire, port.open, nAtNs, byte);
            WriteEdgesUntil(nAtNs, out);
            break;
        }
        default:
            break;
    }
}

void CVcdEncoder::End(std::string& out) {
    int64_t nLastNs = m_nTimeNs;
    for (const auto& [nPort, wires] : m_wires)
        for (const DataWire& wire : wires.data) nLastNs = std::max(nLastNs, wire.nBusyUntilNs);
    WriteEdgesUntil(nLastNs, out);
    SetTime(nLastNs, out);
}

}  // namespace pelnor
