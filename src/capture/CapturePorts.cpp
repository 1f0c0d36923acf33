#include "capture/CapturePorts.h"

#include <string_view>

namespace pelnor {

int CCapturePorts::PortOf(const JournalEvent& event) const {
    if (event.nPort > 0) return event.nPort;
    if (event.kind == JournalKind::Open) {
        if (const int n = JournalOpenPort(event.sText)) return n;
    }
    return m_nLastOpened;
}

CapturePort& CCapturePorts::Port(int nPort) {
    CapturePort& port = m_ports[nPort];
    port.nPort = nPort;
    return port;
}

CapturePort& CCapturePorts::Apply(const JournalEvent& event) {
    CapturePort& port = Port(PortOf(event));
    if (event.kind == JournalKind::Open) {
        JournalOpenFields fields;
        if (ParseJournalOpen(event.sText, fields)) {
            port.open = fields;
        } else {
            port.open.sDevice = JournalOpenDevice(event.sText);
        }
        port.bOpened = true;
        m_nLastOpened = port.nPort;
        // dtr= and rts= are the sequence's settings: 0 off, else the line is raised.
        const auto setOwn = [&port](int nValue, uint8_t bit) {
            if (nValue < 0) return;
            port.nKnown |= bit;
            if (nValue)
                port.nLines |= bit;
            else
                port.nLines &= static_cast<uint8_t>(~bit);
        };
        setOwn(port.open.nDtr, kLineDtr);
        setOwn(port.open.nRts, kLineRts);
    } else if (event.kind == JournalKind::Lines) {
        uint8_t on = 0, known = 0;
        ParseCaptureLines(event.sText, on, known);
        port.nLines = static_cast<uint8_t>((port.nLines & ~known) | (on & known));
        port.nKnown |= known;
    }
    return port;
}

void ParseCaptureLines(const std::string& text, uint8_t& on, uint8_t& known) {
    static constexpr std::pair<std::string_view, uint8_t> kNames[] = {
        {"CTS", kLineCts}, {"DSR", kLineDsr}, {"RI", kLineRing},
        {"DCD", kLineDcd}, {"DTR", kLineDtr}, {"RTS", kLineRts}};
    on = known = 0;
    const std::string_view all = text;
    size_t at = 0;
    while (at < all.size()) {
        size_t end = all.find(' ', at);
        if (end == std::string_view::npos) end = all.size();
        const std::string_view field = all.substr(at, end - at);
        const size_t eq = field.find('=');
        if (eq != std::string_view::npos && eq + 2 == field.size() &&
            (field.back() == '0' || field.back() == '1')) {
            for (const auto& [name, bit] : kNames) {
                if (field.substr(0, eq) != name) continue;
                known |= bit;
                if (field.back() == '1') on |= bit;
            }
        }
        at = end + 1;
    }
}

}  // namespace pelnor
