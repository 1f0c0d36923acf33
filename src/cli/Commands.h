// The headless front ends of pelnor, chosen by main() from the command line.
#pragma once

#include "cli/CommandLine.h"

namespace pelnor {

// pelnor --check: compile only.
int RunCheckCommand(const CheckOptions& options);
// pelnor --run: run the sequences one after another without a window.
int RunHeadless(const RunOptions& options, char* argv0);
// pelnor --list-ports: the serial devices present.
int RunListPorts();
// pelnor --self-test DEVICE: the port checked through a loopback plug.
int RunSelfTestCommand(const SelfTestOptions& options);

}  // namespace pelnor
