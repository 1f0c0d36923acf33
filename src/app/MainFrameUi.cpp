// The main frame's menus, accelerators, tool bar and status bar, and the
// enable rules that keep them current.
#include <QDateTime>
#include <QHelpEvent>
#include <QLabel>
#include <QMdiArea>
#include <QMenu>
#include <QMenuBar>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QToolTip>

#include "app/MainFrame.h"
#include "app/RecentFiles.h"
#include "app/ReconnectOption.h"
#include "app/RunRecorder.h"
#include "app/TapDialog.h"
#include "dialogs/CommInfoDlg.h"
#include "doc/NewView.h"
#include "doc/WindowRegistry.h"
#include "exec/SeqEngine.h"
#include "res/TimelineMessages.h"
#include "res/UiMessages.h"
#include "ui/Accelerators.h"
#include "ui/CommandIds.h"
#include "ui/QtText.h"
#include "ui/ToolbarIcons.h"

namespace pelnor {

// Turns command numbers into menu and tool bar actions and keeps their state current. Actions made
// here call ExecuteCommand with their number and are entered in m_actions, where one command may
// own several entries. UpdateCommandStates walks that table when a menu is about to open and on a
// one-second timer, and finishes by refreshing the status panes. Both sets of menus are built
// once, and ShowMenuBar swaps them in and out of the menu bar.
QAction* CMainFrame::NewAction(int nCommand, const QString& text, const QString& statusTip) {
    auto* action = new QAction(text, this);
    // The number travels with the action so that eventFilter can get from a tool button back to
    // its command.
    action->setData(nCommand);
    if (!statusTip.isEmpty()) action->setStatusTip(statusTip);
    connect(action, &QAction::triggered, this, [this, nCommand] { ExecuteCommand(nCommand); });
    // File Open, for one, sits in both File menus, so a change meant for a command has to visit
    // its whole equal_range. The table holds plain pointers: an action must leave it before it is
    // deleted.
    m_actions.emplace(nCommand, action);
    return action;
}

QMenu* CMainFrame::NewMenu(const FixedText& title) {
    return new QMenu(Text(title), this);
}

QAction* CMainFrame::AddMenuItem(QMenu* pMenu, int nCommand, const FixedText& text,
                                 const FixedText* pTip) {
    QAction* action = NewAction(nCommand, Text(text), pTip ? Text(*pTip) : QString());
    pMenu->addAction(action);
    return action;
}

void CMainFrame::BuildMenus() {
    BuildIdleMenus();
    BuildDocumentMenus();
    // Refreshing as a menu opens keeps its items from being up to a second behind the timer. The
    // Window menu was connected to FillWindowList earlier, so its list is filled before this
    // refresh runs.
    for (QMenu* pMenu : m_idleMenus)
        connect(pMenu, &QMenu::aboutToShow, this, &CMainFrame::UpdateCommandStates);
    for (QMenu* pMenu : m_docMenus)
        connect(pMenu, &QMenu::aboutToShow, this, &CMainFrame::UpdateCommandStates);
    // Needs the menus and anchors that the two build calls have just stored in the recent blocks.
    RebuildRecentMenu();
    ShowMenuBar(false);
}

// Menu bar while no window is open.
void CMainFrame::BuildIdleMenus() {
    auto menu = [this](const FixedText& title) { return NewMenu(title); };
    auto item = [this](QMenu* pMenu, int nCommand, const FixedText& text) {
        return AddMenuItem(pMenu, nCommand, text);
    };
    QMenu* file0 = menu(ui::kMenuFile);
    item(file0, cmd::FileNew, ui::kItemNewIdle);
    item(file0, cmd::FileOpen, ui::kItemOpen);
    file0->addSeparator();
    item(file0, cmd::FilePrintSetup, ui::kItemPrintSetupIdle);
    file0->addSeparator();
    m_recentIdle.pMenu = file0;
    // Recent files are inserted before this separator, which keeps them between Print Setup and
    // Exit however often the block is refilled.
    m_recentIdle.pAnchor = file0->addSeparator();
    item(file0, cmd::AppExit, ui::kItemExit);
    QMenu* help0 = menu(ui::kMenuHelp);
    item(help0, cmd::HelpContents, ui::kItemHelpContents);
    help0->addSeparator();
    item(help0, cmd::AppAbout, ui::kItemAboutIdle);
    m_idleMenus = {file0, help0};
}

// Menu bar while windows are open.
void CMainFrame::BuildDocumentMenus() {
    auto menu = [this](const FixedText& title) { return NewMenu(title); };
    auto item = [this](QMenu* pMenu, int nCommand, const FixedText& text,
                       const FixedText* pTip = nullptr) {
        return AddMenuItem(pMenu, nCommand, text, pTip);
    };
    QMenu* file = menu(ui::kMenuFile);
    item(file, cmd::FileNew, ui::kItemNew);
    item(file, cmd::FileOpen, ui::kItemOpen);
    item(file, cmd::FileSave, ui::kItemSave);
    item(file, cmd::FileSaveAs, ui::kItemSaveAs);
    file->addSeparator();
    item(file, cmd::FilePrint, ui::kItemPrint);
    item(file, cmd::FilePrintSetup, ui::kItemPrintSetup);
    file->addSeparator();
    m_recentDoc.pMenu = file;
    m_recentDoc.pAnchor = file->addSeparator();
    item(file, cmd::AppExit, ui::kItemExit);

    QMenu* edit = menu(ui::kMenuEdit);
    item(edit, cmd::EditUndo, ui::kItemUndo);
    item(edit, cmd::EditRedo, ui::kItemRedo);
    edit->addSeparator();
    item(edit, cmd::EditCut, ui::kItemCut);
    item(edit, cmd::EditCopy, ui::kItemCopy);
    item(edit, cmd::EditPaste, ui::kItemPaste);
    item(edit, cmd::EditSelectAll, ui::kItemSelectAll);
    edit->addSeparator();
    item(edit, cmd::EditFind, ui::kItemFind);
    item(edit, cmd::EditRepeat, ui::kItemFindNext);
    item(edit, cmd::EditReplace, ui::kItemReplace);

    QMenu* window = menu(ui::kMenuWindow);
    // Only made checkable here; UpdateCommandStates sets the mark from whether the dialog is
    // shown.
    item(window, cmd::CommInfo, ui::kItemCommInfo)->setCheckable(true);
    item(window, cmd::Timeline, tl::kMenuItem, &tl::kButtonPrompt);
    window->addSeparator();
    item(window, cmd::WindowCascade, ui::kItemCascade);
    item(window, cmd::WindowTile, ui::kItemTile);
    item(window, cmd::WindowArrange, ui::kItemArrange);
    m_pWindowMenu = window;
    // The list of open windows is rebuilt at each opening, so windows created, closed or renamed
    // meanwhile need no upkeep here.
    connect(window, &QMenu::aboutToShow, this, &CMainFrame::FillWindowList);

    QMenu* options = menu(ui::kMenuOptions);
    item(options, cmd::SystemEnvironment, ui::kItemSysEnv);
    options->addSeparator();
    item(options, cmd::SeqFont, ui::kItemSeqFont, &ui::kSeqFontPrompt);
    item(options, cmd::SendFont, ui::kItemSendFont, &ui::kSendFontPrompt);
    item(options, cmd::RecvFont, ui::kItemRecvFont, &ui::kRecvFontPrompt);
    item(options, cmd::LogFont, ui::kItemLogFont, &ui::kLogFontPrompt);
    options->addSeparator();
    item(options, cmd::PortMap, ui::kItemPortMap);
    options->addMenu(BuildKeySchemeMenu());
    m_pRecorder = new CRunRecorder(m_profile, m_ports, this);
    // Passed as a callback, so the folder is worked out when the recorder asks and not fixed while
    // the menus are built.
    m_pRecorder->SetStartFolder([this] { return SequenceFolder(); });
    options->addAction(m_pRecorder->MenuAction());
    m_pTap = new CDesktopTap(*this, m_profile);
    options->addAction(m_pTap->MenuAction());
    m_pReconnect = new CReconnectOption(m_profile, m_ports, this);
    options->addAction(m_pReconnect->MenuAction());

    QMenu* help = menu(ui::kMenuHelp);
    item(help, cmd::HelpContents, ui::kItemHelpContents);
    help->addSeparator();
    item(help, cmd::AppAbout, ui::kItemAbout);
    QMenu* debug = BuildDebugMenu(window);
    // This list, not the order of creation, decides the order in the menu bar: Debug stands before
    // Options although it is built last.
    m_docMenus = {file, edit, window, debug, options, help};
}

void CMainFrame::ShowMenuBar(bool bDocuments) {
    // Does nothing if the wanted set is already up. The test for an empty bar lets the first call
    // through even when the flag already has the requested value.
    if (bDocuments == m_bMenuForDocuments && !menuBar()->actions().isEmpty()) return;
    m_bMenuForDocuments = bDocuments;
    // Clearing only detaches the menus. They belong to the frame, so the same objects can be added
    // again later.
    menuBar()->clear();
    for (QMenu* pMenu : bDocuments ? m_docMenus : m_idleMenus) menuBar()->addMenu(pMenu);
}

// Replaces one block's entries with the current list of recent files.
void CMainFrame::FillRecentBlock(RecentBlock& block) {
    for (QAction* action : block.entries) {
        block.pMenu->removeAction(action);
        // Searched by pointer, since the placeholder has no entry and file actions share their
        // numbers with the other block. The entry must go first, or UpdateCommandStates would
        // touch a deleted action.
        for (auto it = m_actions.begin(); it != m_actions.end();)
            it = it->second == action ? m_actions.erase(it) : std::next(it);
        // Deferred because the rebuild can be running inside this very action's triggered signal,
        // when CreateChild adds the opened file to the list.
        action->deleteLater();
    }
    block.entries.clear();
    const QStringList& files = m_pRecent->Files();
    if (files.isEmpty()) {
        // Made without NewAction, so it stays out of m_actions and UpdateCommandStates cannot
        // enable it.
        auto* placeholder = new QAction(Text(ui::kItemRecent), this);
        placeholder->setEnabled(false);
        block.pMenu->insertAction(block.pAnchor, placeholder);
        block.entries.push_back(placeholder);
        return;
    }
    for (int i = 0; i < files.size(); ++i) {
        // The command number encodes the list position: the first file gets FileMru1 and the text
        // "&1 name". An ampersand in the name is doubled, or Qt would take it as a shortcut mark.
        // The name is substituted last, so a "%1" inside it stays as it is.
        QAction* action = NewAction(cmd::FileMru1 + i, QStringLiteral("&%1 %2").arg(i + 1).arg(
                                                           QString(files[i]).replace('&', "&&")));
        block.pMenu->insertAction(block.pAnchor, action);
        block.entries.push_back(action);
    }
}

void CMainFrame::RebuildRecentMenu() {
    FillRecentBlock(m_recentIdle);
    FillRecentBlock(m_recentDoc);
}

void CMainFrame::CreateToolBar() {
    m_pToolBar = new QToolBar(this);
    m_pToolBar->setObjectName(QStringLiteral("ToolBar"));
    m_pToolBar->setIconSize(QSize(30, 15));
    m_pToolBar->setMovable(true);
    m_pToolBar->setFloatable(true);
    // With this action disabled and the frame's context menu switched off, neither offers a way to
    // hide the tool bar.
    m_pToolBar->toggleViewAction()->setEnabled(false);
    setContextMenuPolicy(Qt::NoContextMenu);
    for (int n = 1; n <= 9; ++n) {
        // The nine numbers must be consecutive: button 3 is UserButton1 + 2.
        QAction* action = NewAction(cmd::UserButton1 + n - 1, Format(ui::kUserButtonText, n));
        action->setIcon(UserButtonIcon(n));
        m_pToolBar->addAction(action);
    }
    m_pToolBar->addSeparator();
    QAction* run = NewAction(cmd::Run, Text(ui::kRunText), Text(ui::kRunPrompt));
    run->setIcon(RunIcon());
    m_pToolBar->addAction(run);
    m_pToolBar->addAction(NewPauseAction());
    QAction* stop = NewAction(cmd::Stop, Text(ui::kStopText), Text(ui::kStopPrompt));
    stop->setIcon(StopIcon());
    m_pToolBar->addAction(stop);
    m_pToolBar->addSeparator();
    QAction* timeline = NewAction(cmd::Timeline, Text(tl::kButtonTip), Text(tl::kButtonPrompt));
    timeline->setIcon(DataWindowIcon('T', QColor(0x8e, 0x24, 0xaa)));
    m_pToolBar->addAction(timeline);
    // Runs after the last action is added, because a button created later would not get the filter
    // and would show Qt's own tool tip.
    for (QAction* action : m_pToolBar->actions())
        if (QWidget* button = m_pToolBar->widgetForAction(action)) button->installEventFilter(this);
    addToolBar(Qt::TopToolBarArea, m_pToolBar);
    // Reads the labels from m_pEngine without a null test, so the engine must exist before the
    // tool bar is created.
    UpdateUserButtonTips();
}

void CMainFrame::CreateStatusBar() {
    m_pPositionPane = new QLabel(this);
    m_pClockPane = new QLabel(Text(ui::kClockPaneText), this);
    m_pPositionPane->setObjectName(QStringLiteral("PositionPane"));
    m_pClockPane->setObjectName(QStringLiteral("ClockPane"));
    statusBar()->addPermanentWidget(m_pPositionPane);
    statusBar()->addPermanentWidget(m_pClockPane);
    m_pClockTimer = new QTimer(this);
    connect(m_pClockTimer, &QTimer::timeout, this, &CMainFrame::UpdateCommandStates);
    // Each tick refreshes the enable states as well as the clock. UpdateStatusPanes uses
    // m_pToolBar unchecked once the panes exist, so the tool bar has to be in place by then.
    m_pClockTimer->start(1000);
}

// Supplies the tool tips of the tool bar buttons by command number; other events go on to
// QMainWindow.
bool CMainFrame::eventFilter(QObject* watched, QEvent* e) {
    if (e->type() == QEvent::ToolTip) {
        if (auto* button = qobject_cast<QToolButton*>(watched); button && button->defaultAction()) {
            const QString tip = ToolTipText(button->defaultAction()->data().toInt());
            if (tip.isEmpty())
                QToolTip::hideText();
            else
                QToolTip::showText(static_cast<QHelpEvent*>(e)->globalPos(), tip, button);
            // Consumed even when the tip is empty, or Qt would fall back to the action's own text.
            return true;
        }
    }
    return QMainWindow::eventFilter(watched, e);
}

void CMainFrame::UpdateUserButtonTips() {
    // The fly-by prompt of a user button names the label it jumps to.
    for (int n = 1; n <= 9; ++n) {
        const char* szLabel = m_pEngine->UserButtonLabel(n);
        // A button without a label gets an empty prompt, which also clears the one left by an
        // earlier sequence.
        const QString prompt =
            szLabel && *szLabel ? FromCp932(szLabel) + Text(ui::kLabelJump) : QString();
        auto range = m_actions.equal_range(cmd::UserButton1 + n - 1);
        for (auto it = range.first; it != range.second; ++it) {
            it->second->setStatusTip(prompt);
            it->second->setToolTip(QString());
        }
    }
}

// Returns one entry of the command, or null if it has none. Where several exist, this is not
// enough to change them all.
QAction* CMainFrame::Action(int nCommand) const {
    auto it = m_actions.find(nCommand);
    return it == m_actions.end() ? nullptr : it->second;
}

void CMainFrame::UpdateCommandStates() {
    // Without an engine the update stops here, as PositionText would go on to dereference it.
    if (!m_pEngine) return;
    for (auto& [nCommand, action] : m_actions) {
        action->setEnabled(IsCommandEnabled(nCommand));
        if (nCommand == cmd::CommInfo) action->setChecked(m_pCommInfoDlg->IsShown());
        UpdateDebugCheck(nCommand, action);
        // Both items use one comparison, so exactly one is checked. Under the Ide scheme the Ide
        // item gives true == true and the Classic item false == true; under any other scheme the
        // results swap.
        if (nCommand == cmd::KeySchemeClassic || nCommand == cmd::KeySchemeIde)
            action->setChecked((nCommand == cmd::KeySchemeIde) ==
                               (CurrentKeyScheme() == KeyScheme::Ide));
    }
    UpdateStatusPanes();
}

QString CMainFrame::ClockText() const {
    return QDateTime::currentDateTime().toString(QStringLiteral("yyyy/MM/dd  HH:mm:ss"));
}

QString CMainFrame::PositionText() const {
    if (m_pEngine->IsRunning()) {
        // The statement the run stands at: the one waiting (a receive, SLEEP(),
        // or, paused, the one about to run; 1-based as the editor counts.
        const long nLine = m_pEngine->Debugger().CurrentLine() + 1;
        return Format(m_pEngine->IsPaused() ? ui::kPausedStatus : ui::kRunningStatus, nLine,
                      static_cast<int>(m_windows.Caret().nCaretLine));
    }
    const CaretFigures& caret = m_windows.Caret();
    return Format(ui::kCaretStatus, caret.nCaretLine, caret.nLineCount, caret.nColumn,
                  caret.nTextBytes);
}

QString CMainFrame::MessageText() const {
    return statusBar()->currentMessage();
}

void CMainFrame::UpdateStatusPanes() {
    // A minimised frame has nothing to show, and the panes do not exist until CreateStatusBar has
    // run.
    if (isMinimized() || !m_pPositionPane) return;
    // The tool bar cannot stay hidden, docked or floating (while the frame is shown).
    if (m_pToolBar->isHidden() && (m_pToolBar->parent() == this || isVisible())) m_pToolBar->show();
    m_pClockPane->setText(ClockText());
    m_pPositionPane->setText(PositionText());
}

}  // namespace pelnor
