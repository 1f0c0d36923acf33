// The three compile passes: tables, limits, messages and the selected line.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "SeqTestText.h"
#include "seq/Opcodes.h"

namespace pelnor::test {
namespace {

// Compiles small CP932 texts and checks the tables, the message and the selection that each run
// leaves behind. Tests either call Compile on a CompiledText or run CompileLines, CompileLabels
// and CompileCode one after another, stopping when one fails. The line pass fills the start
// offsets, the label pass the label table, and the code pass writes one record per line, resolving
// targets through those labels. Line indexes in records and selections count from 0, while the
// line numbers in messages count from 1.
std::string Repeat(std::string_view line, int n, std::string_view lineBreak = "\r\n") {
    std::string text;
    text.reserve((line.size() + 2) * n);
    for (int i = 0; i < n; ++i) {
        if (i) text += lineBreak;
        text += line;
    }
    return text;
}

class CompilePass : public testing::Test {
  protected:
    // The selected line and column range of the last selection.
    void ExpectSelection(int nLine, int fromColumn, int toColumn) {
        // The anchor is the start of the range and the caret its end; both must lie on the same
        // line.
        EXPECT_EQ(t.text.SelectionAnchor().nLine, nLine);
        EXPECT_EQ(t.text.SelectionAnchor().nColumn, fromColumn);
        EXPECT_EQ(t.text.SelectionCaret().nLine, nLine);
        EXPECT_EQ(t.text.SelectionCaret().nColumn, toColumn);
    }
    void ExpectNoSelection() { ExpectSelection(0, 0, 0); }

