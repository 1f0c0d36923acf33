/*
 * Turns the argument vector into a CommandLine, or prints one reason on standard error and fails.
 * The kOptions table drives it: ParseCommandLine builds getopt's list from the table, and each
 * option found either selects a front end or stores its value through its apply function. Since
 * options may come before the one that selects the front end, whether they belong to it is checked
 * only after the last one, by CheckModeFits. CheckFiles then hands the remaining arguments to the
 * chosen front end and checks how many there are.
 */
#include "cli/CommandLine.h"

#include <getopt.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "capture/Capture.h"
#include "tap/TapFaults.h"

namespace pelnor {

// The limits, defaults and option names here are plain text, not taken from kOptions or the
// setters, so a change there has to be repeated here by hand.
const char kUsageText[] =
    "Usage:\n"
    "  pelnor [FILE]                       the desktop program\n"
    "  pelnor --check [OPTIONS] FILE...    compile only, no window\n"
    "  pelnor --run [OPTIONS] FILE...      run the sequences headless, one after another\n"
    "  pelnor --list-ports                 the serial devices present, one a line\n"
    "  pelnor --self-test DEVICE           check a port with a loopback plug on it\n"
    "  pelnor --timeline JOURNAL OUT.svg   the timeline of a session journal as SVG\n"
    "  pelnor --tap [OPTIONS] A B          stand between a program (A) and its equipment (B)\n"
    "  pelnor --export JOURNAL OUT         a session journal as a capture: OUT.pcapng,\n"
    "                                      OUT.pcap (Wireshark) or OUT.vcd (logic analyser)\n"
    "  pelnor --make-sequence JOURNAL OUT.seq\n"
    "                                      a sequence that answers as the far end of the\n"
    "                                      journal did, on PORT(1)\n"
    "  pelnor --lsp                        the language server for editors, on stdio\n"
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
    "                        replay:JOURNAL[?speed=N] (the far end of a recorded run);\n"
    "                        port settings may follow: DEVICE?latency=driver (keep the\n"
    "                        adapter's latency timer), rs485-delay-before=MS,\n"
    "                        rs485-delay-after=MS, rs485-rts=high|low, rs485-rx=0|1\n"
    "  --save PREFIX         write PREFIX.snd, PREFIX.rcv and PREFIX.log at the end\n"
    "                        (PREFIX-NAME.snd ... for each FILE when there are several)\n"
    "  --answer yes|no       the answer to every MBOX_YN( (default no)\n"
    "  --limit SECONDS       stop each run after that long\n"
    "  --reconnect SECONDS   a port whose device goes away (unplugged, hung up) is a\n"
    "                        line error, then waited for up to SECONDS and opened\n"
    "                        again with the same settings; after that, a port failure\n"
    "  --junit FILE          write a JUnit XML report, one test case per sequence\n"
    "  --record FILE         write every event on the port to the session journal FILE\n"
    "                        (STEM-NAME.EXT for each FILE when there are several)\n"
    "  --trace               write each statement to standard error as it runs:\n"
    "                        TRACE MICROSECONDS LINE: TEXT (time since the run began)\n"
    "  --timeline OUT.svg    write the timeline of the run (data and control lines on\n"
    "                        one time axis) to OUT.svg (OUT-NAME.svg for each FILE\n"
    "                        when there are several)\n"
    "  --export OUT          write the run as a capture, the format by OUT's extension\n"
    "                        (.pcapng, .pcap, .vcd; OUT-NAME.EXT for each FILE when\n"
    "                        there are several)\n"
    "  --                    end of the options: what follows are file names\n"
    "\n"
    "Options of --tap (A: the program under test's side, usually pty:PATH; B: the\n"
    "equipment's, any DEVICE of --port; --record, --save, --limit, --junit,\n"
    "--timeline and --export as for --run):\n"
    "  --fault RULE          put a fault on the line, repeatable; RULE is\n"
    "                        DIR:KIND[@N|%P][:VALUE], DIR a>b or b>a, KIND drop, dup,\n"
    "                        flip[:BIT], delay:MS[+JITTER], split, break[:MS], hold:MS;\n"
    "                        @N the N-th byte of that direction, %P each byte with P\n"
    "                        percent (drop, dup, flip, break and hold need one)\n"
    "  --seed N              draw the faults' chances from N (the journal names the seed)\n"
    "The tap ends with 0 at --limit and at SIGINT, SIGTERM or SIGHUP, with 4 when a\n"
    "side fails (the side and the reason on standard error).\n"
    "\n"
    "Options of --timeline and of --run --timeline:\n"
    "  --width PIXELS        the width of the timeline's plot (default 1600)\n"
    "\n"
    "Options of --lsp (the Language Server Protocol on standard input and output):\n"
    "  --stdio               accepted for editors that pass it; stdio is the only way\n"
    "\n"
    "Files: what is read (sequences, journals, the profile, a file statement's file)\n"
    "must be a regular file: a FIFO, a device or a directory is refused at once,\n"
    "naming it; a sequence is read up to 64 MB, a journal up to 1024 MB. An output\n"
    "follows a symbolic link only when the link is yours or root's (in a sticky\n"
    "folder such as /tmp: yours or the folder owner's) and leads to a file of yours;\n"
    "it never replaces another user's file in a sticky folder nor writes to a FIFO,\n"
    "a device or a directory, except /dev/null, and /dev/stdout or - for standard\n"
    "output, named as they are. Whole files (--save, --junit, --timeline) are\n"
    "written to a temporary file that then takes the name.\n"
    "\n"
    "Exit status of --run: 0 END or end of text, 1 compile error, 2 usage or file\n"
    "error (also output that cannot be written), 3 stopped by --limit, 4 fatal run\n"
    "error or port failure (also a journal that fails during the run), 128+N\n"
    "stopped by signal N: 130 Ctrl+C (SIGINT), 143 SIGTERM, 129 SIGHUP, 131\n"
    "SIGQUIT and so on for every signal that would end the program (the run stops\n"
    "as Stop does, and the --save files are still written). With several files the\n"
    "status is the highest of theirs, and a signal ends the whole series.\n"
    "Exit status of --check: 0 compiled, 1 compile error, 2 usage or file error;\n"
    "with several files the highest of theirs.\n"
    "Exit status of --timeline: 0 written, 2 usage error, a journal that cannot be\n"
    "read or a picture that cannot be written.\n";

namespace {

// One bit per front end, so that an option can belong to several: --width has kForRun |
// kForTimeline | kForTap = 2 + 4 + 8 = 14.
constexpr unsigned kForCheck = 1, kForRun = 2, kForTimeline = 4, kForTap = 8, kForExport = 16,
                   kForMakeSequence = 32, kForLsp = 64;  // OptionSpec::modes

// One option: its name, whether it takes a value, the front ends it belongs
// to (0 for the options that choose the front end), and what it sets.
struct OptionSpec {
    // Without the leading dashes, as getopt_long wants it; messages put them back.
    const char* name;
    // One of getopt's no_argument and required_argument, copied as it is into the option list.
    int hasArg;
    unsigned modes;
    // For an option with modes 0, the front end it chooses. For the others it is the one named
    // when the option is refused, even if several would take it: a misplaced --width is said to
    // belong to --timeline.
    CliMode selects;
    // Stores the value; false with the reason in *pWhy when it is refused.
    bool (*apply)(CommandLine&, const char* value, std::string* pWhy);
};

// Also a marker: ParseCommandLine compares apply with this function to tell a plain front end
// switch from an option that stores something. A switch given another function would take the path
// of --self-test.
bool NoValue(CommandLine&, const char*, std::string*) {
    return true;
}

bool SetDump(CommandLine& c, const char*, std::string*) {
    c.check.bDump = true;
    return true;
}

// The comma expression in the last branch stores the reason and yields false; the other setters
// refuse in the same way. The reason is worded to follow the option's name, as in "option --format
// takes message or gcc, not 'xml'".
bool SetFormat(CommandLine& c, const char* v, std::string* pWhy) {
    if (std::strcmp(v, "gcc") == 0)
        c.check.format = CheckFormat::Gcc;
    else if (std::strcmp(v, "message") == 0)
        c.check.format = CheckFormat::Message;
    else
        return *pWhy = "takes message or gcc", false;
    return true;
}

// Adds to a list, so --port may be repeated; a setter that assigns keeps the last value given. The
// text is stored unparsed, so a malformed N=DEVICE is not refused here.
bool AddPort(CommandLine& c, const char* v, std::string*) {
    c.run.portOverrides.emplace_back(v);
    return true;
}

// An empty value, as in --save=, counts as a value for getopt, so it has to be refused here.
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
    // Both fields are set because the front end may not be known yet: in --timeline X --run the
    // value comes before the option that gives it its meaning. The mode settled on later decides
    // which of the two counts.
    c.run.timelinePath = c.timeline.journalPath = v;
    return true;
}

// --export VALUE: with --run the capture to write, alone the journal to read.
bool SetExport(CommandLine& c, const char* v, std::string* pWhy) {
    if (*v == '\0') return *pWhy = "takes a file name", false;
    // Stored twice for the same reason as in SetTimeline. CheckFiles looks at exportPath for --run
    // and --tap, and at outPath when a journal is converted.
    c.run.exportPath = c.conversion.journalPath = v;
    return true;
}

// Shares journalPath with --export, which works because ParseCommandLine and CheckModeFits never
// let the two through together.
bool SetMakeSequence(CommandLine& c, const char* v, std::string* pWhy) {
    if (*v == '\0') return *pWhy = "takes the journal's file name", false;
    c.conversion.journalPath = v;
    return true;
}

// The whole text must be a number: "1600px" stops at the p and is refused, and an empty value
// leaves pEnd at v. The upper limit also keeps the cast to int from losing anything.
bool SetWidth(CommandLine& c, const char* v, std::string* pWhy) {
    char* pEnd = nullptr;
    // strtol sets errno on overflow but does not clear it on success, so an old error would
    // otherwise refuse a good number.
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
    // Written as !(d > 0) so that "nan", which strtod accepts, is refused along with zero and
    // negative numbers. isfinite turns away "inf" and values too large for a double, such as
    // 1e999.
    if (pEnd == v || *pEnd != '\0' || !(d > 0) || !std::isfinite(d))
        return *pWhy = "takes a positive number of seconds", false;
    c.run.dLimitSeconds = d;
    return true;
}

// The rule is parsed only to refuse a bad one at once, with the parser's own reason; what is kept
// is the text, in the order given.
bool AddFault(CommandLine& c, const char* v, std::string* pWhy) {
    TapFaultRule rule;
    if (!ParseTapFault(v, rule, *pWhy)) return false;
    c.tap.faults.emplace_back(v);
    return true;
}

bool SetSeed(CommandLine& c, const char* v, std::string* pWhy) {
    char* pEnd = nullptr;
    errno = 0;
    const unsigned long long n = std::strtoull(v, &pEnd, 10);
    // strtoull takes "-1" without an error and returns 18446744073709551615, hence the test for
    // the minus sign. A number too large for the type is caught by errno.
    if (pEnd == v || *pEnd != '\0' || errno || *v == '-')
        return *pWhy = "takes a whole number", false;
    c.tap.nSeed = n;
    // Tells a given seed apart from none, as 0 is a valid seed.
    c.tap.bSeedGiven = true;
    return true;
}

bool SetReconnect(CommandLine& c, const char* v, std::string* pWhy) {
    char* pEnd = nullptr;
    const double d = std::strtod(v, &pEnd);
    // The upper bound also refuses "inf", so no isfinite is needed as in SetLimit; "nan" fails the
    // first comparison.
    if (pEnd == v || *pEnd != '\0' || !(d > 0) || d > 86400)
        return *pWhy = "takes a number of seconds above 0, at most 86400", false;
    c.run.dReconnectSeconds = d;
    return true;
}

bool SetSelfTest(CommandLine& c, const char* v, std::string* pWhy) {
    if (*v == '\0') return *pWhy = "takes a device", false;
    c.selfTest.device = v;
    return true;
}

// A new option is one line here (and its field in CommandLine).
const OptionSpec kOptions[] = {
    {"help", no_argument, 0, CliMode::Help, NoValue},
    {"version", no_argument, 0, CliMode::Version, NoValue},
    {"check", no_argument, 0, CliMode::Check, NoValue},
    {"run", no_argument, 0, CliMode::Run, NoValue},
    {"list-ports", no_argument, 0, CliMode::ListPorts, NoValue},
    {"tap", no_argument, 0, CliMode::Tap, NoValue},
    {"fault", required_argument, kForTap, CliMode::Tap, AddFault},
    {"seed", required_argument, kForTap, CliMode::Tap, SetSeed},
    {"self-test", required_argument, 0, CliMode::SelfTest, SetSelfTest},
    {"dump", no_argument, kForCheck, CliMode::Check, SetDump},
    {"format", required_argument, kForCheck, CliMode::Check, SetFormat},
    {"port", required_argument, kForRun, CliMode::Run, AddPort},
    {"save", required_argument, kForRun | kForTap, CliMode::Run, SetSave},
    {"answer", required_argument, kForRun, CliMode::Run, SetAnswer},
    {"limit", required_argument, kForRun | kForTap, CliMode::Run, SetLimit},
    {"reconnect", required_argument, kForRun, CliMode::Run, SetReconnect},
    {"junit", required_argument, kForRun | kForTap, CliMode::Run, SetJunit},
    {"record", required_argument, kForRun | kForTap, CliMode::Run, SetRecord},
    {"trace", no_argument, kForRun, CliMode::Run, SetTrace},
    {"timeline", required_argument, kForRun | kForTimeline | kForTap, CliMode::Timeline,
     SetTimeline},
    {"width", required_argument, kForRun | kForTimeline | kForTap, CliMode::Timeline, SetWidth},
    {"export", required_argument, kForRun | kForTap | kForExport, CliMode::Export, SetExport},
    {"make-sequence", required_argument, kForMakeSequence, CliMode::MakeSequence, SetMakeSequence},
    // The language server.
    {"lsp", no_argument, 0, CliMode::Lsp, NoValue},
    {"stdio", no_argument, kForLsp, CliMode::Lsp, NoValue},
};
// Also fixes the codes given to getopt: option i has the code 256 + i, and RefuseGetoptError and
// ParseCommandLine subtract 256 to find the row again.
constexpr int kOptionCount = sizeof kOptions / sizeof kOptions[0];

// The result is always false, so that a check can print its reason and fail in one return
// statement.
bool Refuse(const std::string& what) {
    std::fprintf(stderr, "pelnor: %s\n(see pelnor --help)\n", what.c_str());
    return false;
}

// The empty name covers Desktop, Help and Version, which no option with a nonzero modes selects,
// so CheckModeFits does not meet it.
const char* ModeName(CliMode mode) {
    switch (mode) {
        case CliMode::Check:
            return "--check";
        case CliMode::Run:
            return "--run";
        case CliMode::ListPorts:
            return "--list-ports";
        case CliMode::SelfTest:
            return "--self-test";
        case CliMode::Timeline:
            return "--timeline";
        case CliMode::Tap:
            return "--tap";
        case CliMode::Export:
            return "--export";
        case CliMode::MakeSequence:
            return "--make-sequence";
        case CliMode::Lsp:
            return "--lsp";
        default:
            return "";
    }
}

// Why getopt_long refused an option. It sets optopt to the code of a long
// option that lacks or must not have a value, to the letter of a short one,
// and to 0 for a long option it does not know (argv[optind - 1]).
bool RefuseGetoptError(int code, int nNext, char** argv) {
    std::string name;
    // Long options have codes from 256 up, above any character, so the value alone tells them from
    // a short option's letter. The code ':' means a missing value; otherwise a value was given to
    // an option that takes none, as in --dump=1.
    if (optopt >= 256) {
        name = std::string("--") + kOptions[optopt - 256].name;
        return Refuse("option " + name + (code == ':' ? " needs a value" : " takes no value"));
    }
    if (optopt != 0) {
        name = std::string("-") + static_cast<char>(optopt);
        return Refuse(code == ':' ? "option " + name + " needs a value" : "unknown option " + name);
    }
    // getopt_long has already stepped past the argument it refused, so it is the one before nNext.
    // A value after = is cut off, as only the name is compared with the table.
    std::string arg = argv[nNext - 1];
    if (const size_t eq = arg.find('='); eq != std::string::npos) arg.resize(eq);
    std::string candidates;
    // getopt_long accepts an abbreviation that fits one option, but reports an ambiguous one just
    // like an unknown one, so the candidates are searched for again here: --re fits --reconnect
    // and --record. The length test keeps a bare --, left over from --=x, from matching the whole
    // table.
    for (const OptionSpec& o : kOptions)
        if (arg.size() > 2 && std::string("--").append(o.name).starts_with(arg))
            candidates += std::string(candidates.empty() ? "" : ", ") + "--" + o.name;
    if (!candidates.empty()) return Refuse("ambiguous option " + arg + " (" + candidates + ")");
    return Refuse("unknown option " + arg);
}

bool CheckModeFits(const CommandLine& c, const std::vector<const OptionSpec*>& used) {
    for (const OptionSpec* o : used) {
        // These choose the front end themselves, and conflicts between them were refused during
        // parsing; of them only --self-test gets into the list.
        if (o->modes == 0) continue;
        // The desktop program, --list-ports and --self-test have no bit, so each option bound to a
        // mode is refused with them: --trace without --run ends in "option --trace belongs to
        // --run".
        const unsigned bit = c.mode == CliMode::Check          ? kForCheck
                             : c.mode == CliMode::Run          ? kForRun
                             : c.mode == CliMode::Timeline     ? kForTimeline
                             : c.mode == CliMode::Tap          ? kForTap
                             : c.mode == CliMode::Export       ? kForExport
                             : c.mode == CliMode::MakeSequence ? kForMakeSequence
                             : c.mode == CliMode::Lsp          ? kForLsp
                                                               : 0u;
        if ((o->modes & bit) == 0)
            return Refuse(std::string("option --") + o->name + " belongs to " +
                          ModeName(o->selects));
    }
    return true;
}

// Only whether the extension is known matters here; the format found is dropped. Checking it now
// refuses a bad name before a run or a tap starts.
bool KnownCaptureName(const std::string& path) {
    CaptureFormat format;
    if (CaptureFormatOf(path, format)) return true;
    return Refuse("--export: " + path +
                  ": unknown capture format (known: " + KnownCaptureExtensions() + ")");
}

// By now files holds only what getopt did not take as an option or a value. In --timeline JOURNAL
// OUT.svg the journal went to SetTimeline, so one name is left, the output; with --run the option
// took the output and the names left are sequences.
bool CheckFiles(CommandLine& c, std::vector<std::string>& files) {
    switch (c.mode) {
        case CliMode::Check:
            if (files.empty()) return Refuse("--check needs a sequence file");
            // The dumped records carry line numbers but no file name, so those of two files could
            // not be told apart.
            if (c.check.bDump && files.size() > 1) return Refuse("--dump takes one file only");
            c.check.files = std::move(files);
            return true;
        case CliMode::Run:
            if (files.empty()) return Refuse("--run needs a sequence file");
            if (!c.run.exportPath.empty() && !KnownCaptureName(c.run.exportPath)) return false;
            c.run.files = std::move(files);
            return true;
        case CliMode::Export:
            if (files.size() != 1)
                return Refuse("--export JOURNAL takes one file to write, the capture");
            c.conversion.outPath = files.front();
            return KnownCaptureName(c.conversion.outPath);
        case CliMode::MakeSequence:
            if (files.size() != 1)
                return Refuse("--make-sequence JOURNAL takes one file to write, the sequence");
            c.conversion.outPath = files.front();
            return true;
        case CliMode::ListPorts:
            if (!files.empty()) return Refuse("--list-ports takes no file: " + files.front());
            return true;
        case CliMode::SelfTest:
            if (!files.empty()) return Refuse("--self-test takes no file: " + files.front());
            return true;
        case CliMode::Timeline:
            if (files.size() != 1)
                return Refuse("--timeline JOURNAL takes one file to write, the SVG");
            c.timeline.outPath = files.front();
            return true;
        case CliMode::Tap:
            if (files.size() != 2)
                return Refuse(
                    "--tap takes two devices, A (the program's side) and B (the "
                    "equipment's)");
            c.tap.deviceA = files[0];
            c.tap.deviceB = files[1];
            // The tap has no export field of its own; it uses the one in c.run that SetExport
            // fills, and an empty path means no export was asked for.
            return c.run.exportPath.empty() || KnownCaptureName(c.run.exportPath);
        case CliMode::Lsp:
            if (!files.empty()) return Refuse("--lsp takes no file: " + files.front());
            return true;
        case CliMode::Desktop:
            // No file at all is accepted, and with several the message names the second, the first
            // one too many.
            if (files.size() > 1) return Refuse("the desktop program opens one file: " + files[1]);
            c.files = std::move(files);
            return true;
        default:
            // Help and Version would end up here, but ParseCommandLine returns for them before it
            // looks at the files.
            return true;
    }
}

}  // namespace

