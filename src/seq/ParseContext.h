// What a family parser works with while the code pass compiles one line: the
// line's record, the label table, ten argument slots and the error report.
#pragma once

#include <string_view>

#include "res/CompileMessages.h"
#include "seq/ArgSyntax.h"
#include "seq/SeqCompiler.h"

namespace pelnor {

class CParseContext {
  public:
    CParseContext(CSeqProgram& program, CSeqCompiler& compiler)
        : m_program(program), m_compiler(compiler) {}

    SEQ_CODE& Record(int nLine) { return m_program.m_pSeqCode[nLine]; }
    int FindLabel(std::string_view name) const { return m_program.FindLabel(name); }
    // Selects the line, shows the message with the line's 1-based number and
    // returns -1, the result of a parser that found an error.
    int Fail(int nLine, const FixedText& message = kMsgSyntaxError) {
        return m_compiler.ReportLineError(nLine, message);
    }

    ArgSlots slots;

  private:
    CSeqProgram& m_program;
    CSeqCompiler& m_compiler;
};

}  // namespace pelnor
