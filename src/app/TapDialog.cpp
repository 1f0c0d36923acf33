/*
 * Asks for the devices, journal and faults, then runs the tap on its own thread and shows its
 * traffic in the main frame's monitors. CTapDialog checks the text before it closes; OnTriggered
 * stores the choice and hands the settings to Start, which opens the engine and starts the thread.
 * Data from the running tap is copied and queued to the UI thread, where widgets may be touched.
 * The end comes through Finish, called by the thread's queued message, by Stop or by a failed
 * start; the first call cleans up and a later one finds no engine.
 */
#include "app/TapDialog.h"

#include <fcntl.h>
#include <unistd.h>

#include <QAction>
#include <QDialogButtonBox>
#include <QDir>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <cerrno>
#include <cstring>
#include <ctime>

#include "app/MainFrame.h"
#include "comm/Journal.h"
#include "doc/TimelineWindow.h"
#include "exec/ByteNames.h"
#include "exec/MonitorText.h"
#include "exec/SeqEngine.h"
#include "profile/Profile.h"
#include "res/SystemErrorTexts.h"
#include "res/TapMessages.h"
#include "ui/QtText.h"
#include "ui/UiPrompts.h"

namespace pelnor {

namespace {

constexpr const char* kKeyA = "A";
constexpr const char* kKeyB = "B";
constexpr const char* kKeyJournal = "記録ファイル";
constexpr const char* kKeyFaults = "障害";  // the lines joined by " | "

TimeOfDay Now() {
    const std::time_t now = std::time(nullptr);
    std::tm tm{};
    localtime_r(&now, &tm);
    return TimeOfDay{tm.tm_hour, tm.tm_min, tm.tm_sec};
}

QLineEdit* Field(const QString& text, QWidget* pParent) {
    auto* p = new QLineEdit(text, pParent);
    p->setMinimumWidth(320);
    return p;
}

}  // namespace

CTapDialog::CTapDialog(const DesktopTapChoice& choice, QWidget* pParent) : QDialog(pParent) {
    setWindowTitle(Text(tapmsg::kDialogTitle));
    auto* form = new QFormLayout(this);
    m_pA = Field(choice.deviceA, this);
    m_pB = Field(choice.deviceB, this);
    m_pJournal = Field(choice.journalPath, this);
    m_pSeed = Field(choice.seed, this);
    m_pSeed->setPlaceholderText(Text(tapmsg::kSeedHint));
    m_pFaults = new QPlainTextEdit(choice.faults, this);
    m_pFaults->setTabChangesFocus(true);
    auto* journalRow = new QHBoxLayout;
    journalRow->addWidget(m_pJournal);
    auto* browse = new QPushButton(Text(tapmsg::kBrowse), this);
    journalRow->addWidget(browse);
    connect(browse, &QPushButton::clicked, this, [this] {
        FileDialogRequest request;
        request.initialName =
            m_pJournal->text().isEmpty() ? QDir::homePath() + "/tap.journal" : m_pJournal->text();
        request.filter = Text(tapmsg::kJournalFilter);
        request.defaultSuffix = QStringLiteral("journal");
        const QString path = ShowFileDialog(this, request);
        if (!path.isEmpty()) m_pJournal->setText(path);
    });
    form->addRow(Text(tapmsg::kLabelA), m_pA);
    form->addRow(Text(tapmsg::kLabelB), m_pB);
    form->addRow(Text(tapmsg::kLabelJournal), journalRow);
    form->addRow(Text(tapmsg::kLabelFaults), m_pFaults);
    form->addRow(Text(tapmsg::kLabelSeed), m_pSeed);
    auto* buttons = new QDialogButtonBox(this);
    buttons->addButton(Text(tapmsg::kStart), QDialogButtonBox::AcceptRole)->setDefault(true);
    buttons->addButton(Text(tapmsg::kCancel), QDialogButtonBox::RejectRole);
    connect(buttons, &QDialogButtonBox::accepted, this, &CTapDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &CTapDialog::reject);
    form->addRow(buttons);
}

DesktopTapChoice CTapDialog::Choice() const {
    return {m_pA->text().trimmed(), m_pB->text().trimmed(), m_pJournal->text().trimmed(),
            m_pFaults->toPlainText().trimmed(), m_pSeed->text().trimmed()};
}

// Runs twice for a started tap: in accept to check the text, and again in OnTriggered for the
// settings used. On false the settings may be partly filled and must not be used.
bool CTapDialog::Settings(TapSettings& settings) {
    const DesktopTapChoice c = Choice();
    settings = TapSettings{};
    settings.deviceA = c.deviceA.toStdString();
    settings.deviceB = c.deviceB.toStdString();
    if (c.deviceA.isEmpty() || c.deviceB.isEmpty()) {
        ShowMessageBox(this, Text(tapmsg::kNeedBoth), MsgIcon::Stop, PromptButtons::Ok);
        return false;
    }
    const QStringList lines = c.faults.split('\n');
    for (int i = 0; i < lines.size(); ++i) {
        const QString line = lines[i].trimmed();
        if (line.isEmpty()) continue;
        TapFaultRule rule;
        std::string why;
        if (!ParseTapFault(line.toStdString(), rule, why)) {
            ShowMessageBox(this,
                           Format(tapmsg::kBadFault, i + 1, line.toUtf8().constData(), why.c_str()),
                           MsgIcon::Stop, PromptButtons::Ok);
            return false;
        }
        settings.faults.push_back(std::move(rule));
    }
    // Stays true for an empty seed, which takes the clock; text such as 12x makes toULongLong
    // clear it.
    bool bOk = true;
    settings.nSeed =
        c.seed.isEmpty() ? static_cast<uint64_t>(std::time(nullptr)) : c.seed.toULongLong(&bOk);
    if (!bOk) {
        ShowMessageBox(this, Text(tapmsg::kBadSeed), MsgIcon::Stop, PromptButtons::Ok);
        return false;
    }
    return true;
}

// A bad entry leaves the dialog open with the text still in it, so the user can correct it.
void CTapDialog::accept() {
    TapSettings settings;
    if (Settings(settings)) QDialog::accept();
}

// Must be built on the UI thread: OnTapLog compares against the thread noted here.
CDesktopTap::CDesktopTap(CMainFrame& frame, CProfile& profile)
    : QObject(&frame), m_frame(frame), m_profile(profile), m_uiThread(std::this_thread::get_id()) {
    m_pAction = new QAction(Text(tapmsg::kMenuItem), this);
    m_pAction->setCheckable(true);
    connect(m_pAction, &QAction::triggered, this, &CDesktopTap::OnTriggered);
}

// The thread uses members of this object and must be joined before they go; destroying a joinable
// std::thread would also end the program.
CDesktopTap::~CDesktopTap() {
    Stop();
}

void CDesktopTap::OnTriggered() {
    if (IsRunning()) {
        Stop();
        return;
    }
    // The click has already checked the item; it is cleared until Start has the tap open.
    m_pAction->setChecked(false);
    // A run uses the same monitors that Start clears and the tap fills, so no tap starts during
    // one.
    if (m_frame.Engine().IsRunning()) {
        ShowMessageBox(&m_frame, Text(tapmsg::kRunGoesOn), MsgIcon::Stop, PromptButtons::Ok);
        return;
    }
    auto get = [&](const char* key, const char* fallback) {
        return QString::fromStdString(m_profile.GetString(kSection, key, fallback));
    };
    // The seed is neither read from the profile nor written to it, so its field opens empty.
    DesktopTapChoice choice{get(kKeyA, ("pty:" + QDir::tempPath() + "/ttyPELNOR").toUtf8()),
                            get(kKeyB, ""),
                            get(kKeyJournal, ""),
                            get(kKeyFaults, "").replace(QStringLiteral(" | "), "\n"),
                            {}};
    CTapDialog dialog(choice, &m_frame);
    if (dialog.exec() != QDialog::Accepted) return;
    choice = dialog.Choice();
    m_profile.WriteString(kSection, kKeyA, choice.deviceA.toStdString());
    m_profile.WriteString(kSection, kKeyB, choice.deviceB.toStdString());
    m_profile.WriteString(kSection, kKeyJournal, choice.journalPath.toStdString());
    m_profile.WriteString(
        kSection, kKeyFaults,
        QString(choice.faults).replace('\n', QStringLiteral(" | ")).toStdString());
    TapSettings settings;
    if (dialog.Settings(settings)) Start(settings, choice.journalPath);
}

bool CDesktopTap::Start(const TapSettings& settings, const QString& journalPath) {
    // Made even without a path: the engine and the timeline's listener both hang on the writer,
    // and only the file is left out.
    m_pJournal = std::make_shared<CJournalWriter>();
    if (!journalPath.isEmpty()) {
        if (const int err = m_pJournal->Open(journalPath.toStdString())) {
            const FixedText* pText = FindSystemErrorText(err);
            ShowMessageBox(&m_frame,
                           Format(tapmsg::kJournalCannotCreate, journalPath.toUtf8().constData(),
                                  pText ? pText->utf8 : std::strerror(err)),
                           MsgIcon::Stop, PromptButtons::Ok);
            m_pJournal.reset();
            return false;
        }
    }
    // The timeline follows the tap live, as it follows a run.
    CTimelineWindow* pTimeline = m_frame.ShowTimeline();
    pTimeline->StartRun();
    // Set before the engine opens, so that the timeline gets events from the opening on.
    m_pJournal->SetListener(
        [feed = pTimeline->Feed()](const JournalEvent& event) { feed->Push(event); });
    CSeqEngine& engine = m_frame.Engine();
    engine.SendMonitor().Clear();
    engine.RecvMonitor().Clear();
    engine.LogMonitor().Clear();
    m_pEngine = std::make_unique<CTapEngine>(settings, *this, m_pJournal);
    // Whichever step fails, Finish undoes what was done: descriptors still at -1 and a thread
    // never started are skipped.
    if (m_pEngine->Open() != 0 || pipe2(m_stopFds, O_CLOEXEC) != 0) {
        Finish(TapEnd::Failed);
        return false;
    }
    m_pAction->setChecked(true);
    m_thread = std::thread([this] {
        const TapEnd end = m_pEngine->Run(m_stopFds[0]);
        // Queued, since Finish touches widgets and joins this thread, which cannot join itself.
        QMetaObject::invokeMethod(
            this, [this, end] { Finish(end); }, Qt::QueuedConnection);
    });
    return true;
}

void CDesktopTap::Stop() {
    if (!IsRunning()) return;
    if (m_stopFds[1] >= 0) (void)!::write(m_stopFds[1], "s", 1);
    // The UI thread waits here for the tap's, so the tap's callbacks must queue and never wait for
    // the UI thread: that would hang both.
    if (m_thread.joinable()) m_thread.join();
    Finish(TapEnd::Stopped);
}

// Closes both sides and the journal once the tap's loop has ended.
void CDesktopTap::Finish(TapEnd end) {
    // After Stop the thread's own queued Finish still arrives and ends here.
    if (!m_pEngine) return;
    if (m_thread.joinable()) m_thread.join();
    const std::string failure = m_pEngine->FailureText();
    m_pEngine->Close();
    m_pEngine.reset();
    // Only after the join, since the tap's loop is given the read end. Back at -1, they are not
    // closed twice.
    for (int& fd : m_stopFds)
        if (fd >= 0) {
            ::close(fd);
            fd = -1;
        }
    if (m_pJournal) {
        m_pJournal->SetListener({});
        m_pJournal->Close();
        m_pJournal.reset();
    }
    m_pAction->setChecked(false);
    // Last, because the box runs an event loop of its own: by then IsRunning is false and the item
    // unchecked.
    if (end == TapEnd::Failed)
        ShowMessageBox(&m_frame, Format(tapmsg::kEndedByFailure, failure.c_str()), MsgIcon::Stop,
                       PromptButtons::Ok);
}

void CDesktopTap::OnTapData(int nDirection, const uint8_t* pBytes, size_t n) {
    // The lambda runs after this call has returned, so it takes a copy of the bytes. Direction 0,
    // A to B, goes to the send monitor.
    std::string bytes(reinterpret_cast<const char*>(pBytes), n);
    QMetaObject::invokeMethod(
        this,
        [this, nDirection, bytes = std::move(bytes)] {
            CSeqEngine& engine = m_frame.Engine();
            AppendMonitorEntry(nDirection == 0 ? engine.SendMonitor() : engine.RecvMonitor(), Now(),
                               0, kDefaultCtrlChars, static_cast<int>(bytes.size()), bytes.data());
        },
        Qt::QueuedConnection);
}

void CDesktopTap::OnTapLog(std::string_view textCp932) {
    std::string text(textCp932);
    // Open tells on the UI thread, the running tap on its own.
    auto append = [this, text = std::move(text)] {
        AppendMonitorEntry(m_frame.Engine().LogMonitor(), Now(), 0, kDefaultCtrlChars, 0,
                           text.c_str());
    };
    // On the UI thread the line is added at once, so that what Open logged stands in the window
    // before Finish's failure box.
    if (std::this_thread::get_id() == m_uiThread)
        append();
    else
        QMetaObject::invokeMethod(this, append, Qt::QueuedConnection);
}

}  // namespace pelnor
