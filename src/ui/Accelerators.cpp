/*
 * Keeps one key table for each scheme and looks up commands by key and keys by command. Both
 * lookups go through Accelerators(), which picks the table by the scheme set last, so a change of
 * scheme acts from the next call on. They scan from the front and stop at the first match, which
 * makes the order of entries part of the behaviour.
 */
#include "ui/Accelerators.h"

#include <vector>

#include "ui/CommandIds.h"

namespace pelnor {

namespace {

constexpr Qt::KeyboardModifiers kCtrl = Qt::ControlModifier;
constexpr Qt::KeyboardModifiers kShift = Qt::ShiftModifier;
constexpr Qt::KeyboardModifiers kCtrlShift = Qt::ControlModifier | Qt::ShiftModifier;

// The keys both schemes share. F5 (Run) also goes on from a pause.
const Accelerator kCommon[] = {
    {kCtrl | Qt::Key_N, cmd::FileNew},
    {kCtrl | Qt::Key_O, cmd::FileOpen},
    {kCtrl | Qt::Key_S, cmd::FileSave},
    {kCtrl | Qt::Key_P, cmd::FilePrint},
    {kCtrl | Qt::Key_R, cmd::FilePrintSetup},
    {kCtrl | Qt::Key_Z, cmd::EditUndo},
    {kCtrlShift | Qt::Key_Z, cmd::EditRedo},
    {kCtrl | Qt::Key_X, cmd::EditCut},
    {kCtrl | Qt::Key_C, cmd::EditCopy},
    {kCtrl | Qt::Key_V, cmd::EditPaste},
    {kCtrl | Qt::Key_F, cmd::EditFind},
    {QKeyCombination(Qt::Key_F3), cmd::EditRepeat},
    {kCtrl | Qt::Key_H, cmd::EditReplace},
    {kCtrl | Qt::Key_D, cmd::EditClear},
    {kCtrl | Qt::Key_T, cmd::DeleteToLineEnd},
    {kCtrl | Qt::Key_B, cmd::DuplicateLine},
    {kCtrl | Qt::Key_Up, cmd::GoToTop},
    {kCtrl | Qt::Key_Down, cmd::GoToBottom},
    {QKeyCombination(Qt::Key_F1), cmd::KeywordHelp},
    {QKeyCombination(Qt::Key_F12), cmd::LineJumpKey},
    {Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier | Qt::Key_F1, cmd::ContextHelp},
    {QKeyCombination(Qt::Key_F5), cmd::Run},
    {kCtrl | Qt::Key_F5, cmd::DebugPause},
    {QKeyCombination(Qt::Key_F8), cmd::DebugStepOver},
    {QKeyCombination(Qt::Key_F11), cmd::DebugStepInto},
    {kShift | Qt::Key_F11, cmd::DebugStepOut},
    {kCtrl | Qt::Key_F10, cmd::DebugRunToCursor},
    {QKeyCombination(Qt::Key_F9), cmd::DebugToggleBreakpoint},
};

const Accelerator kClassicOwn[] = {
    {kCtrl | Qt::Key_Y, cmd::DeleteLine},
    {kCtrl | Qt::Key_A, cmd::DeleteToLineStart},
    {QKeyCombination(Qt::Key_F10), cmd::Stop},
};

// F10 and F8 both step over here. As this list precedes the common one, KeyText names F10 in this
// scheme and F8 in the classic one; likewise redo is Ctrl+Y here and Ctrl+Shift+Z there.
const Accelerator kIdeOwn[] = {
    {kCtrl | Qt::Key_A, cmd::EditSelectAll},
    {kCtrl | Qt::Key_Y, cmd::EditRedo},
    {kCtrlShift | Qt::Key_Y, cmd::DeleteLine},
    {kCtrlShift | Qt::Key_A, cmd::DeleteToLineStart},
    {QKeyCombination(Qt::Key_F10), cmd::DebugStepOver},
    {kShift | Qt::Key_F5, cmd::Stop},
};

std::vector<Accelerator> MakeTable(std::span<const Accelerator> own,
                                   Qt::KeyboardModifiers userButtonModifiers) {
    // A scheme's own keys first: menus name the first key of a command.
    std::vector<Accelerator> table(own.begin(), own.end());
    table.insert(table.end(), std::begin(kCommon), std::end(kCommon));
    // Relies on F1 to F9 and UserButton1 to UserButton9 being consecutive: n = 4 gives F5 and 3775
    // + 4 = 3779.
    for (int n = 0; n < 9; ++n)
        table.push_back({QKeyCombination(userButtonModifiers, static_cast<Qt::Key>(Qt::Key_F1 + n)),
                         cmd::UserButton1 + n});
    return table;
}

KeyScheme g_scheme = KeyScheme::Classic;

}  // namespace

// Texts that KeyText returned earlier and spans already held still belong to the old scheme and
// must be fetched again.
void SetKeyScheme(KeyScheme scheme) {
    g_scheme = scheme;
}

KeyScheme CurrentKeyScheme() {
    return g_scheme;
}

std::span<const Accelerator> Accelerators() {
    // Both tables are built once, on the first call, and never change, so the returned span stays
    // valid while the program runs.
    static const std::vector<Accelerator> classic = MakeTable(kClassicOwn, kShift);
    // With Shift alone the fifth user button would share Shift+F5 with Stop.
    static const std::vector<Accelerator> ide = MakeTable(kIdeOwn, kCtrlShift);
    return g_scheme == KeyScheme::Ide ? ide : classic;
}

int AcceleratorCommand(const QKeySequence& key) {
    // A sequence of several key presses, or an empty one, has no entry; this also guards key[0].
    if (key.count() != 1) return 0;
    for (const Accelerator& a : Accelerators())
        if (key[0] == a.key) return a.nCommand;
    return 0;
}

QString KeyText(int nCommand) {
    // PortableText gives the same spelling on every platform and in every language.
    for (const Accelerator& a : Accelerators())
        if (a.nCommand == nCommand) return QKeySequence(a.key).toString(QKeySequence::PortableText);
    return {};
}

}  // namespace pelnor
