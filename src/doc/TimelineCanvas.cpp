#include "doc/TimelineCanvas.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>
#include <cmath>

#include "doc/TimelinePaint.h"

namespace pelnor {

namespace {

constexpr double kWheelZoom = 0.8;  // a notch of the wheel
constexpr double kKeyPan = 0.125;   // of the span, an arrow key
constexpr int kDragPx = 3;          // a press that moves less is a click

}  // namespace

CTimelineCanvas::CTimelineCanvas(const CTimelineModel& model, QWidget* parent)
    : QWidget(parent), m_model(model) {
    setFocusPolicy(Qt::StrongFocus);
    setMouseTracking(true);
    setMinimumHeight(tlgeo::kHeight);
    setMinimumWidth(tlgeo::kNameWidth + 200);
    setAttribute(Qt::WA_OpaquePaintEvent);
    m_view = WholeRunView(m_model, PlotWidth());
}

int CTimelineCanvas::PlotWidth() const {
    return std::max(width() - tlgeo::kNameWidth, 1);
}

TimelineScene CTimelineCanvas::Scene() const {
    TimelineView view = m_view;
    view.nPlotWidth = PlotWidth();
    return LayoutTimeline(m_model, view);
}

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

void CTimelineCanvas::Zoom(double dFactor, std::optional<int64_t> aboutUs) {
    UserMoved();
    const int64_t nAbout = aboutUs ? *aboutUs : m_view.nStartUs + m_view.nSpanUs / 2;
    SetView(ZoomView(m_model, m_view, dFactor, nAbout));
}

void CTimelineCanvas::Pan(double dSpans) {
    UserMoved();
    TimelineView view = m_view;
    view.nStartUs += static_cast<int64_t>(std::llround(dSpans * double(view.nSpanUs)));
    SetView(view);
}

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
    view.nStartUs = m_model.EndUs() - view.nSpanUs + view.nSpanUs / 20;
    SetView(view);
}

void CTimelineCanvas::ModelChanged() {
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

void CTimelineCanvas::SetMark(int64_t nTimeUs) {
    m_marks[m_nNextMark] = nTimeUs;
    m_nNextMark = 1 - m_nNextMark;
    update();
    emit cursorChanged();
}

void CTimelineCanvas::paintEvent(QPaintEvent*) {
    const TimelineScene scene = Scene();
    QPainter painter(this);
    painter.fillRect(rect(), Qt::white);
    PaintTimeline(painter, m_model, scene);
    painter.setClipRect(QRect(tlgeo::kNameWidth, 0, PlotWidth(), height()));
    if (m_nSelected >= 0) {
        const double x = scene.XOf(m_model.Events()[static_cast<size_t>(m_nSelected)].nTimeUs);
        painter.setPen(QPen(QColor(QString::fromLatin1(tlgeo::kCursorColor)), 2));
        painter.drawLine(QPointF(x, tlgeo::kAxisHeight), QPointF(x, tlgeo::kHeight));
    }
    painter.setPen(QPen(QColor(QString::fromLatin1(tlgeo::kCursorColor)), 1, Qt::DashLine));
    for (const auto& mark : m_marks)
        if (mark)
            painter.drawLine(QPointF(scene.XOf(*mark), 0), QPointF(scene.XOf(*mark), height()));
    if (m_cursorUs) {
        painter.setPen(QPen(Qt::darkGray, 1, Qt::DotLine));
        const double x = scene.XOf(*m_cursorUs);
        painter.drawLine(QPointF(x, tlgeo::kAxisHeight), QPointF(x, height()));
    }
}

void CTimelineCanvas::wheelEvent(QWheelEvent* e) {
    const QPoint delta = e->angleDelta();
    if ((e->modifiers() & Qt::ShiftModifier) || std::abs(delta.x()) > std::abs(delta.y())) {
        const int nSteps = delta.x() ? delta.x() : delta.y();
        Pan(-nSteps / 120.0 * kKeyPan);
    } else if (delta.y() != 0) {
        Zoom(std::pow(kWheelZoom, delta.y() / 120.0), Scene().TimeAt(e->position().x()));
    }
    e->accept();
}

void CTimelineCanvas::keyPressEvent(QKeyEvent* e) {
    switch (e->key()) {
        case Qt::Key_Plus:
        case Qt::Key_Equal:
        case Qt::Key_Up:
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
            if (m_cursorUs) SetMark(*m_cursorUs);
            break;
        default:
            QWidget::keyPressEvent(e);
            return;
    }
    e->accept();
}

void CTimelineCanvas::mousePressEvent(QMouseEvent* e) {
    setFocus();
    if (e->button() == Qt::RightButton) {
        SetMark(Scene().TimeAt(e->position().x()));
        return;
    }
    if (e->button() != Qt::LeftButton) return;
    m_pressAt = e->position().toPoint();
    m_pressView = m_view;
    m_bDragging = false;
}

void CTimelineCanvas::mouseMoveEvent(QMouseEvent* e) {
    const TimelineScene scene = Scene();
    if (e->position().x() >= tlgeo::kNameWidth)
        m_cursorUs = scene.TimeAt(e->position().x());
    else
        m_cursorUs.reset();
    m_nHovered = HitTimelineEvent(m_model, scene, e->position().x(), e->position().y());
    if (e->buttons() & Qt::LeftButton) {
        const int dx = e->position().toPoint().x() - m_pressAt.x();
        if (m_bDragging || std::abs(dx) >= kDragPx) {
            if (!m_bDragging) UserMoved();
            m_bDragging = true;
            TimelineView view = m_pressView;
            view.nStartUs -= static_cast<int64_t>(dx * double(view.nSpanUs) / PlotWidth());
            SetView(view);
        }
    }
    update();
    emit cursorChanged();
}

void CTimelineCanvas::mouseReleaseEvent(QMouseEvent* e) {
    if (e->button() != Qt::LeftButton) return;
    if (!m_bDragging) {
        const int nEvent = HitTimelineEvent(m_model, Scene(), e->position().x(), e->position().y());
        Select(nEvent);
        if (nEvent >= 0) emit eventChosen(nEvent);
    }
    m_bDragging = false;
}

void CTimelineCanvas::leaveEvent(QEvent*) {
    m_cursorUs.reset();
    m_nHovered = -1;
    update();
    emit cursorChanged();
}

void CTimelineCanvas::resizeEvent(QResizeEvent*) {
    if (m_bWhole)
        m_view = WholeRunView(m_model, PlotWidth());
    else
        m_view.nPlotWidth = PlotWidth();
}

}  // namespace pelnor
