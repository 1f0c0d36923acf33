#include "seq/StatementTable.h"

#include <algorithm>
#include <array>
#include <vector>

#include "seq/ArgSyntax.h"
#include "seq/Opcodes.h"

namespace pelnor {
namespace {

using F = Family;

// Keyword, opcode, family, syntax. Within a family the rows stand
// in keyword-table order: the position in the family plus the base is the
// opcode (the flow family starts at 101, since 100 is the empty line).
constexpr StatementInfo kStatements[] = {
    // Port, base 0
    {"PORT(", 0, F::Port, "PORT(n)"},
    {"BAUD(", 1, F::Port, "BAUD(rate)"},
    {"CTS_FLOW(", 2, F::Port, "CTS_FLOW(n)"},
    {"DSR_FLOW(", 3, F::Port, "DSR_FLOW(n)"},
    {"DTR_CTRL(", 4, F::Port, "DTR_CTRL(n)"},
    {"DSR_CTRL(", 5, F::Port, "DSR_CTRL(n)"},
    {"XOUT_CTRL(", 6, F::Port, "XOUT_CTRL(n)"},
    {"XIN_CTRL(", 7, F::Port, "XIN_CTRL(n)"},
    {"RTS_CTRL(", 8, F::Port, "RTS_CTRL(n)"},
    {"DATA_BIT(", 9, F::Port, "DATA_BIT(bits)"},
    {"PARITY(", 10, F::Port, "PARITY(N|O|E|M)"},
    {"STOP_BIT(", 11, F::Port, "STOP_BIT(1|M|2)"},
    {"XON_CHAR(", 12, F::Port, "XON_CHAR(\"hh\")"},
    {"XOFF_CHAR(", 13, F::Port, "XOFF_CHAR(\"hh\")"},
    {"OPEN", 14, F::Port, "OPEN"},
    {"CLOSE", 15, F::Port, "CLOSE"},
    {"DTR_ON", 16, F::Port, "DTR_ON"},
    {"DTR_OFF", 17, F::Port, "DTR_OFF"},
    {"RTS_ON", 18, F::Port, "RTS_ON"},
    {"RTS_OFF", 19, F::Port, "RTS_OFF"},
    {"ERR_CLR", 20, F::Port, "ERR_CLR"},
    {"COMMERR_CLR", 21, F::Port, "COMMERR_CLR"},
    // Flow, base 100
    {"*", 101, F::Flow, "* comment"},
    {"%", 102, F::Flow, "% log text"},
    {":", 103, F::Flow, ":label"},
    {"END", 104, F::Flow, "END"},
    {"GOTO(", 105, F::Flow, "GOTO(\"label\")"},
    {"CALL(", 106, F::Flow, "CALL(\"label\")"},
    {"RET", 107, F::Flow, "RET"},
    {"LOOP(", 108, F::Flow, "LOOP(count)"},
    {"LOOP_END", 109, F::Flow, "LOOP_END"},
    {"LOOP_STOP", 110, F::Flow, "LOOP_STOP"},
    {"STACK_CLR", 111, F::Flow, "STACK_CLR"},
    {"EXEC(", 112, F::Flow, "EXEC(\"command line\")"},
    {"DELFILE(", 113, F::Flow, "DELFILE(\"file\")"},
    {"MBOX_YN(", 114, F::Flow, "MBOX_YN(\"text\")"},
    {"MBOX(", 115, F::Flow, "MBOX(\"text\")"},
    {"SPEED_ON", 116, F::Flow, "SPEED_ON"},
    {"SPEED_OFF", 117, F::Flow, "SPEED_OFF"},
    // Interrupt, base 200
    {"INT_RV(", 200, F::Interrupt, "INT_RV(\"label\")"},
    {"INT_B1(", 201, F::Interrupt, "INT_B1(\"label\")"},
    {"INT_B2(", 202, F::Interrupt, "INT_B2(\"label\")"},
    {"INT_B3(", 203, F::Interrupt, "INT_B3(\"label\")"},
    {"INT_B4(", 204, F::Interrupt, "INT_B4(\"label\")"},
    {"INT_B5(", 205, F::Interrupt, "INT_B5(\"label\")"},
    {"INT_B6(", 206, F::Interrupt, "INT_B6(\"label\")"},
    {"INT_B7(", 207, F::Interrupt, "INT_B7(\"label\")"},
    {"INT_B8(", 208, F::Interrupt, "INT_B8(\"label\")"},
    {"INT_B9(", 209, F::Interrupt, "INT_B9(\"label\")"},
    {"INT_COMMERR(", 210, F::Interrupt, "INT_COMMERR(\"label\")"},
    {"INT_T1(", 211, F::Interrupt, "INT_T1(seconds, \"label\")"},
    {"INT_T2(", 212, F::Interrupt, "INT_T2(seconds, \"label\")"},
    {"INT_T3(", 213, F::Interrupt, "INT_T3(seconds, \"label\")"},
    {"INT_T4(", 214, F::Interrupt, "INT_T4(seconds, \"label\")"},
    {"INT_T5(", 215, F::Interrupt, "INT_T5(seconds, \"label\")"},
    {"INT_T6(", 216, F::Interrupt, "INT_T6(seconds, \"label\")"},
    {"INT_T7(", 217, F::Interrupt, "INT_T7(seconds, \"label\")"},
    {"INT_T8(", 218, F::Interrupt, "INT_T8(seconds, \"label\")"},
    {"INT_T9(", 219, F::Interrupt, "INT_T9(seconds, \"label\")"},
    {"SLEEP(", 220, F::Interrupt, "SLEEP(seconds)"},
    // CtrlChar, base 300
    {"STX_CHAR(", 300, F::CtrlChar, "STX_CHAR(\"hh\")"},
    {"ETB_CHAR(", 301, F::CtrlChar, "ETB_CHAR(\"hh\")"},
    {"ETX_CHAR(", 302, F::CtrlChar, "ETX_CHAR(\"hh\")"},
    {"EOT_CHAR(", 303, F::CtrlChar, "EOT_CHAR(\"hh\")"},
    {"ENQ_CHAR(", 304, F::CtrlChar, "ENQ_CHAR(\"hh\")"},
    {"ACK_CHAR(", 305, F::CtrlChar, "ACK_CHAR(\"hh\")"},
    {"NAK_CHAR(", 306, F::CtrlChar, "NAK_CHAR(\"hh\")"},
    // Bcc, base 400
    {"RBCC1", 400, F::Bcc, "RBCC1"},
    {"RBCC2", 401, F::Bcc, "RBCC2"},
    {"SBCC1", 402, F::Bcc, "SBCC1"},
    {"SBCC2", 403, F::Bcc, "SBCC2"},
    {"RBCC+~", 404, F::Bcc, "RBCC+~"},
    {"RBCC+", 405, F::Bcc, "RBCC+"},
    {"RBCC^~", 406, F::Bcc, "RBCC^~"},
    {"RBCC^", 407, F::Bcc, "RBCC^"},
    {"SBCC+~", 408, F::Bcc, "SBCC+~"},
    {"SBCC+", 409, F::Bcc, "SBCC+"},
    {"SBCC^~", 410, F::Bcc, "SBCC^~"},
    {"SBCC^", 411, F::Bcc, "SBCC^"},
    // TimeBuffer, base 500
    {"TIME_OUT(", 500, F::TimeBuffer, "TIME_OUT(seconds)"},
    {"RBUFF_CLR(", 501, F::TimeBuffer, "RBUFF_CLR(0|1|9)"},
    {"RBUFF_FILE(", 502, F::TimeBuffer, "RBUFF_FILE(\"file\")"},
    {"SBUFF_CLR(", 503, F::TimeBuffer, "SBUFF_CLR(0|1|9)"},
    {"SBUFF_FILE(", 504, F::TimeBuffer, "SBUFF_FILE(\"file\")"},
    // Receive, base 600
    {"RECETF(", 600, F::Receive, "RECETF(seconds, \"file\")"},
    {"RECEXF(", 601, F::Receive, "RECEXF(\"hex\", \"file\")"},
    {"RECESF(", 602, F::Receive, "RECESF(\"string\", \"file\")"},
    {"RECEZF(", 603, F::Receive, "RECEZF(count, \"file\")"},
    {"RECEF_STX(", 604, F::Receive, "RECEF_STX(\"file\")"},
    {"RECEF_ETB(", 605, F::Receive, "RECEF_ETB(\"file\")"},
    {"RECEF_ETX(", 606, F::Receive, "RECEF_ETX(\"file\")"},
    {"RECEF_EOT(", 607, F::Receive, "RECEF_EOT(\"file\")"},
    {"RECEF_ENQ(", 608, F::Receive, "RECEF_ENQ(\"file\")"},
    {"RECEF_ACK(", 609, F::Receive, "RECEF_ACK(\"file\")"},
    {"RECEF_NAK(", 610, F::Receive, "RECEF_NAK(\"file\")"},
    {"RECET(", 611, F::Receive, "RECET(seconds)"},
    {"RECEX(", 612, F::Receive, "RECEX(\"hex\")"},
    {"RECES(", 613, F::Receive, "RECES(\"string\")"},
    {"RECEZ(", 614, F::Receive, "RECEZ(count)"},
    {"RECE_STX", 615, F::Receive, "RECE_STX"},
    {"RECE_ETB", 616, F::Receive, "RECE_ETB"},
    {"RECE_ETX", 617, F::Receive, "RECE_ETX"},
    {"RECE_EOT", 618, F::Receive, "RECE_EOT"},
    {"RECE_ENQ", 619, F::Receive, "RECE_ENQ"},
    {"RECE_ACK", 620, F::Receive, "RECE_ACK"},
    {"RECE_NAK", 621, F::Receive, "RECE_NAK"},
    {"RECEF_CTRL(", 622, F::Receive,
     "RECEF_CTRL(\"c1\", \"c2\", \"c3\", \"c4\", \"c5\", \"file\")"},
    {"RECE_CTRL(", 623, F::Receive, "RECE_CTRL(\"c1\", \"c2\", \"c3\", \"c4\", \"c5\")"},
    // Send, base 700
    {"SENDF(", 700, F::Send, "SENDF(\"file\", start, count)"},
    {"SENDS(", 701, F::Send, "SENDS(\"string\")"},
    {"SENDX(", 702, F::Send, "SENDX(\"hex\")"},
    {"SENDR(", 703, F::Send, "SENDR(start, count)"},
    {"SEND_STX", 704, F::Send, "SEND_STX"},
    {"SEND_ETB", 705, F::Send, "SEND_ETB"},
    {"SEND_ETX", 706, F::Send, "SEND_ETX"},
    {"SEND_EOT", 707, F::Send, "SEND_EOT"},
    {"SEND_ENQ", 708, F::Send, "SEND_ENQ"},
    {"SEND_ACK", 709, F::Send, "SEND_ACK"},
    {"SEND_NAK", 710, F::Send, "SEND_NAK"},
    {"SEND_BCC", 711, F::Send, "SEND_BCC"},
    // Condition, base 800
    {"IF_RECES(", 800, F::Condition, "IF_RECES(pos, \"string\", \"A\", \"B\")"},
    {"IF_RECEX(", 801, F::Condition, "IF_RECEX(pos, \"hex\", \"A\", \"B\")"},
    {"IF_RECEZ(", 802, F::Condition, "IF_RECEZ(count, \"A\", \"B\")"},
    {"IF_RECEBZ(", 803, F::Condition, "IF_RECEBZ(count, \"A\", \"B\")"},
    {"IF_BCC(", 804, F::Condition, "IF_BCC(\"A\", \"B\")"},
    {"IF_STX(", 805, F::Condition, "IF_STX(pos, \"A\", \"B\")"},
    {"IF_ETB(", 806, F::Condition, "IF_ETB(pos, \"A\", \"B\")"},
    {"IF_ETX(", 807, F::Condition, "IF_ETX(pos, \"A\", \"B\")"},
    {"IF_EOT(", 808, F::Condition, "IF_EOT(pos, \"A\", \"B\")"},
    {"IF_ENQ(", 809, F::Condition, "IF_ENQ(pos, \"A\", \"B\")"},
    {"IF_ACK(", 810, F::Condition, "IF_ACK(pos, \"A\", \"B\")"},
    {"IF_NAK(", 811, F::Condition, "IF_NAK(pos, \"A\", \"B\")"},
    {"IF_CTS(", 812, F::Condition, "IF_CTS(\"A\", \"B\")"},
    {"IF_DSR(", 813, F::Condition, "IF_DSR(\"A\", \"B\")"},
    {"IF_RING(", 814, F::Condition, "IF_RING(\"A\", \"B\")"},
    {"IF_RLSD(", 815, F::Condition, "IF_RLSD(\"A\", \"B\")"},
    {"IF_FILES(", 816, F::Condition, "IF_FILES(\"file\", pos, \"string\", \"A\", \"B\")"},
    {"IF_FILEX(", 817, F::Condition, "IF_FILEX(\"file\", pos, \"hex\", \"A\", \"B\")"},
    {"IF_FILEZ(", 818, F::Condition, "IF_FILEZ(\"file\", count, \"A\", \"B\")"},
    {"IF_FILE(", 819, F::Condition, "IF_FILE(\"file\", \"A\", \"B\")"},
    {"IF_MBOX(", 820, F::Condition, "IF_MBOX(\"A\", \"B\")"},
    {"IF_ERR(", 821, F::Condition, "IF_ERR(\"A\", \"B\")"},
    {"IF_COMMERR(", 822, F::Condition, "IF_COMMERR(\"A\", \"B\")"},
    {"IF_LOOP(", 823, F::Condition, "IF_LOOP(count, \"A\", \"B\")"},
    // Window, base 900
    {"WIN_SEQ(", 900, F::Window, "WIN_SEQ(DSP|NON|ICO|NOR|MAX)"},
    {"WIN_LOG(", 901, F::Window, "WIN_LOG(DSP|NON|ICO|NOR|MAX|CLS)"},
    {"WIN_SND(", 902, F::Window, "WIN_SND(DSP|NON|ICO|NOR|MAX|CLS)"},
    {"WIN_RCV(", 903, F::Window, "WIN_RCV(DSP|NON|ICO|NOR|MAX|CLS)"},
    {"WIN_COM(", 904, F::Window, "WIN_COM(ICO|NOR)"},
    {"WIN_CASCADE", 905, F::Window, "WIN_CASCADE"},
    {"WIN_TILE", 906, F::Window, "WIN_TILE"},
};

constexpr size_t kStatementCount = sizeof kStatements / sizeof kStatements[0];

// The family entries of the keyword help: a line beginning with the prefix
// but with no statement keyword of the family.
struct FamilyHelp {
    Family family;
    std::string_view prefix;
    int context;
};
constexpr FamilyHelp kFamilyHelp[] = {
    {F::Interrupt, "INT", 12000}, {F::Bcc, "BCC", 14000},      {F::Receive, "RECE", 16000},
    {F::Send, "SEND", 17000},     {F::Condition, "IF", 18000}, {F::Window, "WIN", 19000},
};

// Statements the keyword help tests before the rest of their family.
constexpr int kHelpFirst[] = {op::RECEF_CTRL, op::RECE_CTRL};

std::string_view WithoutParen(std::string_view keyword) {
    if (!keyword.empty() && keyword.back() == '(') keyword.remove_suffix(1);
    return keyword;
}

struct FamilyRange {
    size_t begin = 0, end = 0;
};

// Where each family's rows stand in kStatements, and, per family and first
// byte of the keyword, the rows in table order: the lookup by a line's first
// byte then walks only the few keywords that can match.
struct Index {
    std::array<FamilyRange, kFamilyCount> family;
    std::vector<const StatementInfo*> byFirst[kFamilyCount][256];

