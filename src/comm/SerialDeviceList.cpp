#include "comm/SerialDeviceList.h"

#include <algorithm>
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
    for (const fs::directory_entry& entry : fs::directory_iterator(dir, ec)) {
        std::error_code linkError;
        const fs::path target = fs::read_symlink(entry.path(), linkError);
        if (linkError) continue;
        links[target.filename().string()] = "/dev/serial/by-id/" + entry.path().filename().string();
    }
    return links;
}

// "manufacturer product (vendor:product)" of the nearest USB device above.
std::string UsbDescription(fs::path device) {
    for (int level = 0; level < 6 && !device.empty(); ++level, device = device.parent_path()) {
        if (!fs::exists(device / "idVendor")) continue;
        std::string text = ReadFirstLine(device / "manufacturer");
        const std::string product = ReadFirstLine(device / "product");
        if (!product.empty()) text += (text.empty() ? "" : " ") + product;
        const std::string ids =
            ReadFirstLine(device / "idVendor") + ":" + ReadFirstLine(device / "idProduct");
        return text.empty() ? ids : text + " (" + ids + ")";
    }
    return {};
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
        info.description = UsbDescription(device);
        if (info.description.empty()) {
            std::error_code driverError;
            info.description = fs::canonical(device / "driver", driverError).filename().string();
        }
        devices.push_back(std::move(info));
    }
    std::sort(devices.begin(), devices.end(),
              [](const SerialDeviceInfo& a, const SerialDeviceInfo& b) { return a.path < b.path; });
    return devices;
}

}  // namespace pelnor
