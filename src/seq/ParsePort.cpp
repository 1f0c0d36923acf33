// Port setting and line control: PORT( to XOFF_CHAR( take one argument each,
// OPEN to COMMERR_CLR none.
#include <algorithm>
#include <climits>

#include "seq/ArgForms.h"
#include "seq/FamilyParsers.h"
#include "seq/Opcodes.h"

namespace pelnor {
namespace {

// Serves both the check of BAUD( and the list from BaudRates, so a rate added here reaches both;
// keep it ascending.
constexpr int kBaudRates[] = {110,   300,   600,   1200,  2400,   4800,   9600,  14400,
                              19200, 38400, 56000, 57600, 115200, 128000, 256000};

}  // namespace

std::span<const int> BaudRates() {
    // The span refers to the static array, so it stays valid for the whole run.
    return kBaudRates;
}

namespace {

// The value of the single argument of a port setting, or -1.
int SettingValue(int opcode, char* arg) {
    // Valid settings are 0 or more, which leaves -1 free to mean a refused argument.
    int value = -1;
    switch (opcode) {
        case op::PORT:
            return ReadNumber(arg, 1, 9, value) ? value : -1;
        case op::BAUD:
            if (!ReadNumber(arg, 1, INT_MAX, value)) return -1;
            // The range check only demands a positive number; the table decides, so 9600 passes
            // and 9601 gives -1.
            return std::find(std::begin(kBaudRates), std::end(kBaudRates), value) !=
                           std::end(kBaudRates)
                       ? value
                       : -1;
        case op::CTS_FLOW:
        case op::DSR_FLOW:
        case op::DSR_CTRL:
        case op::XOUT_CTRL:
        case op::XIN_CTRL:
            return ReadNumber(arg, 0, 1, value) ? value : -1;
        case op::DTR_CTRL:
            return ReadNumber(arg, 0, 2, value) ? value : -1;
        case op::RTS_CTRL:
            return ReadNumber(arg, 0, 3, value) ? value : -1;
        case op::DATA_BIT:
            return ReadNumber(arg, 1, 8, value) ? value : -1;
        case op::PARITY:
            // The stored value is the position in the list, so "E" or "e" gives 2; reordering the
            // words changes the compiled code.
            return WordIndex(arg, {"N", "O", "E", "M"});
        case op::STOP_BIT:
            // Here too the position counts, not the digit: "1" gives 0, "M" gives 1 and "2" gives
            // 2.
            return WordIndex(arg, {"1", "M", "2"});
        case op::XON_CHAR:
        case op::XOFF_CHAR:
            // ReadByteArg wants exactly four characters, so blanks inside the quotes must go
            // first; the digits 11 then give 17.
            TrimQuoted(arg);
            return ReadByteArg(arg);
        default:
            return -1;
    }
}

}  // namespace

int ParsePort(CParseContext& ctx, int nLine, std::string_view line) {
    const StatementInfo* s = BeginStatement(ctx, Family::Port, nLine, line);
    if (!s) return 0;
    if (!TakesList(*s)) return CompileBare(ctx, nLine, line, *s);
    if (ParseArgs(line, ctx.slots) != 1) return ctx.Fail(nLine);
    int value = SettingValue(s->opcode, ctx.slots.szArg[0]);
    // Only a negative value is an error, as 0 is a valid setting for several opcodes.
    if (value < 0) return ctx.Fail(nLine);
    ctx.Record(nLine).nWord[1] = value;
    return 1;
}

}  // namespace pelnor
