// The timeline window: the port's data and control lines on one time axis,
// drawn from the current run's events as they come or from a journal file,
// with export of the visible range or the whole run to SVG and PNG, and of
// its events to pcapng (Wireshark) and VCD (logic-analyser viewers).
#pragma once

#include <QWidget>
#include <memory>

#include "timeline/TimelineFeed.h"
#include "timeline/TimelineModel.h"

class QAction;
class QLabel;
class QScrollBar;
class QTimer;

namespace pelnor {

class CTimelineCanvas;
class CWindowRegistry;

class CTimelineWindow : public QWidget {
    Q_OBJECT
  public:
    explicit CTimelineWindow(QWidget* parent = nullptr);
    ~CTimelineWindow() override;

    const CTimelineModel& Model() const { return m_model; }
    CTimelineCanvas* Canvas() const { return m_pCanvas; }
    // Where a run's port delivers its events (any thread). Taken in a few
    // times a second while the window lives.
    const std::shared_ptr<CTimelineFeed>& Feed() const { return m_pFeed; }

    // A new run begins: the events shown so far go, the view follows the run.
    void StartRun();
    // Takes in what the feed holds now.
    void TakeFeed();
    // Shows the journal file; false (with the message box) when it cannot be read.
    bool OpenJournal(const QString& path);
    // Writes the visible range, or the whole run, to SVG, PNG, pcapng, pcap or
    // VCD (by the name's ending): false with the message box when it cannot.
    bool Export(const QString& path, bool bWhole);

  signals:
    // An event was clicked: the window that shows it should jump there.
    void eventChosen(const pelnor::TimelineEventRef& event, int32_t nUtcOffset);

  private:
    void BuildToolBar();
    void OnExport(bool bWhole);
    void OnOpen();
    void UpdateScrollBar();
    void OnScrolled(int nValue);
    void UpdateStatus();

    CTimelineModel m_model;
    std::vector<JournalEvent> m_events;  // what the model shows, for the captures
    std::shared_ptr<CTimelineFeed> m_pFeed = std::make_shared<CTimelineFeed>();
    CTimelineCanvas* m_pCanvas = nullptr;
    QScrollBar* m_pScrollBar = nullptr;
    QLabel* m_pStatus = nullptr;
    QAction* m_pFollow = nullptr;
    QTimer* m_pFeedTimer = nullptr;
    int64_t m_nScrollUnitUs = 1;
    bool m_bScrolling = false;
};

// The jump of a click in the timeline: the sequence line that the event
// belongs to, and the entry of its second in the data window that shows it
// (send data for a send, receive data for a receive, the log for the rest).
void JumpToTimelineEvent(CWindowRegistry& windows, const TimelineEventRef& event,
                         int32_t nUtcOffset);

}  // namespace pelnor
