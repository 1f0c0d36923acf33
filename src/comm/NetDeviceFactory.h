// The network devices of the port map: "tcp://HOST:PORT" (a raw TCP stream)
// and "rfc2217://HOST:PORT" (a serial port on a Telnet com port server).
// The scheme is matched without regard to case.
#pragma once

#include <memory>
#include <string_view>

#include "comm/PortDevice.h"

namespace pelnor {

// True when the device names one of the network forms.
bool IsNetworkDevice(std::string_view device);
// The device for a network form, null for any other text. A malformed address
// makes a device whose Open fails with EINVAL.
std::unique_ptr<CPortDevice> CreateNetworkDevice(std::string_view device);

}  // namespace pelnor
