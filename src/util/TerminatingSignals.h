// The signals that end a run as SIGTERM does: every signal whose default
// action ends the process and that can be caught, but for
// - SIGPIPE, which the programs ignore (a reader that goes away ends an output only),
// - SIGXFSZ, which they ignore too, so that a write past the file-size limit
//   fails with EFBIG and is reported as that output's failure,
// - the faults raised by the program's own instructions (SIGSEGV, SIGBUS,
//   SIGFPE, SIGILL, SIGTRAP, SIGSYS, SIGABRT), after which nothing can be
//   trusted to run; they keep their default action.
#pragma once

#include <csignal>
#include <vector>

namespace pelnor {

inline std::vector<int> TerminatingSignals() {
    std::vector<int> list = {SIGHUP,    SIGINT,  SIGQUIT,   SIGUSR1, SIGUSR2, SIGALRM, SIGTERM,
                                SIGSTKFLT, SIGXCPU, SIGVTALRM, SIGPROF, SIGIO,   SIGPWR};
    for (int n = SIGRTMIN; n <= SIGRTMAX; ++n) list.push_back(n);
    return list;
}

}  // namespace pelnor
