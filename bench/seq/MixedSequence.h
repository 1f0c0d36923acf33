// A long sequence that mixes statements of all ten families, for the benchmarks.
#pragma once

#include <string>

namespace pelnor::bench {

// nLines lines with CR LF breaks: 400 labels first, then statements of every
// family in turn, jumping to those labels. It compiles without error.
std::string MixedSequence(int nLines);

}  // namespace pelnor::bench
