// Marks the parts of sequence lines in the editor: statement keywords (from
// the one statement table), strings, labels, comments and log comments.
#pragma once

#include <QSyntaxHighlighter>
#include <QTextCharFormat>

namespace pelnor {

class CSequenceHighlighter : public QSyntaxHighlighter {
    Q_OBJECT
  public:
    enum class Part { Keyword, String, Label, Comment, LogComment };

    explicit CSequenceHighlighter(QTextDocument* document);
    const QTextCharFormat& FormatOf(Part part) const;

  protected:
    void highlightBlock(const QString& text) override;

  private:
    QTextCharFormat m_keyword, m_string, m_label, m_comment, m_logComment;
};

// The length in characters of the statement keyword the line (without its
// leading blanks) begins with, as the compiler would match it; 0 for none.
int KeywordLength(const QString& trimmedLine);

}  // namespace pelnor
