// Writing a session journal as a capture: the time of pelnor --export for a
// journal of 1,000,000 events (goal: under 2 s for pcapng and pcap), against
// reading the same journal without writing anything, measured in the same
// run; and the largest resident memory of the export, for 100,000 and for
// 1,000,000 events, which must not grow with the journal.
//
// Usage: capture_bench [FOLDER]   (the journals go there, default /tmp)
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>

#include "capture/Capture.h"
#include "comm/Journal.h"

using namespace pelnor;

namespace {

// A journal like a busy run: requests and replies of a few bytes, line
// changes, a note before each request, an error now and then, 1 ms apart.
void MakeJournal(const std::string& path, int nEvents) {
    FILE* f = std::fopen(path.c_str(), "w");
    if (!f) std::exit(2);
    int64_t t = 1798945200000000;
    // At 115200 bit/s the line carries the bytes in the time between the events.
    std::fprintf(f,
                 "%s OPEN COM1 115200 8N1 cts=0 dsr=0 dtr=1 dsrsense=0 rts=1 xon=0 xoff=0 "
                 "device=/dev/ttyUSB0\n",
                 FormatJournalTime(t, 32400).c_str());
    for (int i = 1; i < nEvents; ++i) {
        t += 1000 + i % 7;
        const std::string stamp = FormatJournalTime(t, 32400);
        switch (i % 8) {
            case 0:
                std::fprintf(f, "%s NOTE line 12: SENDX(\"0241424303\")\n", stamp.c_str());
                break;
            case 1:
            case 3:
                std::fprintf(f, "%s TX 02 41 42 %02X 03\n", stamp.c_str(), i & 0xFF);
                break;
            case 2:
            case 4:
            case 6:
                std::fprintf(f, "%s RX 06 %02X\n", stamp.c_str(), (i >> 3) & 0xFF);
                break;
            case 5:
                std::fprintf(f, "%s LINES CTS=%d DSR=1 RI=0 DCD=1\n", stamp.c_str(), (i >> 3) & 1);
                break;
            default:
                std::fprintf(f, "%s %s\n", stamp.c_str(),
                             i % 64 == 7 ? "ERROR PARITY" : "LINES RTS=1");
        }
    }
    std::fclose(f);
}

struct Measure {
    double dSeconds = 0;
    long nMaxRssKb = 0;
};

// Runs work in a child of its own, so that its memory is its alone.
Measure InChild(const std::function<int()>& work) {
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = fork();
    if (pid == 0) _exit(work());
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    Measure m;
    m.dSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    m.nMaxRssKb = usage.ru_maxrss;
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "capture_bench: the measured work failed\n");
        std::exit(1);
    }
    return m;
}

Measure Best(int nRounds, const std::function<int()>& work) {
    Measure best{1e9, 0};
    for (int i = 0; i < nRounds; ++i) {
        const Measure m = InChild(work);
        if (m.dSeconds < best.dSeconds) best.dSeconds = m.dSeconds;
        if (m.nMaxRssKb > best.nMaxRssKb) best.nMaxRssKb = m.nMaxRssKb;
    }
    return best;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string folder = argc > 1 ? argv[1] : "/tmp";
    const std::string small = folder + "/capture_bench_100k.journal";
    const std::string large = folder + "/capture_bench_1m.journal";
    MakeJournal(small, 100000);
    MakeJournal(large, 1000000);
    const auto readOnly = [](const std::string& journal) {
        return [journal] {
            std::string sError;
            long n = 0;
            return ForEachJournalEvent(
                journal, [&n](const JournalEvent&) { return ++n, 0; }, sError);
        };
    };
    const Measure reference = Best(3, readOnly(large));
    std::printf("%-8s %10s %9s %14s %12s\n", "format", "events", "seconds", "vs reading",
                "max RSS KB");
    std::printf("%-8s %10d %9.3f %14s %12ld\n", "(read)", 1000000, reference.dSeconds, "1.00",
                reference.nMaxRssKb);
    bool bOk = true;
    for (const char* ext : {"pcapng", "pcap", "vcd"}) {
        long nRss[2] = {0, 0};
        int k = 0;
        for (const std::string& journal : {small, large}) {
            const std::string out = journal + "." + ext;
            const Measure m = Best(3, [&] {
                std::string sError;
                return WriteCapture(journal, out, sError);
            });
            const int nEvents = journal == small ? 100000 : 1000000;
            std::printf("%-8s %10d %9.3f %14.2f %12ld\n", ext, nEvents, m.dSeconds,
                        m.dSeconds / reference.dSeconds, m.nMaxRssKb);
            nRss[k++] = m.nMaxRssKb;
            if (nEvents == 1000000 && std::string(ext) != "vcd" && m.dSeconds >= 2.0) bOk = false;
            std::remove(out.c_str());
        }
        // Ten times the events in about the same memory: a growth of 10% at most.
        const double dGrowth = static_cast<double>(nRss[1]) / static_cast<double>(nRss[0]);
        std::printf("%-8s memory 1,000,000 / 100,000 events: %.2f\n", ext, dGrowth);
        if (dGrowth > 1.1) bOk = false;
    }
    std::remove(small.c_str());
    std::remove(large.c_str());
    std::printf("%s\n", bOk ? "goals met" : "GOALS NOT MET");
    return bOk ? 0 : 1;
}
