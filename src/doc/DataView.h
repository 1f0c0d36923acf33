// The view of a data window (send, receive, log): read-only, it mirrors the
// engine's text of that window; its context menu offers copy, find and clear.
#pragma once

#include <QStringList>

#include "doc/NewView.h"
#include "exec/MonitorText.h"

namespace pelnor {

class CDataView : public CNewView, public IMonitorListener {
    Q_OBJECT
  public:
    explicit CDataView(WindowKind kind, QWidget* parent = nullptr);
    ~CDataView() override;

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

    bool RunCommand(int nCommand) override;
    QMenu* CreateContextMenu(QWidget* parent) override;

  protected:
    void insertFromMimeData(const QMimeData* source) override;

  private:
    void ClearAll();
    void SchedulePendingFlush();

    CMonitorText* m_pMonitor = nullptr;
    QStringList m_pending;   // lines not yet in the document
    int m_nPendingSkip = 0;  // of those, the first ones already dropped again
    int m_nDocLines = 0;     // mirrored lines in the document
    int m_nDocRemovals = 0;  // head lines still to remove from the document
    bool m_bFlushScheduled = false;
};

}  // namespace pelnor
