// Volume space from statvfs and file-system kinds from the mount table.
#include "platform/DiskSpace.h"

#include "platform/SystemPaths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStorageInfo>

#include <sys/statvfs.h>

namespace DiskSpace {

namespace {

// Answers questions about the volume under a folder: free space and block size from statvfs, the
// file-system type from QStorageInfo. Each answer can be replaced by a function held in a static
// inside an accessor. Query needs path itself to be a folder, while FileSystemType first climbs to
// the nearest existing one, so a folder not yet created can be asked about; IsNetworkFolder looks
// that type up in a fixed list.
TSpaceSource& spaceSource()
{
    static TSpaceSource source;
    return source;
}

TTypeSource& typeSource()
{
    static TTypeSource source;
    return source;
}

} // namespace

TVolumeSpace Query(const QString& path)
{
    if (spaceSource())
        return spaceSource()(path);
    if (!QFileInfo(path).isDir())
        return {};
    struct statvfs st = {};
    if (::statvfs(QFile::encodeName(path).constData(), &st) != 0)
        return {};
    // statvfs counts f_bavail in f_frsize units; f_bsize stands in when that field is 0.
    const qint64 unit = qint64(st.f_frsize ? st.f_frsize : st.f_bsize);
    return {unit, qint64(st.f_bavail) * unit};
}

void SetSpaceSource(TSpaceSource source)
{
    spaceSource() = std::move(source);
}

QString NearestExistingFolder(const QString& path)
{
    if (!SystemPaths::IsAbsolutePath(path))
        return {};
    QString folder = QDir::cleanPath(path);
    while (!QFileInfo(folder).isDir()) {
        const QString parent = QFileInfo(folder).path();
        // The root is its own parent, so equality means there is nothing left to climb.
        if (parent == folder)
            return {};
        folder = parent;
    }
    return folder;
}

QByteArray FileSystemType(const QString& path)
{
    const QString folder = NearestExistingFolder(path);
    if (folder.isEmpty())
        return {};
    if (typeSource())
        return typeSource()(folder);
    return QStorageInfo(folder).fileSystemType();
}

void SetTypeSource(TTypeSource source)
{
    typeSource() = std::move(source);
}

bool IsNetworkFolder(const QString& path)
{
    static const QByteArrayList network = {"nfs",  "nfs4",       "cifs", "smb3",  "smbfs",
                                           "ncpfs", "fuse.sshfs", "9p",   "afs",   "ceph",
                                           "fuse.rclone", "davfs", "fuse.davfs2", "coda"};
    return network.contains(FileSystemType(path));
}

} // namespace DiskSpace
