// The timeline as an SVG picture: the same scene the window paints.
#pragma once

#include <string>

#include "timeline/TimelineLayout.h"

namespace pelnor {

// The whole SVG document (UTF-8). Each burst, edge, mark and gap carries
// data-us, its time in microseconds since the epoch, and a title with its
// details, so that a reader can find every event again.
std::string TimelineSvg(const CTimelineModel& model, const TimelineScene& scene);
// Writes it to path whole (util/SafeFile): 0 or an errno value.
int WriteTimelineSvg(const std::string& path, const CTimelineModel& model,
                     const TimelineScene& scene);

}  // namespace pelnor
