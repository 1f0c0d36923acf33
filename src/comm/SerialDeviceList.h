// The serial devices present, for the port dialog and pelnor --list-ports:
// every tty of /sys/class/tty backed by real hardware, with its stable name
// under /dev/serial/by-id, its driver and, for USB adapters, vendor, product
// and serial number. A "usb:VID:PID[:SERIAL]" device is looked up here.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace pelnor {

struct SerialDeviceInfo {
    std::string path;         // "/dev/ttyUSB0"
    std::string byIdPath;     // "/dev/serial/by-id/usb-FTDI_...", or empty
    std::string description;  // "FTDI FT232R USB UART (0403:6001)", or the driver's name
    std::string driver;       // "ftdi_sio", or empty
    std::string vendorId;     // "0403" for a USB adapter, else empty
    std::string productId;    // "6001"
    std::string serial;       // the USB serial number, or empty
};

// Sorted by path. root: a directory standing in for "/" (tests); see
// SerialDeviceRoot.
std::vector<SerialDeviceInfo> ListSerialDevices(const std::string& root = "");

// The device form that names a USB adapter wherever it is plugged in:
// "usb:VID:PID:SERIAL", without ":SERIAL" when the adapter has no serial
// number that survives the port map (control characters, blanks at its ends);
// empty for a device that is no USB adapter.
std::string UsbDeviceForm(const SerialDeviceInfo& device);

// The root the program lists and looks devices up under: "" (the real "/"),
// or the directory PELNOR_DEVICE_ROOT names (a made-up /sys and /dev tree).
std::string SerialDeviceRoot();

// The device node (root + path) of the one device that "VID:PID[:SERIAL]"
// names (hexadecimal ids, any case; the serial compared exactly). Empty with
// nErrno ENOENT when none matches, ENOTUNIQ when several do and no serial
// number tells them apart, EINVAL when the text is not of that form.
std::string FindUsbSerialDevice(std::string_view identity, const std::string& root, int& nErrno);

}  // namespace pelnor
