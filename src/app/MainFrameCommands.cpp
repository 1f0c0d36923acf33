// Command dispatch (a table of command id to handler), the greying rules,
// and the handlers of the edit, view, options and help commands.
#include <QMdiArea>

#include "app/MainFrame.h"
#include "app/RecentFiles.h"
#include "dialogs/CommInfoDlg.h"
#include "dialogs/DesktopSettings.h"
#include "dialogs/PortMapDlg.h"
#include "dialogs/SysEnvDlg.h"
#include "doc/ChildFrame.h"
#include "doc/DataView.h"
#include "doc/FindReplaceDlg.h"
#include "doc/HelpWindow.h"
#include "doc/KeywordHelp.h"
#include "doc/LineJump.h"
#include "doc/NewView.h"
#include "doc/SeqEditView.h"
#include "doc/TimelineWindow.h"
#include "exec/SeqEngine.h"
#include "res/UiMessages.h"
#include "ui/CommandIds.h"
#include "ui/DisplayFonts.h"
#include "ui/QtText.h"
#include "ui/UiPrompts.h"

#ifndef PELNOR_VERSION
// Carries a command id from a menu, tool bar or key to the code that does it. ExecuteCommand first
// asks IsCommandEnabled, then handles the two id ranges, then looks the id up in m_handlers, and
// leaves what it does not find to OnEditCommand and the active view. The table is filled here and
// extended by SetUpDebugger, so that must run after BuildCommandHandlers. The handlers share the
// active window, the find dialog and the window registry, and a line jump also feeds the timeline
// when it is visible.
#define PELNOR_VERSION "?"
#endif

