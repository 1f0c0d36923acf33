/*
 * Turns the mouse, the wheel and the keys into a visible time range over an event model, and
 * paints that range. The range lives in m_view; zooming, panning, following and jumping change it
 * through SetView, which repaints and tells listeners, while a resize adjusts it directly. Scene
 * lays the model out for the current range and width, and painting, hit tests and the conversions
 * between pixels and times work on such a scene. A move the user asks for goes through UserMoved
 * first, because m_bWhole and m_bFollow let ModelChanged move the view again when events arrive.
 */
#include "doc/TimelineCanvas.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>

#include "doc/TimelinePaint.h"

namespace pelnor {

namespace {

constexpr double kWheelZoom = 0.8;  // a notch of the wheel
constexpr double kKeyPan = 0.125;   // of the span, an arrow key
constexpr int kDragPx = 3;          // a press that moves less is a click
constexpr double kSnapPx = 6;       // a cursor set this near an edge goes onto it
constexpr double kGrabPx = 4;       // a press this near a cursor drags it

}  // namespace

// Keeps a reference to the model, so the model must outlive the widget.
CTimelineCanvas::CTimelineCanvas(const CTimelineModel& model, QWidget* parent)
    : QWidget(parent), m_model(model) {
    setFocusPolicy(Qt::StrongFocus);
    setMouseTracking(true);
    setMinimumHeight(tlgeo::kHeight);
    setMinimumWidth(tlgeo::kNameWidth + 200);
    // Qt doesn't clear the background before a paint now, so paintEvent has to fill the whole
    // widget itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // The width may still change; while m_bWhole holds, resizeEvent fits the run again.
    m_view = WholeRunView(m_model, PlotWidth());
}

// At least 1 even when the widget is narrower than the name column, because mouseMoveEvent divides
// by it.
int CTimelineCanvas::PlotWidth() const {
    return std::max(width() - tlgeo::kNameWidth, 1);
}

// Laid out afresh at each call, so take one scene and reuse it for several conversions.
TimelineScene CTimelineCanvas::Scene() const {
    TimelineView view = m_view;
    view.nPlotWidth = PlotWidth();
    return LayoutTimeline(m_model, view);
}

// Takes the range as given, without holding it to the run, but replaces the plot width with the
// widget's own.
void CTimelineCanvas::SetView(const TimelineView& view) {
    m_view = view;
    m_view.nPlotWidth = PlotWidth();
    update();
    emit viewChanged();
}

void CTimelineCanvas::ShowWholeRun() {
    m_bWhole = true;
    SetView(WholeRunView(m_model, PlotWidth()));
}

// Without a time the middle stays put: a start of 1000 and a span of 400 zoom about 1200.
void CTimelineCanvas::Zoom(double dFactor, std::optional<int64_t> aboutUs) {
    UserMoved();
    const int64_t nAbout = aboutUs ? *aboutUs : m_view.nStartUs + m_view.nSpanUs / 2;
    SetView(ZoomView(m_model, m_view, dFactor, nAbout));
}

// The shift is a share of the span, so a step looks the same at any zoom: 0.125 of a span of 8000
// moves the start by 1000.
void CTimelineCanvas::Pan(double dSpans) {
    UserMoved();
    TimelineView view = m_view;
    view.nStartUs += static_cast<int64_t>(std::llround(dSpans * double(view.nSpanUs)));
    SetView(view);
}

// A time on either border counts as visible and changes nothing. Otherwise following stops too, or
// the next events would pull the view away. With a span of 1000, time 5000 gives a start of 4500.
void CTimelineCanvas::ShowTime(int64_t nTimeUs) {
    if (nTimeUs >= m_view.nStartUs && nTimeUs <= m_view.nStartUs + m_view.nSpanUs) return;
    UserMoved();
    TimelineView view = m_view;
    view.nStartUs = nTimeUs - view.nSpanUs / 2;
    SetView(view);
}

void CTimelineCanvas::UserMoved() {
    m_bWhole = false;
    SetFollow(false);
}

// Returns early when nothing changes, so UserMoved can call it for each pan without repeating the
// signal. Switching on moves the view before followChanged goes out.
void CTimelineCanvas::SetFollow(bool bFollow) {
    if (bFollow == m_bFollow) return;
    m_bFollow = bFollow;
    if (m_bFollow) FollowEnd();
    emit followChanged(m_bFollow);
}

void CTimelineCanvas::FollowEnd() {
    if (m_bWhole || m_view.nSpanUs >= m_model.EndUs() - m_model.BeginUs()) {
        SetView(WholeRunView(m_model, PlotWidth()));
        return;
    }
    TimelineView view = m_view;
    // A twentieth of the span stays free after the end: an end of 5000 and a span of 1000 show
    // 4050 to 5050.
    view.nStartUs = m_model.EndUs() - view.nSpanUs + view.nSpanUs / 20;
    SetView(view);
}

void CTimelineCanvas::ModelChanged() {
    // A replaced model may have fewer events, and paintEvent and StepEdge index them by the
    // selection, so an index past the end becomes -1.
    if (m_nSelected >= static_cast<int>(m_model.Events().size())) m_nSelected = -1;
    if (m_nHovered >= static_cast<int>(m_model.Events().size())) m_nHovered = -1;
    if (m_bFollow || m_bWhole)
        FollowEnd();
    else
        update();
}

void CTimelineCanvas::Select(int nEvent) {
    m_nSelected = nEvent;
    update();
}

// The snap distance is in pixels of the current scene, so zooming in makes it a shorter time.
// Setting one cursor makes the other the next one, so repeated right clicks alternate between A
// and B.
void CTimelineCanvas::SetMark(int n, int64_t nTimeUs, bool bSnap) {
    const TimelineScene scene = Scene();
    const std::optional<int64_t> snapped =
        bSnap ? SnapTimelineTime(m_model, scene, scene.XOf(nTimeUs), kSnapPx) : std::nullopt;
    m_marks[n] = snapped ? *snapped : nTimeUs;
    m_nNextMark = 1 - n;
    update();
    emit cursorChanged();
}

// A is tested first and wins where both are within reach.
int CTimelineCanvas::CursorAt(double x) const {
    const TimelineScene scene = Scene();
    for (int n = 0; n < 2; ++n)
        if (m_marks[n] && std::abs(scene.XOf(*m_marks[n]) - x) <= kGrabPx) return n;
    return -1;
}

void CTimelineCanvas::SetLane(int nRow) {
    // The keys may ask for a row before the first or after the last, and the clamp keeps the lane
    // where it is then.
    m_nLane = std::clamp(nRow, 0, kTimelineRowCount - 1);
    update();
}

// The indices must ascend together with their events' times, because PaintHighlights does a binary
// search on them.
void CTimelineCanvas::SetHighlights(std::vector<uint32_t> events) {
    m_highlights = std::move(events);
    update();
}

// A small triangle under the axis for each event found, one a pixel at most.
void CTimelineCanvas::PaintHighlights(QPainter& painter, const TimelineScene& scene) {
    const auto& events = m_model.Events();
    const int64_t nEnd = m_view.nStartUs + m_view.nSpanUs;
    // Finds the first highlight at or after the view's start. An index past the events counts as
    // not before it, so the search doesn't read outside them, and the loop below stops at such an
    // index.
    auto it = std::lower_bound(
        m_highlights.begin(), m_highlights.end(), m_view.nStartUs,
        [&](uint32_t n, int64_t t) { return n < events.size() && events[n].nTimeUs < t; });
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(QString::fromLatin1(tlgeo::kBreakColor)));
    int nLastX = -1;
    for (; it != m_highlights.end() && *it < events.size() && events[*it].nTimeUs <= nEnd; ++it) {
        const int x = static_cast<int>(scene.XOf(events[*it].nTimeUs));
        if (x == nLastX) continue;
        nLastX = x;
        const QPointF triangle[] = {QPointF(x - 4, tlgeo::kAxisHeight - 8),
                                    QPointF(x + 4, tlgeo::kAxisHeight - 8),
                                    QPointF(x, tlgeo::kAxisHeight - 1)};
        painter.drawPolygon(triangle, 3);
    }
    painter.setBrush(Qt::NoBrush);
}

