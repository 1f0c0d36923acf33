// The view of all four window kinds, on QPlainTextEdit: the sequence editor
// with its line commands, or a read-only data window that mirrors the
// engine's text of that window. It also works out the caret figures the
// status bar shows, counted in CP932 bytes with CR LF line breaks.
#pragma once

#include <QHash>
#include <QPlainTextEdit>
#include <QStringList>
#include <string>

#include "doc/WindowRegistry.h"
#include "exec/ExecHost.h"
#include "exec/MonitorText.h"
#include "seq/SequenceView.h"

class QMenu;

namespace pelnor {

class CDoc;
class CLineNumberArea;

constexpr int kViewTextLimit = 55000;  // bytes, CR LF counted as two

class CNewView : public QPlainTextEdit, public ISequenceView, public IMonitorListener {
    Q_OBJECT
  public:
    CNewView(WindowKind kind, QWidget* parent = nullptr);
    ~CNewView() override;

    WindowKind Kind() const { return m_kind; }
    bool IsSequenceView() const { return m_kind == WindowKind::Seq; }
    void SetDoc(CDoc* pDoc) { m_pDoc = pDoc; }
    CDoc* Doc() const { return m_pDoc; }
    // The registry the view reports its focus and caret figures to (null: none).
    void SetWindows(CWindowRegistry* pWindows) { m_pWindows = pWindows; }

    // ISequenceView: the sequence text in CP932, line by line.
    int GetLineCount() const override;
    std::string GetLine(int nLine) const override;
    void SetSelection(TextPos anchor, TextPos caret, bool bScroll) override;
    void SetReadOnly(bool bReadOnly) override;

    // The engine's text of this data window; the view mirrors it.
    void AttachMonitor(CMonitorText* pMonitor);
    CMonitorText* Monitor() const { return m_pMonitor; }
    // Stops mirroring (the text's owner is about to go).
    void DetachMonitor();
    void OnAppendLine(std::string_view lineCp932) override;
    void OnRemoveHeadLines(int nLines) override;
    void OnClear() override;
    // Applies the appends and removals gathered since the last event-loop turn.
    void FlushPending();

    // The whole text in CP932 with CR LF; *pLossless tells whether every
    // character had a CP932 form.
    std::string TextCp932(bool* pLossless = nullptr) const;
    // Replaces the text (file load); not an edit of the user.
    void SetTextCp932(std::string_view textCp932);

    // The sequence view is read-only exactly while a sequence runs.
    bool IsLocked() const;
    CaretFigures ComputeCaretFigures() const;
    void UpdateCaretFigures();

    // Editor commands by id (line commands, go to top/bottom, clear all);
    // false when the command does not apply to this view.
    bool RunCommand(int nCommand);
    void ApplyDisplayFont();
    // The context menu as it would open now (for the greying rules).
    QMenu* CreateContextMenu(QWidget* parent);
    // Finds text from the caret; true when found (selected).
    bool FindText(const QString& what, bool bMatchCase);
    // The line-number margin of the sequence editor.
    void PaintLineNumbers(QWidget* area, const QRect& rect);

  signals:
    void lineJumpRequested();
    void commandRequested(int nCommand);  // from the context menu
    void caretFiguresChanged();

  protected:
    bool event(QEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void focusInEvent(QFocusEvent* e) override;
    void contextMenuEvent(QContextMenuEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    bool canInsertFromMimeData(const QMimeData* source) const override;
    void insertFromMimeData(const QMimeData* source) override;
    void inputMethodEvent(QInputMethodEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

  private:
    bool IsFrameAccelerator(const QKeyEvent* e) const;
    bool AllowsInsertion(const QString& text) const;
    void DeleteLine();
    void DeleteToLineEnd();
    void DeleteToLineStart();
    void DuplicateLine();
    void ClearAll();
    void SchedulePendingFlush();
    int CharPosition(int nLine, int nByteColumn) const;
    void UpdateLineNumberWidth();

    WindowKind m_kind;
    CDoc* m_pDoc = nullptr;
    CWindowRegistry* m_pWindows = nullptr;
    CMonitorText* m_pMonitor = nullptr;
    CLineNumberArea* m_pLineNumbers = nullptr;
    QStringList m_pending;   // lines not yet in the document
    int m_nPendingSkip = 0;  // of those, the first ones already dropped again
    int m_nDocLines = 0;     // mirrored lines in the document
    int m_nDocRemovals = 0;  // head lines still to remove from the document
    bool m_bFlushScheduled = false;
    bool m_bLoading = false;
    mutable long m_nTextBytesCache = -1;
    // Lines whose CP932 bytes do not survive a round trip through Unicode
    // (bytes that are not CP932, duplicate codes): their text maps back to the
    // bytes read, so an unchanged line is written and re-read byte for byte.
    QHash<QString, std::string> m_originalLines;
};

}  // namespace pelnor
