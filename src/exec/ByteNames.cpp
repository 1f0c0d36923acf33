#include "exec/ByteNames.h"

namespace pelnor {

namespace {
const char* const kCtrlNames[7] = {"STX", "ETB", "ETX", "EOT", "ENQ", "ACK", "NAK"};
}  // namespace

// The configured characters win over NUL; the first of two equal ones names it.
std::string_view DumpByteName(uint8_t b, const uint8_t* pCtrl) {
    for (int i = 0; i < 7; ++i)
        if (b == pCtrl[i]) return kCtrlNames[i];
    if (b == 0) return "NUL";
    return {};
}

}  // namespace pelnor
