// What the capture writers know of each port as a journal goes on: the
// settings of its OPEN and the levels of its control lines, with which of
// them the journal has shown yet.
#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "comm/Journal.h"

namespace pelnor {

// The control lines as bits, in the order of the serial capture header's line byte.
enum CaptureLine : uint8_t {
    kLineCts = 0x01,
    kLineDcd = 0x02,
    kLineDsr = 0x04,
    kLineRts = 0x08,
    kLineDtr = 0x10,
    kLineRing = 0x20,
};

struct CapturePort {
    int nPort = 0;
    bool bOpened = false;
    JournalOpenFields open;  // the last OPEN's settings (9600 8N1 before one)
    uint8_t nLines = 0;      // CaptureLine bits that are on
    uint8_t nKnown = 0;      // CaptureLine bits the journal has shown
};

class CCapturePorts {
  public:
    // The port an event belongs to: the one its line names (a journal of two
    // ports at once), that of its OPEN, else the port opened last (1 before any).
    int PortOf(const JournalEvent& event) const;
    // Takes the event's OPEN or LINES into its port's state; returns the port.
    CapturePort& Apply(const JournalEvent& event);
    CapturePort& Port(int nPort);
    const std::map<int, CapturePort>& All() const { return m_ports; }

  private:
    std::map<int, CapturePort> m_ports;
    int m_nLastOpened = 1;
};

// "LINES" data as the lines it sets: on receives the levels, known the lines named.
void ParseCaptureLines(const std::string& text, uint8_t& on, uint8_t& known);

}  // namespace pelnor
