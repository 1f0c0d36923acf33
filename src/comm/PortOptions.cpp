/*
 * Cuts the list after a device text's last question mark into key and value pairs and applies them
 * to the settings. The keys are looked at first: one unknown key or missing equals sign leaves the
 * whole text as the device, with no error. The values are checked only once every key is known, so
 * a bad value gives EINVAL.
 */
#include "comm/PortOptions.h"

#include <cerrno>
#include <charconv>
#include <vector>

namespace pelnor {

namespace {

constexpr std::string_view kKeys[] = {"latency", "rs485-delay-before", "rs485-delay-after",
                                      "rs485-rts", "rs485-rx"};

bool IsOptionKey(std::string_view key) {
    for (std::string_view known : kKeys)
        if (key == known) return true;
    return false;
}

bool ParseMs(std::string_view text, uint32_t& nMs) {
    const auto [end, err] = std::from_chars(text.data(), text.data() + text.size(), nMs);
    // The number must fill the whole text: "5ms" stops short of the end and is refused, as is
    // 10001 for its size.
    return err == std::errc{} && end == text.data() + text.size() && nMs <= 10000;
}

bool ApplyOption(std::string_view key, std::string_view value, PortOptions& options) {
    Rs485Settings& rs485 = options.rs485;
    if (key == "latency") {
        if (value != "low" && value != "driver") return false;
        options.bKeepLatency = value == "driver";
        return true;
    }
    if (key == "rs485-delay-before") return ParseMs(value, rs485.nDelayBeforeMs);
    if (key == "rs485-delay-after") return ParseMs(value, rs485.nDelayAfterMs);
    if (key == "rs485-rts") {
        if (value != "high" && value != "low") return false;
        rs485.bRtsLowOnSend = value == "low";
        return true;
    }
    // SplitPortOptions lets only the keys of kKeys through, and the other four have returned
    // above. A key added there needs its own branch before this line.
    if (value != "0" && value != "1") return false;  // rs485-rx
    rs485.bReceiveDuringSend = value == "1";
    return true;
}

}  // namespace

int SplitPortOptions(std::string_view text, std::string& device, PortOptions& options) {
    options = {};
    device = std::string(text);
    const size_t mark = text.rfind('?');
    if (mark == std::string_view::npos) return 0;
    std::vector<std::pair<std::string_view, std::string_view>> pairs;
    std::string_view rest = text.substr(mark + 1);
    while (true) {
        const size_t comma = rest.find(',');
        const std::string_view item = rest.substr(0, comma);
        const size_t eq = item.find('=');
        // An empty item, as after a trailing comma, has no equals sign and so ends here too.
        if (eq == std::string_view::npos || !IsOptionKey(item.substr(0, eq))) return 0;
        pairs.emplace_back(item.substr(0, eq), item.substr(eq + 1));
        if (comma == std::string_view::npos) break;
        rest.remove_prefix(comma + 1);
    }
    for (const auto& [key, value] : pairs)
        if (!ApplyOption(key, value, options)) return EINVAL;
    device = std::string(text.substr(0, mark));
    return 0;
}

}  // namespace pelnor
