// The one table of every statement of the sequence language: its keyword, opcode,
// family and display syntax (its help context follows from the opcode). The family parsers take
// their keyword lists from it; the keyword help and the editor's highlighting read it too.
#pragma once

#include <span>
#include <string_view>

namespace pelnor {

// The ten statement families, in the order the code pass offers a line to them.
// A family's opcode base is 100 times its position.
enum class Family {
    Port,        // port setting and line control, base 0
    Flow,        // comments, labels, flow control and utilities, base 100
    Interrupt,   // interrupts and sleep, base 200
    CtrlChar,    // control-character settings, base 300
    Bcc,         // block check character modes, base 400
    TimeBuffer,  // time-out and buffers, base 500
    Receive,     // base 600
    Send,        // base 700
    Condition,   // base 800
    Window,      // base 900
};
constexpr int kFamilyCount = 10;

constexpr int FamilyBase(Family family) {
    return static_cast<int>(family) * 100;
}

struct StatementInfo {
    // Upper case, exactly as matched at the start of a line; ends in "(" when
    // the statement takes an argument list ("SENDF("), else it takes none ("OPEN").
    std::string_view keyword;
    int opcode;  // family base plus the keyword's position in its family
    Family family;
    // How the statement is written, for help texts and tool tips, e.g.
    // SENDF("file", start, count). Quoted words are strings, file names or
    // labels; bare lower-case words are numbers; upper-case words are literal.
    std::string_view syntax;
    // The help topic of the statement: its help page and its F1 context are its opcode.
    constexpr int HelpContext() const { return opcode; }
};

// Every statement, family by family in the order of their bases, and within a
// family in keyword-table order (so in opcode order). Opcode 100, the empty
// line, is no statement and is not in the table.
std::span<const StatementInfo> Statements();

// The statements of one family, in keyword-table order.
std::span<const StatementInfo> FamilyStatements(Family family);

// The statement of an opcode, or nullptr (also for 100, the empty line).
const StatementInfo* FindStatement(int opcode);

// The first statement of the family, in keyword-table order, whose keyword the
// line begins with (ASCII letters compared without regard to case), or nullptr.
// The same result as walking FamilyStatements with MatchKeyword, only faster.
const StatementInfo* MatchFamilyKeyword(Family family, std::string_view line);

// How an argument of a statement is kept in the constant pool of the compiled
// program, in the form the engine uses it.
enum class ConstantForm {
    String,   // the bytes between the quotes, escapes resolved, blanks kept
    Name,     // a file name, command line or message: between the quotes, trimmed
    Hex,      // hexadecimal digits: the bytes they stand for
    Line,     // argument 0: the whole line as written (a send's journal note)
    LogText,  // argument 0: the text after the "%" of a log line, trimmed
};
struct ConstantArg {
    int nArg;  // 1-based argument; 0 for the forms of the whole line
    ConstantForm form;
};

// The constants a statement keeps beside its record, in pool order; empty for
// a statement with none (its operands are all in the record's words).
std::span<const ConstantArg> ConstantArgs(int opcode);

// One entry of the keyword help (F1): a line that begins with keyword (ASCII
// letters compared without regard to case) opens topic context.
struct HelpKeyword {
    std::string_view keyword;  // without "("
    int context;
};

// The keyword-help table, to be tested in order, first match wins: every
// statement keyword without its "(" (context = opcode), a keyword that begins
// another one placed after it, and six family entries that catch a line with
// the family's prefix but no statement keyword: "INT" 12000, "BCC" 14000,
// "RECE" 16000, "SEND" 17000, "IF" 18000, "WIN" 19000.
std::span<const HelpKeyword> HelpKeywordTable();

// The help context of a line (already trimmed), or -1 when no entry of
// HelpKeywordTable matches (the help's contents page).
int HelpContextOfLine(std::string_view line);

}  // namespace pelnor
