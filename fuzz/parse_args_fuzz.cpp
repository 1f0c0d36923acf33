// The argument splitter and the helpers the family parsers apply to its slots,
// on any line of bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "seq/ArgForms.h"
#include "seq/ArgSyntax.h"

using namespace pelnor;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view line(reinterpret_cast<const char*>(data), size);
    ArgSlots slots;
    int count = ParseArgs(line, slots);
    // -1 is the one negative result accepted; otherwise the count lies between 0 and kMaxArgs.
    if (count < -1 || count > kMaxArgs) std::abort();
    for (int i = 0; i < kMaxArgs; ++i) {
        char* slot = slots.szArg[i];
        // The terminator is required in every slot, even after a failed split, because the helpers
        // below run on all of them.
        if (std::memchr(slot, '\0', kArgSlotSize) == nullptr) std::abort();
        // After a successful split, the slots past the count must be empty strings.
        if (count >= 0 && i >= count && slot[0] != '\0') std::abort();
        int value = 0;
        ReadNumber(slot, 0, 1000000, value);
        StringChars(slot);
        TrimQuoted(slot);
        // Checked again because the calls above receive the slot as writable memory, and the ones
        // below still need a terminated string.
        if (std::memchr(slot, '\0', kArgSlotSize) == nullptr) std::abort();
        ReadByteArg(slot);
        HexDataBytes(slot);
        CtrlNameCode(slot);
        QuotedText(slot);
        WordIndex(slot, {"DSP", "NON", "ICO"});
        if (slot[0] != '\0') HexByte(slot);
    }
    std::string_view trimmed = TrimBlankView(line);
    if (trimmed.size() > line.size()) std::abort();
    // These results are ignored; the calls only have to survive the input.
    MatchKeyword(line, "SENDS(");
    EqualKeyword(line, "END");
    return 0;
}