    // The framework builds a new fixture for each test, but several Compile calls within one test
    // share this object.
    CompiledText t;
};

TEST_F(CompilePass, CompilesTheWorkedExampleRecordByRecord) {
    ASSERT_TRUE(
        t.Compile(":START\r\nPORT(2)\r\nBAUD(19200)\r\nOPEN\r\n\r\nSENDS(\"ABC\")\r\n"
                  "RECE_ETX\r\nIF_ETX(4, \"\", \"START\")\r\nGOTO(\"START\")"))
        << t.Message();
    const std::vector<std::vector<int32_t>> expected = {
        {103, P, P, P}, {0, 2, P, P},   {1, 19200, P, P}, {14, P, P, P},  {100, P, P, P},
        {701, P, P, P}, {617, P, P, P}, {807, 4, 8, 0},   {105, 0, P, P},
    };
    // The rows spell out only words 0 to 3; words 4 to 10 must still hold the preset.
    for (size_t i = 0; i < expected.size(); ++i) {
        for (int w = 0; w < 11; ++w) {
            int32_t want = w < 4 ? expected[i][w] : P;
            EXPECT_EQ(t.Record(static_cast<int>(i)).nWord[w], want)
                << "line " << i << " word " << w;
        }
    }
    // Records behind the text keep the preset.
    EXPECT_EQ(t.Record(9).nWord[0], P);
    EXPECT_EQ(t.Record(kMaxLines - 1).nWord[10], P);
    EXPECT_TRUE(t.text.Messages().empty());
}

TEST_F(CompilePass, FillsTheLineStartTableCountingEveryLineBreakAsTwo) {
    // Both kinds of line break must give the same offsets, since a lone line feed is counted as
    // two as well.
    for (std::string_view lineBreak : {"\r\n", "\n"}) {
        std::string text = "OPEN" + std::string(lineBreak) + std::string(lineBreak) + "%\x95\x5C";
        ASSERT_TRUE(t.Compile("*" + text)) << t.Message();
        const std::vector<int32_t>& start = t.program.m_pLineStart;
        EXPECT_EQ(start[0], 0);
        EXPECT_EQ(start[1], 7);
        EXPECT_EQ(start[2], 9);
        EXPECT_EQ(start[3], 12);  // the end of the text
        EXPECT_EQ(start[4], 0);
        EXPECT_EQ(t.program.m_nLineCount, 3);
        EXPECT_EQ(t.program.OffsetToPos(6).nLine, 0);  // inside the line break
        // An offset inside the break is held at the end of its line, here column 5.
        EXPECT_EQ(t.program.OffsetToPos(6).nColumn, 5);
        EXPECT_EQ(t.program.OffsetToPos(8).nLine, 1);
        EXPECT_EQ(t.program.OffsetToPos(8).nColumn, 0);
        EXPECT_EQ(t.program.OffsetToPos(10).nLine, 2);
        EXPECT_EQ(t.program.OffsetToPos(10).nColumn, 1);
        // An offset far behind the text lands at the end of the last line, column 3.
        EXPECT_EQ(t.program.OffsetToPos(99).nColumn, 3);
    }
}

TEST_F(CompilePass, AcceptsTheLongestSequenceAndRefusesOneLineMore) {
    ASSERT_TRUE(t.Compile(Repeat("SEND_STX", kMaxLines))) << t.Message();
    EXPECT_EQ(t.Record(kMaxLines - 1).nWord[0], op::SEND_STX);
    // Each line takes 8 bytes and a break of 2; the last has no break, hence the 2 taken off.
    EXPECT_EQ(t.program.m_pLineStart[kMaxLines], kMaxLines * 10 - 2);
    EXPECT_EQ(t.program.m_pLineStart[kMaxLines + 1], 0);

    // A break at the very end opens one more, empty line, and that line counts towards the limit.
    EXPECT_FALSE(t.Compile(Repeat("SEND_STX", kMaxLines) + "\r\n"));
    EXPECT_EQ(t.Message(), "行数が処理範囲を超えています。\n行数を減らして下さい。");
    // This error concerns the whole text, so it names no line and selects nothing.
    ExpectNoSelection();
}

TEST_F(CompilePass, LimitsLinesInCp932BytesWithTheLastLineAllowedTwoMore) {
    const std::string longMark = "*" + std::string(252, 'x');  // 253 bytes
    // 253 bytes and a line break pass; 254 do not, named by their own number.
    EXPECT_TRUE(t.Compile("END\r\n" + longMark + "\r\nEND")) << t.Message();
    EXPECT_FALSE(t.Compile("END\r\n" + longMark + "y\r\nEND"));
    EXPECT_EQ(t.Message(),
              "１行の文字数が処理範囲を超えています。\n文字数を減らして下さい。\n【2:行目】");
    ExpectSelection(1, 0, 254);
    // Full-width characters count two bytes each: 127 of them make 254.
    std::string wide = "*";
    // The mark and 126 characters of two bytes make 1 + 252 = 253 bytes, the longest line allowed
    // before a break; the x added below makes 254.
    for (int i = 0; i < 126; ++i) wide += "\x82\xA0";
    EXPECT_TRUE(t.Compile(wide + "\nEND")) << t.Message();
    EXPECT_FALSE(t.Compile(wide + "x\nEND"));
    // The last line may hold 255 bytes, not 256.
    EXPECT_TRUE(t.Compile("END\r\n" + longMark + "yy")) << t.Message();
    EXPECT_FALSE(t.Compile("END\r\n" + longMark + "yyy"));
    EXPECT_EQ(t.Message(),
              "１行の文字数が処理範囲を超えています。\n文字数を減らして下さい。\n【2:行目】");
    ExpectSelection(1, 0, 256);
}

TEST_F(CompilePass, CollectsLabelsUpToTheirLimits) {
    std::string labels;
    for (int i = 0; i < kMaxLabels; ++i) labels += ":L" + std::to_string(i) + "\n";
    EXPECT_TRUE(t.Compile(labels + "GOTO(\"L499\")")) << t.Message();
    EXPECT_EQ(t.Record(kMaxLabels).nWord[1], kMaxLabels - 1);

    EXPECT_FALSE(t.Compile(labels + ":ONE_MORE"));
    EXPECT_EQ(t.Message(), "ラベル数が処理範囲を超えています。\nラベル数を減らして下さい。");
    ExpectNoSelection();

    const std::string name64(64, 'N');
    EXPECT_TRUE(t.Compile("END\n:" + name64 + "\nGOTO(\"" + name64 + "\")")) << t.Message();
    EXPECT_EQ(t.Record(2).nWord[1], 1);
    std::string wide64;  // 32 full-width characters are 64 bytes
    for (int i = 0; i < 32; ++i) wide64 += "\x83\x41";
    EXPECT_TRUE(t.Compile(":" + wide64)) << t.Message();
    EXPECT_FALSE(t.Compile(":" + wide64 + "\x83\x41"));
    // The limit of 64 bytes covers the name without its colon, so the refused line is 1 + 65 = 66
    // bytes long, as the selection shows.
    EXPECT_FALSE(t.Compile("END\n:" + name64 + "N"));
    EXPECT_EQ(t.Message(), "ラベル名が長すぎます。\nラベル名を変更して下さい。\n【2:行目】");
    ExpectSelection(1, 0, 66);
}

TEST_F(CompilePass, ReportsTheFirstDuplicateLabelPairAndSelectsItsFirstLine) {
    // The Y pair is complete first, on indexes 3 and 5, but X is reported because its first label
    // stands earlier, on index 2. The message shows 2 and 8 as 3 and 9.
    EXPECT_FALSE(t.Compile("END\nEND\n:X\n:Y\nEND\n:Y\nEND\nEND\n:X"));
    EXPECT_EQ(t.Message(),
              "ラベル名[X]が重複しています。\nラベル名を変更して下さい。\n【3と9:行目】");
    ExpectSelection(2, 0, 2);
    // Labels are case-sensitive and keep blanks after the colon.
    EXPECT_TRUE(t.Compile(":abc\n:ABC\n: ABC\nGOTO(\"abc\")\nGOTO(\" ABC\")")) << t.Message();
    EXPECT_EQ(t.Record(3).nWord[1], 0);
    EXPECT_EQ(t.Record(4).nWord[1], 1);  // the blank is trimmed from the quoted name
    EXPECT_EQ(t.program.FindLabel(" ABC"), 2);
    EXPECT_EQ(t.program.FindLabel("Abc"), -1);
}

TEST(FindLabel, AnswersFromTheTableEvenWhenFilledByHand) {
    CSeqProgram program;
    EXPECT_EQ(program.FindLabel("A"), -1);
    program.m_pLabel[0] = {7, "A"};
    program.m_pLabel[1] = {9, "B"};
    // No index has been built yet, so this answer has to come from the table itself.
    EXPECT_EQ(program.FindLabel("B"), 9);
    program.IndexLabels();
    program.m_pLabel[1] = {11, "C"};  // changed behind the index
    // A stale index entry must not win over the table: B is gone and C has to be found without
    // indexing again.
    EXPECT_EQ(program.FindLabel("B"), -1);
    EXPECT_EQ(program.FindLabel("C"), 11);
    EXPECT_EQ(program.FindLabel(""), -1);
}

TEST_F(CompilePass, AnEmptyLabelEndsTheLabelTable) {
    // Lookup stops at the first empty name, so LATER behind it counts as undefined and the jump on
    // the third line fails.
    EXPECT_FALSE(t.Compile(":\n:LATER\nGOTO(\"LATER\")"));
    EXPECT_EQ(t.Message(), UndefinedLabel(3));
    EXPECT_EQ(t.program.m_pLabel[1].nLine, 1);  // stored, yet not found
}

TEST_F(CompilePass, CompilesBlankLinesAndJumpsForward) {
    // The bytes 81 40 are the full-width space of CP932. It is blank like a space or tab, both on
    // an empty line and around a keyword, and keywords may be in lower case.
    ASSERT_TRUE(t.Compile("  \t\x81\x40\n\x81\x40send_stx\x81\x40\nGOTO(\"END\")\n:END\nEND"))
        << t.Message();
    EXPECT_EQ(t.Record(0).nWord[0], op::EMPTY);
    EXPECT_EQ(t.Record(1).nWord[0], op::SEND_STX);
    // Labels are collected before any code is compiled, so a jump may name a label further down.
    EXPECT_EQ(t.Record(2).nWord[1], 3);
}

// The message shows its line from 1, while selectedLine counts from 0.
struct RefusedLine {
    std::string text;
    std::string message;
    int selectedLine;
};

TEST(CompilePassErrors, StopAtTheFirstErrorWithItsMessageAndLine) {
    // The first and last texts hold two errors each, and only the earlier may be reported. A
    // remark is accepted only as a line of its own, and a blank between a keyword and its
    // parenthesis makes the statement unrecognized.
    const RefusedLine cases[] = {
        {"END\nHELLO\nGOTO(\"NOWHERE\")", Unrecognized(2), 1},
        {"GOTO (\"A\")\n:A", Unrecognized(1), 0},
        {";semicolon", Unrecognized(1), 0},
        {"END\nEND\nEND 1", SyntaxError(3), 2},
        {"OPEN * remark", SyntaxError(1), 0},
        {"PORT(1) * remark", SyntaxError(1), 0},
        {"\n\nGOTO(\"NOWHERE\")\nEND(1)", UndefinedLabel(3), 2},
    };
    for (const RefusedLine& c : cases) {
        // A new object per case keeps the message count below at exactly one.
        CompiledText t;
        EXPECT_FALSE(t.Compile(c.text)) << c.text;
        EXPECT_EQ(t.Message(), c.message) << c.text;
        EXPECT_EQ(t.text.Messages().size(), 1u) << c.text;
        EXPECT_EQ(t.text.SelectionAnchor().nLine, c.selectedLine) << c.text;
        EXPECT_EQ(t.text.SelectionAnchor().nColumn, 0) << c.text;
        EXPECT_EQ(t.text.SelectionCaret().nLine, c.selectedLine) << c.text;
        EXPECT_EQ(t.text.SelectionCaret().nColumn,
                  static_cast<int>(t.text.GetLine(c.selectedLine).size()))
            << c.text;
    }
}

TEST_F(CompilePass, EveryCodePassStartsFromThePreset) {
    ASSERT_TRUE(t.Compile("PORT(3)\nLOOP(5)"));
    ASSERT_FALSE(t.Compile("CLOSE\nHELLO\nLOOP(5)"));
    EXPECT_EQ(t.Record(0).nWord[0], op::CLOSE);
    // The first text left 3 here as the operand of PORT; without a reset it would now belong to
    // CLOSE.
    EXPECT_EQ(t.Record(0).nWord[1], P);
    EXPECT_EQ(t.Record(2).nWord[0], P);  // not reached
}

class RecordingProgress : public ICompileProgress {
  public:
    void ShowPosition(int nPercent) override { positions.push_back(nPercent); }
    // Copies the text, because the view need not stay valid after the call returns.
    void ShowLine(std::string_view textCp932) override { lines.emplace_back(textCp932); }
    std::vector<int> positions;
    std::vector<std::string> lines;
};

TEST_F(CompilePass, ReportsProgressLineByLine) {
    t.text.LoadBytes("  OPEN \n\nEND");
    // The passes are called one by one because the progress receiver is handed to CompileCode,
    // which needs the lines and labels first.
    ASSERT_TRUE(t.compiler.CompileLines() && t.compiler.CompileLabels());
    RecordingProgress progress;
    ASSERT_TRUE(t.compiler.CompileCode(&progress));
    EXPECT_EQ(progress.positions, (std::vector<int>{33, 66, 100}));
    // The source text is trimmed on both sides; the two blanks belong to the prefix, as the empty
    // second line shows.
    EXPECT_EQ(progress.lines,
              (std::vector<std::string>{"1 \x8D\x73\x96\xDA  OPEN", "2 \x8D\x73\x96\xDA  ",
                                        "3 \x8D\x73\x96\xDA  END"}));
}

// A view that offers only what every sequence view must: GetLine.
class LinesView : public ISequenceView {
  public:
    explicit LinesView(std::vector<std::string> lines) : m_lines(std::move(lines)) {}
    int GetLineCount() const override { return static_cast<int>(m_lines.size()); }
    // Returns a new string on each call, and nLine must be a valid index because nothing checks
    // it.
    std::string GetLine(int nLine) const override { return m_lines[nLine]; }
    void SetSelection(TextPos anchor, TextPos caret, bool) override { selected = {anchor, caret}; }
    void SetReadOnly(bool) override {}
    std::pair<TextPos, TextPos> selected;

