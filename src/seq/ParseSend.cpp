// Send statements: part of a file, a string, hexadecimal data, part of the
// receive buffer, a control character, the block check character.
#include "seq/ArgForms.h"
#include "seq/FamilyParsers.h"
#include "seq/Opcodes.h"

namespace pelnor {
namespace {

// A byte range start, count within the send and receive buffers, into words 1, 2.
bool StoreRange(const char* startArg, const char* countArg, SEQ_CODE& code) {
    int start = 0, count = 0;
    if (!ReadNumber(startArg, 1, kBufferSize, start) ||
        !ReadNumber(countArg, 1, kBufferSize, count) || start - 1 > kBufferSize - count)
        return false;
    code.nWord[1] = start;
    code.nWord[2] = count;
    return true;
}

}  // namespace

int ParseSend(CParseContext& ctx, int nLine, std::string_view line) {
    const StatementInfo* s = BeginStatement(ctx, Family::Send, nLine, line);
    if (!s) return 0;
    if (!TakesList(*s)) return CompileBare(ctx, nLine, line, *s);
    int count = ParseArgs(line, ctx.slots);
    char(&args)[kMaxArgs][kArgSlotSize] = ctx.slots.szArg;
    bool ok = false;
    switch (s->opcode) {
        case op::SENDF:
            if (count != 3) break;
            TrimQuoted(args[0]);
            ok = IsFileName(args[0]) && StoreRange(args[1], args[2], ctx.Record(nLine));
            break;
        case op::SENDS:
            ok = count == 1 && StringChars(args[0]) > 0;
            break;
        case op::SENDX:
            if (count != 1) break;
            TrimQuoted(args[0]);
            ok = HexDataBytes(args[0]) > 0;
            break;
        case op::SENDR:
            ok = count == 2 && StoreRange(args[0], args[1], ctx.Record(nLine));
            break;
        default:
            break;
    }
    return ok ? 1 : ctx.Fail(nLine);
}

}  // namespace pelnor
