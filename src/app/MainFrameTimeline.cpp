// The timeline window of the main frame: made when first asked for, fed by
// the runs' port events, and its clicks jump to the sequence line and the
// data-window entry of the event.
#include "app/MainFrame.h"
#include "doc/TimelineWindow.h"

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
    }
    m_pTimeline->show();
    m_pTimeline->raise();
    m_pTimeline->activateWindow();
    return m_pTimeline;
}

}  // namespace pelnor
