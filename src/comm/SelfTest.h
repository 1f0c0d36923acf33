// The hardware self-test of a port with a loopback plug on it (TX to RX, RTS
// to CTS, DTR to DSR and DCD): each rate given and each frame, the lines, a
// break, and the round-trip time of one byte. Every check opens the device
// afresh with its own settings; what the device cannot do (a pseudo terminal
// has no lines, no break and no error counters) is "not supported", not a
// failure.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace pelnor {

class CPortDevice;

enum class SelfTestOutcome { Ok, Failed, NotSupported };

struct SelfTestRow {
    std::string check;  // "rate 9600", "frame 7E1", "lines RTS->CTS", "break", "round trip"
    SelfTestOutcome outcome = SelfTestOutcome::Ok;
    std::string detail;  // why it failed or is not supported, or the figures
};

struct SelfTestReport {
    int nOpenErrno = 0;  // the device could not be opened at all (then no rows)
    std::vector<SelfTestRow> rows;
    double dP50Us = 0, dP99Us = 0;  // round trip of one byte
    bool AllPassed() const;
};

struct SelfTestPlan {
    std::span<const int> rates;  // each tried at 8N1
    int nFrameRate = 9600;       // the rate the frames are tried at
    int nLatencyRate = 115200;   // the rate the round trip is timed at
    int nRoundTrips = 200;
};

// A fresh device object for each check, or null with an errno.
using DeviceMaker = std::function<std::shared_ptr<CPortDevice>(int& nErrno)>;

SelfTestReport RunSelfTest(const DeviceMaker& make, const SelfTestPlan& plan);

}  // namespace pelnor
