/*
 * Fills the permission hint with the device, the user's login name and the device's group, each
 * name having a fallback so that a hint always comes out.
 */
#include "comm/AccessHint.h"

#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include "res/CommMessages.h"
#include "text/Cp932.h"

namespace pelnor {

std::string DeviceGroupName(std::string_view devicePath) {
    struct stat info {};
    if (::stat(std::string(devicePath).c_str(), &info) != 0 || info.st_gid == 0) return "dialout";
    // getgrgid returns static storage that a later call may overwrite, so the name is returned as
    // a string copy.
    const group* pGroup = getgrgid(info.st_gid);
    return pGroup && pGroup->gr_name ? pGroup->gr_name : "dialout";
}

std::string ComposeAccessHint(std::string_view devicePath) {
    const passwd* pUser = getpwuid(getuid());
    const std::string user = pUser && pUser->pw_name ? pUser->pw_name : "$USER";
    const std::string group = DeviceGroupName(devicePath);
    const std::string device = cp932::FromUtf8(devicePath);
    return FormatText(kCommAccessHint, device.c_str(), user.c_str(), group.c_str(), group.c_str(),
                      user.c_str());
}

}  // namespace pelnor
