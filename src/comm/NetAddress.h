// The address part of a network port ("HOST:PORT", "[::1]:PORT") and a
// connect that is bounded in time, name resolution included, so that opening
// a port never holds the user-interface thread longer than the bound.
#pragma once

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

namespace pelnor {

// The errno a name that does not resolve gives ("machine is not on the network").
constexpr int kErrnoHostNotFound = ENONET;

struct NetAddress {
    std::string host;  // without the brackets of an IPv6 literal
    uint16_t nPort = 0;
};

// Splits "HOST:PORT"; EINVAL when the host is empty, the port is not a number
// from 1 to 65535, or an IPv6 literal lacks its brackets.
int ParseNetAddress(std::string_view text, NetAddress& address);

// Resolves the host and connects to the first address that answers before the
// deadline. On success fd is a connected, non-blocking stream socket with
// TCP_NODELAY and keep-alive probes. Errors: kErrnoHostNotFound, ECONNREFUSED, EHOSTUNREACH,
// ENETUNREACH, ETIMEDOUT (the deadline passed), or another errno of connect.
int ConnectBounded(const NetAddress& address, std::chrono::steady_clock::time_point deadline,
                   int& fd);

// Milliseconds left until the deadline, 0 once it has passed.
int MillisecondsLeft(std::chrono::steady_clock::time_point deadline);

}  // namespace pelnor
