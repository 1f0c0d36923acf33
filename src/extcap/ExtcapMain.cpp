// pelnor-extcap: Pelnor's capture sources for Wireshark, by its extcap
// interface. Wireshark (and tshark -D) lists them; a capture writes pcapng of
// the serial capture link type to the FIFO Wireshark names, each port its
// own interface, packets as the events happen.
//   pelnor-tap      pelnor --tap A B between a program and its equipment
//   pelnor-run      pelnor --run SEQUENCE with COM1 on a device
//   pelnor-journal  a recorded session journal, as a file source
// The live sources run pelnor with --record into a private temporary folder
// and follow the journal as it grows (it is written through, line by line).
#include <fcntl.h>
#include <getopt.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "capture/CaptureEncoder.h"
#include "comm/Journal.h"
#include "extcap/JournalFollower.h"

#ifndef PELNOR_PREFIX_FROM_EXTCAP
// Steps from this program's folder up to the prefix. With the default four, a program in
// /usr/lib/ARCH/wireshark/extcap/ gives /usr, by way of wireshark, ARCH and lib. A build that
// installs at another depth has to define its own value.
#define PELNOR_PREFIX_FROM_EXTCAP "../../../.."
#endif
#ifndef PELNOR_BINDIR
#define PELNOR_BINDIR "bin"
#endif
#ifndef PELNOR_VERSION
#define PELNOR_VERSION "0"
#endif

