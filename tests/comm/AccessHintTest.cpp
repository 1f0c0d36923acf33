/*
 * Checks which group the access hint names for a device: the owning group, or "dialout" when the
 * file belongs to group 0 or does not exist. The hint is composed in CP932 and converted to UTF-8
 * before it is searched.
 */
#include <grp.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>

#include "comm/AccessHint.h"
#include "text/Cp932.h"

namespace pelnor {
namespace {

TEST(AccessHintTest, NamesTheGroupOwningTheDevice) {
    const std::string path = ::testing::TempDir() + "/hint_device";
    std::ofstream(path) << "";
    const group* pTty = getgrnam("tty");
    ASSERT_NE(pTty, nullptr);
    // The owner value -1 leaves the owner alone and changes only the group. The process needs the
    // right to give the file to "tty", or the test stops here.
    ASSERT_EQ(chown(path.c_str(), static_cast<uid_t>(-1), pTty->gr_gid), 0);
    EXPECT_EQ(DeviceGroupName(path), "tty");
    // root's group is nobody's way in: the usual serial group is named instead.
    ASSERT_EQ(chown(path.c_str(), static_cast<uid_t>(-1), 0), 0);
    EXPECT_EQ(DeviceGroupName(path), "dialout");
    EXPECT_EQ(DeviceGroupName("/dev/pelnor-none"), "dialout");
}

TEST(AccessHintTest, HintNamesDeviceAndGroupInPlainWords) {
    const std::string hint = cp932::ToUtf8(ComposeAccessHint("/dev/pelnor-none"));
    EXPECT_NE(hint.find("/dev/pelnor-none"), std::string::npos);
    EXPECT_NE(hint.find("「dialout」"), std::string::npos);
    EXPECT_NE(hint.find("usermod -aG dialout"), std::string::npos);
}

}  // namespace
}  // namespace pelnor
