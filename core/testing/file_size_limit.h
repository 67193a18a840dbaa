#pragma once
// A full disk for a test: while this lives, the process's file-size limit
// is lowered, so every write past it fails with EFBIG as a write on a full
// disk fails with ENOSPC; SIGXFSZ, which would end the test, is ignored
// meanwhile. A limit of 0 changes nothing, for the rows of a table that
// have room.

#include <sys/resource.h>

#include <csignal>

namespace kv::test {

class CFileSizeLimit {
public:
    explicit CFileSizeLimit(rlim_t bytes)
    {
        if (bytes == 0)
            return;
        m_active = true;
        getrlimit(RLIMIT_FSIZE, &m_saved);
        m_handler = signal(SIGXFSZ, SIG_IGN);
        rlimit limit = m_saved;
        limit.rlim_cur = bytes;
        m_set = setrlimit(RLIMIT_FSIZE, &limit) == 0;
    }
    ~CFileSizeLimit()
    {
        if (!m_active)
            return;
        setrlimit(RLIMIT_FSIZE, &m_saved);
        signal(SIGXFSZ, m_handler);
    }
    CFileSizeLimit(const CFileSizeLimit&) = delete;
    CFileSizeLimit& operator=(const CFileSizeLimit&) = delete;
    // False when the limit asked for could not be set.
    bool Set() const { return m_set; }

private:
    rlimit m_saved{};
    sighandler_t m_handler = SIG_DFL;
    bool m_active = false;
    bool m_set = true;
};

} // namespace kv::test
