// pelnor --list-ports: one line per serial device present, five fields
// separated by tabs: the stable /dev/serial/by-id name, the device node, the
// driver, USB vendor:product and the USB serial number ("-" where unknown).
// The usb: device form takes the last two: usb:0403:6001:A10KZP3X. Control
// characters in a field are shown as '?'.
#include <string>

#include "cli/Commands.h"
#include "cli/Output.h"
#include "comm/SerialDeviceList.h"

namespace pelnor {

int RunListPorts() {
    const std::string root = SerialDeviceRoot();
    // The texts come from the devices (a USB serial number is the adapter's
    // own): a control character would break the fields or the lines.
    auto field = [](std::string s) {
        for (char& c : s)
            if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '?';
        return s.empty() ? std::string("-") : s;
    };
    for (const SerialDeviceInfo& d : ListSerialDevices(root)) {
        const std::string ids = d.vendorId.empty() ? "" : d.vendorId + ":" + d.productId;
        WriteOut(field(d.byIdPath) + "\t" + d.path + "\t" + field(d.driver) + "\t" + field(ids) +
                 "\t" + field(d.serial) + "\n");
    }
    return FinishOutput() ? 0 : kExitUsageError;
}

}  // namespace pelnor
