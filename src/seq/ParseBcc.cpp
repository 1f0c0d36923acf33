// Block check character modes, none with arguments. The table holds RBCC+~
// before RBCC+ (and so on), so the longer keyword is found first.
#include "seq/FamilyParsers.h"

namespace pelnor {

int ParseBcc(CParseContext& ctx, int nLine, std::string_view line) {
    const StatementInfo* s = BeginStatement(ctx, Family::Bcc, nLine, line);
    if (!s) return 0;
    return CompileBare(ctx, nLine, line, *s);
}

}  // namespace pelnor
