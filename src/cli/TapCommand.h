// pelnor --tap A B: the tap on the command line. The data windows are written
// live to standard output (SND what A sent to B, RCV what B sent to A, LOG
// what happened), and --record, --save, --junit and --timeline as for --run.
#pragma once

#include "cli/CommandLine.h"

namespace pelnor {

// The exit status: 0 at the limit or a signal, 2 for a usage or file error,
// 4 when a side or the journal failed.
int RunTapCommand(const TapOptions& tap, const RunOptions& run);

}  // namespace pelnor
