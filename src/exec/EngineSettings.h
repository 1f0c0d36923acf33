// What the host decides about how the engine runs: the run-related settings of
// the system environment and the automatic run and end.
#pragma once

namespace pelnor {

struct EngineSettings {
    bool bComp = false;    // show the compile-progress window
    bool bLine = true;     // select the whole running line (else caret only)
    bool bRunLine = true;  // scroll the running line into view
    bool operator==(const EngineSettings&) const = default;
};

// Automatic run after start-up and automatic end after END. Anything but a run
// that reaches END cancels both.
enum class AutoEndState {
    Off,         // the program stays open after a run
    Armed,       // END closes the program when the run stops
    EndReached,  // END ran: the stop that follows asks the host to close
};

struct AutoRunState {
    bool bAutoRun = false;  // run the sequence at once after start-up
    AutoEndState autoEnd = AutoEndState::Off;
    void Cancel() {
        bAutoRun = false;
        autoEnd = AutoEndState::Off;
    }
    // END ran: an armed automatic end closes the program at the stop that follows.
    void NoteEnd() {
        if (bAutoRun && autoEnd != AutoEndState::Off) autoEnd = AutoEndState::EndReached;
    }
    bool operator==(const AutoRunState&) const = default;
};

}  // namespace pelnor
