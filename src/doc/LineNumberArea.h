// The margin of the sequence editor that shows line numbers.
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

  protected:
    void paintEvent(QPaintEvent* e) override;

  private:
    CSeqEditView* m_pView;
};

}  // namespace pelnor
