#include "cli/TimelineCommand.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "comm/Journal.h"
#include "timeline/TimelineSvg.h"

namespace pelnor {

namespace {

constexpr int kExitUsage = 2;
constexpr int kExitWrite = 4;
constexpr int kMaxWidth = 100000;

int UsageError(const char* what, const char* arg) {
    std::fprintf(stderr, "pelnor --timeline: %s%s%s\n(see pelnor --help)\n", what, arg ? " " : "",
                 arg ? arg : "");
    return kExitUsage;
}

}  // namespace

bool WriteRunTimeline(const std::vector<JournalEvent>& events, const std::string& outPath,
                      int nPlotWidth, const char* pCommand) {
    CTimelineModel model;
    model.AppendAll(events);
    const TimelineScene scene = LayoutTimeline(model, WholeRunView(model, nPlotWidth));
    if (const int err = WriteTimelineSvg(outPath, model, scene)) {
        std::fprintf(stderr, "%s: cannot write the timeline %s: %s\n", pCommand, outPath.c_str(),
                     std::strerror(err));
        return false;
    }
    return true;
}

// Width parsing shared by both forms: a whole number of pixels, 100 or more.
bool ParseTimelineWidth(const char* text, int& nWidth) {
    char* pEnd = nullptr;
    errno = 0;
    const long n = std::strtol(text, &pEnd, 10);
    if (pEnd == text || *pEnd != '\0' || errno || n < 100 || n > kMaxWidth) return false;
    nWidth = static_cast<int>(n);
    return true;
}

int RunTimelineCommand(int argc, char** argv) {
    std::vector<std::string> files;
    int nWidth = kTimelineDefaultWidth;
    for (int i = 2; i < argc; ++i) {
        const char* a = argv[i];
        if (std::strcmp(a, "--width") == 0) {
            if (i + 1 >= argc) return UsageError("missing value of", a);
            if (!ParseTimelineWidth(argv[++i], nWidth))
                return UsageError("--width takes a number of pixels from 100 to 100000, not",
                                  argv[i]);
        } else if (a[0] == '-' && a[1] == '-') {
            return UsageError("unknown option", a);
        } else {
            files.emplace_back(a);
        }
    }
    if (files.size() != 2) return UsageError("takes a journal and the SVG file to write", nullptr);
    std::vector<JournalEvent> events;
    std::string error;
    if (ReadJournal(files[0], events, error) != 0) {
        std::fprintf(stderr, "pelnor --timeline: %s\n", error.c_str());
        return kExitUsage;
    }
    return WriteRunTimeline(events, files[1], nWidth, "pelnor --timeline") ? 0 : kExitWrite;
}

}  // namespace pelnor
