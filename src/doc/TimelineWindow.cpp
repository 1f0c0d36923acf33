#include "doc/TimelineWindow.h"

#include <QAction>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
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
#include "doc/WindowRegistry.h"
#include "res/TimelineMessages.h"
#include "res/UiMessages.h"
#include "ui/QtText.h"
#include "ui/UiPrompts.h"

namespace pelnor {

namespace {

constexpr int kFeedIntervalMs = 40;
constexpr int kScrollSteps = 100000;  // the scroll bar's range over a long run

}  // namespace

CTimelineWindow::CTimelineWindow(QWidget* parent) : QWidget(parent, Qt::Window) {
    setObjectName(QStringLiteral("TimelineWindow"));
    setWindowTitle(Text(tl::kTitle));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_pCanvas = new CTimelineCanvas(m_model, this);
    BuildToolBar();
    layout->addWidget(m_pCanvas, 1);
    m_pScrollBar = new QScrollBar(Qt::Horizontal, this);
    layout->addWidget(m_pScrollBar);
    m_pStatus = new QLabel(this);
    m_pStatus->setContentsMargins(6, 2, 6, 2);
    layout->addWidget(m_pStatus);
    resize(1100, m_pCanvas->minimumHeight() + 70);

    connect(m_pCanvas, &CTimelineCanvas::viewChanged, this, [this] {
        UpdateScrollBar();
        UpdateStatus();
    });
    connect(m_pCanvas, &CTimelineCanvas::cursorChanged, this, &CTimelineWindow::UpdateStatus);
    connect(m_pCanvas, &CTimelineCanvas::followChanged, this,
            [this](bool bFollow) { m_pFollow->setChecked(bFollow); });
    connect(m_pCanvas, &CTimelineCanvas::eventChosen, this, [this](int nEvent) {
        emit eventChosen(m_model.Events()[static_cast<size_t>(nEvent)], m_model.UtcOffset());
        UpdateStatus();
    });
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
    m_pFollow->setChecked(m_pCanvas->Follows());
    connect(m_pFollow, &QAction::toggled, m_pCanvas, &CTimelineCanvas::SetFollow);
    bar->addSeparator();
    connect(bar->addAction(Text(tl::kExportVisible)), &QAction::triggered, this,
            [this] { OnExport(false); });
    connect(bar->addAction(Text(tl::kExportWhole)), &QAction::triggered, this,
            [this] { OnExport(true); });
}

void CTimelineWindow::StartRun() {
    m_pFeed->Take();
    m_model.Clear();
    m_events.clear();
    setWindowTitle(Text(tl::kTitle));
    m_pCanvas->Select(-1);
    m_pCanvas->SetFollow(true);
    m_pCanvas->ShowWholeRun();
    m_pCanvas->ModelChanged();
}

void CTimelineWindow::TakeFeed() {
    const std::vector<JournalEvent> events = m_pFeed->Take();
    if (events.empty()) return;
    m_model.AppendAll(events);
    m_events.insert(m_events.end(), events.begin(), events.end());
    m_pCanvas->ModelChanged();
    UpdateScrollBar();
    UpdateStatus();
}

bool CTimelineWindow::OpenJournal(const QString& path) {
    std::vector<JournalEvent> events;
    std::string error;
    if (ReadJournal(QFile::encodeName(path).toStdString(), events, error) != 0) {
        ShowMessageBox(this, Format(tl::kOpenError, path.toUtf8().constData(), error.c_str()),
                       MsgIcon::Stop, PromptButtons::Ok);
        return false;
    }
    m_pFeed->Take();
    m_model.Clear();
    m_model.AppendAll(events);
    m_events = std::move(events);
    setWindowTitle(Format(tl::kTitleOfFile, QFileInfo(path).fileName().toUtf8().constData()));
    m_pCanvas->Select(-1);
    m_pCanvas->SetFollow(false);
    m_pCanvas->ShowWholeRun();
    UpdateStatus();
    return true;
}

bool CTimelineWindow::Export(const QString& path, bool bWhole) {
    TimelineScene scene = m_pCanvas->Scene();
    if (bWhole) scene = LayoutTimeline(m_model, WholeRunView(m_model, scene.view.nPlotWidth));
    QString error;
    CaptureFormat format;
    if (CaptureFormatOf(QFile::encodeName(path).toStdString(), format)) {
        // A capture holds the events themselves: those of the visible range
        // (after each port's OPEN in force there: the VCD needs its rate and frame), or all.
        std::vector<JournalEvent> events;
        const int64_t nFrom = scene.view.nStartUs, nTo = nFrom + scene.view.nSpanUs;
        std::map<int, const JournalEvent*> opens;
        for (const JournalEvent& e : m_events) {
            if (!bWhole && e.nTimeUs < nFrom) {
                if (e.kind == JournalKind::Open) opens[JournalOpenPort(e.sText)] = &e;
                continue;
            }
            if (!bWhole && e.nTimeUs > nTo) break;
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
    if (!path.isEmpty()) Export(path, bWhole);
}

void CTimelineWindow::OnOpen() {
    FileDialogRequest request;
    request.bSave = false;
    request.filter = Text(tl::kJournalFilter) + QStringLiteral(";;") + Text(ui::kAllFilesFilter);
    const QString path = ShowFileDialog(this, request);
    if (!path.isEmpty()) OpenJournal(path);
}

// The scroll bar spans the whole run; its page is the visible span.
void CTimelineWindow::UpdateScrollBar() {
    const TimelineView whole = WholeRunView(m_model, 1);
    const TimelineView& view = m_pCanvas->View();
    m_nScrollUnitUs = std::max<int64_t>(1, whole.nSpanUs / kScrollSteps);
    const int64_t nHidden = std::max<int64_t>(0, whole.nSpanUs - view.nSpanUs);
    m_bScrolling = true;
    m_pScrollBar->setRange(0, static_cast<int>(nHidden / m_nScrollUnitUs));
    m_pScrollBar->setPageStep(static_cast<int>(
        std::min<int64_t>(view.nSpanUs / m_nScrollUnitUs, std::numeric_limits<int>::max())));
    m_pScrollBar->setValue(static_cast<int>(std::clamp<int64_t>(
        (view.nStartUs - whole.nStartUs) / m_nScrollUnitUs, 0, m_pScrollBar->maximum())));
    m_bScrolling = false;
}

void CTimelineWindow::OnScrolled(int nValue) {
    if (m_bScrolling) return;
    TimelineView view = m_pCanvas->View();
    view.nStartUs = WholeRunView(m_model, 1).nStartUs + int64_t{nValue} * m_nScrollUnitUs;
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
    if (a && b)
        parts << Format(tl::kMarksText, FormatDuration(*b > *a ? *b - *a : *a - *b).c_str());
    // The event under the mouse, else the one selected.
    const int nShown = m_pCanvas->Hovered() >= 0 ? m_pCanvas->Hovered() : m_pCanvas->Selected();
    if (nShown >= 0) parts << QString::fromStdString(DescribeTimelineEvent(m_model, nShown));
    m_pStatus->setText(parts.join(QStringLiteral("   ")));
}

void JumpToTimelineEvent(CWindowRegistry& windows, const TimelineEventRef& event,
                         int32_t nUtcOffset) {
    if (event.nSeqLine > 0) SelectSeqLine(windows.SeqView(), event.nSeqLine - 1);
    QPlainTextEdit* view = event.kind == JournalKind::Tx   ? windows.SendView()
                           : event.kind == JournalKind::Rx ? windows.RecvView()
                                                           : windows.LogView();
    if (!view) return;
    // From the top, so that the first entry of that second is the one found.
    QTextCursor top(view->document());
    view->setTextCursor(top);
    const int64_t nLocal = event.nTimeUs / 1000000 + nUtcOffset;
    const int64_t nDay = ((nLocal % 86400) + 86400) % 86400;
    FindEntry(view, -1, static_cast<int>(nDay / 3600), static_cast<int>(nDay / 60 % 60),
              static_cast<int>(nDay % 60));
}

}  // namespace pelnor
