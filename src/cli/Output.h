// Standard output of the front ends. A reader that went away (a closed pipe)
// ends the output quietly and the work goes on; any other write error (a
// full disk) is reported once on standard error and makes the exit status
// non-zero. SIGPIPE must be ignored for the closed pipe to be seen here.
#pragma once

#include <string_view>

namespace pelnor {

// From now on, standard output is written in large blocks by a thread of its
// own (the headless runner's dump output); FlushOut writes what is buffered.
void UseBlockOutput();
// Writes bytes to standard output unless the output has ended.
void WriteOut(std::string_view bytes);
// Writes prefix, text and a line feed.
void WriteOutLine(std::string_view prefix, std::string_view text);
// Writes what standard output has buffered (the runner's is block-buffered);
// returns once it is written.
void FlushOut();
// Flushes standard output; false (after a message on standard error) when
// output was lost for a reason other than a closed pipe.
bool FinishOutput();

}  // namespace pelnor