bool CTimelineCanvas::StepEdge(bool bForward) {
    const auto& events = m_model.Events();
    // Without a selection the step starts one unit outside the view, so an edge exactly on the
    // border still lies ahead.
    const int64_t nFrom = m_nSelected >= 0 ? events[static_cast<size_t>(m_nSelected)].nTimeUs
                          : bForward       ? m_view.nStartUs - 1
                                           : m_view.nStartUs + m_view.nSpanUs + 1;
    const int nEvent = StepTimelineEdge(m_model, m_nLane, nFrom, bForward);
    if (nEvent < 0) return false;
    Select(nEvent);
    ShowTime(events[static_cast<size_t>(nEvent)].nTimeUs);
    emit eventChosen(nEvent);
    return true;
}

void CTimelineCanvas::paintEvent(QPaintEvent*) {
    const TimelineScene scene = Scene();
    QPainter painter(this);
    painter.fillRect(rect(), Qt::white);
    PaintTimeline(painter, m_model, scene);
    // PaintTimeline restores the painter, its clip included, so a new clip is needed to keep the
    // selection and the highlights out of the name column.
    painter.setClipRect(QRect(tlgeo::kNameWidth, 0, PlotWidth(), height()));
    if (m_nSelected >= 0) {
        const double x = scene.XOf(m_model.Events()[static_cast<size_t>(m_nSelected)].nTimeUs);
        painter.setPen(QPen(QColor(QString::fromLatin1(tlgeo::kCursorColor)), 2));
        painter.drawLine(QPointF(x, tlgeo::kAxisHeight), QPointF(x, tlgeo::kHeight));
    }
    PaintHighlights(painter, scene);
    PaintCursors(painter, scene);
}

