// Writes that reach the disc: whole buffers to a file descriptor, folder entries synced, files saved whole.
#include "platform/FileSync.h"

#include "platform/DiskSpace.h"
#include "platform/KillPoint.h"
#include "platform/RegularFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace FileSync {

namespace {

// No Step has the value -1, so nothing is made to fail until InjectFailure names a step.
std::atomic<int> injectedStep{-1};
std::atomic<int> injectedError{0};

constexpr qsizetype BufferSize = 1 << 16;

} // namespace

bool WriteAll(int fd, const char* data, qsizetype size)
{
    // write may take fewer bytes than asked: if a first call takes 60 of 100, done is 60 and the
    // next call asks for the remaining 40.
    for (qsizetype done = 0; done < size;) {
        const ssize_t n = ::write(fd, data + done, size_t(size - done));
        if (n < 0 && errno == EINTR)
            continue;
        // A return of 0 sets no errno, so one is set here for callers that pass errno on to fail.
        if (n == 0)
            errno = EIO;
        if (n <= 0)
            return false;
        done += n;
    }
    return true;
}

void SyncFolder(const QString& folder)
{
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

QString CauseText(int errorNumber)
{
    switch (errorNumber) {
    case ENOSPC:
    case EDQUOT:
        return QStringLiteral("ディスクの空き容量が足りません");
    case EROFS:
    case EACCES:
    case EPERM:
        return QStringLiteral("書き込みが許可されていません");
    case 0:
        return QStringLiteral("書き込みが完了しませんでした");
    default:
        return QString::fromLocal8Bit(std::strerror(errorNumber));
    }
}

QString CauseText(const QFileDevice& file)
{
    if (file.error() == QFileDevice::ResourceError)
        return CauseText(ENOSPC);
    if (file.error() == QFileDevice::PermissionsError)
        return CauseText(EACCES);
    // Qt keeps only the system's text: find the errno it came from.
    const QString text = file.errorString();
    // A text that matches none of these is handed on unchanged.
    for (int number : {ENOSPC, EDQUOT, EROFS, EACCES, EPERM})
        if (text == QString::fromLocal8Bit(std::strerror(number)))
            return CauseText(number);
    return text.isEmpty() ? CauseText(0) : text;
}

QString NoFreeFilesText()
{
    return QStringLiteral("ディスクにこれ以上ファイルを作成できません");
}

bool OutOfFiles(const QString& path)
{
    const QString folder = DiskSpace::NearestExistingFolder(QFileInfo(path).absoluteFilePath());
    struct statvfs fs
    {
    };
    if (folder.isEmpty() || ::statvfs(QFile::encodeName(folder).constData(), &fs) != 0)
        return false;
    // A file system that does not count its files answers 0 for all of them.
    return fs.f_files > 0 && fs.f_favail == 0 && fs.f_bavail > 0;
}

QString CauseTextAt(int errorNumber, const QString& path)
{
    return errorNumber == ENOSPC && OutOfFiles(path) ? NoFreeFilesText() : CauseText(errorNumber);
}

int InjectedFailure(Step step)
{
    return injectedStep.load() == int(step) ? injectedError.load() : 0;
}

void InjectFailure(Step step, int errorNumber)
{
    // The error is stored before the step, so a thread that sees the new step does not pair it
    // with an older error.
    injectedError.store(errorNumber);
    injectedStep.store(errorNumber ? int(step) : -1);
}

// ---- WholeFile ----

WholeFile::WholeFile(const QString& path, int mode) : m_path(path), m_mode(mode) {}

WholeFile::~WholeFile()
{
    Discard();
}

// Ends a failed save: the first error is kept whatever fails later, with 0 turned into EIO because
// Error() uses 0 for no failure. The errno arrives by value, so the close and unlink in Discard
// cannot change it.
bool WholeFile::fail(int errorNumber)
{
    // Asked before the temporary file goes: that would free a file again.
    if (!m_error)
        m_outOfFiles = errorNumber == ENOSPC && OutOfFiles(m_path);
    if (!m_error)
        m_error = errorNumber ? errorNumber : EIO;
    Discard();
    return false;
}

bool WholeFile::Open(bool append)
{
    Discard();
    m_error = 0;
    m_outOfFiles = false;
    m_refused.clear();
    // A link is followed: the file it names is the one replaced, the link stays.
    QString target = m_path;
    const QFileInfo info(m_path);
    // A link to a missing file has no canonical path; target then stays the link's own path.
    if (info.isSymLink() && !info.canonicalFilePath().isEmpty())
        target = info.canonicalFilePath();
    const QByteArray encoded = QFile::encodeName(target);
    struct stat old
    {
    };
    const bool hadOld = ::stat(encoded.constData(), &old) == 0;
    // Renaming over a device or pipe would put a plain file in its place, so an existing target
    // must be a regular file. ErrorString shows m_refused rather than the text for EISDIR.
    if (hadOld && !S_ISREG(old.st_mode)) {
        m_refused = RegularFile::KindText(RegularFile::KindOf(target));
        return fail(EISDIR);
    }
    if (const int e = InjectedFailure(Step::Open))
        return fail(e);
    // The temporary file lies in the target's folder because rename works only within one file
    // system. For "a.txt" and the number 0x1f it is "a.txt.1f.tmp", the form RemoveTemporaries
    // looks for. O_EXCL refuses a name already taken, and another number is tried.
    for (int attempt = 0; attempt < 100 && m_fd < 0; ++attempt) {
        const QByteArray name = encoded + '.' +
                                QByteArray::number(QRandomGenerator::global()->generate() & 0xFFFFFF, 16) +
                                ".tmp";
        m_fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (m_fd >= 0)
            m_temporary = name;
        else if (errno != EEXIST)
            return fail(errno);
    }
    if (m_fd < 0)
        return fail(EEXIST);
    // The mode asked for wins, then the old file's bits; -1 leaves what open made from 0666 and
    // the umask. fchmod ignores the umask, so an old 0664 stays 0664 even under umask 022.
    const int mode = m_mode >= 0 ? m_mode : hadOld ? int(old.st_mode & 07777) : -1;
    if (mode >= 0 && ::fchmod(m_fd, mode_t(mode)) != 0)
        return fail(errno);
    // From here on copyOld, Commit and FileName work on the link's target.
    m_path = target;
    return !append || !hadOld || copyOld();
}

bool WholeFile::copyOld()
{
    RegularFile::TKind kind = RegularFile::TKind::Regular;
    const int fd = RegularFile::OpenForRead(m_path, &kind);
    if (fd < 0)
        return fail(kind == RegularFile::TKind::Regular ? errno : EISDIR);
    QByteArray block(BufferSize, Qt::Uninitialized);
    for (;;) {
        const ssize_t n = ::read(fd, block.data(), size_t(block.size()));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            // close may overwrite errno, so it is saved first.
            const int e = errno;
            ::close(fd);
            return fail(e);
        }
        if (n == 0)
            break;
        // A failed Write has already gone through fail, so only the reading descriptor is left to
        // close.
        if (!Write(block.constData(), n)) {
            ::close(fd);
            return false;
        }
    }
    ::close(fd);
    return true;
}

