// The compile that reports every error of a text: each error is the one the
// ordinary compile (stop at the first) reports once the errors before it are
// gone, with the same message and the same selected line.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "seq/FileSequence.h"
#include "seq/SeqCompiler.h"
#include "text/Cp932.h"

namespace pelnor::test {
namespace {

struct Reported {
    int nLine;  // the selected line when the message was shown
    std::string message;
    bool operator==(const Reported&) const = default;
};

// A file text that notes the selected line with every message it is shown,
// then puts the selection back where a fresh text has it.
class RecordingText : public FileSequence {
  public:
    int MessageBox(std::string_view textCp932, MsgIcon icon, MsgButtons buttons) override {
        reported.push_back({SelectionCaret().nLine, cp932::ToUtf8(std::string(textCp932))});
        SetSelection({}, {}, false);
        return FileSequence::MessageBox(textCp932, icon, buttons);
    }
    std::vector<Reported> reported;
};

std::vector<Reported> Compile(const std::vector<std::string>& lines, bool bEvery) {
    std::string bytes;
    for (size_t i = 0; i < lines.size(); ++i) bytes += (i ? "\r\n" : "") + lines[i];
    RecordingText text;
    text.LoadFileBytes(bytes);
    CSeqProgram program;
    CSeqCompiler compiler(program, text, text);
    compiler.SetReportEveryError(bEvery);
    // In either mode a pass returns false when the next cannot run, and the
    // code pass true only for a text without errors.
    const bool ok =
        compiler.CompileLines() && compiler.CompileLabels() && compiler.CompileCode(nullptr);
    EXPECT_EQ(ok, text.reported.empty());
    return text.reported;
}

const std::string kLong(300, 'A');

// Texts with several errors of every pass, in the order they are reported.
const std::vector<std::vector<std::string>> kTexts = {
    {"OPEN", "BAUD(7)", "GOTO(\"NOWHERE\")", "SENDS(\"A\")", "FOO", "IF_ETX(1, \"X\", \"X\")", ":X",
     "END"},
    {"SENDS(\"" + kLong + "\")", "PORT(99)", ":" + std::string(70, 'L'), "SENDS(\"\xE2\x82\xAC\")",
     ":A", "GOTO(\"A\")", ":A", ":B", ":A", "CALL(\"B\")", "RECE("},
    {":TOP", "LOOP(0)", "LOOP(5)", "SLEEP(\"x\")", "END(1)", "GOTO(\"TOP\")"},
};

TEST(EveryError, EachErrorIsWhatTheFirstErrorCompileGivesOnceTheEarlierOnesAreGone) {
    for (const std::vector<std::string>& original : kTexts) {
        const std::vector<Reported> every = Compile(original, true);
        ASSERT_GE(every.size(), 3u) << original[0];
        std::vector<std::string> lines = original;
        for (const Reported& expected : every) {
            const std::vector<Reported> first = Compile(lines, false);
            ASSERT_EQ(first.size(), 1u) << expected.message;
            EXPECT_EQ(first[0], expected) << "line " << expected.nLine + 1;
            lines[static_cast<size_t>(expected.nLine)] = "";  // the error gone
        }
        EXPECT_TRUE(Compile(lines, false).empty()) << "an error the full report left out";
    }
}

TEST(EveryError, ReportsEveryErrorOnceInLineOrderWithinAPass) {
    const std::vector<Reported> every = Compile(kTexts[0], true);
    std::vector<int> lines;
    for (const Reported& r : every) lines.push_back(r.nLine);
    EXPECT_EQ(lines, (std::vector<int>{1, 2, 4, 5}));
}

TEST(EveryError, StopsAtTooManyLinesAsTheOrdinaryCompileDoes) {
    std::vector<std::string> lines(kMaxLines + 1, "FOO");
    const std::vector<Reported> every = Compile(lines, true);
    ASSERT_EQ(every.size(), 1u);
    EXPECT_EQ(every, Compile(lines, false));
}

TEST(EveryError, ACleanTextCompilesToTheSameRecords) {
    const std::string bytes = ":S\r\nOPEN\r\nSENDS(\"A\")\r\nIF_ETX(1, \"\", \"S\")\r\nEND";
    FileSequence a, b;
    a.LoadFileBytes(bytes);
    b.LoadFileBytes(bytes);
    CSeqProgram pa, pb;
    CSeqCompiler ca(pa, a, a), cb(pb, b, b);
    cb.SetReportEveryError(true);
    ASSERT_TRUE(ca.CompileLines() && ca.CompileLabels() && ca.CompileCode(nullptr));
    ASSERT_TRUE(cb.CompileLines() && cb.CompileLabels() && cb.CompileCode(nullptr));
    for (int i = 0; i < 5; ++i)
        for (int w = 0; w < 11; ++w)
            EXPECT_EQ(pa.m_pSeqCode[i].nWord[w], pb.m_pSeqCode[i].nWord[w]);
}

}  // namespace
}  // namespace pelnor::test