    Index() {
        for (size_t i = 0; i < kStatementCount; ++i) {
            const StatementInfo& s = kStatements[i];
            FamilyRange& r = family[static_cast<int>(s.family)];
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

unsigned char UpperAscii(unsigned char c) {
    return c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c;
}

// Appends one family's help entries: its statements without "(", each keyword
// that begins a later one moved behind the last such, and the family entry
// behind the last keyword that begins with its prefix (at the end when none does).
void AppendFamilyHelp(Family family, std::vector<HelpKeyword>& out) {
    std::vector<HelpKeyword> entries;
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
    for (size_t i = 0; i < entries.size(); ++i) {
        size_t lastLonger = i;
        for (size_t j = i + 1; j < entries.size(); ++j)
            if (entries[j].keyword.starts_with(entries[i].keyword)) lastLonger = j;
        if (lastLonger != i) {
            HelpKeyword moved = entries[i];
            entries.erase(entries.begin() + i);
            entries.insert(entries.begin() + lastLonger, moved);
            --i;
        }
    }
    for (const FamilyHelp& f : kFamilyHelp) {
        if (f.family != family) continue;
        size_t at = entries.size();
        for (size_t j = 0; j < entries.size(); ++j)
            if (entries[j].keyword.starts_with(f.prefix)) at = j + 1;
        entries.insert(entries.begin() + at, {f.prefix, f.context});
    }
    out.insert(out.end(), entries.begin(), entries.end());
}

}  // namespace

std::span<const ConstantArg> ConstantArgs(int opcode) {
    using enum ConstantForm;
    static constexpr ConstantArg kName1[] = {{1, Name}};
    static constexpr ConstantArg kName2[] = {{2, Name}};
    static constexpr ConstantArg kHexName[] = {{1, Hex}, {2, Name}};
    static constexpr ConstantArg kStringName[] = {{1, String}, {2, Name}};
    static constexpr ConstantArg kHex1[] = {{1, Hex}};
    static constexpr ConstantArg kString1[] = {{1, String}};
    static constexpr ConstantArg kName6[] = {{6, Name}};
    static constexpr ConstantArg kLog[] = {{0, LogText}};
    static constexpr ConstantArg kSendFile[] = {{1, Name}, {0, Line}};
    static constexpr ConstantArg kSendString[] = {{1, String}, {0, Line}};
    static constexpr ConstantArg kSendHex[] = {{1, Hex}, {0, Line}};
    static constexpr ConstantArg kSendLine[] = {{0, Line}};
    static constexpr ConstantArg kString2[] = {{2, String}};
    static constexpr ConstantArg kHex2[] = {{2, Hex}};
    static constexpr ConstantArg kFileString[] = {{1, Name}, {3, String}};
    static constexpr ConstantArg kFileHex[] = {{1, Name}, {3, Hex}};
    if (opcode >= op::RECEF_STX && opcode <= op::RECEF_NAK) return kName1;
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

std::span<const StatementInfo> Statements() {
    return {kStatements, kStatementCount};
}

std::span<const StatementInfo> FamilyStatements(Family family) {
    const FamilyRange& r = TheIndex().family[static_cast<int>(family)];
    return {kStatements + r.begin, r.end - r.begin};
}

const StatementInfo* FindStatement(int opcode) {
    static const auto byOpcode = [] {
        std::array<const StatementInfo*, 1000> table{};
        for (const StatementInfo& s : kStatements) table[s.opcode] = &s;
        return table;
    }();
    if (opcode < 0 || opcode >= static_cast<int>(byOpcode.size())) return nullptr;
    return byOpcode[opcode];
}

const StatementInfo* MatchFamilyKeyword(Family family, std::string_view line) {
    if (line.empty()) return nullptr;
    const auto& candidates =
        TheIndex()
            .byFirst[static_cast<int>(family)][UpperAscii(static_cast<unsigned char>(line[0]))];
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
    for (const HelpKeyword& entry : HelpKeywordTable())
        if (MatchKeyword(line, entry.keyword) == 0) return entry.context;
    return -1;
}

}  // namespace pelnor
