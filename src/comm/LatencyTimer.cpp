/*
 * Shortens the time a serial adapter holds back received bytes, and undoes that later. Lower first
 * looks for the adapter's sysfs timer and, when there is none, falls back to the driver's
 * low-latency flag through the open tty. Only a change that succeeded is remembered, and Restore
 * works from that memory, so settings that were already low are left alone. Restore uses the
 * caller's descriptor and must run while it is still open.
 */
#include "comm/LatencyTimer.h"

#include <fcntl.h>
#include <linux/serial.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <system_error>

namespace pelnor {

namespace {

namespace fs = std::filesystem;

constexpr const char* kLowestLatency = "1";

// The whole small attribute file, without its line feed; false when unreadable.
bool ReadAttribute(const std::string& path, std::string& value) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    char buffer[32];
    const ssize_t n = ::read(fd, buffer, sizeof buffer - 1);
    ::close(fd);
    // An empty read counts as a failure, so Lower never remembers an empty value to write back.
    if (n <= 0) return false;
    value.assign(buffer, static_cast<size_t>(n));
    while (!value.empty() && (value.back() == '\n' || value.back() == ' ')) value.pop_back();
    return !value.empty();
}

// 0 or the errno value of the open or the write.
int WriteAttribute(const std::string& path, const std::string& value) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd < 0) return errno;
    const std::string line = value + "\n";
    const ssize_t n = ::write(fd, line.data(), line.size());
    // Taken before the close, which may change errno.
    const int err = n < 0 ? errno : 0;
    ::close(fd);
    return err;
}

}  // namespace

std::string LatencyTimerAttribute(const std::string& root, const std::string& ttyPath) {
    const fs::path ttyClass = fs::path(root + "/sys/class/tty");
    fs::path path = ttyPath;
    std::error_code ec;
    // Follows links (by-id, by-path, links of one's own) until a name the tty
    // class knows; a bounded number of hops, as the kernel allows.
    for (int nHops = 0; nHops < 40; ++nHops) {
        // Only the last path component matters: /dev/ttyUSB0 is looked up as
        // /sys/class/tty/ttyUSB0/device/latency_timer.
        const fs::path attribute = ttyClass / path.filename() / "device" / "latency_timer";
        if (fs::exists(attribute, ec)) return attribute.string();
        if (!fs::is_symlink(path, ec)) return {};
        const fs::path target = fs::read_symlink(path, ec);
        if (ec) return {};
        // A relative target counts from the link's directory: ../../ttyUSB0 in /dev/serial/by-id
        // becomes /dev/serial/by-id/../../ttyUSB0, whose file name the next hop looks up.
        path = target.is_absolute() ? target : path.parent_path() / target;
    }
    return {};
}

std::string CLatencyTimer::Lower(const std::string& ttyPath, int fd) {
    // Undoes an earlier Lower first, or its remembered value would be overwritten and lost.
    Restore();
    const std::string attribute = LatencyTimerAttribute(m_root, ttyPath);
    if (!attribute.empty()) {
        std::string previous;
        if (!ReadAttribute(attribute, previous)) return "latency=failed";
        if (previous == kLowestLatency) return "latency=1ms";
        if (const int err = WriteAttribute(attribute, kLowestLatency))
            return err == EACCES || err == EPERM ? "latency=denied" : "latency=failed";
        m_attribute = attribute;
        m_previous = previous;
        return "latency=1ms";
    }
    serial_struct serial{};
    if (fd < 0 || ioctl(fd, TIOCGSERIAL, &serial) != 0) return "latency=none";
    // Already set by someone else: m_fd stays -1, so Restore does not clear the flag.
    if (serial.flags & ASYNC_LOW_LATENCY) return "latency=low";
    serial.flags |= ASYNC_LOW_LATENCY;
    if (ioctl(fd, TIOCSSERIAL, &serial) != 0)
        return errno == EPERM || errno == EACCES ? "latency=denied" : "latency=none";
    m_fd = fd;
    return "latency=low";
}

void CLatencyTimer::Restore() {
    if (!m_attribute.empty()) (void)WriteAttribute(m_attribute, m_previous);
    m_attribute.clear();
    if (m_fd >= 0) {
        // The settings are read afresh, so that only this flag changes and other changes made
        // since are kept.
        serial_struct serial{};
        if (ioctl(m_fd, TIOCGSERIAL, &serial) == 0) {
            serial.flags &= ~ASYNC_LOW_LATENCY;
            ioctl(m_fd, TIOCSSERIAL, &serial);
        }
    }
    m_fd = -1;
}

}  // namespace pelnor
