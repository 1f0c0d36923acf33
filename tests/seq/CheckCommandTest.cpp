// pelnor --check as a whole process: exit status, standard output and error.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

// The program under test: PELNOR_CHECK_BINARY when set, else the check driver.
std::string Binary() {
    // An empty variable counts as unset.
    const char* env = std::getenv("PELNOR_CHECK_BINARY");
    return env && *env ? env : CHECK_BINARY;
}

// The status is the exit code, or -1 when the process did not exit by itself, for example after a
// signal. 127 means the program could not be started.
struct Outcome {
    int status = -1;
    std::string out, err;
};

// Binary mode keeps line breaks as they were written. A file that cannot be opened reads as an
// empty string.
std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Gives each test a temporary directory of its own. Every file created in it must be entered in
// m_files, because TearDown removes just those and rmdir fails on a directory that is not empty.
class CheckCommand : public testing::Test {
  protected:
    void SetUp() override {
        // An array, not a pointer to a literal: mkdtemp writes the final name over the X
        // characters.
        char dir[] = "/tmp/pelnor_check_XXXXXX";
        ASSERT_NE(mkdtemp(dir), nullptr);
        m_dir = dir;
    }
    void TearDown() override {
        for (const std::string& f : m_files) unlink(f.c_str());
        rmdir(m_dir.c_str());
    }

    std::string WriteSequence(const std::string& name, const std::string& bytes) {
        std::string path = m_dir + "/" + name;
        // The temporary stream closes at the end of the statement, so the bytes are on file before
        // a child process reads them.
        std::ofstream(path, std::ios::binary) << bytes;
        m_files.push_back(path);
        return path;
    }

    // Runs the program with --check and the given arguments in a child process, and returns once
    // it has ended. Each call overwrites the two output files, but an earlier Outcome holds its
    // own copy of the text and stays valid.
    Outcome Run(std::vector<std::string> args) {
        std::string outPath = m_dir + "/stdout", errPath = m_dir + "/stderr";
        m_files.push_back(outPath);
        m_files.push_back(errPath);
        args.insert(args.begin(), {Binary(), "--check"});
        pid_t pid = fork();
        if (pid == 0) {
            freopen(outPath.c_str(), "wb", stdout);
            freopen(errPath.c_str(), "wb", stderr);
            // The pointers refer to the strings in args, which stay unchanged until execv; the
            // list must end with a null pointer.
            std::vector<char*> argv;
            for (std::string& a : args) argv.push_back(a.data());
            argv.push_back(nullptr);
            execv(argv[0], argv.data());
            // Reached only if execv fails. _exit ends the child at once, so it neither goes on
            // running the tests nor runs the exit handlers of its parent.
            _exit(127);
        }
        Outcome result;
        int status = 0;
        // The output files are complete only once the child has ended, so they are read after
        // this.
        waitpid(pid, &status, 0);
        result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        result.out = ReadAll(outPath);
        result.err = ReadAll(errPath);
        return result;
    }

    std::string m_dir;
    std::vector<std::string> m_files;
};

TEST_F(CheckCommand, SucceedsSilentlyOnASequenceThatCompiles) {
    Outcome r = Run({WriteSequence("ok.seq", ":TOP\r\nPORT(1)\r\nOPEN\r\nGOTO(\"TOP\")\r\n")});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "");
}

TEST_F(CheckCommand, DumpsOneLineOfElevenWordsPerSourceLine) {
    const std::string path =
        WriteSequence("dump.seq", ":START\nPORT(2)\nIF_CTS(\"\", \"START\")\n");
    Outcome r = Run({"--dump", path});
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string p = " 1751672936";  // 0x68686868, a word no statement set
    const std::string preset9 = p + p + p + p + p + p + p + p + p;
    // Each row is the line index and eleven words, padded with the preset: IF_CTS sets three, so
    // one of the nine presets is cut off. Its 3 is the index of the next line and its 0 that of
    // :START. The newline at the end of the text opens an empty fourth line, which gets a record
    // too.
    EXPECT_EQ(r.out, "0 103" + preset9 + p + "\n" +                       //
                         "1 0 2" + preset9 + "\n" +                       //
                         "2 812 3 0" + preset9.substr(p.size()) + "\n" +  //
                         "3 100" + preset9 + p + "\n");
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(Run({path, "--dump"}).out, r.out);  // the option may also follow the file
}

