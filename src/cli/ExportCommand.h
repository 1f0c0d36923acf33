// pelnor --export JOURNAL OUT and pelnor --make-sequence JOURNAL OUT.seq: a
// session journal turned into a capture other tools read, or into a sequence
// that answers as the journal's far end did.
#pragma once

#include "cli/CommandLine.h"

namespace pelnor {

// The exit status: 0, 2 for a journal that cannot be read (the file and
// line named), 4 for an output that cannot be written.
int RunExportCommand(const JournalConversion& conversion);
int RunMakeSequenceCommand(const JournalConversion& conversion);

}  // namespace pelnor
