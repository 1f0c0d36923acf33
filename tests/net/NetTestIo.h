// Small waits the network-port tests share: for a descriptor to become
// readable, for a number of bytes to arrive through a device, for a condition.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "comm/PortDevice.h"

namespace pelnor::test {

// poll() revents of fd for events within timeoutMs (0 when none came).
short WaitFd(int fd, short events, int timeoutMs);
// Reads through the device until n bytes came or timeoutMs passed.
std::string ReadBytes(CPortDevice& device, size_t n, int timeoutMs = 3000);
// Writes everything, waiting on the device's write descriptor while it is full.
bool WriteAll(CPortDevice& device, const std::string& bytes, int timeoutMs = 3000);
// Polls pred every millisecond until it holds or timeoutMs passed.
bool WaitUntil(const std::function<bool()>& pred, int timeoutMs = 3000);
// Every byte value 0..255, then the telnet-looking runs that must pass unchanged.
std::string AllByteValues();

}  // namespace pelnor::test
