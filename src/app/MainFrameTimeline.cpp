// The timeline window of the main frame: made when first asked for, placed
// where it last stood, fed by the runs' port events (or, opened after a
// recorded run, showing that run's journal), taking the frame's run and file
// keys, and its clicks jump to the sequence line and the data-window entry of
// the event, in the sequence the events are of.
#include <QFileInfo>
#include <QGuiApplication>
#include <QScreen>

#include "app/MainFrame.h"
#include "app/RunRecorder.h"
#include "app/WindowPlacement.h"
#include "comm/Journal.h"
#include "comm/PortMap.h"
#include "doc/ChildFrame.h"
#include "doc/Doc.h"
#include "doc/TimelineCanvas.h"
#include "doc/TimelineWindow.h"
#include "exec/SeqEngine.h"
#include "res/TimelineMessages.h"
#include "ui/CommandIds.h"
#include "ui/QtText.h"
#include "ui/UiPrompts.h"
#include "util/Sha256.h"

namespace pelnor {

namespace {

// The frame's keys that work from the timeline window too: running,
// stopping, stepping, the user buttons and opening files.
bool TimelineTakesKey(int nCommand) {
    switch (nCommand) {
        case cmd::FileNew:
        case cmd::FileOpen:
        case cmd::Run:
        case cmd::Stop:
        case cmd::DebugPause:
        case cmd::DebugStepOver:
        case cmd::DebugStepInto:
        case cmd::DebugStepOut:
        case cmd::DebugRunToCursor:
            return true;
        default:
            return nCommand >= cmd::UserButton1 && nCommand < cmd::UserButton1 + 9;
    }
}

// Whether the file at path is the sequence a timeline's events are of: the
// same file, or one with the same bytes.
bool IsSequenceOf(const QString& path, const QString& want, const QString& wantHash) {
    if (path.isEmpty()) return false;
    const QFileInfo file(path), wanted(want);
    if (file.exists() && wanted.exists() && file.canonicalFilePath() == wanted.canonicalFilePath())
        return true;
    if (file.absoluteFilePath() == wanted.absoluteFilePath()) return true;
    return !wantHash.isEmpty() &&
           Sha256OfFile(QFile::encodeName(file.absoluteFilePath()).toStdString()) ==
               wantHash.toStdString();
}

}  // namespace

CTimelineWindow* CMainFrame::Timeline() const {
    return m_pTimeline;
}

CTimelineWindow* CMainFrame::ShowTimeline() {
    if (!m_pTimeline) {
        m_pTimeline = new CTimelineWindow(this);
        PlaceTimeline();
        connect(m_pTimeline, &CTimelineWindow::eventChosen, this,
                [this](const TimelineEventRef& event) {
                    JumpToTimelineEvent(m_windows, event, TimelineSequenceIsOpen());
                });
        // Opened during a run that is recorded: its events from now on.
        if (m_pEngine->IsRunning() && m_ports.Journal()) FeedTimeline(true);
    }
    // The frame's keys as they are now (a key scheme may have made them anew).
    for (QAction* action : m_pTimeline->actions())
        if (action->parent() == this) m_pTimeline->removeAction(action);
    for (QAction* action : actions())
        if (TimelineTakesKey(action->data().toInt())) m_pTimeline->addAction(action);
    // Opened after a recorded run: that run, from its journal.
    if (!m_pEngine->IsRunning() && m_pTimeline->Model().Empty() &&
        !m_pRecorder->LastJournal().isEmpty() && QFileInfo::exists(m_pRecorder->LastJournal()))
        m_pTimeline->OpenJournal(m_pRecorder->LastJournal());
    m_pTimeline->show();
    m_pTimeline->raise();
    m_pTimeline->activateWindow();
    m_pTimeline->Canvas()->setFocus();  // the keys zoom and pan at once
    return m_pTimeline;
}

// Where it stood when the program last ended, else centred on the frame.
void CMainFrame::PlaceTimeline() {
    const std::optional<WindowPlacement> stored = ReadPlacement(m_profile, kTimelinePlacementKey);
    if (stored) {
        const QScreen* screen = QGuiApplication::screenAt(stored->normal.center());
        if (!screen) screen = QGuiApplication::primaryScreen();
        const QRect area = screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
        if (const std::optional<QRect> fitted = FitInto(stored->normal, area)) {
            m_pTimeline->setGeometry(*fitted);
            return;
        }
    }
    QRect place(QPoint(), m_pTimeline->size().boundedTo(geometry().size()));
    place.moveCenter(geometry().center());
    m_pTimeline->setGeometry(place);
}

void CMainFrame::SaveTimelinePlacement() {
    if (m_pTimeline)
        WritePlacement(m_profile, kTimelinePlacementKey,
                       {m_pTimeline->geometry(), ShowState::Normal});
}

// The timeline's events are of the sequence it names: a click selects a line
// only in that one. Another one open is replaced by it when the user agrees
// (asked once per sequence); during a run nothing is replaced.
bool CMainFrame::TimelineSequenceIsOpen() {
    const QString want = m_pTimeline->SequencePath();
    if (want.isEmpty()) return true;  // a journal that names no sequence
    CChildFrame* pSeq = m_windows.SeqFrame();
    const QString open = pSeq ? pSeq->Doc()->PathName() : QString();
    if (IsSequenceOf(open, want, m_pTimeline->SequenceHash())) return true;
    if (m_pEngine->IsRunning() || m_timelineSequenceDeclined == want) return false;
    if (!QFileInfo::exists(want)) {
        ShowMessageBox(m_pTimeline, Format(tl::kSequenceMissing, want.toUtf8().constData()),
                       MsgIcon::Information, PromptButtons::Ok);
        m_timelineSequenceDeclined = want;
        return false;
    }
    if (ShowMessageBox(m_pTimeline, Format(tl::kOpenSequenceOfJournal, want.toUtf8().constData()),
                       MsgIcon::Question, PromptButtons::YesNo) != IDYES) {
        m_timelineSequenceDeclined = want;
        return false;
    }
    if (!OpenDocumentFile(want)) return false;
    pSeq = m_windows.SeqFrame();
    return pSeq && IsSequenceOf(pSeq->Doc()->PathName(), want, {});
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
    CChildFrame* pSeq = m_windows.SeqFrame();
    m_pTimeline->StartRun(pSeq ? pSeq->Doc()->PathName() : QString());
    if (!journal) {
        journal = std::make_shared<CJournalWriter>();
        m_ports.SetJournal(journal);
    }
    journal->SetListener(
        [feed = m_pTimeline->Feed()](const JournalEvent& event) { feed->Push(event); });
}

}  // namespace pelnor
