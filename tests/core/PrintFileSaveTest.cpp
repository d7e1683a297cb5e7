// The "$$" saves: only the program's own copies are settled, a user's "$$" file is never touched, lists and
// backups leave "$$" names out, and a save killed from outside at any moment leaves, after the next start,
// its file whole and nothing else.
#include "core/PrintFileSave.h"

#include "designers/DesignerShared.h"
#include "designers/PrintDataFile.h"
#include "layoutobjects/PrintDataDlg.h"
#include "maintenance/BackupCopy.h"
#include "maintenance/FilePlacement.h"
#include "support/StartupFixture.h"
#include "support/TestFiles.h"

#include <QCoreApplication>
#include <QDirIterator>
#include <QProcess>
#include <QRandomGenerator>

#include <csignal>
#include <iostream>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Two complete versions of a layout, long enough that a save takes a while.
QByteArray version(int n)
{
    return ComplementBytes(LayoutFileSignature) + QByteArray(48 * 1024 + n * 4096, char('A' + n));
}

bool isVersion(const QByteArray& bytes)
{
    return bytes == version(0) || bytes == version(1);
}

void useRoot(const QString& root)
{
    DataRootFolder = root + QStringLiteral("dataroot/");
    DataFolder = root + QStringLiteral("data/");
    SetDataSubFolders();
    CategoryFolder = root + QStringLiteral("category/");
}

QStringList copyNames(const QString& folder)
{
    QStringList names;
    for (const QString& name :
         QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot))
        if (PrintFileSave::IsCopyName(name))
            names.append(name);
    return names;
}

class PrintFileSaveTest : public StartupFixture
{
protected:
    void SetUp() override
    {
        StartupFixture::SetUp();
        useRoot(m_root);
        QDir().mkpath(LayoutFolder);
    }
    QString layout() const { return LayoutFolder + QStringLiteral("宛名.gpl"); }
};

// Child mode: saves one layout over and over (or a new layout each time) until the parent kills it.
TEST(PrintFileSaveChild, SavesUntilKilled)
{
    const QString root = qEnvironmentVariable("SAVE_CHILD_ROOT");
    if (root.isEmpty())
        GTEST_SKIP() << "the child of PrintFileSaveTest";
    useRoot(root);
    const bool fresh = qEnvironmentVariable("SAVE_CHILD_RUN") == QLatin1String("new");
    const int first = qEnvironmentVariableIntValue("SAVE_CHILD_FIRST");
    std::cout << "ready" << std::endl;
    for (int i = 0; i < 100000; ++i) {
        const QString name = fresh ? QStringLiteral("new%1.gpl").arg(first + i) : QStringLiteral("宛名.gpl");
        if (!WriteWithRollback(LayoutFolder + name, version(i % 2)))
            std::_Exit(3);
    }
    std::_Exit(0);
}

// A record names a clean absolute path of the disc: Qt's resource paths (":", "qrc:") and relative paths name
// nothing a save wrote, and decode to nothing.
TEST(PrintFileSaveRecord, OnlyAnAbsolutePathOfTheDiscDecodes)
{
    const std::pair<const char*, const char*> cases[] = {
        {"/home/u/Data/a.gpl", "/home/u/Data/a.gpl"},
        {":", ""},
        {":/a.gpl", ""},
        {"qrc:/a.gpl", ""},
        {"a.gpl", ""},
        {"./a.gpl", ""},
        {"/home/u/../a.gpl", ""},
        {"/home/u/$$a.gpl", ""},
        {"/", ""},
    };
    for (const auto& [path, decoded] : cases) {
        const QByteArray record = QByteArray("print file save 1\n") + path;
        EXPECT_EQ(PrintFileSave::DecodeRecord(record), QString::fromUtf8(decoded)) << path;
    }
    EXPECT_EQ(PrintFileSave::DecodeRecord(PrintFileSave::EncodeRecord(QStringLiteral("/home/u/a.gpl"))),
              QStringLiteral("/home/u/a.gpl"));
}

