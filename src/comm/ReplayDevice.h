// "replay:JOURNAL[?speed=N]": the far end of a recorded run. Each open plays
// one OPEN .. CLOSE session of the journal: the k-th open of COM n in a run
// plays the k-th session whose OPEN names COM n (any session when the journal
// names no session of COM n), so a sequence that closes and opens its port
// again meets the far end of each recorded session in turn; a new run starts
// with the first session again (the port object counts the opens). The device
// waits until the bytes the journal shows sent (TX) have been written,
// compared byte for byte, then answers with the bytes received then (RX) and
// the far end's modem-line changes (LINES) and line errors (ERROR), each after
// its recorded pause divided by N. When a written byte differs from the
// journal, it stops answering and counts an I/O line error whose text names
// the journal line and the byte; bytes written after the session's end count
// the same way. After the session's end it stays silent, and an open past the
// journal's last session is silent from the start. Received bytes are paced
// by the reader: what the pipe has no room for waits, with the events after
// it, so a session recorded on a fast link loses nothing. The settings of the OPEN
// are not compared with the journal's. Without LINES in the session it has no
// modem lines (ENOTTY), as a pseudo terminal.
#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "comm/Journal.h"
#include "comm/PortDevice.h"

namespace pelnor {

class CReplayDevice : public CPortDevice {
  public:
    // form: the part after "replay:"; the session to play: the nSession-th
    // (from 1) of COM nPort (0: of any port).
    // bOwnSessionsOnly: a journal without a session of COM nPort fails the
    // open (ENOENT, with a text saying so) instead of playing other sessions.
    explicit CReplayDevice(std::string form, int nPort = 0, int nSession = 1,
                           bool bOwnSessionsOnly = false)
        : m_form(std::move(form)),
          m_nPort(nPort),
          m_nSession(nSession),
          m_bOwnSessionsOnly(bOwnSessionsOnly) {}
    ~CReplayDevice() override { Close(); }

    // ENOENT for a missing journal, EINVAL for one that does not read or a bad speed.
    int Open(const CommSettings& settings) override;
    void Close() override;
    int Read(uint8_t* pBuffer, size_t n, size_t& nRead) override;
    int Write(const uint8_t* pBuffer, size_t n, size_t& nWritten) override;
    int BytesWaiting(size_t& n) override;
    int Purge(bool bReceive, bool bTransmit) override;
    int GetModemLines(uint32_t& dwModemStatus) override;
    int SetLine(uint32_t dwFunction) override;
    int GetCounters(LineCounters& counters) override;
    int EventFd() const override { return m_readFd; }
    int StatusFd() const override { return m_status.Fd(); }
    void DrainStatus() override;
    std::string TakeLineErrorText() override;
    // The file and line that did not read, or the bad speed.
    std::string TakeOpenErrorText() override { return std::exchange(m_openErrorText, {}); }
    std::string TakeOpenNoteText() override { return std::exchange(m_openNoteText, {}); }

    // The longest pause played: a longer one in the journal (a recording left
    // running overnight, a time stamp far off) is cut to this, with a log line.
    static constexpr int64_t kMaxPauseUs = int64_t{3600} * 1000000;

    // "FILE?speed=N" into the file and the speed: false for a bad speed.
    static bool ParseForm(const std::string& form, std::string& file, double& dSpeed);

  private:
    using Clock = std::chrono::steady_clock;
    struct Arrived {
        uint8_t byte;
        Clock::time_point when;
    };

    void Play();
    // One step of the journal, with the lock held: false when it must wait.
    bool Step();
    // The recorded pause before the event, scaled by the speed.
    Clock::duration PauseBefore(const JournalEvent& event) const;
    std::string CutPausesNote(int64_t nStartUs) const;
    bool MatchSent(const JournalEvent& event);
    void Deliver(const JournalEvent& event);
    bool DeliverReceived();
    static constexpr std::chrono::milliseconds kReaderBehindLook{1};
    void Diverge(std::string text);
    void SignalStatus();

    std::string m_form;
    int m_nPort, m_nSession;
    bool m_bOwnSessionsOnly;
    double m_dSpeed = 1;
    std::vector<JournalEvent> m_events;  // the session: TX, RX, LINES and ERROR only
    int m_nEndLine = 0;                  // the session's CLOSE, or the journal's last line
    bool m_bEndsAtClose = false;
    int m_readFd = -1, m_writeFd = -1;
    CStatusEvent m_status;

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::thread m_player;
    bool m_bStop = false;
    size_t m_nNext = 0;     // the next event to play
    size_t m_nMatched = 0;  // bytes of m_events[m_nNext] (a TX) already written
    std::deque<Arrived> m_arrived;
    std::vector<uint8_t> m_rxLeft;  // received bytes the pipe had no room for yet
    Clock::time_point m_anchor;     // when the last played event happened here
    int64_t m_nAnchorUs = 0;        // and in the journal
    bool m_bDiverged = false;
    bool m_bModemLines = false;
    uint32_t m_dwLines = 0;
    bool m_bDtr = false, m_bRts = false;
    LineCounters m_counters;
    std::string m_errorText;
    std::string m_openErrorText;
    std::string m_openNoteText;
};

}  // namespace pelnor