bool WholeFile::flushBuffer()
{
    // This comes before the injected failure, so a save without bytes passes Step::Write.
    if (m_buffer.isEmpty())
        return true;
    if (const int e = InjectedFailure(Step::Write))
        return fail(e);
    if (!WriteAll(m_fd, m_buffer))
        return fail(errno);
    m_buffer.clear();
    return true;
}

// Success may mean only that the bytes are buffered; a disc error can surface in a later Write or
// in Commit. Of two calls with 40000 bytes each, the first stays in memory and the second brings
// the buffer to 80000, past BufferSize, and all of it is written.
bool WholeFile::Write(const char* data, qsizetype size)
{
    if (m_fd < 0)
        return fail(m_error ? m_error : EBADF);
    m_buffer.append(data, size);
    return m_buffer.size() < BufferSize || flushBuffer();
}

bool WholeFile::Commit()
{
    if (m_fd < 0)
        return fail(m_error ? m_error : EBADF);
    if (!flushBuffer())
        return false;
    if (const int e = InjectedFailure(Step::Sync))
        return fail(e);
    // Space the file system only promised is claimed here, so a full disc fails now, not after the rename.
    if (::fsync(m_fd) != 0)
        return fail(errno);
    // m_fd is cleared before the close so that Discard, reached through fail, does not close the
    // same number again; by then it could belong to another file.
    const int fd = m_fd;
    m_fd = -1;
    if (::close(fd) != 0)
        return fail(errno);
    if (const int e = InjectedFailure(Step::Rename))
        return fail(e);
    if (::rename(m_temporary.constData(), QFile::encodeName(m_path).constData()) != 0)
        return fail(errno);
    m_temporary.clear();
    return true;
}

