// Paints a timeline scene with QPainter: the window, its PNG export and the
// frame-time bench draw the same layout the SVG writer writes.
#pragma once

#include <QImage>
#include <QString>

#include "timeline/TimelineLayout.h"

class QPainter;

namespace pelnor {

void PaintTimeline(QPainter& painter, const CTimelineModel& model, const TimelineScene& scene);
// The scene as an image of its own size.
QImage TimelineImage(const CTimelineModel& model, const TimelineScene& scene);
// Writes the scene to path as SVG, or as PNG when the name ends in .png:
// empty, or why it could not be written.
QString ExportTimeline(const QString& path, const CTimelineModel& model,
                       const TimelineScene& scene);

}  // namespace pelnor
