// Reading a journal file: one regular file, at most kMaxJournalBytes, parsed
// a line at a time so that memory does not grow with it (see Journal.h).
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "comm/Journal.h"
#include "util/SafeRead.h"

namespace pelnor {

namespace {

// One line of a journal file to visit: 0, the visitor's non-zero, or EINVAL
// with sError set when the line is not an event.
int TakeJournalLine(std::string_view line, int nLine, const std::string& path, JournalEvent& event,
                    const std::function<int(const JournalEvent&)>& visit, std::string& sError,
                    JournalReadError& where) {
    if (line.empty() || line == "\r") return 0;
    std::string sWhy;
    if (!ParseJournalLine(line, event, sWhy, where.fault)) {
        sError = path + ":" + std::to_string(nLine) + ": " + sWhy;
        where.nLine = nLine;
        return EINVAL;
    }
    event.nLine = nLine;
    return visit(event);
}

}  // namespace

int ForEachJournalEvent(const std::string& path,
                        const std::function<int(const JournalEvent&)>& visit, std::string& sError) {
    JournalReadError where;
    return ForEachJournalEvent(path, visit, sError, where);
}

int ForEachJournalEvent(const std::string& path,
                        const std::function<int(const JournalEvent&)>& visit, std::string& sError,
                        JournalReadError& where) {
    where = {};
    std::string sWhy;
    const int fd = OpenRegularForRead(path, &sWhy);
    if (fd < 0) {
        const int nErrno = errno;
        sError = path + ": " + sWhy;
        where.nErrno = nErrno;
        return nErrno;
    }
    // Read in chunks and parsed line by line, so that only one line is held.
    std::string text;
    JournalEvent event;  // reused, so that its buffers are too
    size_t nTotal = 0;
    if (struct stat st{};
        ::fstat(fd, &st) == 0 && static_cast<uint64_t>(st.st_size) > kMaxJournalBytes) {
        ::close(fd);
        sError = path + ": " + TooLargeText(kMaxJournalBytes);
        return EFBIG;
    }
    int nLine = 0, nResult = 0;
    char chunk[1 << 16];
    for (;;) {
        const ssize_t got = ReadSome(fd, chunk, sizeof chunk);
        if (got < 0) {
            nResult = errno;
            sError = path + ": " + std::strerror(nResult);
            break;
        }
        nTotal += static_cast<size_t>(got);
        if (nTotal > kMaxJournalBytes) {
            nResult = EFBIG;
            sError = path + ": " + TooLargeText(kMaxJournalBytes);
            break;
        }
        text.append(chunk, static_cast<size_t>(got));
        size_t at = 0;
        for (size_t end; !nResult && (end = text.find('\n', at)) != std::string::npos;
             at = end + 1) {
            nResult = TakeJournalLine(std::string_view(text).substr(at, end - at), ++nLine, path,
                                      event, visit, sError, where);
        }
        if (nResult) break;
        text.erase(0, at);
        if (got == 0) break;
    }
    ::close(fd);
    if (nResult) return nResult;
    // A last line without its line feed was cut off by a kill in the middle of
    // a write (the writer ends every event with one): even when what is left
    // reads as an event, its data may be cut short, so it is left out.
    return nResult;
}

int ReadJournal(const std::string& path, std::vector<JournalEvent>& events, std::string& sError) {
    JournalReadError where;
    return ReadJournal(path, events, sError, where);
}

int ReadJournal(const std::string& path, std::vector<JournalEvent>& events, std::string& sError,
                JournalReadError& where) {
    events.clear();
    return ForEachJournalEvent(
        path,
        [&events](const JournalEvent& event) {
            events.push_back(event);
            return 0;
        },
        sError, where);
}

}  // namespace pelnor
