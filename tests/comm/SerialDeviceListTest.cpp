// The listing of serial devices over a made-up /sys and /dev tree.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "comm/SerialDeviceList.h"

namespace pelnor {
namespace {

namespace fs = std::filesystem;

void WriteFile(const fs::path& file, const std::string& text) {
    fs::create_directories(file.parent_path());
    std::ofstream(file) << text << "\n";
}

TEST(SerialDeviceListTest, ListsHardwareTtysWithTheirNames) {
    const fs::path root = fs::path(::testing::TempDir()) / "serial_tree";
    fs::remove_all(root);
    const fs::path usb = root / "sys/devices/pci0/usb1/1-2";
    WriteFile(usb / "idVendor", "0403");
    WriteFile(usb / "idProduct", "6001");
    WriteFile(usb / "manufacturer", "FTDI");
    WriteFile(usb / "product", "FT232R USB UART");
    fs::create_directories(usb / "1-2:1.0/ttyUSB0");
    const fs::path uart = root / "sys/devices/platform/serial8250/tty1";
    fs::create_directories(uart);
    fs::create_directories(root / "sys/bus/platform/drivers/serial8250");
    fs::create_directory_symlink(root / "sys/bus/platform/drivers/serial8250", uart / "driver");

    const fs::path tty = root / "sys/class/tty";
    fs::create_directories(tty / "ttyUSB0");
    fs::create_directory_symlink(usb / "1-2:1.0/ttyUSB0", tty / "ttyUSB0/device");
    fs::create_directories(tty / "ttyS1");
    fs::create_directory_symlink(uart, tty / "ttyS1/device");
    WriteFile(tty / "ttyS1/type", "4");
    fs::create_directories(tty / "ttyS2");  // a UART slot with nothing in it
    fs::create_directory_symlink(uart, tty / "ttyS2/device");
    WriteFile(tty / "ttyS2/type", "0");
    fs::create_directories(tty / "tty0");  // a virtual terminal: no device

    fs::create_directories(root / "dev/serial/by-id");
    fs::create_symlink("../../ttyUSB0", root / "dev/serial/by-id/usb-FTDI_FT232R_A1-if00-port0");

    const std::vector<SerialDeviceInfo> devices = ListSerialDevices(root.string());
    ASSERT_EQ(devices.size(), 2u);
    EXPECT_EQ(devices[0].path, "/dev/ttyS1");
    EXPECT_EQ(devices[0].byIdPath, "");
    EXPECT_EQ(devices[0].description, "serial8250");
    EXPECT_EQ(devices[1].path, "/dev/ttyUSB0");
    EXPECT_EQ(devices[1].byIdPath, "/dev/serial/by-id/usb-FTDI_FT232R_A1-if00-port0");
    EXPECT_EQ(devices[1].description, "FTDI FT232R USB UART (0403:6001)");
}

TEST(SerialDeviceListTest, MissingTreeGivesAnEmptyList) {
    EXPECT_TRUE(ListSerialDevices(::testing::TempDir() + "/no_such_root").empty());
}

}  // namespace
}  // namespace pelnor
