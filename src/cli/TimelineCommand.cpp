#include "cli/TimelineCommand.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "comm/Journal.h"
#include "comm/PortMap.h"
#include "timeline/TimelineSvg.h"
#include "util/SafeFile.h"

namespace pelnor {

namespace {

constexpr int kExitUsage = 2;  // also an output that cannot be written
}  // namespace

bool WriteRunTimeline(const std::vector<JournalEvent>& events, const std::string& outPath,
                      int nPlotWidth, const char* pCommand) {
    CTimelineModel model;
    model.AppendAll(events);
    const TimelineScene scene = LayoutTimeline(model, WholeRunView(model, nPlotWidth));
    if (const int err = WriteTimelineSvg(outPath, model, scene)) {
        std::fprintf(stderr, "%s: cannot write the timeline %s: %s\n", pCommand, outPath.c_str(),
                     OutputErrorText(err, outPath).c_str());
        return false;
    }
    return true;
}

void RunTimeline::Listen(CPortMap& ports) {
    std::shared_ptr<CJournalWriter> journal = ports.Journal();
    if (!journal) {
        journal = std::make_shared<CJournalWriter>();
        ports.SetJournal(journal);
    }
    journal->SetListener([this](const JournalEvent& event) {
        std::lock_guard lock(m_mutex);
        m_events.push_back(event);
    });
}

bool RunTimeline::Write(CPortMap& ports, const std::string& outPath, int nPlotWidth) {
    if (const std::shared_ptr<CJournalWriter> journal = ports.Journal()) {
        journal->SetListener({});
        if (!journal->IsOpen()) ports.SetJournal(nullptr);
    }
    std::lock_guard lock(m_mutex);
    return WriteRunTimeline(m_events, outPath, nPlotWidth, "pelnor --run");
}

int RunTimelineCommand(const TimelineOptions& options) {
    std::vector<JournalEvent> events;
    std::string error;
    if (ReadJournal(options.journalPath, events, error) != 0) {
        std::fprintf(stderr, "pelnor --timeline: %s\n", error.c_str());
        return kExitUsage;
    }
    return WriteRunTimeline(events, options.outPath, options.nWidth, "pelnor --timeline")
               ? 0
               : kExitUsage;
}

}  // namespace pelnor
