// The compiled form of a sequence: one SEQ_CODE record per source line, the
// label table and the line-start table, with their limits.
#pragma once

#include <cstdint>

namespace pelnor {

constexpr int kMaxLines = 55000;         // lines in a sequence
constexpr int kLineStartEntries = kMaxLines + 2;
constexpr int kMaxLabels = 500;          // label definitions
constexpr int kMaxLabelName = 64;        // bytes of a label name
constexpr int kMaxLineSpan = 256;        // a line start and the next lie less than this apart
constexpr int kMaxArgs = 10;             // arguments of one statement
constexpr int kArgSlotSize = 256;        // bytes of one argument slot, NUL included
// The receive and send buffers of a run: the most bytes a statement can name
// by position or count, and what the engine holds.
constexpr int kBufferSize = 1000000;
constexpr int32_t kPresetWord = 0x68686868;  // every word before a code pass

// One compiled line: word 0 the opcode, words 1 to 10 its operands.
struct SEQ_CODE {
    int32_t nWord[11];
};

// One label definition.
struct SEQ_LABEL {
    int32_t nLine;                  // 0-based line that defines the label
    char szName[kMaxLabelName + 1];  // exactly as written, NUL-terminated
};

}  // namespace pelnor
