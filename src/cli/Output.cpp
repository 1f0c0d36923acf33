#include "cli/Output.h"

#include <unistd.h>

#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>

#include "util/SafeFile.h"

namespace pelnor {
namespace {

bool g_bEnded = false;
int g_nError = 0;  // the first write error, 0 when none

void NoteErrno(int nError) {
    if (g_bEnded) return;
    if (nError == 0) nError = EIO;
    g_bEnded = true;
    g_nError = nError;
    if (nError != EPIPE)
        std::fprintf(stderr, "pelnor: cannot write the output: %s\n", std::strerror(nError));
}

// 0, or the errno of a write that failed. Standard output that was left
// non-blocking (EAGAIN) is waited for, not given up.
int WriteAll(int fd, const char* p, size_t n) {
    return WriteAllTo(fd, std::string_view(p, n));
}

// Without block output (the short outputs of --check, --list-ports, --help),
// the bytes wait here rather than in stdio, whose buffer a write that would
// block drops.
std::string g_plain;
constexpr size_t kPlainFlushAt = 64 * 1024;

void FlushPlain() {
    if (g_plain.empty()) return;
    const int nError = WriteAll(STDOUT_FILENO, g_plain.data(), g_plain.size());
    g_plain.clear();
    if (nError) NoteErrno(nError);
}

// Block output: the main thread fills one block while a thread of its own
// writes the other, so that writing a large output (a long dump to a file)
// costs the run only the copy into the block. Blocks leave in order.
class CBlockWriter {
  public:
    static constexpr size_t kBlock = 1 << 20;

    CBlockWriter() {
        m_fill.reserve(kBlock + 4096);
        m_out.reserve(kBlock + 4096);
        std::thread([this] { Run(); }).detach();  // lives as long as the process
    }

    void Append(std::string_view bytes) {
        m_fill.append(bytes);
        if (m_fill.size() >= kBlock) HandOff(false);
    }

    void AppendLine(std::string_view prefix, std::string_view text) {
        m_fill.append(prefix).append(text) += '\n';
        if (m_fill.size() >= kBlock) HandOff(false);
    }

    // Gives the filled block to the writer; with bWait, returns once every
    // byte so far has been written. The writer's error, if any, is noted.
    void HandOff(bool bWait) {
        std::unique_lock lock(m_mutex);
        m_idle.wait(lock, [&] { return !m_bBusy; });
        if (m_nError == 0 && !m_fill.empty()) {
            m_fill.swap(m_out);
            m_bBusy = true;
            m_work.notify_one();
            if (bWait) m_idle.wait(lock, [&] { return !m_bBusy; });
        }
        m_fill.clear();
        const int nError = m_nError;
        lock.unlock();
        if (nError) NoteErrno(nError);
    }

  private:
    void Run() {
        std::unique_lock lock(m_mutex);
        for (;;) {
            m_work.wait(lock, [&] { return m_bBusy; });
            lock.unlock();
            const int nError = WriteAll(STDOUT_FILENO, m_out.data(), m_out.size());
            lock.lock();
            m_out.clear();
            if (nError && m_nError == 0) m_nError = nError;
            m_bBusy = false;
            m_idle.notify_all();
        }
    }

    std::string m_fill;  // the main thread's
    std::string m_out;   // the writer's while m_bBusy
    std::mutex m_mutex;
    std::condition_variable m_work, m_idle;
    bool m_bBusy = false;
    int m_nError = 0;
};

CBlockWriter* g_pBlocks = nullptr;  // null: standard output through stdio

}  // namespace

void UseBlockOutput() {
    if (g_pBlocks) return;
    FlushPlain();
    std::fflush(stdout);
    g_pBlocks = new CBlockWriter;  // never freed: its thread may still be waiting at exit
    // A path to exit() that skips FinishOutput still writes what is buffered.
    std::atexit([] { g_pBlocks->HandOff(true); });
}

// One thread writes standard output (the front end's main thread), so the
// stream's lock is not taken for every dump line.
void WriteOut(std::string_view bytes) {
    if (g_bEnded || bytes.empty()) return;
    if (g_pBlocks) {
        g_pBlocks->Append(bytes);
        return;
    }
    static const bool bAtExit = std::atexit(FlushPlain) == 0;  // a path to exit() without FlushOut
    (void)bAtExit;
    g_plain.append(bytes);
    if (g_plain.size() >= kPlainFlushAt) FlushPlain();
}

void WriteOutLine(std::string_view prefix, std::string_view text) {
    if (g_bEnded) return;
    if (g_pBlocks) {
        g_pBlocks->AppendLine(prefix, text);
        return;
    }
    WriteOut(prefix);
    WriteOut(text);
    WriteOut("\n");
}

void FlushOut() {
    if (g_bEnded) return;
    if (g_pBlocks) {
        g_pBlocks->HandOff(true);
        return;
    }
    FlushPlain();
}

bool FinishOutput() {
    FlushOut();
    return g_nError == 0 || g_nError == EPIPE;
}

}  // namespace pelnor
