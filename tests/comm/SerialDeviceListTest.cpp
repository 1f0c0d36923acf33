// The listing of serial devices over a made-up /sys and /dev tree.
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>

#include "comm/SerialDeviceList.h"

namespace pelnor {
namespace {

namespace fs = std::filesystem;

// Builds small /sys and /dev trees under the temporary folder and runs the device listing and the
// USB lookup on them, so no real hardware is involved. Both functions take the root of the tree as
// an argument. The links in the tree matter more than the files: a tty's "device" link leads into
// sys/devices, and the USB identity and the driver are found in folders above that point. The
// trees have fixed names and are removed before they are built, because creating a link that
// already exists fails. This helper also creates the parent folders and ends the text with a
// newline, so the readers have to strip it.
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
    // The tty's folder lies two levels below the one with idVendor, so the listing has to climb
    // from the interface "1-2:1.0" to the adapter.
    fs::create_directories(usb / "1-2:1.0/ttyUSB0");
    // A UART as newer kernels show it: the serial core's port and controller
    // devices (bus serial-base) between the tty and the UART's own driver.
    const fs::path platform = root / "sys/devices/platform/serial8250";
    const fs::path uart = platform / "serial8250:0/serial8250:0.1";
    fs::create_directories(uart);
    fs::create_directories(root / "sys/bus/platform/drivers/serial8250");
    fs::create_directories(root / "sys/bus/serial-base/drivers/port");
    fs::create_directories(root / "sys/bus/serial-base/drivers/ctrl");
    // The nearest "driver" links lead to the serial-base bus. Taking the first one found would
    // give "port" as the driver, while the expected "serial8250" hangs one level higher still.
    fs::create_directory_symlink(root / "sys/bus/serial-base/drivers/port", uart / "driver");
    fs::create_directory_symlink(root / "sys/bus/serial-base/drivers/ctrl",
                                 uart.parent_path() / "driver");
    fs::create_directory_symlink(root / "sys/bus/platform/drivers/serial8250", platform / "driver");

    const fs::path tty = root / "sys/class/tty";
    fs::create_directories(tty / "ttyUSB0");
    fs::create_directory_symlink(usb / "1-2:1.0/ttyUSB0", tty / "ttyUSB0/device");
    fs::create_directories(tty / "ttyS1");
    fs::create_directory_symlink(uart, tty / "ttyS1/device");
    // The type decides whether a UART is really there: 4 is listed, while the 0 of ttyS2 drops it
    // although its device link is just as good.
    WriteFile(tty / "ttyS1/type", "4");
    fs::create_directories(tty / "ttyS2");  // a UART slot with nothing in it
    fs::create_directory_symlink(uart, tty / "ttyS2/device");
    WriteFile(tty / "ttyS2/type", "0");
    fs::create_directories(tty / "tty0");  // a virtual terminal: no device

    fs::create_directories(root / "dev/serial/by-id");
    // The target is relative to by-id and leads to root/dev/ttyUSB0, which is not created. The
    // match therefore has to work from the link's text, without opening the node.
    fs::create_symlink("../../ttyUSB0", root / "dev/serial/by-id/usb-FTDI_FT232R_A1-if00-port0");

