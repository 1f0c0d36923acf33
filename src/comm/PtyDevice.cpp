/*
 * Acts as the far end of a serial line through a pseudo terminal: data passes over the master,
 * while the slave, held open too, shows the settings the program chose. Open makes the pair and
 * then the link, and on a failure after the master is open undoes both through Close. With
 * software flow control, Read and Write both pull input through TakeInput, which turns XON and
 * XOFF into m_bHeld and parks the other bytes in m_input. The links are also listed in a fixed
 * table, from which RemovePtyLinksNow can delete them without a lock or an allocation.
 */
#include "comm/PtyDevice.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "comm/Termios2Rate.h"

namespace pelnor {

namespace {

// The links made by open devices, kept where a signal handler can reach them
// without taking a lock: a slot is claimed with its flag and filled before
// the flag says it is in use.
struct LinkSlot {
    std::atomic<int> state{0};  // 0 free, 1 being filled or emptied, 2 in use
    char link[PATH_MAX];
    char target[64];
};
constexpr int kLinkSlots = 16;
LinkSlot g_links[kLinkSlots];

// The link is read back and compared first, so that a path that by now points to another terminal
// is kept.
void RemoveLinkIfOurs(const char* link, const char* target) {
    char now[sizeof LinkSlot::target];
    const ssize_t n = readlink(link, now, sizeof now - 1);
    if (n < 0) return;
    now[n] = '\0';
    if (std::strcmp(now, target) == 0) unlink(link);
}

int ClaimSlot(const std::string& link, const std::string& target) {
    if (link.size() >= PATH_MAX || target.size() >= sizeof LinkSlot::target) return -1;
    for (int i = 0; i < kLinkSlots; ++i) {
        int expected = 0;
        // Going from 0 to 1 reserves the slot against other threads. RemovePtyLinksNow looks only
        // at slots in state 2, so it never meets a half-copied path.
        if (!g_links[i].state.compare_exchange_strong(expected, 1)) continue;
        std::memcpy(g_links[i].link, link.c_str(), link.size() + 1);
        std::memcpy(g_links[i].target, target.c_str(), target.size() + 1);
        g_links[i].state = 2;
        return i;
    }
    return -1;
}

void ReleaseSlot(const std::string& link) {
    for (LinkSlot& slot : g_links) {
        int expected = 2;
        if (slot.state.load() != 2 || link != slot.link) continue;
        if (slot.state.compare_exchange_strong(expected, 1)) slot.state = 0;
    }
}

void RemoveLinksAtExit() {
    RemovePtyLinksNow();
}

std::string AbsolutePath(const std::string& path) {
    if (path.empty() || path[0] == '/') return path;
    char cwd[PATH_MAX];
    if (!getcwd(cwd, sizeof cwd)) return path;
    return std::string(cwd) + "/" + path;
}

// A symbolic link into /dev/pts whose pseudo terminal no longer exists: what a
// run that was killed leaves behind. Anything else at the path is kept.
bool IsStalePtyLink(const std::string& path) {
    struct stat st {};
    if (lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return false;
    char target[PATH_MAX];
    const ssize_t n = readlink(path.c_str(), target, sizeof target - 1);
    if (n < 0) return false;
    target[n] = '\0';
    if (std::strncmp(target, "/dev/pts/", 9) != 0) return false;
    // stat follows the link, so ENOENT means that the terminal it names is gone. Any other error,
    // such as a denied access, does not make the link stale.
    return stat(target, &st) != 0 && errno == ENOENT;
}

}  // namespace

void RemovePtyLinksNow() {
    for (LinkSlot& slot : g_links)
        if (slot.state.load() == 2) RemoveLinkIfOurs(slot.link, slot.target);
}

int CPtyDevice::Open(const CommSettings& settings) {
    if (m_masterFd >= 0) return EBUSY;
    if (m_linkPath.empty()) return ENOENT;
    // Close and the link table use this path later, when the working directory may have changed; a
    // relative path would then miss the link.
    m_linkPath = AbsolutePath(m_linkPath);
    m_masterFd = posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (m_masterFd < 0) return errno;
    char name[64];
    int err = 0;
    // EIO stands in should errno be 0, since err must not be 0 here or the set-up would go on
    // without a valid name.
    if (grantpt(m_masterFd) != 0 || unlockpt(m_masterFd) != 0 ||
        ptsname_r(m_masterFd, name, sizeof name) != 0)
        err = errno ? errno : EIO;
    if (!err) {
        m_slavePath = name;
        m_slaveFd = ::open(name, O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
        if (m_slaveFd < 0) err = errno;
    }
    if (!err) {
        // Raw at the sequence's rate until the program sets its own.
        termios tio{};
        if (tcgetattr(m_slaveFd, &tio) == 0) {
            cfmakeraw(&tio);
            tio.c_cflag |= CLOCAL | CREAD;
            cfsetspeed(&tio, B9600);
            tcsetattr(m_slaveFd, TCSANOW, &tio);
            SetTermios2Rate(m_slaveFd, settings.BaudRate);
        }
        err = MakeLink();
    }
    if (err) {
        // Close copes with a half-made device: it removes the link only if m_bLinked is set and
        // closes only descriptors that are not -1.
        Close();
        return err;
    }
    m_bSoftFlow = settings.fOutX;
    m_cXon = settings.XonChar;
    m_cXoff = settings.XoffChar;
    m_bHeld = false;
    m_input.clear();
    PeerSettingsChanged();  // what the program finds is no change
    return 0;
}

int CPtyDevice::MakeLink() {
    // A static local is initialised once, so the exit handler is registered a single time however
    // many devices are opened.
    static const bool bAtExit = std::atexit(RemoveLinksAtExit) == 0;
    (void)bAtExit;
    // symlink never replaces what is at the path, so trying it first leaves an existing file
    // untouched. Only a stale link is removed, followed by one more try.
    if (symlink(m_slavePath.c_str(), m_linkPath.c_str()) != 0) {
        if (errno != EEXIST) return errno;
        if (!IsStalePtyLink(m_linkPath)) return EEXIST;
        unlink(m_linkPath.c_str());
        if (symlink(m_slavePath.c_str(), m_linkPath.c_str()) != 0) return errno;
    }
    m_bLinked = true;
    // The seventeenth link held at once in the process ends up here, as the table has 16 slots.
    if (ClaimSlot(m_linkPath, m_slavePath) < 0) {
        // Without a slot a signal could leave the link behind: refuse instead.
        unlink(m_linkPath.c_str());
        m_bLinked = false;
        return EMFILE;
    }
    return 0;
}

void CPtyDevice::Close() {
    if (m_bLinked) {
        ReleaseSlot(m_linkPath);
        RemoveLinkIfOurs(m_linkPath.c_str(), m_slavePath.c_str());
        m_bLinked = false;
    }
    for (int* fd : {&m_slaveFd, &m_masterFd})
        if (*fd >= 0) {
            ::close(*fd);
            *fd = -1;
        }
}

int CPtyDevice::Read(uint8_t* pBuffer, size_t n, size_t& nRead) {
    nRead = 0;
    if (m_masterFd < 0) return EBADF;
    if (n == 0) return 0;
    if (m_bSoftFlow) {
        if (int err = TakeInput()) return err;
        std::lock_guard lock(m_inputMutex);
        // With 10 bytes parked and n = 4, four are handed out and six stay in order for the next
        // Read.
        nRead = std::min(n, m_input.size());
        std::memcpy(pBuffer, m_input.data(), nRead);
        m_input.erase(m_input.begin(), m_input.begin() + static_cast<ptrdiff_t>(nRead));
        return 0;
    }
    return ReadQueued(m_masterFd, pBuffer, n, nRead);
}

int CPtyDevice::TakeInput() {
    uint8_t buffer[4096];
    for (;;) {
        size_t n = 0;
        if (const int err = ReadQueued(m_masterFd, buffer, sizeof buffer, n)) return err;
        if (n == 0) return 0;
        // This can lower n to 0 when the buffer held nothing but flow characters. The loop still
        // goes on, because the test for an empty queue was made on the count before.
        FollowFlowCharacters(buffer, n);
        std::lock_guard lock(m_inputMutex);
        m_input.insert(m_input.end(), buffer, buffer + n);
    }
}

// As the driver does with IXON: XOFF holds, XON releases, both are taken out.
void CPtyDevice::FollowFlowCharacters(uint8_t* pBytes, size_t& n) {
    // Bytes are moved down in place, as kept never passes i. From A, XOFF, B it leaves A, B with n
    // = 2 and the output held; of several flow characters the last one decides.
    size_t kept = 0;
    for (size_t i = 0; i < n; ++i) {
        if (pBytes[i] == m_cXoff)
            m_bHeld = true;
        else if (pBytes[i] == m_cXon)
            m_bHeld = false;
        else
            pBytes[kept++] = pBytes[i];
    }
    n = kept;
}

bool CPtyDevice::OutputHeld() {
    if (!m_bSoftFlow || m_masterFd < 0) return false;
    // The input has to be read before m_bHeld is looked at: an XON may still be queued, and a
    // program that only sends would otherwise stay held until its next Read.
    TakeInput();  // a failed read is reported by the next Read
    return m_bHeld;
}

int CPtyDevice::Write(const uint8_t* pBuffer, size_t n, size_t& nWritten) {
    nWritten = 0;
    if (m_masterFd < 0) return EBADF;
    // A held line is no error: the caller gets 0 with nWritten at 0 and can offer the same bytes
    // again.
    if (OutputHeld()) return 0;
    return WriteQueued(m_masterFd, pBuffer, n, nWritten);
}

int CPtyDevice::BytesWaiting(size_t& n) {
    // TakeInput may already have moved bytes out of the kernel's queue, so the count is the sum of
    // both places.
    const int err = BytesQueuedOn(m_masterFd, n);
    std::lock_guard lock(m_inputMutex);
    n += m_input.size();
    return err;
}

int CPtyDevice::Purge(bool bReceive, bool bTransmit) {
    if (m_masterFd < 0) return EBADF;
    if (!bReceive && !bTransmit) return 0;
    // On the master, input is what the program wrote and output what waits for it.
    const int queue = bReceive && bTransmit ? TCIOFLUSH : bReceive ? TCIFLUSH : TCOFLUSH;
    // Bytes parked in m_input have left the terminal, so tcflush alone would not drop them.
    if (bReceive) {
        std::lock_guard lock(m_inputMutex);
        m_input.clear();
    }
    return tcflush(m_masterFd, queue) == 0 ? 0 : errno;
}

int CPtyDevice::GetModemLines(uint32_t& dwModemStatus) {
    dwModemStatus = 0;
    return m_masterFd < 0 ? EBADF : ENOTTY;
}

int CPtyDevice::SetLine(uint32_t) {
    return m_masterFd < 0 ? EBADF : ENOTTY;
}

int CPtyDevice::GetCounters(LineCounters& counters) {
    counters = {};
    return m_masterFd < 0 ? EBADF : ENOTTY;
}

bool CPtyDevice::PeerSettings(CommSettings& settings) {
    termios tio{};
    if (m_slaveFd < 0 || tcgetattr(m_slaveFd, &tio) != 0) return false;
    uint32_t nRate = 0;
    if (GetTermios2Rate(m_slaveFd, nRate) != 0) return false;
    settings.BaudRate = nRate;
    settings.ByteSize = 8;
    settings.Parity = 0;
    // Coded as in a Windows DCB, where 0 is one stop bit and 2 is two.
    settings.StopBits = (tio.c_cflag & CSTOPB) ? 2 : 0;
    settings.fOutxCtsFlow = (tio.c_cflag & CRTSCTS) ? 1 : 0;
    settings.fOutxDsrFlow = 0;
    settings.fOutX = (tio.c_iflag & IXON) ? 1 : 0;
    settings.fInX = (tio.c_iflag & IXOFF) ? 1 : 0;
    settings.XonChar = tio.c_cc[VSTART];
    settings.XoffChar = tio.c_cc[VSTOP];
    return true;
}

bool CPtyDevice::PeerSettingsChanged() {
    CommSettings now;
    if (!PeerSettings(now)) return false;
    // The settings are packed into one number so that a single comparison finds a change. The rate
    // fills the upper 32 bits, and an XON of 0x11 with an XOFF of 0x13 makes the lowest 16 bits
    // 0x1113. ByteSize, Parity and fOutxDsrFlow are left out because PeerSettings always gives
    // them the same values.
    const uint64_t key = uint64_t{now.BaudRate} << 32 | uint64_t{now.StopBits} << 24 |
                         uint64_t{now.fOutxCtsFlow} << 18 | uint64_t{now.fOutX} << 17 |
                         uint64_t{now.fInX} << 16 | uint64_t{now.XonChar} << 8 | now.XoffChar;
    if (key == m_nSettingsKey) return false;
    m_nSettingsKey = key;
    return true;
}

}  // namespace pelnor
