#include "doc/NewView.h"

#include <QContextMenuEvent>
#include <QMenu>
#include <QMimeData>
#include <QTextBlock>
#include <QUrl>
#include <algorithm>

#include "doc/Doc.h"
#include "ui/Accelerators.h"
#include "ui/CommandIds.h"
#include "ui/DisplayFonts.h"
#include "ui/QtText.h"

namespace pelnor {

long TextBytesWithCrLf(const QString& text) {
    // One byte is added per line feed, because the text holds a break as a single character while
    // the figure counts it as CR LF.
    return static_cast<long>(Cp932Length(text) + text.count(QLatin1Char('\n')));
}

CNewView::CNewView(WindowKind kind, QWidget* parent) : QPlainTextEdit(parent), m_kind(kind) {
    setLineWrapMode(QPlainTextEdit::NoWrap);
    setCenterOnScroll(false);
    // The selection (the running line among others) stays visible without the focus.
    QPalette colours = palette();
    for (QPalette::ColorRole role : {QPalette::Highlight, QPalette::HighlightedText})
        colours.setColor(QPalette::Inactive, role, colours.color(QPalette::Active, role));
    setPalette(colours);
    ApplyDisplayFont();
    // Invalidated during the edit, before the cursor signals ask for the figures.
    connect(document(), &QTextDocument::contentsChange, this, [this] { m_nTextBytesCache = -1; });
    connect(document(), &QTextDocument::contentsChanged, this, [this] {
        m_nTextBytesCache = -1;
        UpdateCaretFigures();
        if (m_bLoading) return;
        OnUserEdit();
        // The sequence counts as changed until undone back to the text last
        // read or saved; a data window's text changes only forward.
        if (m_pDoc) m_pDoc->SetModifiedFlag(m_kind != WindowKind::Seq || document()->isModified());
    });
    connect(document(), &QTextDocument::modificationChanged, this, [this](bool bModified) {
        if (m_kind == WindowKind::Seq && m_pDoc && !m_bLoading) m_pDoc->SetModifiedFlag(bModified);
    });
    connect(this, &QPlainTextEdit::cursorPositionChanged, this, &CNewView::UpdateCaretFigures);
    connect(this, &QPlainTextEdit::selectionChanged, this, &CNewView::UpdateCaretFigures);
}

CNewView::~CNewView() {
    if (m_pWindows) m_pWindows->Unregister(this);
}

void CNewView::ApplyDisplayFont() {
    setFont(DisplayFont(m_kind));
    // The tab width is measured from the font just set, so it has to follow setFont.
    setTabStopDistance(4 * QFontMetricsF(font()).averageCharWidth());
}

bool CNewView::IsLocked() const {
    // The lock is read from the sequence view whatever kind this view is; without a registry or a
    // sequence view the answer is false.
    const CNewView* pSeq = m_pWindows ? m_pWindows->View(WindowKind::Seq) : nullptr;
    return pSeq && pSeq->isReadOnly();
}

// ---------------------------------------------------------------------------
// Caret figures.

CaretFigures CNewView::ComputeCaretFigures() const {
    CaretFigures f;
    const QTextCursor cursor = textCursor();
    // With a selection its end counts, even when the caret stands at its start.
    const int nEnd = cursor.hasSelection() ? cursor.selectionEnd() : cursor.position();
    const QTextBlock block = document()->findBlock(nEnd);
    f.nCaretLine = 1 + block.blockNumber();
    f.nLineCount = document()->blockCount();
    f.nColumn = 1;
    // An empty line has length 1, for its separator, and keeps column 1.
    if (block.length() > 1) {
        const QString before = block.text().left(nEnd - block.position());
        // The column counts CP932 bytes, not characters: behind "あb" there are 2 + 1 bytes, which
        // gives column 4.
        f.nColumn = 1 + static_cast<long>(ToCp932(before).size());
    }
    // The whole text is converted again just after an edit; moving the caret reuses the cached
    // size. -1 marks it as stale.
    if (m_nTextBytesCache < 0) m_nTextBytesCache = TextBytesWithCrLf(toPlainText());
    f.nTextBytes = m_nTextBytesCache;
    return f;
}

void CNewView::UpdateCaretFigures() {
    if (m_pWindows) {
        // A view changed in the background must not overwrite the figures of the focused one.
        // While no focus is recorded, the view may write.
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
        // Ignoring the override lets Qt go on to match the key as a shortcut. Returning true
        // without the base class matters, since the text control would accept the event and keep
        // the key.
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
    QPlainTextEdit::keyPressEvent(e);
}

// Dropped files are not text: the drop goes on to the main frame, which
// opens the file as the sequence.
bool CNewView::canInsertFromMimeData(const QMimeData* source) const {
    if (source->hasUrls()) {
        const QList<QUrl> urls = source->urls();
        // The drop is passed on when every address is a local file; one web address among them
        // leaves the decision to the text control.
        if (std::all_of(urls.begin(), urls.end(), [](const QUrl& u) { return u.isLocalFile(); }))
            return false;
    }
    return QPlainTextEdit::canInsertFromMimeData(source);
}

void CNewView::focusInEvent(QFocusEvent* e) {
    QPlainTextEdit::focusInEvent(e);
    // The focus is recorded first, since UpdateCaretFigures returns early while another view
    // stands there.
    if (m_pWindows) m_pWindows->SetFocusView(this);
    UpdateCaretFigures();
}

void CNewView::mouseDoubleClickEvent(QMouseEvent* e) {
    // The base class goes first, so the caret is on the clicked line before the jump is requested.
    QPlainTextEdit::mouseDoubleClickEvent(e);
    emit lineJumpRequested();
}

// ---------------------------------------------------------------------------
// Context menus and commands.

void CNewView::AddContextItem(QMenu* menu, const FixedText& text, int nCommand, bool bEnabled) {
    QAction* action = menu->addAction(Text(text));
    action->setData(nCommand);
    action->setEnabled(bEnabled);
    connect(action, &QAction::triggered, this,
            [this, nCommand] { emit commandRequested(nCommand); });
}

void CNewView::contextMenuEvent(QContextMenuEvent* e) {
    QMenu* menu = CreateContextMenu(this);
    // popup returns at once, so the menu has to delete itself when it closes.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(e->globalPos());
}

bool CNewView::RunCommand(int nCommand) {
    switch (nCommand) {
        case cmd::GoToTop:
            moveCursor(QTextCursor::Start);
            return true;
        case cmd::GoToBottom: {
            // The moves are made on a copy and set once, so the view goes straight to the start of
            // the last line and does not scroll sideways to the end of a long one.
            QTextCursor cursor = textCursor();
            cursor.movePosition(QTextCursor::End);
            cursor.movePosition(QTextCursor::StartOfBlock);
            setTextCursor(cursor);
            return true;
        }
        default:
            // False tells the caller that the command was not handled here.
            return false;
    }
}

}  // namespace pelnor
