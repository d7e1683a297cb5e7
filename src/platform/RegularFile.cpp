// Opens for reading only what is a regular file, checked on the descriptor itself.
#include "platform/RegularFile.h"

#include <QFile>

#include <cerrno>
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

int OpenForRead(const QString& path, TKind* kind)
{
    const QByteArray name = QFile::encodeName(path);
    const auto found = [&](TKind k) {
        if (kind)
            *kind = k;
    };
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
    if (!OpenFile(path, file, kind))
        return false;
    bytes = file.readAll();
    return file.error() == QFileDevice::NoError;
}

} // namespace RegularFile
