// Lets a test set up the engine's run state directly (the engine only shows it
// read-only through State()).
#pragma once

#include "exec/SeqEngine.h"

namespace pelnor {

struct EngineProbe {
    static RunState& State(CSeqEngine& engine) { return engine; }
};

}  // namespace pelnor
