// Turns a device string into a device object: "loop" the built-in loopback,
// network ports, "usb:VID:PID[:SERIAL]" a USB adapter by identity, "pty:PATH"
// a pseudo terminal for a program under test, "replay:JOURNAL" a recorded far
// end, anything else a tty path. New kinds of device go here.
#pragma once

#include <memory>
#include <string_view>

namespace pelnor {

class CPortDevice;

// Null with an errno in nErrno when the string names no device.
std::shared_ptr<CPortDevice> MakePortDevice(std::string_view device, int& nErrno);

}  // namespace pelnor