// The lane the edge keys step in, cursors A and B with their letters, the
// mouse's cursor and the box being dragged.
void CTimelineCanvas::PaintCursors(QPainter& painter, const TimelineScene& scene) {
    // The lane's bar stands at the left of the name column, which the caller's clip cuts off.
    painter.setClipping(false);
    painter.setPen(QPen(QColor(QString::fromLatin1(tlgeo::kCursorColor)), 2));
    painter.drawLine(QPointF(1, tlgeo::RowTop(m_nLane) + 2),
                     QPointF(1, tlgeo::RowTop(m_nLane) + tlgeo::kRowHeight - 2));
    painter.setClipRect(QRect(tlgeo::kNameWidth, 0, PlotWidth(), height()));
    const QColor color(QString::fromLatin1(tlgeo::kCursorColor));
    for (int n = 0; n < 2; ++n) {
        if (!m_marks[n]) continue;
        const double x = scene.XOf(*m_marks[n]);
        painter.setPen(QPen(color, 1, Qt::DashLine));
        painter.drawLine(QPointF(x, tlgeo::kAxisHeight - 14), QPointF(x, height()));
        painter.setPen(color);
        painter.drawText(QPointF(x + 3, tlgeo::kAxisHeight - 2), QString(QChar(u'A' + n)));
    }
    if (m_bBoxing) {
        QColor fill = color;
        fill.setAlphaF(0.15f);
        painter.fillRect(QRectF(QPointF(std::min(m_pressAt.x(), m_nBoxTo), tlgeo::kAxisHeight),
                                QPointF(std::max(m_pressAt.x(), m_nBoxTo), height())),
                         fill);
    }
    if (m_cursorUs) {
        painter.setPen(QPen(Qt::darkGray, 1, Qt::DotLine));
        const double x = scene.XOf(*m_cursorUs);
        painter.drawLine(QPointF(x, tlgeo::kAxisHeight), QPointF(x, height()));
    }
}

