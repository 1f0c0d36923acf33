/*
 * Opens a statement by matching its keyword and recording the opcode, and compiles statements that
 * take no arguments.
 */
#include "seq/FamilyParsers.h"

namespace pelnor {

const StatementInfo* BeginStatement(CParseContext& ctx, Family family, int nLine,
                                    std::string_view line) {
    const StatementInfo* s = MatchFamilyKeyword(family, line);
    if (s) ctx.Record(nLine).nWord[0] = s->opcode;
    return s;
}

int CompileBare(CParseContext& ctx, int nLine, std::string_view line, const StatementInfo& s) {
    // EqualKeyword returns 0 on a match of the whole line, so anything after the keyword fails it.
    return EqualKeyword(line, s.keyword) == 0 ? 1 : ctx.Fail(nLine);
}

}  // namespace pelnor