    const std::vector<SerialDeviceInfo> devices = ListSerialDevices(root.string());
    // ttyS2 and tty0 are left out, and the rest comes sorted by path, so ttyS1 stands first. The
    // paths are given without the made-up root.
    ASSERT_EQ(devices.size(), 2u);
    EXPECT_EQ(devices[0].path, "/dev/ttyS1");
    EXPECT_EQ(devices[0].byIdPath, "");
    EXPECT_EQ(devices[0].description, "serial8250");
    EXPECT_EQ(devices[1].path, "/dev/ttyUSB0");
    EXPECT_EQ(devices[1].byIdPath, "/dev/serial/by-id/usb-FTDI_FT232R_A1-if00-port0");
    // Manufacturer and product, followed by the two ids in parentheses. The UART has none of these
    // and falls back to its driver's name.
    EXPECT_EQ(devices[1].description, "FTDI FT232R USB UART (0403:6001)");
    EXPECT_EQ(devices[1].vendorId, "0403");
    EXPECT_EQ(devices[1].productId, "6001");
    EXPECT_EQ(devices[0].driver, "serial8250");
}

// Two FTDI adapters (serial numbers A1 and B2) and a CDC ACM one without a serial number.
// name: a folder of its own for each test, as ctest runs them at once.
fs::path UsbTree(const std::string& name) {
    const fs::path root = fs::path(::testing::TempDir()) / name;
    fs::remove_all(root);
    struct Adapter {
        const char *tty, *bus, *vendor, *product, *serial;
    };
    for (const Adapter& a : {Adapter{"ttyUSB0", "1-1", "0403", "6001", "A1"},
                             Adapter{"ttyUSB1", "1-2", "0403", "6001", "B2"},
                             Adapter{"ttyACM0", "1-3", "2341", "003d", nullptr}}) {
        const fs::path usb = root / "sys/devices/usb1" / a.bus;
        WriteFile(usb / "idVendor", a.vendor);
        WriteFile(usb / "idProduct", a.product);
        if (a.serial) WriteFile(usb / "serial", a.serial);
        const fs::path port = usb / (std::string(a.bus) + ":1.0") / a.tty;
        fs::create_directories(port);
        fs::create_directories(root / "sys/class/tty" / a.tty);
        fs::create_directory_symlink(port, root / "sys/class/tty" / a.tty / "device");
    }
    return root;
}

TEST(SerialDeviceListTest, FindsAUsbAdapterByItsIdentity) {
    const std::string root = UsbTree("usb_tree_find").string();
    const struct {
        const char* identity;
        std::string node;
        int nErrno;
    } cases[] = {
        {"0403:6001:B2", root + "/dev/ttyUSB1", 0},
        {"0403:6001:A1", root + "/dev/ttyUSB0", 0},
        {"2341:003D", root + "/dev/ttyACM0", 0},  // hex in either case
        {"0403:6001", "", ENOTUNIQ},              // two of them: the serial must decide
        {"0403:6001:C3", "", ENOENT},
        {"0403:6002", "", ENOENT},
        {"0403", "", EINVAL},
        {"403:6001", "", EINVAL},
        {"0403:6001:", "", EINVAL},
        {"wxyz:6001", "", EINVAL},
    };
    for (const auto& c : cases) {
        int nErrno = -1;
        EXPECT_EQ(FindUsbSerialDevice(c.identity, root, nErrno), c.node) << c.identity;
        EXPECT_EQ(nErrno, c.nErrno) << c.identity;
    }
}

// The form offered for each adapter finds that adapter again; a serial
// number the port map would not keep is left out of it.
TEST(SerialDeviceListTest, UsbDeviceFormFindsItsAdapterAgain) {
    const std::string root = UsbTree("usb_tree_form").string();
    const std::vector<SerialDeviceInfo> devices = ListSerialDevices(root);
    ASSERT_EQ(devices.size(), 3u);
    for (const SerialDeviceInfo& d : devices) {
        const std::string form = UsbDeviceForm(d);
        ASSERT_TRUE(form.starts_with("usb:")) << d.path;
        int nErrno = -1;
        EXPECT_EQ(FindUsbSerialDevice(form.substr(4), root, nErrno), root + d.path) << form;
    }
    SerialDeviceInfo odd{"/dev/ttyUSB9", "", "", "", "0403", "6001", "A1\tB"};
    EXPECT_EQ(UsbDeviceForm(odd), "usb:0403:6001");
    odd.serial = " A1";
    EXPECT_EQ(UsbDeviceForm(odd), "usb:0403:6001");
    const SerialDeviceInfo uart{"/dev/ttyS0", "", "serial8250", "serial8250", "", "", ""};
    EXPECT_EQ(UsbDeviceForm(uart), "");
}

// A system without these folders is no error: the list is just empty.
TEST(SerialDeviceListTest, MissingTreeGivesAnEmptyList) {
    EXPECT_TRUE(ListSerialDevices(::testing::TempDir() + "/no_such_root").empty());
}

}  // namespace
}  // namespace pelnor
