// One device a port number stands for: a tty, the built-in loopback, a test
// device, and later network devices. Every operation returns 0 or an errno
// value; none blocks. Modem lines and line-error counters may be missing
// (ENOTTY), as on a pseudo terminal.
#pragma once

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <string>

namespace pelnor {

struct CommSettings;
struct Rs485Settings;

// The driver's running counts of modem-line changes and line errors.
struct LineCounters {
    uint32_t cts = 0, dsr = 0, rng = 0, dcd = 0;
    uint32_t frame = 0, overrun = 0, parity = 0, brk = 0, bufOverrun = 0;
    uint32_t ioError = 0;  // failures of the device itself, counted as CE_IOE
};

class CPortDevice {
  public:
    virtual ~CPortDevice() = default;

    // Opens the device and applies the settings; EINVAL for settings it cannot do.
    virtual int Open(const CommSettings& settings) = 0;
    virtual void Close() = 0;

    // Up to n received bytes; nRead 0 when none wait. A hung-up device gives EIO.
    virtual int Read(uint8_t* pBuffer, size_t n, size_t& nRead) = 0;
    // Takes as much as the device accepts now; nWritten 0 while output is held.
    virtual int Write(const uint8_t* pBuffer, size_t n, size_t& nWritten) = 0;
    // Bytes received and not yet read.
    virtual int BytesWaiting(size_t& n) = 0;
    virtual int Purge(bool bReceive, bool bTransmit) = 0;

    // MS_ bits of CCommDlg.
    virtual int GetModemLines(uint32_t& dwModemStatus) = 0;
    // SETDTR, CLRDTR, SETRTS or CLRRTS.
    virtual int SetLine(uint32_t dwFunction) = 0;
    virtual int GetCounters(LineCounters& counters) = 0;
    // Holds the output in the break state for about nMs, then releases it
    // (blocks that long): 0, or ENOTTY for a device that has no break to send.
    virtual int SendBreak(uint32_t /*nMs*/) { return ENOTTY; }

    // What the watch thread waits on. EventFd: becomes readable on every arrival
    // of data (watched edge-triggered) and reports POLLHUP/POLLERR on hang-up.
    virtual int EventFd() const = 0;
    // Readable when modem lines or counters changed (-1: none); DrainStatus resets it.
    virtual int StatusFd() const { return -1; }
    virtual void DrainStatus() {}
    // How often to sample lines and counters when there is no StatusFd (-1: never).
    virtual int StatusIntervalMs() const { return -1; }
    // Pollable for POLLOUT when Write may take more (-1: retry after a short wait).
    virtual int WriteWaitFd() const { return -1; }
    // The settings the program at the far end chose, where the device can see
    // them (a pseudo terminal's slave); false otherwise.
    virtual bool PeerSettings(CommSettings&) { return false; }
    // Whether those settings changed since the last call; the watch thread
    // asks at each wake-up and every StatusIntervalMs.
    virtual bool PeerSettingsChanged() { return false; }
    // Whether the device holds output itself (a pseudo terminal after the
    // program's XOFF), where the kernel does not; its Write then takes nothing.
    virtual bool OutputHeld() { return false; }
    // Changes the line settings of the open device (rate, frame, flow):
    // 0, or ENOTTY where the device has none to change.
    virtual int Reconfigure(const CommSettings&) { return ENOTTY; }
    // A description (CP932) of the line error last counted, taken once; empty
    // when the device has none.
    virtual std::string TakeLineErrorText() { return {}; }
    // Why the last Open failed (CP932), taken once, where the device can say
    // more than the error code; empty otherwise.
    virtual std::string TakeOpenErrorText() { return {}; }
    // What the last Open that succeeded changed of what was asked (CP932), for
    // the log, taken once; empty otherwise.
    virtual std::string TakeOpenNoteText() { return {}; }

    // After Open: lowers the delay with which received bytes reach the host,
    // until Close puts it back, and says what was done for the journal's OPEN
    // line ("latency=1ms"); empty for a device that has no such delay.
    virtual std::string LowerLatency() { return {}; }
    // After Open: has the driver key RTS while sending (RS-485): 0, or the
    // errno value of a device whose driver cannot (ENOTTY).
    virtual int EnableRs485(const Rs485Settings&);
    // After Open, where EnableRs485 failed: the device raises and lowers RTS
    // around each write itself, as well as it can.
    virtual void ToggleRtsAroundWrites(const Rs485Settings&) {}
};

// Applies SETDTR, CLRDTR, SETRTS or CLRRTS to emulated DTR and RTS lines:
// 0, or EINVAL for any other function code.
int ApplyLineFunction(uint32_t dwFunction, bool& bDtr, bool& bRts);

// The bytes waiting to be read on a descriptor (FIONREAD): 0, EBADF for -1,
// or the errno value of the query.
int BytesQueuedOn(int fd, size_t& n);
// The one rule by which every device reads and writes its non-blocking
// descriptor: nothing to read or no room (EAGAIN, EINTR) is no error and
// moves nothing; a read of 0 bytes is the far end gone (EIO); any other
// failure is its errno value; -1 is EBADF.
int ReadQueued(int fd, uint8_t* pBuffer, size_t n, size_t& nRead);
int WriteQueued(int fd, const uint8_t* pBuffer, size_t n, size_t& nWritten);
// Reads and drops what waits on a non-blocking descriptor.
void DiscardQueued(int fd);

// The event descriptor a device signals when its lines or error counters
// changed (StatusFd): the watch thread waits on it and drains it.
class CStatusEvent {
  public:
    CStatusEvent() = default;
    ~CStatusEvent() { Close(); }
    CStatusEvent(const CStatusEvent&) = delete;
    CStatusEvent& operator=(const CStatusEvent&) = delete;

    int Open();  // 0 or the errno value of eventfd
    void Close();
    void Signal();
    void Drain();
    int Fd() const { return m_fd; }

  private:
    int m_fd = -1;
};

}  // namespace pelnor
