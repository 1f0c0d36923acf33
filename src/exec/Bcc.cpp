// Block check characters by sum or exclusive OR, optionally folded below 0x80.
#include "exec/Bcc.h"

#include "seq/Opcodes.h"

namespace pelnor {

uint8_t ComputeBcc(int nMode, const uint8_t* pData, size_t nCount) {
    const int nMethod = (nMode - op::RBCC_SUM_FOLD) % 4;  // 0 sum~, 1 sum, 2 xor~, 3 xor
    const bool bXor = nMethod >= 2;
    const bool bFold = nMethod == 0 || nMethod == 2;
    uint8_t b = 0;
    for (size_t i = 0; i < nCount; ++i)
        b = bXor ? static_cast<uint8_t>(b ^ pData[i]) : static_cast<uint8_t>(b + pData[i]);
    if (bFold && (b & 0x80)) b = static_cast<uint8_t>(~b);
    return b;
}

}  // namespace pelnor
