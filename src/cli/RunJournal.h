// The journal of a headless run (--record FILE): opened before the run and
// attached to the port map, checked and closed after it.
#pragma once

#include <string>

namespace pelnor {

class CPortMap;

// Creates FILE and attaches it, its first event naming the sequence: "" or,
// when it cannot be created, the failure ("cannot write the journal FILE:
// REASON"), printed too.
std::string StartRunJournal(CPortMap& ports, const std::string& path,
                            const std::string& sequencePath);
// Closes the journal: false, with the message printed, when any of it could not be written.
bool FinishRunJournal(CPortMap& ports);

}  // namespace pelnor
