// Receive statements: by time, data, string, count, one control character or
// a set of them, each also with a file for the received data.
#include "seq/ArgForms.h"
#include "seq/FamilyParsers.h"
#include "seq/Opcodes.h"

namespace pelnor {
namespace {

constexpr int kMaxSeconds = 30000;
constexpr int kSetSize = 5;

bool FileArg(char* arg) {
    TrimQuoted(arg);
    return IsFileName(arg);
}

// Reads the five control-character names into words 1 to 5 in normal form:
// no code twice, the codes first in the order written, then zeros.
bool StoreCtrlSet(char (&args)[kMaxArgs][kArgSlotSize], SEQ_CODE& code) {
    int set[kSetSize];
    bool any = false;
    for (int i = 0; i < kSetSize; ++i) {
        TrimQuoted(args[i]);
        set[i] = CtrlNameCode(args[i]);
        if (set[i] < 0) return false;
        any = any || set[i] != 0;
    }
    if (!any) return false;
    for (int i = 0; i < kSetSize - 1; ++i)
        for (int j = i + 1; j < kSetSize; ++j)
            if (set[j] == set[i]) set[j] = 0;
    int stored = 0;
    for (int i = 0; i < kSetSize; ++i)
        if (set[i] != 0) code.nWord[1 + stored++] = set[i];
    while (stored < kSetSize) code.nWord[1 + stored++] = 0;
    return true;
}

// The checks of one receive statement with its arguments already split.
bool CheckReceive(int opcode, int count, char (&args)[kMaxArgs][kArgSlotSize], SEQ_CODE& code) {
    int n = 0;
    switch (opcode) {
        case op::RECETF:
        case op::RECEZF:
            if (count != 2) return false;
            TrimQuoted(args[1]);
            if (!ReadNumber(args[0], opcode == op::RECETF ? 0 : 1,
                            opcode == op::RECETF ? kMaxSeconds : kBufferSize, n))
                return false;
            code.nWord[1] = n;
            return IsFileName(args[1]);
        case op::RECEXF:
            if (count != 2) return false;
            TrimQuoted(args[0]);
            TrimQuoted(args[1]);
            return HexDataBytes(args[0]) > 0 && IsFileName(args[1]);
        case op::RECESF:
            if (count != 2) return false;
            TrimQuoted(args[1]);
            return StringChars(args[0]) > 0 && IsFileName(args[1]);
        case op::RECET:
        case op::RECEZ:
            if (count != 1) return false;
            if (!ReadNumber(args[0], opcode == op::RECET ? 0 : 1,
                            opcode == op::RECET ? kMaxSeconds : kBufferSize, n))
                return false;
            code.nWord[1] = n;
            return true;
        case op::RECEX:
            if (count != 1) return false;
            TrimQuoted(args[0]);
            return HexDataBytes(args[0]) > 0;
        case op::RECES:
            return count == 1 && StringChars(args[0]) > 0;
        case op::RECE_CTRL:
            return count == kSetSize && StoreCtrlSet(args, code);
        case op::RECEF_CTRL:
            return count == kSetSize + 1 && StoreCtrlSet(args, code) && FileArg(args[kSetSize]);
        default:  // RECEF_STX( to RECEF_NAK(
            return count == 1 && FileArg(args[0]);
    }
}

}  // namespace

int ParseReceive(CParseContext& ctx, int nLine, std::string_view line) {
    const StatementInfo* s = BeginStatement(ctx, Family::Receive, nLine, line);
    if (!s) return 0;
    if (!TakesList(*s)) return CompileBare(ctx, nLine, line, *s);
    int count = ParseArgs(line, ctx.slots);
    return CheckReceive(s->opcode, count, ctx.slots.szArg, ctx.Record(nLine)) ? 1 : ctx.Fail(nLine);
}

}  // namespace pelnor
