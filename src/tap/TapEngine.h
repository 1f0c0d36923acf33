// The tap: Pelnor between the program under test (side A, COM1) and the
// equipment (side B, COM2). Bytes read on one side are written to the other
// at once: one poll waits on both devices, with no tick. What the program
// chooses for its pseudo terminal (rate, stop bits, CTS flow) is applied to B
// as it changes; modem lines are carried where both sides have them. The
// faults of TapFaults.h are put on the way, and every event goes to one
// journal, each line naming its port. Plain C++ over comm/, so that the
// headless command and the desktop program run the same tap.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "comm/CommDlg.h"
#include "comm/PortDevice.h"
#include "tap/TapFaults.h"
#include "text/Cp932.h"

namespace pelnor {

class CJournalWriter;

struct TapSettings {
    std::string deviceA, deviceB;  // device strings as --port takes them
    std::vector<TapFaultRule> faults;
    uint64_t nSeed = 0;
    double dLimitSeconds = 0;  // 0: no limit
};

// What the tap tells its host, on the thread that runs it.
class ITapListener {
  public:
    virtual ~ITapListener() = default;
    // Bytes read on one side (0: from A, on their way to B; 1: from B to A).
    virtual void OnTapData(int nDirection, const uint8_t* pBytes, size_t n) = 0;
    // A line for the log (CP932, as the data windows hold it).
    virtual void OnTapLog(std::string_view textCp932) = 0;
    // One round of the tap's loop is over: what it told may go out now.
    virtual void OnTapBatchEnd() {}
};

enum class TapEnd { Stopped, Limit, Failed };

class CTapEngine {
  public:
    CTapEngine(TapSettings settings, ITapListener& listener,
               std::shared_ptr<CJournalWriter> journal);
    ~CTapEngine();
    CTapEngine(const CTapEngine&) = delete;
    CTapEngine& operator=(const CTapEngine&) = delete;

    // Opens A then B: 0, or the errno of the side that failed (FailureText names it).
    int Open();
    // Passes bytes until stopFd becomes readable, the limit passes or a side
    // fails. At the first two, what faults still hold back is written at once;
    // a break fault holds the loop for its length.
    TapEnd Run(int stopFd);
    // Closes both sides (the pty: link goes) and journals their CLOSE.
    void Close();
    // "B (/dev/ttyUSB0): read: REASON" for a side that failed (UTF-8, for
    // standard error and reports).
    const std::string& FailureText() const { return m_sFailure; }

  private:
    struct Pending {
        std::vector<uint8_t> bytes;
        int64_t nReleaseUs = 0;
        int nBreakMs = 0;  // a break before the bytes
        bool bSplit = false;
    };
    struct Side {
        int nPort = 0;  // 1 A, 2 B
        std::string device;
        std::shared_ptr<CPortDevice> pDevice;
        bool bLines = false;
        uint32_t dwLines = 0;
        std::deque<Pending> toward;  // bytes waiting to be written to this side
        size_t nQueued = 0;
        int64_t nLastReleaseUs = 0;
        bool bBreakTold = false;
    };

    int OpenSide(Side& side, const CommSettings& settings);
    bool Pass(Side& from, Side& to, int nDirection);
    void Queue(Side& to, int nDirection, const uint8_t* pBytes, size_t n);
    bool WriteDue(Side& to, int64_t nNowUs);
    bool WriteOut(Side& to, Pending& p, size_t& nDone);
    void FollowSettings();
    bool FollowLines(Side& side, Side& other);
    // what: the English of standard error and the journal; whatText the log's.
    bool Fail(const Side& side, int nErrno, std::string_view what, const FixedText& whatText);
    int Timeout(int64_t nNowUs, int64_t nDeadlineUs) const;
    TapEnd WriteRest(TapEnd end);
    void Note(int nPort, std::string_view text);
    void Log(const std::string& textCp932);
    void Flush();

    TapSettings m_settings;
    ITapListener& m_listener;
    std::shared_ptr<CJournalWriter> m_pJournal;
    Side m_a, m_b;
    CTapFaults m_faults[2];
    CommSettings m_bSettings;  // what B runs at
    bool m_bFollowSettings = false;
    bool m_bSettingsToldOnce = false;
    std::string m_sFailure;
    std::vector<TapByteFate> m_fates;
    std::vector<std::string> m_notes;
};

}  // namespace pelnor
