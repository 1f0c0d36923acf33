// The sequence editor: the text the compiler and the executor read line by
// line in CP932, the text limit, the highlighting and the line-number
// margin, the line commands and the sequence's context menu.
#pragma once

#include <QHash>
#include <QTextBlock>
#include <string>
#include <vector>

#include "doc/NewView.h"
#include "seq/SequenceView.h"

namespace pelnor {

class CLineNumberArea;

class CSeqEditView : public CNewView, public ISequenceView {
    Q_OBJECT
  public:
    explicit CSeqEditView(QWidget* parent = nullptr);

    // ISequenceView: the sequence text in CP932, line by line.
    int GetLineCount() const override;
    std::string GetLine(int nLine) const override;
    bool HasCp932Form(int nLine) const override;
    // A new revision at every change of the text: an edit, a load, a replace.
    uint64_t Revision() const override { return m_nRevision; }
    void SetSelection(TextPos anchor, TextPos caret, bool bScroll) override;
    void SetReadOnly(bool bReadOnly) override;

    // The whole text in CP932 with CR LF; *pLossless tells whether every
    // character had a CP932 form.
    std::string TextCp932(bool* pLossless = nullptr) const;
    // Replaces the text (file load); not an edit of the user.
    void SetTextCp932(std::string_view textCp932);
    // Replaces the text with Unicode lines (a UTF-8 file's load).
    void SetTextLines(const QStringList& lines);

    bool RunCommand(int nCommand) override;
    void ApplyDisplayFont() override;
    QMenu* CreateContextMenu(QWidget* parent) override;
    // The line-number margin.
    void PaintLineNumbers(QWidget* area, const QRect& rect);

    // Breakpoints (SeqBreakpoints.cpp): marks on lines (0-based) that move with
    // their lines as lines are inserted or deleted. Toggling works while the
    // text is locked; a click in the margin toggles too.
    void ToggleBreakpoint(int nLine);
    void SetBreakpoints(const std::vector<int>& lines);
    std::vector<int> Breakpoints() const;
    // A breakpoint on the line that stops only when the condition holds (an
    // empty one: always); the condition of a line's breakpoint, empty if none.
    void SetBreakpointCondition(int nLine, const QString& condition);
    QString BreakpointCondition(int nLine) const;
    void OnMarginClicked(int nY);
    // The line a paused run stands at, marked and scrolled into view; -1 none.
    void SetDebugLine(int nLine);
    int DebugLine() const { return m_nDebugLine; }

  signals:
    void breakpointsChanged();
    // An insertion was refused because the text would pass kViewTextLimit.
    void textLimitReached();

  protected:
    void keyPressEvent(QKeyEvent* e) override;
    void insertFromMimeData(const QMimeData* source) override;
    void inputMethodEvent(QInputMethodEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

  private:
    bool AllowsInsertion(const QString& text) const;
    void RefuseInsertion();
    void DeleteLine();
    void DeleteToLineEnd();
    void DeleteToLineStart();
    void DuplicateLine();
    int CharPosition(int nLine, int nByteColumn) const;
    void UpdateLineNumberWidth();
    void ReplaceText(const QStringList& lines);

    void MoveMarkWithSplitLine(int nPosition, int nRemoved, int nAdded);
    void PaintDebugMarks(QPainter& painter, const QTextBlock& block, int nTop, int nHeight);

    CLineNumberArea* m_pLineNumbers = nullptr;
    uint64_t m_nRevision = NewTextRevision();
    int m_nDebugLine = -1;
    // Lines whose CP932 bytes do not survive a round trip through Unicode
    // (bytes that are not CP932, duplicate codes): their text maps back to the
    // bytes read, so an unchanged line is written and re-read byte for byte.
    QHash<QString, std::string> m_originalLines;
};

}  // namespace pelnor
