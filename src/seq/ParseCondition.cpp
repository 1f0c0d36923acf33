// Condition statements: an optional file, number and string or data, then two
// jump targets, which must differ.
#include "seq/ArgForms.h"
#include "seq/FamilyParsers.h"
#include "seq/Opcodes.h"

namespace pelnor {
namespace {

// What stands before the two targets of a condition, in this order.
struct Shape {
    bool file;    // a file name first
    bool number;  // then a number from lo to hi
    int lo, hi;
    char data;  // then 'S' a string, 'X' hexadecimal data, or 0
};

constexpr Shape kTargetsOnly{false, false, 0, 0, 0};
constexpr Shape kPosition{false, true, 1, kBufferSize, 0};
constexpr Shape kCount{false, true, 0, kBufferSize, 0};

// For IF_FILES the shape is file, number, string, so the arguments are 0, 1 and 2 and the targets
// 3 and 4, five in all.
Shape ShapeOf(int opcode) {
    switch (opcode) {
        case op::IF_RECES:
            return {false, true, 1, kBufferSize, 'S'};
        case op::IF_RECEX:
            return {false, true, 1, kBufferSize, 'X'};
        case op::IF_RECEZ:
        case op::IF_RECEBZ:
            return kCount;
        case op::IF_FILES:
            return {true, true, 1, kBufferSize, 'S'};
        case op::IF_FILEX:
            return {true, true, 1, kBufferSize, 'X'};
        case op::IF_FILEZ:
            return {true, true, 0, kBufferSize, 0};
        case op::IF_FILE:
            return {true, false, 0, 0, 0};
        case op::IF_LOOP:
            return {false, true, 1, 30000, 0};
        default:
            // Relies on IF_STX to IF_NAK being consecutive opcodes, 805 to 811.
            if (opcode >= op::IF_STX && opcode <= op::IF_NAK) return kPosition;
            return kTargetsOnly;  // IF_BCC(, the modem lines, IF_MBOX(, IF_ERR(, IF_COMMERR(
    }
}

}  // namespace

int ParseCondition(CParseContext& ctx, int nLine, std::string_view line) {
    const StatementInfo* s = BeginStatement(ctx, Family::Condition, nLine, line);
    if (!s) return 0;
    const Shape shape = ShapeOf(s->opcode);
    // An index of -1 marks a part this condition does not have; the parts present move up to fill
    // the gap.
    const int fileArg = shape.file ? 0 : -1;
    const int numberArg = shape.number ? (shape.file ? 1 : 0) : -1;
    const int dataArg = shape.data ? (shape.file ? 1 : 0) + (shape.number ? 1 : 0) : -1;
    const int firstTarget = (shape.file ? 1 : 0) + (shape.number ? 1 : 0) + (shape.data ? 1 : 0);

    int count = ParseArgs(line, ctx.slots);
    char(&args)[kMaxArgs][kArgSlotSize] = ctx.slots.szArg;
    SEQ_CODE& code = ctx.Record(nLine);
    // Also catches the 0 and -1 of ParseArgs, since at least two arguments are required.
    if (count != firstTarget + 2) return ctx.Fail(nLine);

    TrimQuoted(args[firstTarget]);
    TrimQuoted(args[firstTarget + 1]);
    if (fileArg >= 0) TrimQuoted(args[fileArg]);
    // String data is left untrimmed because blanks between its quotes count as characters to
    // compare.
    if (shape.data == 'X') TrimQuoted(args[dataArg]);

    if (fileArg >= 0 && !IsFileName(args[fileArg])) return ctx.Fail(nLine);
    int number = 0;
    if (numberArg >= 0) {
        if (!ReadNumber(args[numberArg], shape.lo, shape.hi, number)) return ctx.Fail(nLine);
        code.nWord[1] = number;
    }
    if (dataArg >= 0) {
        int bytes = shape.data == 'S' ? StringChars(args[dataArg]) : HexDataBytes(args[dataArg]);
        // The number is a 1-based position, and the data must end within the buffer: 4 bytes may
        // start at kBufferSize - 3 at the latest. Subtracting on both sides keeps the sum from
        // being formed.
        if (bytes <= 0 || number - 1 > kBufferSize - bytes) return ctx.Fail(nLine);
    }

    int targets[2];
    for (int t = 0; t < 2; ++t) {
        const char* arg = args[firstTarget + t];
        if (!IsLabelForm(arg)) return ctx.Fail(nLine);
        std::string_view name = QuotedText(arg);
        // An empty pair of quotes means the next line, so on index 4 it gives target 5 without a
        // label lookup.
        targets[t] = name.empty() ? nLine + 1 : ctx.FindLabel(name);
        if (targets[t] < 0) return ctx.Fail(nLine, kMsgUndefinedLabel);
        // The targets follow the number when there is one, in words 2 and 3, else they take words
        // 1 and 2. File and string arguments are checked here but not stored in these words.
        code.nWord[(shape.number ? 2 : 1) + t] = targets[t];
    }
    // Compares resolved targets, not names, so an empty pair and a label that resolves to the next
    // line also count as equal.
    if (targets[0] == targets[1]) return ctx.Fail(nLine, kMsgEqualTargets);
    return 1;
}

}  // namespace pelnor
