// Text for XML content and attributes.
#include "text/XmlText.h"

#include "text/TextFile.h"

namespace pelnor::xmltext {
namespace {

constexpr const char* kReplacement = "\xEF\xBF\xBD";  // U+FFFD

// The length of the UTF-8 character a lead byte starts (1 for anything else).
size_t Utf8Length(unsigned char lead) {
    // Continuation bytes, 0x80 to 0xBF, fall through to 1, which Escaped takes as a stray byte.
    return lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
}

}  // namespace

// The apostrophe is not escaped, so an attribute value has to be written in double quotes.
std::string Escaped(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        const char ch = text[i];
        if (static_cast<unsigned char>(ch) >= 0x80) {
            const size_t n = Utf8Length(static_cast<unsigned char>(ch));
            // substr stops at the end of the text, so a character cut off there comes out short
            // and fails the check. After a failure only one byte is passed over: E3 81 followed by
            // 'A' gives two U+FFFD and then the 'A'.
            if (n > 1 && textfile::IsValidUtf8(text.substr(i, n))) {
                out.append(text.substr(i, n));
                i += n - 1;
            } else {
                out += kReplacement;
            }
            continue;
        }
        switch (ch) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            case '\t':
            case '\n':
                out.push_back(ch);
                break;
            // Dropping CR turns a CR LF into a plain line feed.
            case '\r':
                break;
            default:
                if (static_cast<unsigned char>(ch) < 0x20)
                    out += kReplacement;
                else
                    out.push_back(ch);
        }
    }
    return out;
}

}  // namespace pelnor::xmltext
