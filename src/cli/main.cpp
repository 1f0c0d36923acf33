// pelnor: the compile check, the headless runner and the port listing run
// here, on Qt Core alone; the desktop program is a binary of its own
// (pelnor-desktop), started in this process's place.
#include <unistd.h>

#include <climits>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "cli/CommandLine.h"
#include "cli/Commands.h"
#include "cli/Output.h"

#ifndef PELNOR_DESKTOP_RELATIVE_DIR
#define PELNOR_DESKTOP_RELATIVE_DIR "../libexec/pelnor"
#endif

namespace {

constexpr int kExitCannotStart = 127;

// The folder this program was started from, with a trailing '/'.
std::string OwnFolder() {
    char path[PATH_MAX];
    const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0) return "./";
    std::string self(path, static_cast<size_t>(n));
    return self.substr(0, self.rfind('/') + 1);
}

// The desktop program: next to this one in the build tree, else where the
// installation puts it.
std::string DesktopProgram() {
    const std::string folder = OwnFolder();
    const std::string beside = folder + "pelnor-desktop";
    if (access(beside.c_str(), X_OK) == 0) return beside;
    return folder + PELNOR_DESKTOP_RELATIVE_DIR "/pelnor-desktop";
}

int StartDesktop(char* argv0, const std::vector<std::string>& files) {
    const std::string program = DesktopProgram();
    std::vector<char*> args{argv0};
    for (const std::string& f : files) args.push_back(const_cast<char*>(f.c_str()));
    args.push_back(nullptr);
    execv(program.c_str(), args.data());
    std::fprintf(stderr, "pelnor: cannot start the desktop program %s: %s\n", program.c_str(),
                 std::strerror(errno));
    return kExitCannotStart;
}

int PrintText(const std::string& text) {
    pelnor::WriteOut(text);
    return pelnor::FinishOutput() ? 0 : pelnor::kExitUsageError;
}

}  // namespace

int main(int argc, char** argv) {
    pelnor::CommandLine line;
    if (!pelnor::ParseCommandLine(argc, argv, &line)) return pelnor::kExitUsageError;
    if (line.mode == pelnor::CliMode::Desktop) return StartDesktop(argv[0], line.files);

    // A reader that goes away ends the output, not the program (see Output.h).
    std::signal(SIGPIPE, SIG_IGN);
    switch (line.mode) {
    case pelnor::CliMode::Help: return PrintText(pelnor::kUsageText);
    case pelnor::CliMode::Version: return PrintText("pelnor " PELNOR_VERSION "\n");
    case pelnor::CliMode::Check: return pelnor::RunCheckCommand(line.check);
    case pelnor::CliMode::Run: return pelnor::RunHeadless(line.run, argv[0]);
    case pelnor::CliMode::ListPorts: return pelnor::RunListPorts();
    case pelnor::CliMode::Desktop: break;
    }
    return pelnor::kExitUsageError;
}
