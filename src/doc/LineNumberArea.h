// The margin of the sequence editor that shows line numbers, the breakpoints
// and the line a paused run stands at; a click toggles a breakpoint.
#pragma once

#include <QWidget>

namespace pelnor {

class CSeqEditView;

class CLineNumberArea : public QWidget {
    Q_OBJECT
  public:
    explicit CLineNumberArea(CSeqEditView* view);
    QSize sizeHint() const override;
    int AreaWidth() const;
    static constexpr int kMarkWidth = 14;  // the breakpoint column at the left

  protected:
    void paintEvent(QPaintEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;

  private:
    CSeqEditView* m_pView;
};

}  // namespace pelnor
