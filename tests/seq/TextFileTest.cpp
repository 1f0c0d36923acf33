// Reading sequence files as every host does: the encoding a file's bytes are
// taken as, its line break, and the CP932 text the compiler gets from it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "seq/FileSequence.h"
#include "seq/SeqCompiler.h"
#include "text/Cp932.h"
#include "text/TextFile.h"

namespace pelnor {
namespace {

using textfile::Encoding;
using textfile::LineBreak;

TEST(TextFile, TakesWindowsFilesAsCp932AndLinuxFilesAsUtf8) {
    struct Case {
        const char* name;
        std::string bytes;
        Encoding expected;
    } const cases[] = {
        {"empty", "", Encoding::Cp932},
        {"ASCII", "PORT(1)\nOPEN\n", Encoding::Cp932},
        {"CP932 kana and kanji", "% \x83\x65\x83\x58\x83\x67\x8a\xbf\x8e\x9a", Encoding::Cp932},
        {"half-width kana", "SENDS(\"\xb1\xb2\xb3\")", Encoding::Cp932},
        // Valid UTF-8 ("ý", "Êy") but half-width kana and kanji in CP932.
        {"kana pair valid as UTF-8", "SENDS(\"\xc3\xbd\")", Encoding::Cp932},
        {"kana and kanji valid as UTF-8", "% \xc3\x8a\x79", Encoding::Cp932},
        {"NEC extension", "% \x87\x40\x87\x90", Encoding::Cp932},
        {"IBM extension", "% \xfa\x40\xed\x40", Encoding::Cp932},
        {"UTF-8 Japanese", "% \xe3\x83\x86\xe3\x82\xb9\xe3\x83\x88", Encoding::Utf8},
        // "温度" is also valid CP932 byte for byte; its kanji decide.
        {"UTF-8 also valid CP932",
         "% \xe6\xb8\xa9\xe5\xba\xa6 25\xc2\xb0"
         "C",
         Encoding::Utf8},
        {"UTF-8 emoji", "% \xf0\x9f\x98\x80", Encoding::Utf8},
        {"UTF-8 BOM",
         "\xef\xbb\xbf"
         "END",
         Encoding::Utf8},
        {"BOM before bad UTF-8", "\xef\xbb\xbf\x82\xa0", Encoding::Utf8},
        // Not well-formed UTF-8: overlong, surrogate, beyond U+10FFFF, cut short.
        {"overlong", "% \xc0\xaf", Encoding::Cp932},
        {"surrogate", "% \xed\xa0\x80", Encoding::Cp932},
        {"beyond Unicode", "% \xf4\x90\x80\x80", Encoding::Cp932},
        {"truncated", "% \xe3\x81", Encoding::Cp932},
    };
    for (const Case& c : cases) EXPECT_EQ(textfile::DetectEncoding(c.bytes), c.expected) << c.name;
}

TEST(TextFile, SavesWithTheLineBreakTheFileUsesMost) {
    struct Case {
        std::string bytes;
        LineBreak expected;
    } const cases[] = {
        {"", LineBreak::CrLf},         {"END", LineBreak::CrLf},
        {"A\nB", LineBreak::Lf},       {"A\rB\r", LineBreak::Cr},
        {"A\r\nB\n\n", LineBreak::Lf}, {"A\nB\r\nC\r\n", LineBreak::CrLf},
        {"A\rB\nC", LineBreak::Cr},  // a tie: the first
    };
    for (const Case& c : cases)
        EXPECT_EQ(textfile::DetectLineBreak(c.bytes), c.expected) << c.bytes;
}

TEST(TextFile, WritesTheLinesBackInTheFilesOwnFormat) {
    for (const std::string bytes : {"A\nB\n", "A\r\nB", "\xef\xbb\xbf\xe3\x81\x82\rB\r", ""}) {
        const textfile::Contents contents = textfile::Read(bytes);
        const std::vector<std::string> lines(contents.lines.begin(), contents.lines.end());
        EXPECT_EQ(textfile::Write(lines, contents.format), bytes);
    }
}

TEST(TextFile, ConvertsUtf8ToCp932AndNamesTheLinesItCannotHold) {
    const textfile::Cp932Text text = textfile::ReadAsCp932(
        "SENDS(\"\xe3\x83\x86\xe3\x82\xb9\xe3\x83\x88\")\n% \xf0\x9f\x98\x80\n"
        "% \xe3\x80\x9c\xe2\x91\xa0\n% \xc3\xa9");
    EXPECT_EQ(text.format.encoding, Encoding::Utf8);
    EXPECT_EQ(text.bytes,
              "SENDS(\"\x83\x65\x83\x58\x83\x67\")\r\n% ?\r\n% \x81\x60\x87\x40\r\n% ?");
    EXPECT_EQ(text.lossyLines, (std::vector<int>{1, 3}));
}

// The same sequence in a CP932 CR LF file and a UTF-8 LF file: the same lines
// for the compiler and the executor.
TEST(FileSequence, ReadsAUtf8FileAsTheSameCp932Lines) {
    FileSequence cp932, utf8;
    cp932.LoadFileBytes("SENDS(\"\x83\x65\x83\x58\x83\x67\")\r\n%\xb1\xb2\r\nEND\r\n");
    utf8.LoadFileBytes(
        "SENDS(\"\xe3\x83\x86\xe3\x82\xb9\xe3\x83\x88\")\n%\xef\xbd\xb1\xef\xbd\xb2\nEND\n");
    EXPECT_EQ(utf8.FileFormat().encoding, Encoding::Utf8);
    EXPECT_EQ(utf8.FileFormat().lineBreak, LineBreak::Lf);
    ASSERT_EQ(utf8.GetLineCount(), cp932.GetLineCount());
    for (int i = 0; i < cp932.GetLineCount(); ++i) {
        EXPECT_EQ(utf8.GetLine(i), cp932.GetLine(i)) << i;
        EXPECT_TRUE(utf8.HasCp932Form(i));
    }
}

TEST(FileSequence, RefusesToCompileALineCp932CannotHold) {
    FileSequence text;
    text.LoadFileBytes("OPEN\nSENDS(\"\xe3\x81\x82\")\nSENDS(\"\xf0\x9f\x98\x80\")\nEND\n");
    EXPECT_FALSE(text.HasCp932Form(2));
    CSeqProgram program;
    CSeqCompiler compiler(program, text, text);
    EXPECT_FALSE(compiler.CompileLines());
    EXPECT_EQ(cp932::ToUtf8(text.LastMessage()),
              "シフトJIS(CP932)で表せない文字があります。\n文字を置き換えて下さい。\n【3:行目】");
    EXPECT_EQ(text.SelectionAnchor().nLine, 2);
    EXPECT_EQ(text.SelectionCaret().nLine, 2);
}

}  // namespace
}  // namespace pelnor
