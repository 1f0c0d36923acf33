// The plain-words hint for a port refused for lack of permission: which group
// the user must join (the group owning the device, usually dialout).
#pragma once

#include <string>
#include <string_view>

namespace pelnor {

// The name of the group owning the device; "dialout" when it cannot be told or
// the device belongs to root's group.
std::string DeviceGroupName(std::string_view devicePath);

// The hint in CP932, ready for a message box or the log.
std::string ComposeAccessHint(std::string_view devicePath);

}  // namespace pelnor
