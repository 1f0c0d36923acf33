// pelnor --check [--dump] FILE: the three compile passes over a file, without
// a window. Exit 0 compiled, 1 compile error (the message box text on standard
// error in UTF-8), 2 usage error or unreadable file.
#include <charconv>
#include <cstdio>
#include <cstring>
#include <string>

#include "cli/Commands.h"
#include "res/CompileMessages.h"
#include "seq/FileSequence.h"
#include "seq/SeqCompiler.h"
#include "text/Cp932.h"

namespace pelnor {
namespace {

// One line per source line: the 0-based index and the eleven words.
void DumpRecords(const CSeqProgram& program, int nLines, std::FILE* out) {
    std::string text;
    text.reserve(static_cast<size_t>(nLines) * 64);
    char number[16];
    auto append = [&](long value) {
        auto result = std::to_chars(number, number + sizeof number, value);
        text.append(number, result.ptr);
    };
    for (int i = 0; i < nLines; ++i) {
        append(i);
        for (int32_t word : program.m_pSeqCode[i].nWord) {
            text.push_back(' ');
            append(word);
        }
        text.push_back('\n');
    }
    std::fwrite(text.data(), 1, text.size(), out);
}

}  // namespace

int RunCheckCommand(int argc, char** argv) {
    bool dump = false;
    const char* path = nullptr;
    for (int i = 2; i < argc; ++i) {
        if (std::strcmp(argv[i], "--dump") == 0 && !dump) {
            dump = true;
        } else if (!path && (argv[i][0] != '-' || argv[i][1] == '\0')) {
            path = argv[i];
        } else {
            std::fputs(kMsgCheckUsage.utf8, stderr);
            return 2;
        }
    }
    if (!path) {
        std::fputs(kMsgCheckUsage.utf8, stderr);
        return 2;
    }

    FileSequence sequence;
    std::string reason;
    if (!sequence.LoadFile(path, &reason)) {
        std::fprintf(stderr, kMsgCheckCannotRead.utf8, path, reason.c_str());
        return 2;
    }
    CSeqProgram program;
    CSeqCompiler compiler(program, sequence, sequence);
    bool ok = compiler.CompileLines() && compiler.CompileLabels() && compiler.CompileCode(nullptr);
    if (!ok) {
        std::string message = cp932::ToUtf8(sequence.LastMessage());
        std::fwrite(message.data(), 1, message.size(), stderr);
        return 1;
    }
    if (dump) DumpRecords(program, sequence.GetLineCount(), stdout);
    return std::fflush(stdout) == 0 ? 0 : 2;
}

}  // namespace pelnor
