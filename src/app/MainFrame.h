// The main window: the MDI area with the four windows, the tool bar of the
// user buttons, Run and Stop, the status bar, both menu bars and the
// accelerator table. It owns the engine and is its host: timers, the
// sequence window, message boxes, window states and run notifications.
// It owns the window registry too, through which every window is found.
// Its parts live in files by role: MainFrame.cpp (building, own events),
// MainFrameWindows.cpp, MainFrameFiles.cpp, MainFrameRun.cpp,
// MainFrameCommands.cpp (the command table), MainFrameHost.cpp (the engine's
// host, dispatcher and communication-information sink), MainFrameUi.cpp,
// MainFrameKeys.cpp (the key scheme) and
// MainFrameDebug.cpp (the debugger).
#pragma once

#include <QMainWindow>
#include <QPointer>
#include <QPrinter>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

#include "app/WindowPlacement.h"
#include "comm/CommHost.h"
#include "doc/WindowRegistry.h"
#include "exec/ExecHost.h"

class QLabel;
class QMdiArea;
class QMdiSubWindow;
class QTimer;
class QToolBar;

namespace pelnor {

struct FixedText;
class CChildFrame;
class CCommInfoDlg;
class CFindReplaceDlg;
class CNewView;
class CPortMap;
class CPortWaitTurn;
class CProfile;
class CRecentFiles;
class CDesktopTap;
class CRunRecorder;
class CReconnectOption;
class CRunStateWindow;
class CSeqEditView;
class CSeqEngine;
class CSeqViewProxy;
class CTimelineWindow;

class CMainFrame : public QMainWindow,
                   public IExecHost,
                   public IUiDispatcher,
                   public ICommInfoSink {
    Q_OBJECT
  public:
    CMainFrame(CProfile& profile, CPortMap& ports);
    ~CMainFrame() override;

    CSeqEngine& Engine() { return *m_pEngine; }
    QMdiArea* MdiArea() const { return m_pMdiArea; }
    CCommInfoDlg* CommInfo() const { return m_pCommInfoDlg; }
    QToolBar* ToolBar() const { return m_pToolBar; }
    CRecentFiles& RecentFiles() { return *m_pRecent; }
    // The four windows, the focus and the caret figures of this frame.
    CWindowRegistry& Windows() { return m_windows; }
    CRunStateWindow* RunStateWindow() const { return m_pRunStateWnd; }
    const CWindowRegistry& Windows() const { return m_windows; }

    // A sequence window for the file (a missing file opens as an empty
    // sequence of that name), or a new empty one; returns its frame or null.
    CChildFrame* OpenDocumentFile(const QString& path);
    CChildFrame* OnFileNew();
    // Shows the frame where it stood when the program last ended (from the
    // profile), or centred over three quarters of the screen.
    void ShowPlaced();

    // The timeline window, made when first shown (null before).
    CTimelineWindow* Timeline() const;
    CTimelineWindow* ShowTimeline();
    void FeedTimeline(bool bRunning);
    void SaveTimelinePlacement();
    // SIGTERM, SIGINT or SIGHUP: stops a run as Stop does, keeps unsaved
    // sequence edits in rescue copies (asking nothing) and ends the program.
    void EndBySignal();

    // Commands by id, as the menus, the tool bar and the keys give them. A
    // disabled command does nothing.
    void ExecuteCommand(int nCommand);
    bool IsCommandEnabled(int nCommand) const;
    // The action of a command in the current menu bar or tool bar (first found).
    QAction* Action(int nCommand) const;
    void UpdateCommandStates();

    // Status-bar texts as they stand now.
    QString PositionText() const;
    QString ClockText() const;
    QString MessageText() const;
    // Tool-tip text of a tool-bar command (empty: no tip).
    QString ToolTipText(int nCommand) const;

    // IExecHost
    void SetTimer(uint32_t nId, uint32_t nMilliseconds) override;
    void KillTimer(uint32_t nId) override;
    int64_t MonotonicMicros() override;
    TimeOfDay LocalTime() override;
    ISequenceView& SequenceView() override;
    ICompileProgress* CreateCompileProgress() override;
    void DestroyCompileProgress(ICompileProgress* pProgress) override;
    void SetWindowState(WindowKind kind, ShowState state) override;
    void ShowCommInfo(bool bShow) override;
    void CascadeWindows() override;
    void TileWindows() override;
    void OnRunStateChanged(bool bRunning) override;
    void OnUserButtonsChanged() override;
    void OnPauseChanged(bool bPaused) override;
    void PostCloseRequest() override;
    int MessageBox(std::string_view textCp932, MsgIcon icon, MsgButtons buttons) override;
    // IUiDispatcher
    void Post(std::function<void()> fn) override;
    // ICommInfoSink
    void ShowSettings(int nPort, const CommSettings& settings) override;
    void ShowModemLamps(uint32_t dwModemStatus) override;

  signals:
    void runStateChanged(bool bRunning);

  protected:
    void closeEvent(QCloseEvent* e) override;
    void changeEvent(QEvent* e) override;
    void dragEnterEvent(QDragEnterEvent* e) override;
    void dropEvent(QDropEvent* e) override;

  private:
    // The timeline window (MainFrameTimeline.cpp).
    void PlaceTimeline();
    bool TimelineSequenceIsOpen();
    void ShowEntryInTimeline(CChildFrame* pActive);
    // Building the window (MainFrameUi.cpp).
    void CreateActions();
    QAction* NewAction(int nCommand, const QString& text, const QString& statusTip = {});
    void BuildMenus();
    void BuildIdleMenus();
    void BuildDocumentMenus();
    QMenu* NewMenu(const FixedText& title);
    QAction* AddMenuItem(QMenu* pMenu, int nCommand, const FixedText& text,
                         const FixedText* pTip = nullptr);
    void ShowMenuBar(bool bDocuments);
    void RebuildRecentMenu();
    void CreateToolBar();
    void CreateStatusBar();
    // The key scheme (MainFrameKeys.cpp): the accelerators of the chosen one,
    // the keys the menu items and tool tips name, and its menu.
    void ApplyKeyScheme();
    QMenu* BuildKeySchemeMenu();
    void ChooseKeyScheme(int nScheme);
    void UpdateStatusPanes();
    void UpdateUserButtonTips();
    bool eventFilter(QObject* watched, QEvent* e) override;

    // Windows (MainFrameWindows.cpp).
    CChildFrame* CreateChild(const QString& path);
    void OnFirstShown(CChildFrame* pFrame);
    CNewView* ActiveView() const;
    CChildFrame* ActiveChild() const;
    bool CloseAllWindows();
    bool SaveSeveral(const std::vector<CChildFrame*>& unsaved);
    void TileHorizontally(bool bSideBySide);
    void ArrangeIcons();
    // The MDI area above the row of minimised windows.
    QRect AreaAboveIcons() const;
    // Window placement (stored, or the defaults) and the window list.
    void PlaceFrame();
    void PlaceChild(CChildFrame* pFrame);
    void FitDefaultSequenceWindow();
    void SavePlacements();
    void FillWindowList();
    void ActivateChild(QMdiSubWindow* pWindow);

    // File commands (MainFrameFiles.cpp).
    void OnFileOpen();
    void OnOpenRecent(int nIndex);
    // Where file dialogs open: the sequence's folder, else that of the most
    // recent file, else the home folder.
    QString SequenceFolder() const;
    void OnFileSave();
    void OnFileSaveAs();
    void OnPrint();
    void OnPrintSetup();

    // Run, Stop and the user-buttons-only display (MainFrameRun.cpp).
    void OnRun();
    void OnStop();
    // Runs fn at once or, when called in the turn of an OPEN that waits
    // (app/PortWaitTurn.h), once that statement has returned: the engine's
    // port object must not go from under it.
    void OutsidePortWait(std::function<void()> fn);
    void AfterStatement(std::function<void()> fn);
    void StopRun();
    void EnterUserButtonMode();
    void LeaveUserButtonMode();

    // The debugger (MainFrameDebug.cpp).
    void SetUpDebugger();
    QMenu* BuildDebugMenu(QMenu* pWindowMenu);
    QMenu* BuildStopOnInterruptMenu();
    QAction* NewPauseAction();
    int DebugCommandState(int nCommand) const;
    void UpdateDebugCheck(int nCommand, QAction* action);
    void RefreshRunState();
    // Starts a run that pauses before its first statement.
    void StartPaused();
    void SyncBreakpoints();
    void OnEditCondition();
    void RestoreBreakpoints(CSeqEditView* pView, const QString& path);
    void StoreBreakpoints();

    // Command dispatch and the other handlers (MainFrameCommands.cpp).
    void BuildCommandHandlers();
    void OnEditCommand(int nCommand);
    void OnFind(bool bReplace);
    void OnFindNext();
    void OnFontCommand(WindowKind kind);
    void OnSystemEnvironment();
    void OnPortMap();
    void OnAbout();
    void OnCommInfoCommand();
    void OnLineJump(bool bFromDoubleClick);

    CProfile& m_profile;
    CPortMap& m_ports;
    CWindowRegistry m_windows;
    std::unique_ptr<CSeqViewProxy> m_pSeqViewProxy;
    std::unique_ptr<CSeqEngine> m_pEngine;
    std::unique_ptr<CPortWaitTurn> m_pPortWaitTurn;  // Stop seen while an OPEN waits
    std::unique_ptr<CRecentFiles> m_pRecent;
    CRunRecorder* m_pRecorder = nullptr;       // recording each run (a child of this window)
    CDesktopTap* m_pTap = nullptr;             // the tap (a child of this window)
    CReconnectOption* m_pReconnect = nullptr;  // waiting for an unplugged device (a child)
    QMdiArea* m_pMdiArea = nullptr;
    CCommInfoDlg* m_pCommInfoDlg = nullptr;
    CFindReplaceDlg* m_pFindDlg = nullptr;
    CRunStateWindow* m_pRunStateWnd = nullptr;
    QPointer<CTimelineWindow> m_pTimeline;
    QString m_timelineSequenceDeclined;  // the sequence the user chose not to open for it
    QToolBar* m_pToolBar = nullptr;
    QLabel* m_pPositionPane = nullptr;
    QLabel* m_pClockPane = nullptr;
    QTimer* m_pClockTimer = nullptr;
    std::map<uint32_t, QTimer*> m_timers;
    std::unordered_map<int, std::function<void()>> m_handlers;  // by command id
    std::multimap<int, QAction*> m_actions;                     // every action of a command
    std::vector<QAction*> m_keyActions;                         // the accelerators
    std::vector<QMenu*> m_docMenus;                             // menu bar while windows are open
    std::vector<QMenu*> m_idleMenus;                            // menu bar while none is
    struct RecentBlock {
        QMenu* pMenu = nullptr;
        QAction* pAnchor = nullptr;  // the separator after the entries
        std::vector<QAction*> entries;
    };
    RecentBlock m_recentDoc, m_recentIdle;
    void FillRecentBlock(RecentBlock& block);
    std::vector<QPointer<CChildFrame>> m_frames;    // in creation order
    std::optional<WindowPlacement> m_seqPlacement;  // of the sequence window last replaced
    bool m_bSeqPlacedByDefault = false;
    bool m_bStartMaximized = false;
    QMenu* m_pWindowMenu = nullptr;
    std::vector<QAction*> m_windowEntries;  // the window list in the window menu
    QPrinter m_printer;
    bool m_bClosing = false;         // the close request of an automatic end
    bool m_bStopAwaited = false;     // a Stop waits for the statement under way
    bool m_bUserButtonMode = false;  // the tool bar floats (UserB)
    bool m_bMenuForDocuments = false;
    int m_nChainGuard = 0;
};

}  // namespace pelnor
