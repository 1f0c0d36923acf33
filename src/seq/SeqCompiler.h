// The compile driver: the line, label and code passes over the text of the
// sequence window, filling the tables of CSeqProgram.
#pragma once

#include <string_view>
#include <vector>

#include "seq/SeqCode.h"
#include "seq/SequenceView.h"

namespace pelnor {

// Set whenever the sequence text changes; cleared after a successful code pass.
extern bool g_bSeqChanged;

// The three tables a compile fills, allocated once and reused.
class CSeqProgram {
public:
    CSeqProgram();
    // nLine of the first label named exactly name, or -1.
    int FindLabel(std::string_view name) const;

    std::vector<SEQ_CODE> m_pSeqCode;    // kMaxLines records
    std::vector<SEQ_LABEL> m_pLabel;     // kMaxLabels entries
    std::vector<int32_t> m_pLineStart;   // kLineStartEntries offsets
};

class CSeqCompiler {
public:
    CSeqCompiler(CSeqProgram& program, ISequenceView& view, IMessageBoxes& boxes);

    bool CompileLines();
    bool CompileLabels();
    bool CompileCode(ICompileProgress* pProgress);
    // Selects line nLine (without its line break) and scrolls it into view.
    void SelectLine(int nLine);

private:
    CSeqProgram& m_program;
    ISequenceView& m_view;
    IMessageBoxes& m_boxes;
};

}  // namespace pelnor
