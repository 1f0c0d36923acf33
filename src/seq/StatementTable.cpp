#include "seq/StatementTable.h"

#include <algorithm>
#include <array>
#include <vector>

#include "seq/ArgSyntax.h"
#include "seq/Opcodes.h"

namespace pelnor {
namespace {

using F = Family;

// Keyword, opcode, family, syntax, help context. Within a family the rows stand
// in keyword-table order: the position in the family plus the base is the
// opcode (the flow family starts at 101, since 100 is the empty line).
constexpr StatementInfo kStatements[] = {
    // Port, base 0
    {"PORT(", 0, F::Port, "PORT(n)", 0},
    {"BAUD(", 1, F::Port, "BAUD(rate)", 1},
    {"CTS_FLOW(", 2, F::Port, "CTS_FLOW(n)", 2},
    {"DSR_FLOW(", 3, F::Port, "DSR_FLOW(n)", 3},
    {"DTR_CTRL(", 4, F::Port, "DTR_CTRL(n)", 4},
    {"DSR_CTRL(", 5, F::Port, "DSR_CTRL(n)", 5},
    {"XOUT_CTRL(", 6, F::Port, "XOUT_CTRL(n)", 6},
    {"XIN_CTRL(", 7, F::Port, "XIN_CTRL(n)", 7},
    {"RTS_CTRL(", 8, F::Port, "RTS_CTRL(n)", 8},
    {"DATA_BIT(", 9, F::Port, "DATA_BIT(bits)", 9},
    {"PARITY(", 10, F::Port, "PARITY(N|O|E|M)", 10},
    {"STOP_BIT(", 11, F::Port, "STOP_BIT(1|M|2)", 11},
    {"XON_CHAR(", 12, F::Port, "XON_CHAR(\"hh\")", 12},
    {"XOFF_CHAR(", 13, F::Port, "XOFF_CHAR(\"hh\")", 13},
    {"OPEN", 14, F::Port, "OPEN", 14},
    {"CLOSE", 15, F::Port, "CLOSE", 15},
    {"DTR_ON", 16, F::Port, "DTR_ON", 16},
    {"DTR_OFF", 17, F::Port, "DTR_OFF", 17},
    {"RTS_ON", 18, F::Port, "RTS_ON", 18},
    {"RTS_OFF", 19, F::Port, "RTS_OFF", 19},
    {"ERR_CLR", 20, F::Port, "ERR_CLR", 20},
    {"COMMERR_CLR", 21, F::Port, "COMMERR_CLR", 21},
    // Flow, base 100
    {"*", 101, F::Flow, "* comment", 101},
    {"%", 102, F::Flow, "% log text", 102},
    {":", 103, F::Flow, ":label", 103},
    {"END", 104, F::Flow, "END", 104},
    {"GOTO(", 105, F::Flow, "GOTO(\"label\")", 105},
    {"CALL(", 106, F::Flow, "CALL(\"label\")", 106},
    {"RET", 107, F::Flow, "RET", 107},
    {"LOOP(", 108, F::Flow, "LOOP(count)", 108},
    {"LOOP_END", 109, F::Flow, "LOOP_END", 109},
    {"LOOP_STOP", 110, F::Flow, "LOOP_STOP", 110},
    {"STACK_CLR", 111, F::Flow, "STACK_CLR", 111},
    {"EXEC(", 112, F::Flow, "EXEC(\"command line\")", 112},
    {"DELFILE(", 113, F::Flow, "DELFILE(\"file\")", 113},
    {"MBOX_YN(", 114, F::Flow, "MBOX_YN(\"text\")", 114},
    {"MBOX(", 115, F::Flow, "MBOX(\"text\")", 115},
    {"SPEED_ON", 116, F::Flow, "SPEED_ON", 116},
    {"SPEED_OFF", 117, F::Flow, "SPEED_OFF", 117},
    // Interrupt, base 200
    {"INT_RV(", 200, F::Interrupt, "INT_RV(\"label\")", 200},
    {"INT_B1(", 201, F::Interrupt, "INT_B1(\"label\")", 201},
    {"INT_B2(", 202, F::Interrupt, "INT_B2(\"label\")", 202},
    {"INT_B3(", 203, F::Interrupt, "INT_B3(\"label\")", 203},
    {"INT_B4(", 204, F::Interrupt, "INT_B4(\"label\")", 204},
    {"INT_B5(", 205, F::Interrupt, "INT_B5(\"label\")", 205},
    {"INT_B6(", 206, F::Interrupt, "INT_B6(\"label\")", 206},
    {"INT_B7(", 207, F::Interrupt, "INT_B7(\"label\")", 207},
    {"INT_B8(", 208, F::Interrupt, "INT_B8(\"label\")", 208},
    {"INT_B9(", 209, F::Interrupt, "INT_B9(\"label\")", 209},
    {"INT_COMMERR(", 210, F::Interrupt, "INT_COMMERR(\"label\")", 210},
    {"INT_T1(", 211, F::Interrupt, "INT_T1(seconds, \"label\")", 211},
    {"INT_T2(", 212, F::Interrupt, "INT_T2(seconds, \"label\")", 212},
    {"INT_T3(", 213, F::Interrupt, "INT_T3(seconds, \"label\")", 213},
    {"INT_T4(", 214, F::Interrupt, "INT_T4(seconds, \"label\")", 214},
    {"INT_T5(", 215, F::Interrupt, "INT_T5(seconds, \"label\")", 215},
    {"INT_T6(", 216, F::Interrupt, "INT_T6(seconds, \"label\")", 216},
    {"INT_T7(", 217, F::Interrupt, "INT_T7(seconds, \"label\")", 217},
    {"INT_T8(", 218, F::Interrupt, "INT_T8(seconds, \"label\")", 218},
    {"INT_T9(", 219, F::Interrupt, "INT_T9(seconds, \"label\")", 219},
    {"SLEEP(", 220, F::Interrupt, "SLEEP(seconds)", 220},
    // CtrlChar, base 300
    {"STX_CHAR(", 300, F::CtrlChar, "STX_CHAR(\"hh\")", 300},
    {"ETB_CHAR(", 301, F::CtrlChar, "ETB_CHAR(\"hh\")", 301},
    {"ETX_CHAR(", 302, F::CtrlChar, "ETX_CHAR(\"hh\")", 302},
    {"EOT_CHAR(", 303, F::CtrlChar, "EOT_CHAR(\"hh\")", 303},
    {"ENQ_CHAR(", 304, F::CtrlChar, "ENQ_CHAR(\"hh\")", 304},
    {"ACK_CHAR(", 305, F::CtrlChar, "ACK_CHAR(\"hh\")", 305},
    {"NAK_CHAR(", 306, F::CtrlChar, "NAK_CHAR(\"hh\")", 306},
    // Bcc, base 400
    {"RBCC1", 400, F::Bcc, "RBCC1", 400},
    {"RBCC2", 401, F::Bcc, "RBCC2", 401},
    {"SBCC1", 402, F::Bcc, "SBCC1", 402},
    {"SBCC2", 403, F::Bcc, "SBCC2", 403},
    {"RBCC+~", 404, F::Bcc, "RBCC+~", 404},
    {"RBCC+", 405, F::Bcc, "RBCC+", 405},
    {"RBCC^~", 406, F::Bcc, "RBCC^~", 406},
    {"RBCC^", 407, F::Bcc, "RBCC^", 407},
    {"SBCC+~", 408, F::Bcc, "SBCC+~", 408},
    {"SBCC+", 409, F::Bcc, "SBCC+", 409},
    {"SBCC^~", 410, F::Bcc, "SBCC^~", 410},
    {"SBCC^", 411, F::Bcc, "SBCC^", 411},
    // TimeBuffer, base 500
    {"TIME_OUT(", 500, F::TimeBuffer, "TIME_OUT(seconds)", 500},
    {"RBUFF_CLR(", 501, F::TimeBuffer, "RBUFF_CLR(0|1|9)", 501},
    {"RBUFF_FILE(", 502, F::TimeBuffer, "RBUFF_FILE(\"file\")", 502},
    {"SBUFF_CLR(", 503, F::TimeBuffer, "SBUFF_CLR(0|1|9)", 503},
    {"SBUFF_FILE(", 504, F::TimeBuffer, "SBUFF_FILE(\"file\")", 504},
    // Receive, base 600
    {"RECETF(", 600, F::Receive, "RECETF(seconds, \"file\")", 600},
    {"RECEXF(", 601, F::Receive, "RECEXF(\"hex\", \"file\")", 601},
    {"RECESF(", 602, F::Receive, "RECESF(\"string\", \"file\")", 602},
    {"RECEZF(", 603, F::Receive, "RECEZF(count, \"file\")", 603},
    {"RECEF_STX(", 604, F::Receive, "RECEF_STX(\"file\")", 604},
    {"RECEF_ETB(", 605, F::Receive, "RECEF_ETB(\"file\")", 605},
    {"RECEF_ETX(", 606, F::Receive, "RECEF_ETX(\"file\")", 606},
    {"RECEF_EOT(", 607, F::Receive, "RECEF_EOT(\"file\")", 607},
    {"RECEF_ENQ(", 608, F::Receive, "RECEF_ENQ(\"file\")", 608},
    {"RECEF_ACK(", 609, F::Receive, "RECEF_ACK(\"file\")", 609},
    {"RECEF_NAK(", 610, F::Receive, "RECEF_NAK(\"file\")", 610},
    {"RECET(", 611, F::Receive, "RECET(seconds)", 611},
    {"RECEX(", 612, F::Receive, "RECEX(\"hex\")", 612},
    {"RECES(", 613, F::Receive, "RECES(\"string\")", 613},
    {"RECEZ(", 614, F::Receive, "RECEZ(count)", 614},
    {"RECE_STX", 615, F::Receive, "RECE_STX", 615},
    {"RECE_ETB", 616, F::Receive, "RECE_ETB", 616},
    {"RECE_ETX", 617, F::Receive, "RECE_ETX", 617},
    {"RECE_EOT", 618, F::Receive, "RECE_EOT", 618},
    {"RECE_ENQ", 619, F::Receive, "RECE_ENQ", 619},
    {"RECE_ACK", 620, F::Receive, "RECE_ACK", 620},
    {"RECE_NAK", 621, F::Receive, "RECE_NAK", 621},
    {"RECEF_CTRL(", 622, F::Receive, "RECEF_CTRL(\"c1\", \"c2\", \"c3\", \"c4\", \"c5\", \"file\")",
     622},
    {"RECE_CTRL(", 623, F::Receive, "RECE_CTRL(\"c1\", \"c2\", \"c3\", \"c4\", \"c5\")", 623},
    // Send, base 700
    {"SENDF(", 700, F::Send, "SENDF(\"file\", start, count)", 700},
    {"SENDS(", 701, F::Send, "SENDS(\"string\")", 701},
    {"SENDX(", 702, F::Send, "SENDX(\"hex\")", 702},
    {"SENDR(", 703, F::Send, "SENDR(start, count)", 703},
    {"SEND_STX", 704, F::Send, "SEND_STX", 704},
    {"SEND_ETB", 705, F::Send, "SEND_ETB", 705},
    {"SEND_ETX", 706, F::Send, "SEND_ETX", 706},
    {"SEND_EOT", 707, F::Send, "SEND_EOT", 707},
    {"SEND_ENQ", 708, F::Send, "SEND_ENQ", 708},
    {"SEND_ACK", 709, F::Send, "SEND_ACK", 709},
    {"SEND_NAK", 710, F::Send, "SEND_NAK", 710},
    {"SEND_BCC", 711, F::Send, "SEND_BCC", 711},
    // Condition, base 800
    {"IF_RECES(", 800, F::Condition, "IF_RECES(pos, \"string\", \"A\", \"B\")", 800},
    {"IF_RECEX(", 801, F::Condition, "IF_RECEX(pos, \"hex\", \"A\", \"B\")", 801},
    {"IF_RECEZ(", 802, F::Condition, "IF_RECEZ(count, \"A\", \"B\")", 802},
    {"IF_RECEBZ(", 803, F::Condition, "IF_RECEBZ(count, \"A\", \"B\")", 803},
    {"IF_BCC(", 804, F::Condition, "IF_BCC(\"A\", \"B\")", 804},
    {"IF_STX(", 805, F::Condition, "IF_STX(pos, \"A\", \"B\")", 805},
    {"IF_ETB(", 806, F::Condition, "IF_ETB(pos, \"A\", \"B\")", 806},
    {"IF_ETX(", 807, F::Condition, "IF_ETX(pos, \"A\", \"B\")", 807},
    {"IF_EOT(", 808, F::Condition, "IF_EOT(pos, \"A\", \"B\")", 808},
    {"IF_ENQ(", 809, F::Condition, "IF_ENQ(pos, \"A\", \"B\")", 809},
    {"IF_ACK(", 810, F::Condition, "IF_ACK(pos, \"A\", \"B\")", 810},
    {"IF_NAK(", 811, F::Condition, "IF_NAK(pos, \"A\", \"B\")", 811},
    {"IF_CTS(", 812, F::Condition, "IF_CTS(\"A\", \"B\")", 812},
    {"IF_DSR(", 813, F::Condition, "IF_DSR(\"A\", \"B\")", 813},
    {"IF_RING(", 814, F::Condition, "IF_RING(\"A\", \"B\")", 814},
    {"IF_RLSD(", 815, F::Condition, "IF_RLSD(\"A\", \"B\")", 815},
    {"IF_FILES(", 816, F::Condition, "IF_FILES(\"file\", pos, \"string\", \"A\", \"B\")", 816},
    {"IF_FILEX(", 817, F::Condition, "IF_FILEX(\"file\", pos, \"hex\", \"A\", \"B\")", 817},
    {"IF_FILEZ(", 818, F::Condition, "IF_FILEZ(\"file\", count, \"A\", \"B\")", 818},
    {"IF_FILE(", 819, F::Condition, "IF_FILE(\"file\", \"A\", \"B\")", 819},
    {"IF_MBOX(", 820, F::Condition, "IF_MBOX(\"A\", \"B\")", 820},
    {"IF_ERR(", 821, F::Condition, "IF_ERR(\"A\", \"B\")", 821},
    {"IF_COMMERR(", 822, F::Condition, "IF_COMMERR(\"A\", \"B\")", 822},
    {"IF_LOOP(", 823, F::Condition, "IF_LOOP(count, \"A\", \"B\")", 823},
    // Window, base 900
    {"WIN_SEQ(", 900, F::Window, "WIN_SEQ(DSP|NON|ICO|NOR|MAX)", 900},
    {"WIN_LOG(", 901, F::Window, "WIN_LOG(DSP|NON|ICO|NOR|MAX|CLS)", 901},
    {"WIN_SND(", 902, F::Window, "WIN_SND(DSP|NON|ICO|NOR|MAX|CLS)", 902},
    {"WIN_RCV(", 903, F::Window, "WIN_RCV(DSP|NON|ICO|NOR|MAX|CLS)", 903},
    {"WIN_COM(", 904, F::Window, "WIN_COM(ICO|NOR)", 904},
    {"WIN_CASCADE", 905, F::Window, "WIN_CASCADE", 905},
    {"WIN_TILE", 906, F::Window, "WIN_TILE", 906},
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
        entries.push_back({WithoutParen(s.keyword), s.helpContext});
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
