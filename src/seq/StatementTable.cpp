/*
 * Keeps the one table of statements and answers questions about it: the statement for an opcode,
 * the rows of a family, the statement a line begins with, the arguments that go into the constant
 * pool, and the help context of a line. The table itself is constant; the look-up structures built
 * from it are function-local statics, made at the first call and only read afterwards. Row order
 * carries meaning, since a family's rows must stand together and the first matching keyword wins.
 * The help list is derived from the same rows but put in an order of its own.
 */
#include "seq/StatementTable.h"

#include <algorithm>
#include <array>
#include <vector>

#include "seq/ArgSyntax.h"
#include "seq/Opcodes.h"

namespace pelnor {
namespace {

using F = Family;

// Keyword, opcode (its name in seq/Opcodes.h), family, syntax. Within a
// family the rows stand in keyword-table order: the position in the family
// plus the base is the opcode (the flow family starts at 101, since 100 is
// the empty line).
constexpr StatementInfo kStatements[] = {
    // Port, base 0
    {"PORT(", op::PORT, F::Port, "PORT(n)"},
    {"BAUD(", op::BAUD, F::Port, "BAUD(rate)"},
    {"CTS_FLOW(", op::CTS_FLOW, F::Port, "CTS_FLOW(n)"},
    {"DSR_FLOW(", op::DSR_FLOW, F::Port, "DSR_FLOW(n)"},
    {"DTR_CTRL(", op::DTR_CTRL, F::Port, "DTR_CTRL(n)"},
    {"DSR_CTRL(", op::DSR_CTRL, F::Port, "DSR_CTRL(n)"},
    {"XOUT_CTRL(", op::XOUT_CTRL, F::Port, "XOUT_CTRL(n)"},
    {"XIN_CTRL(", op::XIN_CTRL, F::Port, "XIN_CTRL(n)"},
    {"RTS_CTRL(", op::RTS_CTRL, F::Port, "RTS_CTRL(n)"},
    {"DATA_BIT(", op::DATA_BIT, F::Port, "DATA_BIT(bits)"},
    {"PARITY(", op::PARITY, F::Port, "PARITY(N|O|E|M)"},
    {"STOP_BIT(", op::STOP_BIT, F::Port, "STOP_BIT(1|M|2)"},
    {"XON_CHAR(", op::XON_CHAR, F::Port, "XON_CHAR(\"hh\")"},
    {"XOFF_CHAR(", op::XOFF_CHAR, F::Port, "XOFF_CHAR(\"hh\")"},
    {"OPEN", op::OPEN, F::Port, "OPEN"},
    {"CLOSE", op::CLOSE, F::Port, "CLOSE"},
    {"DTR_ON", op::DTR_ON, F::Port, "DTR_ON"},
    {"DTR_OFF", op::DTR_OFF, F::Port, "DTR_OFF"},
    {"RTS_ON", op::RTS_ON, F::Port, "RTS_ON"},
    {"RTS_OFF", op::RTS_OFF, F::Port, "RTS_OFF"},
    {"ERR_CLR", op::ERR_CLR, F::Port, "ERR_CLR"},
    {"COMMERR_CLR", op::COMMERR_CLR, F::Port, "COMMERR_CLR"},
    // Flow, base 100
    {"*", op::COMMENT, F::Flow, "* comment"},
    {"%", op::LOG_COMMENT, F::Flow, "% log text"},
    {":", op::LABEL, F::Flow, ":label"},
    {"END", op::END, F::Flow, "END"},
    {"GOTO(", op::GOTO, F::Flow, "GOTO(\"label\")"},
    {"CALL(", op::CALL, F::Flow, "CALL(\"label\")"},
    {"RET", op::RET, F::Flow, "RET"},
    {"LOOP(", op::LOOP, F::Flow, "LOOP(count)"},
    {"LOOP_END", op::LOOP_END, F::Flow, "LOOP_END"},
    {"LOOP_STOP", op::LOOP_STOP, F::Flow, "LOOP_STOP"},
    {"STACK_CLR", op::STACK_CLR, F::Flow, "STACK_CLR"},
    {"EXEC(", op::EXEC, F::Flow, "EXEC(\"command line\")"},
    {"DELFILE(", op::DELFILE, F::Flow, "DELFILE(\"file\")"},
    {"MBOX_YN(", op::MBOX_YN, F::Flow, "MBOX_YN(\"text\")"},
    {"MBOX(", op::MBOX, F::Flow, "MBOX(\"text\")"},
    {"SPEED_ON", op::SPEED_ON, F::Flow, "SPEED_ON"},
    {"SPEED_OFF", op::SPEED_OFF, F::Flow, "SPEED_OFF"},
    // Interrupt, base 200
    {"INT_RV(", op::INT_RV, F::Interrupt, "INT_RV(\"label\")"},
    {"INT_B1(", op::INT_B1, F::Interrupt, "INT_B1(\"label\")"},
    {"INT_B2(", op::INT_B2, F::Interrupt, "INT_B2(\"label\")"},
    {"INT_B3(", op::INT_B3, F::Interrupt, "INT_B3(\"label\")"},
    {"INT_B4(", op::INT_B4, F::Interrupt, "INT_B4(\"label\")"},
    {"INT_B5(", op::INT_B5, F::Interrupt, "INT_B5(\"label\")"},
    {"INT_B6(", op::INT_B6, F::Interrupt, "INT_B6(\"label\")"},
    {"INT_B7(", op::INT_B7, F::Interrupt, "INT_B7(\"label\")"},
    {"INT_B8(", op::INT_B8, F::Interrupt, "INT_B8(\"label\")"},
    {"INT_B9(", op::INT_B9, F::Interrupt, "INT_B9(\"label\")"},
    {"INT_COMMERR(", op::INT_COMMERR, F::Interrupt, "INT_COMMERR(\"label\")"},
    {"INT_T1(", op::INT_T1, F::Interrupt, "INT_T1(seconds, \"label\")"},
    {"INT_T2(", op::INT_T2, F::Interrupt, "INT_T2(seconds, \"label\")"},
    {"INT_T3(", op::INT_T3, F::Interrupt, "INT_T3(seconds, \"label\")"},
    {"INT_T4(", op::INT_T4, F::Interrupt, "INT_T4(seconds, \"label\")"},
    {"INT_T5(", op::INT_T5, F::Interrupt, "INT_T5(seconds, \"label\")"},
    {"INT_T6(", op::INT_T6, F::Interrupt, "INT_T6(seconds, \"label\")"},
    {"INT_T7(", op::INT_T7, F::Interrupt, "INT_T7(seconds, \"label\")"},
    {"INT_T8(", op::INT_T8, F::Interrupt, "INT_T8(seconds, \"label\")"},
    {"INT_T9(", op::INT_T9, F::Interrupt, "INT_T9(seconds, \"label\")"},
    {"SLEEP(", op::SLEEP, F::Interrupt, "SLEEP(seconds)"},
    // CtrlChar, base 300
    {"STX_CHAR(", op::STX_CHAR, F::CtrlChar, "STX_CHAR(\"hh\")"},
    {"ETB_CHAR(", op::ETB_CHAR, F::CtrlChar, "ETB_CHAR(\"hh\")"},
    {"ETX_CHAR(", op::ETX_CHAR, F::CtrlChar, "ETX_CHAR(\"hh\")"},
    {"EOT_CHAR(", op::EOT_CHAR, F::CtrlChar, "EOT_CHAR(\"hh\")"},
    {"ENQ_CHAR(", op::ENQ_CHAR, F::CtrlChar, "ENQ_CHAR(\"hh\")"},
    {"ACK_CHAR(", op::ACK_CHAR, F::CtrlChar, "ACK_CHAR(\"hh\")"},
    {"NAK_CHAR(", op::NAK_CHAR, F::CtrlChar, "NAK_CHAR(\"hh\")"},
    // Bcc, base 400
    {"RBCC1", op::RBCC1, F::Bcc, "RBCC1"},
    {"RBCC2", op::RBCC2, F::Bcc, "RBCC2"},
    {"SBCC1", op::SBCC1, F::Bcc, "SBCC1"},
    {"SBCC2", op::SBCC2, F::Bcc, "SBCC2"},
    {"RBCC+~", op::RBCC_SUM_FOLD, F::Bcc, "RBCC+~"},
    {"RBCC+", op::RBCC_SUM, F::Bcc, "RBCC+"},
    {"RBCC^~", op::RBCC_XOR_FOLD, F::Bcc, "RBCC^~"},
    {"RBCC^", op::RBCC_XOR, F::Bcc, "RBCC^"},
    {"SBCC+~", op::SBCC_SUM_FOLD, F::Bcc, "SBCC+~"},
    {"SBCC+", op::SBCC_SUM, F::Bcc, "SBCC+"},
    {"SBCC^~", op::SBCC_XOR_FOLD, F::Bcc, "SBCC^~"},
    {"SBCC^", op::SBCC_XOR, F::Bcc, "SBCC^"},
    // TimeBuffer, base 500
    {"TIME_OUT(", op::TIME_OUT, F::TimeBuffer, "TIME_OUT(seconds)"},
    {"RBUFF_CLR(", op::RBUFF_CLR, F::TimeBuffer, "RBUFF_CLR(0|1|9)"},
    {"RBUFF_FILE(", op::RBUFF_FILE, F::TimeBuffer, "RBUFF_FILE(\"file\")"},
    {"SBUFF_CLR(", op::SBUFF_CLR, F::TimeBuffer, "SBUFF_CLR(0|1|9)"},
    {"SBUFF_FILE(", op::SBUFF_FILE, F::TimeBuffer, "SBUFF_FILE(\"file\")"},
    // Receive, base 600
    {"RECETF(", op::RECETF, F::Receive, "RECETF(seconds, \"file\")"},
    {"RECEXF(", op::RECEXF, F::Receive, "RECEXF(\"hex\", \"file\")"},
    {"RECESF(", op::RECESF, F::Receive, "RECESF(\"string\", \"file\")"},
    {"RECEZF(", op::RECEZF, F::Receive, "RECEZF(count, \"file\")"},
    {"RECEF_STX(", op::RECEF_STX, F::Receive, "RECEF_STX(\"file\")"},
    {"RECEF_ETB(", op::RECEF_ETB, F::Receive, "RECEF_ETB(\"file\")"},
    {"RECEF_ETX(", op::RECEF_ETX, F::Receive, "RECEF_ETX(\"file\")"},
    {"RECEF_EOT(", op::RECEF_EOT, F::Receive, "RECEF_EOT(\"file\")"},
    {"RECEF_ENQ(", op::RECEF_ENQ, F::Receive, "RECEF_ENQ(\"file\")"},
    {"RECEF_ACK(", op::RECEF_ACK, F::Receive, "RECEF_ACK(\"file\")"},
    {"RECEF_NAK(", op::RECEF_NAK, F::Receive, "RECEF_NAK(\"file\")"},
    {"RECET(", op::RECET, F::Receive, "RECET(seconds)"},
    {"RECEX(", op::RECEX, F::Receive, "RECEX(\"hex\")"},
    {"RECES(", op::RECES, F::Receive, "RECES(\"string\")"},
    {"RECEZ(", op::RECEZ, F::Receive, "RECEZ(count)"},
    {"RECE_STX", op::RECE_STX, F::Receive, "RECE_STX"},
    {"RECE_ETB", op::RECE_ETB, F::Receive, "RECE_ETB"},
    {"RECE_ETX", op::RECE_ETX, F::Receive, "RECE_ETX"},
    {"RECE_EOT", op::RECE_EOT, F::Receive, "RECE_EOT"},
    {"RECE_ENQ", op::RECE_ENQ, F::Receive, "RECE_ENQ"},
    {"RECE_ACK", op::RECE_ACK, F::Receive, "RECE_ACK"},
    {"RECE_NAK", op::RECE_NAK, F::Receive, "RECE_NAK"},
    {"RECEF_CTRL(", op::RECEF_CTRL, F::Receive,
     "RECEF_CTRL(\"c1\", \"c2\", \"c3\", \"c4\", \"c5\", \"file\")"},
    {"RECE_CTRL(", op::RECE_CTRL, F::Receive, "RECE_CTRL(\"c1\", \"c2\", \"c3\", \"c4\", \"c5\")"},
    // Send, base 700
    {"SENDF(", op::SENDF, F::Send, "SENDF(\"file\", start, count)"},
    {"SENDS(", op::SENDS, F::Send, "SENDS(\"string\")"},
    {"SENDX(", op::SENDX, F::Send, "SENDX(\"hex\")"},
    {"SENDR(", op::SENDR, F::Send, "SENDR(start, count)"},
    {"SEND_STX", op::SEND_STX, F::Send, "SEND_STX"},
    {"SEND_ETB", op::SEND_ETB, F::Send, "SEND_ETB"},
    {"SEND_ETX", op::SEND_ETX, F::Send, "SEND_ETX"},
    {"SEND_EOT", op::SEND_EOT, F::Send, "SEND_EOT"},
    {"SEND_ENQ", op::SEND_ENQ, F::Send, "SEND_ENQ"},
    {"SEND_ACK", op::SEND_ACK, F::Send, "SEND_ACK"},
    {"SEND_NAK", op::SEND_NAK, F::Send, "SEND_NAK"},
    {"SEND_BCC", op::SEND_BCC, F::Send, "SEND_BCC"},
    // Condition, base 800
    {"IF_RECES(", op::IF_RECES, F::Condition, "IF_RECES(pos, \"string\", \"A\", \"B\")"},
    {"IF_RECEX(", op::IF_RECEX, F::Condition, "IF_RECEX(pos, \"hex\", \"A\", \"B\")"},
    {"IF_RECEZ(", op::IF_RECEZ, F::Condition, "IF_RECEZ(count, \"A\", \"B\")"},
    {"IF_RECEBZ(", op::IF_RECEBZ, F::Condition, "IF_RECEBZ(count, \"A\", \"B\")"},
    {"IF_BCC(", op::IF_BCC, F::Condition, "IF_BCC(\"A\", \"B\")"},
    {"IF_STX(", op::IF_STX, F::Condition, "IF_STX(pos, \"A\", \"B\")"},
    {"IF_ETB(", op::IF_ETB, F::Condition, "IF_ETB(pos, \"A\", \"B\")"},
    {"IF_ETX(", op::IF_ETX, F::Condition, "IF_ETX(pos, \"A\", \"B\")"},
    {"IF_EOT(", op::IF_EOT, F::Condition, "IF_EOT(pos, \"A\", \"B\")"},
    {"IF_ENQ(", op::IF_ENQ, F::Condition, "IF_ENQ(pos, \"A\", \"B\")"},
    {"IF_ACK(", op::IF_ACK, F::Condition, "IF_ACK(pos, \"A\", \"B\")"},
    {"IF_NAK(", op::IF_NAK, F::Condition, "IF_NAK(pos, \"A\", \"B\")"},
    {"IF_CTS(", op::IF_CTS, F::Condition, "IF_CTS(\"A\", \"B\")"},
    {"IF_DSR(", op::IF_DSR, F::Condition, "IF_DSR(\"A\", \"B\")"},
    {"IF_RING(", op::IF_RING, F::Condition, "IF_RING(\"A\", \"B\")"},
    {"IF_RLSD(", op::IF_RLSD, F::Condition, "IF_RLSD(\"A\", \"B\")"},
    {"IF_FILES(", op::IF_FILES, F::Condition, "IF_FILES(\"file\", pos, \"string\", \"A\", \"B\")"},
    {"IF_FILEX(", op::IF_FILEX, F::Condition, "IF_FILEX(\"file\", pos, \"hex\", \"A\", \"B\")"},
    {"IF_FILEZ(", op::IF_FILEZ, F::Condition, "IF_FILEZ(\"file\", count, \"A\", \"B\")"},
    {"IF_FILE(", op::IF_FILE, F::Condition, "IF_FILE(\"file\", \"A\", \"B\")"},
    {"IF_MBOX(", op::IF_MBOX, F::Condition, "IF_MBOX(\"A\", \"B\")"},
    {"IF_ERR(", op::IF_ERR, F::Condition, "IF_ERR(\"A\", \"B\")"},
    {"IF_COMMERR(", op::IF_COMMERR, F::Condition, "IF_COMMERR(\"A\", \"B\")"},
    {"IF_LOOP(", op::IF_LOOP, F::Condition, "IF_LOOP(count, \"A\", \"B\")"},
    // Window, base 900
    {"WIN_SEQ(", op::WIN_SEQ, F::Window, "WIN_SEQ(DSP|NON|ICO|NOR|MAX)"},
    {"WIN_LOG(", op::WIN_LOG, F::Window, "WIN_LOG(DSP|NON|ICO|NOR|MAX|CLS)"},
    {"WIN_SND(", op::WIN_SND, F::Window, "WIN_SND(DSP|NON|ICO|NOR|MAX|CLS)"},
    {"WIN_RCV(", op::WIN_RCV, F::Window, "WIN_RCV(DSP|NON|ICO|NOR|MAX|CLS)"},
    {"WIN_COM(", op::WIN_COM, F::Window, "WIN_COM(ICO|NOR)"},
    {"WIN_CASCADE", op::WIN_CASCADE, F::Window, "WIN_CASCADE"},
    {"WIN_TILE", op::WIN_TILE, F::Window, "WIN_TILE"},
};

constexpr size_t kStatementCount = sizeof kStatements / sizeof kStatements[0];

// The family entries of the keyword help: a line beginning with the prefix
// but with no statement keyword of the family.
struct FamilyHelp {
    Family family;
    std::string_view prefix;
    int context;
};
// Port, Flow, CtrlChar and TimeBuffer have no entry here, so a line that matches none of their
// keywords gets no general help from those families.
constexpr FamilyHelp kFamilyHelp[] = {
    {F::Interrupt, "INT", 12000}, {F::Bcc, "BCC", 14000},      {F::Receive, "RECE", 16000},
    {F::Send, "SEND", 17000},     {F::Condition, "IF", 18000}, {F::Window, "WIN", 19000},
};

// Statements the keyword help tests before the rest of their family.
constexpr int kHelpFirst[] = {op::RECEF_CTRL, op::RECE_CTRL};

// "GOTO(" becomes "GOTO" and "OPEN" stays as it is, so the help match does not ask for the
// parenthesis. The result is a view into the keyword passed in, not a copy.
std::string_view WithoutParen(std::string_view keyword) {
    if (!keyword.empty() && keyword.back() == '(') keyword.remove_suffix(1);
    return keyword;
}

// Half open: begin is the first row, end the row after the last; end stays 0 for a family without
// rows.
struct FamilyRange {
    size_t begin = 0, end = 0;
};

// Where each family's rows stand in kStatements, and, per family and first
// byte of the keyword, the rows in table order: the lookup by a line's first
// byte then walks only the few keywords that can match.
struct Index {
    std::array<FamilyRange, kFamilyCount> family;
    // In the flow family the list for 'E' holds END and EXEC( in that order. The pointers go into
    // kStatements, which lives as long as the program, so nothing here owns or frees a row.
    std::vector<const StatementInfo*> byFirst[kFamilyCount][256];

