// Interrupt handlers and sleep.
#include "seq/ArgForms.h"
#include "seq/FamilyParsers.h"
#include "seq/Opcodes.h"

namespace pelnor {
namespace {

// Cannot be confused with a target, since line numbers start at 0 and a label on the first line is
// a valid handler.
constexpr int kNoHandler = -1;
constexpr int kMaxSeconds = 30000;

// Stores the handler named by a label argument (empty: no handler) in word;
// 1, or the parser's error result.
int StoreHandler(CParseContext& ctx, int nLine, char* arg, int word) {
    TrimQuoted(arg);
    if (!IsLabelForm(arg)) return ctx.Fail(nLine);
    std::string_view name = QuotedText(arg);
    int target = kNoHandler;
    if (!name.empty()) {
        target = ctx.FindLabel(name);
        if (target < 0) return ctx.Fail(nLine, kMsgUndefinedLabel);
    }
    ctx.Record(nLine).nWord[word] = target;
    return 1;
}

}  // namespace

// SLEEP( stores its time in word 1. The timers INT_T1( to INT_T9( store the interval in word 1 and
// the handler in word 2; the other interrupts have no interval and store the handler in word 1.
int ParseInterrupt(CParseContext& ctx, int nLine, std::string_view line) {
    const StatementInfo* s = BeginStatement(ctx, Family::Interrupt, nLine, line);
    if (!s) return 0;
    int count = ParseArgs(line, ctx.slots);
    char(&args)[kMaxArgs][kArgSlotSize] = ctx.slots.szArg;
    if (s->opcode == op::SLEEP) {
        int seconds = 0;
        if (count != 1 || !ReadNumber(args[0], 0, kMaxSeconds, seconds)) return ctx.Fail(nLine);
        ctx.Record(nLine).nWord[1] = seconds;
        return 1;
    }
    if (s->opcode >= op::INT_T1 && s->opcode <= op::INT_T9) {
        if (count != 2) return ctx.Fail(nLine);
        TrimQuoted(args[1]);
        // StoreHandler trims and checks this argument again, so TrimQuoted must leave an already
        // trimmed argument unchanged.
        if (!IsLabelForm(args[1])) return ctx.Fail(nLine);
        int seconds = 0;
        // A timer interval starts at 1, while SLEEP( also accepts 0.
        if (!ReadNumber(args[0], 1, kMaxSeconds, seconds)) return ctx.Fail(nLine);
        ctx.Record(nLine).nWord[1] = seconds;
        return StoreHandler(ctx, nLine, args[1], 2);
    }
    if (count != 1) return ctx.Fail(nLine);
    return StoreHandler(ctx, nLine, args[0], 1);
}

}  // namespace pelnor
