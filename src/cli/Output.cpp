#include "cli/Output.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace pelnor {
namespace {

bool g_bEnded = false;
int g_nError = 0;  // the first write error, 0 when none

void NoteError() {
    if (g_bEnded) return;
    const int nError = errno ? errno : EIO;
    g_bEnded = true;
    g_nError = nError;
    if (nError != EPIPE)
        std::fprintf(stderr, "pelnor: cannot write the output: %s\n", std::strerror(nError));
}

}  // namespace

// One thread writes standard output (the front end's main thread), so the
// stream's lock is not taken for every dump line.
void WriteOut(std::string_view bytes) {
    if (g_bEnded || bytes.empty()) return;
    errno = 0;
    if (fwrite_unlocked(bytes.data(), 1, bytes.size(), stdout) != bytes.size() ||
        ferror_unlocked(stdout))
        NoteError();
}

void FlushOut() {
    errno = 0;
    if (!g_bEnded && (std::fflush(stdout) != 0 || std::ferror(stdout))) NoteError();
}

bool FinishOutput() {
    FlushOut();
    return g_nError == 0 || g_nError == EPIPE;
}

}  // namespace pelnor
