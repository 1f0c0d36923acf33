// The argument splitter and the keyword and blank helpers it is built from.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "seq/ArgSyntax.h"

namespace pelnor {
namespace {

// Input and expected result, shared by the TrimBlank and TrimQuoted tests.
struct TrimCase {
    std::string in, out;
};

TEST(TrimBlank, RemovesSpacesTabsAndFullWidthSpacesAtBothEnds) {
    // Blanks at the end cannot be found by looking at the last two bytes alone, as 0x81 0x40 may
    // also be a second byte followed by '@'. Characters have to be told apart from the front: in
    // 0x81 0x81 0x40 the first byte takes the second, and '@' is left. Lead bytes are 0x81 to 0x9F
    // and 0xE0 to 0xFC.
    const TrimCase cases[] = {
        {"", ""},
        {" \t ", ""},
        {"  OPEN  ", "OPEN"},
        {"\tA B\t", "A B"},
        {"\x81\x40\x81\x40SEND_STX\x81\x40", "SEND_STX"},
        {" \x81\x40 x \x81\x40 ", "x"},
        // 0x88 0x81 is one character, followed by '@': not a full-width space.
        {"\x88\x81\x40", "\x88\x81\x40"},
        {"\x88\x81\x40 ", "\x88\x81\x40"},
        // A full-width character whose second byte is 0x40 is no blank either.
        {"\x82\x40", "\x82\x40"},
        // The ends of both lead-byte ranges take the next byte with them; the
        // bytes just outside them stand alone, so 0x81 0x40 after them is a blank.
        {"\x81\x81\x40", "\x81\x81\x40"},
        {"\x9F\x81\x40", "\x9F\x81\x40"},
        {"\xE0\x81\x40", "\xE0\x81\x40"},
        {"\xFC\x81\x40", "\xFC\x81\x40"},
        {"\x80\x81\x40", "\x80"},
        {"\xA0\x81\x40", "\xA0"},
        {"\xDF\x81\x40", "\xDF"},
        {"\xFD\x81\x40", "\xFD"},
        // A 0x5C second byte before trailing blanks.
        {"\x81\x40\x81\x5C\x81\x40", "\x81\x5C"},
        {" \x9F\x5C ", "\x9F\x5C"},
        {"\t\xE0\x5C\x81\x40", "\xE0\x5C"},
        {"\xFC\x5C\t", "\xFC\x5C"},
    };
    for (const TrimCase& c : cases) {
        // TrimBlank works in place and so gets a copy; TrimBlankView is given the untouched input
        // and must come to the same result.
        std::string s = c.in;
        TrimBlank(s);
        EXPECT_EQ(s, c.out) << "input [" << c.in << "]";
        EXPECT_EQ(TrimBlankView(c.in), c.out) << "input [" << c.in << "]";
    }
}

// Zero means a match, as with strcmp. MatchKeyword compares only the length of the keyword, so
// "ENDX" matches "END", while a line shorter than the keyword does not match.
TEST(Keywords, MatchIgnoresAsciiCaseOfTheLineOnly) {
    EXPECT_EQ(MatchKeyword("send_stx", "SEND_STX"), 0);
    // The parenthesis is part of the keyword. That tells LOOP( from LOOP_END, and it makes a blank
    // before the parenthesis a mismatch.
    EXPECT_EQ(MatchKeyword("Loop(3)", "LOOP("), 0);
    EXPECT_NE(MatchKeyword("LOOP_END", "LOOP("), 0);
    EXPECT_NE(MatchKeyword("GOTO (\"A\")", "GOTO("), 0);
    EXPECT_NE(MatchKeyword("SEN", "SEND_STX"), 0);
    EXPECT_EQ(MatchKeyword("ENDX", "END"), 0);

    // EqualKeyword needs the same length as well, so neither a longer nor a shorter word passes.
    EXPECT_EQ(EqualKeyword("end", "END"), 0);
    EXPECT_NE(EqualKeyword("ENDX", "END"), 0);
    EXPECT_NE(EqualKeyword("EN", "END"), 0);
    EXPECT_EQ(EqualKeyword("m", "M"), 0);
}

// The count is what ParseArgs returns, with -1 for a malformed list. The args are the slot
// contents after splitting: quotes stay, escapes are resolved.
struct SplitCase {
    const char* name;
    std::string line;
    int count;
    std::vector<std::string> args;  // the counted slots
};

void PrintTo(const SplitCase& c, std::ostream* os) {
    *os << c.name;
}

class ParseArgsTest : public testing::TestWithParam<SplitCase> {};

TEST_P(ParseArgsTest, SplitsAsExpected) {
    const SplitCase& c = GetParam();
    ArgSlots slots;
    // With 'x' in every byte, a slot that ParseArgs leaves alone cannot pass for an empty string.
    std::memset(&slots, 'x', sizeof slots);  // every slot must be cleared
    ASSERT_EQ(ParseArgs(c.line, slots), c.count) << c.line;
    if (c.count < 0) return;  // the slots of a malformed list mean nothing
    // Goes over all slots, not just the counted ones: for X(a,) slot 0 must hold "a" and the
    // others must be empty.
    for (int i = 0; i < kMaxArgs; ++i) {
        std::string expected = i < static_cast<int>(c.args.size()) ? c.args[i] : "";
        EXPECT_EQ(std::string(slots.szArg[i]), expected) << c.line << " slot " << i;
    }
}

// Outside quotes blanks vanish even within an argument, so X(1 2) gives "12"; inside quotes
// blanks, commas and parentheses are data. A trailing comma is accepted, even after the tenth
// argument, but an empty argument before another one is not. Backslashes are doubled for C++:
// "\\r\\n" reaches ParseArgs as four characters and comes out as two bytes. Where a literal is
// split before a letter such as 'a', the split keeps the hex escape from taking that letter as
// another digit.
INSTANTIATE_TEST_SUITE_P(
    Lists, ParseArgsTest,
    testing::Values(
        SplitCase{"NoList", "OPEN", 0, {}}, SplitCase{"EmptyList", "OPEN()", 0, {}},
        SplitCase{"BlanksOnlyList", "X( \t )", 0, {}},
        SplitCase{"BlanksAroundTheList", "  PORT( 2 )  ", 1, {"2"}},
        SplitCase{"BlanksInsideAnArgumentGo", "X(1 2)", 1, {"12"}},
        SplitCase{"ThreeArguments", "X(a,b , c)", 3, {"a", "b", "c"}},
        SplitCase{"TrailingCommaEndsTheList", "X(a,)", 1, {"a"}},
        SplitCase{"CommaInsideQuotes", "X(\"a,b\")", 1, {"\"a,b\""}},
        SplitCase{"BlanksInsideQuotesKept", "X(\" a \")", 1, {"\" a \""}},
        SplitCase{"EmptyQuotedArgument", "X(\"\", \"x\")", 2, {"\"\"", "\"x\""}},
        SplitCase{"ParenthesisInsideQuotes", "X(\"a)b\")", 1, {"\"a)b\""}},
        SplitCase{"CrLfEscapes", "X(\"A\\r\\n\")", 1, {"\"A\r\n\""}},
        SplitCase{
            "EveryOtherEscape", "X(\"\\a\\b\\f\\t\\v\\'\\?\\\\\")", 1, {"\"\a\b\f\t\v'?\\\""}},
        SplitCase{"EscapedQuote", "X(\"\\\"\")", 1, {"\"\"\""}},
        // Full-width blanks outside quotes are trimmed from each argument.
        SplitCase{"FullWidthBlanksTrimmed",
                  "X(\x81\x40"
                  "a\x81\x40)",
                  1,
                  {"a"}},
        // 0x95 0x5C is one character; its second byte is no backslash.
        SplitCase{"TrailBackslashInQuotes", "X(\"\x95\x5C\")", 1, {"\"\x95\x5C\""}},
        SplitCase{"TrailBackslashBare", "X(\x95\x5C)", 1, {"\x95\x5C"}},
        SplitCase{"TrailBackslashBeforeN", "X(\"\x95\x5Cn\")", 1, {"\"\x95\x5Cn\""}},
        // The same at the ends of both lead-byte ranges.
        SplitCase{"TrailBackslashLowestLead", "X(\"\x81\x5C\")", 1, {"\"\x81\x5C\""}},
        SplitCase{"TrailBackslashEndOfFirstLeadRange", "X(\"\x9F\x5C\")", 1, {"\"\x9F\x5C\""}},
        SplitCase{"TrailBackslashSecondLeadRange",
                  "X(\"\xE0\x5C\",\xE0\x5C)",
                  2,
                  {"\"\xE0\x5C\"", "\xE0\x5C"}},
        SplitCase{"TrailBackslashHighestLead",
                  "X(\xFC\x5C,\"\xFC\x5C\")",
                  2,
                  {"\xFC\x5C", "\"\xFC\x5C\""}},
        SplitCase{"TenArguments",
                  "X(1,2,3,4,5,6,7,8,9,10)",
                  10,
                  {"1", "2", "3", "4", "5", "6", "7", "8", "9", "10"}},
        SplitCase{"TenArgumentsTrailingComma",
                  "X(1,2,3,4,5,6,7,8,9,10,)",
                  10,
                  {"1", "2", "3", "4", "5", "6", "7", "8", "9", "10"}},
        // Malformed lists.
        SplitCase{"EmptyArgumentBetweenCommas", "X(a,,b)", -1, {}},
        SplitCase{"LeadingComma", "X(,a)", -1, {}},
        SplitCase{"NoClosingParenthesis", "X(a", -1, {}},
        SplitCase{"TextAfterTheList", "X(a) b", -1, {}},
        SplitCase{"StarAfterTheList", "X(a)*", -1, {}},
        SplitCase{"ParenthesesReversed", "X)(", -1, {}},
        SplitCase{"UnclosedQuote", "X(\"abc)", -1, {}},
        SplitCase{"UnknownEscape", "X(\"a\\q\")", -1, {}},
        SplitCase{"BackslashOutsideQuotes", "X(a\\b)", -1, {}},
        SplitCase{"EscapedClosingQuote", "X(\"a\\)", -1, {}},
        SplitCase{"TextAfterAQuote", "X(\"a\"b)", -1, {}},
        SplitCase{"TwoQuotedStringsTogether", "X(\"a\"\"b\")", -1, {}},
        // Just outside the lead-byte ranges 0x5C is a backslash: it escapes the quote.
        SplitCase{"BackslashAfter0x80", "X(\"\x80\x5C\")", -1, {}},
        SplitCase{"BackslashAfter0xA0", "X(\"\xA0\x5C\")", -1, {}},
        SplitCase{"BackslashAfter0xDF", "X(\"\xDF\x5C\")", -1, {}},
        SplitCase{"BackslashAfter0xFD", "X(\"\xFD\x5C\")", -1, {}},
        SplitCase{"ElevenArguments", "X(1,2,3,4,5,6,7,8,9,10,11)", -1, {}},
        SplitCase{"ElevenQuotedArguments",
                  "X(\"1\",\"2\",\"3\",\"4\",\"5\",\"6\",\"7\",\"8\",\"9\",\"10\",\"11\")",
                  -1,
                  {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ParseArgs, RefusesAnArgumentTooLongForItsSlot) {
    ArgSlots slots;
    // The quotes take room in the slot too: 253 + 2 = 255 bytes, and the terminating zero makes
    // 256. One more letter makes the whole list malformed; the argument is not cut to fit.
    std::string fits = "X(\"" + std::string(253, 'a') + "\")";  // 255 bytes with quotes
    EXPECT_EQ(ParseArgs(fits, slots), 1);
    EXPECT_EQ(std::strlen(slots.szArg[0]), 255u);
    std::string tooLong = "X(\"" + std::string(254, 'a') + "\")";
    EXPECT_EQ(ParseArgs(tooLong, slots), -1);
}

// The quotes themselves stay, so a string of blanks becomes two quotes with nothing between them.
// Text without quotes keeps its trailing blank.
TEST(TrimQuoted, TrimsBlanksInsideTheQuotesOnly) {
    const TrimCase cases[] = {
        {"\" 11 \"", "\"11\""},
        {"\"   \"", "\"\""},
        {"\"\"", "\"\""},
        {"\"\x81\x40"
         "A\x81\x40\"",
         "\"A\""},
        {"abc ", "abc "},
        {"", ""},
    };
    for (const TrimCase& c : cases) {
        // TrimQuoted shortens the text where it stands, so it needs a writable array, here of the
        // size of an argument slot.
        char slot[kArgSlotSize];
        std::strcpy(slot, c.in.c_str());
        TrimQuoted(slot);
        EXPECT_EQ(std::string(slot), c.out) << c.in;
    }
}

// The first digit counts sixteen: "7E" is 7 * 16 + 14 = 126. Failure is -1, which lies outside 0
// to 255 and cannot be mistaken for a byte. Both digits are checked, and a string with fewer than
// two is refused, not read as a smaller number.
TEST(HexByte, ReadsTwoDigitsOfEitherCase) {
    EXPECT_EQ(HexByte("00"), 0);
    EXPECT_EQ(HexByte("0a"), 10);
    EXPECT_EQ(HexByte("fF"), 255);
    EXPECT_EQ(HexByte("7E"), 126);
    EXPECT_EQ(HexByte("G0"), -1);
    EXPECT_EQ(HexByte("0g"), -1);
    EXPECT_EQ(HexByte("1"), -1);
    EXPECT_EQ(HexByte(""), -1);
}

}  // namespace
}  // namespace pelnor
