// Whole-sequence compiles of any bytes, read as a file is read. A compile that
// succeeds must leave only known opcodes; one that fails must have said why.
// The compile that reports every error must begin with the same message on
// the same line, and find errors exactly when the ordinary compile does.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "seq/FileSequence.h"
#include "seq/Opcodes.h"
#include "seq/SeqCompiler.h"
#include "seq/StatementTable.h"

using namespace pelnor;

namespace {

// The messages and selected lines of a compile that reports every error.
void CheckEveryErrorCompile(std::string_view bytes, bool bOrdinaryOk,
                            const FileSequence& ordinary) {
    static CSeqProgram program;
    FileSequence text;
    text.LoadBytes(bytes);
    CSeqCompiler compiler(program, text, text);
    compiler.SetReportEveryError(true);
    const bool ok =
        compiler.CompileLines() && compiler.CompileLabels() && compiler.CompileCode(nullptr);
    if (ok != bOrdinaryOk || ok != text.Messages().empty()) std::abort();
    if (!ok && text.Messages().front() != ordinary.Messages().front()) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static CSeqProgram program;  // allocated once, as the main frame does
    FileSequence text;
    text.LoadBytes(std::string_view(reinterpret_cast<const char*>(data), size));
    CSeqCompiler compiler(program, text, text);
    bool ok = compiler.CompileLines() && compiler.CompileLabels() && compiler.CompileCode(nullptr);
    CheckEveryErrorCompile(std::string_view(reinterpret_cast<const char*>(data), size), ok, text);
    if (!ok) {
        if (text.Messages().size() != 1) std::abort();
        return 0;
    }
    if (!text.Messages().empty()) std::abort();
    for (int i = 0; i < text.GetLineCount(); ++i) {
        int opcode = program.m_pSeqCode[i].nWord[0];
        if (opcode != op::EMPTY && FindStatement(opcode) == nullptr) std::abort();
    }
    for (int i = 0; i < kMaxLabels && program.m_pLabel[i].szName[0]; ++i)
        if (program.FindLabel(program.m_pLabel[i].szName) != program.m_pLabel[i].nLine)
            std::abort();
    return 0;
}
