#include "doc/NewView.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QInputMethodEvent>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QScrollBar>
#include <QTextBlock>
#include <QTimer>
#include <QUrl>
#include <algorithm>

#include "doc/Doc.h"
#include "doc/LineNumberArea.h"
#include "doc/SequenceHighlighter.h"
#include "doc/WindowRegistry.h"
#include "res/UiMessages.h"
#include "seq/SeqCompiler.h"
#include "ui/Accelerators.h"
#include "ui/CommandIds.h"
#include "ui/DisplayFonts.h"
#include "ui/QtText.h"

namespace pelnor {

namespace {

QString NormalizeLineBreaks(QString text) {
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return text;
}

// Bytes of the text in CP932 with each line break counted as CR LF.
long TextBytesWithCrLf(const QString& text) {
    return static_cast<long>(Cp932Length(text) + text.count(QLatin1Char('\n')));
}

}  // namespace

CNewView::CNewView(WindowKind kind, QWidget* parent) : QPlainTextEdit(parent), m_kind(kind) {
    setLineWrapMode(QPlainTextEdit::NoWrap);
    setCenterOnScroll(false);
    // The selection (the running line among others) stays visible without the focus.
    QPalette colours = palette();
    for (QPalette::ColorRole role : {QPalette::Highlight, QPalette::HighlightedText})
        colours.setColor(QPalette::Inactive, role, colours.color(QPalette::Active, role));
    setPalette(colours);
    ApplyDisplayFont();
    if (!IsSequenceView()) {
        document()->setUndoRedoEnabled(false);
        QPlainTextEdit::setReadOnly(true);
        setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    }
    // Invalidated during the edit, before the cursor signals ask for the figures.
    connect(document(), &QTextDocument::contentsChange, this, [this] { m_nTextBytesCache = -1; });
    connect(document(), &QTextDocument::contentsChanged, this, [this] {
        m_nTextBytesCache = -1;
        UpdateCaretFigures();
        if (m_bLoading) return;
        if (IsSequenceView()) g_bSeqChanged = true;
        if (m_pDoc) m_pDoc->SetModifiedFlag(true);
    });
    connect(this, &QPlainTextEdit::cursorPositionChanged, this, &CNewView::UpdateCaretFigures);
    connect(this, &QPlainTextEdit::selectionChanged, this, &CNewView::UpdateCaretFigures);
    if (IsSequenceView()) {
        g_bSeqChanged = true;
        new CSequenceHighlighter(document());
        m_pLineNumbers = new CLineNumberArea(this);
        connect(this, &QPlainTextEdit::blockCountChanged, this, &CNewView::UpdateLineNumberWidth);
        connect(this, &QPlainTextEdit::updateRequest, this, [this](const QRect& rect, int dy) {
            if (dy)
                m_pLineNumbers->scroll(0, dy);
            else
                m_pLineNumbers->update(0, rect.y(), m_pLineNumbers->width(), rect.height());
        });
        UpdateLineNumberWidth();
    }
}

CNewView::~CNewView() {
    if (m_pMonitor) m_pMonitor->SetListener(nullptr);
    if (m_pWindows) m_pWindows->Unregister(this);
}

void CNewView::ApplyDisplayFont() {
    setFont(DisplayFont(m_kind));
    setTabStopDistance(4 * QFontMetricsF(font()).averageCharWidth());
    if (m_pLineNumbers) UpdateLineNumberWidth();
}

void CNewView::UpdateLineNumberWidth() {
    setViewportMargins(m_pLineNumbers->AreaWidth(), 0, 0, 0);
    m_pLineNumbers->update();
}

void CNewView::resizeEvent(QResizeEvent* e) {
    QPlainTextEdit::resizeEvent(e);
    if (!m_pLineNumbers) return;
    const QRect r = contentsRect();
    m_pLineNumbers->setGeometry(QRect(r.left(), r.top(), m_pLineNumbers->AreaWidth(), r.height()));
}

void CNewView::PaintLineNumbers(QWidget* area, const QRect& rect) {
    QPainter painter(area);
    painter.fillRect(rect, palette().color(QPalette::Window));
    painter.setPen(palette().color(QPalette::PlaceholderText));
    painter.setFont(font());
    QTextBlock block = firstVisibleBlock();
    int nTop = qRound(blockBoundingGeometry(block).translated(contentOffset()).top());
    const int nWidth = area->width() - 4;
    while (block.isValid() && nTop <= rect.bottom()) {
        const int nHeight = qRound(blockBoundingRect(block).height());
        if (block.isVisible() && nTop + nHeight >= rect.top())
            painter.drawText(0, nTop, nWidth, fontMetrics().height(), Qt::AlignRight,
                             QString::number(block.blockNumber() + 1));
        nTop += nHeight;
        block = block.next();
    }
}

// ---------------------------------------------------------------------------
// The sequence text as the compiler and the executor see it.

int CNewView::GetLineCount() const {
    return document()->blockCount();
}

std::string CNewView::GetLine(int nLine) const {
    const QTextBlock block = document()->findBlockByNumber(nLine);
    if (!block.isValid()) return {};
    const QString text = block.text();
    if (auto it = m_originalLines.constFind(text); it != m_originalLines.constEnd())
        return it.value();
    return ToCp932(text);
}

int CNewView::CharPosition(int nLine, int nByteColumn) const {
    const QTextBlock block = document()->findBlockByNumber(nLine);
    if (!block.isValid()) return document()->characterCount() - 1;
    const std::string bytes = GetLine(nLine);
    int nChars = 0;
    size_t i = 0;
    while (i < bytes.size() && static_cast<int>(i) < nByteColumn) {
        i += cp932::CharLength(bytes, i);
        ++nChars;
    }
    return block.position() + std::min(nChars, block.length() - 1);
}

void CNewView::SetSelection(TextPos anchor, TextPos caret, bool bScroll) {
    QTextCursor cursor(document());
    cursor.setPosition(CharPosition(anchor.nLine, anchor.nColumn));
    cursor.setPosition(CharPosition(caret.nLine, caret.nColumn), QTextCursor::KeepAnchor);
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

void CNewView::SetReadOnly(bool bReadOnly) {
    QPlainTextEdit::setReadOnly(bReadOnly);
    // The caret stays visible and movable during a run.
    setTextInteractionFlags(bReadOnly ? (Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard)
                                      : Qt::TextEditorInteraction);
    UpdateCaretFigures();
}

bool CNewView::IsLocked() const {
    const CNewView* pSeq = m_pWindows ? m_pWindows->SeqView() : nullptr;
    return pSeq && pSeq->isReadOnly();
}

std::string CNewView::TextCp932(bool* pLossless) const {
    std::string out;
    bool bLossless = true;
    for (QTextBlock block = document()->begin(); block.isValid(); block = block.next()) {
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

void CNewView::SetTextCp932(std::string_view textCp932) {
    m_originalLines.clear();
    QStringList lines;
    size_t nStart = 0;
    while (true) {
        size_t nEnd = textCp932.find("\r\n", nStart);
        const std::string_view line = textCp932.substr(
            nStart, nEnd == std::string_view::npos ? std::string_view::npos : nEnd - nStart);
        QString text = FromCp932(line);
        text.replace(QLatin1Char('\r'), QChar(0x240D)).replace(QLatin1Char('\n'), QChar(0x240A));
        if (ToCp932(text) != line) m_originalLines.insert(text, std::string(line));
        lines << text;
        if (nEnd == std::string_view::npos) break;
        nStart = nEnd + 2;
    }
    m_bLoading = true;
    setPlainText(lines.join(QLatin1Char('\n')));
    m_bLoading = false;
    m_nTextBytesCache = -1;
}

// ---------------------------------------------------------------------------
// Mirroring the engine's text of a data window. Appends and removals are
// gathered and applied once per event-loop turn, so a fast line keeps the
// window repainting.

void CNewView::AttachMonitor(CMonitorText* pMonitor) {
    if (m_pMonitor) m_pMonitor->SetListener(nullptr);
    m_pMonitor = pMonitor;
    m_pending.clear();
    m_nPendingSkip = 0;
    m_nDocRemovals = 0;
    m_bLoading = true;
    clear();
    m_bLoading = false;
    m_nDocLines = 0;
    if (!pMonitor) return;
    for (int i = 0; i < pMonitor->LineCount(); ++i) OnAppendLine(pMonitor->Line(i));
    pMonitor->SetListener(this);
}

void CNewView::DetachMonitor() {
    if (m_pMonitor) m_pMonitor->SetListener(nullptr);
    m_pMonitor = nullptr;
}

void CNewView::OnAppendLine(std::string_view lineCp932) {
    m_pending << FromCp932(lineCp932);
    SchedulePendingFlush();
}

void CNewView::OnRemoveHeadLines(int nLines) {
    const int nFromDoc = std::min(nLines, m_nDocLines - m_nDocRemovals);
    m_nDocRemovals += nFromDoc;
    // Lines not yet shown are dropped by moving past them, not by erasing.
    const int nFromPending =
        std::min<int>(nLines - nFromDoc, static_cast<int>(m_pending.size()) - m_nPendingSkip);
    m_nPendingSkip += nFromPending;
    if (m_nPendingSkip > 4096 && m_nPendingSkip * 2 > m_pending.size()) {
        m_pending.erase(m_pending.begin(), m_pending.begin() + m_nPendingSkip);
        m_nPendingSkip = 0;
    }
    SchedulePendingFlush();
}

void CNewView::OnClear() {
    m_pending.clear();
    m_nPendingSkip = 0;
    m_nDocRemovals = 0;
    m_nDocLines = 0;
    m_bLoading = true;
    clear();
    m_bLoading = false;
    if (m_pDoc) m_pDoc->SetModifiedFlag(false);
}

void CNewView::SchedulePendingFlush() {
    if (m_bFlushScheduled) return;
    m_bFlushScheduled = true;
    QTimer::singleShot(0, this, &CNewView::FlushPending);
}

void CNewView::FlushPending() {
    m_bFlushScheduled = false;
    if (m_nDocRemovals == 0 && m_pending.size() == m_nPendingSkip) {
        m_pending.clear();
        m_nPendingSkip = 0;
        return;
    }
    QTextCursor cursor(document());
    cursor.beginEditBlock();
    if (m_nDocRemovals > 0) {
        cursor.movePosition(QTextCursor::Start);
        cursor.movePosition(QTextCursor::NextBlock, QTextCursor::KeepAnchor, m_nDocRemovals);
        cursor.removeSelectedText();
        m_nDocLines -= m_nDocRemovals;
        m_nDocRemovals = 0;
    }
    if (m_pending.size() > m_nPendingSkip) {
        QString text;
        for (qsizetype i = m_nPendingSkip; i < m_pending.size(); ++i) {
            text += m_pending[i];
            text += QLatin1Char('\n');
        }
        cursor.movePosition(QTextCursor::End);
        cursor.insertText(text);
        m_nDocLines += static_cast<int>(m_pending.size()) - m_nPendingSkip;
    }
    m_pending.clear();
    m_nPendingSkip = 0;
    cursor.endEditBlock();
    // New entries go to the end, where the caret follows them.
    QTextCursor end(document());
    end.movePosition(QTextCursor::End);
    setTextCursor(end);
}

// ---------------------------------------------------------------------------
// Caret figures.

CaretFigures CNewView::ComputeCaretFigures() const {
    CaretFigures f;
    const QTextCursor cursor = textCursor();
    const int nEnd = cursor.hasSelection() ? cursor.selectionEnd() : cursor.position();
    const QTextBlock block = document()->findBlock(nEnd);
    f.nCaretLine = 1 + block.blockNumber();
    f.nLineCount = document()->blockCount();
    f.nColumn = 1;
    if (block.length() > 1) {
        const QString before = block.text().left(nEnd - block.position());
        f.nColumn = 1 + static_cast<long>(ToCp932(before).size());
    }
    if (m_nTextBytesCache < 0) m_nTextBytesCache = TextBytesWithCrLf(toPlainText());
    f.nTextBytes = m_nTextBytesCache;
    return f;
}

void CNewView::UpdateCaretFigures() {
    if (m_pWindows) {
        if (m_pWindows->FocusView() && m_pWindows->FocusView() != this) return;
        const CaretFigures f = ComputeCaretFigures();
        CaretFigures& shown = m_pWindows->Caret();
        shown.nCaretLine = f.nCaretLine;
        // During a run the sequence view only reports its caret line.
        if (!(IsSequenceView() && isReadOnly())) {
            shown.nLineCount = f.nLineCount;
            shown.nColumn = f.nColumn;
            shown.nTextBytes = f.nTextBytes;
        }
    }
    emit caretFiguresChanged();
}

// ---------------------------------------------------------------------------
// Keys, focus, mouse.

bool CNewView::IsFrameAccelerator(const QKeyEvent* e) const {
    return IsAcceleratorKey(QKeySequence(e->keyCombination()));
}

bool CNewView::event(QEvent* e) {
    // Keys of the accelerator table belong to the frame's commands, also
    // those the text control would otherwise take for itself (Ctrl+A, ...).
    if (e->type() == QEvent::ShortcutOverride && IsFrameAccelerator(static_cast<QKeyEvent*>(e))) {
        e->ignore();
        return true;
    }
    return QPlainTextEdit::event(e);
}

void CNewView::keyPressEvent(QKeyEvent* e) {
    if (IsFrameAccelerator(e)) {  // a disabled command: the key does nothing
        e->accept();
        return;
    }
    if (!isReadOnly()) {
        QString typed = e->text();
        if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) typed = QStringLiteral("\n");
        if ((!typed.isEmpty() && typed.at(0).isPrint()) || typed == QLatin1String("\n") ||
            typed == QLatin1String("\t")) {
            if (!AllowsInsertion(typed)) {
                QApplication::beep();
                e->accept();
                return;
            }
        }
    }
    QPlainTextEdit::keyPressEvent(e);
}

bool CNewView::AllowsInsertion(const QString& text) const {
    const CaretFigures f = ComputeCaretFigures();
    const long nSelected =
        TextBytesWithCrLf(textCursor().selectedText().replace(QChar::ParagraphSeparator, '\n'));
    return f.nTextBytes - nSelected + TextBytesWithCrLf(text) <= kViewTextLimit;
}

// Dropped files are not text: the drop goes on to the main frame, which
// opens the file as the sequence.
bool CNewView::canInsertFromMimeData(const QMimeData* source) const {
    if (source->hasUrls()) {
        const QList<QUrl> urls = source->urls();
        if (std::all_of(urls.begin(), urls.end(), [](const QUrl& u) { return u.isLocalFile(); }))
            return false;
    }
    return QPlainTextEdit::canInsertFromMimeData(source);
}

void CNewView::insertFromMimeData(const QMimeData* source) {
    if (isReadOnly() || !source->hasText()) return;
    const QString text = NormalizeLineBreaks(source->text());
    if (!AllowsInsertion(text)) {
        QApplication::beep();
        return;
    }
    textCursor().insertText(text);
    ensureCursorVisible();
}

void CNewView::inputMethodEvent(QInputMethodEvent* e) {
    if (!isReadOnly() && !e->commitString().isEmpty() && !AllowsInsertion(e->commitString())) {
        QApplication::beep();
        QInputMethodEvent withoutCommit(e->preeditString(), e->attributes());
        QPlainTextEdit::inputMethodEvent(&withoutCommit);
        return;
    }
    QPlainTextEdit::inputMethodEvent(e);
}

void CNewView::focusInEvent(QFocusEvent* e) {
    QPlainTextEdit::focusInEvent(e);
    if (m_pWindows) m_pWindows->SetFocusView(this);
    UpdateCaretFigures();
}

void CNewView::mouseDoubleClickEvent(QMouseEvent* e) {
    QPlainTextEdit::mouseDoubleClickEvent(e);
    emit lineJumpRequested();
}

// ---------------------------------------------------------------------------
// Context menus.

QMenu* CNewView::CreateContextMenu(QWidget* parent) {
    auto* menu = new QMenu(parent);
    const bool bSelected = textCursor().hasSelection();
    const bool bEmpty = document()->isEmpty();
    auto add = [&](const FixedText& text, int nCommand, bool bEnabled) {
        QAction* action = menu->addAction(Text(text));
        action->setData(nCommand);
        action->setEnabled(bEnabled);
        connect(action, &QAction::triggered, this,
                [this, nCommand] { emit commandRequested(nCommand); });
    };
    if (IsSequenceView()) {
        add(ui::kCtxUndo, cmd::EditUndo, document()->isUndoAvailable());
        menu->addSeparator();
        add(ui::kCtxCut, cmd::EditCut, bSelected);
        add(ui::kCtxCopy, cmd::EditCopy, bSelected);
        add(ui::kCtxPaste, cmd::EditPaste, true);
        add(ui::kCtxSelectAll, cmd::EditSelectAll, !bEmpty);
        menu->addSeparator();
        add(ui::kCtxFind, cmd::EditFind, !bEmpty);
        add(ui::kCtxReplace, cmd::EditReplace, !bEmpty);
    } else {
        add(ui::kCtxCopy, cmd::EditCopy, bSelected);
        add(ui::kCtxSelectAll, cmd::EditSelectAll, !bEmpty);
        menu->addSeparator();
        add(ui::kCtxFind, cmd::EditFind, !bEmpty);
        menu->addSeparator();
        add(ui::kCtxClear, cmd::EditClear, !bEmpty);
    }
    return menu;
}

void CNewView::contextMenuEvent(QContextMenuEvent* e) {
    QMenu* menu = CreateContextMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(e->globalPos());
}

// ---------------------------------------------------------------------------
// Editor commands.

bool CNewView::RunCommand(int nCommand) {
    const bool bLineCommand = nCommand >= cmd::DeleteLine && nCommand <= cmd::DuplicateLine;
    if (bLineCommand &&
        (!m_pWindows || this != m_pWindows->SeqView() || textCursor().hasSelection()))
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
        case cmd::GoToTop:
            moveCursor(QTextCursor::Start);
            return true;
        case cmd::GoToBottom: {
            QTextCursor cursor = textCursor();
            cursor.movePosition(QTextCursor::End);
            cursor.movePosition(QTextCursor::StartOfBlock);
            setTextCursor(cursor);
            return true;
        }
        case cmd::EditClear:
            if (IsSequenceView()) return false;
            ClearAll();
            return true;
        default:
            return false;
    }
}

void CNewView::DeleteLine() {
    QTextCursor cursor = textCursor();
    cursor.movePosition(QTextCursor::StartOfBlock);
    if (!cursor.movePosition(QTextCursor::NextBlock, QTextCursor::KeepAnchor))
        cursor.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
    if (isReadOnly()) return;
    cursor.removeSelectedText();
    setTextCursor(cursor);
    ensureCursorVisible();
}

void CNewView::DeleteToLineEnd() {
    QTextCursor cursor = textCursor();
    cursor.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
    if (!cursor.hasSelection() || isReadOnly()) return;
    cursor.removeSelectedText();
    setTextCursor(cursor);
    ensureCursorVisible();
}

void CNewView::DeleteToLineStart() {
    QTextCursor cursor = textCursor();
    cursor.movePosition(QTextCursor::StartOfBlock, QTextCursor::KeepAnchor);
    if (!cursor.hasSelection() || isReadOnly()) return;
    cursor.removeSelectedText();
    setTextCursor(cursor);
    ensureCursorVisible();
}

void CNewView::DuplicateLine() {
    QTextCursor cursor = textCursor();
    const QTextBlock block = cursor.block();
    const bool bLast = !block.next().isValid();
    QString line = block.text();
    if (!bLast) line += QLatin1String("\r\n");
    QApplication::clipboard()->setText(line);
    if (isReadOnly()) return;
    cursor.setPosition(block.position());
    setTextCursor(cursor);
    ensureCursorVisible();
    paste();
}

void CNewView::ClearAll() {
    QTextCursor cursor = textCursor();
    const bool bAll =
        !cursor.hasSelection() ||
        (cursor.selectionStart() == 0 && cursor.selectionEnd() >= document()->characterCount() - 1);
    if (bAll) {
        if (m_pMonitor)
            m_pMonitor->Clear();  // the listener clears this view
        else
            OnClear();
    } else {
        m_bLoading = true;
        cursor.removeSelectedText();
        m_bLoading = false;
        if (m_pMonitor) {
            // The engine's text follows what is left: line by line, as the view shows it.
            FlushPending();
            QStringList lines = toPlainText().split(QLatin1Char('\n'));
            if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
            m_pMonitor->SetListener(nullptr);
            m_pMonitor->Clear();
            for (const QString& line : lines) m_pMonitor->AppendLine(ToCp932(line));
            AttachMonitor(m_pMonitor);
            FlushPending();
        }
    }
    if (m_pDoc) m_pDoc->SetModifiedFlag(false);
    UpdateCaretFigures();
}

bool CNewView::FindText(const QString& what, bool bMatchCase) {
    if (what.isEmpty()) return false;
    return find(what, bMatchCase ? QTextDocument::FindCaseSensitively : QTextDocument::FindFlags());
}

}  // namespace pelnor
