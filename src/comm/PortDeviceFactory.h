// Turns a device string into a device object: "loop" the built-in loopback,
// network ports, "usb:VID:PID[:SERIAL]" a USB adapter by identity, "pty:PATH"
// a pseudo terminal for a program under test, "replay:JOURNAL" a recorded far
// end, anything else a tty path. New kinds of device go here.
#pragma once

#include <memory>
#include <string_view>

namespace pelnor {

class CPortDevice;

// Which open of a run a device is made for. A recorded far end plays the
// session of its journal that the same open recorded.
struct PortOpening {
    int nPort = 0;     // COM n; 0 for no port in particular
    int nSession = 1;  // 1 for the run's first open of that port, 2 for the next ...
    // A recorded far end plays only sessions of nPort (a tap's equipment side).
    bool bOwnSessionsOnly = false;
};

// Null with an errno in nErrno when the string names no device.
std::shared_ptr<CPortDevice> MakePortDevice(std::string_view device, int& nErrno,
                                            PortOpening opening = {});

}  // namespace pelnor