namespace pelnor {
namespace {

constexpr int kExitOk = 0, kExitError = 1, kExitUsage = 2;

// A string is empty when its option was absent or had an empty value, and Capture treats both
// alike. bFilterGiven exists because Main tells an empty filter from none.
struct ExtcapArgs {
    bool bInterfaces = false, bDlts = false, bConfig = false, bCapture = false;
    bool bFilterGiven = false;
    std::string interface, fifo, filter;
    std::string sideA, sideB, sequence, port, journal;
};

struct Source {
    const char* value;
    const char* display;
};
// PrintConfig and Capture compare these values as literals, so a new source needs a branch in
// both. In Capture a source that is neither the journal nor the tap is handled as pelnor-run.
constexpr Source kSources[] = {
    {"pelnor-tap", "Pelnor tap: RS-232C between a program and its equipment"},
    {"pelnor-run", "Pelnor run of a sequence on a serial port"},
    {"pelnor-journal", "Pelnor session journal (recorded)"},
};

// Starts at 256, above the character codes, so no option can be mistaken for the '?' that
// getopt_long returns on an error.
enum Option {
    kOptInterfaces = 256,
    kOptVersion,
    kOptInterface,
    kOptDlts,
    kOptConfig,
    kOptCapture,
    kOptFifo,
    kOptFilter,
    kOptSideA,
    kOptSideB,
    kOptSequence,
    kOptPort,
    kOptJournal,
    kOptIgnored,
};

// An option given twice keeps its last value. Returns false, with a message on standard error, for
// an option it does not know and for a stray argument; Main turns that into kExitUsage.
bool ParseArgs(int argc, char** argv, ExtcapArgs& a) {
    static const option kOptions[] = {
        {"extcap-interfaces", no_argument, nullptr, kOptInterfaces},
        {"extcap-version", optional_argument, nullptr, kOptVersion},
        {"extcap-interface", required_argument, nullptr, kOptInterface},
        {"extcap-dlts", no_argument, nullptr, kOptDlts},
        {"extcap-config", no_argument, nullptr, kOptConfig},
        {"capture", no_argument, nullptr, kOptCapture},
        {"fifo", required_argument, nullptr, kOptFifo},
        {"extcap-capture-filter", required_argument, nullptr, kOptFilter},
        {"side-a", required_argument, nullptr, kOptSideA},
        {"side-b", required_argument, nullptr, kOptSideB},
        {"sequence", required_argument, nullptr, kOptSequence},
        {"port", required_argument, nullptr, kOptPort},
        {"journal", required_argument, nullptr, kOptJournal},
        {"debug", no_argument, nullptr, kOptIgnored},
        {"debug-file", required_argument, nullptr, kOptIgnored},
        {nullptr, 0, nullptr, 0}};
    opterr = 0;
    int code;
    while ((code = getopt_long(argc, argv, "", kOptions, nullptr)) != -1) {
        // optarg is null for an option without a value, and a std::string must not be built from
        // null.
        const std::string value = optarg ? optarg : "";
        switch (code) {
            case kOptInterfaces:
                a.bInterfaces = true;
                break;
            case kOptInterface:
                a.interface = value;
                break;
            case kOptDlts:
                a.bDlts = true;
                break;
            case kOptConfig:
                a.bConfig = true;
                break;
            case kOptCapture:
                a.bCapture = true;
                break;
            case kOptFifo:
                a.fifo = value;
                break;
            case kOptFilter:
                a.filter = value;
                a.bFilterGiven = true;
                break;
            case kOptSideA:
                a.sideA = value;
                break;
            case kOptSideB:
                a.sideB = value;
                break;
            case kOptSequence:
                a.sequence = value;
                break;
            case kOptPort:
                a.port = value;
                break;
            case kOptJournal:
                a.journal = value;
                break;
            case kOptVersion:
            case kOptIgnored:
                break;
            default:
                std::fprintf(stderr, "pelnor-extcap: unknown option %s\n", argv[optind - 1]);
                return false;
        }
    }
    if (optind < argc) {
        std::fprintf(stderr, "pelnor-extcap: unexpected argument %s\n", argv[optind]);
        return false;
    }
    return true;
}

bool KnownInterface(const std::string& name) {
    for (const Source& s : kSources)
        if (name == s.value) return true;
    return false;
}

// Keeps the trailing slash, so names can be appended directly; empty if the link cannot be read.
// readlink writes no terminating zero, hence the length from its result.
std::string OwnFolder() {
    char path[PATH_MAX];
    const ssize_t n = ::readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0) return {};
    const std::string self(path, static_cast<size_t>(n));
    return self.substr(0, self.rfind('/') + 1);
}

// The installation this program belongs to: its prefix, seen from its folder.
std::string InstalledPrefix() {
    char resolved[PATH_MAX];
    const std::string prefix = OwnFolder() + PELNOR_PREFIX_FROM_EXTCAP;
    return ::realpath(prefix.c_str(), resolved) ? std::string(resolved) : prefix;
}

// pelnor beside this program (the build tree), else in the installation's bin folder.
std::string PelnorProgram() {
    const std::string beside = OwnFolder() + "pelnor";
    if (::access(beside.c_str(), X_OK) == 0) return beside;
    return InstalledPrefix() + "/" PELNOR_BINDIR "/pelnor";
}

void PrintInterfaces() {
    std::printf("extcap {version=%s}{help=file://%s/share/pelnor/help/captures.html}\n",
                PELNOR_VERSION, InstalledPrefix().c_str());
    for (const Source& s : kSources)
        std::printf("interface {value=%s}{display=%s}\n", s.value, s.display);
}

void PrintDlts() {
    std::printf(
        "dlt {number=%u}{name=RTAC_SERIAL}{display=RS-232C events (serial capture header)}\n",
        kLinkTypeRtacSerial);
}

// Each call value names a long option of ParseArgs, so the two have to change together. The
// strings are printf's format itself: a percent sign in them has to be doubled.
void PrintConfig(const std::string& interface) {
    if (interface == "pelnor-tap") {
        std::printf(
            "arg {number=0}{call=--side-a}{display=A: the program's side}{type=string}"
            "{required=true}{tooltip=The device the program under test opens, as pelnor --tap "
            "takes it: pty:PATH, a tty, tcp://HOST:PORT ...}\n"
            "arg {number=1}{call=--side-b}{display=B: the equipment's side}{type=string}"
            "{required=true}{tooltip=The equipment's device: a tty, usb:VID:PID, tcp://HOST:PORT, "
            "rfc2217://HOST:PORT, pty:PATH or replay:JOURNAL}\n");
    } else if (interface == "pelnor-run") {
        std::printf(
            "arg {number=0}{call=--sequence}{display=Sequence}{type=fileselect}{mustexist=true}"
            "{required=true}{tooltip=The sequence file to run}\n"
            "arg {number=1}{call=--port}{display=COM1 device}{type=string}{required=true}"
            "{tooltip=What COM1 stands for: a tty, loop, tcp://HOST:PORT, pty:PATH ...}\n");
    } else if (interface == "pelnor-journal") {
        std::printf(
            "arg {number=0}{call=--journal}{display=Journal}{type=fileselect}{mustexist=true}"
            "{required=true}{tooltip=A session journal recorded by pelnor --record}\n");
    }
}

// Set by the handler and polled by CaptureLive; volatile sig_atomic_t is the type the standard
// lets a signal handler write.
volatile sig_atomic_t g_bStop = false;

void OnStopSignal(int) {
    g_bStop = true;
}

// With a handler in place a stop request sets a flag, and the destructors still run and remove the
// temporary folder. sa_flags stays zero, without SA_RESTART, so a signal also breaks off a blocked
// open of the FIFO.
void CatchSignals() {
    struct sigaction sa {};
    sa.sa_handler = OnStopSignal;
    sigemptyset(&sa.sa_mask);
    for (int n : {SIGINT, SIGTERM, SIGHUP}) sigaction(n, &sa, nullptr);
    std::signal(SIGPIPE, SIG_IGN);  // a reader that goes away is a failed write
}

// The FIFO Wireshark reads: written in whole pieces, a failed write ends the capture.
class CFifo {
  public:
    ~CFifo() {
        if (m_fd >= 0) ::close(m_fd);
    }
    // Opening a FIFO for writing blocks until a reader has it open. O_CLOEXEC keeps the descriptor
    // from the pelnor started later, which would otherwise hold the write end open and hide the
    // end of the capture from the reader.
    bool Open(const std::string& path) {
        m_fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
        if (m_fd < 0)
            std::fprintf(stderr, "pelnor-extcap: %s: %s\n", path.c_str(), std::strerror(errno));
        return m_fd >= 0;
    }
    // Writes out and empties it: false once the reader is gone.
    bool Write(std::string& out) {
        // write may take less than it is offered: if 60 of 100 bytes go out, the next round sends
        // the other 40 from offset 60.
        for (size_t done = 0; done < out.size();) {
            const ssize_t n = ::write(m_fd, out.data() + done, out.size() - done);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) return false;
            done += static_cast<size_t>(n);
        }
        out.clear();
        return true;
    }

