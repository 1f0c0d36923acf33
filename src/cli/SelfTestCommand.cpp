// pelnor --self-test DEVICE: checks a port through a loopback plug (TX to RX,
// RTS to CTS, DTR to DSR and DCD) and prints a table, one check a line: the
// check, ok / FAILED / not supported, and why or the figures. Exit status 0
// when nothing failed, 1 when a check failed, 2 for a usage error, 4 when the
// device cannot be opened.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "cli/Commands.h"
#include "cli/Output.h"
#include "comm/ErrorCodes.h"
#include "comm/PortMap.h"
#include "comm/SelfTest.h"
#include "seq/FamilyParsers.h"

namespace pelnor {

namespace {

// The rates of BAUD( and the usual ones of adapters beyond them.
std::vector<int> RatesToTry() {
    std::vector<int> rates(BaudRates().begin(), BaudRates().end());
    for (int nRate : {230400, 460800, 921600, 1000000, 2000000, 3000000})
        if (nRate > rates.back()) rates.push_back(nRate);
    return rates;
}

const char* OutcomeText(SelfTestOutcome outcome) {
    switch (outcome) {
        case SelfTestOutcome::Ok:
            return "ok";
        case SelfTestOutcome::Failed:
            return "FAILED";
        default:
            return "not supported";
    }
}

}  // namespace

int RunSelfTestCommand(const SelfTestOptions& options) {
    CPortMap ports;
    if (!ports.SetDevice(1, options.device)) {
        std::fprintf(stderr, "pelnor: --self-test takes a device\n");
        return kExitUsageError;
    }
    const std::vector<int> rates = RatesToTry();
    SelfTestPlan plan;
    plan.rates = rates;
    const SelfTestReport report =
        RunSelfTest([&ports](int& nErrno) { return ports.MakeDevice(1, nErrno); }, plan);
    if (report.nOpenErrno) {
        std::fprintf(stderr, "pelnor --self-test: cannot open %s: %s\n", options.device.c_str(),
                     std::strerror(report.nOpenErrno));
        return 4;
    }
    WriteOut("self-test of " + options.device +
             " (a loopback plug: TX-RX, RTS-CTS, DTR-DSR and DCD)\n");
    int nFailed = 0, nUnsupported = 0;
    for (const SelfTestRow& row : report.rows) {
        char line[256];
        std::snprintf(line, sizeof line, "%-16s %-14s %s\n", row.check.c_str(),
                      OutcomeText(row.outcome), row.detail.c_str());
        WriteOut(line);
        nFailed += row.outcome == SelfTestOutcome::Failed;
        nUnsupported += row.outcome == SelfTestOutcome::NotSupported;
    }
    WriteOut(std::to_string(report.rows.size()) + " checks: " + std::to_string(nFailed) +
             " failed, " + std::to_string(nUnsupported) + " not supported\n");
    if (!FinishOutput()) return kExitUsageError;
    return nFailed ? 1 : 0;
}

}  // namespace pelnor
