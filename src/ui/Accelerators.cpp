/*
 * Maps single key presses to command numbers through one constant table. AcceleratorCommand
 * searches it from the top, and Accelerators lends the same table to callers that need all the
 * entries.
 */
#include "ui/Accelerators.h"

#include "ui/CommandIds.h"

namespace pelnor {

namespace {

constexpr Qt::KeyboardModifiers kCtrl = Qt::ControlModifier;
constexpr Qt::KeyboardModifiers kShift = Qt::ShiftModifier;

// No key stands here twice; if one did, the lookup would find only the first. Shift+F1 to Shift+F9
// count up from UserButton1, 3775 to 3783, which is UserButton9; one more would run into Run at
// 3784. Ctrl+A deletes to the line start, and EditSelectAll has no key here.
const Accelerator kTable[] = {
    {kCtrl | Qt::Key_N, cmd::FileNew},
    {kCtrl | Qt::Key_O, cmd::FileOpen},
    {kCtrl | Qt::Key_S, cmd::FileSave},
    {kCtrl | Qt::Key_P, cmd::FilePrint},
    {kCtrl | Qt::Key_R, cmd::FilePrintSetup},
    {kCtrl | Qt::Key_Z, cmd::EditUndo},
    {kCtrl | Qt::Key_X, cmd::EditCut},
    {kCtrl | Qt::Key_C, cmd::EditCopy},
    {kCtrl | Qt::Key_V, cmd::EditPaste},
    {kCtrl | Qt::Key_F, cmd::EditFind},
    {QKeyCombination(Qt::Key_F3), cmd::EditRepeat},
    {kCtrl | Qt::Key_H, cmd::EditReplace},
    {kCtrl | Qt::Key_D, cmd::EditClear},
    {kCtrl | Qt::Key_Y, cmd::DeleteLine},
    {kCtrl | Qt::Key_T, cmd::DeleteToLineEnd},
    {kCtrl | Qt::Key_A, cmd::DeleteToLineStart},
    {kCtrl | Qt::Key_B, cmd::DuplicateLine},
    {kCtrl | Qt::Key_Up, cmd::GoToTop},
    {kCtrl | Qt::Key_Down, cmd::GoToBottom},
    {QKeyCombination(Qt::Key_F1), cmd::KeywordHelp},
    {QKeyCombination(Qt::Key_F12), cmd::LineJumpKey},
    {Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier | Qt::Key_F1, cmd::ContextHelp},
    {kShift | Qt::Key_F1, cmd::UserButton1 + 0},
    {kShift | Qt::Key_F2, cmd::UserButton1 + 1},
    {kShift | Qt::Key_F3, cmd::UserButton1 + 2},
    {kShift | Qt::Key_F4, cmd::UserButton1 + 3},
    {kShift | Qt::Key_F5, cmd::UserButton1 + 4},
    {kShift | Qt::Key_F6, cmd::UserButton1 + 5},
    {kShift | Qt::Key_F7, cmd::UserButton1 + 6},
    {kShift | Qt::Key_F8, cmd::UserButton1 + 7},
    {kShift | Qt::Key_F9, cmd::UserButton1 + 8},
    {QKeyCombination(Qt::Key_F5), cmd::Run},
    {QKeyCombination(Qt::Key_F10), cmd::Stop},
    // The debugger: F5 (Run) also goes on from a pause; F10 stays Stop.
    {kCtrl | Qt::Key_F5, cmd::DebugPause},
    {QKeyCombination(Qt::Key_F8), cmd::DebugStepOver},
    {QKeyCombination(Qt::Key_F11), cmd::DebugStepInto},
    {kShift | Qt::Key_F11, cmd::DebugStepOut},
    {kCtrl | Qt::Key_F10, cmd::DebugRunToCursor},
    {QKeyCombination(Qt::Key_F9), cmd::DebugToggleBreakpoint},
};

}  // namespace

// The span points into static storage, so it stays valid for the whole run.
std::span<const Accelerator> Accelerators() {
    return kTable;
}

int AcceleratorCommand(const QKeySequence& key) {
    // An empty sequence has no key[0], and one of several presses has no entry, so both give 0.
    if (key.count() != 1) return 0;
    // Modifiers and key are compared together: F5 gives Run, Ctrl+F5 gives DebugPause.
    for (const Accelerator& a : kTable)
        if (key[0] == a.key) return a.nCommand;
    return 0;
}

}  // namespace pelnor
