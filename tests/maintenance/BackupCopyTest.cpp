// The copy service: group codes, consistent table copies, staged restores that put everything back.
#include "maintenance/BackupCopy.h"

#include "maintenance/DataFolderFixture.h"
#include "support/ChildDeadline.h"

#include <QTemporaryDir>

#include <sys/stat.h>

namespace {

// Drives the copy and restore functions on a temporary data folder and compares result codes and
// whole folder trees. A fault hook, called with the step and the target, makes a chosen file fail;
// it is global and captures locals, so it must be reset before they go out of scope. Most checks
// go by the tree of names and contents, which also exposes staged or half-written leftovers.
// Tables are opened again and read by their book names, since a copy has to hold committed rows.
// Named pipes are tried in a child process so that a blocked read cannot hang the run.
class BackupCopyTest : public DataFolderFixture
{
protected:
    QString dest() const { return m_root + QStringLiteral("dest/"); }
};

TEST_F(BackupCopyTest, GroupCodesFollowEachCopy)
{
    // A plain file in the path makes it impossible to create the folder below it, even for a
    // privileged user.
    WriteFileBytes(m_root + QStringLiteral("blocker"), "a file where a folder should go");
    const QStringList names = {QStringLiteral("a.gpl"), QStringLiteral("b.gpl"), QStringLiteral("missing")};
    WriteFileBytes(m_root + QStringLiteral("src/a.gpl"), "a");
    WriteFileBytes(m_root + QStringLiteral("src/b.gpl"), "b");
    struct Case
    {
        const char* what;
        QStringList failing;
        QString destFolder;
        int code;
    };
    const QList<Case> cases = {
        {"all found copied, the missing one passed over", {}, dest(), crOk},
        {"one of two fails", {QStringLiteral("b.gpl")}, dest(), crPartial},
        {"both fail", {QStringLiteral("a.gpl"), QStringLiteral("b.gpl")}, dest(), crFailed},
        {"folder cannot be made", {}, m_root + QStringLiteral("blocker/sub/"), crNoFolder},
    };
    for (const Case& c : cases) {
        // Each case starts with no destination, so files from the case before cannot hide a failed
        // copy.
        QDir(dest()).removeRecursively();
        // Returning true makes the step fail for that target. The lambda refers to the current
        // case and is replaced on each turn of the loop.
        SetCopyFaultHook([&](TCopyStep, const QString& target) {
            return c.failing.contains(QFileInfo(target).fileName());
        });
        // The 2 is the last index, so three names are tried. The absent one does not count as a
        // failure, whereas the pattern below never sees it; its capitals also show that matching
        // ignores case.
        EXPECT_EQ(CopyFiles(m_root + QStringLiteral("src/"), c.destFolder, 2, names), c.code) << c.what;
        EXPECT_EQ(CopyMatchingFiles(m_root + QStringLiteral("src/"), c.destFolder, QStringLiteral("*.GPL")),
                  c.code)
            << c.what;
        // Nothing half-written or staged is left.
        for (const QString& name : tree(dest()).keys())
            EXPECT_FALSE(c.failing.contains(name) || name.startsWith(u'.'))
                << c.what << " " << name.toStdString();
    }
    // The last hook still refers to a case of the finished loop and must not be called again.
    SetCopyFaultHook({});
    EXPECT_EQ(CopyMatchingFiles(m_root + QStringLiteral("src/"), dest(), QStringLiteral("*.gpd")), crNoFiles);
    // The last index limits the names.
    QDir(dest()).removeRecursively();
    EXPECT_EQ(CopyFiles(m_root + QStringLiteral("src/"), dest(), 0, names), crOk);
    EXPECT_EQ(tree(dest()).keys(), QStringList{QStringLiteral("a.gpl")});
}

TEST_F(BackupCopyTest, TableCopyHoldsTheCommittedStateOfAnOpenTable)
{
    const QString live = AdrsFolder + QStringLiteral("アドレス/");
    Table open;
    open.setTableName(live + QStringLiteral("Adrs.DB"));
    open.open();
    // The added row stays uncommitted until after the copy, so a plain copy of the file's bytes
    // could catch the table in mid-change.
    open.startTransaction();
    open.append();
    open.fieldByName(QStringLiteral("NameKanji")).setString(QStringLiteral("未確定"));
    open.post();
    // A journal from an earlier interrupted write at the destination must not be played onto the copy.
    WriteFileBytes(dest() + QStringLiteral("Adrs.DB-journal"), QByteArray(4096, 'j'));
    EXPECT_EQ(CopyFiles(live, dest(), 1, AdrsTableFiles()), crOk);
    // Rolled back only now, so that the transaction was open during the whole copy.
    open.rollback();
    EXPECT_FALSE(QFileInfo::exists(dest() + QStringLiteral("Adrs.DB-journal")));
    EXPECT_EQ(bookNames(dest() + QStringLiteral("Adrs.DB")),
              QStringList({QStringLiteral("山田"), QStringLiteral("佐藤")}));

    // A file that is no table is refused whole.
    WriteFileBytes(m_root + QStringLiteral("bad/Sender.DB"), "not a table");
    EXPECT_EQ(CopyFiles(m_root + QStringLiteral("bad/"), dest(), 1, SenderTableFiles()), crFailed);
    // The table from the first copy is still there, and the refused one has left neither a file
    // nor a staged remnant.
    EXPECT_EQ(tree(dest()).keys(), QStringList{QStringLiteral("Adrs.DB")});
    // The function beneath the copy service throws here, where the destination already holds a
    // table, instead of overwriting it.
    EXPECT_THROW(Table::copyTableFile(live + QStringLiteral("Adrs.DB"), dest() + QStringLiteral("Adrs.DB")),
                 TableError);
}

TEST_F(BackupCopyTest, RestoreFaultsLeaveTheTargetsAsTheyWere)
{
    const QString source = m_root + QStringLiteral("backup/");
    const QStringList names = {QStringLiteral("Adrs.DB"), QStringLiteral("Adrs.DB-journal"),
                               QStringLiteral("Group.dat"), QStringLiteral("new.dat")};
    ASSERT_EQ(CopyFiles(AdrsFolder + QStringLiteral("仕事/"), source, 1, AdrsTableFiles()), crOk);
    WriteFileBytes(source + QStringLiteral("Group.dat"), "restored groups");
    WriteFileBytes(source + QStringLiteral("new.dat"), "a file the target lacks");
    // A backup may be read-only, as on a write-protected medium. The restored file must not
    // inherit that, which is checked after the successful restore.
    QFile::setPermissions(source + QStringLiteral("Group.dat"), QFile::ReadOwner);
    const QString target = AdrsFolder + QStringLiteral("アドレス/");
    // The source has no journal, so a good restore has to remove this one, and a failed restore
    // has to leave it in place.
    WriteFileBytes(target + QStringLiteral("Adrs.DB-journal"), "");
    const QMap<QString, QByteArray> before = tree(target);

    struct Fault
    {
        TCopyStep step;
        int at; // the n-th file of the step fails
    };
    // A fault while staging must leave the targets untouched. A fault at the second or third
    // replacement comes after earlier ones went through, and those have to be undone.
    for (const Fault fault :
         {Fault{TCopyStep::Stage, 3}, Fault{TCopyStep::Replace, 2}, Fault{TCopyStep::Replace, 3}}) {
        int seen = 0;
        // The count rises just for the step under test, because && skips the increment for the
        // other steps.
        SetCopyFaultHook(
            [&](TCopyStep step, const QString&) { return step == fault.step && ++seen == fault.at; });
        EXPECT_EQ(RestoreFiles(source, target, 3, names), crFailed);
        // Comparing names and contents together proves both that the old files are back and that
        // no staged file remains.
        EXPECT_EQ(tree(target), before) << "step " << int(fault.step) << " file " << fault.at;
    }
    SetCopyFaultHook({});
    EXPECT_EQ(RestoreFiles(source, target, 3, names), crOk);
    EXPECT_EQ(bookNames(target + QStringLiteral("Adrs.DB")), QStringList{QStringLiteral("鈴木")});
    EXPECT_FALSE(QFileInfo::exists(target + QStringLiteral("Adrs.DB-journal")));
    EXPECT_EQ(ReadFileBytes(target + QStringLiteral("Group.dat")), "restored groups");
    EXPECT_TRUE(QFileInfo(target + QStringLiteral("Group.dat")).permissions() & QFile::WriteOwner);
    // The three are Adrs.DB, Group.dat and new.dat; the last was not in the target before and is
    // added.
    EXPECT_EQ(tree(target).size(), 3) << "no staged or replaced file left";

    EXPECT_EQ(RestoreFiles(m_root + QStringLiteral("nothing/"), target, 3, names), crNoFiles);
    EXPECT_EQ(RestoreMatchingFiles(source, m_root + QStringLiteral("x/"), QStringLiteral("*.gpd")),
              crNoFiles);
}

// What the data folder holds in place of a file, beside a table or as a print file, fails its group named,
// at once: a child with a deadline fails the case instead of waiting for good.
TEST_F(BackupCopyTest, AFifoInTheDataFolderFailsItsGroupNamed)
{
    const QString live = AdrsFolder + QStringLiteral("アドレス/");
    // Opening a pipe for reading normally blocks until somebody opens it for writing, which nobody
    // does here.
    ASSERT_EQ(::mkfifo(QFile::encodeName(live + QStringLiteral("Adrs.DB-journal")).constData(), 0644), 0);
    ASSERT_EQ(::mkfifo(QFile::encodeName(LayoutFolder + QStringLiteral("pipe.gpl")).constData(), 0644), 0);
    // The answer comes back as bytes, so codes, causes and the count are joined into one string
    // inside the child.
    const std::optional<QByteArray> answer = ChildDeadline::Run(30000, [&] {
        QString tableCause, printCause;
        QStringList placed;
        const int table =
            CopyFiles(live, dest() + QStringLiteral("book/"), 1, AdrsTableFiles(), &placed, &tableCause);
        const int print = CopyMatchingFiles(LayoutFolder, dest() + QStringLiteral("Layout/"),
                                            QStringLiteral("*.gpl"), &placed, &printCause);
        return QStringList({QString::number(table), tableCause, QString::number(print), printCause,
                            QString::number(placed.size())})
            .join(u'|')
            .toUtf8();
    });
    ASSERT_TRUE(answer) << "the copy waited past its deadline";
    // The table group fails as a whole, while the print group still copies its ordinary files.
    // Both calls add to the same list, and the 2 at the end is the total placed.
    EXPECT_EQ(QString::fromUtf8(*answer),
              QStringLiteral("8|Adrs.DB-journal：名前付きパイプです|2|pipe.gpl：名前付きパイプです|2"));
    EXPECT_FALSE(QFileInfo::exists(dest() + QStringLiteral("book/Adrs.DB")));
    EXPECT_EQ(
        CopyResultText({QStringLiteral("x"), crFailed, QStringLiteral("ディスクの空き容量が足りません")}),
        QStringLiteral("コピー失敗：ディスクの空き容量が足りません"));
}

TEST_F(BackupCopyTest, SafetyCopiesGoIntoTheToolsFolders)
{
    EXPECT_EQ(BackupWorkFolder(TBackupWork::ConvertKykbn), DataFolder + QStringLiteral("backup.kyk/"));
    // A file already in the safety folder that the copy does not write must survive, even when the
    // copy is made twice.
    WriteFileBytes(DataFolder + QStringLiteral("backup.opt/Adrs/アドレス/other.txt"), "stays");
    EXPECT_EQ(BackupWorkFolders(TBackupWork::Optimize), crOk);
    EXPECT_EQ(BackupWorkFolders(TBackupWork::Optimize), crOk);
    EXPECT_EQ(tree(BackupWorkFolder(TBackupWork::Optimize)).keys(),
              QStringList({QStringLiteral("Adrs/アドレス/Adrs.DB"), QStringLiteral("Adrs/アドレス/other.txt"),
                           QStringLiteral("Other/Sender.DB")}));
    // The list picks books by position from 0, so 1 means the second book, and false leaves out
    // the sender table.
    EXPECT_EQ(BackupWorkFolders(TBackupWork::RepairIndex, {1}, false), crOk);
    EXPECT_EQ(tree(BackupWorkFolder(TBackupWork::RepairIndex)).keys(),
              QStringList{QStringLiteral("Adrs/仕事/Adrs.DB")});
}

TEST_F(BackupCopyTest, FreeSpaceComesFromTheNearestExistingFolder)
{
    EXPECT_FALSE(DiskSpaceOf(QStringLiteral("relative/folder/")));
    EXPECT_FALSE(DiskSpaceOf(QString()));
    // None of these folders exists yet, so the answer has to come from a parent that does.
    const auto space = DiskSpaceOf(m_root + QStringLiteral("not/yet/there/"));
    ASSERT_TRUE(space);
    EXPECT_GT(space->clusterSize, 0);
    // Sizes round up to full clusters and exact multiples stay as they are. A cluster size of 0
    // means no rounding, which also avoids dividing by it.
    EXPECT_EQ(RoundToCluster(1, 4096), 4096);
    EXPECT_EQ(RoundToCluster(8192, 4096), 8192);
    EXPECT_EQ(RoundToCluster(5, 0), 5);
    // One byte over 1025 KB counts as a further kilobyte. The text has a thousands separator and
    // ends in a blank.
    EXPECT_EQ(KilobyteText(1025 * 1024 + 1), QStringLiteral("1,026 "));
    EXPECT_EQ(KilobyteText(0), QStringLiteral("0 "));

    ASSERT_TRUE(QFile::link(DataFolder, m_root + QStringLiteral("link")));
    EXPECT_TRUE(SameFolder(m_root + QStringLiteral("link/"), DataFolder));
    // The last part does not exist on either side, so the link has to be resolved in the part of
    // the path that does. A closing slash makes no difference.
    EXPECT_TRUE(SameFolder(m_root + QStringLiteral("link/new/"), DataFolder + QStringLiteral("new")));
    EXPECT_FALSE(SameFolder(DataFolder + QStringLiteral("Adrs/"), DataFolder));
}

} // namespace