  private:
    std::vector<std::string> m_lines;
};

TEST(CompileThroughAnyView, ReadsLinesWithGetLineAlone) {
    // The long line needs heap storage, so a compiler that kept a view into the temporary string
    // from GetLine would read freed memory.
    LinesView view(
        {":L", "SENDS(\"long enough to leave the small-string buffer\")", "GOTO(\"L\")", "X"});
    FileSequence boxes;
    CSeqProgram program;
    CSeqCompiler compiler(program, view, boxes);
    ASSERT_TRUE(compiler.CompileLines());
    ASSERT_TRUE(compiler.CompileLabels());
    EXPECT_FALSE(compiler.CompileCode(nullptr));
    // Records compiled before the failing last line remain filled.
    EXPECT_EQ(program.m_pSeqCode[1].nWord[0], 701);
    EXPECT_EQ(program.m_pSeqCode[2].nWord[1], 0);
    EXPECT_EQ(view.selected.first.nLine, 3);
    EXPECT_GE(view.selected.second.nColumn, 1);  // the last line: to the end of the text
    ASSERT_EQ(boxes.Messages().size(), 1u);
}

TEST_F(CompilePass, SelectLineSelectsTheLineWithoutItsBreak) {
    ASSERT_TRUE(t.Compile("OPEN\r\n\r\nCLOSE"));
    // Columns come from the line start table, so the text has to be compiled before a line can be
    // selected.
    t.compiler.SelectLine(0);
    ExpectSelection(0, 0, 4);
    t.compiler.SelectLine(1);
    // An empty line gives an empty range on that line and does not reach into its break.
    ExpectSelection(1, 0, 0);
    t.compiler.SelectLine(2);
    ExpectSelection(2, 0, 5);
}

}  // namespace
}  // namespace pelnor::test
