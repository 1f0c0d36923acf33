// The statement table and the keyword-help table derived from it.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "seq/ArgSyntax.h"
#include "seq/Opcodes.h"
#include "seq/StatementTable.h"

namespace pelnor {
namespace {

// Pins the statement table and the help table against each other and against fixed lists. Opcodes
// come from a family's base plus the position in it, keyword lookup takes the first match in table
// order, and the help table maps a line's leading keyword to an opcode or to a topic for a whole
// group. Because position and order carry meaning in both tables, moving or inserting a row
// changes results, and these tests are where that shows.
TEST(StatementTable, OpcodesFollowFamilyBaseAndPosition) {
    std::set<int> opcodes;
    std::set<std::string_view> keywords;
    for (int f = 0; f < kFamilyCount; ++f) {
        Family family = static_cast<Family>(f);
        auto statements = FamilyStatements(family);
        ASSERT_FALSE(statements.empty());
        int first = family == Family::Flow ? 1 : 0;  // 100 is the empty line
        for (size_t i = 0; i < statements.size(); ++i) {
            const StatementInfo& s = statements[i];
            EXPECT_EQ(s.family, family);
            EXPECT_EQ(s.opcode, FamilyBase(family) + first + static_cast<int>(i)) << s.keyword;
            EXPECT_EQ(s.HelpContext(), s.opcode);
            // Compares addresses: the lookup must return the table's own entry, not a copy of it.
            EXPECT_EQ(FindStatement(s.opcode), &s);
            // The keyword's last character is dropped first, so "PORT(" asks only that the syntax
            // text start with "PORT". For a one-character keyword such as "*" nothing is left and
            // the check holds for whatever the syntax says.
            EXPECT_TRUE(s.syntax.starts_with(s.keyword.substr(0, s.keyword.size() - 1)))
                << s.syntax;
            // insert reports false for a value already present. Both sets live outside the family
            // loop, so opcodes and keywords must be unique over the whole table, not just within a
            // family.
            EXPECT_TRUE(opcodes.insert(s.opcode).second);
            EXPECT_TRUE(keywords.insert(s.keyword).second);
        }
    }
    // The families together must cover the table: a statement belonging to none of them would
    // leave this count short.
    EXPECT_EQ(opcodes.size(), Statements().size());
    EXPECT_EQ(FindStatement(op::EMPTY), nullptr);
    EXPECT_EQ(FindStatement(-1), nullptr);
    EXPECT_EQ(FindStatement(5000), nullptr);
}

TEST(StatementTable, KeywordsAgreeWithTheNamedOpcodes) {
    // Opcodes follow from position, so a row inserted in the middle of a family shifts the ones
    // after it. The named constants do not move with them, and these pairs, many from late in
    // their family, would then disagree.
    const std::pair<std::string_view, int> named[] = {
        {"PORT(", op::PORT},
        {"COMMERR_CLR", op::COMMERR_CLR},
        {"*", op::COMMENT},
        {":", op::LABEL},
        {"SPEED_OFF", op::SPEED_OFF},
        {"INT_T9(", op::INT_T9},
        {"SLEEP(", op::SLEEP},
        {"NAK_CHAR(", op::NAK_CHAR},
        {"RBCC+~", op::RBCC_SUM_FOLD},
        {"SBCC^", op::SBCC_XOR},
        {"SBUFF_FILE(", op::SBUFF_FILE},
        {"RECEF_NAK(", op::RECEF_NAK},
        {"RECE_CTRL(", op::RECE_CTRL},
        {"SEND_BCC", op::SEND_BCC},
        {"IF_LOOP(", op::IF_LOOP},
        {"WIN_TILE", op::WIN_TILE},
    };
    for (auto [keyword, opcode] : named) {
        // Stops the test on a null result, which the next line would dereference.
        ASSERT_NE(FindStatement(opcode), nullptr) << keyword;
        EXPECT_EQ(FindStatement(opcode)->keyword, keyword);
    }
}

TEST(StatementTable, FamilyLookupTakesTheFirstKeywordInTableOrder) {
    // Matching ignores case and needs only the start of the line. "RBCC+~" has to stand before
    // "RBCC+" in the table, or the shorter keyword would take its lines; with a space before the
    // tilde only the shorter one fits. "ENDX" still matches END, while LOOP is not found when the
    // Port family is asked.
    EXPECT_EQ(MatchFamilyKeyword(Family::Bcc, "rbcc+~")->opcode, op::RBCC_SUM_FOLD);
    EXPECT_EQ(MatchFamilyKeyword(Family::Bcc, "RBCC+ ~")->opcode, op::RBCC_SUM);
    EXPECT_EQ(MatchFamilyKeyword(Family::Flow, "loop_end")->opcode, op::LOOP_END);
    EXPECT_EQ(MatchFamilyKeyword(Family::Flow, "ENDX")->opcode, op::END);
    EXPECT_EQ(MatchFamilyKeyword(Family::Port, "LOOP(1)"), nullptr);
    EXPECT_EQ(MatchFamilyKeyword(Family::Flow, ""), nullptr);
    // Whatever the first byte, the lookup agrees with walking the table.
    for (const StatementInfo& s : Statements()) {
        // Keywords that already end in a parenthesis get a second one, as in "PORT((1)"; the line
        // still begins with the keyword, which is what matching looks at.
        std::string line = std::string(s.keyword) + "(1)";
        for (int f = 0; f < kFamilyCount; ++f) {
            // Stays null when no keyword of the family matches, so each line is also checked
            // against the families that must reject it.
            const StatementInfo* walked = nullptr;
            for (const StatementInfo& t : FamilyStatements(static_cast<Family>(f)))
                if (MatchKeyword(line, t.keyword) == 0) {
                    walked = &t;
                    break;
                }
            EXPECT_EQ(MatchFamilyKeyword(static_cast<Family>(f), line), walked) << line;
        }
    }
}

// One expected row: the keyword without its opening parenthesis, and the help topic, which is the
// statement's opcode or, for a bare group word, a number of its own such as 12000 for INT.
struct HelpEntry {
    std::string_view keyword;
    int context;
};

// The order is part of the expectation, since the first match wins. A longer keyword stands before
// any keyword it begins with: LOOP_END before LOOP, RECETF before RECET, IF_FILES before IF_FILE.
// The group words INT, BCC, RECE, SEND, IF and WIN follow their specific statements, as they would
// otherwise take those lines.
constexpr HelpEntry kExpectedHelp[] = {
    {"PORT", 0},        {"BAUD", 1},          {"CTS_FLOW", 2},      {"DSR_FLOW", 3},
    {"DTR_CTRL", 4},    {"DSR_CTRL", 5},      {"XOUT_CTRL", 6},     {"XIN_CTRL", 7},
    {"RTS_CTRL", 8},    {"DATA_BIT", 9},      {"PARITY", 10},       {"STOP_BIT", 11},
    {"XON_CHAR", 12},   {"XOFF_CHAR", 13},    {"OPEN", 14},         {"CLOSE", 15},
    {"DTR_ON", 16},     {"DTR_OFF", 17},      {"RTS_ON", 18},       {"RTS_OFF", 19},
    {"ERR_CLR", 20},    {"COMMERR_CLR", 21},  {"*", 101},           {"%", 102},
    {":", 103},         {"END", 104},         {"GOTO", 105},        {"CALL", 106},
    {"RET", 107},       {"LOOP_END", 109},    {"LOOP_STOP", 110},   {"LOOP", 108},
    {"STACK_CLR", 111}, {"EXEC", 112},        {"DELFILE", 113},     {"MBOX_YN", 114},
    {"MBOX", 115},      {"SPEED_ON", 116},    {"SPEED_OFF", 117},   {"INT_RV", 200},
    {"INT_B1", 201},    {"INT_B2", 202},      {"INT_B3", 203},      {"INT_B4", 204},
    {"INT_B5", 205},    {"INT_B6", 206},      {"INT_B7", 207},      {"INT_B8", 208},
    {"INT_B9", 209},    {"INT_COMMERR", 210}, {"INT_T1", 211},      {"INT_T2", 212},
    {"INT_T3", 213},    {"INT_T4", 214},      {"INT_T5", 215},      {"INT_T6", 216},
    {"INT_T7", 217},    {"INT_T8", 218},      {"INT_T9", 219},      {"INT", 12000},
    {"SLEEP", 220},     {"STX_CHAR", 300},    {"ETB_CHAR", 301},    {"ETX_CHAR", 302},
    {"EOT_CHAR", 303},  {"ENQ_CHAR", 304},    {"ACK_CHAR", 305},    {"NAK_CHAR", 306},
    {"RBCC1", 400},     {"RBCC2", 401},       {"SBCC1", 402},       {"SBCC2", 403},
    {"RBCC+~", 404},    {"RBCC+", 405},       {"RBCC^~", 406},      {"RBCC^", 407},
    {"SBCC+~", 408},    {"SBCC+", 409},       {"SBCC^~", 410},      {"SBCC^", 411},
    {"BCC", 14000},     {"TIME_OUT", 500},    {"RBUFF_CLR", 501},   {"RBUFF_FILE", 502},
    {"SBUFF_CLR", 503}, {"SBUFF_FILE", 504},  {"RECEF_CTRL", 622},  {"RECE_CTRL", 623},
    {"RECETF", 600},    {"RECEXF", 601},      {"RECESF", 602},      {"RECEZF", 603},
    {"RECEF_STX", 604}, {"RECEF_ETB", 605},   {"RECEF_ETX", 606},   {"RECEF_EOT", 607},
    {"RECEF_ENQ", 608}, {"RECEF_ACK", 609},   {"RECEF_NAK", 610},   {"RECET", 611},
    {"RECEX", 612},     {"RECES", 613},       {"RECEZ", 614},       {"RECE_STX", 615},
    {"RECE_ETB", 616},  {"RECE_ETX", 617},    {"RECE_EOT", 618},    {"RECE_ENQ", 619},
    {"RECE_ACK", 620},  {"RECE_NAK", 621},    {"RECE", 16000},      {"SENDF", 700},
    {"SENDS", 701},     {"SENDX", 702},       {"SENDR", 703},       {"SEND_STX", 704},
    {"SEND_ETB", 705},  {"SEND_ETX", 706},    {"SEND_EOT", 707},    {"SEND_ENQ", 708},
    {"SEND_ACK", 709},  {"SEND_NAK", 710},    {"SEND_BCC", 711},    {"SEND", 17000},
    {"IF_RECES", 800},  {"IF_RECEX", 801},    {"IF_RECEZ", 802},    {"IF_RECEBZ", 803},
    {"IF_BCC", 804},    {"IF_STX", 805},      {"IF_ETB", 806},      {"IF_ETX", 807},
    {"IF_EOT", 808},    {"IF_ENQ", 809},      {"IF_ACK", 810},      {"IF_NAK", 811},
    {"IF_CTS", 812},    {"IF_DSR", 813},      {"IF_RING", 814},     {"IF_RLSD", 815},
    {"IF_FILES", 816},  {"IF_FILEX", 817},    {"IF_FILEZ", 818},    {"IF_FILE", 819},
    {"IF_MBOX", 820},   {"IF_ERR", 821},      {"IF_COMMERR", 822},  {"IF_LOOP", 823},
    {"IF", 18000},      {"WIN_SEQ", 900},     {"WIN_LOG", 901},     {"WIN_SND", 902},
    {"WIN_RCV", 903},   {"WIN_COM", 904},     {"WIN_CASCADE", 905}, {"WIN_TILE", 906},
    {"WIN", 19000}};

TEST(HelpKeywordTable, HoldsEveryEntryInTestingOrder) {
    auto table = HelpKeywordTable();
    // The loop below indexes both tables by one counter, so unequal sizes must end the test here.
    ASSERT_EQ(table.size(), std::size(kExpectedHelp));
    for (size_t i = 0; i < table.size(); ++i) {
        EXPECT_EQ(table[i].keyword, kExpectedHelp[i].keyword) << "entry " << i;
        EXPECT_EQ(table[i].context, kExpectedHelp[i].context) << "entry " << i;
    }
}

TEST(HelpKeywordTable, FirstMatchingKeywordGivesTheTopic) {
    // "SENDZ" fits no specific send statement and falls through to SEND, 17000; "INT_X" likewise
    // reaches INT, 12000. A line that starts with no keyword, or is empty, gives -1.
    const std::pair<std::string_view, int> cases[] = {
        {"send_stx", 704},    {"LOOP_END", 109},
        {"LOOP(3)", 108},     {"SENDZ", 17000},
        {"MBOX(\"a\")", 115}, {"IF_FILE(\"f\",\"\",\"A\")", 819},
        {"INT_X", 12000},     {"RECETF(1,\"f\")", 600},
        {"RECET(1)", 611},    {"* note", 101},
        {";x", -1},           {"", -1},
    };
    for (auto [line, context] : cases) EXPECT_EQ(HelpContextOfLine(line), context) << line;
}

}  // namespace
}  // namespace pelnor