namespace pelnor {

// Each command of the menus, the tool bar and the keys, by id. The user
// buttons, the recent files and the editor's own commands are ranges and
// fall-backs handled in ExecuteCommand.
void CMainFrame::BuildCommandHandlers() {
    // The assignment replaces the whole map, so entries added earlier would be lost; the
    // constructor therefore calls SetUpDebugger after this.
    m_handlers = {
        {cmd::Run, [this] { OnRun(); }},
        {cmd::Stop, [this] { OnStop(); }},
        {cmd::FileNew, [this] { OnFileNew(); }},
        {cmd::FileOpen, [this] { OnFileOpen(); }},
        {cmd::FileSave, [this] { OnFileSave(); }},
        {cmd::FileSaveAs, [this] { OnFileSaveAs(); }},
        {cmd::FilePrint, [this] { OnPrint(); }},
        {cmd::FilePrintSetup, [this] { OnPrintSetup(); }},
        {cmd::AppExit, [this] { close(); }},
        {cmd::EditFind, [this] { OnFind(false); }},
        {cmd::EditReplace, [this] { OnFind(true); }},
        {cmd::EditRepeat, [this] { OnFindNext(); }},
        {cmd::CommInfo, [this] { OnCommInfoCommand(); }},
        {cmd::Timeline, [this] { ShowTimeline(); }},
        {cmd::WindowCascade, [this] { m_pMdiArea->cascadeSubWindows(); }},
        {cmd::WindowTile, [this] { TileHorizontally(false); }},
        {cmd::WindowArrange, [this] { ArrangeIcons(); }},
        {cmd::SystemEnvironment, [this] { OnSystemEnvironment(); }},
        {cmd::SeqFont, [this] { OnFontCommand(WindowKind::Seq); }},
        {cmd::SendFont, [this] { OnFontCommand(WindowKind::Send); }},
        {cmd::RecvFont, [this] { OnFontCommand(WindowKind::Recv); }},
        {cmd::LogFont, [this] { OnFontCommand(WindowKind::Log); }},
        {cmd::PortMap, [this] { OnPortMap(); }},
        {cmd::HelpContents, [] { ShowHelpContents(); }},
        {cmd::ContextHelp, [] { ShowHelpContents(); }},
        {cmd::KeywordHelp, [this] { OnKeywordHelp(ActiveView()); }},
        {cmd::LineJumpKey, [this] { OnLineJump(false); }},
        {cmd::LineJump, [this] { OnLineJump(true); }},
        {cmd::AppAbout, [this] { OnAbout(); }},
    };
}

void CMainFrame::ExecuteCommand(int nCommand) {
    // Asked again at the moment of use, so a key or an action whose greying is out of date cannot
    // get past the rules.
    if (!IsCommandEnabled(nCommand)) return;
    if (nCommand >= cmd::UserButton1 && nCommand <= cmd::UserButton9) {
        // The engine counts the buttons from 1: the id UserButton1 + 2 presses button 3.
        m_pEngine->PressUserButton(nCommand - cmd::UserButton1 + 1);
        UpdateCommandStates();
        return;
    }
    if (nCommand >= cmd::FileMru1 && nCommand <= cmd::FileMru5) {
        // Recent files count from 0, so FileMru1 opens entry 0.
        OnOpenRecent(nCommand - cmd::FileMru1);
        return;
    }
    // An id missing from the table is no error: it goes to the editor, which is how undo, copy and
    // the view's own commands arrive.
    if (auto it = m_handlers.find(nCommand); it != m_handlers.end())
        it->second();
    else
        OnEditCommand(nCommand);
    UpdateCommandStates();
}

bool CMainFrame::IsCommandEnabled(int nCommand) const {
    const bool bRunning = m_pEngine->IsRunning();
    // The sequence view's read-only state decides for whichever window is active; without a
    // sequence view, a run under way locks instead.
    const bool bLocked = m_windows.SeqView() ? m_windows.SeqView()->isReadOnly() : bRunning;
    if (nCommand >= cmd::UserButton1 && nCommand <= cmd::UserButton9)
        return m_pEngine->IsUserButtonOn(nCommand - cmd::UserButton1 + 1);
    // With three files stored, FileMru3 gives 2 < 3 and is enabled, while FileMru4 gives 3 < 3 and
    // is not.
    if (nCommand >= cmd::FileMru1 && nCommand <= cmd::FileMru5)
        return !bLocked && nCommand - cmd::FileMru1 < m_pRecent->Files().size();
    // The debugger's answer stands regardless of bLocked, so pausing and breakpoints stay usable
    // during a run. -1 means the id is not its own and the rules below decide.
    if (const int nDebug = DebugCommandState(nCommand); nDebug >= 0) return nDebug != 0;
    const CNewView* pView = ActiveView();
    switch (nCommand) {
        case cmd::Run:
            return !bRunning || m_pEngine->IsPaused();  // F5 also goes on from a pause
        case cmd::Stop:
            return bRunning;
        case cmd::FileNew:
        case cmd::FileOpen:
            // Whichever window is active: the new sequence replaces the sequence
            // window, as an entry of the recent files does.
            return !bLocked;
        case cmd::FileSave:
        case cmd::FileSaveAs:
            return !bLocked && ActiveChild() != nullptr;
        case cmd::FilePrint:
        case cmd::FilePrintSetup:
        case cmd::AppExit:
        case cmd::AppAbout:
        case cmd::SystemEnvironment:
        case cmd::SeqFont:
        case cmd::SendFont:
        case cmd::RecvFont:
        case cmd::LogFont:
        case cmd::PortMap:
            return !bLocked;
        // Commands that change text need both an unlocked frame and a writable active view, so a
        // data window is not edited while the sequence is locked.
        case cmd::EditUndo:
            return !bLocked && pView && !pView->isReadOnly() &&
                   pView->document()->isUndoAvailable();
        case cmd::EditRedo:
            return !bLocked && pView && !pView->isReadOnly() &&
                   pView->document()->isRedoAvailable();
        case cmd::EditCut:
            return !bLocked && pView && !pView->isReadOnly() && pView->textCursor().hasSelection();
        case cmd::EditPaste:
            return !bLocked && pView && !pView->isReadOnly();
        case cmd::EditReplace:
            return !bLocked && pView && !pView->isReadOnly() && !pView->document()->isEmpty();
        // Copying, selecting and searching change no text and so ignore the lock; they need just a
        // view with something to work on.
        case cmd::EditCopy:
            return pView && pView->textCursor().hasSelection();
        case cmd::EditSelectAll:
        case cmd::EditFind:
        case cmd::EditRepeat:
            return pView && !pView->document()->isEmpty();
        // Ids without a rule count as enabled, among them the window and help commands and those
        // the view handles itself.
        default:
            return true;
    }
}

void CMainFrame::OnEditCommand(int nCommand) {
    CNewView* pView = ActiveView();
    if (!pView) return;
    switch (nCommand) {
        case cmd::EditUndo:
            pView->undo();
            break;
        case cmd::EditRedo:
            pView->redo();
            break;
        case cmd::EditCut:
            pView->cut();
            break;
        case cmd::EditCopy:
            pView->copy();
            break;
        case cmd::EditPaste:
            pView->paste();
            break;
        case cmd::EditSelectAll:
            pView->selectAll();
            break;
        default:
            // The view decides what an id unknown to the frame does.
            pView->RunCommand(nCommand);
            break;
    }
}

void CMainFrame::OnFind(bool bReplace) {
    // Made at first use and then kept, so the signals are connected once and the search text
    // remains for OnFindNext.
    if (!m_pFindDlg) {
        m_pFindDlg = new CFindReplaceDlg(this);
        connect(m_pFindDlg, &CFindReplaceDlg::findNext, this, [this] { OnFindNext(); });
        connect(m_pFindDlg, &CFindReplaceDlg::replaceOne, this, [this] {
            // The active view is looked up at each click, since another window may have become
            // active, or the text locked, after the dialog opened.
            if (CNewView* pView = ActiveView(); pView && !pView->isReadOnly())
                m_pFindDlg->ReplaceIn(pView);
        });
        connect(m_pFindDlg, &CFindReplaceDlg::replaceAll, this, [this] {
            if (CNewView* pView = ActiveView(); pView && !pView->isReadOnly())
                m_pFindDlg->ReplaceAllIn(pView);
        });
    }
    CNewView* pView = ActiveView();
    // Qt gives a line break within a selection as U+2029. A selection inside one line is offered
    // as the search text; one that spans lines is replaced by an empty string.
    const QString selected = pView ? pView->textCursor().selectedText() : QString();
    m_pFindDlg->Open(bReplace, selected.contains(QChar::ParagraphSeparator) ? QString() : selected);
}

void CMainFrame::OnFindNext() {
    CNewView* pView = ActiveView();
    // Without a search text there is nothing to repeat, so the command opens the dialog instead.
    if (!pView || !m_pFindDlg || m_pFindDlg->FindWhat().isEmpty()) {
        OnFind(false);
        return;
    }
    if (!pView->find(m_pFindDlg->FindWhat(), m_pFindDlg->FindFlags()))
        ShowMessageBox(this, Format(ui::kNotFound, m_pFindDlg->FindWhat().toUtf8().constData()),
                       MsgIcon::Information, PromptButtons::Ok);
}

void CMainFrame::OnFontCommand(WindowKind kind) {
    if (!ChooseDisplayFont(this, kind, m_profile)) return;
    // m_frames holds QPointers, which turn null when a frame is destroyed, hence the test of p
    // before its use.
    for (const auto& p : m_frames)
        if (p && p->Kind() == kind) p->View()->ApplyDisplayFont();
}

void CMainFrame::OnSystemEnvironment() {
    CSysEnvDlg dialog(m_profile, this);
    if (dialog.exec() != QDialog::Accepted) return;
    m_pEngine->SetSettings(TheDesktopSettings().engine);  // in force for a run going on, too
    const bool bTopMost = TheDesktopSettings().bTopMost;
    const bool bOnTop = windowFlags().testFlag(Qt::WindowStaysOnTopHint);
    if (bOnTop != bTopMost) {
        // Changing a window flag makes Qt hide the window and may move it. The place is taken
        // beforehand and restored, and show() brings the window back; this is skipped when the
        // flag already fits.
        const QRect place = geometry();
        setWindowFlag(Qt::WindowStaysOnTopHint, bTopMost);
        setGeometry(place);
        show();
    }
}

void CMainFrame::OnPortMap() {
    CPortMapDlg dialog(m_ports, m_profile, this);
    dialog.exec();
}

void CMainFrame::OnAbout() {
    ShowAboutBox(this, Format(ui::kAboutText, PELNOR_VERSION));
}

void CMainFrame::OnCommInfoCommand() {
    m_pCommInfoDlg->ShowWindow(!m_pCommInfoDlg->IsShown());
}

void CMainFrame::OnLineJump(bool bFromDoubleClick) {
    CChildFrame* pActive = ActiveChild();
    if (!pActive) return;
    // A double click jumps from data windows alone; the key jumps from the sequence window too.
    if (bFromDoubleClick && !pActive->IsDataWindow()) return;
    CrossJumpContext context;
    context.activeKind = pActive->Kind();
    context.pSeqView = m_windows.SeqView();
    context.pSendView = m_windows.SendView();
    context.pRecvView = m_windows.RecvView();
    context.pLogView = m_windows.LogView();
    context.pFocusView = pActive->View();
    context.nCaretLine = static_cast<int>(m_windows.Caret().nCaretLine);
    OnCrossJump(context);
    // Must follow OnCrossJump: from a sequence line, the timeline finds its entry by the selection
    // the jump left in a data view.
    if (m_pTimeline && m_pTimeline->isVisible()) ShowEntryInTimeline(pActive);
}

// From a data window's entry to its port event in the timeline; from a
// sequence line, to the event of the entry the jump found for it (its send,
// else its receive).
void CMainFrame::ShowEntryInTimeline(CChildFrame* pActive) {
    auto timeOfEntry = [](CDataView* pData, int nLine) -> int64_t {
        if (!pData || !pData->Monitor()) return 0;
        while (nLine >= 0 && pData->Monitor()->TimeOfLine(nLine) == 0) --nLine;
        return nLine >= 0 ? pData->Monitor()->TimeOfLine(nLine) : 0;
    };
    if (pActive->IsDataWindow()) {
        auto* pData = dynamic_cast<CDataView*>(pActive->View());
        // The registry's caret line counts from 1, the monitor's lines from 0.
        const int nCaret = static_cast<int>(m_windows.Caret().nCaretLine) - 1;
        if (const int64_t t = timeOfEntry(pData, nCaret))
            m_pTimeline->SelectEventOfEntry(pActive->Kind(), t);
        return;
    }
    // The receive window is tried when the send window has no selection, no time for it, or no
    // matching event in the timeline.
    for (WindowKind kind : {WindowKind::Send, WindowKind::Recv}) {
        CDataView* pData = m_windows.DataView(kind);
        if (!pData || !pData->textCursor().hasSelection()) continue;
        const int nEntry =
            pData->document()->findBlock(pData->textCursor().selectionStart()).blockNumber();
        if (const int64_t t = timeOfEntry(pData, nEntry);
            t && m_pTimeline->SelectEventOfEntry(kind, t))
            return;
    }
}

}  // namespace pelnor
