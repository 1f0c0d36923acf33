/*
 * Compiles the text of the sequence window into the tables of CSeqProgram in three passes, to be
 * run in the order lines, labels, code. The line pass clears the list of failed lines and fills
 * the line-start table, which SelectLine needs to mark a line. The later passes skip lines already
 * on that list, so a line is not reported again for a second reason. The code pass offers a line
 * to the family parsers in turn and, after a success, copies its constants from the shared
 * argument slots into the pool.
 */
#include "seq/SeqCompiler.h"

#include <algorithm>
#include <climits>
#include <cstring>

#include "res/CompileMessages.h"
#include "seq/ArgForms.h"
#include "seq/ArgSyntax.h"
#include "seq/FamilyParsers.h"
#include "seq/Opcodes.h"
#include "seq/StatementTable.h"

namespace pelnor {

namespace {

using FamilyParser = int (*)(CParseContext&, int, std::string_view);
// A parser answers 0 for a line that is not of its family, as ParseSend does when BeginStatement
// finds no statement; the code pass stops at the first other answer, positive for compiled,
// negative for an error already reported.
constexpr FamilyParser kParsers[] = {ParsePort,      ParseFlow,       ParseInterrupt, ParseCtrlChar,
                                     ParseBcc,       ParseTimeBuffer, ParseReceive,   ParseSend,
                                     ParseCondition, ParseWindow};

constexpr int kLineBreakChars = 2;  // a line break counts as CR LF

// The text between the quotes of an argument slot (empty for a slot shorter
// than its quotes): the slot holds the argument as ParseArgs left it, tidied
// by the family parser for the forms that are trimmed anyway.
std::string_view Unquoted(const char* slot) {
    const std::string_view arg(slot);
    // A slot holding "AB" with its quotes is 4 bytes and gives the 2 between them. The view points
    // into the slot, so it must be used before the next line refills it.
    return arg.size() >= 2 ? arg.substr(1, arg.size() - 2) : std::string_view();
}

}  // namespace

// The constants of the line just compiled, from the argument slots its family
// parser filled, in the forms the engine uses them.
void CSeqCompiler::KeepConstants(int nOp, std::string_view written, std::string_view line,
                                 const ArgSlots& slots) {
    // One constant goes in for each entry, even an empty one, because CSeqProgram::Constant finds
    // an argument by its place in this same list.
    for (const ConstantArg& c : ConstantArgs(nOp)) {
        const std::string_view arg =
            c.nArg >= 1 && c.nArg <= kMaxArgs ? Unquoted(slots.szArg[c.nArg - 1]) : "";
        switch (c.form) {
            case ConstantForm::String:
                m_program.AddConstant(arg);
                break;
            case ConstantForm::Name:
                m_program.AddConstant(TrimBlankView(arg));
                break;
            case ConstantForm::Hex:
                m_program.AddConstant(HexDigitsToBytes(TrimBlankView(arg)));
                break;
            case ConstantForm::Line:
                m_program.AddConstant(written);
                break;
            case ConstantForm::LogText:
                m_program.AddConstant(line.empty() ? line : TrimBlankView(line.substr(1)));
                break;
        }
    }
}

CSeqCompiler::CSeqCompiler(CSeqProgram& program, ISequenceView& view, IMessageBoxes& boxes)
    : m_program(program), m_view(view), m_boxes(boxes) {}

void CSeqCompiler::ShowMessage(const std::string& textCp932) {
    m_boxes.MessageBox(textCp932, MsgIcon::Stop, MsgButtons::Ok);
}

// The box counts lines from 1. The error is not noted here: a pass must also call GoOnAfterError
// to have the line skipped later.
int CSeqCompiler::ReportLineError(int nLine, const FixedText& message) {
    SelectLine(nLine);
    ShowMessage(FormatText(message, nLine + 1));
    return -1;
}

bool CSeqCompiler::GoOnAfterError(int nLine) {
    if (nLine < 0) {
        m_bFatal = true;
        return false;
    }
    // Kept sorted and free of duplicates, as the binary search in LineHadError needs.
    auto at = std::lower_bound(m_errorLines.begin(), m_errorLines.end(), nLine);
    if (at == m_errorLines.end() || *at != nLine) m_errorLines.insert(at, nLine);
    return m_bEveryError;
}

bool CSeqCompiler::LineHadError(int nLine) const {
    return std::binary_search(m_errorLines.begin(), m_errorLines.end(), nLine);
}

void CSeqCompiler::SelectLine(int nLine) {
    const std::vector<int32_t>& start = m_program.m_pLineStart;
    if (nLine < 0) nLine = 0;
    // To the start of the next line less its line break; to the end of the
    // text when the table holds no start for the next line.
    int column = INT_MAX;
    // Starts of 0 and 7 give column 5. A next start that is not larger is one the line pass has
    // not filled in yet; it leaves INT_MAX, which SetSelection takes as the end of the line.
    if (nLine + 1 < m_program.m_nLineCount && nLine + 1 < kLineStartEntries &&
        start[nLine + 1] > start[nLine])
        column = start[nLine + 1] - start[nLine] - kLineBreakChars;
    m_view.SetSelection({nLine, 0}, {nLine, column}, true);
}

bool CSeqCompiler::CompileLines() {
    m_errorLines.clear();
    m_bFatal = false;
    int n = m_view.GetLineCount();
    if (n > kMaxLines) {
        ShowMessage(kMsgTooManyLines.cp932);
        return GoOnAfterError(-1);
    }
    std::vector<int32_t>& start = m_program.m_pLineStart;
    // The starts are zeroed and the count set before the loop, because an error inside it calls
    // SelectLine, which reads both.
    std::fill(start.begin(), start.end(), 0);
    m_program.m_nLineCount = n;
    std::string buffer;
    for (int i = 1; i < n; ++i) {
        int length = static_cast<int>(m_view.ReadLine(i - 1, buffer).size());
        start[i] = start[i - 1] + length + kLineBreakChars;
        // The span includes the line break, so here 254 bytes are already too long, while the last
        // line, which has none, may hold 255.
        if (start[i] - start[i - 1] >= kMaxLineSpan) {
            ReportLineError(i - 1, kMsgLineTooLong);
            if (!GoOnAfterError(i - 1)) return false;
        }
    }
    if (n <= 0) return true;
    int lastLength = static_cast<int>(m_view.ReadLine(n - 1, buffer).size());
    if (lastLength >= kMaxLineSpan) {
        ReportLineError(n - 1, kMsgLineTooLong);
        if (!GoOnAfterError(n - 1)) return false;
    }
    // One entry past the last line holds the end of the text; OffsetToPos uses it as the end of
    // that line.
    start[n] = start[n - 1] + lastLength;
    for (int i = 0; i < n; ++i)
        if (!LineHadError(i) && !m_view.HasCp932Form(i)) {
            ReportLineError(i, kMsgNoCp932Form);
            if (!GoOnAfterError(i)) return false;
        }
    return true;
}

bool CSeqCompiler::CompileLabels() {
    std::vector<SEQ_LABEL>& labels = m_program.m_pLabel;
    std::memset(labels.data(), 0, labels.size() * sizeof(SEQ_LABEL));
    m_program.IndexLabels();
    int count = 0;
    std::string buffer;
    for (int i = 0; i < m_view.GetLineCount(); ++i) {
        std::string_view line = TrimBlankView(m_view.ReadLine(i, buffer));
        if (line.empty() || line[0] != ':' || LineHadError(i)) continue;
        if (count >= kMaxLabels) {
            ShowMessage(kMsgTooManyLabels.cp932);
            return GoOnAfterError(-1);
        }
        std::string_view name = line.substr(1);
        if (name.size() > static_cast<size_t>(kMaxLabelName)) {
            ReportLineError(i, kMsgLabelTooLong);
            if (!GoOnAfterError(i)) return false;
            continue;  // not a label the code pass can go to
        }
        labels[count].nLine = i;
        std::memcpy(labels[count].szName, name.data(), name.size());
        labels[count].szName[name.size()] = '\0';
        ++count;
    }
    // Each label with a later one of its name, reported with the first such.
    for (int j = 0; j < count; ++j) {
        for (int k = j + 1; k < count; ++k) {
            if (std::strcmp(labels[j].szName, labels[k].szName) != 0) continue;
            SelectLine(labels[j].nLine);
            ShowMessage(FormatText(kMsgDuplicateLabel, labels[j].szName, labels[j].nLine + 1,
                                   labels[k].nLine + 1));
            if (!GoOnAfterError(labels[j].nLine)) return false;
            break;
        }
    }
    m_program.IndexLabels();
    return true;
}

bool CSeqCompiler::CompileCode(ICompileProgress* pProgress) {
    // Stays 0 on every early return, so the records of a failed pass are not taken for those of
    // the present text.
    m_program.m_nRevision = 0;
    m_program.ClearConstants();
    static_assert(kPresetWord == static_cast<int32_t>(0x01010101u * (kPresetWord & 0xFF)),
                  "the preset is one byte repeated, so that it is set as bytes");
    std::memset(m_program.m_pSeqCode.data(), kPresetWord & 0xFF,
                m_program.m_pSeqCode.size() * sizeof(SEQ_CODE));
    CParseContext ctx(m_program, *this);
    int n = m_view.GetLineCount();
    if (n > kMaxLines) n = kMaxLines;  // the line pass has refused longer texts
    std::string buffer;
    for (int i = 0; i < n; ++i) {
        // Ahead of every continue below, so that an empty or failed line still has a start, which
        // also ends the range of the line before it.
        m_program.BeginLineConstants(i);
        const std::string_view written = m_view.ReadLine(i, buffer);
        std::string_view line = TrimBlankView(written);
        if (pProgress) {
            pProgress->ShowPosition(static_cast<int>(100LL * (i + 1) / n));
            pProgress->ShowLine(FormatText(kMsgProgressLine, i + 1, std::string(line).c_str()));
        }
        if (line.empty()) {
            m_program.m_pSeqCode[i].nWord[0] = op::EMPTY;
            continue;
        }
        if (LineHadError(i)) continue;  // reported by an earlier pass
        int result = 0;
        for (FamilyParser parse : kParsers) {
            result = parse(ctx, i, line);
            if (result != 0) break;
        }
        if (result == 0) ReportLineError(i, kMsgUnrecognized);
        if (result <= 0) {
            if (!GoOnAfterError(i)) return false;
            continue;
        }
        KeepConstants(m_program.m_pSeqCode[i].nWord[0], written, line, ctx.slots);
    }
    // Errors of the earlier passes count too. Without EndConstants the pool answers nothing, and
    // the revision stays 0.
    if (m_bEveryError && HasErrors()) return false;
    m_program.EndConstants(n);
    m_program.m_nRevision = m_view.Revision();
    return true;
}

}  // namespace pelnor
