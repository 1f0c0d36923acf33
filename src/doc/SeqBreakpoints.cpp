// The sequence editor's breakpoints and the mark of the line a paused run
// stands at. A breakpoint is a mark in its line's block data, so it moves with
// the line when lines are inserted or deleted above it and goes with it when
// the line is deleted.
#include <QPainter>
#include <QTextBlock>

#include "doc/LineNumberArea.h"
#include "doc/SeqEditView.h"

namespace pelnor {

namespace {

// A breakpoint, with the condition it stops on (empty: always).
class CBreakpointMark : public QTextBlockUserData {
  public:
    explicit CBreakpointMark(QString condition = {}) : m_condition(std::move(condition)) {}
    QString m_condition;
};

CBreakpointMark* MarkOf(const QTextBlock& block) {
    return dynamic_cast<CBreakpointMark*>(block.userData());
}

bool HasMark(const QTextBlock& block) {
    return MarkOf(block) != nullptr;
}

}  // namespace

void CSeqEditView::ToggleBreakpoint(int nLine) {
    QTextBlock block = document()->findBlockByNumber(nLine);
    if (!block.isValid()) return;
    block.setUserData(HasMark(block) ? nullptr : new CBreakpointMark);
    m_pLineNumbers->update();
    emit breakpointsChanged();
}

void CSeqEditView::SetBreakpoints(const std::vector<int>& lines) {
    for (QTextBlock b = document()->begin(); b.isValid(); b = b.next())
        if (HasMark(b)) b.setUserData(nullptr);
    for (int nLine : lines) {
        QTextBlock block = document()->findBlockByNumber(nLine);
        if (block.isValid()) block.setUserData(new CBreakpointMark);
    }
    m_pLineNumbers->update();
    emit breakpointsChanged();
}

void CSeqEditView::SetBreakpointCondition(int nLine, const QString& condition) {
    QTextBlock block = document()->findBlockByNumber(nLine);
    if (!block.isValid()) return;
    block.setUserData(new CBreakpointMark(condition.trimmed()));
    m_pLineNumbers->update();
    emit breakpointsChanged();
}

QString CSeqEditView::BreakpointCondition(int nLine) const {
    const CBreakpointMark* pMark = MarkOf(document()->findBlockByNumber(nLine));
    return pMark ? pMark->m_condition : QString();
}

std::vector<int> CSeqEditView::Breakpoints() const {
    std::vector<int> lines;
    for (QTextBlock b = document()->begin(); b.isValid(); b = b.next())
        if (HasMark(b)) lines.push_back(b.blockNumber());
    return lines;
}

// Text inserted with a line break at the very start of a marked line (Enter
// there, or a paste) pushes the line's text down: its mark goes with the text,
// not with the new line left above it.
void CSeqEditView::MoveMarkWithSplitLine(int nPosition, int nRemoved, int nAdded) {
    if (nRemoved != 0 || nAdded <= 0) return;
    QTextBlock first = document()->findBlock(nPosition);
    if (!first.isValid() || first.position() != nPosition || !HasMark(first)) return;
    QTextBlock moved = document()->findBlock(nPosition + nAdded);
    if (!moved.isValid() || moved == first || HasMark(moved)) return;
    moved.setUserData(new CBreakpointMark(MarkOf(first)->m_condition));
    first.setUserData(nullptr);
    m_pLineNumbers->update();
    emit breakpointsChanged();
}

void CSeqEditView::OnMarginClicked(int nY) {
    const QTextBlock block = cursorForPosition(QPoint(0, nY)).block();
    if (block.isValid()) ToggleBreakpoint(block.blockNumber());
}

void CSeqEditView::SetDebugLine(int nLine) {
    m_nDebugLine = nLine;
    QList<QTextEdit::ExtraSelection> marks;
    const QTextBlock block = document()->findBlockByNumber(nLine);
    if (nLine >= 0 && block.isValid()) {
        QTextEdit::ExtraSelection mark;
        mark.cursor = QTextCursor(block);
        mark.format.setBackground(QColor(0xff, 0xf1, 0x76));
        mark.format.setProperty(QTextFormat::FullWidthSelection, true);
        marks.push_back(mark);
        QTextCursor caret(block);
        setTextCursor(caret);
        ensureCursorVisible();
    }
    setExtraSelections(marks);
    m_pLineNumbers->update();
}

// A red dot for a breakpoint, a yellow arrow for the line a paused run stands at.
void CSeqEditView::PaintDebugMarks(QPainter& painter, const QTextBlock& block, int nTop,
                                   int nHeight) {
    const int nSize = std::min(CLineNumberArea::kMarkWidth - 4, nHeight - 2);
    const QRectF dot(2, nTop + (nHeight - nSize) / 2.0, nSize, nSize);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    if (const CBreakpointMark* pMark = MarkOf(block)) {
        painter.setPen(QColor(0x8e, 0x1b, 0x1b));
        painter.setBrush(QColor(0xd3, 0x2f, 0x2f));
        painter.drawEllipse(dot);
        if (!pMark->m_condition.isEmpty()) {  // a conditional one: a white centre
            painter.setBrush(Qt::white);
            painter.drawEllipse(dot.adjusted(dot.width() / 3, dot.height() / 3, -dot.width() / 3,
                                             -dot.height() / 3));
        }
    }
    if (block.blockNumber() == m_nDebugLine) {
        QPolygonF arrow;
        arrow << dot.topLeft() << QPointF(dot.right(), dot.center().y()) << dot.bottomLeft();
        painter.setPen(QColor(0x80, 0x60, 0x00));
        painter.setBrush(QColor(0xff, 0xd6, 0x00));
        painter.drawPolygon(arrow);
    }
    painter.restore();
}

}  // namespace pelnor
