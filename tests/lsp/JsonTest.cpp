// The language server's JSON: what it accepts, what it refuses (without
// recursing without bound), and that what it writes reads back the same.
#include <gtest/gtest.h>

#include <string>

#include "lsp/Json.h"

namespace pelnor::json {
namespace {

TEST(Json, ReadsTheValuesTheProtocolSends) {
    Value v;
    // The blanks around the object belong to the test: white space before and after the value is
    // accepted.
    ASSERT_TRUE(Parse(R"( {"id": 7, "a": [true, false, null, -1.5e2, "x"], "o": {}} )", &v));
    EXPECT_EQ(v["id"].Int(), 7);
    ASSERT_EQ(v["a"].Items().size(), 5u);
    EXPECT_TRUE(v["a"].Items()[0].Bool());
    EXPECT_TRUE(v["a"].Items()[2].IsNull());
    EXPECT_EQ(v["a"].Items()[3].Number(), -150);
    EXPECT_TRUE(v["o"].IsObject());
    // A missing key gives a null value that can itself be indexed, so a nested lookup needs no
    // check at each step.
    EXPECT_TRUE(v["missing"]["deeper"].IsNull());
}

TEST(Json, DecodesEscapesToUtf8) {
    // Raw literals hand the backslashes to the parser untouched. The surrogate pair combines as
    // 0x10000 + 0x3D * 0x400 + 0x200 = 0x1F600, which takes four bytes in UTF-8.
    const struct {
        const char* json;
        std::string utf8;
    } cases[] = {
        {R"("a\"b\\c\/d\n\t")", "a\"b\\c/d\n\t"},
        {R"("\u00e9\u3042")", "\xC3\xA9\xE3\x81\x82"},
        {R"("\ud83d\ude00")", "\xF0\x9F\x98\x80"},  // a surrogate pair: one character
        {"\"\xE6\x97\xA5\"", "\xE6\x97\xA5"},       // UTF-8 as it stands
    };
    for (const auto& c : cases) {
        Value v;
        ASSERT_TRUE(Parse(c.json, &v)) << c.json;
        EXPECT_EQ(v.String(), c.utf8) << c.json;
    }
}

TEST(Json, RefusesMalformedText) {
    // Has to outlive the loop, since the last case points into it. A parser that went one call
    // deeper per bracket without a limit could run out of stack here.
    const std::string deep(10000, '[');
    const char* cases[] = {"",          "{",        "{\"a\" 1}",   "[1,]",        "[1 2]",
                           "01x",       "tru",      "\"open",      "\"\\ud83d\"", "\"\\ude00\"",
                           "\"\\x\"",   "\"a\nb\"", "{} trailing", "1.",          "-",
                           deep.c_str()};
    for (const char* text : cases) {
        Value v;
        EXPECT_FALSE(Parse(text, &v)) << text;
    }
}

TEST(Json, WritesWhatItReadsBackTheSame) {
    Value v;
    v.Set("message", "文法エラーです。\n【2:行目】\x01");
    v.Set("n", 12345678);
    v.Set("list", Array{Value(), true, 0.5, "\"q\""});
    const std::string text = Write(v);
    EXPECT_EQ(text.find('\n'), std::string::npos);  // one line, control characters escaped
    Value back;
    ASSERT_TRUE(Parse(text, &back)) << text;
    // Comparing the texts covers the whole value at once, the list included, but relies on keys
    // being written in the same order both times.
    EXPECT_EQ(Write(back), text);
    EXPECT_EQ(back["message"].String(), v["message"].String());
    EXPECT_EQ(back["n"].Int(), 12345678);
}

TEST(Json, ACopyChangedLeavesTheOriginal) {
    Value a;
    a.Set("x", 1);
    // Whether or not the copy shares storage with a at first, the Set on b must not reach it.
    Value b = a;
    b.Set("x", 2);
    EXPECT_EQ(a["x"].Int(), 1);
    EXPECT_EQ(b["x"].Int(), 2);
}

}  // namespace
}  // namespace pelnor::json
