// Follows a journal as another process writes it: each read takes what has
// been added since, and hands on every line that is complete (ended by its
// line feed), keeping a last line that is not yet for the next read.
#pragma once

#include <functional>
#include <string>

#include "comm/Journal.h"

namespace pelnor {

class CJournalFollower {
  public:
    explicit CJournalFollower(std::string path) : m_sPath(std::move(path)) {}
    ~CJournalFollower();
    CJournalFollower(const CJournalFollower&) = delete;
    CJournalFollower& operator=(const CJournalFollower&) = delete;

    // Reads what is new and calls take with each complete event in it.
    // Returns 0 (also while the file is not there yet), or the errno of a
    // failed read, or EINVAL with sError naming the file and the line for a
    // line that is not an event; take's non-zero return stops and is returned.
    int ReadNew(const std::function<int(const JournalEvent&)>& take, std::string& sError);
    // Whether a last line without its line feed waits.
    bool HasPartialLine() const { return !m_partial.empty(); }

  private:
    std::string m_sPath;
    int m_fd = -1;
    std::string m_partial;
    int m_nLine = 0;
    JournalEvent m_event;
};

}  // namespace pelnor
