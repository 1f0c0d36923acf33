/*
 * Drives a tty through termios and ioctl calls. Open takes the device exclusively, applies frame
 * and rate, probes which line functions it answers, sets DTR and RTS, then empties both queues.
 * The probe results steer later work: without modem lines there is no RTS toggling and no check
 * for held output at close. Where toggling was asked for, Write switches RTS around the bytes
 * itself. An m_fd of -1 means closed.
 */
#include "comm/TtyDevice.h"

#include <fcntl.h>
#include <linux/serial.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <thread>

#include "comm/CommDlg.h"
#include "comm/OutputDrain.h"
#include "comm/Termios2Rate.h"
#include "comm/TtyFlags.h"

namespace pelnor {

namespace {

struct StandardRate {
    uint32_t nRate;
    speed_t speed;
};

// speed_t values are codes for tcsetattr that need not equal the rate. A rate not listed, such as
// 128000, goes through SetTermios2Rate instead.
constexpr StandardRate kStandardRates[] = {
    {50, B50},       {75, B75},         {110, B110},       {134, B134},       {150, B150},
    {200, B200},     {300, B300},       {600, B600},       {1200, B1200},     {1800, B1800},
    {2400, B2400},   {4800, B4800},     {9600, B9600},     {19200, B19200},   {38400, B38400},
    {57600, B57600}, {115200, B115200}, {230400, B230400}, {460800, B460800}, {921600, B921600},
};

bool FindStandardRate(uint32_t nRate, speed_t& speed) {
    for (const StandardRate& entry : kStandardRates)
        if (entry.nRate == nRate) {
            speed = entry.speed;
            return true;
        }
    return false;
}

}  // namespace

int CTtyDevice::Open(const CommSettings& settings) {
    if (m_fd >= 0) return EBUSY;
    if (int err = OpenExclusive()) return err;
    if (int err = ApplySettings(settings)) {
        Close();
        return err;
    }
    int lines = 0;
    // A pseudo terminal refuses these requests; that is no error, it just turns off the work that
    // needs lines or counters.
    m_bModemLines = ioctl(m_fd, TIOCMGET, &lines) == 0;
    serial_icounter_struct icount{};
    m_bCounters = ioctl(m_fd, TIOCGICOUNT, &icount) == 0;
    ApplyInitialLines(settings);
    // Drops what came in before the settings were in force, which may have been received at
    // another rate or frame.
    tcflush(m_fd, TCIOFLUSH);
    return 0;
}

int CTtyDevice::Reconfigure(const CommSettings& settings) {
    return m_fd < 0 ? EBADF : ApplySettings(settings);
}

int CTtyDevice::OpenExclusive() {
    // O_NONBLOCK keeps the open from waiting for carrier, and O_NOCTTY keeps the tty from becoming
    // the process's controlling terminal.
    m_fd = ::open(m_path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (m_fd < 0) return errno;
    int err = 0;
    if (!isatty(m_fd)) err = ENOTTY;
    // Root ignores TIOCEXCL, so a lock on the device keeps a second opener out as well.
    else if (flock(m_fd, LOCK_EX | LOCK_NB) != 0)
        err = (errno == EWOULDBLOCK) ? EBUSY : errno;
    else if (ioctl(m_fd, TIOCEXCL) != 0)
        err = errno;
    if (err) {
        ::close(m_fd);
        m_fd = -1;
    }
    return err;
}

int CTtyDevice::ApplySettings(const CommSettings& settings) {
    if (settings.BaudRate == 0) return EINVAL;
    TtyFlags flags;
    if (int err = TtyFlagsFor(settings, flags)) return err;

    termios tio{};
    if (tcgetattr(m_fd, &tio) != 0) return errno;
    // cfmakeraw clears bits such as CSIZE, PARENB and IXON, so it has to come before ApplyTtyFlags
    // or it would wipe the flags set there.
    cfmakeraw(&tio);
    ApplyTtyFlags(flags, tio);
    // With O_NONBLOCK, VMIN 1 makes an empty read EAGAIN, so 0 means hang-up.
    tio.c_cc[VMIN] = 1;
    tio.c_cc[VTIME] = 0;
    // B38400 only fills the field for a rate outside the table; SetTermios2Rate sets the real one
    // after tcsetattr, which would otherwise overwrite it.
    speed_t speed = B38400;
    const bool bStandard = FindStandardRate(settings.BaudRate, speed);
    cfsetispeed(&tio, speed);
    cfsetospeed(&tio, speed);
    if (tcsetattr(m_fd, TCSANOW, &tio) != 0) return errno;
    if (!bStandard)
        if (int err = SetTermios2Rate(m_fd, settings.BaudRate)) return err;

    // tcsetattr succeeds when any part was taken: check that the frame format was.
    termios applied{};
    if (tcgetattr(m_fd, &applied) != 0) return errno;
    if ((applied.c_cflag & kTtyFrameMask) != (tio.c_cflag & kTtyFrameMask)) return EINVAL;
    m_nRate = settings.BaudRate;
    return 0;
}

void CTtyDevice::ApplyInitialLines(const CommSettings& settings) {
    if (!m_bModemLines) return;
    SetLine(settings.fDtrControl == 0 ? CLRDTR : SETDTR);
    m_bToggleRts = false;
    // RTS following the send is set up after the open (EnableRs485).
    if (settings.fRtsControl == 3) return;
    SetLine(settings.fRtsControl == 0 ? CLRRTS : SETRTS);
}

std::string CTtyDevice::LowerLatency() {
    return m_fd < 0 ? std::string() : m_latency.Lower(m_path, m_fd);
}

int CTtyDevice::EnableRs485(const Rs485Settings& settings) {
    if (m_fd < 0) return EBADF;
    serial_rs485 before{};
    // Reading the present mode first makes a driver without RS-485 fail before anything changes,
    // and gives Close the mode to put back.
    if (ioctl(m_fd, TIOCGRS485, &before) != 0) return errno;
    serial_rs485 wanted = KernelRs485(settings);
    if (ioctl(m_fd, TIOCSRS485, &wanted) != 0) return errno;
    m_rs485Before = before;
    m_bRs485Set = true;
    return 0;
}

void CTtyDevice::ToggleRtsAroundWrites(const Rs485Settings& settings) {
    m_toggle = settings;
    m_bToggleRts = m_bModemLines;
    // RTS idles at the opposite of its sending level: with bRtsLowOnSend it rests set and Write
    // clears it.
    if (m_bToggleRts) SetLine(settings.bRtsLowOnSend ? SETRTS : CLRRTS);
}

void CTtyDevice::Close() {
    if (m_fd < 0) return;
    // Must run while the descriptor is open and m_bModemLines still holds what Open found.
    DropHeldOutput();
    m_latency.Restore();
    if (m_bRs485Set) ioctl(m_fd, TIOCSRS485, &m_rs485Before);
    m_bRs485Set = false;
    // Exclusive mode outlives the descriptor (a pty keeps it while its master
    // is open): left set, it refuses every later open by anyone but root.
    ioctl(m_fd, TIOCNXCL);
    ::close(m_fd);
    m_fd = -1;
    m_bModemLines = m_bCounters = m_bToggleRts = false;
}

int CTtyDevice::Read(uint8_t* pBuffer, size_t n, size_t& nRead) {
    return ReadQueued(m_fd, pBuffer, n, nRead);
}

int CTtyDevice::Write(const uint8_t* pBuffer, size_t n, size_t& nWritten) {
    nWritten = 0;
    if (m_fd < 0) return EBADF;
    if (m_bToggleRts) {
        SetLine(m_toggle.bRtsLowOnSend ? CLRRTS : SETRTS);
        if (m_toggle.nDelayBeforeMs)
            std::this_thread::sleep_for(std::chrono::milliseconds(m_toggle.nDelayBeforeMs));
    }
    if (const int err = WriteQueued(m_fd, pBuffer, n, nWritten)) return err;
    // Only a write taken whole returns RTS to rest; after a short one it stays at the sending
    // level for the bytes still to come.
    if (m_bToggleRts && nWritten == n) WaitDrainedThenDropRts(n);
    return 0;
}

// Drops output that CTS flow control holds, so that close() does not wait
// for it until the driver's closing wait ends; output the line takes goes out.
void CTtyDevice::DropHeldOutput() {
    termios tio{};
    if (!m_bModemLines || tcgetattr(m_fd, &tio) != 0 || !(tio.c_cflag & CRTSCTS)) return;
    // The probe hands the queue length, the CTS state, a clock and a sleep to OutputLeftHeld. A
    // failed queue request gives -1, and a failed line request counts as not held.
    const OutputQueueProbe probe{
        [this] {
            int queued = 0;
            return ioctl(m_fd, TIOCOUTQ, &queued) == 0 ? queued : -1;
        },
        [this] {
            int lines = 0;
            return ioctl(m_fd, TIOCMGET, &lines) == 0 && !(lines & TIOCM_CTS);
        },
        [] {
            return std::chrono::duration_cast<std::chrono::microseconds>(
                       std::chrono::steady_clock::now().time_since_epoch())
                .count();
        },
        [](int64_t nMicros) { std::this_thread::sleep_for(std::chrono::microseconds(nMicros)); }};
    if (OutputLeftHeld(probe, OutputHoldMicros(m_nRate))) tcflush(m_fd, TCOFLUSH);
}

// Waits, at most twice the time the bytes take on the line, until the
// driver has sent them, then lowers RTS again.
void CTtyDevice::WaitDrainedThenDropRts(size_t nBytes) {
    // Twelve bits is the longest frame: start, eight data, parity and two stop bits. 100 bytes at
    // 9600 take 125 ms, so the limit is 20 + 250 = 270 ms. A rate of 0 is replaced by 1 to avoid
    // dividing by zero.
    const auto limit =
        std::chrono::steady_clock::now() +
        std::chrono::milliseconds(20 + 2 * nBytes * 12 * 1000 / (m_nRate ? m_nRate : 1));
    int queued = 0;
    while (ioctl(m_fd, TIOCOUTQ, &queued) == 0 && queued > 0 &&
           std::chrono::steady_clock::now() < limit)
        std::this_thread::sleep_for(std::chrono::microseconds(kRs485ToggleLookMicros));
    // TIOCOUTQ may reach 0 while the UART still shifts out its last bytes; tcdrain waits for
    // those, as an early RTS change would cut the frame short.
    tcdrain(m_fd);
    if (m_toggle.nDelayAfterMs)
        std::this_thread::sleep_for(std::chrono::milliseconds(m_toggle.nDelayAfterMs));
    SetLine(m_toggle.bRtsLowOnSend ? SETRTS : CLRRTS);
}

int CTtyDevice::BytesWaiting(size_t& n) {
    return BytesQueuedOn(m_fd, n);
}

int CTtyDevice::Purge(bool bReceive, bool bTransmit) {
    if (m_fd < 0) return EBADF;
    if (!bReceive && !bTransmit) return 0;
    const int queue = bReceive && bTransmit ? TCIOFLUSH : bReceive ? TCIFLUSH : TCOFLUSH;
    return tcflush(m_fd, queue) == 0 ? 0 : errno;
}

int CTtyDevice::GetModemLines(uint32_t& dwModemStatus) {
    dwModemStatus = 0;
    if (m_fd < 0) return EBADF;
    int lines = 0;
    if (ioctl(m_fd, TIOCMGET, &lines) != 0) return errno;
    dwModemStatus = ModemStatusOfTiocm(lines);
    return 0;
}

int CTtyDevice::SetLine(uint32_t dwFunction) {
    if (m_fd < 0) return EBADF;
    int bit = 0;
    unsigned long request = 0;
    // TIOCMBIS and TIOCMBIC change just the bit passed, so setting DTR leaves RTS alone and the
    // reverse. Other function codes get EINVAL.
    switch (dwFunction) {
        case SETDTR:
            bit = TIOCM_DTR, request = TIOCMBIS;
            break;
        case CLRDTR:
            bit = TIOCM_DTR, request = TIOCMBIC;
            break;
        case SETRTS:
            bit = TIOCM_RTS, request = TIOCMBIS;
            break;
        case CLRRTS:
            bit = TIOCM_RTS, request = TIOCMBIC;
            break;
        default:
            return EINVAL;
    }
    return ioctl(m_fd, request, &bit) == 0 ? 0 : errno;
}

int CTtyDevice::GetCounters(LineCounters& counters) {
    counters = {};
    if (m_fd < 0) return EBADF;
    serial_icounter_struct icount{};
    // Reading does not reset the driver's totals, so a caller finds new events by comparing two
    // readings.
    if (ioctl(m_fd, TIOCGICOUNT, &icount) != 0) return errno;
    counters.cts = static_cast<uint32_t>(icount.cts);
    counters.dsr = static_cast<uint32_t>(icount.dsr);
    counters.rng = static_cast<uint32_t>(icount.rng);
    counters.dcd = static_cast<uint32_t>(icount.dcd);
    counters.frame = static_cast<uint32_t>(icount.frame);
    counters.overrun = static_cast<uint32_t>(icount.overrun);
    counters.parity = static_cast<uint32_t>(icount.parity);
    counters.brk = static_cast<uint32_t>(icount.brk);
    counters.bufOverrun = static_cast<uint32_t>(icount.buf_overrun);
    return 0;
}

int CTtyDevice::SendBreak(uint32_t nMs) {
    if (m_fd < 0) return EBADF;
    if (ioctl(m_fd, TIOCSBRK) != 0) return errno;
    // The caller is blocked for the whole break; the line stays in it until TIOCCBRK.
    std::this_thread::sleep_for(std::chrono::milliseconds(nMs));
    return ioctl(m_fd, TIOCCBRK) == 0 ? 0 : errno;
}

int CTtyDevice::StatusIntervalMs() const {
    // Close clears both flags, so a closed device gives -1 just as a pseudo terminal does.
    return (m_bModemLines || m_bCounters) ? 10 : -1;
}

}  // namespace pelnor
