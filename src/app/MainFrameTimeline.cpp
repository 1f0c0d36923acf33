// The timeline window of the main frame: made when first asked for, fed by
// the runs' port events, and its clicks jump to the sequence line and the
// data-window entry of the event.
#include "app/MainFrame.h"
#include "comm/Journal.h"
#include "comm/PortMap.h"
#include "doc/TimelineCanvas.h"
#include "doc/TimelineWindow.h"
#include "exec/SeqEngine.h"

namespace pelnor {

CTimelineWindow* CMainFrame::Timeline() const {
    return m_pTimeline;
}

CTimelineWindow* CMainFrame::ShowTimeline() {
    if (!m_pTimeline) {
        m_pTimeline = new CTimelineWindow(this);
        connect(m_pTimeline, &CTimelineWindow::eventChosen, this,
                [this](const TimelineEventRef& event, int32_t nUtcOffset) {
                    JumpToTimelineEvent(m_windows, event, nUtcOffset);
                });
        // Opened during a run that is recorded: its events from now on.
        if (m_pEngine->IsRunning() && m_ports.Journal()) FeedTimeline(true);
    }
    m_pTimeline->show();
    m_pTimeline->raise();
    m_pTimeline->activateWindow();
    m_pTimeline->Canvas()->setFocus();  // the keys zoom and pan at once
    return m_pTimeline;
}

// The port's journal writer is where the run's events are made: the timeline
// listens to the one that records the run, or to one of its own that only
// passes the events on. Called as a run starts (before the port opens) and ends.
void CMainFrame::FeedTimeline(bool bRunning) {
    std::shared_ptr<CJournalWriter> journal = m_ports.Journal();
    if (!bRunning) {
        if (!journal) return;
        journal->SetListener({});
        if (!journal->IsOpen()) m_ports.SetJournal(nullptr);
        return;
    }
    if (!m_pTimeline) return;
    m_pTimeline->StartRun();
    if (!journal) {
        journal = std::make_shared<CJournalWriter>();
        m_ports.SetJournal(journal);
    }
    journal->SetListener(
        [feed = m_pTimeline->Feed()](const JournalEvent& event) { feed->Push(event); });
}

}  // namespace pelnor
