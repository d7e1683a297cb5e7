// The backup into a folder that holds an earlier one: a failure at any file or move leaves the earlier backup
// byte for byte, a finished one holds exactly this run's data, and a swap cut short is put right.
#include "maintenance/BackupRun.h"

#include "maintenance/DataFolderFixture.h"
#include "maintenance/RestoreRun.h"
#include "platform/FileSync.h"
#include "platform/FolderLock.h"
#include "support/HolderProcess.h"

#include <iostream>
#include <string>

namespace {

// Helper mode of this executable: holds FOLDER_HOLD_PATH under an exclusive folder lock, as a running
// backup does, until its standard input closes.
const int g_folderHolder = [] {
    const QByteArray path = qgetenv("FOLDER_HOLD_PATH");
    if (path.isEmpty())
        return 0;
    TFolderLock lock;
    std::cout << (lock.Acquire(QString::fromLocal8Bit(path), TFolderLock::TMode::Exclusive) ? "holding"
                                                                                            : "failed")
              << std::endl;
    std::string line;
    while (std::getline(std::cin, line)) {
    }
    std::_Exit(0);
}();

class BackupRunTest : public DataFolderFixture
{
protected:
    QString dest() const { return m_root + QStringLiteral("usb/backup/"); }
    static QStringList labels() { return HistoryLabels(QStringList(8, QStringLiteral("K"))); }
    static TBackupOutcome run(const QString& folder)
    {
        return RunBackup(TDataParts::OfDataFolder(DataFolder, CategoryFolder), folder, BackupBooks(),
                         labels());
    }
};

TEST_F(BackupRunTest, AFailureAnywhereLeavesTheEarlierBackupAndAWholeOneHoldsOnlyThisRun)
{
    ASSERT_TRUE(run(dest()).placed);
    // The user's own files beside the backup are never the backup's to touch.
    const QMap<QString, QByteArray> own = {{QStringLiteral("メモ.txt"), "mine"},
                                           {QStringLiteral("Layout/readme.txt"), "mine too"},
                                           {QStringLiteral("Adrs/写真/a.jpg"), "a picture"}};
    for (auto it = own.begin(); it != own.end(); ++it)
        WriteFileBytes(dest() + it.key(), it.value());
    // A week later: a book deleted, a book's groups gone, a layout changed, a card removed.
    ASSERT_TRUE(QDir(AdrsFolder + QStringLiteral("仕事")).removeRecursively());
    ASSERT_TRUE(QFile::remove(AdrsFolder + QStringLiteral("アドレス/Group.dat")));
    ASSERT_TRUE(QFile::remove(CardFolder + QStringLiteral("c.gpc")));
    WriteFileBytes(LayoutFolder + QStringLiteral("b.gpl"), "changed since");
    LoadAddressBookList(false);
    ASSERT_EQ(BackupBooks().size(), 1);
    const QMap<QString, QByteArray> earlier = tree(dest());

    const QString stage = dest() + BackupNewFolderName + u'/';
    const QString aside = dest() + BackupOldFolderName + u'/';
    struct FailCase
    {
        const char* what;
        TCopyStep step;
        QString target;
    };
    const QList<FailCase> cases = {
        {"the first file", TCopyStep::Stage, stage + QStringLiteral("Adrs/アドレス/Adrs.DB")},
        {"a file in the middle", TCopyStep::Stage, stage + QStringLiteral("Other/Sender.DB")},
        {"the book list, written last", TCopyStep::Stage, stage + QStringLiteral("Adrs/AdrsMng.ini")},
        {"the earlier book list moved aside first", TCopyStep::Swap,
         aside + QStringLiteral("Adrs/AdrsMng.ini")},
        {"the last earlier file moved aside", TCopyStep::Swap, aside + QStringLiteral("Sender.ini")},
        {"a new file moved in", TCopyStep::Swap, dest() + QStringLiteral("Layout/b.gpl")},
        {"the new book list moved in last", TCopyStep::Swap, dest() + QStringLiteral("Adrs/AdrsMng.ini")},
    };
    for (const FailCase& c : cases) {
        SCOPED_TRACE(c.what);
        SetCopyFaultHook(
            [&](TCopyStep step, const QString& target) { return step == c.step && target == c.target; });
        const TBackupOutcome outcome = run(dest());
        EXPECT_TRUE(outcome.earlier);
        EXPECT_FALSE(outcome.placed);
        EXPECT_TRUE(outcome.report.failed());
        EXPECT_EQ(tree(dest()), earlier);
        for (const QString& entry :
             QDir(dest()).entryList(QDir::Hidden | QDir::AllEntries | QDir::NoDotAndDotDot))
            EXPECT_FALSE(entry.startsWith(u'.')) << entry.toStdString();
        if (c.step == TCopyStep::Swap)
            EXPECT_EQ(outcome.report.others.last(),
                      (TCopyLine{QStringLiteral("バックアップの入れ替え"), crFailed,
                                 QStringLiteral("書き込みが完了しませんでした")}));
    }

    SetCopyFaultHook({});
    const TBackupOutcome outcome = run(dest());
    EXPECT_TRUE(outcome.placed);
    EXPECT_FALSE(outcome.report.failed());
    // Exactly what a backup into an empty folder holds, beside the user's own files.
    ASSERT_TRUE(run(m_root + QStringLiteral("fresh/")).placed);
    QMap<QString, QByteArray> expected = backupContents(m_root + QStringLiteral("fresh/"));
    expected.insert(own);
    EXPECT_EQ(backupContents(dest()), expected);
    EXPECT_FALSE(QFileInfo::exists(dest() + QStringLiteral("Adrs/仕事")));
    EXPECT_FALSE(QFileInfo::exists(dest() + QStringLiteral("Card")));
    EXPECT_EQ(RestoreBookNames(dest()), QStringList{QStringLiteral("アドレス")});
}

// What a kill mid-swap leaves, put right by whoever reads the folder next: once the earlier backup is all
// out the new one is completed, before that the earlier one comes back; a recovery cut at any move in turn
// is completed by the next one.
TEST_F(BackupRunTest, ASwapCutShortIsPutRight)
{
    ASSERT_TRUE(run(dest()).placed);
    const QMap<QString, QByteArray> earlier = tree(dest());
    WriteFileBytes(LayoutFolder + QStringLiteral("b.gpl"), "changed since");
    ASSERT_TRUE(run(m_root + QStringLiteral("next/")).placed);
    const QMap<QString, QByteArray> next = tree(m_root + QStringLiteral("next/"));
    const QStringList oldFiles = BackupFolderFiles(dest());
    const QStringList newFiles = BackupFolderFiles(m_root + QStringLiteral("next/"));
    EXPECT_EQ(oldFiles.first(), QStringLiteral("Adrs/AdrsMng.ini"));

    // Every point of the swap: n earlier files moved aside, then m new ones moved in (the list last).
    const auto lay = [&](qsizetype out, qsizetype in) {
        QDir(dest()).removeRecursively();
        for (auto it = earlier.begin(); it != earlier.end(); ++it)
            WriteFileBytes(dest() + it.key(), it.value());
        for (auto it = next.begin(); it != next.end(); ++it)
            WriteFileBytes(dest() + BackupNewFolderName + u'/' + it.key(), it.value());
        const QString aside = dest() + BackupOldFolderName + u'/';
        QDir().mkpath(aside);
        for (qsizetype i = 0; i < out; ++i) {
            QDir().mkpath(QFileInfo(aside + oldFiles[i]).path());
            ASSERT_TRUE(QFile::rename(dest() + oldFiles[i], aside + oldFiles[i]));
        }
        if (out < oldFiles.size())
            return;
        WriteFileBytes(aside + QStringLiteral(".moved-out"), QByteArray());
        QStringList listLast = newFiles.mid(1);
        listLast.append(newFiles.first());
        for (qsizetype i = 0; i < in; ++i) {
            const QString from = dest() + BackupNewFolderName + u'/' + listLast[i];
            QDir().mkpath(QFileInfo(dest() + listLast[i]).path());
            ASSERT_TRUE(QFile::rename(from, dest() + listLast[i]));
        }
    };
    const QString elsewhere = m_root + QStringLiteral("elsewhere/");
    for (qsizetype out = 0; out <= oldFiles.size(); ++out) {
        for (qsizetype in = 0; in <= (out < oldFiles.size() ? 0 : newFiles.size()); ++in) {
            SCOPED_TRACE(QStringLiteral("%1 out, %2 in").arg(out).arg(in).toStdString());
            lay(out, in);
            const bool forward = out == oldFiles.size();
            EXPECT_EQ(RecoverBackupFolder(dest()),
                      forward ? TBackupRecovery::Completed : TBackupRecovery::Restored);
            EXPECT_EQ(tree(dest()), forward ? next : earlier);
            // What the restore wizard then reads is a whole backup.
            EXPECT_FALSE(RestoreRefusal(dest(), elsewhere, RestoreBookNames(dest())).refused());
        }
    }

    // A recovery cut at each of its moves, then the next one.
    for (const auto& [out, in] :
         {std::pair<qsizetype, qsizetype>{oldFiles.size() / 2, 0}, {oldFiles.size(), newFiles.size() / 2}}) {
        const bool forward = out == oldFiles.size();
        for (int cut = 1;; ++cut) {
            SCOPED_TRACE(QStringLiteral("%1 out, %2 in, recovery cut at move %3")
                             .arg(out)
                             .arg(in)
                             .arg(cut)
                             .toStdString());
            lay(out, in);
            int moves = 0;
            SetCopyFaultHook(
                [&](TCopyStep step, const QString&) { return step == TCopyStep::Swap && ++moves == cut; });
            const TBackupRecovery first = RecoverBackupFolder(dest());
            SetCopyFaultHook({});
            if (first != TBackupRecovery::Failed)
                break;
            RecoverBackupFolder(dest());
            EXPECT_EQ(tree(dest()), forward ? next : earlier);
        }
    }
}

TEST_F(BackupRunTest, StagedFilesOfARunCutBeforeItsSwapGoAndABusyFolderIsLeftAlone)
{
    ASSERT_TRUE(run(dest()).placed);
    const QMap<QString, QByteArray> earlier = tree(dest());
    WriteFileBytes(dest() + BackupNewFolderName + QStringLiteral("/Adrs/アドレス/.Adrs.DB.stage-abc123"),
                   QByteArray(4096, 'x'));
    // A link in the run's place goes as a link: what it leads to stays.
    WriteFileBytes(m_root + QStringLiteral("outside/keep.txt"), "keep");
    ASSERT_TRUE(QFile::link(m_root + QStringLiteral("outside"), dest() + BackupOldFolderName));

    {
        // Another process's backup holds the folder: nothing is touched.
        QProcess holder;
        ASSERT_EQ(StartHolder(holder, {{"FOLDER_HOLD_PATH", dest()}}), "holding");
        EXPECT_EQ(RecoverBackupFolder(dest()), TBackupRecovery::Busy);
        EXPECT_TRUE(QFileInfo::exists(dest() + BackupNewFolderName));
        StopHolder(holder);
    }
    EXPECT_EQ(RecoverBackupFolder(dest()), TBackupRecovery::StagingRemoved);
    EXPECT_EQ(tree(dest()), earlier);
    EXPECT_FALSE(FileSync::Exists(dest() + BackupOldFolderName));
    EXPECT_EQ(ReadFileBytes(m_root + QStringLiteral("outside/keep.txt")), "keep");
    EXPECT_EQ(LastBackupFolder(), dest());
}

} // namespace
