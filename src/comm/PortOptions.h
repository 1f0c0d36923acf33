// Settings of a port beyond the line's: written after its device with a
// question mark, "/dev/ttyUSB0?latency=driver,rs485-delay-before=2", in the
// profile's port map and in --port alike.
//   latency=low|driver        lower the adapter's receive latency at open (the
//                             default) or keep the driver's value
//   rs485-delay-before=MS     RTS keyed before the first bit goes out
//   rs485-delay-after=MS      and kept after the last
//   rs485-rts=high|low        the level of RTS while sending
//   rs485-rx=0|1              the receiver stays on while sending
// A device whose text after its last '?' is not such a list (a replay's
// "?speed=10") is left as it is.
#pragma once

#include <string>
#include <string_view>

#include "comm/Rs485.h"

namespace pelnor {

struct PortOptions {
    bool bKeepLatency = false;
    Rs485Settings rs485;
};

// Splits a device text into the device and its options: 0, or EINVAL for an
// option named right with a value that is not one of its values.
int SplitPortOptions(std::string_view text, std::string& device, PortOptions& options);

}  // namespace pelnor
