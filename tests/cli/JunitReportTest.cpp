// The JUnit report's document: counts, and text that XML could not carry as it is.
#include <gtest/gtest.h>

#include "cli/JunitReport.h"

namespace pelnor {
namespace {

TEST(JunitReport, CountsFailuresAndSkippedRunsApart) {
    const std::vector<JunitCase> cases = {
        {"a.seq", "a", 0.5, false, "", "", "ok\n"},
        {"b.seq", "b", 0.25, false, "compile", "bad", ""},
        {"c.seq", "c", 0, true, "", "not run", ""},
    };
    const std::string xml = JunitXml(cases, "2026-12-18T10:00:00");
    EXPECT_NE(xml.find("<testsuite name=\"pelnor\" tests=\"3\" failures=\"1\" errors=\"0\" "
                       "skipped=\"1\" time=\"0.750\" timestamp=\"2026-12-18T10:00:00\">"),
              std::string::npos)
        << xml;
    EXPECT_NE(xml.find("<skipped message=\"not run\"/>"), std::string::npos);
    EXPECT_EQ(xml.find("<system-out></system-out>"), std::string::npos);  // none when empty
}

TEST(JunitReport, EscapesMarkupAndReplacesWhatXmlCannotHold) {
    const std::vector<JunitCase> cases = {
        {"<x&y>.seq", "x", 0, false, "fatal", "line one\r\nline \"two\"",
         "a\x01"
         "b\x1a\tc\r\n"},
    };
    const std::string xml = JunitXml(cases, "");
    EXPECT_NE(xml.find("name=\"&lt;x&amp;y&gt;.seq\""), std::string::npos) << xml;
    // An attribute keeps its line break as a character reference, CR dropped.
    EXPECT_NE(xml.find("message=\"line one&#10;line &quot;two&quot;\""), std::string::npos);
    // Control characters XML 1.0 forbids become U+FFFD; tab and line feed stay.
    EXPECT_NE(xml.find("<system-out>a\xEF\xBF\xBD"
                       "b\xEF\xBF\xBD\tc\n</system-out>"),
              std::string::npos);
}

TEST(JunitReport, BytesThatAreNotUtf8BecomeReplacementCharacters) {
    struct Case {
        const char* name;  // a file name as the command line gave it
        const char* shown;
    };
    const Case cases[] = {
        {"\x83\x65\x83\x58\x83\x67.seq",
         "\xEF\xBF\xBD"
         "e"
         "\xEF\xBF\xBD"
         "X"
         "\xEF\xBF\xBD"
         "g.seq"},                                                       // CP932
        {"\xE3\x81.seq", "\xEF\xBF\xBD\xEF\xBF\xBD.seq"},                // cut short
        {"\xC0\xAF.seq", "\xEF\xBF\xBD\xEF\xBF\xBD.seq"},                // overlong '/'
        {"\xE3\x81\x82.seq", "\xE3\x81\x82.seq"},                        // UTF-8 stays
        {"end\xF0\x9F\x98", "end\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},  // at the end
    };
    for (const Case& c : cases) {
        const std::string xml = JunitXml({{c.name, "x", 0, false, "", "", ""}}, "");
        EXPECT_NE(xml.find(std::string("name=\"") + c.shown + "\""), std::string::npos) << xml;
    }
}

}  // namespace
}  // namespace pelnor