void CTimelineCanvas::wheelEvent(QWheelEvent* e) {
    const QPoint delta = e->angleDelta();
    if ((e->modifiers() & Qt::ShiftModifier) || std::abs(delta.x()) > std::abs(delta.y())) {
        // With Shift the turn may still come in y, so y serves when x is zero. 120 is one notch,
        // and finer devices send parts of it.
        const int nSteps = delta.x() ? delta.x() : delta.y();
        Pan(-nSteps / 120.0 * kKeyPan);
    } else if (delta.y() != 0) {
        // A notch forward multiplies the span by 0.8, a notch back by 1.25 and half a notch by
        // about 0.89, so small steps add up to the same zoom.
        Zoom(std::pow(kWheelZoom, delta.y() / 120.0), Scene().TimeAt(e->position().x()));
    }
    e->accept();
}

void CTimelineCanvas::keyPressEvent(QKeyEvent* e) {
    // Ctrl is handled first, because the same arrows pan and zoom without it.
    if (e->modifiers() & Qt::ControlModifier) {
        switch (e->key()) {
            case Qt::Key_Right:
            case Qt::Key_Left:
                StepEdge(e->key() == Qt::Key_Right);
                e->accept();
                return;
            case Qt::Key_Up:
            case Qt::Key_Down:
                SetLane(m_nLane + (e->key() == Qt::Key_Down ? 1 : -1));
                e->accept();
                return;
            default:
                QWidget::keyPressEvent(e);
                return;
        }
    }
    switch (e->key()) {
        case Qt::Key_Plus:
        case Qt::Key_Equal:
        case Qt::Key_Up:
            // With the mouse off the plot m_cursorUs is empty and the zoom goes about the middle;
            // the keys M, A and B then do nothing.
            Zoom(0.5, m_cursorUs);
            break;
        case Qt::Key_Minus:
        case Qt::Key_Down:
            Zoom(2.0, m_cursorUs);
            break;
        case Qt::Key_Left:
            Pan(-kKeyPan);
            break;
        case Qt::Key_Right:
            Pan(kKeyPan);
            break;
        case Qt::Key_Home:
            ShowWholeRun();
            break;
        case Qt::Key_End:
            SetFollow(true);
            break;
        case Qt::Key_M:
            if (m_cursorUs) SetMark(m_nNextMark, *m_cursorUs);
            break;
        case Qt::Key_A:
        case Qt::Key_B:
            if (m_cursorUs) SetMark(e->key() == Qt::Key_A ? 0 : 1, *m_cursorUs);
            break;
        default:
            QWidget::keyPressEvent(e);
            return;
    }
    e->accept();
}

void CTimelineCanvas::mousePressEvent(QMouseEvent* e) {
    setFocus();
    const double x = e->position().x();
    if (e->button() == Qt::RightButton) {
        if (x >= tlgeo::kNameWidth) SetMark(m_nNextMark, Scene().TimeAt(x));
        return;
    }
    if (e->button() != Qt::LeftButton) return;
    // Only the state at the press is kept here; the moves and the release decide between a click
    // and a pan.
    m_pressAt = e->position().toPoint();
    m_pressView = m_view;
    m_bDragging = false;
    m_nDraggedCursor = CursorAt(x);
    // A cursor within reach wins over the box, so the two are not active together.
    m_bBoxing = m_nDraggedCursor < 0 && (e->modifiers() & Qt::ShiftModifier);
    m_nBoxTo = m_pressAt.x();
    // A click on a lane's name makes it the lane the edge keys step in.
    if (x < tlgeo::kNameWidth && e->position().y() >= tlgeo::kAxisHeight)
        SetLane(static_cast<int>((e->position().y() - tlgeo::kAxisHeight) / tlgeo::kRowHeight));
}