  private:
    int m_fd = -1;
};

// Events collect in out until it holds 65536 bytes, which saves a write for each. A failed write
// becomes EPIPE whatever its errno, to tell a reader that left from a journal that cannot be read.
int CaptureJournalFile(const ExtcapArgs& a, CFifo& fifo, CPcapngEncoder& encoder,
                       std::string& out) {
    std::string sError;
    const int err = ForEachJournalEvent(
        a.journal,
        [&](const JournalEvent& event) {
            encoder.Add(event, out);
            if (out.size() < 64 * 1024) return 0;
            return fifo.Write(out) ? 0 : EPIPE;
        },
        sError);
    if (err == EPIPE) return kExitOk;  // Wireshark stopped reading
    if (err) {
        std::fprintf(stderr, "pelnor-extcap: %s\n", sError.c_str());
        return kExitError;
    }
    // Sends the rest below 64 KiB; a journal that gives 10 KiB of output is written here alone.
    fifo.Write(out);
    return kExitOk;
}

// A private folder for the live journal, removed with it at the end.
class CTempFolder {
  public:
    // mkdtemp replaces the six X in place, hence the writable string, and gives access to the
    // owner alone. m_sPath is set after success, so the destructor touches nothing if no folder
    // was made.
    bool Make() {
        const char* pTmp = std::getenv("TMPDIR");
        std::string pattern = std::string(pTmp && *pTmp ? pTmp : "/tmp") + "/pelnor-extcap-XXXXXX";
        if (!::mkdtemp(pattern.data())) return false;
        m_sPath = pattern;
        return true;
    }
    // The journal goes first because rmdir removes only an empty folder. By then CaptureLive has
    // waited for pelnor to end.
    ~CTempFolder() {
        if (m_sPath.empty()) return;
        ::unlink(Journal().c_str());
        ::rmdir(m_sPath.c_str());
    }
    std::string Journal() const { return m_sPath + "/capture.journal"; }

