// Control-character settings: STX_CHAR("hh") to NAK_CHAR("hh").
#include "seq/ArgForms.h"
#include "seq/FamilyParsers.h"

namespace pelnor {

// Stores the character's byte value in word 1. A wrong argument count is turned into -1 and so
// fails like an unreadable byte, while 0 passes.
int ParseCtrlChar(CParseContext& ctx, int nLine, std::string_view line) {
    const StatementInfo* s = BeginStatement(ctx, Family::CtrlChar, nLine, line);
    if (!s) return 0;
    int count = ParseArgs(line, ctx.slots);
    char* arg = ctx.slots.szArg[0];
    TrimQuoted(arg);
    int value = count == 1 ? ReadByteArg(arg) : -1;
    if (value < 0) return ctx.Fail(nLine);
    ctx.Record(nLine).nWord[1] = value;
    return 1;
}

}  // namespace pelnor
