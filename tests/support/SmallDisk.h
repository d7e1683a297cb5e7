// A test run again by itself on a small tmpfs of its own (a private mount namespace, root only), so that a
// full disc is the real one: the outer run starts the inner one and reports its result; the inner one does
// the work.
#pragma once

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>
#include <fcntl.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace SmallDisk {

inline const char* const MountVariable = "TOVAREL_TEST_SMALL_DISK";

// The tmpfs folder when this is the inner run, else empty.
inline QString Folder()
{
    return qEnvironmentVariable(MountVariable);
}

// Fills the file system of folder until a write fails for lack of space; true when it did.
inline bool Fill(const QString& folder)
{
    const QByteArray name = QFile::encodeName(folder + QStringLiteral("/fill.bin"));
    const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    const QByteArray block(4096, 'f');
    bool full = false;
    for (int i = 0; i < 1 << 20 && !full; ++i)
        if (::write(fd, block.constData(), size_t(block.size())) < 0)
            full = errno == ENOSPC;
    // A tmpfs keeps the last part page: write single bytes until that is gone too.
    while (full && ::write(fd, "f", 1) == 1) {
    }
    ::close(fd);
    return full;
}

// Fills the file system of folder until about bytes are left free; true when it did.
inline bool Leave(const QString& folder, qint64 bytes)
{
    struct statvfs fs
    {
    };
    if (::statvfs(QFile::encodeName(folder).constData(), &fs) != 0)
        return false;
    const qint64 ballast = qint64(fs.f_bavail) * qint64(fs.f_frsize) - bytes;
    if (ballast <= 0)
        return ballast == 0;
    const QByteArray name = QFile::encodeName(folder + QStringLiteral("/ballast.bin"));
    const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    const bool done = ::posix_fallocate(fd, 0, off_t(ballast)) == 0;
    ::close(fd);
    return done;
}

// The outer run: runs the current test again inside a fresh tmpfs of sizeKb; the test is skipped when not
// root or when mounting is refused. Answers false (with a failure) when the inner run failed.
inline void RunInner(int sizeKb)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root for a tmpfs of its own";
    const QString unshare = QStandardPaths::findExecutable(QStringLiteral("unshare"));
    if (unshare.isEmpty())
        GTEST_SKIP() << "no unshare";
    QTemporaryDir mount;
    ASSERT_TRUE(mount.isValid());
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    const QString filter =
        QString::fromLatin1(info->test_suite_name()) + u'.' + QString::fromLatin1(info->name());
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QString::fromLatin1(MountVariable), mount.path());
    QProcess inner;
    inner.setProcessEnvironment(env);
    inner.setProcessChannelMode(QProcess::MergedChannels);
    // Exit 77: the mount was refused here.
    inner.start(unshare,
                {QStringLiteral("-m"), QStringLiteral("sh"), QStringLiteral("-c"),
                 QStringLiteral("mount -t tmpfs -o size=%1k tmpfs \"$1\" || exit 77; exec \"$2\" "
                                "--gtest_filter=\"$3\"")
                     .arg(sizeKb),
                 QStringLiteral("sh"), mount.path(), QCoreApplication::applicationFilePath(), filter});
    ASSERT_TRUE(inner.waitForStarted(10000));
    ASSERT_TRUE(inner.waitForFinished(240000));
    const QByteArray output = inner.readAll();
    if (inner.exitStatus() == QProcess::NormalExit && inner.exitCode() == 77)
        GTEST_SKIP() << "mounting a tmpfs was refused";
    // unshare itself may be refused (no CAP_SYS_ADMIN): it says so before anything ran.
    if (inner.exitCode() != 0 && output.startsWith("unshare:"))
        GTEST_SKIP() << output.toStdString();
    EXPECT_TRUE(inner.exitStatus() == QProcess::NormalExit && inner.exitCode() == 0) << output.toStdString();
    EXPECT_FALSE(output.contains("[  SKIPPED ]")) << output.toStdString();
}

} // namespace SmallDisk
