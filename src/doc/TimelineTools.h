// The timeline window's instruments beside the picture: the table of answer
// times (each request's gap to its answer, with the least, median, 99th
// percentile and greatest) whose rows jump to the exchange, and the search
// bar that steps through the events a query finds.
#pragma once

#include <QWidget>
#include <vector>

#include "timeline/TimelineModel.h"

class QLabel;
class QLineEdit;
class QTableView;

namespace pelnor {

class CGapTableModel;

class CTimelineGapTable : public QWidget {
    Q_OBJECT
  public:
    CTimelineGapTable(const CTimelineModel& model, QWidget* parent = nullptr);
    ~CTimelineGapTable() override;
    // Call when the model got events, or was replaced.
    void ModelChanged(bool bReplaced = true);
    QTableView* Table() const { return m_pTable; }
    QLabel* Summary() const { return m_pSummary; }

  signals:
    // A row was chosen: the gap (an index into the model's gaps).
    void gapChosen(int nGap);

  private:
    const CTimelineModel& m_model;
    CGapTableModel* m_pRows;
    QTableView* m_pTable;
    QLabel* m_pSummary;
};

class CTimelineSearchBar : public QWidget {
    Q_OBJECT
  public:
    CTimelineSearchBar(const CTimelineModel& model, QWidget* parent = nullptr);
    QLineEdit* Field() const { return m_pField; }
    QLabel* Result() const { return m_pResult; }
    // The next (or previous) match after (before) the event, -1 for none; shows
    // "3/17" or why the query does not read.
    int Step(int nFromEvent, bool bForward);
    // Call when the model got events or was replaced: the matches are found again.
    void ModelChanged() { m_bStale = true; }
    // The event selected now, from which Next and Previous go on.
    void SetCurrent(int nEvent) { m_nCurrent = nEvent; }

  signals:
    void matchChosen(int nEvent);
    // The events the query finds, each time it is read anew (none for a query that does not read).
    void matchesFound(const std::vector<uint32_t>& events);

  protected:
    void keyPressEvent(QKeyEvent* e) override;

  public slots:
    void Next();
    void Previous();

  private:
    bool Find();

    const CTimelineModel& m_model;
    QLineEdit* m_pField;
    QLabel* m_pResult;
    std::vector<uint32_t> m_matches;
    QString m_query;
    bool m_bStale = true;
    int m_nCurrent = -1;  // the event last chosen
};

}  // namespace pelnor
