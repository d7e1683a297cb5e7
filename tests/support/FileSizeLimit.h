// A file-size limit on this process while it lives: a write past it fails (EFBIG) half way instead of raising
// SIGXFSZ. The limit and the signal's handling are set back when it goes.
#pragma once

#include <csignal>
#include <sys/resource.h>

class FileSizeLimit
{
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        if (getrlimit(RLIMIT_FSIZE, &m_saved) != 0)
            return;
        m_previous = std::signal(SIGXFSZ, SIG_IGN);
        m_signalSet = true;
        rlimit small = m_saved;
        small.rlim_cur = bytes;
        m_limited = setrlimit(RLIMIT_FSIZE, &small) == 0;
    }
    ~FileSizeLimit()
    {
        if (m_limited)
            setrlimit(RLIMIT_FSIZE, &m_saved);
        if (m_signalSet)
            std::signal(SIGXFSZ, m_previous);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

    // False when the limit could not be set.
    bool Limited() const { return m_limited; }

private:
    rlimit m_saved{};
    void (*m_previous)(int) = SIG_DFL;
    bool m_signalSet = false;
    bool m_limited = false;
};
