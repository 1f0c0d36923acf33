// Port settings written after the device: which texts are options, what they
// set, and what is left as part of the device.
#include <gtest/gtest.h>

#include <cerrno>
#include <string>

#include "comm/PortOptions.h"

namespace pelnor {
namespace {

struct OptionCase {
    const char* text;
    int nErrno;
    const char* device;
    bool bKeepLatency;
    uint32_t nBefore, nAfter;
    bool bRtsLow, bRx;
};

void PrintTo(const OptionCase& c, std::ostream* os) {
    *os << c.text;
}

class PortOptionsTest : public testing::TestWithParam<OptionCase> {};

TEST_P(PortOptionsTest, SplitsTheDeviceFromItsOptions) {
    const OptionCase& c = GetParam();
    std::string device;
    PortOptions options;
    ASSERT_EQ(SplitPortOptions(c.text, device, options), c.nErrno) << c.text;
    if (c.nErrno) return;
    EXPECT_EQ(device, c.device);
    EXPECT_EQ(options.bKeepLatency, c.bKeepLatency);
    EXPECT_EQ(options.rs485.nDelayBeforeMs, c.nBefore);
    EXPECT_EQ(options.rs485.nDelayAfterMs, c.nAfter);
    EXPECT_EQ(options.rs485.bRtsLowOnSend, c.bRtsLow);
    EXPECT_EQ(options.rs485.bReceiveDuringSend, c.bRx);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PortOptionsTest,
    testing::Values(
        OptionCase{"/dev/ttyUSB0", 0, "/dev/ttyUSB0", false, 0, 0, false, false},
        OptionCase{"/dev/ttyUSB0?latency=driver", 0, "/dev/ttyUSB0", true, 0, 0, false, false},
        OptionCase{"usb:0403:6001:A1?latency=low,rs485-delay-before=2,rs485-delay-after=10,"
                   "rs485-rts=low,rs485-rx=1",
                   0, "usb:0403:6001:A1", false, 2, 10, true, true},
        // Another device's own question mark is left to it.
        OptionCase{"replay:run.journal?speed=10", 0, "replay:run.journal?speed=10", false, 0, 0,
                   false, false},
        OptionCase{"/tmp/odd?name", 0, "/tmp/odd?name", false, 0, 0, false, false},
        // One unknown item makes the whole tail part of the device.
        OptionCase{"/dev/x?latency=driver,colour=red", 0, "/dev/x?latency=driver,colour=red", false,
                   0, 0, false, false},
        // A known option with a value it does not take is an error, not a device.
        OptionCase{"/dev/ttyUSB0?latency=fast", EINVAL, "", false, 0, 0, false, false},
        OptionCase{"/dev/ttyUSB0?rs485-delay-before=-1", EINVAL, "", false, 0, 0, false, false},
        OptionCase{"/dev/ttyUSB0?rs485-delay-after=2ms", EINVAL, "", false, 0, 0, false, false},
        OptionCase{"/dev/ttyUSB0?rs485-rts=on", EINVAL, "", false, 0, 0, false, false},
        OptionCase{"/dev/ttyUSB0?rs485-rx=yes", EINVAL, "", false, 0, 0, false, false}));

}  // namespace
}  // namespace pelnor
