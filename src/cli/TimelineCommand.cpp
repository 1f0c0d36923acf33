/*
 * Draws the timeline of a run, either from events gathered while it goes on or from a journal read
 * back; both ways end in WriteRunTimeline. For a live run, Listen has to come before the events
 * that are wanted, and Write or WriteCapture after them. Those two take the listener off first and
 * can both be called, as the events are kept.
 */
#include "cli/TimelineCommand.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "capture/Capture.h"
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
    // Without a journal on the ports, a writer is attached that is not opened and only passes
    // events on. An existing one is shared and keeps its file.
    if (!journal) {
        journal = std::make_shared<CJournalWriter>();
        ports.SetJournal(journal);
    }
    // The listener captures this, so the object must stay in place until StopListening.
    journal->SetListener([this](const JournalEvent& event) {
        std::lock_guard lock(m_mutex);
        m_events.push_back(event);
    });
}

void RunTimeline::StopListening(CPortMap& ports) {
    if (const std::shared_ptr<CJournalWriter> journal = ports.Journal()) {
        journal->SetListener({});
        // An unopened writer is the kind Listen attaches for itself; an open one has a file to
        // finish and stays for FinishRunJournal.
        if (!journal->IsOpen()) ports.SetJournal(nullptr);
    }
}

bool RunTimeline::Write(CPortMap& ports, const std::string& outPath, int nPlotWidth) {
    StopListening(ports);
    std::lock_guard lock(m_mutex);
    return WriteRunTimeline(m_events, outPath, nPlotWidth, "pelnor --run");
}

bool RunTimeline::WriteCapture(CPortMap& ports, const std::string& outPath) {
    StopListening(ports);
    std::lock_guard lock(m_mutex);
    std::string sError;
    // Qualified, because the member of the same name hides the free function.
    if (pelnor::WriteCapture(m_events, outPath, sError) == 0) return true;
    std::fprintf(stderr, "pelnor --run: cannot write the capture %s\n", sError.c_str());
    return false;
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
