// pelnor --timeline: the picture of a session journal as SVG, without a display.
#pragma once

#include <string>
#include <vector>

namespace pelnor {

struct JournalEvent;

constexpr int kTimelineDefaultWidth = 1600;  // pixels of the plot

// Writes the whole run of the events to outPath: true, or false with the
// message (naming the file) printed under the command's name.
bool WriteRunTimeline(const std::vector<JournalEvent>& events, const std::string& outPath,
                      int nPlotWidth, const char* pCommand);
// --width PIXELS: false unless a whole number from 100 to 100000.
bool ParseTimelineWidth(const char* text, int& nWidth);
// pelnor --timeline JOURNAL OUT.svg [--width PIXELS]: the exit status.
int RunTimelineCommand(int argc, char** argv);

}  // namespace pelnor
