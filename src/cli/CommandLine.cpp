#include "cli/CommandLine.h"

#include <getopt.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace pelnor {

const char kUsageText[] =
    "Usage:\n"
    "  pelnor [FILE]                       the desktop program\n"
    "  pelnor --check [OPTIONS] FILE...    compile only, no window\n"
    "  pelnor --run [OPTIONS] FILE...      run the sequences headless, one after another\n"
    "  pelnor --list-ports                 the serial devices present, one a line\n"
    "  pelnor --timeline JOURNAL OUT.svg   the timeline of a session journal as SVG\n"
    "  pelnor --help | --version           this text, or the version\n"
    "\n"
    "Options:\n"
    "  -h, --help            show this text and exit\n"
    "  -V, --version         show the version and exit\n"
    "\n"
    "Options of --check:\n"
    "  --dump                also print the compiled records and then their\n"
    "                        constants, C LINE ARG HEX (one FILE only)\n"
    "  --format=FORMAT       how errors are written: message (the message box text,\n"
    "                        the default) or gcc (FILE:LINE: error: MESSAGE)\n"
    "\n"
    "Options of --run:\n"
    "  --port N=DEVICE       COM N stands for DEVICE in this run; DEVICE is a tty path,\n"
    "                        loop (built-in loopback), tcp://HOST:PORT,\n"
    "                        rfc2217://HOST:PORT, usb:VID:PID[:SERIAL], pty:PATH (the\n"
    "                        far end of a pseudo terminal PATH links to) or\n"
    "                        replay:JOURNAL[?speed=N] (the far end of a recorded run)\n"
    "  --save PREFIX         write PREFIX.snd, PREFIX.rcv and PREFIX.log at the end\n"
    "                        (PREFIX-NAME.snd ... for each FILE when there are several)\n"
    "  --answer yes|no       the answer to every MBOX_YN( (default no)\n"
    "  --limit SECONDS       stop each run after that long\n"
    "  --junit FILE          write a JUnit XML report, one test case per sequence\n"
    "  --record FILE         write every event on the port to the session journal FILE\n"
    "                        (FILE-NAME for each FILE when there are several)\n"
    "  --trace               write each statement to standard error as it runs:\n"
    "                        TRACE MICROSECONDS LINE: TEXT (time since the run began)\n"
    "  --timeline OUT.svg    write the timeline of the run (data and control lines on\n"
    "                        one time axis) to OUT.svg (OUT-NAME.svg for each FILE\n"
    "                        when there are several)\n"
    "  --                    end of the options: what follows are file names\n"
    "\n"
    "Options of --timeline and of --run --timeline:\n"
    "  --width PIXELS        the width of the timeline's plot (default 1600)\n"
    "\n"
    "Exit status of --run: 0 END or end of text, 1 compile error, 2 usage or file\n"
    "error (also output that cannot be written), 3 stopped by --limit, 4 fatal run\n"
    "error or port failure, 128+N stopped by signal N: 130 Ctrl+C (SIGINT), 143\n"
    "SIGTERM, 129 SIGHUP (the run stops as Stop does, and the --save files are still\n"
    "written). With several files the status is the highest of theirs, and a signal\n"
    "ends the whole series.\n"
    "Exit status of --check: 0 compiled, 1 compile error, 2 usage or file error;\n"
    "with several files the highest of theirs.\n";

