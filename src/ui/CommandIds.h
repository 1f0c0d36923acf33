// Command identifiers of the desktop program. Each menu item, tool-bar button
// and accelerator is a QAction whose data() holds one of these.
#pragma once

namespace pelnor::cmd {

// File menu.
constexpr int FileNew = 57600, FileOpen = 57601, FileSave = 57603, FileSaveAs = 57604,
              FilePrintSetup = 57606, FilePrint = 57607, FileMru1 = 57616, FileMru5 = 57620,
              AppExit = 57665;
// Edit menu and the data views' clear command.
constexpr int EditClear = 57633, EditCopy = 57634, EditCut = 57635, EditFind = 57636,
              EditPaste = 57637, EditRepeat = 57640, EditReplace = 57641, EditSelectAll = 57642,
              EditUndo = 57643, EditRedo = 57644;
// Window menu.
constexpr int CommInfo = 204, Timeline = 3804, WindowArrange = 57649, WindowCascade = 57650,
              WindowTile = 57651;
// Options menu.
constexpr int SystemEnvironment = 3799, SeqFont = 57696, SendFont = 3800, RecvFont = 3801,
              LogFont = 3802, PortMap = 3803;
// Help menu and keys.
constexpr int HelpContents = 57667, AppAbout = 57664, ContextHelp = 57669, KeywordHelp = 3796,
              LineJumpKey = 3739;
// Editor line commands.
constexpr int DeleteLine = 2000, DeleteToLineEnd = 2001, DeleteToLineStart = 2002,
              DuplicateLine = 2003, GoToTop = 2004, GoToBottom = 2005;
// Posted by a double click in any view: the cross-reference jump.
constexpr int LineJump = 3000;
// Tool bar.
constexpr int UserButton1 = 3775, UserButton9 = 3783, Run = 3784, Stop = 3786;
// Debugger: its menu, the pause button and the run-state window.
constexpr int DebugPause = 3850, DebugStepOver = 3851, DebugStepInto = 3852, DebugStepOut = 3853,
              DebugRunToCursor = 3854, DebugToggleBreakpoint = 3855, DebugClearBreakpoints = 3856,
              DebugStopOnInterrupt = 3857, DebugStopOnFatal = 3858, DebugTimeRunsOn = 3859,
              RunStateWindow = 3860, KeySchemeClassic = 3861, KeySchemeIde = 3862,
              DebugEditCondition = 3863;
// Status bar clock pane.
constexpr int ClockPane = 103;

}  // namespace pelnor::cmd
