// Writes that reach the disc: whole buffers to a file descriptor, folder entries synced, files saved whole.
#pragma once

#include <QByteArray>
#include <QString>

class QFileDevice;

namespace FileSync {

// Writes all size bytes of data to fd, again after an interrupted call; false on any failure (errno tells).
bool WriteAll(int fd, const char* data, qsizetype size);
inline bool WriteAll(int fd, const QByteArray& bytes)
{
    return WriteAll(fd, bytes.constData(), bytes.size());
}

// Syncs the folder itself, so that names made, renamed or removed in it stay after a crash. Best effort.
void SyncFolder(const QString& folder);

// The cause of a failed write as the user reads it: no space, writing not allowed, else the system's text.
QString CauseText(int errorNumber);
// The same for a Qt file that failed (its error kind and text).
QString CauseText(const QFileDevice& file);
// The cause told for a disc that has bytes free but no free file (inode) left for a new file.
QString NoFreeFilesText();
// True when the disc holding path (or its nearest existing folder) counts its files and has none free
// while bytes are still free: an ENOSPC there is a lack of files, not of space.
bool OutOfFiles(const QString& path);
// CauseText of a failure making or writing a file at path, asked at once: an ENOSPC on a disc out of free
// files is told as such.
QString CauseTextAt(int errorNumber, const QString& path);

// A file saved whole: the bytes go to a temporary file beside the target, which takes the target's name
// only when every byte reached the disc. On any failure the old file stays as it was and the temporary
// file is removed. Appending works the same way: the temporary file starts with the target's bytes.
class WholeFile
{
public:
    // mode: the permission bits of the saved file; -1 keeps the old file's, or the umask default for a new
    // one.
    explicit WholeFile(const QString& path, int mode = -1);
    ~WholeFile();
    WholeFile(const WholeFile&) = delete;
    WholeFile& operator=(const WholeFile&) = delete;

    const QString& FileName() const { return m_path; }
    // append: what is written follows the target's present bytes (none when there is no target yet).
    bool Open(bool append = false);
    bool Write(const char* data, qsizetype size);
    bool Write(const QByteArray& bytes) { return Write(bytes.constData(), bytes.size()); }
    // Syncs and closes the temporary file and renames it over the target.
    bool Commit();
    // Drops the temporary file; the target stays as it was.
    void Discard();

    // errno of the first failure, 0 when none.
    int Error() const { return m_error; }
    // CauseText of that failure.
    QString ErrorString() const;

private:
    bool fail(int errorNumber);
    bool flushBuffer();
    // Copies the target's present bytes into the temporary file.
    bool copyOld();

    QString m_path;
    int m_mode;
    QByteArray m_temporary; // encoded name of the temporary file while it exists
    int m_fd = -1;
    int m_error = 0;
    bool m_outOfFiles = false; // the first failure was an ENOSPC of a disc out of free files
    QString m_refused; // what stands at the target when it is not a regular file
    QByteArray m_buffer;
};

// Saves bytes as the whole of path through WholeFile; false with the cause in *cause on failure.
bool SaveWhole(const QString& path, const QByteArray& bytes, QString* cause = nullptr, int mode = -1);

// Removes the temporary files a save of path cut short (a killed process) left beside it.
void RemoveTemporaries(const QString& path);

// True when a folder entry of that name exists (a dangling link too).
bool Exists(const QString& path);
// Removes the folder entry; nothing for an empty path or a missing entry.
void Remove(const QString& path);
// Renames from over to; false (errno tells) on failure.
bool RenameOver(const QString& from, const QString& to);
// Reads the rest of fd; empty when it holds more than limit bytes or cannot be read.
QByteArray ReadRest(int fd, qsizetype limit);

// A small file held under an exclusive lock while its writer lives, so that a later pass that gets the lock
// knows the writer is gone. Each write replaces it whole through path + ".new", synced before it takes the
// name; the lock goes over to the new file. The file goes with the object.
class LockedFile
{
public:
    LockedFile() = default;
    ~LockedFile() { Remove(); }
    LockedFile(const LockedFile&) = delete;
    LockedFile& operator=(const LockedFile&) = delete;

    // A name in folder that no other process or call makes: the process id, a random part and extension.
    static QString NewName(const QString& folder, const QString& extension);

    // Writes bytes as path, which becomes this object's file; killPoint is reached between the sync and
    // the rename. On failure the file written before stays as it was, still locked.
    bool Write(const QString& path, const QByteArray& bytes, const char* killPoint = nullptr);
    // Removes the file and drops the lock.
    void Remove();
    const QString& Path() const { return m_path; }

private:
    QString m_path;
    int m_fd = -1;
};

// Where a save can be made to fail in tests.
enum class Step { Open, Write, Sync, Rename };
// Makes every later save, and every table file made, fail at step with errorNumber (0 clears).
void InjectFailure(Step step, int errorNumber);
// The errno injected at step, 0 when none.
int InjectedFailure(Step step);

} // namespace FileSync
