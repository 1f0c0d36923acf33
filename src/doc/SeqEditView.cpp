/*
 * Keeps the sequence as a Unicode document and converts it to CP932 when it is read, by line or
 * whole. A load fills m_originalLines before it replaces the text, and the readers look there
 * first, so unchanged lines give back the bytes they came with. Typed keys, pastes and
 * input-method commits pass AllowsInsertion before they reach the document; loads and deletions do
 * not. The line commands build their selection on a copy of the cursor and leave the text alone
 * while it is read-only. The margin follows the editor's scroll, update and block-count signals.
 */
#include "doc/SeqEditView.h"

#include <QApplication>
#include <QClipboard>
#include <QInputMethodEvent>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QScrollBar>
#include <QTextBlock>
#include <algorithm>

#include "doc/LineNumberArea.h"
#include "doc/SequenceHighlighter.h"
#include "res/UiMessages.h"
#include "seq/SeqCompiler.h"
#include "text/Cp932.h"
#include "text/TextFile.h"
#include "ui/CommandIds.h"
#include "ui/QtText.h"

namespace pelnor {

namespace {

// CR LF pairs go first: if single CRs were replaced first, one CR LF would turn into two line
// breaks.
QString NormalizeLineBreaks(QString text) {
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return text;
}

}  // namespace

CSeqEditView::CSeqEditView(QWidget* parent) : CNewView(WindowKind::Seq, parent) {
    new CSequenceHighlighter(document());
    connect(document(), &QTextDocument::contentsChange, this,
            [this] { m_nRevision = NewTextRevision(); });
    m_pLineNumbers = new CLineNumberArea(this);
    connect(this, &QPlainTextEdit::blockCountChanged, this, &CSeqEditView::UpdateLineNumberWidth);
    connect(this, &QPlainTextEdit::updateRequest, this, [this](const QRect& rect, int dy) {
        if (dy)
            m_pLineNumbers->scroll(0, dy);
        else
            m_pLineNumbers->update(0, rect.y(), m_pLineNumbers->width(), rect.height());
    });
    // Connected after the revision update, and slots run in the order they were connected, so a
    // listener of breakpointsChanged already sees the new revision.
    connect(document(), &QTextDocument::contentsChange, this, &CSeqEditView::MoveMarkWithSplitLine);
    UpdateLineNumberWidth();
}

void CSeqEditView::ApplyDisplayFont() {
    CNewView::ApplyDisplayFont();
    // The pointer is null until the constructor has made the margin. A new font changes the
    // digits' width, so the margin is measured again.
    if (m_pLineNumbers) UpdateLineNumberWidth();
}

void CSeqEditView::UpdateLineNumberWidth() {
    setViewportMargins(m_pLineNumbers->AreaWidth(), 0, 0, 0);
    m_pLineNumbers->update();
}

void CSeqEditView::resizeEvent(QResizeEvent* e) {
    QPlainTextEdit::resizeEvent(e);
    if (!m_pLineNumbers) return;
    const QRect r = contentsRect();
    m_pLineNumbers->setGeometry(QRect(r.left(), r.top(), m_pLineNumbers->AreaWidth(), r.height()));
}

void CSeqEditView::PaintLineNumbers(QWidget* area, const QRect& rect) {
    QPainter painter(area);
    painter.fillRect(rect, palette().color(QPalette::Window));
    painter.setPen(palette().color(QPalette::PlaceholderText));
    painter.setFont(font());
    QTextBlock block = firstVisibleBlock();
    // The offset turns document coordinates into viewport ones. The first visible block can start
    // above the top edge, so nTop may be negative.
    int nTop = qRound(blockBoundingGeometry(block).translated(contentOffset()).top());
    const int nWidth = area->width() - 4;
    while (block.isValid() && nTop <= rect.bottom()) {
        const int nHeight = qRound(blockBoundingRect(block).height());
        if (block.isVisible() && nTop + nHeight >= rect.top()) {
            PaintDebugMarks(painter, block, nTop, nHeight);
            painter.drawText(0, nTop, nWidth, fontMetrics().height(), Qt::AlignRight,
                             QString::number(block.blockNumber() + 1));
        }
        nTop += nHeight;
        block = block.next();
    }
}

// ---------------------------------------------------------------------------
// The sequence text as the compiler and the executor see it.

int CSeqEditView::GetLineCount() const {
    return document()->blockCount();
}

// Lines are numbered from 0, and a line outside the text gives an empty string. The map is
// searched by the line's text, not its number, so a line that moves keeps its original bytes,
// while an edited one no longer matches and is encoded afresh.
std::string CSeqEditView::GetLine(int nLine) const {
    const QTextBlock block = document()->findBlockByNumber(nLine);
    if (!block.isValid()) return {};
    const QString text = block.text();
    if (auto it = m_originalLines.constFind(text); it != m_originalLines.constEnd())
        return it.value();
    return ToCp932(text);
}

bool CSeqEditView::HasCp932Form(int nLine) const {
    const QString text = document()->findBlockByNumber(nLine).text();
    if (m_originalLines.contains(text)) return true;
    bool bLossless = true;
    ToCp932(text, &bLossless);
    return bLossless;
}

// Turns a byte column into a document position by stepping over whole CP932 characters. With a
// two-byte character followed by "b", column 2 gives character 1, and column 1, inside the first
// character, also gives 1. A line outside the text gives the end of the document.
int CSeqEditView::CharPosition(int nLine, int nByteColumn) const {
    const QTextBlock block = document()->findBlockByNumber(nLine);
    if (!block.isValid()) return document()->characterCount() - 1;
    const std::string bytes = GetLine(nLine);
    int nChars = 0;
    size_t i = 0;
    while (i < bytes.size() && static_cast<int>(i) < nByteColumn) {
        i += cp932::CharLength(bytes, i);
        ++nChars;
    }
    // The block's length includes its line separator, so length minus 1 is the last position still
    // on this line.
    return block.position() + std::min(nChars, block.length() - 1);
}

void CSeqEditView::SetSelection(TextPos anchor, TextPos caret, bool bScroll) {
    // The first setPosition places anchor and caret together, the second moves only the caret; a
    // caret before the anchor gives a backward selection.
    QTextCursor cursor(document());
    cursor.setPosition(CharPosition(anchor.nLine, anchor.nColumn));
    cursor.setPosition(CharPosition(caret.nLine, caret.nColumn), QTextCursor::KeepAnchor);
    // Read before the cursor is set, so that without bScroll the view can be put back where it
    // was.
    const int nScroll = verticalScrollBar()->value();
    const int nHScroll = horizontalScrollBar()->value();
    setTextCursor(cursor);
    if (bScroll)
        ensureCursorVisible();
    else {
        verticalScrollBar()->setValue(nScroll);
        horizontalScrollBar()->setValue(nHScroll);
    }
}

void CSeqEditView::SetReadOnly(bool bReadOnly) {
    // Qt's setReadOnly sets interaction flags of its own, so the flags below must come after it.
    QPlainTextEdit::setReadOnly(bReadOnly);
    // The caret stays visible and movable during a run.
    setTextInteractionFlags(bReadOnly ? (Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard)
                                      : Qt::TextEditorInteraction);
    UpdateCaretFigures();
}

std::string CSeqEditView::TextCp932(bool* pLossless) const {
    std::string out;
    bool bLossless = true;
    for (QTextBlock block = document()->begin(); block.isValid(); block = block.next()) {
        // The break goes before each line but the first, so the text ends without an extra one:
        // lines "a" and "b" give "a", CR LF, "b".
        if (block != document()->begin()) out += "\r\n";
        const QString text = block.text();
        if (auto it = m_originalLines.constFind(text); it != m_originalLines.constEnd()) {
            out += it.value();
            continue;
        }
        bool bLine = true;
        out += ToCp932(text, &bLine);
        bLossless = bLossless && bLine;
    }
    if (pLossless) *pLossless = bLossless;
    return out;
}

void CSeqEditView::SetTextCp932(std::string_view textCp932) {
    m_originalLines.clear();
    QStringList lines;
    for (std::string_view line : textfile::SplitLines(textCp932)) {
        QString text = FromCp932(line);
        // Only lines that encode back to different bytes are stored. The map must be complete
        // before ReplaceText, whose change signals can make listeners read lines.
        if (ToCp932(text) != line) m_originalLines.insert(text, std::string(line));
        lines << text;
    }
    ReplaceText(lines);
}

void CSeqEditView::SetTextLines(const QStringList& lines) {
    // These lines have no CP932 bytes to preserve, and entries left from an earlier text could
    // match them by chance.
    m_originalLines.clear();
    ReplaceText(lines);
}

void CSeqEditView::ReplaceText(const QStringList& lines) {
    // While the flag is set, the base's change handlers neither report a user edit nor mark the
    // document modified.
    m_bLoading = true;
    setPlainText(lines.join(QLatin1Char('\n')));
    m_bLoading = false;
    InvalidateTextBytes();
}

// ---------------------------------------------------------------------------
// The text limit.

void CSeqEditView::keyPressEvent(QKeyEvent* e) {
    if (!IsFrameAccelerator(e) && !isReadOnly()) {
        QString typed = e->text();
        // The key's own text is a CR, but the limit counts line breaks by LF. Keys without
        // printable text, such as Backspace, skip the check, so a full text can still be
        // shortened.
        if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) typed = QStringLiteral("\n");
        if ((!typed.isEmpty() && typed.at(0).isPrint()) || typed == QLatin1String("\n") ||
            typed == QLatin1String("\t")) {
            if (!AllowsInsertion(typed)) {
                RefuseInsertion();
                e->accept();
                return;
            }
        }
    }
    CNewView::keyPressEvent(e);
}

