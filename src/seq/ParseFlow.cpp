// Comments, labels, flow control and utilities.
#include "seq/ArgForms.h"
#include "seq/FamilyParsers.h"
#include "seq/Opcodes.h"

namespace pelnor {

// GOTO( and CALL( store their target line in word 1 and LOOP( its count. File names and message
// texts are only checked, so word 1 keeps its preset value for them.
int ParseFlow(CParseContext& ctx, int nLine, std::string_view line) {
    const StatementInfo* s = BeginStatement(ctx, Family::Flow, nLine, line);
    if (!s) return 0;
    switch (s->opcode) {
        case op::COMMENT:
        // These return before the argument checks, so whatever follows the keyword is accepted
        // here.
        case op::LOG_COMMENT:
        case op::LABEL:
            return 1;  // the label pass has judged a label's name
        default:
            break;
    }
    if (!TakesList(*s)) return CompileBare(ctx, nLine, line, *s);

    int count = ParseArgs(line, ctx.slots);
    char* arg = ctx.slots.szArg[0];
    if (count != 1) return ctx.Fail(nLine);
    switch (s->opcode) {
        case op::GOTO:
        case op::CALL: {
            TrimQuoted(arg);
            // A name is required here, unlike in a condition, where an empty name means the next
            // line.
            if (StringChars(arg) < 1) return ctx.Fail(nLine);
            // The label pass has already covered the whole text, so a jump forward resolves as
            // well as one backward.
            int target = ctx.FindLabel(QuotedText(arg));
            if (target < 0) return ctx.Fail(nLine, kMsgUndefinedLabel);
            ctx.Record(nLine).nWord[1] = target;
            return 1;
        }
        case op::LOOP: {
            int n = 0;
            if (!ReadNumber(arg, 1, 30000, n)) return ctx.Fail(nLine);
            ctx.Record(nLine).nWord[1] = n;
            return 1;
        }
        case op::EXEC:
        case op::DELFILE:
            TrimQuoted(arg);
            return IsFileName(arg) ? 1 : ctx.Fail(nLine);
        case op::MBOX_YN:
        case op::MBOX:
            TrimQuoted(arg);
            return IsLabelForm(arg) ? 1 : ctx.Fail(nLine);
        default:
            return ctx.Fail(nLine);
    }
}

}  // namespace pelnor