namespace {

constexpr unsigned kForCheck = 1, kForRun = 2, kForTimeline = 4;  // OptionSpec::modes

// One option: its name, whether it takes a value, the front ends it belongs
// to (0 for the options that choose the front end), and what it sets.
struct OptionSpec {
    const char* name;
    int hasArg;
    unsigned modes;
    CliMode selects;
    // Stores the value; false with the reason in *pWhy when it is refused.
    bool (*apply)(CommandLine&, const char* value, std::string* pWhy);
};

bool NoValue(CommandLine&, const char*, std::string*) {
    return true;
}

bool SetDump(CommandLine& c, const char*, std::string*) {
    c.check.bDump = true;
    return true;
}

bool SetFormat(CommandLine& c, const char* v, std::string* pWhy) {
    if (std::strcmp(v, "gcc") == 0)
        c.check.format = CheckFormat::Gcc;
    else if (std::strcmp(v, "message") == 0)
        c.check.format = CheckFormat::Message;
    else
        return *pWhy = "takes message or gcc", false;
    return true;
}

bool AddPort(CommandLine& c, const char* v, std::string*) {
    c.run.portOverrides.emplace_back(v);
    return true;
}

bool SetSave(CommandLine& c, const char* v, std::string* pWhy) {
    if (*v == '\0') return *pWhy = "takes a file name prefix", false;
    c.run.savePrefix = v;
    return true;
}

bool SetJunit(CommandLine& c, const char* v, std::string* pWhy) {
    if (*v == '\0') return *pWhy = "takes a file name", false;
    c.run.junitPath = v;
    return true;
}

bool SetRecord(CommandLine& c, const char* v, std::string* pWhy) {
    if (*v == '\0') return *pWhy = "takes a file name", false;
    c.run.journalPath = v;
    return true;
}

bool SetTrace(CommandLine& c, const char*, std::string*) {
    c.run.bTrace = true;
    return true;
}

// --timeline VALUE: with --run the SVG to write, alone the journal to read.
bool SetTimeline(CommandLine& c, const char* v, std::string* pWhy) {
    if (*v == '\0') return *pWhy = "takes a file name", false;
    c.run.timelinePath = c.timeline.journalPath = v;
    return true;
}

bool SetWidth(CommandLine& c, const char* v, std::string* pWhy) {
    char* pEnd = nullptr;
    errno = 0;
    const long n = std::strtol(v, &pEnd, 10);
    if (pEnd == v || *pEnd != '\0' || errno || n < 100 || n > 100000)
        return *pWhy = "takes a number of pixels from 100 to 100000", false;
    c.run.nTimelineWidth = c.timeline.nWidth = static_cast<int>(n);
    return true;
}

bool SetAnswer(CommandLine& c, const char* v, std::string* pWhy) {
    if (std::strcmp(v, "yes") == 0)
        c.run.bAnswerYes = true;
    else if (std::strcmp(v, "no") == 0)
        c.run.bAnswerYes = false;
    else
        return *pWhy = "takes yes or no", false;
    return true;
}

bool SetLimit(CommandLine& c, const char* v, std::string* pWhy) {
    char* pEnd = nullptr;
    const double d = std::strtod(v, &pEnd);
    if (pEnd == v || *pEnd != '\0' || !(d > 0) || !std::isfinite(d))
        return *pWhy = "takes a positive number of seconds", false;
    c.run.dLimitSeconds = d;
    return true;
}

// A new option is one line here (and its field in CommandLine).
const OptionSpec kOptions[] = {
    {"help", no_argument, 0, CliMode::Help, NoValue},
    {"version", no_argument, 0, CliMode::Version, NoValue},
    {"check", no_argument, 0, CliMode::Check, NoValue},
    {"run", no_argument, 0, CliMode::Run, NoValue},
    {"list-ports", no_argument, 0, CliMode::ListPorts, NoValue},
    {"dump", no_argument, kForCheck, CliMode::Check, SetDump},
    {"format", required_argument, kForCheck, CliMode::Check, SetFormat},
    {"port", required_argument, kForRun, CliMode::Run, AddPort},
    {"save", required_argument, kForRun, CliMode::Run, SetSave},
    {"answer", required_argument, kForRun, CliMode::Run, SetAnswer},
    {"limit", required_argument, kForRun, CliMode::Run, SetLimit},
    {"junit", required_argument, kForRun, CliMode::Run, SetJunit},
    {"record", required_argument, kForRun, CliMode::Run, SetRecord},
    {"trace", no_argument, kForRun, CliMode::Run, SetTrace},
    {"timeline", required_argument, kForRun | kForTimeline, CliMode::Timeline, SetTimeline},
    {"width", required_argument, kForRun | kForTimeline, CliMode::Timeline, SetWidth},
};
constexpr int kOptionCount = sizeof kOptions / sizeof kOptions[0];

bool Refuse(const std::string& what) {
    std::fprintf(stderr, "pelnor: %s\n(see pelnor --help)\n", what.c_str());
    return false;
}

const char* ModeName(CliMode mode) {
    switch (mode) {
        case CliMode::Check:
            return "--check";
        case CliMode::Run:
            return "--run";
        case CliMode::ListPorts:
            return "--list-ports";
        case CliMode::Timeline:
            return "--timeline";
        default:
            return "";
    }
}

// Why getopt_long refused an option. It sets optopt to the code of a long
// option that lacks or must not have a value, to the letter of a short one,
// and to 0 for a long option it does not know (argv[optind - 1]).
bool RefuseGetoptError(int code, int nNext, char** argv) {
    std::string name;
    if (optopt >= 256) {
        name = std::string("--") + kOptions[optopt - 256].name;
        return Refuse("option " + name + (code == ':' ? " needs a value" : " takes no value"));
    }
    if (optopt != 0) {
        name = std::string("-") + static_cast<char>(optopt);
        return Refuse(code == ':' ? "option " + name + " needs a value" : "unknown option " + name);
    }
    std::string arg = argv[nNext - 1];
    if (const size_t eq = arg.find('='); eq != std::string::npos) arg.resize(eq);
    std::string candidates;
    for (const OptionSpec& o : kOptions)
        if (arg.size() > 2 && std::string("--").append(o.name).starts_with(arg))
            candidates += std::string(candidates.empty() ? "" : ", ") + "--" + o.name;
    if (!candidates.empty()) return Refuse("ambiguous option " + arg + " (" + candidates + ")");
    return Refuse("unknown option " + arg);
}

bool CheckModeFits(const CommandLine& c, const std::vector<const OptionSpec*>& used) {
    for (const OptionSpec* o : used) {
        if (o->modes == 0) continue;
        const unsigned bit = c.mode == CliMode::Check      ? kForCheck
                             : c.mode == CliMode::Run      ? kForRun
                             : c.mode == CliMode::Timeline ? kForTimeline
                                                           : 0u;
        if ((o->modes & bit) == 0)
            return Refuse(std::string("option --") + o->name + " belongs to " +
                          ModeName(o->selects));
    }
    return true;
}

bool CheckFiles(CommandLine& c, std::vector<std::string>& files) {
    switch (c.mode) {
        case CliMode::Check:
            if (files.empty()) return Refuse("--check needs a sequence file");
            if (c.check.bDump && files.size() > 1) return Refuse("--dump takes one file only");
            c.check.files = std::move(files);
            return true;
        case CliMode::Run:
            if (files.empty()) return Refuse("--run needs a sequence file");
            c.run.files = std::move(files);
            return true;
        case CliMode::ListPorts:
            if (!files.empty()) return Refuse("--list-ports takes no file: " + files.front());
            return true;
        case CliMode::Timeline:
            if (files.size() != 1)
                return Refuse("--timeline JOURNAL takes one file to write, the SVG");
            c.timeline.outPath = files.front();
            return true;
        case CliMode::Desktop:
            if (files.size() > 1) return Refuse("the desktop program opens one file: " + files[1]);
            c.files = std::move(files);
            return true;
        default:
            return true;
    }
}

}  // namespace

