/*
 * Provides two helpers beside a timeline: a table of the gaps between requests and answers, and a
 * search bar that steps through matching events. Both read a shared model by reference and report
 * a choice by signal, leaving it to the receiver to move the view. The table has to be told
 * through ModelChanged when the model changes, since its rows are announced to Qt from there. The
 * search runs when a step is asked for, not while typing, and keeps its matches until the text
 * changes.
 */
#include "doc/TimelineTools.h"

#include <QAbstractTableModel>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>
#include <algorithm>

#include "res/TimelineMessages.h"
#include "timeline/TimelineLayout.h"
#include "timeline/TimelineQuery.h"
#include "ui/QtText.h"

namespace pelnor {

// The gaps as rows, read from the model when shown: a long run's table costs
// nothing until it is scrolled to.
class CGapTableModel : public QAbstractTableModel {
  public:
    explicit CGapTableModel(const CTimelineModel& model, QObject* parent)
        : QAbstractTableModel(parent), m_model(model) {}
    // All rows anew (another run), or the new ones added below (the same run
    // going on, the row chosen and the scrolling kept).
    void Update(bool bReplaced) {
        // m_nRows is the count the view has been told, and data() checks rows against it and not
        // against the model, so this must run after each change of the gaps.
        const int nRows = static_cast<int>(m_model.Gaps().size());
        if (!bReplaced && nRows > m_nRows) {
            // The last row is inclusive: going from 5 to 8 gaps announces rows 5 to 7. The count
            // changes between the begin and end calls, as Qt requires.
            beginInsertRows({}, m_nRows, nRows - 1);
            m_nRows = nRows;
            endInsertRows();
        } else if (bReplaced || nRows != m_nRows) {
            beginResetModel();
            m_nRows = nRows;
            endResetModel();
        }
    }
    int rowCount(const QModelIndex& parent) const override {
        // Cells have no children, so a valid parent gets no rows, as Qt expects of a flat table.
        return parent.isValid() ? 0 : m_nRows;
    }
    int columnCount(const QModelIndex& parent) const override { return parent.isValid() ? 0 : 4; }
    QVariant headerData(int nSection, Qt::Orientation orientation, int nRole) const override {
        if (orientation != Qt::Horizontal || nRole != Qt::DisplayRole) return {};
        return Text(tl::kGapColumns[nSection]);
    }
    QVariant data(const QModelIndex& index, int nRole) const override {
        // The first and last columns hold times and are right-aligned; the two burst labels keep
        // the default.
        if (nRole == Qt::TextAlignmentRole && index.column() != 1 && index.column() != 2)
            return QVariant(Qt::AlignRight | Qt::AlignVCenter);
        if (nRole != Qt::DisplayRole || index.row() >= m_nRows) return {};
        const TimelineGap& gap = m_model.Gaps()[static_cast<size_t>(index.row())];
        switch (index.column()) {
            case 0: {  // the request's start, where a click on the row goes
                const TimelineBurst& send = m_model.Bursts(true)[gap.nSendBurst];
                return QString::fromStdString("+" +
                                              FormatDuration(send.nStartUs - m_model.BeginUs()));
            }
            case 1:
            case 2: {
                const bool bSent = index.column() == 1;
                // Each gap holds one index into the sent bursts and one into the received ones, so
                // the list and the index must be picked by the same flag.
                const TimelineBurst& burst =
                    m_model.Bursts(bSent)[bSent ? gap.nSendBurst : gap.nRecvBurst];
                return QString::fromStdString(BurstLabel(m_model, bSent, burst, 24));
            }
            default:
                // The wait itself. The first column shows where the request starts, not nFromUs,
                // so the two can't be added to get the answer's time.
                return QString::fromStdString(FormatDuration(gap.nToUs - gap.nFromUs));
        }
    }

