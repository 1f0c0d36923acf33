/*
 * Draws and handles no line itself: painting and clicks go to the editor, which knows the line
 * positions, while the width is worked out here from the line count.
 */
#include "doc/LineNumberArea.h"

#include <QMouseEvent>

#include "doc/SeqEditView.h"

namespace pelnor {

CLineNumberArea::CLineNumberArea(CSeqEditView* view) : QWidget(view), m_pView(view) {}

int CLineNumberArea::AreaWidth() const {
    int nDigits = 1;
    for (int n = std::max(1, m_pView->blockCount()); n >= 10; n /= 10) ++nDigits;
    // At least three digits are reserved, so the margin keeps its width up to 999 lines; 1234
    // lines need four.
    nDigits = std::max(nDigits, 3);
    return 8 + kMarkWidth + m_pView->fontMetrics().horizontalAdvance(QLatin1Char('9')) * nDigits;
}

QSize CLineNumberArea::sizeHint() const {
    return QSize(AreaWidth(), 0);
}

void CLineNumberArea::mousePressEvent(QMouseEvent* e) {
    if (e->button() == Qt::LeftButton) m_pView->OnMarginClicked(e->position().toPoint().y());
}

void CLineNumberArea::paintEvent(QPaintEvent* e) {
    m_pView->PaintLineNumbers(this, e->rect());
}

}  // namespace pelnor