TEST_F(PrintFileSaveTest, AUsersOwnDollarFileIsNeverTouched)
{
    const QString own = LayoutFolder + QStringLiteral("$$宛名.gpl");
    WriteFileBytes(layout(), version(0));
    WriteFileBytes(own, "the user's own");
    RecoverSavedFile(layout(), isVersion);
    FilePlacement::RecoverAtStart();
    EXPECT_EQ(ReadFileBytes(own), "the user's own");
    // A save beside it keeps the file whole by its rename alone.
    EXPECT_TRUE(WriteWithRollback(layout(), version(1)));
    EXPECT_EQ(ReadFileBytes(layout()), version(1));
    EXPECT_EQ(ReadFileBytes(own), "the user's own");
    EXPECT_EQ(copyNames(LayoutFolder), QStringList{QStringLiteral("$$宛名.gpl")});
    EXPECT_TRUE(QDir(PrintFileSave::RecordFolder()).entryList(QDir::Files | QDir::Hidden).isEmpty());
}

TEST_F(PrintFileSaveTest, ASaveCutShortIsSettledByItsRecord)
{
    struct SettleCase
    {
        const char* what;
        bool file, kept, fresh;
        int expected; // the version under the name afterwards
    };
    const SettleCase cases[] = {
        {"new bytes written, nothing moved", true, false, true, 0},
        {"old kept, new not yet in place", true, true, true, 0},
        {"new in place, old still kept", true, true, false, 1},
        {"file torn, old kept", true, true, false, 0},
    };
    for (const SettleCase& c : cases) {
        SCOPED_TRACE(c.what);
        const bool torn = QByteArray(c.what).startsWith("file torn");
        if (c.file)
            WriteFileBytes(layout(), torn ? QByteArray("torn") : version(c.expected));
        if (c.kept)
            WriteFileBytes(PrintFileSave::KeptPath(layout()), version(0));
        if (c.fresh)
            WriteFileBytes(PrintFileSave::NewPath(layout()), version(1));
        // The record of a save whose process is gone.
        WriteFileBytes(PrintFileSave::RecordFolder() + QStringLiteral("1-dead.sav"),
                       PrintFileSave::EncodeRecord(layout()));
        if (torn)
            RecoverSavedFile(layout(), isVersion);
        else
            FilePlacement::RecoverAtStart();
        EXPECT_EQ(ReadFileBytes(layout()), version(c.expected));
        EXPECT_TRUE(copyNames(LayoutFolder).isEmpty());
        EXPECT_TRUE(QDir(PrintFileSave::RecordFolder()).entryList(QDir::Files | QDir::Hidden).isEmpty());
    }
}

TEST_F(PrintFileSaveTest, ListsAndBackupsLeaveDollarNamesAndFifosOut)
{
    WriteFileBytes(layout(), version(0));
    WriteFileBytes(PrintFileSave::KeptPath(layout()), version(1));
    ASSERT_EQ(::mkfifo(QFile::encodeName(LayoutFolder + QStringLiteral("fifo.gpl")).constData(), 0644), 0);
    const std::vector<TPrintFileEntry> entries = ListPrintFiles(PrintFileKind(0));
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].Title, QStringLiteral("宛名"));
    const QString backup = m_root + QStringLiteral("backup/Layout/");
    EXPECT_EQ(CopyMatchingFiles(LayoutFolder, backup, QStringLiteral("*.gpl")), int(crPartial));
    EXPECT_EQ(QDir(backup).entryList(QDir::Files | QDir::System), QStringList{QStringLiteral("宛名.gpl")});
}

// Kills from outside: a helper process saves without end and is killed at a random moment or at a random
// event of the layout folder; the next start's recovery must leave every layout whole, a user's own "$$"
// file as it was, and no copy and no record behind.
class PrintFileSaveKillTest : public PrintFileSaveTest, public ::testing::WithParamInterface<const char*>
{
};