// The constant pool follows the records: each constant of each line in the
// form the engine uses (escapes resolved, names trimmed, digits as bytes).
TEST_F(CheckCommand, DumpsTheConstantPoolAfterTheRecords) {
    const std::string path = WriteSequence(
        "pool.seq",
        "SENDS(\"A\\\"\")\n%  表\nIF_FILEX(\" f \", 2, \" 0d0A \", \"\", \"E\")\nEND\n:E\n");
    Outcome r = Run({"--dump", path});
    ASSERT_EQ(r.status, 0) << r.err;
    // Drops the records before the first constant. Without any constant, find gives npos, adding 1
    // wraps to 0, and the whole output fails the comparison.
    const std::string pool = r.out.substr(r.out.find("\nC ") + 1);
    EXPECT_EQ(pool,
              "C 0 1 4122\n"
              "C 0 0 53454E44532822415C222229\n"  // the line itself, for the journal
              "C 1 0 955C\n"
              "C 2 1 66\n"
              "C 2 3 0D0A\n");
}

TEST_F(CheckCommand, WritesTheFirstMessageInUtf8AndExitsOne) {
    const std::string bytes = "* \x95\x5C\r\nEND\r\nGOTO(\"NOWHERE\")\r\nHELLO\r\n";
    Outcome r = Run({"--dump", WriteSequence("bad.seq", bytes)});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "ラベルが定義されていません。\n【3:行目】");
    // Even with --dump a failed compile prints no records.
    EXPECT_EQ(r.out, "");

    r = Run({WriteSequence("dup.seq", ":A\n:B\n:A\n")});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "ラベル名[A]が重複しています。\nラベル名を変更して下さい。\n【1と3:行目】");
}

// A file as Linux editors write it (UTF-8, LF) compiles as its CP932 twin, and
// messages name its characters as they are.
TEST_F(CheckCommand, ReadsUtf8FilesAndNamesTheirCharacters) {
    Outcome r = Run({WriteSequence("utf8.seq",
                                   ":\xe5\xa7\x8b\nSENDS(\"\xe3\x81\x82\")\n"
                                   ":\xe5\xa7\x8b\n")});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "ラベル名[始]が重複しています。\nラベル名を変更して下さい。\n【1と3:行目】");

    const std::string utf8 = WriteSequence("same.seq", ":\xe5\xa7\x8b\nGOTO(\"\xe5\xa7\x8b\")\n");
    const std::string cp932 = WriteSequence("same932.seq", ":\x8e\x6e\r\nGOTO(\"\x8e\x6e\")\r\n");
    const Outcome a = Run({"--dump", utf8}), b = Run({"--dump", cp932});
    // Two failed compiles would both give an empty dump and look equal, hence the check of the
    // status.
    EXPECT_EQ(a.status, 0) << a.err;
    EXPECT_EQ(a.out, b.out);

    // The character is refused although it stands on a % line after END.
    r = Run({WriteSequence("emoji.seq", "END\n% \xf0\x9f\x98\x80\n")});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err,
              "シフトJIS(CP932)で表せない文字があります。\n文字を置き換えて下さい。\n【2:行目】");
}

TEST_F(CheckCommand, NamesAFileItCannotReadAndExitsTwo) {
    std::string missing = m_dir + "/missing.seq";
    Outcome r = Run({missing});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, "pelnor: cannot read " + missing + ": No such file or directory\n");
    // On Linux a directory can be opened for reading and fails only when it is read, so this
    // covers an error after the open.
    r = Run({m_dir});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, "pelnor: cannot read " + m_dir + ": Is a directory\n");
}

