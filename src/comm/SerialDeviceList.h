// The serial devices present, for the port dialog of the desktop program:
// every tty of /sys/class/tty backed by real hardware, with its stable name
// under /dev/serial/by-id and, for USB adapters, vendor and product.
#pragma once

#include <string>
#include <vector>

namespace pelnor {

struct SerialDeviceInfo {
    std::string path;         // "/dev/ttyUSB0"
    std::string byIdPath;     // "/dev/serial/by-id/usb-FTDI_...", or empty
    std::string description;  // "FTDI FT232R USB UART (0403:6001)", or the driver's name
};

// Sorted by path. root: a directory standing in for "/" (tests).
std::vector<SerialDeviceInfo> ListSerialDevices(const std::string& root = "");

}  // namespace pelnor
