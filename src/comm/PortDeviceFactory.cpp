/*
 * Chooses the device class by testing the string against one form after another. The order
 * matters: the tty case accepts whatever is left, so a new form has to be tested before it. Null
 * comes back with the reason in nErrno.
 */
#include "comm/PortDeviceFactory.h"

#include <cerrno>
#include <string>

#include "comm/LoopDevice.h"
#include "comm/NetDeviceFactory.h"
#include "comm/PtyDevice.h"
#include "comm/ReplayDevice.h"
#include "comm/SerialDeviceList.h"
#include "comm/TtyDevice.h"

namespace pelnor {

std::shared_ptr<CPortDevice> MakePortDevice(std::string_view device, int& nErrno,
                                            PortOpening opening) {
    nErrno = 0;
    if (device.empty()) {
        nErrno = ENOENT;
        return nullptr;
    }
    if (device == "loop") return std::make_shared<CLoopDevice>();
    if (auto network = CreateNetworkDevice(device)) return network;
    if (device.starts_with("usb:")) {  // a USB adapter by identity, wherever it is plugged in
        const std::string root = SerialDeviceRoot();
        // The 4 drops "usb:", leaving the identity to look up; an empty node means no device was
        // found.
        const std::string node = FindUsbSerialDevice(device.substr(4), root, nErrno);
        return node.empty() ? nullptr : std::make_shared<CTtyDevice>(node, root);
    }
    if (device.starts_with("pty:"))
        return std::make_shared<CPtyDevice>(std::string(device.substr(4)));
    if (device.starts_with("replay:"))
        return std::make_shared<CReplayDevice>(std::string(device.substr(7)), opening.nPort,
                                               opening.nSession, opening.bOwnSessionsOnly);
    // Without this case the name would fall through and be opened as a tty path.
    if (device.starts_with("test:")) {  // a test device that was not attached
        nErrno = ENOENT;
        return nullptr;
    }
    return std::make_shared<CTtyDevice>(std::string(device), SerialDeviceRoot());
}

}  // namespace pelnor
