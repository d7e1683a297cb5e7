// Writes that reach the disc: whole buffers to a file descriptor, folder entries synced.
#pragma once

#include <QByteArray>
#include <QString>

namespace FileSync {

// Writes all size bytes of data to fd, again after an interrupted call; false on any failure (errno tells).
bool WriteAll(int fd, const char* data, qsizetype size);
inline bool WriteAll(int fd, const QByteArray& bytes)
{
    return WriteAll(fd, bytes.constData(), bytes.size());
}

// Syncs the folder itself, so that names made, renamed or removed in it stay after a crash. Best effort.
void SyncFolder(const QString& folder);

} // namespace FileSync
