// The sequence text read from a file's bytes.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "seq/FileSequence.h"

namespace pelnor {
namespace {

// Checks that FileSequence splits bytes into lines, loads a file unchanged, and records the
// selections and messages sent to it, so code written for an editor can run without one. Each
// split case pairs the input bytes with the exact lines expected, which also fixes the line count:
// one more than the number of breaks.
struct LinesCase {
    std::string bytes;
    std::vector<std::string> lines;
};

TEST(FileSequence, SplitsAtEveryLineBreakAndKeepsAnEmptyLastLine) {
    // "\r\r\n\n" reads as CR, CR LF, LF: the pair counts once, so three breaks give four empty
    // lines.
    const LinesCase cases[] = {
        {"", {""}},
        {"OPEN", {"OPEN"}},
        {"OPEN\r\n", {"OPEN", ""}},
        {"A\nB\r\nC", {"A", "B", "C"}},
        {"\n\n", {"", "", ""}},
        {"A\rB\n", {"A", "B", ""}},  // a CR alone breaks the line, as in the editor
        {"\r\r\n\n", {"", "", "", ""}},
        {"\r\n", {"", ""}},
    };
    for (const LinesCase& c : cases) {
        FileSequence text;
        text.LoadBytes(c.bytes);
        ASSERT_EQ(text.GetLineCount(), static_cast<int>(c.lines.size())) << c.bytes;
        for (size_t i = 0; i < c.lines.size(); ++i) {
            EXPECT_EQ(text.GetLine(static_cast<int>(i)), c.lines[i]);
            std::string buffer;
            EXPECT_EQ(text.ReadLine(static_cast<int>(i), buffer), c.lines[i]);
        }
        // An index off either end reads as an empty string, just as a blank line does, so only
        // GetLineCount tells the two apart.
        EXPECT_EQ(text.GetLine(-1), "");
        EXPECT_EQ(text.GetLine(text.GetLineCount()), "");
    }
}

TEST(FileSequence, LoadsAFileByteForByteAndNamesTheReasonOfAFailure) {
    char path[] = "/tmp/pelnor_fileseq_XXXXXX";
    // mkstemp creates the file and writes its name over the X's, so path has to be a writable
    // array.
    int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    // 0x95 0x5C is one CP932 character whose second byte equals an ASCII backslash, so Bytes must
    // hand it back with no escape handling.
    const std::string bytes = "SENDS(\"\x95\x5C\")\r\nEND";
    ASSERT_EQ(write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    close(fd);

    FileSequence text;
    std::string error;
    ASSERT_TRUE(text.LoadFile(path, &error));
    EXPECT_EQ(text.Bytes(), bytes);
    EXPECT_EQ(text.GetLineCount(), 2);
    // With the name gone, loading the same path again has to fail.
    unlink(path);

    EXPECT_FALSE(text.LoadFile(path, &error));
    EXPECT_EQ(error, "No such file or directory");
    EXPECT_FALSE(text.LoadFile("/tmp", &error));
    EXPECT_EQ(error, "Is a directory");
}

TEST(FileSequence, RecordsSelectionsAndMessages) {
    FileSequence text;
    text.LoadBytes("OPEN\nCLOSE");
    text.SetSelection({1, 0}, {1, 1000}, true);
    EXPECT_EQ(text.SelectionAnchor().nLine, 1);
    EXPECT_EQ(text.SelectionCaret().nColumn, 5);  // past the end means the end
    text.SetSelection({7, -3}, {7, 2}, false);
    EXPECT_EQ(text.SelectionAnchor().nLine, 1);
    EXPECT_EQ(text.SelectionAnchor().nColumn, 0);

    EXPECT_EQ(text.MessageBox("one", MsgIcon::Stop, MsgButtons::Ok), IDOK);
    EXPECT_EQ(text.MessageBox("two", MsgIcon::Question, MsgButtons::YesNo), IDNO);
    // Until an answer is set, a Yes/No box returns IDNO.
    text.SetAnswer(IDYES);
    EXPECT_EQ(text.MessageBox("three", MsgIcon::Question, MsgButtons::YesNo), IDYES);
    EXPECT_EQ(text.Messages(), (std::vector<std::string>{"one", "two", "three"}));
    EXPECT_EQ(text.LastMessage(), "three");
}

}  // namespace
}  // namespace pelnor
