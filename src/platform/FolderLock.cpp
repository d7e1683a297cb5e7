// Advisory locks on a folder's own descriptor.
#include "platform/FolderLock.h"

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace {

int flockOf(TFolderLock::TMode mode)
{
    return (mode == TFolderLock::TMode::Exclusive ? LOCK_EX : LOCK_SH) | LOCK_NB;
}

} // namespace

bool TFolderLock::Acquire(const QString& folder, TMode mode, bool* busy)
{
    Release();
    if (busy)
        *busy = false;
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    if (::flock(fd, flockOf(mode)) != 0) {
        if (busy)
            *busy = errno == EWOULDBLOCK;
        ::close(fd);
        return false;
    }
    m_fd = fd;
    m_mode = mode;
    m_folder = folder;
    return true;
}

bool TFolderLock::Convert(TMode mode)
{
    if (m_fd < 0)
        return false;
    if (mode == m_mode)
        return true;
    if (::flock(m_fd, flockOf(mode)) == 0) {
        m_mode = mode;
        return true;
    }
    // A failed conversion may have dropped the old lock: take it back, or hold none.
    if (::flock(m_fd, flockOf(m_mode)) != 0) {
        ::close(m_fd);
        m_fd = -1;
    }
    return false;
}

void TFolderLock::Release()
{
    if (m_fd >= 0)
        ::close(m_fd); // releases the flock
    m_fd = -1;
    m_folder.clear();
}
