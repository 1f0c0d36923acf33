// pelnor: the compile check, the port listing and the tap run here, without Qt, so
// that they start at once; the headless runner (pelnor-run, Qt Core) and the
// desktop program (pelnor-desktop, Qt Widgets) are binaries of their own,
// started in this process's place.
#include <unistd.h>

#include <climits>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "cli/CommandLine.h"
#include "cli/Commands.h"
#include "cli/ExportCommand.h"
#include "cli/Output.h"
#include "cli/TapCommand.h"
#include "cli/TimelineCommand.h"
#include "lsp/LanguageServer.h"

#ifndef PELNOR_HELPER_RELATIVE_DIR
#define PELNOR_HELPER_RELATIVE_DIR "../libexec/pelnor"
#endif
#ifndef PELNOR_HELP_RELATIVE_DIR
#define PELNOR_HELP_RELATIVE_DIR "../share/pelnor/help"
#endif

namespace {

constexpr int kExitCannotStart = 127;

// The folder this program was started from, with a trailing '/'; empty when
// it cannot be known (never the current folder, whose programs are not ours).
std::string OwnFolder() {
    char path[PATH_MAX];
    const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0 || path[0] != '/') return {};
    std::string self(path, static_cast<size_t>(n));
    return self.substr(0, self.rfind('/') + 1);
}

// A program of ours: next to this one in the build tree, else where the
// installation puts it; empty when this program's folder is unknown.
std::string HelperProgram(const char* name) {
    const std::string folder = OwnFolder();
    if (folder.empty()) return {};
    const std::string beside = folder + name;
    if (access(beside.c_str(), X_OK) == 0) return beside;
    return folder + PELNOR_HELPER_RELATIVE_DIR "/" + name;
}

int Start(const char* name, std::vector<char*> args) {
    const std::string program = HelperProgram(name);
    if (program.empty()) {
        std::fprintf(stderr, "pelnor: cannot start %s: the folder of pelnor is unknown\n", name);
        return kExitCannotStart;
    }
    args.push_back(nullptr);
    execv(program.c_str(), args.data());
    std::fprintf(stderr, "pelnor: cannot start %s: %s\n", program.c_str(), std::strerror(errno));
    return kExitCannotStart;
}

// The desktop program gets the file alone, its options already taken here.
int StartDesktop(char* argv0, const std::vector<std::string>& files) {
    std::vector<char*> args{argv0};
    for (const std::string& f : files) args.push_back(const_cast<char*>(f.c_str()));
    return Start("pelnor-desktop", std::move(args));
}

// The language server on standard input and output, with the help pages
// where the installation (or the build tree) keeps them beside bin.
int ServeLanguage() {
    pelnor::lsp::ServerOptions options;
    options.version = PELNOR_VERSION;
    const std::string folder = OwnFolder();
    if (!folder.empty()) options.helpFolders.push_back(folder + PELNOR_HELP_RELATIVE_DIR);
    return pelnor::lsp::RunLanguageServer(0, 1, options);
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
    std::signal(SIGXFSZ, SIG_IGN);  // a file past the size limit fails its write (EFBIG)
    switch (line.mode) {
        case pelnor::CliMode::Help:
            return PrintText(pelnor::kUsageText);
        case pelnor::CliMode::Version:
            return PrintText("pelnor " PELNOR_VERSION "\n");
        case pelnor::CliMode::Check:
            return pelnor::RunCheckCommand(line.check);
        case pelnor::CliMode::Run:
            return Start("pelnor-run", std::vector<char*>(argv, argv + argc));
        case pelnor::CliMode::ListPorts:
            return pelnor::RunListPorts();
        case pelnor::CliMode::SelfTest:
            return pelnor::RunSelfTestCommand(line.selfTest);
        case pelnor::CliMode::Timeline:
            return pelnor::RunTimelineCommand(line.timeline);
        case pelnor::CliMode::Tap:
            return pelnor::RunTapCommand(line.tap, line.run);
        case pelnor::CliMode::Export:
            return pelnor::RunExportCommand(line.conversion);
        case pelnor::CliMode::MakeSequence:
            return pelnor::RunMakeSequenceCommand(line.conversion);
        case pelnor::CliMode::Lsp:
            return ServeLanguage();
        case pelnor::CliMode::Desktop:
            break;
    }
    return pelnor::kExitUsageError;
}
