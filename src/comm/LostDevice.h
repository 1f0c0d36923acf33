// What a port stands on while its device has gone away and is waited for: no
// data, output held, the far end's lines all off, one I/O error counted (the
// loss, which the run sees as a line error), and the sequence's DTR and RTS
// switches kept for the device when it is back.
#pragma once

#include <cstdint>

#include "comm/PortDevice.h"

namespace pelnor {

class CLostDevice : public CPortDevice {
  public:
    // bModemLines: whether the device that went away had them. bDtr, bRts:
    // the sequence's lines when it went.
    CLostDevice(bool bModemLines, bool bDtr, bool bRts)
        : m_bModemLines(bModemLines), m_bDtr(bDtr), m_bRts(bRts) {}

    int Open(const CommSettings&) override { return 0; }
    void Close() override {}
    int Read(uint8_t*, size_t, size_t& nRead) override;
    int Write(const uint8_t*, size_t, size_t& nWritten) override;
    int BytesWaiting(size_t& n) override;
    int Purge(bool, bool) override { return 0; }
    int GetModemLines(uint32_t& dwModemStatus) override;
    int SetLine(uint32_t dwFunction) override;
    int GetCounters(LineCounters& counters) override;
    int EventFd() const override { return -1; }

    bool Dtr() const { return m_bDtr; }
    bool Rts() const { return m_bRts; }

  private:
    bool m_bModemLines, m_bDtr, m_bRts;
};

}  // namespace pelnor
