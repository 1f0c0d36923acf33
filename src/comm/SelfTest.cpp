/*
 * Runs the loopback checks in sequence and gathers their results as rows. The line, break and
 * round-trip checks share one device opened at the latency rate; it is closed and released before
 * the rate and frame checks, each of which makes and opens its own. Both kinds of data check send
 * through Echo, which hands back what arrived and leaves the comparison to its caller. A failed
 * check marks its row and the run goes on, but a failed first open ends it with no rows.
 */
#include "comm/SelfTest.h"

#include <poll.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>

#include "comm/CommDlg.h"
#include "comm/PortDevice.h"

namespace pelnor {

namespace {

using Clock = std::chrono::steady_clock;
using Outcome = SelfTestOutcome;

int64_t Micros(Clock::time_point t) {
    return std::chrono::duration_cast<std::chrono::microseconds>(t.time_since_epoch()).count();
}

// A plain line: no flow control, DTR and RTS on, nothing dropped.
CommSettings PlainSettings(uint32_t nRate, uint8_t nBits, uint8_t nParity, uint8_t nStop) {
    CommSettings s;
    s.BaudRate = nRate;
    s.ByteSize = nBits;
    s.Parity = nParity;
    s.StopBits = nStop;
    s.fOutxCtsFlow = s.fOutxDsrFlow = s.fDsrSensitivity = 0;
    s.fDtrControl = s.fRtsControl = 1;
    return s;
}

std::string Why(int nErrno) {
    return std::strerror(nErrno);
}

// Writes all of bytes, then reads as many back before the deadline: 0, or
// the errno of the device; got holds what came back.
int Echo(CPortDevice& device, const std::vector<uint8_t>& bytes, Clock::time_point deadline,
         std::vector<uint8_t>& got) {
    got.clear();
    size_t nSent = 0;
    // Writing and reading take turns, so a device that accepts only part of the bytes is offered
    // the rest after each read. Running out of time also returns 0, with got short, so the caller
    // has to compare.
    while (got.size() < bytes.size() && Clock::now() < deadline) {
        if (nSent < bytes.size()) {
            size_t nWritten = 0;
            if (int err = device.Write(bytes.data() + nSent, bytes.size() - nSent, nWritten))
                return err;
            nSent += nWritten;
        }
        uint8_t buffer[512];
        size_t nRead = 0;
        if (int err = device.Read(buffer, sizeof buffer, nRead)) return err;
        got.insert(got.end(), buffer, buffer + nRead);
        if (nRead == 0) {
            pollfd p{device.EventFd(), POLLIN, 0};
            ::poll(&p, 1, 1);
        }
    }
    return 0;
}

// The microseconds n bytes take on the line, with a margin for the driver.
Clock::duration LineTime(size_t n, uint32_t nRate) {
    // Twelve bits per byte cover the longest frame: start, 8 data, parity and 2 stop bits. For 48
    // bytes at 9600 that is 60 ms plus the 300 ms margin. The product needs 64 bits: 256 bytes
    // give 3,072,000,000, too much for a 32-bit int.
    return std::chrono::microseconds(int64_t(n) * 12 * 1000000 / nRate) +
           std::chrono::milliseconds(300);
}

SelfTestRow EchoCheck(const DeviceMaker& make, std::string check, const CommSettings& settings) {
    SelfTestRow row{std::move(check), Outcome::Ok, {}};
    int nErrno = 0;
    std::shared_ptr<CPortDevice> device = make(nErrno);
    if (device) nErrno = device->Open(settings);
    if (nErrno) {
        // EINVAL counts as a setting the device cannot do, which AllPassed does not treat as a
        // failure.
        row.outcome = nErrno == EINVAL ? Outcome::NotSupported : Outcome::Failed;
        row.detail = Why(nErrno);
        return row;
    }
    // As many bytes as take some 50 ms on the line, at least 4, at most 256.
    const size_t n = std::clamp<size_t>(settings.BaudRate / 200, 4, 256);
    // 9600 baud gives 48 bytes, 300 is raised to 4 and 115200 cut to 256.
    std::vector<uint8_t> bytes(n);
    // The mask keeps values within the data bits, 0x1F for 5, since higher bits would not come
    // back. The odd factor makes the pattern visit every value of that width before repeating.
    const uint8_t mask = static_cast<uint8_t>((1u << settings.ByteSize) - 1);
    for (size_t i = 0; i < n; ++i) bytes[i] = static_cast<uint8_t>((i * 0x9D + 0x55) & mask);
    std::vector<uint8_t> got;
    nErrno = Echo(*device, bytes, Clock::now() + LineTime(n, settings.BaudRate), got);
    device->Close();
    if (nErrno || got != bytes) {
        row.outcome = Outcome::Failed;
        row.detail = nErrno ? Why(nErrno)
                            : std::to_string(got.size()) + " of " + std::to_string(n) +
                                  " bytes came back" + (got.size() == n ? ", changed" : "");
    }
    return row;
}

// One output line and the input lines it drives, both ways.
void LineChecks(CPortDevice& device, std::vector<SelfTestRow>& rows) {
    struct Wire {
        const char* check;
        uint32_t dwOff, dwOn, dwInput;
    };
    static constexpr Wire kWires[] = {{"lines RTS->CTS", CLRRTS, SETRTS, MS_CTS_ON},
                                      {"lines DTR->DSR", CLRDTR, SETDTR, MS_DSR_ON},
                                      {"lines DTR->DCD", CLRDTR, SETDTR, MS_RLSD_ON}};
    for (const Wire& wire : kWires) {
        SelfTestRow row{wire.check, Outcome::Ok, {}};
        bool bLevels[2] = {};
        for (int i = 0; i < 2 && row.outcome == Outcome::Ok; ++i) {
            uint32_t dwLines = 0;
            int err = device.SetLine(i == 0 ? wire.dwOff : wire.dwOn);
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            if (!err) err = device.GetModemLines(dwLines);
            if (err) {
                row.outcome = err == ENOTTY ? Outcome::NotSupported : Outcome::Failed;
                row.detail = Why(err);
            }
            bLevels[i] = dwLines & wire.dwInput;
        }
        // The input has to follow the output both ways; one that is stuck on would pass if only
        // the on state were checked.
        if (row.outcome == Outcome::Ok && (bLevels[0] || !bLevels[1])) {
            row.outcome = Outcome::Failed;
            row.detail = std::string("input ") + (bLevels[0] ? "on" : "off") + " then " +
                         (bLevels[1] ? "on" : "off");
        }
        rows.push_back(row);
    }
}

SelfTestRow BreakCheck(CPortDevice& device) {
    SelfTestRow row{"break", Outcome::Ok, {}};
    LineCounters before, after;
    // After the first error the later device calls are skipped, and ENOTTY from whichever call
    // failed makes the row not supported.
    int err = device.GetCounters(before);
    if (!err) err = device.SendBreak(50);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    if (!err) err = device.GetCounters(after);
    if (err) {
        row.outcome = err == ENOTTY ? Outcome::NotSupported : Outcome::Failed;
        row.detail = Why(err);
    } else if (after.brk == before.brk) {
        row.outcome = Outcome::Failed;
        row.detail = "no break came back";
    }
    return row;
}

SelfTestRow RoundTrip(CPortDevice& device, const SelfTestPlan& plan, SelfTestReport& report) {
    SelfTestRow row{"round trip", Outcome::Ok, {}};
    std::vector<int64_t> took;
    std::vector<uint8_t> got;
    for (int i = 0; i < plan.nRoundTrips; ++i) {
        // The value changes with each exchange (it wraps after 255), so a late echo of the
        // previous byte is not taken for this one.
        const std::vector<uint8_t> byte{static_cast<uint8_t>(i)};
        const Clock::time_point t0 = Clock::now();
        if (int err = Echo(device, byte, t0 + LineTime(1, plan.nLatencyRate), got)) {
            row.outcome = Outcome::Failed;
            row.detail = Why(err);
            return row;
        }
        if (got != byte) {
            row.outcome = Outcome::Failed;
            row.detail = "exchange " + std::to_string(i + 1) + " did not come back";
            return row;
        }
        took.push_back(Micros(Clock::now()) - Micros(t0));
    }
    // Sorting lets the percentiles be picked by position: of 200 times, index 100 is p50 and index
    // 198 is p99. They are set only when every exchange succeeded.
    std::sort(took.begin(), took.end());
    report.dP50Us = double(took[took.size() / 2]);
    report.dP99Us = double(took[took.size() * 99 / 100]);
    char text[96];
    std::snprintf(text, sizeof text, "p50 %.0f us, p99 %.0f us (1 byte at %d, %d times)",
                  report.dP50Us, report.dP99Us, plan.nLatencyRate, plan.nRoundTrips);
    row.detail = text;
    return row;
}

const char* FrameName(uint8_t nParity) {
    static constexpr const char* kNames[] = {"N", "O", "E", "M", "S"};
    return kNames[nParity];
}

}  // namespace

bool SelfTestReport::AllPassed() const {
    // A failed open leaves no rows, which none_of alone would take for a pass.
    if (nOpenErrno) return false;
    return std::none_of(rows.begin(), rows.end(),
                        [](const SelfTestRow& r) { return r.outcome == Outcome::Failed; });
}

SelfTestReport RunSelfTest(const DeviceMaker& make, const SelfTestPlan& plan) {
    SelfTestReport report;
    int nErrno = 0;
    std::shared_ptr<CPortDevice> device = make(nErrno);
    const CommSettings plain = PlainSettings(plan.nLatencyRate, 8, 0, 0);
    if (device) nErrno = device->Open(plain);
    if (nErrno) {
        report.nOpenErrno = nErrno;
        return report;
    }
    LineChecks(*device, report.rows);
    report.rows.push_back(BreakCheck(*device));
    // Drops bytes the line and break checks may have left, such as the zero a break can be read
    // as; otherwise the first round trip would count them as its echo.
    device->Purge(true, true);
    report.rows.push_back(RoundTrip(*device, plan, report));
    device->Close();
    device.reset();

    for (int nRate : plan.rates)
        report.rows.push_back(EchoCheck(make, "rate " + std::to_string(nRate),
                                        PlainSettings(uint32_t(nRate), 8, 0, 0)));
    // Indexed by StopBits, so 0, 1 and 2 stand for 1, 1.5 and 2. With four data sizes and five
    // parities this makes 60 rows, from "frame 5N1" to "frame 8S2".
    static constexpr const char* kStops[] = {"1", "1.5", "2"};
    for (uint8_t nBits = 5; nBits <= 8; ++nBits)
        for (uint8_t nParity = 0; nParity <= 4; ++nParity)
            for (uint8_t nStop = 0; nStop <= 2; ++nStop)
                report.rows.push_back(EchoCheck(
                    make, "frame " + std::to_string(nBits) + FrameName(nParity) + kStops[nStop],
                    PlainSettings(uint32_t(plan.nFrameRate), nBits, nParity, nStop)));
    return report;
}

}  // namespace pelnor
