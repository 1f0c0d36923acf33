// The compile driver: the line, label and code passes over the text of the
// sequence window, filling the tables of CSeqProgram.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "seq/ArgSyntax.h"
#include "seq/SeqCode.h"
#include "seq/SequenceView.h"
#include "text/Cp932.h"

namespace pelnor {

// The three tables a compile fills, allocated once and reused.
class CSeqProgram {
  public:
    CSeqProgram();
    // nLine of the first label named exactly name, or -1.
    int FindLabel(std::string_view name) const;

    std::vector<SEQ_CODE> m_pSeqCode;   // kMaxLines records
    std::vector<SEQ_LABEL> m_pLabel;    // kMaxLabels entries
    std::vector<int32_t> m_pLineStart;  // kLineStartEntries offsets
    int m_nLineCount = 0;               // lines of the text the last line pass saw
    // The revision of the text (ISequenceView::Revision) the records were
    // compiled from; 0 while no code pass has succeeded since the last began.
    uint64_t m_nRevision = 0;

    // The line and column of a character offset as the line-start table counts
    // it (each line break two characters); offsets inside a line break or past
    // the end give the end of that line or of the last line.
    TextPos OffsetToPos(int32_t offset) const;

    // Rebuilds the look-up behind FindLabel from m_pLabel; the label pass
    // calls it. FindLabel stays right without it, only slower.
    void IndexLabels();

    // The constant pool: the strings, hexadecimal data, file names and texts
    // of the statements (ConstantArgs), as the engine uses them, so that a run
    // never reads the sequence text again nor parses an argument. Each line's
    // constants follow one another in ConstantArgs order, lines in order.
    // Argument nArg (0: the line's own form) of the statement at nLine; empty
    // when the statement keeps no such constant.
    std::string_view Constant(int nLine, int nArg) const;
    // Every constant of a line, in pool order (the dump lists them so).
    std::span<const uint32_t> ConstantEnds(int nLine) const;
    std::string_view ConstantBytes() const { return m_constantBytes; }
    // The code pass: empties the pool, then begins each line in turn and adds
    // its constants, and ends after the last line it compiled.
    void ClearConstants();
    void BeginLineConstants(int nLine) {
        m_firstConstant[static_cast<size_t>(nLine)] = static_cast<int32_t>(m_constantEnd.size());
    }
    void AddConstant(std::string_view bytes) {
        m_constantBytes.append(bytes);
        m_constantEnd.push_back(static_cast<uint32_t>(m_constantBytes.size()));
    }
    void EndConstants(int nLines);

  private:
    std::unordered_map<size_t, int> m_labelIndex;  // hash of a name -> its entry
    std::string m_constantBytes;                   // every constant, one after another
    std::vector<uint32_t> m_constantEnd;           // where each constant ends in m_constantBytes
    std::vector<int32_t> m_firstConstant;          // per line: its first constant; one more entry
    int m_nConstantLines = 0;  // lines the last code pass completed
};

class CSeqCompiler {
  public:
    CSeqCompiler(CSeqProgram& program, ISequenceView& view, IMessageBoxes& boxes);

    // Each pass returns false at the first error it reports, which it reports
    // as a message box after selecting the line. With SetReportEveryError the
    // passes go on past the error of a line, each error reported exactly as
    // the first one would be, and return false only when the passes after
    // them cannot run (too many lines or labels); the code pass then returns
    // true only when the whole text compiled.
    bool CompileLines();
    bool CompileLabels();
    bool CompileCode(ICompileProgress* pProgress);
    // Off by default (the first error stops the compile, as Run wants); the
    // language server's diagnostics turn it on to list every error at once.
    void SetReportEveryError(bool bEvery) { m_bEveryError = bEvery; }
    bool HasErrors() const { return !m_errorLines.empty() || m_bFatal; }
    // Selects line nLine (without its line break) and scrolls it into view.
    void SelectLine(int nLine);
    // Selects line nLine, shows message formatted with nLine + 1 in a stop box
    // and returns -1: how a family parser reports an error.
    int ReportLineError(int nLine, const FixedText& message);

  private:
    void ShowMessage(const std::string& textCp932);
    void KeepConstants(int nOp, std::string_view written, std::string_view line,
                       const ArgSlots& slots);
    // Notes an error of nLine (-1: of the whole text); true when the pass is
    // to go on to the next line.
    bool GoOnAfterError(int nLine);
    bool LineHadError(int nLine) const;

    CSeqProgram& m_program;
    ISequenceView& m_view;
    IMessageBoxes& m_boxes;
    bool m_bEveryError = false;
    bool m_bFatal = false;
    std::vector<int> m_errorLines;  // lines that had an error in this compile, ascending
};

}  // namespace pelnor
