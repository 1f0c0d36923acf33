// The names the data-window dumps give bytes: the seven control characters a
// sequence can name (STX_CHAR( and the like change their codes), and NUL.
#pragma once

#include <cstdint>
#include <string_view>

namespace pelnor {

// STX, ETB, ETX, EOT, ENQ, ACK, NAK as a run starts.
inline constexpr uint8_t kDefaultCtrlChars[7] = {0x02, 0x17, 0x03, 0x04, 0x05, 0x06, 0x15};

// "STX" .. "NAK" for the byte that pCtrl (7 codes, in that order) names, "NUL"
// for 0, empty for any other byte. Every name is three letters.
std::string_view DumpByteName(uint8_t b, const uint8_t* pCtrl);
// Whether the dumps show the byte as itself: 0x20 to 0x7F.
inline bool DumpShowsAsText(uint8_t b) {
    return b >= 0x20 && b <= 0x7F;
}

}  // namespace pelnor