void CSeqEditView::RefuseInsertion() {
    QApplication::beep();
    emit textLimitReached();
}

// The selection is subtracted because the insertion replaces it. At 54999 bytes with nothing
// selected, "a" gives 55000 and is allowed, while Enter counts as two and gives 55001, which is
// refused; with two bytes selected Enter fits again.
bool CSeqEditView::AllowsInsertion(const QString& text) const {
    const CaretFigures f = ComputeCaretFigures();
    const long nSelected =
        TextBytesWithCrLf(textCursor().selectedText().replace(QChar::ParagraphSeparator, '\n'));
    return f.nTextBytes - nSelected + TextBytesWithCrLf(text) <= kViewTextLimit;
}

void CSeqEditView::insertFromMimeData(const QMimeData* source) {
    if (isReadOnly() || !source->hasText()) return;
    // Normalized before the check, so that a CR LF is not counted as three bytes. A paste that
    // does not fit is refused whole, never cut.
    const QString text = NormalizeLineBreaks(source->text());
    if (!AllowsInsertion(text)) {
        RefuseInsertion();
        return;
    }
    textCursor().insertText(text);
    ensureCursorVisible();
}

void CSeqEditView::inputMethodEvent(QInputMethodEvent* e) {
    if (!isReadOnly() && !e->commitString().isEmpty() && !AllowsInsertion(e->commitString())) {
        RefuseInsertion();
        // Only the commit text is dropped; the preedit text still reaches the editor, so the
        // composition on screen stays current.
        QInputMethodEvent withoutCommit(e->preeditString(), e->attributes());
        QPlainTextEdit::inputMethodEvent(&withoutCommit);
        return;
    }
    QPlainTextEdit::inputMethodEvent(e);
}

