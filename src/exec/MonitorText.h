// The text of one data window (send-data, receive-data or log): CP932 lines
// joined by CR LF, at most 55,000 bytes, the oldest ten lines dropped when an
// entry would not fit. The engine writes it; a view mirrors it through the
// listener. Saving in the data-file format reads it from here.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace pelnor {

constexpr size_t kMonitorCapacity = 55000;

class IMonitorListener {
public:
    virtual ~IMonitorListener() = default;
    // lineCp932 is one whole line without its CR LF.
    virtual void OnAppendLine(std::string_view lineCp932) = 0;
    virtual void OnRemoveHeadLines(int nLines) = 0;
    virtual void OnClear() = 0;
};


}  // namespace pelnor
