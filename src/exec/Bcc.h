// Block check characters: the four methods shared by SEND_BCC and IF_BCC(.
#pragma once

#include <cstddef>
#include <cstdint>

namespace pelnor {

// nMode is a send mode (SBCC+~ .. SBCC^, 408..411) or a receive mode
// (RBCC+~ .. RBCC^, 404..407): folded sum, sum, folded XOR, XOR.
uint8_t ComputeBcc(int nMode, const uint8_t* pData, size_t nCount);

}  // namespace pelnor
