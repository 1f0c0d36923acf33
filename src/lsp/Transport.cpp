/*
 * Carries framed messages over two descriptors with plain read and write calls. Read takes bytes
 * from m_buffer and calls Fill for more until the header, then the body, is complete. One read may
 * bring in several messages, so what follows the body stays in m_buffer for the next call.
 */
#include "lsp/Transport.h"

#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string_view>

namespace pelnor::lsp {
namespace {

constexpr size_t kMaxBody = 256u << 20;  // far above any sequence; a bound against a bad length

// The value of Content-Length in a header block, or -1.
long ContentLength(std::string_view header) {
    constexpr std::string_view kName = "content-length:";
    size_t lineStart = 0;
    while (lineStart < header.size()) {
        size_t lineEnd = header.find("\r\n", lineStart);
        if (lineEnd == std::string_view::npos) lineEnd = header.size();
        std::string_view line = header.substr(lineStart, lineEnd - lineStart);
        bool bMatch = line.size() > kName.size();
        // Setting bit 0x20 folds ASCII capitals to small letters, since field names may come in
        // either case.
        for (size_t i = 0; bMatch && i < kName.size(); ++i)
            bMatch = (line[i] | 0x20) == kName[i] || line[i] == kName[i];
        if (bMatch) {
            std::string value(line.substr(kName.size()));
            char* pEnd = nullptr;
            const long n = std::strtol(value.c_str(), &pEnd, 10);
            while (*pEnd == ' ' || *pEnd == '\t') ++pEnd;
            return pEnd != value.c_str() && *pEnd == '\0' && n >= 0 ? n : -1;
        }
        lineStart = lineEnd + 2;
    }
    return -1;
}

}  // namespace

bool Transport::Fill() {
    char chunk[65536];
    for (;;) {
        const ssize_t n = ::read(m_inFd, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        m_buffer.append(chunk, static_cast<size_t>(n));
        return true;
    }
}

bool Transport::Read(std::string* pBody) {
    size_t headerEnd;
    while ((headerEnd = m_buffer.find("\r\n\r\n")) == std::string::npos)
        if (!Fill()) return false;
    // The block passed on lacks its closing CR LF pair, so its last field ends at the end of the
    // view.
    const long length = ContentLength(std::string_view(m_buffer).substr(0, headerEnd));
    if (length < 0 || static_cast<size_t>(length) > kMaxBody) return false;
    const size_t bodyStart = headerEnd + 4;
    while (m_buffer.size() < bodyStart + static_cast<size_t>(length))
        if (!Fill()) return false;
    pBody->assign(m_buffer, bodyStart, static_cast<size_t>(length));
    m_buffer.erase(0, bodyStart + static_cast<size_t>(length));
    return true;
}

bool Transport::Write(const std::string& body) {
    const std::string message =
        "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
    size_t done = 0;
    while (done < message.size()) {
        // A pipe or socket may take only part of the message, so the loop goes on from the bytes
        // already written.
        const ssize_t n = ::write(m_outFd, message.data() + done, message.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

}  // namespace pelnor::lsp