TEST_F(CheckCommand, RefusesABadCommandLineNamingTheOption) {
    // This file compiles, so a status of 2 below can come only from the command line.
    const std::string ok = WriteSequence("ok.seq", "END\r\n");
    const struct {
        std::vector<std::string> args;
        std::string err;
    } cases[] = {
        {{}, "pelnor: --check needs a sequence file\n"},
        {{"--dump"}, "pelnor: --check needs a sequence file\n"},
        {{"--bogus", ok}, "pelnor: unknown option --bogus\n"},
        {{"--dump=yes", ok}, "pelnor: option --dump takes no value\n"},
        {{ok, "--format"}, "pelnor: option --format needs a value\n"},
        {{"--format=clang", ok}, "pelnor: option --format takes message or gcc, not 'clang'\n"},
        {{"--dump", ok, ok}, "pelnor: --dump takes one file only\n"},
        {{"--limit=5", ok}, "pelnor: option --limit belongs to --run\n"},
        {{"-x", ok}, "pelnor: unknown option -x\n"},
    };
    for (const auto& c : cases) {
        Outcome r = Run(c.args);
        EXPECT_EQ(r.status, 2) << c.err;
        EXPECT_EQ(r.err, c.err + "(see pelnor --help)\n");
        EXPECT_EQ(r.out, "");
    }
}

TEST_F(CheckCommand, DoubleDashEndsTheOptions) {
    const std::string path = WriteSequence("ok.seq", "END\r\n");
    Outcome r = Run({"--dump", "--", path});
    EXPECT_EQ(r.status, 0);
    EXPECT_FALSE(r.out.empty());
    // The name is relative and is looked up in the working directory of the test.
    r = Run({"--", "--dump"});  // after "--" a file name, whatever it looks like
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, "pelnor: cannot read --dump: No such file or directory\n");
}

TEST_F(CheckCommand, GccFormatNamesFileAndLineOfEachError) {
    const std::string ok = WriteSequence("ok.seq", "END\r\n");
    const std::string bad = WriteSequence("bad.seq", "%始め\r\nEND\r\nGOTO(\"NOWHERE\")\r\n");
    const std::string dup = WriteSequence("dup.seq", ":A\n:B\n:A\n");
    // The good file adds no line to the output. In this format the line breaks inside a message
    // become spaces, so each error takes one line.
    Outcome r = Run({"--format=gcc", ok, bad, dup});
    EXPECT_EQ(r.status, 1);
    // The line the editor selects: for a duplicate label its first place.
    EXPECT_EQ(r.err, bad + ":3: error: ラベルが定義されていません。 【3:行目】\n" + dup +
                         ":1: error: ラベル名[A]が重複しています。 ラベル名を変更して下さい。 "
                         "【1と3:行目】\n");
    EXPECT_EQ(r.out, "");
    // The highest status of the files: an unreadable one outweighs a compile error.
    r = Run({"--format", "gcc", bad, m_dir + "/missing.seq"});
    EXPECT_EQ(r.status, 2);
    // Several files in the message form: each message under its file's name.
    r = Run({ok, bad});
    EXPECT_EQ(r.err, bad + ":\nラベルが定義されていません。\n【3:行目】\n");
}

TEST_F(CheckCommand, OutputThatCannotBeWrittenIsAnError) {
    const std::string path = WriteSequence("ok.seq", "END\r\n");
    // Run always sends standard output to a file, so this test forks for itself. Writing to
    // /dev/full fails with "No space left on device", and for a short, buffered dump that may show
    // only when the buffer is flushed.
    pid_t pid = fork();
    if (pid == 0) {
        freopen("/dev/full", "wb", stdout);
        freopen((m_dir + "/stderr").c_str(), "wb", stderr);
        std::string binary = Binary();
        execl(binary.c_str(), binary.c_str(), "--check", "--dump", path.c_str(), nullptr);
        _exit(127);
    }
    // Entered by the parent, since a change made in the child would not reach the list TearDown
    // uses.
    m_files.push_back(m_dir + "/stderr");
    int status = 0;
    waitpid(pid, &status, 0);
    // WEXITSTATUS has a meaning only for a process that exited by itself.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 2);
    EXPECT_EQ(ReadAll(m_dir + "/stderr"),
              "pelnor: cannot write the output: No space left on device\n");
}

}  // namespace
