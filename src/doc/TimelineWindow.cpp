/*
 * Keeps one run's events in two parallel stores: m_model for the picture, the table and the
 * search, and m_events for capture export. Both are filled together, either in batches by the
 * timer that empties m_pFeed through TakeFeed, or at once by OpenJournal; StartRun empties them
 * for a new run. Picks in the search bar and the table arrive as indices into the model and meet
 * in ChooseEvent, which selects, scrolls and emits eventChosen; a click on the canvas emits it
 * directly. JumpToTimelineEvent and SelectEventOfEntry link events and data window entries by
 * time, one for each direction.
 */
#include "doc/TimelineWindow.h"

#include <QAction>
#include <QFile>
#include <QFileInfo>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextBlock>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>
#include <algorithm>
#include <map>

#include "capture/Capture.h"
#include "doc/DataView.h"
#include "doc/LineJump.h"
#include "doc/SeqEditView.h"
#include "doc/TimelineCanvas.h"
#include "doc/TimelinePaint.h"
#include "doc/TimelineTools.h"
#include "doc/WindowRegistry.h"
#include "res/TimelineMessages.h"
#include "res/UiMessages.h"
#include "ui/QtText.h"
#include "ui/UiPrompts.h"

namespace pelnor {

namespace {

// One tick takes in what has gathered since the last, so the window updates about 25 times a
// second during a run and not once per event.
constexpr int kFeedIntervalMs = 40;
constexpr int kScrollSteps = 100000;  // the scroll bar's range over a long run

}  // namespace

CTimelineWindow::CTimelineWindow(QWidget* parent) : QWidget(parent, Qt::Window) {
    setObjectName(QStringLiteral("TimelineWindow"));
    setWindowTitle(Text(tl::kTitle));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // The search bar and the table keep a reference to m_model, so a new run or journal refills
    // that object in place.
    m_pCanvas = new CTimelineCanvas(m_model, this);
    m_pSearchBar = new CTimelineSearchBar(m_model, this);
    m_pSearchBar->hide();
    m_pGapTable = new CTimelineGapTable(m_model, this);
    m_pGapTable->hide();
    // Needs the canvas, the search bar and the table, which its actions use, and the layout. It
    // runs before the other widgets are added, which puts the tool bar on top.
    BuildToolBar();
    layout->addWidget(m_pSearchBar);
    layout->addWidget(m_pCanvas, 1);
    m_pScrollBar = new QScrollBar(Qt::Horizontal, this);
    layout->addWidget(m_pScrollBar);
    layout->addWidget(m_pGapTable);
    m_pStatus = new QLabel(this);
    m_pStatus->setObjectName(QStringLiteral("TimelineStatus"));
    m_pStatus->setContentsMargins(6, 2, 6, 2);
    layout->addWidget(m_pStatus);
    resize(1100, m_pCanvas->minimumHeight() + 70);

    connect(m_pCanvas, &CTimelineCanvas::viewChanged, this, [this] {
        UpdateScrollBar();
        UpdateStatus();
    });
    connect(m_pCanvas, &CTimelineCanvas::cursorChanged, this, &CTimelineWindow::UpdateStatus);
    // setChecked sends toggled back into SetFollow, but QAction emits it only on a change of
    // state, so the round ends there.
    connect(m_pCanvas, &CTimelineCanvas::followChanged, this,
            [this](bool bFollow) { m_pFollow->setChecked(bFollow); });
    // The click happened on the canvas, so unlike ChooseEvent this does not select or scroll. The
    // search bar is told, so that Next and Previous go on from the clicked event.
    connect(m_pCanvas, &CTimelineCanvas::eventChosen, this, [this](int nEvent) {
        m_pSearchBar->SetCurrent(nEvent);
        emit eventChosen(m_model.Events()[static_cast<size_t>(nEvent)]);
        UpdateStatus();
    });
    connect(m_pSearchBar, &CTimelineSearchBar::matchChosen, this, &CTimelineWindow::ChooseEvent);
    connect(m_pSearchBar, &CTimelineSearchBar::matchesFound, m_pCanvas,
            &CTimelineCanvas::SetHighlights);
    connect(m_pGapTable, &CTimelineGapTable::gapChosen, this, &CTimelineWindow::ChooseGap);
    connect(m_pScrollBar, &QScrollBar::valueChanged, this, &CTimelineWindow::OnScrolled);
    m_pFeedTimer = new QTimer(this);
    connect(m_pFeedTimer, &QTimer::timeout, this, &CTimelineWindow::TakeFeed);
    m_pFeedTimer->start(kFeedIntervalMs);
    UpdateStatus();
}

CTimelineWindow::~CTimelineWindow() = default;

void CTimelineWindow::BuildToolBar() {
    auto* bar = new QToolBar(this);
    static_cast<QVBoxLayout*>(layout())->addWidget(bar);
    connect(bar->addAction(Text(tl::kOpenJournal)), &QAction::triggered, this,
            &CTimelineWindow::OnOpen);
    bar->addSeparator();
    connect(bar->addAction(Text(tl::kWholeRun)), &QAction::triggered, m_pCanvas,
            &CTimelineCanvas::ShowWholeRun);
    m_pFollow = bar->addAction(Text(tl::kFollowLive));
    m_pFollow->setCheckable(true);
    // Set before the connect below, so that taking over the canvas's state does not call its
    // SetFollow.
    m_pFollow->setChecked(m_pCanvas->Follows());
    connect(m_pFollow, &QAction::toggled, m_pCanvas, &CTimelineCanvas::SetFollow);
    bar->addSeparator();
    m_pShowGaps = bar->addAction(Text(tl::kGapTable));
    m_pShowGaps->setCheckable(true);
    connect(m_pShowGaps, &QAction::toggled, this, [this](bool bOn) {
        // ModelChanged of the window passes over the table while it is hidden, so the table is
        // filled anew before it appears.
        if (bOn) m_pGapTable->ModelChanged();
        m_pGapTable->setVisible(bOn);
        // The lanes keep their height; the room left goes to the table while it is shown.
        auto* box = static_cast<QVBoxLayout*>(layout());
        box->setStretchFactor(m_pCanvas, bOn ? 0 : 1);
        box->setStretchFactor(m_pGapTable, bOn ? 1 : 0);
    });
    QAction* search = bar->addAction(Text(tl::kSearch));
    search->setShortcut(QKeySequence::Find);
    search->setShortcutContext(Qt::WindowShortcut);
    connect(search, &QAction::triggered, this, [this] {
        m_pSearchBar->show();
        m_pSearchBar->Field()->setFocus();
        m_pSearchBar->Field()->selectAll();
    });
    bar->addSeparator();
    connect(bar->addAction(Text(tl::kExportVisible)), &QAction::triggered, this,
            [this] { OnExport(false); });
    connect(bar->addAction(Text(tl::kExportWhole)), &QAction::triggered, this,
            [this] { OnExport(true); });
}

void CTimelineWindow::StartRun(const QString& sequencePath) {
    // The result is dropped on purpose: events of the earlier run still waiting in the feed would
    // otherwise join the new run at the next tick.
    m_pFeed->Take();
    m_model.Clear();
    m_sequencePath = sequencePath;
    m_sequenceHash.clear();
    m_events.clear();
    setWindowTitle(Text(tl::kTitle));
    // Highlights and the selection are event indices, which would point at other events once the
    // model is refilled.
    m_pCanvas->SetHighlights({});
    m_pCanvas->Select(-1);
    m_pCanvas->SetFollow(true);
    m_pCanvas->ShowWholeRun();
    m_pCanvas->ModelChanged();
    ModelChanged();
}

void CTimelineWindow::TakeFeed() {
    const std::vector<JournalEvent> events = m_pFeed->Take();
    if (events.empty()) return;
    m_model.AppendAll(events);
    // The same batch in the same order as the model got it, so that a capture export holds what
    // the picture shows.
    m_events.insert(m_events.end(), events.begin(), events.end());
    m_pCanvas->ModelChanged();
    ModelChanged(false);
    UpdateScrollBar();
    UpdateStatus();
}

// The table (while shown) and the search follow the events.
void CTimelineWindow::ModelChanged(bool bReplaced) {
    if (m_pShowGaps->isChecked()) m_pGapTable->ModelChanged(bReplaced);
    // This just marks the matches stale, which is cheap enough to do for every batch of a live
    // run.
    m_pSearchBar->ModelChanged();
}

void CTimelineWindow::ChooseEvent(int nEvent) {
    // An index outside the events is ignored, among them the -1 that stands for no event.
    if (nEvent < 0 || static_cast<size_t>(nEvent) >= m_model.Events().size()) return;
    m_pCanvas->Select(nEvent);
    m_pSearchBar->SetCurrent(nEvent);
    m_pCanvas->ShowTime(m_model.Events()[static_cast<size_t>(nEvent)].nTimeUs);
    emit eventChosen(m_model.Events()[static_cast<size_t>(nEvent)]);
    UpdateStatus();
}

// An exchange of the table: its request chosen, cursors A and B on its gap.
void CTimelineWindow::ChooseGap(int nGap) {
    if (nGap < 0 || static_cast<size_t>(nGap) >= m_model.Gaps().size()) return;
    const TimelineGap& gap = m_model.Gaps()[static_cast<size_t>(nGap)];
    m_pCanvas->SetMark(0, gap.nFromUs, false);
    m_pCanvas->SetMark(1, gap.nToUs, false);
    // The gap names its send burst by index, and the burst its first event. The marks are set
    // before this call because ChooseEvent ends in UpdateStatus, which then shows their distance.
    ChooseEvent(static_cast<int>(m_model.Bursts(true)[gap.nSendBurst].nFirstEvent));
}

bool CTimelineWindow::OpenJournal(const QString& path) {
    std::vector<JournalEvent> events;
    std::string error;
    JournalReadError where;
    // Read into a local vector first, so a journal that fails to read leaves the events on show
    // untouched. A positive line number in the result means a fault at that line; otherwise the
    // file is reported as one that cannot be opened.
    if (ReadJournal(QFile::encodeName(path).toStdString(), events, error, where) != 0) {
        // The reader's reasons are the command line's English: said here in the window's words.
        const QString why = where.nLine > 0
                                ? QStringLiteral("%1:%2: %3")
                                      .arg(QFileInfo(path).fileName())
                                      .arg(where.nLine)
                                      .arg(Text(tl::kReadFaults[static_cast<int>(where.fault)]))
                                : Text(tl::kCannotOpen);
        ShowMessageBox(this,
                       Format(tl::kOpenError, path.toUtf8().constData(), why.toUtf8().constData()),
                       MsgIcon::Stop, PromptButtons::Ok);
        return false;
    }
    // Events waiting in the feed belong to a live run and would be added behind the journal's at
    // the next tick.
    m_pFeed->Take();
    m_model.Clear();
    m_model.AppendAll(events);
    m_sequencePath.clear();
    m_sequenceHash.clear();
    m_pCanvas->SetHighlights({});
    // The first note that parses as a sequence note wins. A journal without one leaves path and
    // hash empty.
    for (const JournalEvent& event : events) {
        std::string sPath, sHash;
        if (event.kind == JournalKind::Note &&
            ParseJournalSequenceNote(event.sText, sPath, sHash)) {
            m_sequencePath = QString::fromStdString(sPath);
            m_sequenceHash = QString::fromStdString(sHash);
            break;
        }
    }
    // Moved last, since the model and the search for the note above still read the vector.
    m_events = std::move(events);
    setWindowTitle(Format(tl::kTitleOfFile, QFileInfo(path).fileName().toUtf8().constData()));
    m_pCanvas->Select(-1);
    m_pCanvas->SetFollow(false);
    m_pCanvas->ShowWholeRun();
    ModelChanged();
    UpdateStatus();
    return true;
}

bool CTimelineWindow::Export(const QString& path, bool bWhole) {
    TimelineScene scene = m_pCanvas->Scene();
    // Laid out anew at the canvas's plot width, in a local scene: the view on the screen does not
    // move.
    if (bWhole) scene = LayoutTimeline(m_model, WholeRunView(m_model, scene.view.nPlotWidth));
    QString error;
    CaptureFormat format;
    if (CaptureFormatOf(QFile::encodeName(path).toStdString(), format)) {
        // A capture holds the events themselves: those of the visible range
        // (after each port's OPEN in force there: the VCD needs its rate and frame), or all.
        std::vector<JournalEvent> events;
        const int64_t nFrom = scene.view.nStartUs, nTo = nFrom + scene.view.nSpanUs;
        // The last OPEN of each port before the range, by port number. With OPENs of port 1 at 100
        // and 300 and a range from 500, the one at 300 replaces the one at 100. The pointers go
        // into m_events, which does not change during the loop.
        std::map<int, const JournalEvent*> opens;
        for (const JournalEvent& e : m_events) {
            if (!bWhole && e.nTimeUs < nFrom) {
                if (e.kind == JournalKind::Open) opens[JournalOpenPort(e.sText)] = &e;
                continue;
            }
            // Relies on m_events being in time order: the first event past the end stops the loop.
            // An event exactly at nTo is still written.
            if (!bWhole && e.nTimeUs > nTo) break;
            // Written ahead of the first event in the range; the map is then emptied, so this
            // happens once. If no event lies in the range, no OPEN is written either.
            for (const auto& [nPort, pOpen] : opens) events.push_back(*pOpen);
            opens.clear();
            events.push_back(e);
        }
        std::string sError;
        if (WriteCapture(events, QFile::encodeName(path).toStdString(), sError) != 0)
            error = QString::fromStdString(sError);
    } else {
        error = ExportTimeline(path, m_model, scene);
    }
    if (error.isEmpty()) return true;
    ShowMessageBox(this,
                   Format(tl::kExportError, path.toUtf8().constData(), error.toUtf8().constData()),
                   MsgIcon::Stop, PromptButtons::Ok);
    return false;
}

void CTimelineWindow::OnExport(bool bWhole) {
    FileDialogRequest request;
    request.bSave = true;
    request.filter = Text(tl::kExportFilter);
    request.defaultSuffix = QStringLiteral("svg");
    request.bSuffixOfChosenType = true;
    const QString path = ShowFileDialog(this, request);
    // An empty path means the dialog was cancelled. The result of Export needs no look here, since
    // it shows its own message box on failure.
    if (!path.isEmpty()) Export(path, bWhole);
}

void CTimelineWindow::OnOpen() {
    FileDialogRequest request;
    request.bSave = false;
    // Qt's file dialogs separate the filters of a list by two semicolons.
    request.filter = Text(tl::kJournalFilter) + QStringLiteral(";;") + Text(ui::kAllFilesFilter);
    const QString path = ShowFileDialog(this, request);
    if (!path.isEmpty()) OpenJournal(path);
}

// The scroll bar spans the whole run; its page is the visible span.
void CTimelineWindow::UpdateScrollBar() {
    const TimelineView whole = WholeRunView(m_model, 1);
    const TimelineView& view = m_pCanvas->View();
    // QScrollBar counts in int while times are 64-bit microseconds, so one step stands for a fixed
    // slice of the run. A span of 3,600,000,000 gives 36,000 per step; a span below 100,000 would
    // give 0 and is raised to 1, which also keeps the divisions below valid.
    m_nScrollUnitUs = std::max<int64_t>(1, whole.nSpanUs / kScrollSteps);
    const int64_t nHidden = std::max<int64_t>(0, whole.nSpanUs - view.nSpanUs);
    // Set before setRange, which can move the value too. Without the flag, valueChanged would
    // reach OnScrolled and switch following off at every update of a live run.
    m_bScrolling = true;
    m_pScrollBar->setRange(0, static_cast<int>(nHidden / m_nScrollUnitUs));
    m_pScrollBar->setPageStep(static_cast<int>(
        std::min<int64_t>(view.nSpanUs / m_nScrollUnitUs, std::numeric_limits<int>::max())));
    // The view may begin before the run or reach past its end, so the position is held within the
    // bar's range.
    m_pScrollBar->setValue(static_cast<int>(std::clamp<int64_t>(
        (view.nStartUs - whole.nStartUs) / m_nScrollUnitUs, 0, m_pScrollBar->maximum())));
    m_bScrolling = false;
}

void CTimelineWindow::OnScrolled(int nValue) {
    if (m_bScrolling) return;
    TimelineView view = m_pCanvas->View();
    // The reverse of UpdateScrollBar with the same step size: at 36,000 per step, value 1,000
    // begins the view 36 seconds after the start of the whole view.
    view.nStartUs = WholeRunView(m_model, 1).nStartUs + int64_t{nValue} * m_nScrollUnitUs;
    // Following is ended first, so that new events do not pull the view away from the place
    // scrolled to.
    m_pCanvas->SetFollow(false);
    m_pCanvas->SetView(view);
}

void CTimelineWindow::UpdateStatus() {
    if (m_model.Empty()) {
        m_pStatus->setText(Text(tl::kNoEvents));
        return;
    }
    QStringList parts;
    parts << Format(tl::kSpanText, FormatDuration(m_pCanvas->View().nSpanUs).c_str());
    if (const auto cursor = m_pCanvas->CursorUs())
        parts << Format(tl::kCursorText,
                        ("+" + FormatDuration(*cursor - m_model.BeginUs())).c_str());
    const auto a = m_pCanvas->Mark(0), b = m_pCanvas->Mark(1);
    if (a && b) {
        // Negative when mark B lies before mark A.
        const int64_t nDelta = *b - *a;
        const std::string us = std::to_string(nDelta);
        // The test guards the division: without a character time the distance is given in time
        // alone. A distance of 3,125 with a character time of 1,250 reads as 2.5 characters.
        if (m_model.CharTimeUs() > 0)
            parts << Format(tl::kMarksCharsText, FormatDuration(nDelta).c_str(), us.c_str(),
                            QString::number(double(nDelta) / m_model.CharTimeUs(), 'f', 1)
                                .toUtf8()
                                .constData());
        else
            parts << Format(tl::kMarksText, FormatDuration(nDelta).c_str(), us.c_str());
    }
    // The event under the mouse, else the one selected.
    const int nShown = m_pCanvas->Hovered() >= 0 ? m_pCanvas->Hovered() : m_pCanvas->Selected();
    if (nShown >= 0) parts << QString::fromStdString(DescribeTimelineEvent(m_model, nShown));
    m_pStatus->setText(parts.join(QStringLiteral("   ")));
}

namespace {
// A data window's entry is written in the tick of its port event: a read or a
// line event is shown at once, a write once the line took it (a write held by
// flow control can wait a while).
constexpr int64_t kEntryLinkUs = 100'000;
constexpr int64_t kSendEntryLinkUs = 2'000'000;
}  // namespace

void JumpToTimelineEvent(CWindowRegistry& windows, const TimelineEventRef& event, bool bSeqLine) {
    // Control line events, notes and the other kinds that are neither Tx nor Rx go to the log.
    CDataView* view = event.kind == JournalKind::Tx   ? windows.SendView()
                      : event.kind == JournalKind::Rx ? windows.RecvView()
                                                      : windows.LogView();
    int nSeqLine = event.nSeqLine;
    if (view && view->Monitor()) {
        view->FlushPending();
        // Searches forward from the event, as the entry is written at or after it, and no further
        // than the link time for its kind.
        const int nEntry = view->Monitor()->FirstLineAtOrAfter(
            event.nTimeUs, event.kind == JournalKind::Tx ? kSendEntryLinkUs : kEntryLinkUs);
        EntryHead head;
        if (nEntry >= 0) {
            SelectSeqLine(view, nEntry);
            // The entry names the statement that wrote it: of a receive, the receive.
            if (ParseEntryHead(view->Monitor()->Line(nEntry), head) && head.nSeqLine > 0)
                nSeqLine = head.nSeqLine;
        } else {
            // No entry fits: the old selection is dropped, so that it is not taken for this
            // event's entry.
            QTextCursor cursor = view->textCursor();
            cursor.clearSelection();
            view->setTextCursor(cursor);
        }
    }
    if (bSeqLine && nSeqLine > 0) SelectSeqLine(windows.SeqView(), nSeqLine - 1);
}

bool CTimelineWindow::SelectEventOfEntry(WindowKind kind, int64_t nTimeUs) {
    const auto& events = m_model.Events();
    // Needs the events in time order. It finds the first event later than the entry, so one step
    // back gives the last at or before it, equal times included.
    auto it = std::upper_bound(events.begin(), events.end(), nTimeUs,
                               [](int64_t t, const TimelineEventRef& e) { return t < e.nTimeUs; });
    while (it != events.begin()) {
        --it;
        const bool bFits = kind == WindowKind::Send   ? it->kind == JournalKind::Tx
                           : kind == WindowKind::Recv ? it->kind == JournalKind::Rx
                                                      : it->kind != JournalKind::Note;
        if (!bFits) continue;
        // The first fitting event met going back is the nearest, so if it is too old the earlier
        // ones are as well. A receive entry 150,000 after its event fails the limit of 100,000; a
        // send entry passes with 2,000,000.
        if (nTimeUs - it->nTimeUs > (kind == WindowKind::Send ? kSendEntryLinkUs : kEntryLinkUs))
            return false;
        // Of data, its burst as a click on it chooses it: by its first event.
        uint32_t nEvent = static_cast<uint32_t>(it - events.begin());
        if (kind != WindowKind::Log) {
            const auto& bursts = m_model.Bursts(kind == WindowKind::Send);
            // Finds the first burst that begins after the event; the one before it holds the
            // event. With bursts beginning at events 0, 4 and 9, event 6 leads to the burst at 4.
            auto burst = std::upper_bound(
                bursts.begin(), bursts.end(), nEvent,
                [](uint32_t n, const TimelineBurst& b) { return n < b.nFirstEvent; });
            if (burst != bursts.begin()) nEvent = std::prev(burst)->nFirstEvent;
        }
        // Done without ChooseEvent, whose eventChosen asks for a jump back to the data window the
        // user came from.
        m_pCanvas->Select(static_cast<int>(nEvent));
        m_pCanvas->ShowTime(events[nEvent].nTimeUs);
        UpdateStatus();
        return true;
    }
    return false;
}

}  // namespace pelnor
