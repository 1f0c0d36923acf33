/*
 * Colours sequence lines one at a time and carries no state from one to the next, so a string ends
 * with its line at the latest. The first character that is not a blank can make the whole rest a
 * comment, label or log comment. Otherwise KeywordLength() measures the statement keyword, and the
 * quoted strings after it are coloured.
 */
#include "doc/SequenceHighlighter.h"

#include "seq/StatementTable.h"
#include "ui/QtText.h"

namespace pelnor {

int KeywordLength(const QString& trimmedLine) {
    // Only the first 24 characters are converted, so long lines cost no more. The families are
    // tried in order and the first match wins.
    const std::string bytes = ToCp932(trimmedLine.left(24));
    for (int f = 0; f < kFamilyCount; ++f)
        if (const StatementInfo* s = MatchFamilyKeyword(static_cast<Family>(f), bytes))
            return static_cast<int>(s->keyword.size());
    return 0;
}

CSequenceHighlighter::CSequenceHighlighter(QTextDocument* document) : QSyntaxHighlighter(document) {
    m_keyword.setForeground(QColor(0x00, 0x33, 0x99));
    m_keyword.setFontWeight(QFont::Bold);
    m_string.setForeground(QColor(0xa3, 0x15, 0x15));
    m_label.setForeground(QColor(0x80, 0x00, 0x80));
    m_label.setFontWeight(QFont::Bold);
    m_comment.setForeground(QColor(0x00, 0x80, 0x00));
    m_logComment.setForeground(QColor(0x00, 0x70, 0x70));
}

const QTextCharFormat& CSequenceHighlighter::FormatOf(Part part) const {
    switch (part) {
        case Part::Keyword:
            return m_keyword;
        case Part::String:
            return m_string;
        case Part::Label:
            return m_label;
        case Part::Comment:
            return m_comment;
        case Part::LogComment:
            break;
    }
    return m_logComment;
}

void CSequenceHighlighter::highlightBlock(const QString& text) {
    int nStart = 0;
    while (nStart < text.size() && (text[nStart] == ' ' || text[nStart] == '\t')) ++nStart;
    if (nStart >= text.size()) return;
    const QChar first = text[nStart];
    const int nRest = static_cast<int>(text.size()) - nStart;
    if (first == '*') return setFormat(nStart, nRest, m_comment);
    if (first == ':') return setFormat(nStart, nRest, m_label);
    if (first == '%') return setFormat(nStart, nRest, m_logComment);
    const int nKeyword = KeywordLength(text.mid(nStart));
    if (nKeyword > 0) setFormat(nStart, nKeyword, m_keyword);
    // Quoted arguments.
    for (qsizetype i = nStart + nKeyword; i < text.size(); ++i) {
        if (text[i] != '"') continue;
        const qsizetype nClose = text.indexOf('"', i + 1);
        const qsizetype nEnd = nClose < 0 ? text.size() : nClose + 1;
        setFormat(static_cast<int>(i), static_cast<int>(nEnd - i), m_string);
        // Goes on just past the closing quote, which would otherwise open a new string: with
        // quotes at 2 and 5, i becomes 5 and the loop continues at 6.
        i = nEnd - 1;
    }
}

}  // namespace pelnor
