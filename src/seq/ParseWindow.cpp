// Window statements: the show state of each window, cascade and tile.
#include "seq/ArgForms.h"
#include "seq/FamilyParsers.h"
#include "seq/Opcodes.h"

namespace pelnor {

int ParseWindow(CParseContext& ctx, int nLine, std::string_view line) {
    const StatementInfo* s = BeginStatement(ctx, Family::Window, nLine, line);
    if (!s) return 0;
    if (!TakesList(*s)) return CompileBare(ctx, nLine, line, *s);
    if (ParseArgs(line, ctx.slots) != 1) return ctx.Fail(nLine);
    const char* arg = ctx.slots.szArg[0];
    int code = -1;
    switch (s->opcode) {
        case op::WIN_SEQ:
            // These words stand at the same positions as in the default list below, which adds CLS
            // at the end, so a code means the same state in both.
            code = WordIndex(arg, {"DSP", "NON", "ICO", "NOR", "MAX"});
            break;
        case op::WIN_COM:
            // This shorter list numbers its words afresh: ICO is 0 here but 2 in the other lists.
            // Word 1 must therefore be read together with the opcode.
            code = WordIndex(arg, {"ICO", "NOR"});
            break;
        default:
            code = WordIndex(arg, {"DSP", "NON", "ICO", "NOR", "MAX", "CLS"});
            break;
    }
    if (code < 0) return ctx.Fail(nLine);
    ctx.Record(nLine).nWord[1] = code;
    return 1;
}

}  // namespace pelnor