  private:
    std::string m_sPath;
};

// Returns the child's id, or -1 if the fork failed; the child itself never returns from here.
// args[0] has to be a path, as execv does not search PATH. The pointers in argv lead into the
// strings of args.
pid_t StartPelnor(const std::vector<std::string>& args) {
    std::vector<char*> argv;
    for (const std::string& s : args) argv.push_back(const_cast<char*>(s.c_str()));
    argv.push_back(nullptr);
    const pid_t pid = ::fork();
    if (pid != 0) return pid;
    // The dump on standard output is not the capture; standard error goes to Wireshark's log.
    const int null = ::open("/dev/null", O_RDWR);
    ::dup2(null, 0);
    ::dup2(null, 1);
    ::execv(argv[0], argv.data());
    // Reached only if execv failed. _exit skips the exit handlers and the stdio buffers copied
    // from the parent; CaptureLive then sees status 127.
    std::fprintf(stderr, "pelnor-extcap: cannot start %s: %s\n", argv[0], std::strerror(errno));
    ::_exit(127);
}

// Pauses 20,000,000 ns, or 20 ms, between two looks at the journal. A signal ends the pause early,
// so a stop is noticed quickly.
void Nap() {
    const timespec ts{0, 20 * 1000 * 1000};
    ::nanosleep(&ts, nullptr);
}

// Follows the journal of a pelnor that runs until it ends or the capture stops.
int CaptureLive(const std::vector<std::string>& args, const std::string& journal, CFifo& fifo,
                CPcapngEncoder& encoder, std::string& out) {
    // From here each pass reads what is new, writes it as one piece and then decides whether to
    // stop pelnor. Reading goes on after the request to stop, so events recorded on the way out
    // still reach the reader.
    const pid_t child = StartPelnor(args);
    if (child < 0) return kExitError;
    CJournalFollower follower(journal);
    bool bAsked = false, bReaderGone = false;
    int nStatus = 0, nWaited = 0;
    for (;;) {
        // Asked before the read, not after: once pelnor has ended, the read below still finds its
        // last lines. In the other order, lines written between the read and this call would be
        // lost.
        const bool bEnded = ::waitpid(child, &nStatus, WNOHANG) == child;
        std::string sError;
        const int err = follower.ReadNew(
            [&](const JournalEvent& event) {
                encoder.Add(event, out);
                return 0;
            },
            sError);
        if (err) std::fprintf(stderr, "pelnor-extcap: %s\n", sError.c_str());
        if (!bReaderGone && !fifo.Write(out)) bReaderGone = true;
        if (bEnded) break;
        if ((g_bStop || bReaderGone || err) && !bAsked) {
            ::kill(child, SIGTERM);  // a tap's normal end: everything is written
            bAsked = true;
        }
        // Counts the passes since the request: 500 of 20 ms are about 10 seconds. The test for
        // equality sends SIGKILL once, and the loop still ends through waitpid.
        if (bAsked && ++nWaited == 500) ::kill(child, SIGKILL);
        Nap();
    }
    // Once pelnor was asked to stop its status does not count, since an end by signal is then
    // expected.
    if (bAsked) return kExitOk;
    if (WIFEXITED(nStatus) && WEXITSTATUS(nStatus) == 0) return kExitOk;
    // An end by signal is reported the way shells do it: SIGKILL, number 9, gives 137.
    std::fprintf(stderr, "pelnor-extcap: %s ended with status %d\n", args[0].c_str(),
                 WIFEXITED(nStatus) ? WEXITSTATUS(nStatus) : 128 + WTERMSIG(nStatus));
    return kExitError;
}