// ---------------------------------------------------------------------------
// The context menu and the line commands.

QMenu* CSeqEditView::CreateContextMenu(QWidget* parent) {
    auto* menu = new QMenu(parent);
    const bool bSelected = textCursor().hasSelection();
    const bool bEmpty = document()->isEmpty();
    AddContextItem(menu, ui::kCtxUndo, cmd::EditUndo, document()->isUndoAvailable());
    AddContextItem(menu, ui::kCtxRedo, cmd::EditRedo, document()->isRedoAvailable());
    menu->addSeparator();
    AddContextItem(menu, ui::kCtxCut, cmd::EditCut, bSelected);
    AddContextItem(menu, ui::kCtxCopy, cmd::EditCopy, bSelected);
    AddContextItem(menu, ui::kCtxPaste, cmd::EditPaste, true);
    AddContextItem(menu, ui::kCtxSelectAll, cmd::EditSelectAll, !bEmpty);
    menu->addSeparator();
    AddContextItem(menu, ui::kCtxFind, cmd::EditFind, !bEmpty);
    AddContextItem(menu, ui::kCtxReplace, cmd::EditReplace, !bEmpty);
    return menu;
}

bool CSeqEditView::RunCommand(int nCommand) {
    // The range test relies on the line commands' ids being consecutive from DeleteLine to
    // DuplicateLine.
    const bool bLineCommand = nCommand >= cmd::DeleteLine && nCommand <= cmd::DuplicateLine;
    // With a selection the line commands do not apply, and false tells the caller so. On read-only
    // text they still return true.
    if (bLineCommand &&
        (!m_pWindows || this != m_pWindows->View(WindowKind::Seq) || textCursor().hasSelection()))
        return false;
    switch (nCommand) {
        case cmd::DeleteLine:
            DeleteLine();
            return true;
        case cmd::DeleteToLineEnd:
            DeleteToLineEnd();
            return true;
        case cmd::DeleteToLineStart:
            DeleteToLineStart();
            return true;
        case cmd::DuplicateLine:
            DuplicateLine();
            return true;
        default:
            return CNewView::RunCommand(nCommand);  // EditClear: not in the sequence
    }
}

