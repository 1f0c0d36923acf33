/*
 * Shows the program's message boxes and file dialogs, or hands them to a replacement. The
 * functions that prompt first look for an installed handler; if there is one, it gets the request
 * as a struct, its answer is used and no Qt widget is created. Otherwise a modal Qt dialog is
 * built, run and its result translated to an ID, an index or a path. The two setters exchange the
 * handlers, which live for the whole run, so one stays in force until it is replaced.
 */
#include "ui/UiPrompts.h"

#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QStringList>
#include <algorithm>
#include <vector>

#include "res/UiMessages.h"
#include "ui/JapaneseUi.h"
#include "ui/QtText.h"
#include "ui/ToolbarIcons.h"

namespace pelnor {

namespace {

// Returned by reference so that SetMessageBoxHandler can assign to it. The static starts as an
// empty function, which tests false and means the real box.
std::function<int(const MessageBoxRequest&)>& MessageBoxHandler() {
    static std::function<int(const MessageBoxRequest&)> handler;
    return handler;
}

std::function<QString(const FileDialogRequest&)>& FileDialogHandler() {
    static std::function<QString(const FileDialogRequest&)> handler;
    return handler;
}

QMessageBox::Icon ToQtIcon(MsgIcon icon) {
    switch (icon) {
        case MsgIcon::Stop:
            return QMessageBox::Critical;
        case MsgIcon::Question:
            return QMessageBox::Question;
        case MsgIcon::Information:
            break;
    }
    return QMessageBox::Information;
}

}  // namespace

int ShowMessageBox(QWidget* parent, const QString& text, MsgIcon icon, PromptButtons buttons) {
    // The values after the buttons are no program icon, no named choices, and two indexes that
    // mean nothing without choices.
    if (MessageBoxHandler()) return MessageBoxHandler()({text, icon, buttons, false, {}, 0, 0});
    QMessageBox box(ToQtIcon(icon), Text(ui::kAppTitle), text, QMessageBox::NoButton, parent);
    switch (buttons) {
        case PromptButtons::Ok:
            box.setStandardButtons(QMessageBox::Ok);
            break;
        case PromptButtons::YesNo:
            box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
            break;
        case PromptButtons::YesNoCancel:
            box.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
            break;
    }
    switch (box.exec()) {
        case QMessageBox::Yes:
            return IDYES;
        case QMessageBox::No:
            return IDNO;
        case QMessageBox::Cancel:
            return IDCANCEL;
        default:
            // Any other result, such as a box closed without a listed button, becomes the answer
            // that commits to least: No for Yes/No, Cancel for Yes/No/Cancel. An OK box gives IDOK
            // however it ends.
            return buttons == PromptButtons::Ok
                       ? IDOK
                       : (buttons == PromptButtons::YesNo ? IDNO : IDCANCEL);
    }
}

int AskChoice(QWidget* parent, const QString& text, MsgIcon icon, const QStringList& choices,
              int nDefault, int nEscape) {
    if (MessageBoxHandler()) {
        // PromptButtons::Ok is only a filler here; a handler knows this kind of request by its
        // non-empty choices.
        MessageBoxRequest request{text, icon, PromptButtons::Ok, false, choices, nDefault, nEscape};
        return MessageBoxHandler()(request);
    }
    QMessageBox box(ToQtIcon(icon), Text(ui::kAppTitle), text, QMessageBox::NoButton, parent);
    // Kept in the order of choices, so that a button's position is the index to return.
    std::vector<QPushButton*> buttons;
    for (const QString& choice : choices)
        buttons.push_back(box.addButton(choice, QMessageBox::ActionRole));
    if (nDefault >= 0 && nDefault < static_cast<int>(buttons.size()))
        box.setDefaultButton(buttons[static_cast<size_t>(nDefault)]);
    // Buttons that all have ActionRole give Qt no hint which one Esc means, so it is named here.
    // An index out of range leaves the choice to Qt, as with the default button.
    if (nEscape >= 0 && nEscape < static_cast<int>(buttons.size()))
        box.setEscapeButton(buttons[static_cast<size_t>(nEscape)]);
    box.exec();
    const auto it = std::find(buttons.begin(), buttons.end(), box.clickedButton());
    // With three choices and the second pressed, the distance is 1. When the clicked button is
    // none of these, the answer is nEscape.
    return it == buttons.end() ? nEscape : static_cast<int>(it - buttons.begin());
}

void ShowAboutBox(QWidget* parent, const QString& text) {
    MessageBoxRequest request{text, MsgIcon::Information, PromptButtons::Ok, true, {}, 0, 0};
    if (MessageBoxHandler()) {
        // The handler's number is dropped, as the box has just one way to answer.
        MessageBoxHandler()(request);
        return;
    }
    QMessageBox box(QMessageBox::NoIcon, Text(ui::kAppTitle), text, QMessageBox::Ok, parent);
    box.setIconPixmap(ApplicationIcon().pixmap(64, 64));
    box.exec();
}

QString ShowFileDialog(QWidget* parent, const FileDialogRequest& request) {
    if (FileDialogHandler()) return FileDialogHandler()(request);
    QFileDialog dialog(parent);
    UseJapaneseFileColumns(dialog);
    if (request.bFolder) {
        dialog.setWindowTitle(request.filter);
        dialog.setFileMode(QFileDialog::Directory);
        dialog.setOption(QFileDialog::ShowDirsOnly);
        // initialName takes precedence; folder is used only when it is empty.
        dialog.setDirectory(request.initialName.isEmpty() ? request.folder : request.initialName);
        // Cancelling and accepting without a selection both give the empty string.
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
        return dialog.selectedFiles().first();
    }
    if (!request.folder.isEmpty()) dialog.setDirectory(request.folder);
    dialog.setAcceptMode(request.bSave ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    // AnyFile lets a save name a file that does not exist yet; opening requires one that does.
    dialog.setFileMode(request.bSave ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    dialog.setNameFilter(request.filter);
    dialog.setDefaultSuffix(request.defaultSuffix);
    if (request.bSuffixOfChosenType) {
        // The signal comes when the user picks a type; until then defaultSuffix from the request
        // applies.
        QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog,
                         [&dialog](const QString& f) {
                             // "PNG (*.png)": the ending after the first "*.".
                             const qsizetype at = f.indexOf(QLatin1String("*."));
                             // A type without "*.", such as "All (*)", leaves the previous suffix
                             // in force.
                             if (at < 0) return;
                             // In "PNG (*.png)" at is 5, so end runs from 7 to the bracket at 10
                             // and the suffix is "png". With "(*.jpg *.jpeg)" the space stops it
                             // after "jpg".
                             qsizetype end = at + 2;
                             while (end < f.size() && f[end].isLetterOrNumber()) ++end;
                             dialog.setDefaultSuffix(f.mid(at + 2, end - at - 2));
                         });
    }
    // A name that starts with "*." is a pattern, not a file to propose, so the name field is left
    // alone.
    if (!request.initialName.isEmpty() && !request.initialName.startsWith(QLatin1String("*.")))
        dialog.selectFile(request.initialName);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
    return dialog.selectedFiles().first();
}

void SetMessageBoxHandler(std::function<int(const MessageBoxRequest&)> handler) {
    MessageBoxHandler() = std::move(handler);
}

void SetFileDialogHandler(std::function<QString(const FileDialogRequest&)> handler) {
    FileDialogHandler() = std::move(handler);
}

QString QtFilterFromStored(const QString& stored) {
    const QStringList parts = stored.split(QLatin1Char('|'));
    QStringList filters;
    // Parts are taken in pairs, and an odd one at the end is dropped. "Text | *.txt | All | *.*
    // ||" splits into six; the last pair is empty and skipped, giving "Text (*.txt);;All (*.*)".
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        const QString description = parts[i].trimmed();
        const QString pattern = parts[i + 1].trimmed();
        if (description.isEmpty()) continue;
        // Qt reads the patterns from the brackets, so the pattern is added unless the description
        // already contains it.
        filters << (description.contains(pattern) ? description
                                                  : description + " (" + pattern + ")");
    }
    return filters.join(QStringLiteral(";;"));
}

}  // namespace pelnor
