// The base of the views of all four window kinds, on QPlainTextEdit: the
// sequence editor (CSeqEditView) and the read-only data windows (CDataView)
// share the font, the frame's accelerator keys, the focus and caret figures
// the status bar shows (counted in CP932 bytes with CR LF line breaks), the
// context menu's frame, find, the top/bottom commands and the double click
// that starts the line jump.
#pragma once

#include <QPlainTextEdit>

#include "doc/WindowRegistry.h"
#include "exec/ExecHost.h"

class QMenu;

namespace pelnor {

struct FixedText;
class CDoc;

constexpr int kViewTextLimit = 55000;  // bytes, CR LF counted as two

// Bytes of the text in CP932 with each line break counted as CR LF.
long TextBytesWithCrLf(const QString& text);

class CNewView : public QPlainTextEdit {
    Q_OBJECT
  public:
    explicit CNewView(WindowKind kind, QWidget* parent = nullptr);
    ~CNewView() override;

    WindowKind Kind() const { return m_kind; }
    bool IsSequenceView() const { return m_kind == WindowKind::Seq; }
    void SetDoc(CDoc* pDoc) { m_pDoc = pDoc; }
    CDoc* Doc() const { return m_pDoc; }
    // The registry the view reports its focus and caret figures to (null: none).
    void SetWindows(CWindowRegistry* pWindows) { m_pWindows = pWindows; }

    // The sequence view is read-only exactly while a sequence runs.
    bool IsLocked() const;
    CaretFigures ComputeCaretFigures() const;
    void UpdateCaretFigures();

    // Editor commands by id (line commands, go to top/bottom, clear all);
    // false when the command does not apply to this view.
    virtual bool RunCommand(int nCommand);
    virtual void ApplyDisplayFont();
    // The context menu as it would open now (for the greying rules).
    virtual QMenu* CreateContextMenu(QWidget* parent) = 0;

  signals:
    void lineJumpRequested();
    void commandRequested(int nCommand);  // from the context menu
    void caretFiguresChanged();

  protected:
    // An edit of the user (not a load or a mirrored append) changed the text.
    virtual void OnUserEdit() {}
    bool IsFrameAccelerator(const QKeyEvent* e) const;
    // Adds a context-menu item that asks the frame for the command.
    void AddContextItem(QMenu* menu, const FixedText& text, int nCommand, bool bEnabled);
    void InvalidateTextBytes() { m_nTextBytesCache = -1; }

    bool event(QEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void focusInEvent(QFocusEvent* e) override;
    void contextMenuEvent(QContextMenuEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    bool canInsertFromMimeData(const QMimeData* source) const override;

    CWindowRegistry* m_pWindows = nullptr;
    bool m_bLoading = false;  // the text changes, but not by the user

  private:
    WindowKind m_kind;
    CDoc* m_pDoc = nullptr;
    mutable long m_nTextBytesCache = -1;
};

}  // namespace pelnor
