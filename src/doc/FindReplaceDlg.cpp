#include "doc/FindReplaceDlg.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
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
    auto* findButton = new QPushButton(Text(ui::kFindNextButton), this);
    m_pReplaceButton = new QPushButton(Text(ui::kReplaceButton), this);
    m_pReplaceAllButton = new QPushButton(Text(ui::kReplaceAllButton), this);
    auto* closeButton = new QPushButton(Text(ui::kCloseButton), this);
    findButton->setDefault(true);
    layout->addWidget(findLabel, 0, 0);
    layout->addWidget(m_pFind, 0, 1);
    layout->addWidget(findButton, 0, 2);
    layout->addWidget(m_pReplaceLabel, 1, 0);
    layout->addWidget(m_pReplace, 1, 1);
    layout->addWidget(m_pReplaceButton, 1, 2);
    layout->addWidget(m_pMatchCase, 2, 0, 1, 2);
    layout->addWidget(m_pReplaceAllButton, 2, 2);
    layout->addWidget(closeButton, 3, 2);
    connect(findButton, &QPushButton::clicked, this, &CFindReplaceDlg::findNext);
    connect(m_pReplaceButton, &QPushButton::clicked, this, &CFindReplaceDlg::replaceOne);
    connect(m_pReplaceAllButton, &QPushButton::clicked, this, &CFindReplaceDlg::replaceAll);
    connect(closeButton, &QPushButton::clicked, this, &QDialog::hide);
}

void CFindReplaceDlg::Open(bool bReplace, const QString& initial) {
    m_bReplace = bReplace;
    setWindowTitle(Text(bReplace ? ui::kReplaceCaption : ui::kFindCaption));
    for (QWidget* w :
         {static_cast<QWidget*>(m_pReplace), static_cast<QWidget*>(m_pReplaceLabel),
          static_cast<QWidget*>(m_pReplaceButton), static_cast<QWidget*>(m_pReplaceAllButton)})
        w->setVisible(bReplace);
    if (!initial.isEmpty()) m_pFind->setText(initial);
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

bool CFindReplaceDlg::SelectionMatches(QPlainTextEdit* view) const {
    const QString selected = view->textCursor().selectedText();
    return !selected.isEmpty() &&
           selected.compare(FindWhat(), MatchCase() ? Qt::CaseSensitive : Qt::CaseInsensitive) == 0;
}

bool CFindReplaceDlg::ReplaceIn(QPlainTextEdit* view) {
    if (FindWhat().isEmpty()) return false;
    if (SelectionMatches(view)) view->textCursor().insertText(ReplaceWith());
    return view->find(
        FindWhat(), MatchCase() ? QTextDocument::FindCaseSensitively : QTextDocument::FindFlags());
}

int CFindReplaceDlg::ReplaceAllIn(QPlainTextEdit* view) {
    if (FindWhat().isEmpty()) return 0;
    const QTextDocument::FindFlags flags =
        MatchCase() ? QTextDocument::FindCaseSensitively : QTextDocument::FindFlags();
    QTextCursor edit(view->document());
    edit.beginEditBlock();
    int nCount = 0;
    QTextCursor found = view->document()->find(FindWhat(), 0, flags);
    while (!found.isNull()) {
        found.insertText(ReplaceWith());
        ++nCount;
        found = view->document()->find(FindWhat(), found.position(), flags);
    }
    edit.endEditBlock();
    return nCount;
}

}  // namespace pelnor
