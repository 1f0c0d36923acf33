// pelnor --check [--dump] [--format=gcc] FILE...: the three compile passes
// over each file, without a window. Exit 0 compiled, 1 compile error (the
// message box text on standard error in UTF-8), 2 unreadable file or output
// that cannot be written; with several files the highest of these.
#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <string>

#include "cli/Commands.h"
#include "cli/Output.h"
#include "res/CompileMessages.h"
#include "seq/FileSequence.h"
#include "seq/SeqCompiler.h"
#include "seq/StatementTable.h"
#include "text/Cp932.h"

namespace pelnor {
namespace {

// After the records, one line per constant of the pool, line by line in pool
// order: "C", the 0-based line, the argument (0: the line's own form) and the
// bytes as pairs of hexadecimal digits (none for an empty constant).
void DumpConstants(const CSeqProgram& program, int nLines, std::string& text) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    for (int i = 0; i < nLines; ++i) {
        const std::span<const ConstantArg> args = ConstantArgs(program.m_pSeqCode[i].nWord[0]);
        const size_t nKept = program.ConstantEnds(i).size();
        for (size_t k = 0; k < args.size() && k < nKept; ++k) {
            text += "C " + std::to_string(i) + " " + std::to_string(args[k].nArg);
            const std::string_view bytes = program.Constant(i, args[k].nArg);
            if (!bytes.empty()) text.push_back(' ');
            for (unsigned char b : bytes) {
                text.push_back(kDigits[b >> 4]);
                text.push_back(kDigits[b & 15]);
            }
            text.push_back('\n');
        }
    }
}

// One line per source line: the 0-based index and the eleven words; then the
// constant pool.
void DumpRecords(const CSeqProgram& program, int nLines) {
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
    DumpConstants(program, nLines, text);
    WriteOut(text);
}

// "FILE:LINE: error: MESSAGE", the message's lines joined by spaces, so that
// editors and CI servers can point at the line.
std::string GccStyleLine(const std::string& path, int nLine, const std::string& message) {
    std::string oneLine;
    for (char ch : message) {
        if (ch == '\r') continue;
        oneLine.push_back(ch == '\n' ? ' ' : ch);
    }
    return path + ":" + std::to_string(nLine) + ": error: " + oneLine + "\n";
}

// Exit status of one file: 0, 1 or 2.
int CheckOneFile(const std::string& path, const CheckOptions& options, bool bSeveral) {
    FileSequence sequence;
    std::string reason;
    if (!sequence.LoadFile(path, &reason)) {
        std::fprintf(stderr, kMsgCheckCannotRead.utf8, path.c_str(), reason.c_str());
        return 2;
    }
    CSeqProgram program;
    CSeqCompiler compiler(program, sequence, sequence);
    bool ok = compiler.CompileLines() && compiler.CompileLabels() && compiler.CompileCode(nullptr);
    if (!ok) {
        const std::string message = cp932::ToUtf8(sequence.LastMessage());
        std::string text;
        if (options.format == CheckFormat::Gcc)
            text = GccStyleLine(path, sequence.SelectionCaret().nLine + 1, message);
        else if (bSeveral)
            text = path + ":\n" + message + "\n";  // one file's message apart from the next
        else
            text = message;
        std::fwrite(text.data(), 1, text.size(), stderr);
        return 1;
    }
    if (options.bDump) DumpRecords(program, sequence.GetLineCount());
    return 0;
}

}  // namespace

int RunCheckCommand(const CheckOptions& options) {
    int nWorst = 0;
    for (const std::string& path : options.files)
        nWorst = std::max(nWorst, CheckOneFile(path, options, options.files.size() > 1));
    return FinishOutput() ? nWorst : 2;
}

}  // namespace pelnor
