// The far ends the network-port tests talk to, each a real program on a free
// loopback port: socat echoing a TCP stream back, and pyserial's example
// RFC 2217 server on its loop:// port (RTS looped to CTS, DTR to DSR).
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace pelnor::test {

class CPeerProcess {
  public:
    CPeerProcess() = default;
    ~CPeerProcess() { Kill(); }
    CPeerProcess(const CPeerProcess&) = delete;
    CPeerProcess& operator=(const CPeerProcess&) = delete;

    // Starts the program with its output captured and waits until a line of it
    // names the port it listens on (the number after portMarker).
    bool Start(const std::vector<std::string>& argv, const std::string& portMarker);
    uint16_t Port() const { return m_nPort; }
    // "127.0.0.1:PORT"
    std::string Address() const;
    // Ends the program at once (the connection drops) and waits for it.
    void Kill();
    std::string Output() const;

  private:
    void Drain();

    pid_t m_pid = -1;
    int m_outFd = -1;
    uint16_t m_nPort = 0;
    std::thread m_drain;
    mutable std::mutex m_mutex;
    std::string m_output;
};

// socat listening on 127.0.0.1, every byte it receives sent back.
bool StartEchoServer(CPeerProcess& peer);
// pyserial's RFC 2217 example server serving loop:// on 127.0.0.1.
bool StartRfc2217Server(CPeerProcess& peer);

}  // namespace pelnor::test
