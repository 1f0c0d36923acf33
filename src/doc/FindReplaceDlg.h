// The find and replace window: modeless, over the main frame; it acts on the
// active view through the frame's commands.
#pragma once

#include <QDialog>
#include <QTextDocument>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QPlainTextEdit;

namespace pelnor {

class CFindReplaceDlg : public QDialog {
    Q_OBJECT
  public:
    explicit CFindReplaceDlg(QWidget* parent);

    // Shows the window in find or replace form, with initial search text.
    void Open(bool bReplace, const QString& initial);
    QString FindWhat() const;
    QString ReplaceWith() const;
    void SetReplaceWith(const QString& text);
    bool MatchCase() const;
    // The search direction: true upwards (towards the start of the text).
    bool SearchUp() const;
    void SetSearchUp(bool bUp);
    // The flags of a search in the chosen case and direction.
    QTextDocument::FindFlags FindFlags() const;
    bool IsReplaceMode() const { return m_bReplace; }

    // Replaces the selection when it is the search text, then finds the next.
    bool ReplaceIn(QPlainTextEdit* view);
    // Replaces every occurrence; returns how many.
    int ReplaceAllIn(QPlainTextEdit* view);

  signals:
    void findNext();
    void replaceOne();
    void replaceAll();

  private:
    bool SelectionMatches(QPlainTextEdit* view) const;
    // Runs a button's command, then gives the keyboard back to the window, so
    // that the next keys (Enter again) are the window's, never the editor's.
    void RunThenKeepFocus(void (CFindReplaceDlg::*signal)());

    bool m_bReplace = false;
    QLineEdit* m_pFind = nullptr;
    QLineEdit* m_pReplace = nullptr;
    QLabel* m_pReplaceLabel = nullptr;
    QCheckBox* m_pMatchCase = nullptr;
    QRadioButton* m_pUp = nullptr;
    QRadioButton* m_pDown = nullptr;
    QPushButton* m_pFindButton = nullptr;
    QPushButton* m_pReplaceButton = nullptr;
    QPushButton* m_pReplaceAllButton = nullptr;
};

}  // namespace pelnor
