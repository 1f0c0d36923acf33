// The timeline window: the port's data and control lines on one time axis,
// drawn from the current run's events as they come or from a journal file,
// with the cursors, the table of answer times, the search bar, and export of
// the visible range or the whole run to SVG and PNG, and of its events to
// pcapng (Wireshark) and VCD (logic-analyser viewers).
#pragma once

#include <QWidget>
#include <memory>

#include "exec/ExecHost.h"
#include "timeline/TimelineFeed.h"
#include "timeline/TimelineModel.h"

class QAction;
class QLabel;
class QScrollBar;
class QTimer;

namespace pelnor {

class CTimelineCanvas;
class CTimelineGapTable;
class CTimelineSearchBar;
class CWindowRegistry;

class CTimelineWindow : public QWidget {
    Q_OBJECT
  public:
    explicit CTimelineWindow(QWidget* parent = nullptr);
    ~CTimelineWindow() override;

    const CTimelineModel& Model() const { return m_model; }
    CTimelineCanvas* Canvas() const { return m_pCanvas; }
    CTimelineGapTable* GapTable() const { return m_pGapTable; }
    CTimelineSearchBar* SearchBar() const { return m_pSearchBar; }
    // Where a run's port delivers its events (any thread). Taken in a few
    // times a second while the window lives.
    const std::shared_ptr<CTimelineFeed>& Feed() const { return m_pFeed; }

    // A new run of the sequence at the path begins: the events shown so far
    // go, the view follows the run.
    void StartRun(const QString& sequencePath = {});
    // The sequence the events are of: the run's, or the one a journal names
    // ("" for a journal that names none); the hash of its bytes when known.
    const QString& SequencePath() const { return m_sequencePath; }
    const QString& SequenceHash() const { return m_sequenceHash; }
    // Selects the last event at or before the time that a data window's entry
    // of that kind shows (a send, a receive, anything for the log) and brings
    // it into view: the jump from an entry to the timeline. False when none.
    bool SelectEventOfEntry(WindowKind kind, int64_t nTimeUs);
    // Takes in what the feed holds now.
    void TakeFeed();
    // Shows the journal file; false (with the message box) when it cannot be read.
    bool OpenJournal(const QString& path);
    // Writes the visible range, or the whole run, to SVG, PNG, pcapng, pcap or
    // VCD (by the name's ending): false with the message box when it cannot.
    bool Export(const QString& path, bool bWhole);

  signals:
    // An event was clicked: the window that shows it should jump there.
    void eventChosen(const pelnor::TimelineEventRef& event);

  private:
    void BuildToolBar();
    void OnExport(bool bWhole);
    void OnOpen();
    void UpdateScrollBar();
    void OnScrolled(int nValue);
    void UpdateStatus();
    void ModelChanged(bool bReplaced = true);
    // Selects the event, shows it and jumps to it as a click on it does.
    void ChooseEvent(int nEvent);
    void ChooseGap(int nGap);

    CTimelineModel m_model;
    std::vector<JournalEvent> m_events;  // what the model shows, for the captures
    std::shared_ptr<CTimelineFeed> m_pFeed = std::make_shared<CTimelineFeed>();
    CTimelineCanvas* m_pCanvas = nullptr;
    QScrollBar* m_pScrollBar = nullptr;
    QLabel* m_pStatus = nullptr;
    QAction* m_pFollow = nullptr;
    QAction* m_pShowGaps = nullptr;
    CTimelineGapTable* m_pGapTable = nullptr;
    CTimelineSearchBar* m_pSearchBar = nullptr;
    QTimer* m_pFeedTimer = nullptr;
    QString m_sequencePath, m_sequenceHash;
    int64_t m_nScrollUnitUs = 1;
    bool m_bScrolling = false;
};

// The jump of a click in the timeline: the entry that the data window showing
// it wrote at that moment (send data for a send, receive data for a receive,
// the log for the rest), and the sequence line of the event (the line that
// entry names, else the journal's) when bSeqLine.
void JumpToTimelineEvent(CWindowRegistry& windows, const TimelineEventRef& event, bool bSeqLine);

}  // namespace pelnor
