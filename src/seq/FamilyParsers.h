// The ten statement-family parsers, in the order the code pass offers a line
// to them. Each takes the 0-based line index and the trimmed line and returns
// 1 (compiled into the line's record), 0 (no keyword of this family) or -1
// (an error, already reported).
#pragma once

#include <span>
#include <string_view>

#include "seq/ParseContext.h"
#include "seq/StatementTable.h"

namespace pelnor {

int ParsePort(CParseContext& ctx, int nLine, std::string_view line);
// The rates BAUD( takes, ascending.
std::span<const int> BaudRates();
int ParseFlow(CParseContext& ctx, int nLine, std::string_view line);
int ParseInterrupt(CParseContext& ctx, int nLine, std::string_view line);
int ParseCtrlChar(CParseContext& ctx, int nLine, std::string_view line);
int ParseBcc(CParseContext& ctx, int nLine, std::string_view line);
int ParseTimeBuffer(CParseContext& ctx, int nLine, std::string_view line);
int ParseReceive(CParseContext& ctx, int nLine, std::string_view line);
int ParseSend(CParseContext& ctx, int nLine, std::string_view line);
int ParseCondition(CParseContext& ctx, int nLine, std::string_view line);
int ParseWindow(CParseContext& ctx, int nLine, std::string_view line);

// The first step every family parser shares: the statement of the family
// that the line begins with, its opcode already stored in word 0 of the
// line's record; nullptr when the line begins with no keyword of the family.
const StatementInfo* BeginStatement(CParseContext& ctx, Family family, int nLine,
                                    std::string_view line);

// Whether the statement takes an argument list (its keyword ends in "(").
inline bool TakesList(const StatementInfo& s) {
    return s.keyword.back() == '(';
}

// A statement without an argument list: 1 when the line is the keyword alone,
// else the syntax error.
int CompileBare(CParseContext& ctx, int nLine, std::string_view line, const StatementInfo& s);

}  // namespace pelnor
