// Files saved whole: a failure at any step keeps the old file and leaves nothing beside it; causes named.
#include "platform/FileSync.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Each test saves real files in its own temporary folder and reads them back from disk, so it
// checks what another program would see before, during and after a save. Failures are forced by an
// injected error that stays set until it is cleared, which is why a scoped guard holds it. Folder
// listings include hidden files, so a leftover temporary file would be noticed. Reading a file
// that cannot be opened gives "<missing>", which keeps it apart from an empty one.
QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// The assertion returns from this helper alone: the test is marked as failed but runs on. The
// bytes reach the disk when the QFile is destroyed on return.
void writeRaw(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// Holds an injected failure for one scope. The destructor injects error 0, which ends it, and it
// also runs when an assertion leaves the test early, so later saves and tests do not fail because
// of it.
struct InjectedFailure
{
    InjectedFailure(FileSync::Step step, int error) { FileSync::InjectFailure(step, error); }
    ~InjectedFailure() { FileSync::InjectFailure(FileSync::Step::Open, 0); }
};

TEST(FileSync, FailureAtAnyStepKeepsTheOldFileAndNamesTheCause)
{
    const QString NoSpace = QStringLiteral("ディスクの空き容量が足りません");
    const QString NotAllowed = QStringLiteral("書き込みが許可されていません");
    // Errors with the same remedy share one message: EACCES and EROFS both read as not allowed.
    // EIO has no message of its own and is expected to give the system's text.
    struct Case
    {
        FileSync::Step step;
        int error;
        QString cause;
    } cases[] = {
        {FileSync::Step::Open, EACCES, NotAllowed},
        {FileSync::Step::Open, EROFS, NotAllowed},
        {FileSync::Step::Write, ENOSPC, NoSpace},
        {FileSync::Step::Sync, ENOSPC, NoSpace},
        {FileSync::Step::Sync, EIO, QString::fromLocal8Bit(strerror(EIO))},
        {FileSync::Step::Rename, EROFS, NotAllowed},
    };
    for (const Case& c : cases) {
        // Packs step and error into one number: a step of value 2 with error 28 shows as 2028.
        SCOPED_TRACE(int(c.step) * 1000 + c.error);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("Quenrid215.ini"));
        writeRaw(path, "[BASE]\r\nDataPath=/data/\r\n");
        QString cause;
        {
            // The inner scope ends the injection before the results are checked.
            InjectedFailure failure(c.step, c.error);
            EXPECT_FALSE(FileSync::SaveWhole(path, QByteArray(200000, 'x'), &cause));
        }
        EXPECT_EQ(cause, c.cause);
        EXPECT_EQ(readAll(path), "[BASE]\r\nDataPath=/data/\r\n");
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"Quenrid215.ini"});
    }
}

TEST(FileSync, StreamedFileReplacesTheTargetOnlyOnCommit)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("out.csv"));
    writeRaw(path, "old");
    {
        FileSync::WholeFile file(path);
        ASSERT_TRUE(file.Open());
        // 5000 lines of 14 bytes make 70000 bytes, and the old content must still be readable
        // while they are being written.
        for (int i = 0; i < 5000; ++i)
            ASSERT_TRUE(file.Write("line,of,text\r\n", 14));
        EXPECT_EQ(readAll(path), "old");
        // Dropped without a commit: nothing changes.
    }
    EXPECT_EQ(readAll(path), "old");
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 1);

    // The abandoned attempt must not stand in the way of a new one on the same path.
    FileSync::WholeFile file(path);
    ASSERT_TRUE(file.Open());
    ASSERT_TRUE(file.Write(QByteArray("new")));
    ASSERT_TRUE(file.Commit());
    EXPECT_EQ(readAll(path), "new");
    EXPECT_EQ(file.Error(), 0);
}

