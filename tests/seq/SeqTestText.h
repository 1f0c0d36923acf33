// A sequence text compiled the way Run compiles it, for the compiler tests.
#pragma once

#include <string>
#include <string_view>

#include "seq/FileSequence.h"
#include "seq/SeqCompiler.h"

namespace pelnor::test {

constexpr int32_t P = kPresetWord;  // a word no statement set

class CompiledText {
  public:
    CompiledText() : compiler(program, text, text) {}

    // The line, label and code passes over bytes; true when all three succeed.
    bool Compile(std::string_view bytes) {
        text.LoadBytes(bytes);
        return compiler.CompileLines() && compiler.CompileLabels() && compiler.CompileCode(nullptr);
    }
    // The last message shown, in UTF-8; empty when none.
    std::string Message() const;
    const SEQ_CODE& Record(int nLine) const { return program.m_pSeqCode[nLine]; }

    FileSequence text;
    CSeqProgram program;
    CSeqCompiler compiler;
};

// Numbered message texts as the compiler shows them, in UTF-8.
std::string SyntaxError(int nLineShown);
std::string UndefinedLabel(int nLineShown);
std::string EqualTargets(int nLineShown);
std::string Unrecognized(int nLineShown);

}  // namespace pelnor::test
