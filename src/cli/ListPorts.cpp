// pelnor --list-ports: one line per serial device present, five fields
// separated by tabs: the stable /dev/serial/by-id name, the device node, the
// driver, USB vendor:product and the USB serial number ("-" where unknown).
// The usb: device form takes the last two: usb:0403:6001:A10KZP3X.
#include <string>

#include "cli/Commands.h"
#include "cli/Output.h"
#include "comm/SerialDeviceList.h"

namespace pelnor {

int RunListPorts() {
    const std::string root = SerialDeviceRoot();
    auto field = [](const std::string& s) { return s.empty() ? std::string("-") : s; };
    for (const SerialDeviceInfo& d : ListSerialDevices(root)) {
        const std::string ids = d.vendorId.empty() ? "" : d.vendorId + ":" + d.productId;
        WriteOut(field(d.byIdPath) + "\t" + d.path + "\t" + field(d.driver) + "\t" + field(ids) +
                 "\t" + field(d.serial) + "\n");
    }
    return FinishOutput() ? 0 : kExitUsageError;
}

}  // namespace pelnor
