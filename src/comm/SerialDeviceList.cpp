/*
 * Builds the device list by walking the tty directory of sysfs and reading attributes of the
 * devices above each entry, then resolves a USB identity by filtering that same list. Nothing is
 * cached, so each lookup scans afresh. Files are read below root, but the paths in the list leave
 * root out; FindUsbSerialDevice puts it back in front of its result. A missing attribute file
 * reads as an empty string, and a missing tty directory gives an empty list.
 */
#include "comm/SerialDeviceList.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>

namespace pelnor {

namespace fs = std::filesystem;

namespace {

std::string ReadFirstLine(const fs::path& file) {
    std::ifstream in(file);
    std::string line;
    std::getline(in, line);
    while (!line.empty() && (line.back() == ' ' || line.back() == '\r')) line.pop_back();
    return line;
}

// tty name -> its link under /dev/serial/by-id.
std::map<std::string, std::string> ByIdLinks(const std::string& root) {
    std::map<std::string, std::string> links;
    std::error_code ec;
    const fs::path dir = fs::path(root + "/dev/serial/by-id");
    // With ec, a missing directory gives an empty range instead of throwing, so the devices are
    // then listed without stable names.
    for (const fs::directory_entry& entry : fs::directory_iterator(dir, ec)) {
        std::error_code linkError;
        const fs::path target = fs::read_symlink(entry.path(), linkError);
        if (linkError) continue;
        // The target is usually relative, such as ../../ttyUSB0, and its last part is the key. If
        // two links lead to one tty, the one visited last stays.
        links[target.filename().string()] = "/dev/serial/by-id/" + entry.path().filename().string();
    }
    return links;
}

// Vendor, product, serial number and "manufacturer product (vendor:product)"
// of the nearest USB device above; false when there is none.
bool ReadUsbIdentity(fs::path device, SerialDeviceInfo& info) {
    // The walk starts at the device itself. The parent_path of "/" is "/" again, so the level
    // limit is what ends a walk that finds nothing.
    for (int level = 0; level < 6 && !device.empty(); ++level, device = device.parent_path()) {
        if (!fs::exists(device / "idVendor")) continue;
        info.vendorId = ReadFirstLine(device / "idVendor");
        info.productId = ReadFirstLine(device / "idProduct");
        info.serial = ReadFirstLine(device / "serial");
        std::string text = ReadFirstLine(device / "manufacturer");
        const std::string product = ReadFirstLine(device / "product");
        if (!product.empty()) text += (text.empty() ? "" : " ") + product;
        const std::string ids = info.vendorId + ":" + info.productId;
        info.description = text.empty() ? ids : text + " (" + ids + ")";
        return true;
    }
    return false;
}

// The driver of the tty's device or of the nearest device above it that has
// one: the USB interface of an adapter, the UART under the serial core's own
// "port" and "ctrl" devices (bus serial-base) of newer kernels.
std::string DriverName(fs::path device) {
    for (int level = 0; level < 4 && !device.empty(); ++level, device = device.parent_path()) {
        std::error_code ec;
        const fs::path driver = fs::canonical(device / "driver", ec);
        // The link resolves to a path like /sys/bus/usb-serial/drivers/ftdi_sio: two levels up is
        // the bus, the last part the name.
        if (ec || driver.parent_path().parent_path().filename() == "serial-base") continue;
        return driver.filename().string();
    }
    return {};
}

bool SameHex(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

bool IsHexId(std::string_view s) {
    return s.size() == 4 && std::all_of(s.begin(), s.end(), [](char c) {
               return std::isxdigit(static_cast<unsigned char>(c)) != 0;
           });
}

// On-board UARTs are listed for every possible port; type 0 means none is there.
bool IsAbsentUart(const std::string& name, const fs::path& ttyDir) {
    return name.starts_with("ttyS") && ReadFirstLine(ttyDir / "type") == "0";
}

}  // namespace

std::vector<SerialDeviceInfo> ListSerialDevices(const std::string& root) {
    std::vector<SerialDeviceInfo> devices;
    const std::map<std::string, std::string> byId = ByIdLinks(root);
    std::error_code ec;
    for (const fs::directory_entry& entry : fs::directory_iterator(root + "/sys/class/tty", ec)) {
        const std::string name = entry.path().filename().string();
        const fs::path ttyDir = entry.path();
        std::error_code deviceError;
        const fs::path device = fs::canonical(ttyDir / "device", deviceError);
        if (deviceError || IsAbsentUart(name, ttyDir))
            continue;  // virtual terminals have no device
        SerialDeviceInfo info;
        info.path = "/dev/" + name;
        if (auto it = byId.find(name); it != byId.end()) info.byIdPath = it->second;
        info.driver = DriverName(device);
        if (!ReadUsbIdentity(device, info)) info.description = info.driver;
        devices.push_back(std::move(info));
    }
    // Sorted as text, so /dev/ttyS10 comes before /dev/ttyS2.
    std::sort(devices.begin(), devices.end(),
              [](const SerialDeviceInfo& a, const SerialDeviceInfo& b) { return a.path < b.path; });
    return devices;
}

std::string UsbDeviceForm(const SerialDeviceInfo& device) {
    if (device.vendorId.empty() || device.productId.empty()) return {};
    std::string form = "usb:" + device.vendorId + ":" + device.productId;
    const std::string& serial = device.serial;
    // A serial that fails this test is left out, so the form then names any adapter with these
    // ids.
    const bool bKept = !serial.empty() && serial.front() != ' ' && serial.back() != ' ' &&
                       std::none_of(serial.begin(), serial.end(), [](char c) {
                           // Bytes from 0x80 up are negative where char is signed; the cast keeps
                           // them from counting as control characters.
                           return static_cast<unsigned char>(c) < 0x20 || c == 0x7F;
                       });
    if (bKept) form += ":" + serial;
    return form;
}

std::string SerialDeviceRoot() {
    const char* root = std::getenv("PELNOR_DEVICE_ROOT");
    // An unset variable gives a null pointer, which must not reach the std::string constructor;
    // unset and empty both mean the real root.
    return root ? root : "";
}

std::string FindUsbSerialDevice(std::string_view identity, const std::string& root, int& nErrno) {
    // Set first, so each early return below for malformed text reports EINVAL.
    nErrno = EINVAL;
    const size_t colon = identity.find(':');
    if (colon == std::string_view::npos) return {};
    const std::string_view vendor = identity.substr(0, colon);
    std::string_view rest = identity.substr(colon + 1);
    // Only the first two colons separate, so a serial may contain more: 0403:6001:A:B has the
    // serial A:B. Without a second colon, substr(0, npos) takes all of rest as the product.
    const size_t colon2 = rest.find(':');
    const std::string_view product = rest.substr(0, colon2);
    const bool bSerial = colon2 != std::string_view::npos;
    const std::string_view serial = bSerial ? rest.substr(colon2 + 1) : std::string_view();
    // A second colon with nothing behind it is rejected rather than read as no serial.
    if (!IsHexId(vendor) || !IsHexId(product) || (bSerial && serial.empty())) return {};

    std::vector<std::string> matches;
    for (const SerialDeviceInfo& d : ListSerialDevices(root))
        if (SameHex(d.vendorId, vendor) && SameHex(d.productId, product) &&
            (!bSerial || d.serial == serial))
            matches.push_back(root + d.path);
    // Several matches are an error even with a serial given, since two adapters can report the
    // same one and picking either would be arbitrary.
    if (matches.size() != 1) {
        nErrno = matches.empty() ? ENOENT : ENOTUNIQ;
        return {};
    }
    nErrno = 0;
    return matches.front();
}

}  // namespace pelnor
