// Linux locations of the system folders, overridable by environment.
#include "platform/SystemPaths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStorageInfo>

namespace SystemPaths {

QString WithSlash(const QString& path)
{
    // An empty path stays empty, since a slash added to it would name the root folder.
    if (path.isEmpty() || path.endsWith(u'/'))
        return path;
    return path + u'/';
}

bool IsAbsolutePath(const QString& path)
{
    return path.startsWith(u'/');
}

QString UserAppData()
{
    // Set but empty still counts as set and gives "", whereas an empty XDG_DATA_HOME below falls
    // through to the home folder.
    if (qEnvironmentVariableIsSet("TOVAREL_USER_APPDATA"))
        return WithSlash(qEnvironmentVariable("TOVAREL_USER_APPDATA"));
    const QString xdg = qEnvironmentVariable("XDG_DATA_HOME");
    if (!xdg.isEmpty())
        return WithSlash(xdg);
    return WithSlash(QDir::homePath() + QStringLiteral("/.local/share"));
}

QString CommonAppData()
{
    if (qEnvironmentVariableIsSet("TOVAREL_COMMON_APPDATA"))
        return WithSlash(qEnvironmentVariable("TOVAREL_COMMON_APPDATA"));
    const QFileInfo varLib(QStringLiteral("/var/lib"));
    if (varLib.isDir() && varLib.isWritable())
        return QStringLiteral("/var/lib/");
    // Without write access to /var/lib both folders are the same, so TOVAREL_USER_APPDATA then
    // moves this one too.
    return UserAppData();
}

QString RegistryFile()
{
    if (qEnvironmentVariableIsSet("TOVAREL_REGISTRY"))
        return qEnvironmentVariable("TOVAREL_REGISTRY");
    return QStringLiteral("/etc/Morvane/registry.ini");
}

QStringList DiscDrives()
{
    QStringList drives;
    // A set variable replaces the search of mounted volumes, even when it is empty and so lists no
    // drives.
    if (qEnvironmentVariableIsSet("TOVAREL_DRIVES")) {
        for (const QString& d : qEnvironmentVariable("TOVAREL_DRIVES").split(u':', Qt::SkipEmptyParts)) {
            QString folder = d;
            // "/mnt/cd//" becomes "/mnt/cd", while "/" itself is kept. DriveVolumeLabel relies on
            // this: QFileInfo::fileName() is empty for a path ending in a slash.
            while (folder.size() > 1 && folder.endsWith(u'/'))
                folder.chop(1);
            drives.append(folder);
        }
        return drives;
    }
    for (const QStorageInfo& volume : QStorageInfo::mountedVolumes()) {
        const QByteArray type = volume.fileSystemType();
        if (type == "iso9660" || type == "udf")
            drives.append(volume.rootPath());
    }
    return drives;
}

std::optional<QString> DriveVolumeLabel(const QString& drive)
{
    const QFileInfo info(drive);
    if (drive.isEmpty() || !info.isDir() || !info.isReadable())
        return std::nullopt;
    const QStorageInfo storage(info.absoluteFilePath());
    if (!storage.isValid() || !storage.isReady())
        return std::nullopt;
    // QStorageInfo describes the volume that holds the folder: for a plain /home/disc on the root
    // volume, rootPath() is "/", whose label says nothing about the disc.
    if (QDir::cleanPath(storage.rootPath()) != QDir::cleanPath(info.absoluteFilePath()))
        return info.fileName();
    return storage.name();
}

QString ExecutableFolder()
{
    // Needs a living QCoreApplication.
    return WithSlash(QCoreApplication::applicationDirPath());
}

} // namespace SystemPaths