  private:
    const CTimelineModel& m_model;
    int m_nRows = 0;
};

CTimelineGapTable::CTimelineGapTable(const CTimelineModel& model, QWidget* parent)
    : QWidget(parent), m_model(model) {
    setObjectName(QStringLiteral("TimelineGapTable"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 2, 4, 2);
    m_pSummary = new QLabel(this);
    layout->addWidget(m_pSummary);
    m_pRows = new CGapTableModel(model, this);
    m_pTable = new QTableView(this);
    m_pTable->setModel(m_pRows);
    m_pTable->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_pTable->setSelectionMode(QAbstractItemView::SingleSelection);
    m_pTable->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_pTable->verticalHeader()->setDefaultSectionSize(20);
    m_pTable->horizontalHeader()->setStretchLastSection(true);
    m_pTable->setMinimumHeight(140);
    layout->addWidget(m_pTable);
    // A click, or the keys moving the row, jump to that exchange.
    connect(m_pTable->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& index) {
                if (index.isValid()) emit gapChosen(index.row());
            });
    // A click on the row that is already current changes no row, so it needs its own signal. A
    // click on another row emits gapChosen from both connections, so receivers must bear the
    // repeat.
    connect(m_pTable, &QTableView::clicked, this,
            [this](const QModelIndex& index) { emit gapChosen(index.row()); });
    ModelChanged();
}

CTimelineGapTable::~CTimelineGapTable() = default;

void CTimelineGapTable::ModelChanged(bool bReplaced) {
    m_pRows->Update(bReplaced);
    const TimelineGapStats stats = GapStatistics(m_model);
    // With no gaps the minimum, median and the rest mean nothing, so a plain message replaces
    // them.
    if (stats.nCount == 0) {
        m_pSummary->setText(Text(tl::kNoGaps));
        return;
    }
    // The temporary strings behind c_str() live until the whole statement ends, so Format must use
    // them up within this call.
    m_pSummary->setText(
        Format(tl::kGapSummary, static_cast<int>(stats.nCount),
               FormatDuration(stats.nMinUs).c_str(), FormatDuration(stats.nMedianUs).c_str(),
               FormatDuration(stats.nP99Us).c_str(), FormatDuration(stats.nMaxUs).c_str()));
}

CTimelineSearchBar::CTimelineSearchBar(const CTimelineModel& model, QWidget* parent)
    : QWidget(parent), m_model(model) {
    setObjectName(QStringLiteral("TimelineSearchBar"));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(4, 2, 4, 2);
    layout->addWidget(new QLabel(Text(tl::kSearchLabel), this));
    m_pField = new QLineEdit(this);
    m_pField->setPlaceholderText(Text(tl::kSearchHint));
    m_pField->setClearButtonEnabled(true);
    layout->addWidget(m_pField, 1);
    auto* previous = new QPushButton(Text(tl::kSearchPrevious), this);
    auto* next = new QPushButton(Text(tl::kSearchNext), this);
    layout->addWidget(previous);
    layout->addWidget(next);
    m_pResult = new QLabel(this);
    m_pResult->setMinimumWidth(120);
    layout->addWidget(m_pResult);
    connect(previous, &QPushButton::clicked, this, &CTimelineSearchBar::Previous);
    connect(next, &QPushButton::clicked, this, &CTimelineSearchBar::Next);
    // Typing only drops the old result; the next step searches. m_nCurrent stays, so a new query
    // goes on from the event last chosen.
    connect(m_pField, &QLineEdit::textChanged, this, [this] {
        m_bStale = true;
        m_pResult->clear();
    });
}

void CTimelineSearchBar::keyPressEvent(QKeyEvent* e) {
    // Enter finds the next, Shift and Enter the previous; Escape closes the bar.
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
        (e->modifiers() & Qt::ShiftModifier) ? Previous() : Next();
        return;
    }
    if (e->key() == Qt::Key_Escape) {
        // Only hides the bar: the text and the matches stay for the next time.
        hide();
        return;
    }
    QWidget::keyPressEvent(e);
}

// Returns whether the query could be read, not whether anything matched; Step tells an empty
// result apart. Unchanged text reuses the matches found before.
bool CTimelineSearchBar::Find() {
    if (!m_bStale && m_query == m_pField->text()) return true;
    m_query = m_pField->text();
    m_matches.clear();
    TimelineQuery query;
    if (!ParseTimelineQuery(m_query.toStdString(), query)) {
        m_pResult->setText(Text(tl::kSearchNotUnderstood));
        // The empty list goes out as well, so a listener drops the earlier matches. m_bStale isn't
        // cleared on this path, so a further try parses again and brings the message back.
        emit matchesFound(m_matches);
        return false;
    }
    m_matches = FindTimelineEvents(m_model, query);
    m_bStale = false;
    emit matchesFound(m_matches);
    return true;
}

int CTimelineSearchBar::Step(int nFromEvent, bool bForward) {
    if (!Find()) return -1;
    if (m_matches.empty()) {
        m_pResult->setText(Text(tl::kSearchNone));
        return -1;
    }
    // From the event given, round the end to the other end.
    const uint32_t nFrom = static_cast<uint32_t>(std::max(nFromEvent, -1));
    // Needs the matches in ascending order. With 3, 8 and 20, going forward from 8 gives 20 and
    // from 20 wraps to 3; going back from 8 gives 3 and from 3 wraps to 20. The start needn't be a
    // match: from 10 the neighbours are 20 and 8.
    auto it = bForward ? std::upper_bound(m_matches.begin(), m_matches.end(), nFrom)
                       : std::lower_bound(m_matches.begin(), m_matches.end(), nFrom);
    // With no event to start from, forward takes the first match, and backward starts at the end
    // so that the step below gives the last.
    if (nFromEvent < 0) it = bForward ? m_matches.begin() : m_matches.end();
    if (bForward && it == m_matches.end()) it = m_matches.begin();
    // The list isn't empty here, so stepping back from its end is valid.
    if (!bForward) it = it == m_matches.begin() ? std::prev(m_matches.end()) : std::prev(it);
    const int nAt = static_cast<int>(it - m_matches.begin());
    m_pResult->setText(Format(tl::kSearchPosition, nAt + 1, static_cast<int>(m_matches.size())));
    return static_cast<int>(*it);
}

void CTimelineSearchBar::Next() {
    const int nEvent = Step(m_nCurrent, true);
    // m_nCurrent is an event index, not a place in the matches, so it keeps its meaning across
    // queries. It is set before the signal goes out, and a step that finds nothing leaves it
    // alone.
    if (nEvent >= 0) emit matchChosen(m_nCurrent = nEvent);
}

void CTimelineSearchBar::Previous() {
    const int nEvent = Step(m_nCurrent, false);
    if (nEvent >= 0) emit matchChosen(m_nCurrent = nEvent);
}

}  // namespace pelnor
