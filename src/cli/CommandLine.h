// The pelnor command line: which front end runs and with what. Parsed with
// getopt_long, so "--opt=value" and "--opt value" both work, "--" ends the
// options and options may follow the files.
#pragma once

#include <string>
#include <vector>

namespace pelnor {

enum class CliMode {
    Desktop,
    Check,
    Run,
    ListPorts,
    Timeline,
    Tap,
    Export,
    MakeSequence,
    Lsp,
    SelfTest,
    Help,
    Version
};
enum class CheckFormat { Message, Gcc };

struct CheckOptions {
    std::vector<std::string> files;
    bool bDump = false;
    CheckFormat format = CheckFormat::Message;
};

struct RunOptions {
    std::vector<std::string> files;
    std::vector<std::string> portOverrides;  // "N=DEVICE", in the order given
    std::string savePrefix;
    std::string junitPath;
    std::string journalPath;    // --record: the session journal
    std::string timelinePath;   // --timeline: the run's timeline as SVG
    std::string exportPath;     // --export: the run as a capture (.pcapng, .pcap, .vcd)
    int nTimelineWidth = 1600;  // --width: pixels of the timeline's plot
    bool bAnswerYes = false;
    bool bTrace = false;           // each statement on standard error as it runs
    double dLimitSeconds = 0;      // 0: no limit
    double dReconnectSeconds = 0;  // --reconnect: how long a device that went away is waited for
};

// pelnor --timeline JOURNAL OUT.svg [--width PIXELS]
struct TimelineOptions {
    std::string journalPath, outPath;
    int nWidth = 1600;
};

// pelnor --tap A B: the devices, the faults and their seed. --record, --save,
// --limit, --junit and --timeline are those of RunOptions.
struct TapOptions {
    std::string deviceA, deviceB;
    std::vector<std::string> faults;  // each --fault RULE, checked
    unsigned long long nSeed = 0;
    bool bSeedGiven = false;
};

// pelnor --export JOURNAL OUT (the format by OUT's extension), and
// pelnor --make-sequence JOURNAL OUT.seq: a journal in, one file out.
struct JournalConversion {
    std::string journalPath, outPath;
};

// pelnor --self-test DEVICE
struct SelfTestOptions {
    std::string device;  // as --port takes it
};

struct CommandLine {
    CliMode mode = CliMode::Desktop;
    CheckOptions check;
    RunOptions run;
    TimelineOptions timeline;
    TapOptions tap;
    JournalConversion conversion;
    SelfTestOptions selfTest;
    std::vector<std::string> files;  // the desktop program's file, at most one
};

inline constexpr int kExitUsageError = 2;

// Fills *pLine from argv. Returns true when the command line is good; else
// writes a message naming the option to standard error and returns false
// (exit status kExitUsageError).
bool ParseCommandLine(int argc, char** argv, CommandLine* pLine);

// The text of pelnor --help.
extern const char kUsageText[];

}  // namespace pelnor