// A value Wireshark passes on to pelnor is a device or a file, never an option of its own.
bool RefuseOptionLike(const char* what, const std::string& value) {
    // True means refused, with the message printed: /dev/ttyS0 passes, while an empty value and
    // --record are refused.
    if (!value.empty() && value[0] != '-') return false;
    std::fprintf(stderr, "pelnor-extcap: %s must be given and must not begin with '-': '%s'\n",
                 what, value.c_str());
    return true;
}

// Checks the arguments and makes the folder before opening the FIFO, which can block, so a mistake
// is reported without waiting for a reader. pelnor starts last, when the header has been written.
int Capture(const ExtcapArgs& a) {
    if (a.fifo.empty()) {
        std::fprintf(stderr, "pelnor-extcap: --capture needs --fifo PATH\n");
        return kExitUsage;
    }
    std::vector<std::string> args;
    CTempFolder folder;
    CPcapngEncoder encoder;
    std::string out;
    // pcapng wants its section header first and an interface described before the packets that
    // refer to it, so out gathers these blocks ahead of the first event.
    encoder.Begin(out);
    if (a.interface == "pelnor-journal") {
        if (a.journal.empty())
            return std::fprintf(stderr, "pelnor-extcap: --journal is needed\n"), kExitUsage;
    } else {
        const bool bTap = a.interface == "pelnor-tap";
        if (bTap ? RefuseOptionLike("--side-a", a.sideA) || RefuseOptionLike("--side-b", a.sideB)
                 : RefuseOptionLike("--port", a.port) || a.sequence.empty())
            return kExitUsage;
        if (!folder.Make()) {
            std::fprintf(stderr, "pelnor-extcap: no temporary folder: %s\n", std::strerror(errno));
            return kExitError;
        }
        if (bTap) {
            args = {PelnorProgram(), "--tap", a.sideA, a.sideB, "--record", folder.Journal()};
            encoder.DeclareInterface(1, a.sideA, out);
            encoder.DeclareInterface(2, a.sideB, out);
        } else {
            // The sequence follows --, the usual end of the options, so it is not checked for a
            // leading '-' as the devices are. The 1= assigns the device to COM1.
            args = {PelnorProgram(), "--run",          "--port", "1=" + a.port,
                    "--record",      folder.Journal(), "--",     a.sequence};
            encoder.DeclareInterface(1, a.port, out);
        }
    }
    CFifo fifo;
    if (!fifo.Open(a.fifo) || !fifo.Write(out)) return kExitError;
    if (a.interface == "pelnor-journal") return CaptureJournalFile(a, fifo, encoder, out);
    return CaptureLive(args, folder.Journal(), fifo, encoder, out);
}

// The list of interfaces is answered first because it needs no interface name; the later requests
// need a known one. If several requests are given, the first one tested here wins.
int Main(int argc, char** argv) {
    ExtcapArgs a;
    if (!ParseArgs(argc, argv, a)) return kExitUsage;
    if (a.bInterfaces) {
        PrintInterfaces();
        return kExitOk;
    }
    if (!KnownInterface(a.interface)) {
        std::fprintf(stderr, "pelnor-extcap: unknown interface '%s'\n", a.interface.c_str());
        return kExitUsage;
    }
    // The events are not packets of a network: there is nothing a filter could select.
    if (a.bFilterGiven && !a.filter.empty()) {
        std::fprintf(stderr, "pelnor-extcap: %s takes no capture filter\n", a.interface.c_str());
        return kExitError;
    }
    if (a.bDlts) {
        PrintDlts();
        return kExitOk;
    }
    if (a.bConfig) {
        PrintConfig(a.interface);
        return kExitOk;
    }
    if (a.bCapture) {
        CatchSignals();
        return Capture(a);
    }
    // An empty filter on its own is accepted without output; a call that requests nothing is a
    // usage error.
    return a.bFilterGiven ? kExitOk : kExitUsage;
}

}  // namespace
}  // namespace pelnor

int main(int argc, char** argv) {
    return pelnor::Main(argc, argv);
}
