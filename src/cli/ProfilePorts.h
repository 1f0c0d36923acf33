// The port map as the profile holds it: keys "COM1" .. "COM9" of its section.
#pragma once

#include "comm/PortMap.h"
#include "profile/Profile.h"

namespace pelnor {

inline void LoadPortMap(CPortMap& ports, const CProfile& profile) {
    ports.Load(
        [&](const std::string& key) { return profile.GetString(CPortMap::kSection, key, ""); });
}

}  // namespace pelnor
