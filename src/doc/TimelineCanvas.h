// The drawing of the timeline window: paints the layout of the visible range,
// zooms with the wheel, the keys and a box dragged with Shift, pans by
// dragging, shows a cursor with its time and the cursors A and B (set with
// the right button or the keys A and B, dragged, snapping to the edges near
// them), steps between the edges of a lane with Ctrl and the arrows, and
// selects the event clicked.
#pragma once

#include <QWidget>
#include <optional>
#include <vector>

#include "timeline/TimelineLayout.h"

namespace pelnor {

class CTimelineCanvas : public QWidget {
    Q_OBJECT
  public:
    explicit CTimelineCanvas(const CTimelineModel& model, QWidget* parent = nullptr);

    const TimelineView& View() const { return m_view; }
    void SetView(const TimelineView& view);
    void ShowWholeRun();
    // Zooms by a factor (below 1: in) about a time; about the middle without one.
    void Zoom(double dFactor, std::optional<int64_t> aboutUs = {});
    void Pan(double dSpans);
    // Brings a time into view (about the middle) when it is outside, keeping the span.
    void ShowTime(int64_t nTimeUs);
    // The view follows the end of the run as events come; a pan or zoom by
    // the user stops that.
    bool Follows() const { return m_bFollow; }
    void SetFollow(bool bFollow);
    // Call when the model got events or was replaced.
    void ModelChanged();

    // The journal event selected (-1: none).
    int Selected() const { return m_nSelected; }
    // The journal event under the mouse (-1: none).
    int Hovered() const { return m_nHovered; }
    void Select(int nEvent);
    // The time under the cursor, and cursor A (0) or B (1).
    std::optional<int64_t> CursorUs() const { return m_cursorUs; }
    std::optional<int64_t> Mark(int n) const { return m_marks[n]; }
    // Sets cursor A or B at the time, or at the edge near it within a few pixels.
    void SetMark(int n, int64_t nTimeUs, bool bSnap = true);
    // The lane the edge keys step in (a TimelineRow), and the step itself:
    // selects the next or previous edge's event and shows it.
    int Lane() const { return m_nLane; }
    void SetLane(int nRow);
    bool StepEdge(bool bForward);
    // The events the search found, marked under the axis.
    void SetHighlights(std::vector<uint32_t> events);
    const std::vector<uint32_t>& Highlights() const { return m_highlights; }
    // The layout as painted now.
    TimelineScene Scene() const;

  signals:
    void eventChosen(int nEvent);
    void viewChanged();
    void followChanged(bool bFollow);
    void cursorChanged();

  protected:
    void paintEvent(QPaintEvent* e) override;
    void wheelEvent(QWheelEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void leaveEvent(QEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

  private:
    int PlotWidth() const;
    void PaintCursors(QPainter& painter, const TimelineScene& scene);
    void PaintHighlights(QPainter& painter, const TimelineScene& scene);
    int CursorAt(double x) const;  // the cursor (0 A, 1 B) within reach of x, or -1
    void FollowEnd();
    void UserMoved();

    const CTimelineModel& m_model;
    TimelineView m_view;
    bool m_bFollow = true;
    bool m_bWhole = true;  // the view shows the whole run and keeps doing so as it grows
    int m_nSelected = -1;
    int m_nHovered = -1;
    std::optional<int64_t> m_cursorUs;
    std::optional<int64_t> m_marks[2];
    int m_nNextMark = 0;
    int m_nLane = 0;
    std::vector<uint32_t> m_highlights;
    QPoint m_pressAt;
    TimelineView m_pressView;
    bool m_bDragging = false;
    int m_nDraggedCursor = -1;  // the cursor the left button moves
    bool m_bBoxing = false;     // Shift and the left button: a box to zoom to
    int m_nBoxTo = 0;
};

}  // namespace pelnor
