// The frame of one window in the MDI area. Its first showing carries the
// start-up chain on: each window, once shown, asks for the next one. No
// window can be closed by the user, so none shows a close button or a Close
// item in its system menu.
#pragma once

#include <QMdiSubWindow>
#include <memory>

#include "exec/ExecHost.h"

namespace pelnor {

class CDoc;
class CNewView;
class CWindowRegistry;

class CChildFrame : public QMdiSubWindow {
    Q_OBJECT
  public:
    // Takes the kind of the window being built from the registry and
    // records itself and its view there.
    CChildFrame(CWindowRegistry& windows, std::unique_ptr<CDoc> pDoc, CNewView* pView);
    ~CChildFrame() override;

    CDoc* Doc() const { return m_pDoc.get(); }
    CNewView* View() const { return m_pView; }
    CWindowRegistry& Windows() const { return m_windows; }
    int Counter() const { return m_nCounter; }
    WindowKind Kind() const;
    bool IsDataWindow() const { return Kind() != WindowKind::Seq; }
    // The program may close the window (program exit, a new sequence window).
    void AllowClose(bool bAllow) { m_bCloseAllowed = bAllow; }
    // Close without asking (automatic end, an abandoned window).
    void SetDiscardOnClose(bool bDiscard) { m_bDiscard = bDiscard; }
    bool m_bShown = false;
    // The rectangle of the window when last neither minimised nor maximised.
    QRect NormalGeometry() const { return m_normalGeometry; }
    ShowState State() const;

  signals:
    // The first showing is done; the frame asks for the next window.
    void firstShown(CChildFrame* pFrame);

  protected:
    void showEvent(QShowEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    void moveEvent(QMoveEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

  private:
    CWindowRegistry& m_windows;
    std::unique_ptr<CDoc> m_pDoc;
    CNewView* m_pView;
    int m_nCounter;
    bool m_bCloseAllowed = false;
    bool m_bDiscard = false;
    QRect m_normalGeometry;
};

}  // namespace pelnor