void CSeqEditView::DeleteLine() {
    QTextCursor cursor = textCursor();
    cursor.movePosition(QTextCursor::StartOfBlock);
    // Selecting up to the next block takes the line's own break along. The last line has no next
    // block, so only its text goes and the break before it stays.
    if (!cursor.movePosition(QTextCursor::NextBlock, QTextCursor::KeepAnchor))
        cursor.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
    if (isReadOnly()) return;
    cursor.removeSelectedText();
    setTextCursor(cursor);
    ensureCursorVisible();
}

void CSeqEditView::DeleteToLineEnd() {
    QTextCursor cursor = textCursor();
    cursor.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
    // At the end of the line nothing is selected, so the break is kept and the next line is not
    // joined on.
    if (!cursor.hasSelection() || isReadOnly()) return;
    cursor.removeSelectedText();
    setTextCursor(cursor);
    ensureCursorVisible();
}

void CSeqEditView::DeleteToLineStart() {
    QTextCursor cursor = textCursor();
    cursor.movePosition(QTextCursor::StartOfBlock, QTextCursor::KeepAnchor);
    if (!cursor.hasSelection() || isReadOnly()) return;
    cursor.removeSelectedText();
    setTextCursor(cursor);
    ensureCursorVisible();
}

void CSeqEditView::DuplicateLine() {
    QTextCursor cursor = textCursor();
    const QTextBlock block = cursor.block();
    const bool bLast = !block.next().isValid();
    QString line = block.text();
    if (!bLast) line += QLatin1String("\r\n");
    // The line goes out through the clipboard, replacing its contents, and does so even when the
    // text is read-only.
    QApplication::clipboard()->setText(line);
    if (isReadOnly()) return;
    cursor.setPosition(block.position());
    setTextCursor(cursor);
    ensureCursorVisible();
    // Pasting at the line's start puts the copy above the original and takes the same path as a
    // user's paste, including the text limit.
    paste();
}

}  // namespace pelnor
