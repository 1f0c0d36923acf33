// The receive latency of a serial adapter. A USB adapter with a latency
// timer (FTDI's ftdi_sio: latency_timer in sysfs, 16 ms by default) hands
// received bytes to the host only when the timer runs out, which delays every
// answer by that much; a UART driver may hold bytes back unless
// ASYNC_LOW_LATENCY is set. At open the timer is set to 1 ms (or the flag
// set), and at close put back as it was.
#pragma once

#include <string>

namespace pelnor {

// The sysfs attribute "latency_timer" of the adapter behind a tty path, found
// from the tty's device link under root + "/sys/class/tty/NAME/device"; the
// path may be a symbolic link to the tty (/dev/serial/by-id/...). Empty when
// the tty has no such attribute (a pseudo terminal, a UART, another adapter).
// root: a directory standing in for "/" ("" the real one).
std::string LatencyTimerAttribute(const std::string& root, const std::string& ttyPath);

class CLatencyTimer {
  public:
    explicit CLatencyTimer(std::string root = "") : m_root(std::move(root)) {}
    ~CLatencyTimer() { Restore(); }
    CLatencyTimer(const CLatencyTimer&) = delete;
    CLatencyTimer& operator=(const CLatencyTimer&) = delete;

    // Lowers the latency of the open tty fd at ttyPath and says what was done,
    // as the journal's OPEN line has it: "latency=1ms", "latency=low" (the
    // UART's low-latency flag), "latency=denied" (no permission to write the
    // timer), "latency=none" (nothing to lower), "latency=failed".
    std::string Lower(const std::string& ttyPath, int fd);
    // Puts back what Lower changed; does nothing when it changed nothing.
    void Restore();

  private:
    std::string m_root;
    std::string m_attribute;  // the timer Lower changed, empty when none
    std::string m_previous;   // its value before
    int m_fd = -1;            // the tty whose low-latency flag Lower set, -1 when none
};

}  // namespace pelnor