    Index() {
        for (size_t i = 0; i < kStatementCount; ++i) {
            const StatementInfo& s = kStatements[i];
            FamilyRange& r = family[static_cast<int>(s.family)];
            // end is still 0 only before the family's first row, even for row 0, because the line
            // below sets it to at least 1. The 22 port rows give 0 to 22 and the 17 flow rows 22
            // to 39. A row placed apart from its family would stretch the range over the rows
            // between, and FamilyStatements would hand those out as well.
            if (r.end == 0) r.begin = i;
            r.end = i + 1;
            byFirst[static_cast<int>(s.family)][static_cast<unsigned char>(s.keyword[0])].push_back(
                &s);
        }
    }
};

const Index& TheIndex() {
    static const Index index;
    return index;
}

// Only a to z change, whatever the locale. Table keywords are in capitals, so "goto(" must look in
// the list for 'G'; other bytes, such as those of a full-width character, pass as they are.
unsigned char UpperAscii(unsigned char c) {
    return c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c;
}

// Appends one family's help entries: its statements without "(", each keyword
// that begins a later one moved behind the last such, and the family entry
// behind the last keyword that begins with its prefix (at the end when none does).
void AppendFamilyHelp(Family family, std::vector<HelpKeyword>& out) {
    std::vector<HelpKeyword> entries;
    // These go in ahead of the table order, and the loop below leaves them out so that they are
    // not listed twice. Both belong to the receive family, so the list of any other family starts
    // from its table rows.
    for (int first : kHelpFirst) {
        const StatementInfo* s = FindStatement(first);
        if (s && s->family == family) entries.push_back({WithoutParen(s->keyword), s->opcode});
    }
    for (const StatementInfo& s : FamilyStatements(family)) {
        if (std::find(std::begin(kHelpFirst), std::end(kHelpFirst), s.opcode) !=
            std::end(kHelpFirst))
            continue;
        entries.push_back({WithoutParen(s.keyword), s.HelpContext()});
    }
    // A keyword that begins a longer one would match the longer one's lines too, so it has to come
    // after it. LOOP, LOOP_END, LOOP_STOP becomes LOOP_END, LOOP_STOP, LOOP, while MBOX_YN, MBOX
    // is in order already. Two equal keywords in one family would be moved behind each other
    // without end, so keywords must differ even without their parenthesis.
    for (size_t i = 0; i < entries.size(); ++i) {
        size_t lastLonger = i;
        for (size_t j = i + 1; j < entries.size(); ++j)
            if (entries[j].keyword.starts_with(entries[i].keyword)) lastLonger = j;
        if (lastLonger != i) {
            // The entry is copied first because erase destroys it. Erasing shifts the later
            // entries down by one, so lastLonger is then the place just behind the last longer
            // keyword.
            HelpKeyword moved = entries[i];
            entries.erase(entries.begin() + i);
            entries.insert(entries.begin() + lastLonger, moved);
            // Another entry now stands at i and must be looked at too. At i = 0 the unsigned index
            // wraps around, and the ++i of the loop brings it back to 0.
            --i;
        }
    }
    for (const FamilyHelp& f : kFamilyHelp) {
        if (f.family != family) continue;
        // The prefix goes behind the specific keywords so that they are tried first: WIN follows
        // WIN_TILE. No keyword of the Bcc family begins with BCC, so that entry goes to the end,
        // behind SBCC^.
        size_t at = entries.size();
        for (size_t j = 0; j < entries.size(); ++j)
            if (entries[j].keyword.starts_with(f.prefix)) at = j + 1;
        entries.insert(entries.begin() + at, {f.prefix, f.context});
    }
    out.insert(out.end(), entries.begin(), entries.end());
}

}  // namespace

namespace {

// The order inside an array is the order of the constants in the pool: KeepConstants writes by it
// and CSeqProgram::Constant searches by it. Argument numbers count from 1, and 0 stands for a form
// taken from the whole line. The arrays are static, so the spans returned stay valid for the whole
// run.
std::span<const ConstantArg> ConstantArgsOf(int opcode) {
    using enum ConstantForm;
    static constexpr ConstantArg kName1[] = {{1, Name}};
    static constexpr ConstantArg kName2[] = {{2, Name}};
    static constexpr ConstantArg kHexName[] = {{1, Hex}, {2, Name}};
    static constexpr ConstantArg kStringName[] = {{1, String}, {2, Name}};
    static constexpr ConstantArg kHex1[] = {{1, Hex}};
    static constexpr ConstantArg kString1[] = {{1, String}};
    // The file name of RECEF_CTRL is its sixth argument; the five before it are not put into the
    // pool.
    static constexpr ConstantArg kName6[] = {{6, Name}};
    static constexpr ConstantArg kLog[] = {{0, LogText}};
    // SENDF("a.bin", 1, 16) keeps the name a.bin and then the line as written; 1 and 16 are not
    // kept here, since ParseSend stores them in words 1 and 2 of the record.
    static constexpr ConstantArg kSendFile[] = {{1, Name}, {0, Line}};
    static constexpr ConstantArg kSendString[] = {{1, String}, {0, Line}};
    static constexpr ConstantArg kSendHex[] = {{1, Hex}, {0, Line}};
    static constexpr ConstantArg kSendLine[] = {{0, Line}};
    static constexpr ConstantArg kString2[] = {{2, String}};
    static constexpr ConstantArg kHex2[] = {{2, Hex}};
    // IF_FILES("a.txt", 5, "OK", "A", "B") keeps a.txt and OK; the other three arguments are left
    // out of the pool.
    static constexpr ConstantArg kFileString[] = {{1, Name}, {3, String}};
    static constexpr ConstantArg kFileHex[] = {{1, Name}, {3, Hex}};
    // Both range tests rely on the opcodes following one another in table order. An opcode added
    // inside a range gets the range's constants without being named here.
    if (opcode >= op::RECEF_STX && opcode <= op::RECEF_NAK) return kName1;
    // SENDF, SENDS and SENDX lie outside this range, because they keep an argument besides the
    // line and are answered below.
    if (opcode >= op::SENDR && opcode <= op::SEND_BCC) return kSendLine;
    switch (opcode) {
        case op::LOG_COMMENT:
            return kLog;
        case op::EXEC:
        case op::DELFILE:
        case op::MBOX_YN:
        case op::MBOX:
        case op::RBUFF_FILE:
        case op::SBUFF_FILE:
        case op::IF_FILE:
        case op::IF_FILEZ:
            return kName1;
        case op::RECETF:
        case op::RECEZF:
            return kName2;
        case op::RECEXF:
            return kHexName;
        case op::RECESF:
            return kStringName;
        case op::RECEX:
            return kHex1;
        case op::RECES:
            return kString1;
        case op::RECEF_CTRL:
            return kName6;
        case op::SENDF:
            return kSendFile;
        case op::SENDS:
            return kSendString;
        case op::SENDX:
            return kSendHex;
        case op::IF_RECES:
            return kString2;
        case op::IF_RECEX:
            return kHex2;
        case op::IF_FILES:
            return kFileString;
        case op::IF_FILEX:
            return kFileHex;
        default:
            return {};
    }
}

}  // namespace

// Looked up once per compiled line: a table by opcode, made at first use.
std::span<const ConstantArg> ConstantArgs(int opcode) {
    constexpr int kOpcodes = 1000;
    static const auto kByOpcode = [] {
        std::array<std::span<const ConstantArg>, kOpcodes> table{};
        for (int nOp = 0; nOp < kOpcodes; ++nOp)
            table[static_cast<size_t>(nOp)] = ConstantArgsOf(nOp);
        return table;
    }();
    // A record word still at kPresetWord is far above 999 and gets the empty answer instead of an
    // index past the table.
    if (opcode < 0 || opcode >= kOpcodes) return {};
    return kByOpcode[static_cast<size_t>(opcode)];
}

std::span<const StatementInfo> Statements() {
    return {kStatements, kStatementCount};
}

std::span<const StatementInfo> FamilyStatements(Family family) {
    const FamilyRange& r = TheIndex().family[static_cast<int>(family)];
    // For the flow family the range is 22 to 39, which gives a span of 17 rows starting at row 22.
    // The family is used as an index without a check, so it must be a real enumerator.
    return {kStatements + r.begin, r.end - r.begin};
}

const StatementInfo* FindStatement(int opcode) {
    static const auto byOpcode = [] {
        std::array<const StatementInfo*, 1000> table{};
        // Opcodes without a row stay null, as op::EMPTY does, so callers must test the result, as
        // AppendFamilyHelp does. A row's opcode must lie from 0 to 999 to have a place here; if
        // two rows shared an opcode, the later would replace the earlier.
        for (const StatementInfo& s : kStatements) table[s.opcode] = &s;
        return table;
    }();
    if (opcode < 0 || opcode >= static_cast<int>(byOpcode.size())) return nullptr;
    return byOpcode[opcode];
}

const StatementInfo* MatchFamilyKeyword(Family family, std::string_view line) {
    // Guards line[0] below. The line must come without leading blanks, as CompileCode passes it:
    // no keyword begins with a blank, so an indented line would find an empty list.
    if (line.empty()) return nullptr;
    const auto& candidates =
        TheIndex()
            .byFirst[static_cast<int>(family)][UpperAscii(static_cast<unsigned char>(line[0]))];
    // The first match ends the search, so a keyword that begins another must stand after it in the
    // table, as RBCC+ does after RBCC+~.
    for (const StatementInfo* s : candidates)
        if (MatchKeyword(line, s->keyword) == 0) return s;
    return nullptr;
}

std::span<const HelpKeyword> HelpKeywordTable() {
    static const std::vector<HelpKeyword> table = [] {
        std::vector<HelpKeyword> out;
        for (int f = 0; f < kFamilyCount; ++f) AppendFamilyHelp(static_cast<Family>(f), out);
        return out;
    }();
    return table;
}

int HelpContextOfLine(std::string_view line) {
    // The list is tried from its start and the first match answers: LOOP_END is met before LOOP,
    // and a family prefix such as SEND only after the full keywords of its family. With no match
    // the result is -1.
    for (const HelpKeyword& entry : HelpKeywordTable())
        if (MatchKeyword(line, entry.keyword) == 0) return entry.context;
    return -1;
}

}  // namespace pelnor
