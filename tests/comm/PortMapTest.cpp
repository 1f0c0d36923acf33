/*
 * Checks how CPortMap gets from a port number to a device. Ports 1 to 9 start with a default
 * device string, which profile entries, overrides and SetDevice replace; MakeDevice then chooses
 * the kind of device from that string, or returns null and sets an errno.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <fstream>

#include "comm/LoopDevice.h"
#include "comm/PortMap.h"
#include "comm/TestDevice.h"
#include "comm/TtyDevice.h"
#include "profile/Profile.h"

namespace pelnor {
namespace {

TEST(PortMapTest, DefaultsAreTheOnBoardPorts) {
    CPortMap ports;
    for (int n = 1; n <= 9; ++n) EXPECT_EQ(ports.Device(n), "/dev/ttyS" + std::to_string(n - 1));
    EXPECT_EQ(ports.Device(0), "");
    EXPECT_EQ(ports.Device(10), "");
}

TEST(PortMapTest, ProfileEntriesReplaceTheDefaults) {
    const std::string path = ::testing::TempDir() + "/portmap.ini";
    std::ofstream(path) << "[通信ポート]\nCOM1=/dev/ttyUSB0\ncom3 = loop\nCOM4=\nCOM10=/dev/x\n";
    CProfile profile;
    ASSERT_TRUE(profile.Load(path));
    CPortMap ports;
    // The callback returns an empty string both for a missing key and for an empty entry, so the
    // two cases keep the default alike.
    ports.Load(
        [&](const std::string& key) { return profile.GetString(CPortMap::kSection, key, ""); });
    EXPECT_EQ(ports.Device(1), "/dev/ttyUSB0");
    EXPECT_EQ(ports.Device(2), "/dev/ttyS1");
    EXPECT_EQ(ports.Device(3), "loop");
    EXPECT_EQ(ports.Device(4), "/dev/ttyS3");  // an empty entry keeps the default
}

TEST(PortMapTest, CommandLineOverrides) {
    const std::pair<const char*, bool> cases[] = {
        {"2=loop", true},  {"9=/dev/ttyACM0", true}, {" 5 = /dev/ttyUSB1 ", true},
        {"0=loop", false}, {"10=loop", false},       {"x=loop", false},
        {"3=", false},     {"loop", false},
    };
    for (const auto& [text, bValid] : cases) {
        // A new map for each row keeps an accepted override from affecting the next one.
        CPortMap ports;
        EXPECT_EQ(ports.ApplyOverride(text), bValid) << text;
    }
    CPortMap ports;
    ASSERT_TRUE(ports.ApplyOverride(" 5 = /dev/ttyUSB1 "));
    EXPECT_EQ(ports.Device(5), "/dev/ttyUSB1");
}

TEST(PortMapTest, DeviceStringsMakeTheirKindOfDevice) {
    CPortMap ports;
    auto test = std::make_shared<CTestDevice>();
    ports.AttachDevice("test:x", test);
    ports.SetDevice(1, "loop");
    ports.SetDevice(2, "test:x");
    ports.SetDevice(3, "test:missing");
    ports.SetDevice(4, "/dev/ttyUSB7");
    int nErrno = -1;
    EXPECT_NE(dynamic_cast<CLoopDevice*>(ports.MakeDevice(1, nErrno).get()), nullptr);
    // An attached device is handed out as the same object, so a test can go on driving it through
    // its own pointer.
    EXPECT_EQ(ports.MakeDevice(2, nErrno), test);
    EXPECT_EQ(ports.MakeDevice(3, nErrno), nullptr);
    EXPECT_EQ(nErrno, ENOENT);
    // Holds the device while the raw pointer from the cast is in use below.
    const std::shared_ptr<CPortDevice> device = ports.MakeDevice(4, nErrno);
    auto* tty = dynamic_cast<CTtyDevice*>(device.get());
    ASSERT_NE(tty, nullptr);
    EXPECT_EQ(tty->Path(), "/dev/ttyUSB7");
    EXPECT_EQ(ports.MakeDevice(0, nErrno), nullptr);
    EXPECT_EQ(nErrno, ENOENT);
}

}  // namespace
}  // namespace pelnor
