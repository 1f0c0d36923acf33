// The connection behind a network port: the socket, a thread that passes each
// received chunk through a filter into a pipe the port reads, and an output
// queue that the socket is fed from as it takes it. The pipe's read end is the
// port's event descriptor: readable as data arrives, POLLHUP once the far end
// has gone and what it sent before has been queued.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

namespace pelnor {

// Turns what arrives on the socket into data bytes; runs on the link's thread.
class INetFilter {
  public:
    virtual ~INetFilter() = default;
    virtual void OnReceived(const uint8_t* pBytes, size_t n, std::string& data) = 0;
    // The far end has gone (once, on the link's thread).
    virtual void OnHangUp() {}
};

class CNetLink {
  public:
    // Data queued beyond what the socket took before Write takes no more.
    static constexpr size_t kOutCapacity = 65536;
    // The further room protocol commands have beyond a full data queue.
    static constexpr size_t kCommandReserve = 16384;
    // How long Stop lets queued output reach the far end before the socket is
    // closed (kPortStopDrainMs during a stop of the run, comm/PortStop.h).
    static constexpr int kDrainMs = 1000;

    CNetLink() = default;
    ~CNetLink() { Stop(); }
    CNetLink(const CNetLink&) = delete;
    CNetLink& operator=(const CNetLink&) = delete;

    // Takes over the connected non-blocking socket; filter null passes bytes as
    // they are. Returns 0 or an errno (the socket is closed then).
    int Start(int fd, INetFilter* pFilter);
    // Drains the output for a moment, ends the thread, closes everything.
    void Stop();
    bool IsStarted() const { return m_thread.joinable(); }
    // Wire bytes queued that the socket has not taken yet.
    size_t QueuedOutBytes();
    bool IsHungUp() const { return m_bHungUp.load(); }

    int DataFd() const { return m_dataReadFd; }
    int SocketFd() const { return m_fd; }

    // Received data bytes; EIO once the far end has gone and all was read.
    int Read(uint8_t* pBuffer, size_t n, size_t& nRead);
    int BytesWaiting(size_t& n);
    // Throws away what was received and not yet read.
    void DiscardReceived();
    // The same from inside the filter, whose caller already holds the inbound lock.
    void DiscardPipeFromFilter();

    // Queues up to n data bytes, as many as there is room for, 0xFF doubled when
    // bEscape; returns how many were taken. EIO after a hang-up.
    int QueueData(const uint8_t* pBytes, size_t n, bool bEscape, size_t& nTaken);
    // Queues protocol bytes in order with the data, beyond the data's room up
    // to kCommandReserve more (ENOBUFS when that is full too).
    int QueueCommand(std::string_view wire);

  private:
    void Run();
    bool FlushLocked();  // false when the socket failed
    bool Receive();      // false on hang-up
    void PushInbound();
    void HangUp();
    void Wake();
    void CloseFds();

    int m_fd = -1;
    int m_dataReadFd = -1, m_dataWriteFd = -1;
    int m_wakeFd = -1;
    INetFilter* m_pFilter = nullptr;
    std::thread m_thread;
    std::atomic<bool> m_bStop{false};
    std::atomic<bool> m_bHungUp{false};

    std::mutex m_outMutex;
    std::string m_out;  // wire bytes not yet taken by the socket
    std::mutex m_inMutex;
    std::string m_inbound;  // data bytes not yet in the pipe
};

}  // namespace pelnor
