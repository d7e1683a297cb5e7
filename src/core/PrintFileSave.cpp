// Records of the "$$" saves and the settling of those cut short.
#include "core/PrintFileSave.h"

#include "core/MainSettings.h"
#include "platform/FileSync.h"
#include "platform/KillPoint.h"
#include "platform/RegularFile.h"
#include "platform/SystemPaths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace PrintFileSave {

namespace {

// A save writes a locked record into the record folder through TRecord, and SettleAll later walks
// that folder and finishes the saves whose records it can lock. The lock tells a running save from
// a dead one, and the record's content tells which file to settle. KeptPath and NewPath derive
// both copies' names from that file's path, so the record needs to hold nothing else.
const QByteArray RecordHeader = "print file save 1\n";
const QString RecordExtension = QStringLiteral(".sav");
const QString CopyPrefix = QStringLiteral("$$");

// The copy lies in the file's own folder, so putting it in place is a rename within one folder.
// With the suffix .new, /a/b.dat gives /a/$$b.dat.new.
QString sibling(const QString& path, const QString& suffix)
{
    const QFileInfo info(path);
    return info.absolutePath() + u'/' + CopyPrefix + info.fileName() + suffix;
}

// The record locked for this process: -1 when a living save holds it or it is gone.
int lockRecord(const QString& path)
{
    // O_NOFOLLOW refuses a symbolic link in the record's place, and O_NONBLOCK keeps the open from
    // hanging on a FIFO, which the fstat below then turns down.
    const int fd =
        ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0)
        return -1;
    struct stat st;
    // LOCK_NB fails at once when a save holds the lock, so settling passes over that record
    // instead of waiting. The lock lasts as long as the descriptor, so the caller must keep it
    // open until the record is dealt with.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || ::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

bool whole(const QString& path, const TComplete& complete)
{
    if (RegularFile::KindOf(path) != RegularFile::TKind::Regular)
        return false;
    if (!complete)
        return true;
    QByteArray bytes;
    return RegularFile::ReadAll(path, bytes) && complete(bytes);
}

// One save cut short: the new copy never took the name (or did, and is gone), the kept copy is the old
// version; whichever of it and the file is complete keeps the name.
void settle(const QString& path, const TComplete& complete)
{
    const QString kept = KeptPath(path);
    FileSync::Remove(NewPath(path));
    FileSync::RemoveTemporaries(NewPath(path));
    FileSync::RemoveTemporaries(kept);
    // The kept copy takes the name back only when it is whole and the file is not; otherwise it
    // goes.
    if (FileSync::Exists(kept)) {
        if (whole(path, complete) || !whole(kept, complete))
            FileSync::Remove(kept);
        else
            FileSync::RenameOver(kept, path);
    }
    // Synced before SettleAll drops the record, so a crash in between leaves the record for
    // another settling.
    FileSync::SyncFolder(QFileInfo(path).absolutePath());
}

} // namespace

QString KeptPath(const QString& path)
{
    return sibling(path, QString());
}

QString NewPath(const QString& path)
{
    return sibling(path, QStringLiteral(".new"));
}

bool IsCopyName(const QString& fileName)
{
    return fileName.startsWith(CopyPrefix);
}

QString RecordFolder()
{
    const QString root = DataRootFolder.isEmpty() ? QDir::tempPath() + QLatin1Char('/') : DataRootFolder;
    return root + QStringLiteral("placing/");
}

bool TRecord::Begin(const QString& path)
{
    End();
    const QString folder = RecordFolder();
    if (!QDir().mkpath(folder) ||
        !m_file.Write(FileSync::LockedFile::NewName(folder, RecordExtension), EncodeRecord(path)))
        return false;
    KillPoint::Reached("write");
    return true;
}

void TRecord::End()
{
    m_file.Remove();
}

QByteArray EncodeRecord(const QString& path)
{
    // A relative path could mean another file to a later process started in a different folder.
    return RecordHeader + QFileInfo(path).absoluteFilePath().toUtf8();
}

QString DecodeRecord(const QByteArray& bytes)
{
    if (!bytes.startsWith(RecordHeader))
        return QString();
    const QByteArray rest = bytes.mid(RecordHeader.size());
    if (rest.isEmpty() || rest.contains('\0') || rest.contains('\n'))
        return QString();
    // fromUtf8 replaces malformed bytes, so the result is encoded again and compared below;
    // otherwise a damaged record could name a different file.
    const QString path = QString::fromUtf8(rest);
    const QFileInfo info(path);
    // Only a clean absolute path of a file, itself no copy, is ever settled.
    if (!SystemPaths::IsAbsolutePath(path) || QDir::cleanPath(path) != path || info.fileName().isEmpty() ||
        IsCopyName(info.fileName()) || path.toUtf8() != rest)
        return QString();
    return path;
}

int SettleAll(const QString& path, const TComplete& complete)
{
    const QString folder = RecordFolder();
    const QString wanted = path.isEmpty() ? QString() : QFileInfo(path).absoluteFilePath();
    int settled = 0;
    const QStringList names =
        QDir(folder).entryList({QStringLiteral("*") + RecordExtension,
                                QStringLiteral("*") + RecordExtension + QStringLiteral(".new")},
                               QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    for (const QString& name : names) {
        const QString record = folder + name;
        const int fd = lockRecord(record);
        if (fd < 0)
            continue;
        // When only one path is asked for, these stay: their content is not read, so nothing tells
        // which file they belong to.
        if (name.endsWith(QLatin1String(".new"))) {
            // Its save died before it began: nothing was copied yet.
            if (wanted.isEmpty())
                FileSync::Remove(record);
            ::close(fd);
            continue;
        }
        const QString target = DecodeRecord(FileSync::ReadRest(fd, 8192));
        if (!wanted.isEmpty() && target != wanted) {
            ::close(fd);
            continue;
        }
        // A record that decodes to nothing gets here only when no path was asked for. It is
        // removed without touching a file and is not counted.
        if (!target.isEmpty()) {
            settle(target, complete);
            ++settled;
        }
        FileSync::Remove(record);
        ::close(fd);
    }
    if (settled > 0 || !names.isEmpty())
        FileSync::SyncFolder(folder);
    return settled;
}

} // namespace PrintFileSave