TEST(FileSync, AppendedBytesFollowTheOldOnesOnlyOnCommit)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("hits.csv"));
    const QByteArray old = QByteArray(100000, 'o') + "\r\n";
    writeRaw(path, old);
    for (FileSync::Step step : {FileSync::Step::Write, FileSync::Step::Sync, FileSync::Step::Rename}) {
        SCOPED_TRACE(int(step));
        // Declared before the failure, so it is destroyed after it, and its own clean-up runs with
        // the injection already ended.
        FileSync::WholeFile file(path);
        InjectedFailure failure(step, ENOSPC);
        // The chain stops at the first call that fails. Which call that is stays open, since
        // appending may already have to write the old bytes while opening.
        EXPECT_FALSE(file.Open(true) && file.Write(QByteArray("new\r\n")) && file.Commit());
        EXPECT_EQ(file.ErrorString(), QStringLiteral("ディスクの空き容量が足りません"));
        EXPECT_EQ(readAll(path), old);
    }
    FileSync::WholeFile file(path);
    ASSERT_TRUE(file.Open(true));
    ASSERT_TRUE(file.Write(QByteArray("new\r\n")));
    EXPECT_EQ(readAll(path), old);
    ASSERT_TRUE(file.Commit());
    EXPECT_EQ(readAll(path), old + "new\r\n");
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"hits.csv"});

    // Appending to a file that is not there yet makes it.
    FileSync::WholeFile fresh(dir.filePath(QStringLiteral("fresh.csv")));
    ASSERT_TRUE(fresh.Open(true));
    ASSERT_TRUE(fresh.Write(QByteArray("a")));
    ASSERT_TRUE(fresh.Commit());
    EXPECT_EQ(readAll(dir.filePath(QStringLiteral("fresh.csv"))), "a");
}

// Whether another open of path can take its lock.
bool lockFree(const QString& path)
{
    // An flock lock belongs to one open of the file, so a second open conflicts with the first
    // even within the same process. A file that cannot be opened counts as not free.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    // LOCK_NB makes a held lock answer at once instead of blocking the test. If the lock is gained
    // here, the close below gives it up again.
    const bool free = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
    ::close(fd);
    return free;
}

TEST(FileSync, LockedFileStaysLockedThroughRewritesAndGoesWithItsObject)
{
    QTemporaryDir dir;
    const QString folder = dir.path() + u'/';
    const QString name = FileSync::LockedFile::NewName(folder, QStringLiteral(".plc"));
    EXPECT_TRUE(name.startsWith(folder + QString::number(::getpid()) + u'-')) << name.toStdString();
    // Two calls with the same folder and ending must differ, so one process can hold several such
    // files.
    EXPECT_NE(name, FileSync::LockedFile::NewName(folder, QStringLiteral(".plc")));
    {
        FileSync::LockedFile file;
        ASSERT_TRUE(file.Write(name, "one"));
        EXPECT_EQ(readAll(name), "one");
        EXPECT_FALSE(lockFree(name));
        ASSERT_TRUE(file.Write(name, "two"));
        EXPECT_EQ(readAll(name), "two");
        EXPECT_FALSE(lockFree(name)) << "the lock goes over to the new file";
        // A write that cannot be made keeps the file before it, locked.
        EXPECT_FALSE(file.Write(folder + QStringLiteral("gone/x.plc"), "three"));
        EXPECT_EQ(file.Path(), name);
        EXPECT_EQ(readAll(name), "two");
        EXPECT_FALSE(lockFree(name));
    }
    // Leaving the scope destroyed the object, and that must remove the file along with its lock.
    EXPECT_FALSE(FileSync::Exists(name));
    EXPECT_TRUE(QDir(folder).entryList(QDir::Files | QDir::Hidden).isEmpty());
}

TEST(FileSync, SavedFileKeepsTheOldModeOrTakesTheOneAskedAndFollowsLinks)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("a.dat"));
    writeRaw(path, "1");
    ::chmod(QFile::encodeName(path).constData(), 0640);
    // No mode is given, so the 0640 set above has to survive even though the content is replaced.
    ASSERT_TRUE(FileSync::SaveWhole(path, "2"));
    struct stat st
    {
    };
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0);
    // The mask drops the file type bits and leaves the permissions.
    EXPECT_EQ(st.st_mode & 07777, 0640u);

    ASSERT_TRUE(FileSync::SaveWhole(path, "3", nullptr, 0600));
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);

    const QString link = dir.filePath(QStringLiteral("link.dat"));
    ASSERT_TRUE(QFile::link(path, link));
    // Saving through the link must write the file it points to. Replacing the name itself would
    // turn the link into a plain file and leave "3" in the target.
    ASSERT_TRUE(FileSync::SaveWhole(link, "4"));
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_EQ(readAll(path), "4");

    // A folder under the name is never replaced.
    QString cause;
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("sub")));
    EXPECT_FALSE(FileSync::SaveWhole(dir.filePath(QStringLiteral("sub")), "5", &cause));
    EXPECT_TRUE(QFileInfo(dir.filePath(QStringLiteral("sub"))).isDir());
}

} // namespace
