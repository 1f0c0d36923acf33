/*
 * Tails a growing text file: new bytes are appended to a buffer, cut at line feeds, parsed and
 * passed to the caller's callback. The open descriptor keeps the read position between calls, and
 * the buffer and line count carry over with it. Reaching the end of the file is a normal return.
 */
#include "extcap/JournalFollower.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace pelnor {

CJournalFollower::~CJournalFollower() {
    if (m_fd >= 0) ::close(m_fd);
}

int CJournalFollower::ReadNew(const std::function<int(const JournalEvent&)>& take,
                              std::string& sError) {
    if (m_fd < 0) {
        m_fd = ::open(m_sPath.c_str(), O_RDONLY | O_CLOEXEC);
        if (m_fd < 0) {
            if (errno == ENOENT) return 0;  // not written yet
            sError = m_sPath + ": " + std::strerror(errno);
            return errno;
        }
    }
    char buf[64 * 1024];
    for (;;) {
        const ssize_t n = ::read(m_fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            sError = m_sPath + ": " + std::strerror(errno);
            return errno;
        }
        if (n == 0) return 0;
        m_partial.append(buf, static_cast<size_t>(n));
        size_t start = 0, end;
        std::string sWhy;
        while ((end = m_partial.find('\n', start)) != std::string::npos) {
            const std::string_view line(m_partial.data() + start, end - start);
            start = end + 1;
            // Counted before blank lines are skipped, so the number matches the file.
            ++m_nLine;
            if (line.empty() || line == "\r") continue;
            if (!ParseJournalLine(line, m_event, sWhy)) {
                sError = m_sPath + ":" + std::to_string(m_nLine) + ": " + sWhy;
                return EINVAL;
            }
            m_event.nLine = m_nLine;
            if (const int stop = take(m_event)) {
                // Drops the lines up to and including this one, so the next call goes on behind
                // it.
                m_partial.erase(0, start);
                return stop;
            }
        }
        m_partial.erase(0, start);
    }
}

}  // namespace pelnor
