// The margin of the sequence editor that shows line numbers.
#pragma once

#include <QWidget>

namespace pelnor {

class CNewView;

class CLineNumberArea : public QWidget {
    Q_OBJECT
  public:
    explicit CLineNumberArea(CNewView* view);
    QSize sizeHint() const override;
    int AreaWidth() const;

  protected:
    void paintEvent(QPaintEvent* e) override;

  private:
    CNewView* m_pView;
};

}  // namespace pelnor
