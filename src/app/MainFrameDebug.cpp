// The debugger in the main frame: its commands and menu, the pause button,
// the run-state window, the mark of the current line and the breakpoints
// kept per file in the profile.
#include <QActionGroup>
#include <QInputDialog>
#include <QMenu>
#include <QTimer>
#include <QUrl>
#include <algorithm>

#include "app/MainFrame.h"
#include "dialogs/RunStateWindow.h"
#include "doc/ChildFrame.h"
#include "doc/Doc.h"
#include "doc/SeqEditView.h"
#include "exec/SeqEngine.h"
#include "profile/Profile.h"
#include "res/DebugMessages.h"
#include "seq/Opcodes.h"
#include "ui/CommandIds.h"
#include "ui/QtText.h"
#include "ui/ToolbarIcons.h"
#include "ui/UiPrompts.h"

namespace pelnor {

namespace {

// Connects the engine's debugger to the window: handlers added to m_handlers start pauses and
// steps, and OnPauseChanged brings the result back as the marked line, the run-state window and
// the greying. The editor holds the breakpoints; SyncBreakpoints copies them to the engine, and
// StoreBreakpoints and RestoreBreakpoints keep them in the profile by file path. Lines count from
// 0 in the editor and engine, and from 1 in the profile and in prompts. SetUpDebugger must run
// once the engine and the basic command table exist.
constexpr char kBreakpointSection[] = "Breakpoints";
constexpr char kConditionSection[] = "BreakpointConditions";
constexpr char kDebuggerSection[] = "Debugger";
constexpr int kRefreshMs = 500;  // the run-state window while a run goes on

// The profile key of a file's breakpoints: its absolute path, with the
// characters an INI key cannot hold escaped.
std::string BreakpointKey(const QString& path) {
    // Slashes stay as they are, while a space or an equals sign is escaped: "/a b=1" becomes
    // "/a%20b%3D1". Reading and writing both go through here, so the keys match.
    return QUrl::toPercentEncoding(path, "/").toStdString();
}

}  // namespace

void CMainFrame::SetUpDebugger() {
    // The toggles below capture this reference, so the engine must not be replaced while the
    // handlers can still be called.
    CDebugger& dbg = m_pEngine->Debugger();
    // Stored as 0 none, 1 any, 2 + the code of the chosen one.
    const int nStop = m_profile.GetInt(kDebuggerSection, "StopOnInterrupt", 0);
    // A stored 7 means code 5 if that is below kInterruptCodes. A negative or too large value, as
    // an edited profile may hold, falls back to no stop.
    dbg.SetStopOnInterrupt(nStop >= 2 && nStop - 2 < kInterruptCodes ? nStop - 2
                           : nStop == 1                              ? kStopOnAnyInterrupt
                                                                     : kStopOnNoInterrupt);
    dbg.SetStopOnFatalError(m_profile.GetInt(kDebuggerSection, "StopOnFatalError", 0) != 0);
    // The profile keeps the opposite of the debugger's flag: the default 0 means that time stands
    // still, 1 that it runs on.
    dbg.SetTimeStandsStill(m_profile.GetInt(kDebuggerSection, "TimeRunsOnWhilePaused", 0) == 0);
    // Builds a handler that flips a setting and stores the result. The function given as apply
    // must return the value in the profile's sense, not the debugger's.
    auto toggle = [this](const char* key, auto apply) {
        return [this, key, apply] {
            const bool bOn = apply();
            m_profile.WriteInt(kDebuggerSection, key, bOn ? 1 : 0);
        };
    };
    m_handlers[cmd::DebugPause] = [this] { m_pEngine->Pause(); };
    // From idle the steps start the run, paused at its first statement.
    m_handlers[cmd::DebugStepOver] = [this] {
        // With no run there is no statement to step from, so the first step starts one; both kinds
        // of step then act alike.
        if (!m_pEngine->IsRunning()) return StartPaused();
        m_pEngine->StepOver();
    };
    m_handlers[cmd::DebugStepInto] = [this] {
        if (!m_pEngine->IsRunning()) return StartPaused();
        m_pEngine->StepInto();
    };
    m_handlers[cmd::DebugStepOut] = [this] { m_pEngine->StepOut(); };
    m_handlers[cmd::DebugRunToCursor] = [this] {
        if (CSeqEditView* pView = m_windows.SeqView())
            m_pEngine->RunToLine(pView->textCursor().blockNumber());
    };
    m_handlers[cmd::DebugToggleBreakpoint] = [this] {
        if (CSeqEditView* pView = m_windows.SeqView())
            pView->ToggleBreakpoint(pView->textCursor().blockNumber());
    };
    m_handlers[cmd::DebugEditCondition] = [this] { OnEditCondition(); };
    m_handlers[cmd::DebugClearBreakpoints] = [this] {
        if (CSeqEditView* pView = m_windows.SeqView()) pView->SetBreakpoints({});
    };
    m_handlers[cmd::DebugStopOnFatal] = toggle("StopOnFatalError", [&dbg] {
        dbg.SetStopOnFatalError(!dbg.StopOnFatalError());
        return dbg.StopOnFatalError();
    });
    m_handlers[cmd::DebugTimeRunsOn] = toggle("TimeRunsOnWhilePaused", [&dbg] {
        dbg.SetTimeStandsStill(!dbg.TimeStandsStill());
        // Negated to suit the stored key: from the default, the first use turns standing still
        // off, returns true and writes 1.
        return !dbg.TimeStandsStill();
    });
    m_handlers[cmd::RunStateWindow] = [this] {
        m_pRunStateWnd->setVisible(!m_pRunStateWnd->isVisible());
        // RefreshRunState skips a hidden window, so the content is brought up to date right after
        // showing it.
        RefreshRunState();
    };

    m_pRunStateWnd = new CRunStateWindow(this);
    connect(m_pRunStateWnd, &CRunStateWindow::lineClicked, this, [this](int nLine) {
        CSeqEditView* pView = m_windows.SeqView();
        if (!pView) return;
        // The clicked line becomes the caret line, so a following run-to-cursor or breakpoint
        // command acts on it.
        QTextCursor caret(pView->document()->findBlockByNumber(nLine));
        pView->setTextCursor(caret);
        pView->ensureCursorVisible();
    });
    connect(this, &CMainFrame::runStateChanged, this, [this] { RefreshRunState(); });
    auto* refresh = new QTimer(this);
    connect(refresh, &QTimer::timeout, this, [this] {
        // While paused the state is shown once by OnPauseChanged, so the timer leaves it alone; it
        // also does nothing without a run.
        if (m_pEngine->IsRunning() && !m_pEngine->IsPaused()) RefreshRunState();
    });
    refresh->start(kRefreshMs);
}

QMenu* CMainFrame::BuildDebugMenu(QMenu* pWindowMenu) {
    // The run-state window's item goes beside the communication-information one.
    QAction* runState = NewAction(cmd::RunStateWindow, Text(dbgmsg::kItemRunState));
    runState->setCheckable(true);
    const QList<QAction*> windowItems = pWindowMenu->actions();
    // Goes in before the second item and so becomes the second; with fewer than two items the null
    // position makes Qt append it.
    pWindowMenu->insertAction(windowItems.size() > 1 ? windowItems[1] : nullptr, runState);
    QMenu* debug = NewMenu(dbgmsg::kMenuDebug);
    // The same command as Run, which IsCommandEnabled also allows during a pause, so going on
    // needs no id of its own.
    AddMenuItem(debug, cmd::Run, dbgmsg::kItemContinue);
    AddMenuItem(debug, cmd::DebugPause, dbgmsg::kItemPause);
    debug->addSeparator();
    AddMenuItem(debug, cmd::DebugStepOver, dbgmsg::kItemStepOver);
    AddMenuItem(debug, cmd::DebugStepInto, dbgmsg::kItemStepInto);
    AddMenuItem(debug, cmd::DebugStepOut, dbgmsg::kItemStepOut);
    AddMenuItem(debug, cmd::DebugRunToCursor, dbgmsg::kItemRunToCursor);
    debug->addSeparator();
    AddMenuItem(debug, cmd::DebugToggleBreakpoint, dbgmsg::kItemToggleBreakpoint);
    AddMenuItem(debug, cmd::DebugEditCondition, dbgmsg::kItemCondition);
    AddMenuItem(debug, cmd::DebugClearBreakpoints, dbgmsg::kItemClearBreakpoints);
    debug->addSeparator();
    // The submenu's own action carries an id as data; its choices have no ids and act through
    // their own connections.
    debug->addMenu(BuildStopOnInterruptMenu())->setData(cmd::DebugStopOnInterrupt);
    AddMenuItem(debug, cmd::DebugStopOnFatal, dbgmsg::kItemStopOnFatal)->setCheckable(true);
    AddMenuItem(debug, cmd::DebugTimeRunsOn, dbgmsg::kItemTimeRunsOn)->setCheckable(true);
    return debug;
}

// None, any, or one chosen interrupt: one of them checked.
QMenu* CMainFrame::BuildStopOnInterruptMenu() {
    QMenu* menu = NewMenu(dbgmsg::kItemStopOnInterrupt);
    // An action group is exclusive by default in Qt, so choosing one entry clears the one before.
    auto* group = new QActionGroup(menu);
    std::vector<int> choices{kStopOnNoInterrupt, kStopOnAnyInterrupt, op::kInterruptReceive,
                             op::kInterruptLineError};
    // The user-button count bounds the timer interrupts as well, both numbered from 1.
    for (int n = 1; n <= kUserButtons; ++n) choices.push_back(op::TimerInterrupt(n));
    for (int n = 1; n <= kUserButtons; ++n) choices.push_back(op::ButtonInterrupt(n));
    for (int nChoice : choices) {
        const QString text = nChoice == kStopOnNoInterrupt ? Text(dbgmsg::kStopOnNone)
                             : nChoice == kStopOnAnyInterrupt
                                 ? Text(dbgmsg::kStopOnAny)
                                 : CRunStateWindow::InterruptName(nChoice);
        QAction* action = menu->addAction(text);
        action->setCheckable(true);
        action->setActionGroup(group);
        if (nChoice == kStopOnAnyInterrupt) menu->addSeparator();
        connect(action, &QAction::triggered, this, [this, nChoice] {
            m_pEngine->Debugger().SetStopOnInterrupt(nChoice);
            // The offset of 2 mirrors the reading in SetUpDebugger: code 5 is written as 7. None
            // and any must be -2 and -1 to come back as 0 and 1.
            m_profile.WriteInt(kDebuggerSection, "StopOnInterrupt", nChoice + 2);
        });
        // The mark is taken from the debugger whenever the menu opens, so it also shows the choice
        // loaded from the profile. With the action as context, the connection ends with it.
        connect(menu, &QMenu::aboutToShow, action, [this, action, nChoice] {
            action->setChecked(m_pEngine->Debugger().StopOnInterrupt() == nChoice);
        });
    }
    return menu;
}

QAction* CMainFrame::NewPauseAction() {
    QAction* pause =
        NewAction(cmd::DebugPause, Text(dbgmsg::kPauseText), Text(dbgmsg::kPausePrompt));
    pause->setIcon(PauseIcon());
    return pause;
}

// -1: not a command of the debugger; else whether it is enabled.
int CMainFrame::DebugCommandState(int nCommand) const {
    const bool bPaused = m_pEngine->IsPaused();
    switch (nCommand) {
        case cmd::DebugPause:
            return m_pEngine->IsRunning() && !bPaused;
        case cmd::DebugStepOver:
        case cmd::DebugStepInto:
            // Enabled during a pause, or from idle with an editable sequence, where the step
            // starts the run. While a run goes on unpaused it stays greyed.
            return bPaused || (!m_pEngine->IsRunning() && m_windows.SeqView() &&
                               !m_windows.SeqView()->isReadOnly());
        case cmd::DebugStepOut:
            return bPaused;
        case cmd::DebugRunToCursor:
            return bPaused && m_windows.SeqView();
        case cmd::DebugToggleBreakpoint:
        case cmd::DebugEditCondition:
        case cmd::DebugClearBreakpoints:
            // Breakpoints need just a sequence view, so they can be changed during a run too;
            // breakpointsChanged then passes them to the engine.
            return m_windows.SeqView() != nullptr;
        case cmd::DebugStopOnFatal:
        case cmd::DebugTimeRunsOn:
        case cmd::RunStateWindow:
            return 1;
        default:
            return -1;
    }
}

void CMainFrame::UpdateDebugCheck(int nCommand, QAction* action) {
    const CDebugger& dbg = m_pEngine->Debugger();
    if (nCommand == cmd::DebugStopOnFatal)
        action->setChecked(dbg.StopOnFatalError());
    else if (nCommand == cmd::DebugTimeRunsOn)
        action->setChecked(!dbg.TimeStandsStill());
    else if (nCommand == cmd::RunStateWindow)
        action->setChecked(m_pRunStateWnd && m_pRunStateWnd->isVisible());
}

void CMainFrame::StartPaused() {
    OnRun();
    // OnRun may return without a run, so the pause is requested just when one is under way and not
    // paused already; otherwise it would be left over for a later run.
    if (m_pEngine->IsRunning() && !m_pEngine->IsPaused())
        m_pEngine->Debugger().PauseAtNextStatement();
}

void CMainFrame::OnPauseChanged(bool bPaused) {
    // A pause marks the debugger's current line; going on passes -1, which stands for no line.
    if (CSeqEditView* pView = m_windows.SeqView())
        pView->SetDebugLine(bPaused ? m_pEngine->Debugger().CurrentLine() : -1);
    RefreshRunState();
    UpdateCommandStates();
}

void CMainFrame::RefreshRunState() {
    if (m_pRunStateWnd && m_pRunStateWnd->isVisible()) m_pRunStateWnd->Show(m_pEngine->View());
}

// The condition of the caret line's breakpoint (a new one when there is
// none), asked until it reads or the user gives up.
void CMainFrame::OnEditCondition() {
    CSeqEditView* pView = m_windows.SeqView();
    if (!pView) return;
    // Fixed before the dialog opens, so the answer goes to this line wherever the caret is
    // afterwards.
    const int nLine = pView->textCursor().blockNumber();
    QString text = pView->BreakpointCondition(nLine);
    for (;;) {
        QInputDialog dialog(this);
        dialog.setWindowTitle(Text(dbgmsg::kConditionTitle));
        dialog.setLabelText(Format(dbgmsg::kConditionPrompt, nLine + 1));
        // A rejected condition comes back in the next dialog, so the user can correct it instead
        // of typing it again.
        dialog.setTextValue(text);
        dialog.resize(520, dialog.sizeHint().height());
        if (dialog.exec() != QDialog::Accepted) return;
        text = dialog.textValue().trimmed();
        BreakConditionError error;
        // An empty text is accepted without parsing and stands for no condition. Cancelling
        // returns earlier and leaves the breakpoint as it was.
        if (text.isEmpty() || CBreakCondition::Parse(ToCp932(text), &error)) break;
        ShowMessageBox(
            this, Format(dbgmsg::kConditionError, FromCp932(error.textCp932).toUtf8().constData()),
            MsgIcon::Stop, PromptButtons::Ok);
    }
    pView->SetBreakpointCondition(nLine, text);
}

// The editor's marks become the engine's breakpoints (the text is locked
// during a run, so its lines are the program's).
void CMainFrame::SyncBreakpoints() {
    CDebugger& dbg = m_pEngine->Debugger();
    // Cleared before the view is looked for, so without a sequence window the engine keeps no
    // breakpoints of an earlier text.
    dbg.ClearBreakpoints();
    CSeqEditView* pView = m_windows.SeqView();
    if (!pView) return;
    for (int nLine : pView->Breakpoints()) {
        const QString text = pView->BreakpointCondition(nLine);
        // Conditions from the profile reach the editor unparsed, so one may fail here; the line
        // then gets a plain breakpoint and still stops.
        auto condition = text.isEmpty() ? std::nullopt : CBreakCondition::Parse(ToCp932(text));
        if (condition)
            dbg.SetConditionalBreakpoint(nLine, std::move(*condition));
        else
            dbg.SetBreakpoint(nLine, true);
    }
}

void CMainFrame::RestoreBreakpoints(CSeqEditView* pView, const QString& path) {
    std::vector<int> lines;
    auto stored = [&](const char* section) {
        // A sequence without a path has no key, so both lists are empty and the view starts
        // without breakpoints.
        return path.isEmpty()
                   ? QString()
                   : QString::fromStdString(m_profile.GetString(section, BreakpointKey(path), ""));
    };
    for (const QString& part :
         stored(kBreakpointSection).split(QLatin1Char(','), Qt::SkipEmptyParts))
        if (const int n = part.trimmed().toInt(); n > 0) lines.push_back(n - 1);
    pView->SetBreakpoints(lines);
    // Conditions as "LINE:CONDITION" joined by commas, each condition percent-encoded.
    for (const QString& part :
         stored(kConditionSection).split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const int nLine = part.section(QLatin1Char(':'), 0, 0).toInt() - 1;
        const QString condition =
            QUrl::fromPercentEncoding(part.section(QLatin1Char(':'), 1).toUtf8());
        // A stored condition counts only for a line restored above, so one whose breakpoint is
        // missing does not create a new mark.
        if (nLine >= 0 && std::find(lines.begin(), lines.end(), nLine) != lines.end())
            pView->SetBreakpointCondition(nLine, condition);
    }
    // Connected after the stored marks are set, so restoring them does not trigger this handler
    // and write back a half-read list.
    connect(pView, &CSeqEditView::breakpointsChanged, this, [this] {
        SyncBreakpoints();
        CChildFrame* pFrame = m_windows.SeqFrame();
        // In a modified text the lines may have moved from those on disk, so the engine gets the
        // new marks at once while the profile waits for the save.
        if (pFrame && !pFrame->Doc()->IsModified()) StoreBreakpoints();
    });
}

// Written when they change in an unmodified text and when the sequence is
// saved, so the stored lines are those of the file.
void CMainFrame::StoreBreakpoints() {
    CChildFrame* pFrame = m_windows.SeqFrame();
    CSeqEditView* pView = m_windows.SeqView();
    if (!pFrame || !pView || pFrame->Doc()->PathName().isEmpty()) return;
    QStringList lines, conditions;
    for (int nLine : pView->Breakpoints()) {
        lines << QString::number(nLine + 1);
        const QString condition = pView->BreakpointCondition(nLine);
        if (!condition.isEmpty())
            conditions << QString::number(nLine + 1) + QLatin1Char(':') +
                              QString::fromLatin1(QUrl::toPercentEncoding(condition));
    }
    const std::string key = BreakpointKey(pFrame->Doc()->PathName());
    auto write = [&](const char* section, const QStringList& values) {
        // A file without breakpoints gets no entry. If a key exists, the empty list is still
        // written, or the removed breakpoints would return at the next opening.
        if (values.isEmpty() && !m_profile.HasKey(section, key)) return;
        m_profile.WriteString(section, key, values.join(QLatin1Char(',')).toStdString());
    };
    write(kBreakpointSection, lines);
    // Written along with the lines, so that a condition removed in the editor also leaves the
    // profile.
    write(kConditionSection, conditions);
}

}  // namespace pelnor
