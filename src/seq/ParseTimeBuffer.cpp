// Receive time-out, clearing the buffers and appending them to files.
#include "seq/ArgForms.h"
#include "seq/FamilyParsers.h"
#include "seq/Opcodes.h"

namespace pelnor {

// Takes exactly one argument for each statement. Numbers go to word 1; the file statements return
// early after checking the name and leave word 1 at its preset value.
int ParseTimeBuffer(CParseContext& ctx, int nLine, std::string_view line) {
    const StatementInfo* s = BeginStatement(ctx, Family::TimeBuffer, nLine, line);
    if (!s) return 0;
    if (ParseArgs(line, ctx.slots) != 1) return ctx.Fail(nLine);
    char* arg = ctx.slots.szArg[0];
    int value = 0;
    switch (s->opcode) {
        case op::TIME_OUT:
            if (!ReadNumber(arg, 0, 30000, value)) return ctx.Fail(nLine);
            break;
        case op::RBUFF_CLR:
        case op::SBUFF_CLR:
            // ReadNumber narrows the argument to 0 to 9, and of these only 0, 1 and 9 pass; 2 to 8
            // are errors.
            if (!ReadNumber(arg, 0, 9, value) || (value != 0 && value != 1 && value != 9))
                return ctx.Fail(nLine);
            break;
        default:  // RBUFF_FILE(, SBUFF_FILE(
            TrimQuoted(arg);
            return IsFileName(arg) ? 1 : ctx.Fail(nLine);
    }
    ctx.Record(nLine).nWord[1] = value;
    return 1;
}

}  // namespace pelnor
