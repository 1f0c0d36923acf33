// pelnor --timeline: the picture of a session journal as SVG, without a display.
#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "cli/CommandLine.h"
#include "comm/Journal.h"

namespace pelnor {

class CPortMap;

// The timeline of a headless run (--run FILE --timeline OUT.svg): listens to
// the run's journal (or to one that only passes the events on), and writes
// the picture of the whole run after it.
class RunTimeline {
  public:
    void Listen(CPortMap& ports);
    // Stops listening and writes the SVG: false, with the message printed, when it cannot.
    bool Write(CPortMap& ports, const std::string& outPath, int nPlotWidth);
    // Stops listening and writes the run as a capture (--run --export), likewise.
    bool WriteCapture(CPortMap& ports, const std::string& outPath);

  private:
    void StopListening(CPortMap& ports);

    std::mutex m_mutex;
    std::vector<JournalEvent> m_events;
};

// Writes the whole run of the events to outPath: true, or false with the
// message (naming the file) printed under the command's name.
bool WriteRunTimeline(const std::vector<JournalEvent>& events, const std::string& outPath,
                      int nPlotWidth, const char* pCommand);
// pelnor --timeline JOURNAL OUT.svg [--width PIXELS]: the exit status.
int RunTimelineCommand(const TimelineOptions& options);

}  // namespace pelnor