bool ParseCommandLine(int argc, char** argv, CommandLine* pLine) {
    CommandLine& c = *pLine;
    option longOptions[kOptionCount + 1] = {};
    for (int i = 0; i < kOptionCount; ++i)
        longOptions[i] = {kOptions[i].name, kOptions[i].hasArg, nullptr, 256 + i};
    optind = 0;  // also resets getopt's state for a second parse
    opterr = 0;
    bool bHelp = false, bVersion = false;
    const OptionSpec* pModeOption = nullptr;
    std::vector<const OptionSpec*> used;
    int code;
    while ((code = getopt_long(argc, argv, ":hV", longOptions, nullptr)) != -1) {
        if (code == '?' || code == ':') return RefuseGetoptError(code, optind, argv);
        const OptionSpec* o = code == 'h'   ? &kOptions[0]
                              : code == 'V' ? &kOptions[1]
                                            : &kOptions[code - 256];
        if (o->apply == NoValue && o->modes == 0) {
            if (o->selects == CliMode::Help) {
                bHelp = true;
            } else if (o->selects == CliMode::Version) {
                bVersion = true;
            } else if (pModeOption && pModeOption != o) {
                return Refuse(std::string("--") + pModeOption->name + " and --" + o->name +
                              " do not go together");
            } else {
                pModeOption = o;
                c.mode = o->selects;
            }
            continue;
        }
        std::string why;
        if (!o->apply(c, optarg ? optarg : "", &why))
            return Refuse(std::string("option --") + o->name + " " + why + ", not '" +
                          (optarg ? optarg : "") + "'");
        used.push_back(o);
    }
    if (bHelp || bVersion) {
        c.mode = bHelp ? CliMode::Help : CliMode::Version;
        return true;
    }
    // --timeline without a front end of its own draws a journal.
    if (c.mode == CliMode::Desktop)
        for (const OptionSpec* o : used)
            if (o->apply == SetTimeline) c.mode = CliMode::Timeline;
    std::vector<std::string> files(argv + optind, argv + argc);
    return CheckModeFits(c, used) && CheckFiles(c, files);
}

}  // namespace pelnor
