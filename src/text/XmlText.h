// Text written into an XML document (the JUnit report, the timeline's SVG).
#pragma once

#include <string>
#include <string_view>

namespace pelnor::xmltext {

// Text for an attribute or element: & < > " escaped; characters XML 1.0 cannot
// carry (the C0 controls but tab and line feed) and bytes that are not UTF-8
// (a file name is any bytes) become U+FFFD; CR is left out. The result always
// parses.
std::string Escaped(std::string_view text);

}  // namespace pelnor::xmltext
