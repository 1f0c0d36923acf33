// The framing of the protocol's messages on a byte stream: a header of
// "Content-Length: N" (and other fields, ignored) ended by an empty line,
// then N bytes of JSON.
#pragma once

#include <string>

namespace pelnor::lsp {

class Transport {
  public:
    Transport(int inFd, int outFd) : m_inFd(inFd), m_outFd(outFd) {}
    // The body of the next message; false at the end of the input or a
    // header without a length (the stream cannot be followed after it).
    bool Read(std::string* pBody);
    // Writes one message whole; false when the other end has gone.
    bool Write(const std::string& body);

  private:
    bool Fill();  // more input into m_buffer; false at its end

    int m_inFd, m_outFd;
    std::string m_buffer;
};

}  // namespace pelnor::lsp