// Needs *pLine to come in with mode Desktop, as that value is taken to mean that no front end was
// chosen. After a refusal *pLine may be partly filled.
bool ParseCommandLine(int argc, char** argv, CommandLine* pLine) {
    CommandLine& c = *pLine;
    // One element more than the table, left all zero: getopt_long finds the end of the list by it.
    option longOptions[kOptionCount + 1] = {};
    for (int i = 0; i < kOptionCount; ++i)
        longOptions[i] = {kOptions[i].name, kOptions[i].hasArg, nullptr, 256 + i};
    optind = 0;  // also resets getopt's state for a second parse
    // Keeps getopt from printing its own messages, as RefuseGetoptError words them.
    opterr = 0;
    bool bHelp = false, bVersion = false;
    const OptionSpec* pModeOption = nullptr;
    std::vector<const OptionSpec*> used;
    int code;
    // The leading colon makes a missing value come back as ':' instead of '?', which
    // RefuseGetoptError needs to tell the two apart.
    while ((code = getopt_long(argc, argv, ":hV", longOptions, nullptr)) != -1) {
        if (code == '?' || code == ':') return RefuseGetoptError(code, optind, argv);
        // The short forms are tied to the first two rows of kOptions, so help and version must
        // stay there, in that order. Any other code is 256 plus the row.
        const OptionSpec* o = code == 'h'   ? &kOptions[0]
                              : code == 'V' ? &kOptions[1]
                                            : &kOptions[code - 256];
        // A front end that takes a value (--self-test DEVICE) selects its mode too.
        if (o->apply != NoValue && o->modes == 0) {
            // Giving the same front end twice is accepted; only two different ones clash.
            if (pModeOption && pModeOption != o)
                return Refuse(std::string("--") + pModeOption->name + " and --" + o->name +
                              " do not go together");
            pModeOption = o;
            c.mode = o->selects;
        }
        if (o->apply == NoValue && o->modes == 0) {
            if (o->selects == CliMode::Help) {
                // Only noted, so parsing goes on and a bad option after --help is still refused.
                // Help and version do not clash with a front end either, and help wins when both
                // are given.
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
        // optarg is null for an option without a value, so the setters get an empty string and can
        // read v without a test.
        if (!o->apply(c, optarg ? optarg : "", &why)) {
            // A fault is refused with the part of it that is wrong.
            if (o->apply == AddFault)
                return Refuse(std::string("option --fault '") + optarg + "': " + why);
            return Refuse(std::string("option --") + o->name + " " + why + ", not '" +
                          (optarg ? optarg : "") + "'");
        }
        // Front end switches without a value never get here because of the continue above, while
        // --stdio does: it stores nothing but still has to be checked against the mode.
        used.push_back(o);
    }
    // Comes before the checks of modes and files, so --check --help works without a file name.
    if (bHelp || bVersion) {
        c.mode = bHelp ? CliMode::Help : CliMode::Version;
        return true;
    }
    // --timeline, --export and --make-sequence without a front end of their
    // own convert a journal.
    if (c.mode == CliMode::Desktop)
        for (const OptionSpec* o : used)
            if (o->apply == SetTimeline || o->apply == SetExport || o->apply == SetMakeSequence) {
                // The first of these options sets the mode and a later one must agree with it:
                // --timeline J --export OUT stops at --export, as the mode is Timeline by then.
                // With --run or --tap the loop is not entered, and the values stay output names.
                if (c.mode != CliMode::Desktop && c.mode != o->selects)
                    return Refuse(std::string(ModeName(c.mode)) + " and --" + o->name +
                                  " do not go together");
                c.mode = o->selects;
            }
    // getopt_long moves the arguments that are not options to the end of argv, so names written
    // between options are collected here too, as are those after --.
    std::vector<std::string> files(argv + optind, argv + argc);
    // The modes are checked first, so --check --trace without a file complains about --trace, not
    // about the missing name.
    return CheckModeFits(c, used) && CheckFiles(c, files);
}

}  // namespace pelnor
