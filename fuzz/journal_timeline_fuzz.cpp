// Journal text of any kind: each line that parses as an event goes into the
// timeline model, which is laid out over the whole run and zoomed in, and
// written as SVG. Nothing may crash, hang or read out of bounds, whatever
// the times, kinds and data of the events.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "timeline/TimelineSvg.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace pelnor;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    CTimelineModel model;
    std::string sWhy;
    size_t at = 0;
    while (at <= text.size()) {
        size_t end = text.find('\n', at);
        if (end == std::string_view::npos) end = text.size();
        JournalEvent event;
        if (ParseJournalLine(text.substr(at, end - at), event, sWhy)) model.Append(event);
        at = end + 1;
    }
    const TimelineView whole = WholeRunView(model, 300);
    for (const TimelineView& view :
         {whole,
          ZoomView(model, whole, 0.001, model.BeginUs() + (model.EndUs() - model.BeginUs()) / 3)}) {
        const TimelineScene scene = LayoutTimeline(model, view);
        (void)TimelineSvg(model, scene);
        for (double x : {70.0, 150.0, 300.0})
            for (int row = 0; row < kTimelineRowCount; ++row)
                (void)DescribeTimelineEvent(
                    model, HitTimelineEvent(model, scene, x, tlgeo::RowTop(row) + 10));
    }
    return 0;
}