TEST_P(PrintFileSaveKillTest, KilledFromOutsideNothingIsLeftBehind)
{
    const QString run = QLatin1String(GetParam());
    const QString own = LayoutFolder + QStringLiteral("$$own.gpl");
    WriteFileBytes(own, "the user's own");
    WriteFileBytes(layout(), version(0));
    const int inotify = ::inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
    ASSERT_GE(inotify, 0);
    ASSERT_GE(::inotify_add_watch(inotify, QFile::encodeName(LayoutFolder).constData(),
                                  IN_CREATE | IN_MOVED_TO | IN_MOVED_FROM | IN_DELETE | IN_CLOSE_WRITE),
              0);
    QRandomGenerator random(20261212);
    const auto drain = [&] {
        char buffer[4096];
        int events = 0;
        ssize_t n;
        while ((n = ::read(inotify, buffer, sizeof buffer)) > 0)
            for (char* p = buffer; p < buffer + n;
                 p += sizeof(inotify_event) + reinterpret_cast<inotify_event*>(p)->len)
                ++events;
        return events;
    };
    struct Outcome
    {
        int kills = 0, finished = 0, leftovers = 0; // leftovers: kills that left a copy or a record behind
    } atRandom, atEvent;
    int next = 0;
    for (int round = 0; round < 64 && !HasFailure(); ++round) {
        const bool byEvent = round % 2 == 1;
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("SAVE_CHILD_ROOT"), m_root);
        env.insert(QStringLiteral("SAVE_CHILD_RUN"), run);
        env.insert(QStringLiteral("SAVE_CHILD_FIRST"), QString::number(next));
        child.setProcessEnvironment(env);
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("--gtest_filter=PrintFileSaveChild.*")});
        ASSERT_TRUE(child.waitForStarted(30000));
        while (!child.canReadLine())
            ASSERT_TRUE(child.waitForReadyRead(60000));
        drain();
        pollfd watch{inotify, POLLIN, 0};
        if (byEvent) {
            // Killed at the n-th change of the folder: a copy made, linked, renamed or removed.
            const int at = 1 + int(random.bounded(24));
            for (int seen = 0; seen < at;) {
                ASSERT_GE(::poll(&watch, 1, 60000), 1);
                seen += drain();
            }
        } else {
            // Killed after a random span of up to 40 ms of saving, the folder's events read meanwhile.
            const int span = int(random.bounded(41));
            ::poll(&watch, 0, span);
        }
        ::kill(pid_t(child.processId()), SIGKILL);
        ASSERT_TRUE(child.waitForFinished(30000));
        Outcome& outcome = byEvent ? atEvent : atRandom;
        if (child.exitStatus() == QProcess::CrashExit)
            ++outcome.kills;
        else
            ++outcome.finished;
        next += 100000;

        if (copyNames(LayoutFolder).size() > 1 ||
            !QDir(PrintFileSave::RecordFolder()).entryList(QDir::Files | QDir::Hidden).isEmpty())
            ++outcome.leftovers;
        // What the next start does, then the folder looked at.
        FilePlacement::RecoverAtStart();
        SCOPED_TRACE(QStringLiteral("round %1").arg(round).toStdString());
        EXPECT_EQ(ReadFileBytes(own), "the user's own");
        EXPECT_EQ(copyNames(LayoutFolder), QStringList{QStringLiteral("$$own.gpl")});
        EXPECT_TRUE(QDir(PrintFileSave::RecordFolder()).entryList(QDir::Files | QDir::Hidden).isEmpty());
        for (const QString& name : QDir(LayoutFolder).entryList({QStringLiteral("*.gpl")}, QDir::Files))
            if (!PrintFileSave::IsCopyName(name))
                EXPECT_TRUE(isVersion(ReadFileBytes(LayoutFolder + name))) << name.toStdString();
    }
    ::close(inotify);
    EXPECT_GE(atRandom.kills, 30);
    EXPECT_GE(atEvent.kills, 30);
    std::cout << "[ kills    ] " << GetParam() << ": " << atRandom.kills << " at random moments, "
              << atEvent.kills << " at folder events (" << atRandom.leftovers + atEvent.leftovers
              << " left copies or records for the start to settle); " << atRandom.finished + atEvent.finished
              << " ran out before the kill" << std::endl;
}

INSTANTIATE_TEST_SUITE_P(Runs, PrintFileSaveKillTest, ::testing::Values("over", "new"));

} // namespace
