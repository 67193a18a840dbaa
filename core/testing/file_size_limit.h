#pragma once
// A full disk for a test: while this lives, the process's file-size limit
// is lowered, so every write past it fails with EFBIG as a write on a full
// disk fails with ENOSPC; SIGXFSZ, which would end the test, is ignored
// meanwhile.

#include <sys/resource.h>

#include <csignal>

namespace kv::test {

class CFileSizeLimit {
public:
    explicit CFileSizeLimit(rlim_t bytes)
    {
        getrlimit(RLIMIT_FSIZE, &m_saved);
        m_handler = signal(SIGXFSZ, SIG_IGN);
        rlimit limit = m_saved;
        limit.rlim_cur = bytes;
        m_set = setrlimit(RLIMIT_FSIZE, &limit) == 0;
    }
    ~CFileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &m_saved);
        signal(SIGXFSZ, m_handler);
    }
    CFileSizeLimit(const CFileSizeLimit&) = delete;
    CFileSizeLimit& operator=(const CFileSizeLimit&) = delete;
    bool Set() const { return m_set; }

private:
    rlimit m_saved{};
    sighandler_t m_handler = SIG_DFL;
    bool m_set = false;
};

} // namespace kv::test
