/*
 * Spawns a helper program, collects what it prints and learns from that text which port it listens
 * on. Start launches the child and a thread running Drain, which appends the output to m_output
 * under m_mutex while Start searches the same string. Kill undoes all of it and can be called
 * again, as the destructor does.
 */
#include "NetPeers.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>

extern char** environ;

namespace pelnor::test {

namespace {

constexpr int kStartTimeoutMs = 10000;

}  // namespace

bool CPeerProcess::Start(const std::vector<std::string>& argv, const std::string& portMarker) {
    int fds[2];
    // Close-on-exec leaves the child only the copies at 1 and 2. Once the parent closes its own
    // write end, read sees end of file when the child is gone.
    if (pipe2(fds, O_CLOEXEC) != 0) return false;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 2);
    std::vector<char*> args;
    for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    const int rc = posix_spawn(&m_pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(fds[1]);
    if (rc != 0) {
        ::close(fds[0]);
        m_pid = -1;
        return false;
    }
    m_outFd = fds[0];
    m_drain = std::thread(&CPeerProcess::Drain, this);
    const auto limit =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(kStartTimeoutMs);
    while (std::chrono::steady_clock::now() < limit) {
        {
            std::lock_guard lock(m_mutex);
            const size_t at = m_output.find(portMarker);
            if (at != std::string::npos) {
                const size_t digits = at + portMarker.size();
                const size_t end = m_output.find_first_not_of("0123456789", digits);
                // A character must follow the digits: if a read ends at "PORT 54", the rest of
                // 5432 may still be coming, so the search goes on.
                if (end != std::string::npos && end > digits) {
                    m_nPort = static_cast<uint16_t>(std::atoi(m_output.c_str() + digits));
                    return true;
                }
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // m_output is kept, so a caller can still print why the start failed.
    Kill();
    return false;
}

void CPeerProcess::Drain() {
    char buffer[4096];
    for (;;) {
        const ssize_t got = ::read(m_outFd, buffer, sizeof buffer);
        if (got <= 0) break;
        // Locked only after read returns, so a silent child never blocks Start or Output.
        std::lock_guard lock(m_mutex);
        m_output.append(buffer, static_cast<size_t>(got));
    }
}

std::string CPeerProcess::Address() const {
    return "127.0.0.1:" + std::to_string(m_nPort);
}

std::string CPeerProcess::Output() const {
    std::lock_guard lock(m_mutex);
    return m_output;
}

void CPeerProcess::Kill() {
    if (m_pid > 0) {
        ::kill(m_pid, SIGKILL);
        int status = 0;
        ::waitpid(m_pid, &status, 0);
        m_pid = -1;
    }
    // The child's end lets Drain finish, so the join comes after the kill; closing m_outFd earlier
    // would pull it from under a running read.
    if (m_drain.joinable()) m_drain.join();
    if (m_outFd >= 0) ::close(m_outFd);
    m_outFd = -1;
}

bool StartEchoServer(CPeerProcess& peer) {
    // Port 0 lets the kernel choose, and the doubled -d makes socat log the address it got.
    return peer.Start(
        {"/usr/bin/socat", "-d", "-d", "TCP-LISTEN:0,bind=127.0.0.1,reuseaddr", "PIPE"},
        "listening on AF=2 127.0.0.1:");
}

bool StartRfc2217Server(CPeerProcess& peer) {
    return peer.Start({"/usr/bin/python3", PELNOR_NET_TEST_DIR "/rfc2217_loopback_server.py"},
                      "PORT ");
}

}  // namespace pelnor::test
