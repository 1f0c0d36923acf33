// Every message box and file dialog of the desktop program goes through these
// functions, so that tests can answer them.
#pragma once

#include <QString>
#include <QStringList>
#include <functional>

#include "seq/SequenceView.h"

class QWidget;

namespace pelnor {

constexpr int IDCANCEL = 2;
enum class PromptButtons { Ok, YesNo, YesNoCancel };

struct MessageBoxRequest {
    QString text;
    MsgIcon icon = MsgIcon::Information;
    PromptButtons buttons = PromptButtons::Ok;
    bool bProgramIcon = false;  // the program's icon in place of the icon above
    // A box of named buttons (AskChoice): their texts, the one Enter presses
    // and the one Esc and the close button give.
    QStringList choices;
    int nDefaultChoice = 0;
    int nEscapeChoice = 0;
};

struct FileDialogRequest {
    bool bSave = true;
    QString initialName;    // proposed file name or path
    QString filter;         // Qt filter string (a folder dialog: its caption)
    QString defaultSuffix;  // without the dot
    // A save dialog's name typed without an ending gets that of the file type
    // chosen ("*.png": png), not defaultSuffix, which is the first type's.
    bool bSuffixOfChosenType = false;
    bool bFolder = false;  // choose an existing folder (initialName: where to start)
    QString folder;        // where the dialog opens (empty: where Qt chooses)
};

// Shows a modal message box with the application title; returns IDOK, IDYES, IDNO or IDCANCEL.
int ShowMessageBox(QWidget* parent, const QString& text, MsgIcon icon, PromptButtons buttons);
// A question with buttons of its own texts, in that order; returns the index
// of the one pressed. Enter presses nDefault, Esc and the close button nEscape.
int AskChoice(QWidget* parent, const QString& text, MsgIcon icon, const QStringList& choices,
              int nDefault, int nEscape);
// The about box: the text beside the program's icon, with an OK button.
void ShowAboutBox(QWidget* parent, const QString& text);
// The chosen path, or an empty string when the user cancelled.
QString ShowFileDialog(QWidget* parent, const FileDialogRequest& request);

// Redirect the boxes and dialogs (tests); an empty function restores the real ones.
void SetMessageBoxHandler(std::function<int(const MessageBoxRequest&)> handler);
void SetFileDialogHandler(std::function<QString(const FileDialogRequest&)> handler);

// A filter stored as "description | pattern | ... ||" in the form Qt's dialogs take.
QString QtFilterFromStored(const QString& stored);

}  // namespace pelnor