// May be called repeatedly. m_error stays, so ErrorString still tells the cause after fail has
// discarded the file.
void WholeFile::Discard()
{
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
    if (!m_temporary.isEmpty()) {
        ::unlink(m_temporary.constData());
        m_temporary.clear();
    }
    m_buffer.clear();
}

QString WholeFile::ErrorString() const
{
    if (!m_refused.isEmpty())
        return m_refused;
    return m_outOfFiles ? NoFreeFilesText() : CauseText(m_error);
}

bool SaveWhole(const QString& path, const QByteArray& bytes, QString* cause, int mode)
{
    WholeFile file(path, mode);
    if (file.Open() && file.Write(bytes) && file.Commit())
        return true;
    if (cause)
        *cause = file.ErrorString();
    return false;
}

void RemoveTemporaries(const QString& path)
{
    // Only the names WholeFile makes: the target's name, a dot, up to six hex digits and ".tmp".
    const QFileInfo info(path);
    // The name is escaped so that its dots match only dots: for "a.txt", "a.txt.1f.tmp" matches
    // and "a.txt.bak.tmp" does not.
    const QRegularExpression own(QRegularExpression::anchoredPattern(
        QRegularExpression::escape(info.fileName()) + QStringLiteral("\\.[0-9a-f]{1,6}\\.tmp")));
    const QDir folder(info.absolutePath());
    // Nothing here tells a leftover from the temporary file of a running save, so no save of path
    // may be under way. Hidden is needed for targets whose names start with a dot.
    for (const QString& name : folder.entryList(QDir::Files | QDir::Hidden | QDir::System))
        if (own.match(name).hasMatch())
            ::unlink(QFile::encodeName(folder.filePath(name)).constData());
}

bool Exists(const QString& path)
{
    struct stat st;
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0;
}

void Remove(const QString& path)
{
    if (!path.isEmpty())
        ::unlink(QFile::encodeName(path).constData());
}

bool RenameOver(const QString& from, const QString& to)
{
    return ::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0;
}

// An empty result can also mean that nothing was left to read. With a limit of 100, exactly 100
// bytes are returned and 101 give an empty array.
QByteArray ReadRest(int fd, qsizetype limit)
{
    QByteArray bytes;
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return QByteArray();
        if (n == 0)
            return bytes;
        bytes.append(buffer, n);
        if (bytes.size() > limit)
            return QByteArray();
    }
}

// ---- LockedFile ----

QString LockedFile::NewName(const QString& folder, const QString& extension)
{
    // The parts are joined as they stand, so folder must end with a separator.
    return folder + QString::number(::getpid()) + QLatin1Char('-') +
           QString::number(QRandomGenerator::global()->generate64(), 36) + extension;
}

// The new file is locked before it takes the name, so path never shows this writer's file
// unlocked. The lock belongs to the open descriptor, not the name, and so survives the rename for
// as long as m_fd stays open.
bool LockedFile::Write(const QString& path, const QByteArray& bytes, const char* killPoint)
{
    const QString temporary = path + QStringLiteral(".new");
    // A ".new" left by a killed writer would make the O_EXCL open fail.
    FileSync::Remove(temporary);
    const int fd = ::open(QFile::encodeName(temporary).constData(),
                          O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    bool ok = ::flock(fd, LOCK_EX) == 0 && WriteAll(fd, bytes) && ::fsync(fd) == 0;
    if (ok && killPoint)
        KillPoint::Reached(killPoint);
    ok = ok && RenameOver(temporary, path);
    if (!ok) {
        ::close(fd);
        FileSync::Remove(temporary);
        return false;
    }
    SyncFolder(QFileInfo(path).absolutePath());
    // The old file (gone under the new one when it had the same name) gives up its lock only now.
    if (m_fd >= 0) {
        ::close(m_fd);
        // With an unchanged path the name already belongs to the new file, and removing it would
        // delete what was just written.
        if (m_path != path)
            FileSync::Remove(m_path);
    }
    m_fd = fd;
    m_path = path;
    return true;
}

void LockedFile::Remove()
{
    if (m_path.isEmpty())
        return;
    // The name goes before the close drops the lock, so the file is not left under its name
    // unlocked.
    FileSync::Remove(m_path);
    SyncFolder(QFileInfo(m_path).absolutePath());
    ::close(m_fd);
    m_fd = -1;
    m_path.clear();
}

} // namespace FileSync
