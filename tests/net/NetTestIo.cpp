/*
 * Bounded waiting for tests that drive a non-blocking device or a condition changed by another
 * thread. Each loop fixes a steady-clock deadline once, tries the operation first and looks at the
 * time only when nothing moved, so even a timeout of 0 gets one attempt.
 */
#include "NetTestIo.h"

#include <poll.h>

#include <algorithm>
#include <chrono>
#include <thread>

namespace pelnor::test {

namespace {

using Clock = std::chrono::steady_clock;

int LeftMs(Clock::time_point limit) {
    // The cast truncates, so 0.9 ms left counts as 0, which callers take as time up.
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(limit - Clock::now());
    return left.count() > 0 ? static_cast<int>(left.count()) : 0;
}

}  // namespace

short WaitFd(int fd, short events, int timeoutMs) {
    pollfd pfd{fd, events, 0};
    // revents can hold POLLHUP or POLLERR unasked, so callers mask the bit they want. A failed
    // poll also gives 0.
    return ::poll(&pfd, 1, timeoutMs) > 0 ? pfd.revents : 0;
}

std::string ReadBytes(CPortDevice& device, size_t n, int timeoutMs) {
    const auto limit = Clock::now() + std::chrono::milliseconds(timeoutMs);
    std::string got;
    uint8_t buffer[65536];
    while (got.size() < n) {
        size_t nRead = 0;
        // A device error ends the loop, and what came before it is still returned.
        if (device.Read(buffer, std::min(n - got.size(), sizeof buffer), nRead) != 0) break;
        got.append(reinterpret_cast<const char*>(buffer), nRead);
        if (nRead == 0) {
            const int left = LeftMs(limit);
            if (left == 0) break;
            // Waits at most 50 ms at a time, then reads again even if the descriptor stayed quiet.
            WaitFd(device.EventFd(), POLLIN, std::min(left, 50));
        }
    }
    return got;
}

bool WriteAll(CPortDevice& device, const std::string& bytes, int timeoutMs) {
    const auto limit = Clock::now() + std::chrono::milliseconds(timeoutMs);
    size_t nDone = 0;
    while (nDone < bytes.size()) {
        size_t nWritten = 0;
        if (device.Write(reinterpret_cast<const uint8_t*>(bytes.data()) + nDone,
                         bytes.size() - nDone, nWritten) != 0)
            return false;
        nDone += nWritten;
        if (nWritten == 0) {
            const int left = LeftMs(limit);
            if (left == 0) return false;
            // Without a descriptor to wait on, the write is retried every millisecond.
            if (device.WriteWaitFd() >= 0)
                WaitFd(device.WriteWaitFd(), POLLOUT, std::min(left, 10));
            else
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    return true;
}

bool WaitUntil(const std::function<bool()>& pred, int timeoutMs) {
    const auto limit = Clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!pred()) {
        if (Clock::now() >= limit) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

std::string AllByteValues() {
    std::string bytes;
    for (int i = 0; i < 256; ++i) bytes.push_back(static_cast<char>(i));
    // IAC IAC, IAC SB ... IAC SE, IAC WILL, CR NUL, CR LF as plain data.
    bytes += std::string("\xFF\xFF\xFF\xFA\x2C\x01\xFF\xF0\xFF\xFB\x2C\r\0\r\n\xFF", 16);
    // The explicit length 16 keeps the NUL inside the literal from cutting it short: 256 + 16 =
    // 272 bytes.
    return bytes;
}

}  // namespace pelnor::test
