// "pty:PATH": Pelnor as the far end of a pseudo terminal. Open creates a
// pseudo terminal and makes PATH a symbolic link to its slave, which the
// program under test opens as its serial port; Close removes the link.
//
// Pelnor keeps the slave open itself, so the program may close and open PATH
// again without the port hanging up. Bytes sent while the program has PATH
// closed wait in the pseudo terminal (a program that flushes its input when it
// opens the port, as pyserial does, drops them); once the kernel's buffer is
// full (some 20 KB, measured on Linux 6), sends time out as on a line held off
// by flow control. Like every pseudo terminal it
// has no modem lines and no error counters (ENOTTY). The settings the program
// chooses are the slave's termios: PeerSettings reads its rate and stop bits
// (a pseudo terminal keeps 8 data bits and no parity, whatever is asked).
#pragma once

#include <string>

#include "comm/CommDlg.h"
#include "comm/PortDevice.h"

namespace pelnor {

class CPtyDevice : public CPortDevice {
  public:
    explicit CPtyDevice(std::string linkPath) : m_linkPath(std::move(linkPath)) {}
    ~CPtyDevice() override { Close(); }

    // EEXIST when PATH exists and is not a stale link of ours (a symbolic link
    // into /dev/pts whose pseudo terminal is gone); ENOENT without its folder.
    int Open(const CommSettings& settings) override;
    void Close() override;
    int Read(uint8_t* pBuffer, size_t n, size_t& nRead) override;
    int Write(const uint8_t* pBuffer, size_t n, size_t& nWritten) override;
    int BytesWaiting(size_t& n) override;
    int Purge(bool bReceive, bool bTransmit) override;
    int GetModemLines(uint32_t& dwModemStatus) override;
    int SetLine(uint32_t dwFunction) override;
    int GetCounters(LineCounters& counters) override;
    int EventFd() const override { return m_masterFd; }
    int WriteWaitFd() const override { return m_masterFd; }
    int StatusIntervalMs() const override { return kSettingsPollMs; }
    bool PeerSettings(CommSettings& settings) override;
    bool PeerSettingsChanged() override;
    bool OutputHeld() override;

    // How often the program's settings are looked at when nothing arrives: a
    // look is two system calls, some 2 us.
    static constexpr int kSettingsPollMs = 20;

    const std::string& SlavePath() const { return m_slavePath; }

  private:
    int MakeLink();
    // Reads what the program sent into m_input, acting on and dropping the
    // flow characters (m_bSoftFlow only): 0 or the errno of the read.
    int TakeInput();
    void FollowFlowCharacters(uint8_t* pBytes, size_t& n);

    std::string m_linkPath;
    std::string m_slavePath;
    int m_masterFd = -1;
    int m_slaveFd = -1;  // held so that the program's close is no hang-up
    bool m_bLinked = false;
    // XOUT_CTRL(1): the characters that hold and release the sends.
    bool m_bSoftFlow = false;
    uint8_t m_cXon = 0x11, m_cXoff = 0x13;
    std::atomic<bool> m_bHeld{false};
    std::mutex m_inputMutex;       // m_input, counted by the watch thread too
    std::vector<uint8_t> m_input;  // received while looking for XON, not yet read
    uint64_t m_nSettingsKey = 0;   // the watch thread's last look at the settings
};

// Removes every link that open pty devices of this process have made. Safe
// in a signal handler and at exit; the runner calls it before it ends.
void RemovePtyLinksNow();

}  // namespace pelnor
