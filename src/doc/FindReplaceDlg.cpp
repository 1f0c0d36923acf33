/*
 * Builds the find and replace window and holds the search logic applied to a text view. A button
 * emits a signal for the connected command to act on, after which the window takes the keyboard
 * back; the view comes in as an argument of ReplaceIn and ReplaceAllIn. Search text, case and
 * direction are read from the widgets at the time of a call, so there is no second copy to keep in
 * step. The same widgets serve both forms, and Open shows or hides the replace part before the
 * window appears.
 */
#include "doc/FindReplaceDlg.h"

#include <QApplication>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTextCursor>

#include "res/UiMessages.h"
#include "ui/QtText.h"

namespace pelnor {

CFindReplaceDlg::CFindReplaceDlg(QWidget* parent) : QDialog(parent) {
    setModal(false);
    auto* layout = new QGridLayout(this);
    m_pFind = new QLineEdit(this);
    m_pReplace = new QLineEdit(this);
    auto* findLabel = new QLabel(Text(ui::kFindWhat), this);
    findLabel->setBuddy(m_pFind);
    m_pReplaceLabel = new QLabel(Text(ui::kReplaceWith), this);
    m_pReplaceLabel->setBuddy(m_pReplace);
    m_pMatchCase = new QCheckBox(Text(ui::kMatchCase), this);
    auto* direction = new QGroupBox(Text(ui::kDirection), this);
    auto* directionLayout = new QHBoxLayout(direction);
    // Both buttons have the group box as their parent, which makes them exclusive: checking one
    // unchecks the other, as SetSearchUp relies on.
    m_pUp = new QRadioButton(Text(ui::kDirectionUp), direction);
    m_pDown = new QRadioButton(Text(ui::kDirectionDown), direction);
    m_pDown->setChecked(true);
    directionLayout->addWidget(m_pUp);
    directionLayout->addWidget(m_pDown);
    m_pFindButton = new QPushButton(Text(ui::kFindNextButton), this);
    m_pReplaceButton = new QPushButton(Text(ui::kReplaceButton), this);
    m_pReplaceAllButton = new QPushButton(Text(ui::kReplaceAllButton), this);
    auto* closeButton = new QPushButton(Text(ui::kCloseButton), this);
    // Enter is 次を検索 whichever button had the focus last.
    for (QPushButton* button : {m_pFindButton, m_pReplaceButton, m_pReplaceAllButton, closeButton})
        button->setAutoDefault(false);
    m_pFindButton->setDefault(true);
    layout->addWidget(findLabel, 0, 0);
    layout->addWidget(m_pFind, 0, 1);
    layout->addWidget(m_pFindButton, 0, 2);
    layout->addWidget(m_pReplaceLabel, 1, 0);
    layout->addWidget(m_pReplace, 1, 1);
    layout->addWidget(m_pReplaceButton, 1, 2);
    layout->addWidget(m_pMatchCase, 2, 0, 1, 2);
    layout->addWidget(m_pReplaceAllButton, 2, 2);
    layout->addWidget(direction, 3, 0, 1, 2);
    layout->addWidget(closeButton, 3, 2);
    connect(m_pFindButton, &QPushButton::clicked, this,
            [this] { RunThenKeepFocus(&CFindReplaceDlg::findNext); });
    connect(m_pReplaceButton, &QPushButton::clicked, this,
            [this] { RunThenKeepFocus(&CFindReplaceDlg::replaceOne); });
    connect(m_pReplaceAllButton, &QPushButton::clicked, this,
            [this] { RunThenKeepFocus(&CFindReplaceDlg::replaceAll); });
    // Closing hides the window and keeps it alive, so its texts and options are still there at the
    // next Open.
    connect(closeButton, &QPushButton::clicked, this, &QDialog::hide);
}

void CFindReplaceDlg::RunThenKeepFocus(void (CFindReplaceDlg::*signal)()) {
    emit(this->*signal)();
    // Slots connected directly have finished when the emit returns, so the focus is taken back
    // after the command has run. A command that hid the window ends here, and the window is not
    // brought up again.
    if (!isVisible()) return;
    raise();
    activateWindow();
    QApplication::setActiveWindow(this);
    m_pFind->setFocus();
}

void CFindReplaceDlg::Open(bool bReplace, const QString& initial) {
    m_bReplace = bReplace;
    setWindowTitle(Text(bReplace ? ui::kReplaceCaption : ui::kFindCaption));
    for (QWidget* w :
         {static_cast<QWidget*>(m_pReplace), static_cast<QWidget*>(m_pReplaceLabel),
          static_cast<QWidget*>(m_pReplaceButton), static_cast<QWidget*>(m_pReplaceAllButton)})
        w->setVisible(bReplace);
    // Without initial text the previous search text stays; the selectAll below lets typing
    // overwrite either one.
    if (!initial.isEmpty()) m_pFind->setText(initial);
    m_pFindButton->setDefault(true);
    show();
    raise();
    activateWindow();
    m_pFind->setFocus();
    m_pFind->selectAll();
}

QString CFindReplaceDlg::FindWhat() const {
    return m_pFind->text();
}
QString CFindReplaceDlg::ReplaceWith() const {
    return m_pReplace->text();
}
void CFindReplaceDlg::SetReplaceWith(const QString& text) {
    m_pReplace->setText(text);
}
bool CFindReplaceDlg::MatchCase() const {
    return m_pMatchCase->isChecked();
}
bool CFindReplaceDlg::SearchUp() const {
    return m_pUp->isChecked();
}
void CFindReplaceDlg::SetSearchUp(bool bUp) {
    (bUp ? m_pUp : m_pDown)->setChecked(true);
}
QTextDocument::FindFlags CFindReplaceDlg::FindFlags() const {
    QTextDocument::FindFlags flags;
    if (MatchCase()) flags |= QTextDocument::FindCaseSensitively;
    if (SearchUp()) flags |= QTextDocument::FindBackward;
    return flags;
}

bool CFindReplaceDlg::SelectionMatches(QPlainTextEdit* view) const {
    const QString selected = view->textCursor().selectedText();
    // The comparison follows the case box just as the search does: with the box off, a selected
    // "ABC" matches the search text "abc".
    return !selected.isEmpty() &&
           selected.compare(FindWhat(), MatchCase() ? Qt::CaseSensitive : Qt::CaseInsensitive) == 0;
}

// The first call usually just finds, since nothing matching is selected yet; the next one replaces
// that find and moves on. With "ab ab", the first "ab" selected and "x" as replacement, the text
// becomes "x ab", the second "ab" is selected and the result is true. False means that no further
// match was found or the search text is empty.
bool CFindReplaceDlg::ReplaceIn(QPlainTextEdit* view) {
    if (FindWhat().isEmpty()) return false;
    if (SelectionMatches(view)) view->textCursor().insertText(ReplaceWith());
    return view->find(FindWhat(), FindFlags());
}

int CFindReplaceDlg::ReplaceAllIn(QPlainTextEdit* view) {
    if (FindWhat().isEmpty()) return 0;
    // The direction is left out on purpose of the whole-text pass: it starts at position 0 and
    // runs downwards whatever the radio buttons say.
    const QTextDocument::FindFlags flags =
        MatchCase() ? QTextDocument::FindCaseSensitively : QTextDocument::FindFlags();
    QTextCursor edit(view->document());
    // The edit block joins the replacements into a single undo step.
    edit.beginEditBlock();
    int nCount = 0;
    QTextCursor found = view->document()->find(FindWhat(), 0, flags);
    while (!found.isNull()) {
        found.insertText(ReplaceWith());
        ++nCount;
        // The search goes on behind the inserted text, so a replacement that contains the search
        // text is not replaced again. Replacing "a" by "aa" in "aba" gives "aabaa" and a count of
        // 2, where a restart from 0 would not end.
        found = view->document()->find(FindWhat(), found.position(), flags);
    }
    edit.endEditBlock();
    return nCount;
}

}  // namespace pelnor
