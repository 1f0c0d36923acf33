/*
 * Picks a device class by the scheme at the front of the text and hands it the remainder unparsed.
 * IsNetworkDevice and CreateNetworkDevice test the same two prefixes separately, so a new scheme
 * has to go into both.
 */
#include "comm/NetDeviceFactory.h"

#include <string>

#include "comm/Rfc2217Device.h"
#include "comm/TcpDevice.h"

namespace pelnor {

namespace {

constexpr std::string_view kTcpScheme = "tcp://";
constexpr std::string_view kRfc2217Scheme = "rfc2217://";

bool HasScheme(std::string_view device, std::string_view scheme) {
    if (device.size() < scheme.size()) return false;
    for (size_t i = 0; i < scheme.size(); ++i) {
        const char c = device[i];
        const char lower = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
        if (lower != scheme[i]) return false;
    }
    return true;
}

}  // namespace

bool IsNetworkDevice(std::string_view device) {
    return HasScheme(device, kTcpScheme) || HasScheme(device, kRfc2217Scheme);
}

std::unique_ptr<CPortDevice> CreateNetworkDevice(std::string_view device) {
    if (HasScheme(device, kTcpScheme))
        return std::make_unique<CTcpDevice>(std::string(device.substr(kTcpScheme.size())));
    if (HasScheme(device, kRfc2217Scheme))
        return std::make_unique<CRfc2217Device>(std::string(device.substr(kRfc2217Scheme.size())));
    return nullptr;
}

}  // namespace pelnor
