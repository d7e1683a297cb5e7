// Opens for reading only what is a regular file, checked on the descriptor itself.
#include "platform/RegularFile.h"

#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QSet>

#include <cerrno>
#include <cstring>
#include <utility>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace RegularFile {

namespace {

TKind kindOfMode(mode_t mode)
{
    if (S_ISREG(mode))
        return TKind::Regular;
    if (S_ISLNK(mode))
        return TKind::Link;
    if (S_ISDIR(mode))
        return TKind::Folder;
    if (S_ISFIFO(mode))
        return TKind::Fifo;
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return TKind::Device;
    if (S_ISSOCK(mode))
        return TKind::Socket;
    return TKind::Other;
}

struct Refusals
{
    QMutex mutex;
    RefusalNotice notice;
    QSet<QString> told;
};

Refusals& refusals()
{
    static Refusals r;
    return r;
}

// Tells the notice of a file that is there and is not a regular file, the first time in a run.
void tellRefused(const QString& path, TKind kind)
{
    if (kind == TKind::Regular || kind == TKind::Missing)
        return;
    RefusalNotice notice;
    {
        Refusals& r = refusals();
        const QMutexLocker lock(&r.mutex);
        if (!r.told.contains(QFileInfo(path).absoluteFilePath())) {
            r.told.insert(QFileInfo(path).absoluteFilePath());
            notice = r.notice;
        }
    }
    if (notice)
        notice(path, KindText(kind));
}

// The whole of an opened file; false for a failed read.
bool readOpened(QFile& file, QByteArray& bytes)
{
    bytes = file.readAll();
    return file.error() == QFileDevice::NoError;
}

} // namespace

TKind KindOf(const QString& path)
{
    struct stat st;
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return TKind::Missing;
    return kindOfMode(st.st_mode);
}

QString KindText(TKind kind)
{
    switch (kind) {
    case TKind::Regular:
        return QString();
    case TKind::Missing:
        return QStringLiteral("ファイルがありません");
    case TKind::Link:
        return QStringLiteral("シンボリックリンクです");
    case TKind::Folder:
        return QStringLiteral("ファイルではなくフォルダーです");
    case TKind::Fifo:
        return QStringLiteral("名前付きパイプです");
    case TKind::Device:
        return QStringLiteral("デバイスファイルです");
    case TKind::Socket:
        return QStringLiteral("ソケットです");
    case TKind::Other:
        break;
    }
    return QStringLiteral("通常のファイルではありません");
}

QString WhyNotOpened(TKind kind, int error)
{
    if (kind != TKind::Regular)
        return KindText(kind);
    return QString::fromLocal8Bit(std::strerror(error));
}

int OpenForRead(const QString& path, TKind* kind)
{
    const QByteArray name = QFile::encodeName(path);
    const auto found = [&](TKind k) {
        if (kind)
            *kind = k;
    };
    // A device is never opened at all (opening one may act); what changes after this look is caught by
    // the check on the descriptor.
    if (const TKind before = KindOf(path); before != TKind::Regular && before != TKind::Missing) {
        found(before);
        errno = before == TKind::Folder ? EISDIR : EINVAL;
        return -1;
    }
    // O_NONBLOCK: opening a FIFO with no writer would wait for one for good.
    const int fd = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        const int error = errno;
        const TKind k = KindOf(path);
        found(k == TKind::Regular ? TKind::Regular : k);
        errno = error;
        return -1;
    }
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        const int error = errno;
        found(::fstat(fd, &st) == 0 ? kindOfMode(st.st_mode) : TKind::Other);
        ::close(fd);
        errno = error;
        return -1;
    }
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
        ::close(fd);
        found(TKind::Regular);
        return -1;
    }
    found(TKind::Regular);
    return fd;
}

bool OpenFile(const QString& path, QFile& file, TKind* kind)
{
    const int fd = OpenForRead(path, kind);
    if (fd < 0)
        return false;
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return false;
    }
    return true;
}

bool ReadAll(const QString& path, QByteArray& bytes, TKind* kind)
{
    QFile file;
    return OpenFile(path, file, kind) && readOpened(file, bytes);
}

RefusalNotice SetRefusalNotice(RefusalNotice notice)
{
    Refusals& r = refusals();
    const QMutexLocker lock(&r.mutex);
    r.told.clear();
    return std::exchange(r.notice, std::move(notice));
}

bool OpenFollowing(const QString& path, QFile& file, TKind* kind)
{
    // A link is followed to the file it names, as a whole-file save writes through it; one that leads
    // nowhere is no file.
    QString target = path;
    if (KindOf(path) == TKind::Link)
        target = QFileInfo(path).canonicalFilePath();
    TKind found = TKind::Missing;
    errno = ENOENT;
    const bool opened = !target.isEmpty() && OpenFile(target, file, &found);
    if (kind)
        *kind = found;
    return opened;
}

bool OpenWhole(const QString& path, QFile& file, TKind* kind)
{
    TKind found = TKind::Missing;
    const bool opened = OpenFollowing(path, file, &found);
    if (kind)
        *kind = found;
    if (!opened)
        tellRefused(path, found);
    return opened;
}

bool ReadWhole(const QString& path, QByteArray& bytes, TKind* kind)
{
    QFile file;
    return OpenWhole(path, file, kind) && readOpened(file, bytes);
}

} // namespace RegularFile
