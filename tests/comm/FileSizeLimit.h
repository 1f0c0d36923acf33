// A write that fails part way, as on a full disk, without a full disk: while
// an object lives, files of this process cannot grow past a few bytes
// (RLIMIT_FSIZE, with SIGXFSZ ignored so that the write fails with EFBIG).
#pragma once

#include <signal.h>
#include <sys/resource.h>

namespace pelnor::test {

class CFileSizeLimit {
  public:
    explicit CFileSizeLimit(rlim_t nBytes) {
        ::getrlimit(RLIMIT_FSIZE, &m_old);
        m_oldHandler = ::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = m_old;
        limit.rlim_cur = nBytes;
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~CFileSizeLimit() {
        ::setrlimit(RLIMIT_FSIZE, &m_old);
        ::signal(SIGXFSZ, m_oldHandler);
    }
    CFileSizeLimit(const CFileSizeLimit&) = delete;
    CFileSizeLimit& operator=(const CFileSizeLimit&) = delete;

  private:
    rlimit m_old{};
    sighandler_t m_oldHandler = SIG_DFL;
};

}  // namespace pelnor::test