void CTimelineCanvas::mouseMoveEvent(QMouseEvent* e) {
    const TimelineScene scene = Scene();
    const double x = e->position().x();
    if (x >= tlgeo::kNameWidth)
        m_cursorUs = scene.TimeAt(x);
    else
        m_cursorUs.reset();
    m_nHovered = HitTimelineEvent(m_model, scene, x, e->position().y());
    const bool bNearCursor = m_nDraggedCursor >= 0 || CursorAt(x) >= 0;
    setCursor(bNearCursor ? Qt::SizeHorCursor : Qt::ArrowCursor);
    if (e->buttons() & Qt::LeftButton) {
        const int dx = e->position().toPoint().x() - m_pressAt.x();
        if (m_nDraggedCursor >= 0) {
            SetMark(m_nDraggedCursor, scene.TimeAt(std::max<double>(x, tlgeo::kNameWidth)));
            m_nNextMark = 1 - m_nDraggedCursor;
        } else if (m_bBoxing) {
            m_nBoxTo = std::clamp(e->position().toPoint().x(), tlgeo::kNameWidth, width());
        } else if (m_bDragging || std::abs(dx) >= kDragPx) {
            // Following stops once, at the first move past the threshold. After that m_bDragging
            // keeps the pan going even when the mouse comes back near the press.
            if (!m_bDragging) UserMoved();
            m_bDragging = true;
            TimelineView view = m_pressView;
            // Counted from the view at the press, so rounding doesn't pile up over the moves. With
            // a span of 8000 on 800 pixels, 100 pixels to the right start the view 1000 earlier.
            view.nStartUs -= static_cast<int64_t>(dx * double(view.nSpanUs) / PlotWidth());
            SetView(view);
        }
    }
    update();
    emit cursorChanged();
}

void CTimelineCanvas::mouseReleaseEvent(QMouseEvent* e) {
    if (e->button() != Qt::LeftButton) return;
    if (m_bBoxing) {
        m_bBoxing = false;
        const int x0 = std::min(m_pressAt.x(), m_nBoxTo), x1 = std::max(m_pressAt.x(), m_nBoxTo);
        // A narrower box does nothing, and doesn't select an event either.
        if (x1 - x0 >= kDragPx) {
            const TimelineScene scene = Scene();
            UserMoved();
            // The box's times over the width, no narrower than the zoom allows.
            const int64_t nFrom = scene.TimeAt(x0), nTo = scene.TimeAt(x1);
            TimelineView view = m_view;
            view.nStartUs = nFrom;
            // Both sides of the box may give the same time when zoomed in far, and the span must
            // not become zero.
            view.nSpanUs = std::max<int64_t>(nTo - nFrom, 1);
            SetView(ZoomView(m_model, view, 1.0, nFrom));
        }
        update();
        return;
    }
    // A click on a lane's name only chose the lane.
    if (m_nDraggedCursor < 0 && !m_bDragging && m_pressAt.x() >= tlgeo::kNameWidth) {
        const int nEvent = HitTimelineEvent(m_model, Scene(), e->position().x(), e->position().y());
        // A click that hits no event clears the selection, but leaves the lane as it is and emits
        // no eventChosen.
        Select(nEvent);
        if (nEvent >= 0) {
            SetLane(static_cast<int>((e->position().y() - tlgeo::kAxisHeight) / tlgeo::kRowHeight));
            emit eventChosen(nEvent);
        }
    }
    m_nDraggedCursor = -1;
    m_bDragging = false;
}

void CTimelineCanvas::leaveEvent(QEvent*) {
    // Otherwise the keys would go on using the last time under the mouse after it has left.
    m_cursorUs.reset();
    m_nHovered = -1;
    update();
    emit cursorChanged();
}

// Unless the whole run is shown, the same time range is stretched or squeezed into the new width.
void CTimelineCanvas::resizeEvent(QResizeEvent*) {
    if (m_bWhole)
        m_view = WholeRunView(m_model, PlotWidth());
    else
        m_view.nPlotWidth = PlotWidth();
}

}  // namespace pelnor
