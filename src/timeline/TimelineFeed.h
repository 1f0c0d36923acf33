// Journal events on their way from the port (any thread) to a timeline that
// takes them in on its own thread, in the order they were recorded.
#pragma once

#include <mutex>
#include <utility>
#include <vector>

#include "comm/Journal.h"

namespace pelnor {

class CTimelineFeed {
  public:
    void Push(JournalEvent event) {
        std::lock_guard lock(m_mutex);
        m_events.push_back(std::move(event));
    }
    // The events pushed since the last call.
    std::vector<JournalEvent> Take() {
        std::lock_guard lock(m_mutex);
        return std::exchange(m_events, {});
    }

  private:
    std::mutex m_mutex;
    std::vector<JournalEvent> m_events;
};

}  // namespace pelnor
