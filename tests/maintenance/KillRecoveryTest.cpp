// Crash tests: the restore, the backup (also over last week's, killed as it swaps) and the "$$" save run in a
// child process that kills itself at each journal write, staged copy, rename, move or write in turn; the
// start's recovery must then leave every table opening with all its committed rows and every file its old
// or its new version, and a backup folder last week's backup or this one, whole.
#include "designers/DesignerShared.h"
#include "maintenance/DataFolderFixture.h"
#include "maintenance/BackupRun.h"
#include "maintenance/FilePlacement.h"
#include "maintenance/RestDat.h"
#include "maintenance/RestoreRun.h"
#include "support/MessageRecorder.h"
#include "support/SmallDisk.h"

#include <QCoreApplication>
#include <QDirIterator>
#include <QProcess>

#include <algorithm>
#include <csignal>
#include <cstring>
#include <optional>
#include <string>
#include <vector>
#include <iostream>
#include <sys/mount.h>

namespace {

const QByteArray OldLayout = "layout one, changed after the backup";
const QByteArray SavedLayout = "layout one, saved again";

QStringList labels()
{
    return HistoryLabels(QStringList(8, QStringLiteral("K")));
}

// The globals of a data folder under root, as DataFolderFixture sets them.
void useDataFolder(const QString& root)
{
    ProgramFolder = root + QStringLiteral("program/");
    DataRootFolder = root + QStringLiteral("dataroot/");
    DataFolder = root + QStringLiteral("data/");
    SetDataSubFolders();
    CategoryFolder = DataRootFolder + QStringLiteral("Category/");
}

void copyTree(const QString& from, const QString& to)
{
    QDirIterator it(from, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString target = to + QDir(from).relativeFilePath(path);
        QDir().mkpath(QFileInfo(target).absolutePath());
        QFile::copy(path, target);
    }
}

// Child mode: runs what KILL_RUN names over the data folder under KILL_ROOT, and ends without a word. The
// parent sets TOVAREL_KILL_AT so that the run dies on its way.
TEST(KillRecoveryChild, RunsWhatTheParentNames)
{
    const QString run = qEnvironmentVariable("KILL_RUN");
    if (run.isEmpty())
        GTEST_SKIP() << "the child of KillRecoveryTest";
    const QString root = qEnvironmentVariable("KILL_ROOT");
    useDataFolder(root);
    TableSession::global().addPassword(TablePassword);
    LoadAddressBookList(false);
    CurrentAdrsName = QStringLiteral("-");
    if (run == QLatin1String("restore") || run == QLatin1String("restore-other")) {
        const QString backup = root + QStringLiteral("backup/");
        const QString dest = run == QLatin1String("restore") ? DataFolder : root + QStringLiteral("other/");
        RunRestore(backup, dest, RestoreBookNames(backup), labels());
    } else if (run == QLatin1String("backup")) {
        CopyData(TDataParts::OfDataFolder(DataFolder, CategoryFolder),
                 TDataParts::OfBackup(root + QStringLiteral("backup2/")), BackupBooks(), labels(),
                 TCopyDirection::Backup);
    } else if (run == QLatin1String("weekly")) {
        RunBackup(TDataParts::OfDataFolder(DataFolder, CategoryFolder), root + QStringLiteral("backup2/"),
                  BackupBooks(), labels());
    } else if (run == QLatin1String("recover-back") || run == QLatin1String("recover-forward")) {
        RecoverBackupFolder(root + QStringLiteral("backup2/"));
    } else if (run == QLatin1String("save")) {
        WriteWithRollback(LayoutFolder + QStringLiteral("宛名.gpl"), SavedLayout);
    }
    std::_Exit(0);
}

// Runs the child over the data folder under root; true when it was killed at the n-th reach of step, false
// when it ran to its end.
bool runChildKilledAt(const QString& root, const QString& run, const QString& step, int n)
{
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("KILL_RUN"), run);
    env.insert(QStringLiteral("KILL_ROOT"), root);
    env.insert(QStringLiteral("TOVAREL_KILL_AT"), QStringLiteral("%1:%2").arg(step).arg(n));
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_filter=KillRecoveryChild.*")});
    EXPECT_TRUE(child.waitForFinished(120000));
    if (child.exitStatus() == QProcess::CrashExit) {
        EXPECT_EQ(child.exitCode(), SIGKILL);
        return true;
    }
    EXPECT_EQ(child.exitCode(), 0);
    return false;
}

// The data folder backed up, then moved on so that each restored file shows.
class KillFixture : public DataFolderFixture
{
protected:
    void SetUp() override
    {
        DataFolderFixture::SetUp();
        CopyData(TDataParts::OfDataFolder(DataFolder, CategoryFolder), TDataParts::OfBackup(backup()),
                 BackupBooks(), labels(), TCopyDirection::Backup);
        m_newRows = rowsOfBooks();
        m_newLayouts = layouts();
        for (const QString& book : books()) {
            Table t;
            t.setTableName(AdrsFolder + book + QStringLiteral("/Adrs.DB"));
            t.open();
            t.append();
            t.fieldByName(QStringLiteral("NameKanji")).setString(QStringLiteral("後から"));
            t.post();
        }
        WriteFileBytes(LayoutFolder + QStringLiteral("宛名.gpl"), OldLayout);
        WriteFileBytes(LayoutFolder + QStringLiteral("b.gpl"), "layout two, changed");
        WriteFileBytes(HistoryFolder + QStringLiteral("Post.mtd"), "newer post");
        m_oldRows = rowsOfBooks();
        m_oldLayouts = layouts();
    }

    QString backup() const { return m_root + QStringLiteral("backup/"); }
    static QStringList books() { return {QStringLiteral("アドレス"), QStringLiteral("仕事")}; }

    QList<QStringList> rowsOfBooks(const QString& adrs = AdrsFolder) const
    {
        QList<QStringList> rows;
        for (const QString& book : books())
            rows.append(QFileInfo::exists(adrs + book + QStringLiteral("/Adrs.DB"))
                            ? bookNames(adrs + book + QStringLiteral("/Adrs.DB"))
                            : QStringList());
        return rows;
    }
    static QList<QByteArray> layouts()
    {
        return {ReadFileBytes(LayoutFolder + QStringLiteral("宛名.gpl")),
                ReadFileBytes(LayoutFolder + QStringLiteral("b.gpl"))};
    }

    // The message of a cut restore says of each book what it is on disk: the backup's, or as before.
    void expectBooksTold(const QString& text, const QList<QStringList>& rows) const
    {
        const qsizetype from = text.indexOf(QStringLiteral("バックアップから復元されたファイル："));
        const qsizetype before = text.indexOf(QStringLiteral("復元前のままのアドレス帳："));
        for (int i = 0; i < books().size(); ++i) {
            const QString label = QStringLiteral("アドレス帳： ") + books()[i];
            const qsizetype at = text.indexOf(label);
            if (rows[i] == m_newRows[i]) {
                EXPECT_TRUE(from >= 0 && at > from && (before < 0 || at < before))
                    << books()[i].toStdString() << " is the backup's: " << text.toStdString();
            } else {
                EXPECT_TRUE(before >= 0 && text.indexOf(label, before) > before)
                    << books()[i].toStdString() << " is as before: " << text.toStdString();
            }
        }
    }

    QList<QStringList> m_oldRows, m_newRows;
    QList<QByteArray> m_oldLayouts, m_newLayouts;
};

// One case kills the run at every stride-th reach of step from first on, until the run ends untouched: the
// cases of one step with strides above 1 run side by side and together kill it at every reach.
struct KillCase
{
    const char* run;
    const char* step;
    int first = 1;
    int stride = 1;
};

class KillRecoveryTest : public KillFixture, public ::testing::WithParamInterface<KillCase>
{
protected:
    void SetUp() override
    {
        KillFixture::SetUp();
        copyTree(DataFolder, pristine() + QStringLiteral("data/"));
        copyTree(CategoryFolder, pristine() + QStringLiteral("Category/"));
    }

    QString backup2() const { return m_root + QStringLiteral("backup2/"); }
    QString pristine() const { return m_root + QStringLiteral("pristine/"); }

    void reset()
    {
        for (const QString& folder : {DataFolder, CategoryFolder, FilePlacement::JournalFolder(), backup2()})
            QDir(folder).removeRecursively();
        copyTree(pristine() + QStringLiteral("data/"), DataFolder);
        copyTree(pristine() + QStringLiteral("Category/"), CategoryFolder);
        // The weekly backup goes into the folder of last week's, beside a file of the user's own.
        if (QLatin1String(GetParam().run) == QLatin1String("weekly") || recovering()) {
            copyTree(backup(), backup2());
            WriteFileBytes(backup2() + QStringLiteral("メモ.txt"), "mine");
        }
        // The recovery's own kills start from a weekly backup killed in its swap: while the earlier
        // backup's files move out, or once they are out and the new ones move in.
        if (recovering()) {
            const int oldFiles = int(BackupFolderFiles(backup()).size());
            const bool forward = QLatin1String(GetParam().run) == QLatin1String("recover-forward");
            EXPECT_TRUE(
                runKilledAt(QStringLiteral("weekly"), QStringLiteral("swap"), forward ? oldFiles + 3 : 3));
        }
    }

    bool recovering() const { return QLatin1String(GetParam().run).startsWith(QLatin1String("recover")); }

    // Runs the child; true when it was killed, false when it ran to its end.
    bool runKilledAt(int n) { return runKilledAt(QLatin1String(GetParam().run), GetParam().step, n); }
    bool runKilledAt(const QString& run, const QString& step, int n)
    {
        return runChildKilledAt(m_root, run, step, n);
    }

    // No stage or aside copy, no "$$" file and no journal anywhere.
    static void expectNoLeftovers(const QString& folder)
    {
        QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString name = QFileInfo(it.next()).fileName();
            EXPECT_EQ(FilePlacement::ParseCopyName(name).kind, FilePlacement::TCopyKind::None)
                << name.toStdString();
            EXPECT_FALSE(name.startsWith(QLatin1String("$$"))) << name.toStdString();
        }
    }

    void checkRestore(bool completed)
    {
        const QList<QStringList> rows = rowsOfBooks();
        for (int i = 0; i < rows.size(); ++i) {
            if (completed)
                EXPECT_EQ(rows[i], m_newRows[i]);
            else
                EXPECT_TRUE(rows[i] == m_oldRows[i] || rows[i] == m_newRows[i])
                    << rows[i].join(u',').toStdString();
        }
        EXPECT_GE(TableRowCount(OtherFolder + QStringLiteral("Sender.DB")), 0);
        EXPECT_GE(TableRowCount(CategoryFolder + QStringLiteral("Category.DB")), 0);
        // The print files are one group: all old or all new.
        const QList<QByteArray> now = layouts();
        EXPECT_TRUE(now == m_oldLayouts || now == m_newLayouts) << now[0].toStdString();
        if (completed)
            EXPECT_EQ(now, m_newLayouts);
        const QByteArray post = ReadFileBytes(HistoryFolder + QStringLiteral("Post.mtd"));
        EXPECT_TRUE(post == "newer post" || post == "history Post.mtd") << post.toStdString();
    }

    void checkBackup(bool completed)
    {
        const QString adrs = backup2() + QStringLiteral("Adrs/");
        for (int i = 0; i < books().size(); ++i) {
            const QString table = adrs + books()[i] + QStringLiteral("/Adrs.DB");
            if (QFileInfo::exists(table) || completed)
                EXPECT_EQ(bookNames(table), m_oldRows[i]);
        }
        QDirIterator it(backup2(), QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            const QString relative = QDir(backup2()).relativeFilePath(path);
            if (relative.endsWith(QLatin1String(".DB")))
                EXPECT_GE(TableRowCount(path), 0) << relative.toStdString();
            else if (relative.startsWith(QLatin1String("Other/")) ||
                     relative.startsWith(QLatin1String("Category/")))
                continue;
            else if (relative.startsWith(QLatin1String("Adrs/")) &&
                     !relative.endsWith(QLatin1String("AdrsMng.ini")))
                EXPECT_EQ(ReadFileBytes(path), ReadFileBytes(AdrsFolder + relative.mid(5)))
                    << relative.toStdString();
            else if (!relative.startsWith(QLatin1String("Adrs/")))
                EXPECT_EQ(ReadFileBytes(path), ReadFileBytes(DataFolder + relative))
                    << relative.toStdString();
        }
    }

    // What the next backup's start makes of the folder: last week's backup or this one, whole.
    // forward: the swap had moved the earlier backup all out, so the new one is whole.
    void checkWeekly(bool completed, std::optional<bool> forward = std::nullopt)
    {
        // As the restore wizard opens the folder: put right first, then a whole backup to restore.
        const TBackupRecovery recovery = RecoverBackupFolder(backup2());
        EXPECT_NE(recovery, TBackupRecovery::Failed);
        // The start says what it did, naming the backup now there; the wizard finds the same note later.
        if (recovery != TBackupRecovery::None) {
            EXPECT_EQ(ReadBackupCutNote(backup2()).recovery, recovery);
            const QString text = BackupRecoveryText(backup2(), recovery);
            EXPECT_TRUE(text.contains(BackupTime(backup2()).toString(QStringLiteral("yyyy/MM/dd hh:mm"))))
                << text.toStdString();
        }
        const QMap<QString, QByteArray> now = backupContents(backup2());
        EXPECT_TRUE(now == m_lastWeek || now == m_thisWeek) << now.keys().join(u' ').toStdString();
        if (completed)
            EXPECT_EQ(now, m_thisWeek);
        if (forward)
            EXPECT_EQ(now, *forward ? m_thisWeek : m_lastWeek);
        // What the wizard's check of a cut backup asks: the list, written last, and every book it lists.
        EXPECT_TRUE(BackupTime(backup2()).isValid());
        EXPECT_EQ(MissingListedBooks(backup2()), QStringList());
    }

    // The next start after a cut restore: with its backup there, the restore is finished; with the
    // backup gone, the message names what came from the backup and asks for the restore again.
    void settleRestore(bool killed, bool backupGone)
    {
        const QString away = m_root + QStringLiteral("backup-away");
        if (backupGone)
            ASSERT_TRUE(QDir().rename(backup(), away));
        const std::optional<TRestoreMark> mark = ReadRestoreMark(DataFolder);
        EXPECT_EQ(mark.has_value(), killed);
        const TCutRestore cut = SettleCutRestore(DataFolder);
        EXPECT_EQ(cut.found, killed);
        EXPECT_FALSE(ReadRestoreMark(DataFolder).has_value());
        if (backupGone)
            ASSERT_TRUE(QDir().rename(away, backup()));
        if (!killed)
            return;
        EXPECT_EQ(cut.finished, !backupGone) << cut.text.toStdString();
        if (backupGone) {
            EXPECT_TRUE(cut.text.contains(QStringLiteral("もう一度復元"))) << cut.text.toStdString();
            expectBooksTold(cut.text, rowsOfBooks());
        }
    }

    void checkSave(bool completed)
    {
        const QString path = LayoutFolder + QStringLiteral("宛名.gpl");
        RecoverSavedFile(path,
                         [](const QByteArray& bytes) { return bytes == OldLayout || bytes == SavedLayout; });
        const QByteArray now = ReadFileBytes(path);
        EXPECT_TRUE(now == OldLayout || now == SavedLayout) << now.toStdString();
        if (completed)
            EXPECT_EQ(now, SavedLayout);
    }

    QMap<QString, QByteArray> m_lastWeek, m_thisWeek;
};

TEST_P(KillRecoveryTest, EveryKillLeavesOldOrNewAfterTheStart)
{
    const QString run = QLatin1String(GetParam().run);
    int kills = 0;
    bool completed = false;
    if (run == QLatin1String("weekly") || recovering()) {
        // Last week's backup as reset() lays it, beside the user's file.
        m_lastWeek = backupContents(backup());
        m_lastWeek.insert(QStringLiteral("メモ.txt"), "mine");
        const QString reference = m_root + QStringLiteral("reference/");
        ASSERT_TRUE(RunBackup(TDataParts::OfDataFolder(DataFolder, CategoryFolder), reference, BackupBooks(),
                              labels())
                        .placed);
        m_thisWeek = backupContents(reference);
        m_thisWeek.insert(QStringLiteral("メモ.txt"), "mine");
        ASSERT_NE(m_lastWeek, m_thisWeek);
    }
    for (int n = GetParam().first; !completed && n <= 400; n += GetParam().stride) {
        SCOPED_TRACE(QStringLiteral("killed at %1 %2").arg(GetParam().step).arg(n).toStdString());
        reset();
        completed = !runKilledAt(n);
        if (!completed)
            ++kills;
        // What the next start does before any table opens.
        FilePlacement::RecoverAtStart();
        if (run == QLatin1String("restore")) {
            // Every second kill is followed by the start's settling (the others by the next kill's reset):
            // every fourth finds the backup gone, and what is there is then a mix, told.
            if (n % 2 == 0 || completed) {
                const bool backupGone = n % 4 == 0;
                settleRestore(!completed, backupGone);
                checkRestore(completed || !backupGone);
            } else {
                EXPECT_TRUE(ReadRestoreMark(DataFolder).has_value());
                checkRestore(false);
            }
        } else if (run == QLatin1String("backup"))
            checkBackup(completed);
        else if (run == QLatin1String("weekly"))
            checkWeekly(completed);
        else if (recovering())
            checkWeekly(false, run == QLatin1String("recover-forward"));
        else
            checkSave(completed);
        expectNoLeftovers(DataFolder);
        expectNoLeftovers(CategoryFolder);
        if (QFileInfo::exists(backup2()))
            expectNoLeftovers(backup2());
        EXPECT_EQ(QDir(FilePlacement::JournalFolder()).entryList(QDir::Files | QDir::Hidden), QStringList());
        if (HasFailure())
            break;
    }
    EXPECT_TRUE(completed) << "the run ends once no step is left to kill it at";
    EXPECT_GT(kills, 0);
    RecordProperty("kills", kills);
    std::cout << "[ kills    ] " << GetParam().run << " at " << GetParam().step << ": " << kills << std::endl;
}

// The next start after a restore killed as it placed its first book: into another folder with its backup
// there and gone, then into the data folder with its backup gone. The start's message tells each book as it
// is on disk, and a restore into another folder is finished there or named with what to do.
class CutRestoreStartTest : public KillFixture
{
};

TEST_F(CutRestoreStartTest, TheStartTellsEachBookAsItIsAndFindsAnotherFolder)
{
    const QString other = m_root + QStringLiteral("other/");
    const QString away = m_root + QStringLiteral("backup-away");
    const struct
    {
        const char* what;
        bool otherFolder;
        bool backupGone;
    } cases[] = {
        {"into another folder, its backup there", true, false},
        {"into another folder, its backup gone", true, true},
        {"into the data folder, its backup gone", false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QDir(other).removeRecursively();
        ASSERT_TRUE(runChildKilledAt(m_root, QLatin1String(c.otherFolder ? "restore-other" : "restore"),
                                     QStringLiteral("rename"), 1));
        const QString dest = c.otherFolder ? other : DataFolder;
        ASSERT_TRUE(ReadRestoreMark(dest).has_value());
        FilePlacement::RecoverAtStart();
        if (c.backupGone)
            ASSERT_TRUE(QDir().rename(backup(), away));
        MessageRecorder messages;
        messages.answer(MsgSeam::IdOk);
        SettleCutWorkAtStart(nullptr);
        if (c.backupGone)
            ASSERT_TRUE(QDir().rename(away, backup()));
        ASSERT_EQ(messages.count(), 1);
        const QString text = messages.last().text;
        const QList<QStringList> rows = rowsOfBooks(dest + QStringLiteral("Adrs/"));
        if (c.otherFolder)
            EXPECT_TRUE(text.contains(QStringLiteral("復元先：") + QDir::toNativeSeparators(other)))
                << text.toStdString();
        if (c.backupGone) {
            // The first book was placed before the kill: it is the backup's, the second as before.
            EXPECT_EQ(rows[0], m_newRows[0]);
            EXPECT_NE(rows[1], m_newRows[1]);
            expectBooksTold(text, rows);
            EXPECT_TRUE(text.contains(QStringLiteral("もう一度復元"))) << text.toStdString();
        } else {
            EXPECT_TRUE(text.contains(QStringLiteral("続きを行いました"))) << text.toStdString();
            EXPECT_EQ(rows, m_newRows);
        }
        EXPECT_FALSE(ReadRestoreMark(dest).has_value());
        EXPECT_EQ(RestoreFolders(), QStringList());
    }
}

// The next start after a restore cut with its backup gone says only what is true of the files as they are:
// the data is a mix only once something of the backup stands in it.
TEST_F(CutRestoreStartTest, TheStartSaysOnlyWhatIsTrueOfTheFiles)
{
    const QString away = m_root + QStringLiteral("backup-away");
    const QString tail = QStringLiteral("復元元：") + QDir::toNativeSeparators(backup()) +
                         QStringLiteral("  \r\n続きを行えなかった理由：復元元フォルダーが見つかりません  \r\n"
                                        "\r\n同じバックアップから、もう一度復元を行ってください  ");
    const QString nothingRestored =
        QStringLiteral(
            "前回の復元は途中で中断されました  \r\nバックアップから復元されたファイルはありません  \r\n"
            "\r\n復元前のままのアドレス帳：  \r\nアドレス帳： アドレス  \r\nアドレス帳： 仕事  \r\n"
            "\r\nデータは復元前のままです  \r\n\r\n") +
        tail;
    const struct
    {
        const char* step;
        int n;
        QString text;
    } cases[] = {
        {"restore-mark", 1, nothingRestored},
        {"stage", 1, nothingRestored},
        {"rename", 1,
         QStringLiteral("前回の復元は途中で中断されました  \r\n"
                        "データはバックアップのものと復元前のものが混ざっています  \r\n\r\n"
                        "バックアップから復元されたファイル：  \r\nアドレス帳： アドレス  \r\n"
                        "\r\n復元前のままのアドレス帳：  \r\nアドレス帳： 仕事  \r\n"
                        "\r\nそれ以外のファイルは復元前のままです  \r\n\r\n") +
             tail},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.step);
        // Each case leaves the books as they were but the last.
        ASSERT_TRUE(runChildKilledAt(m_root, QStringLiteral("restore"), QLatin1String(c.step), c.n));
        ASSERT_TRUE(ReadRestoreMark(DataFolder).has_value());
        FilePlacement::RecoverAtStart();
        ASSERT_TRUE(QDir().rename(backup(), away));
        MessageRecorder messages;
        messages.answer(MsgSeam::IdOk);
        SettleCutWorkAtStart(nullptr);
        ASSERT_TRUE(QDir().rename(away, backup()));
        ASSERT_EQ(messages.count(), 1);
        EXPECT_EQ(messages.last().text, c.text);
        expectBooksTold(messages.last().text, rowsOfBooks());
    }
}

// A folder read-only for root too: a bind mount of it over itself, remounted read-only (in the inner run's
// own mount namespace), until released.
class ReadOnlyFolder
{
public:
    explicit ReadOnlyFolder(const QString& folder) : m_path(QFile::encodeName(QDir::cleanPath(folder)))
    {
        m_held = ::mount(m_path.constData(), m_path.constData(), nullptr, MS_BIND, nullptr) == 0;
        if (m_held &&
            ::mount(nullptr, m_path.constData(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) != 0)
            release();
    }
    ~ReadOnlyFolder() { release(); }
    bool held() const { return m_held; }
    void release()
    {
        if (m_held)
            ::umount2(m_path.constData(), MNT_DETACH);
        m_held = false;
    }

private:
    QByteArray m_path;
    bool m_held = false;
};

// A restore killed half way through a swap, its folder read-only at the next starts: every start tells it,
// naming each file left set aside by its book and the copies as they lie, and keeps the mark and the folder
// on the list; the first start that can write the folder puts the swap right and finishes the restore.
TEST_F(CutRestoreStartTest, AFolderThatCannotBeWrittenIsToldAtEveryStartUntilFinished)
{
    // Only for a mount namespace of its own: the small disc is not used.
    if (SmallDisk::Folder().isEmpty())
        return SmallDisk::RunInner(64);
    const QString other = m_root + QStringLiteral("other/");
    const struct
    {
        const char* what;
        bool otherFolder;
        int rename; // the rename killed at
        const char* lies;
    } cases[] = {
        {"into another folder, killed before the first book was placed", true, 1,
         "アドレス帳： アドレス　Adrs.DB：復元先になく、バックアップのものが「.Adrs.DB.stage-"},
        {"into the data folder, killed with the first book's table set aside", false, 2,
         "アドレス帳： アドレス　Adrs.DB：復元先になく、"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(runChildKilledAt(m_root, QLatin1String(c.otherFolder ? "restore-other" : "restore"),
                                     QStringLiteral("rename"), c.rename));
        const QString dest = c.otherFolder ? other : DataFolder;
        const QString table = dest + QStringLiteral("Adrs/アドレス/Adrs.DB");
        ASSERT_FALSE(QFileInfo::exists(table));
        ReadOnlyFolder readOnly(dest);
        ASSERT_TRUE(readOnly.held()) << std::strerror(errno);
        for (int start = 1; start <= 2; ++start) {
            SCOPED_TRACE(start);
            FilePlacement::RecoverAtStart();
            MessageRecorder messages;
            messages.answer(MsgSeam::IdOk);
            SettleCutWorkAtStart(nullptr);
            ASSERT_EQ(messages.count(), 1);
            const QString text = messages.last().text;
            EXPECT_TRUE(text.contains(QStringLiteral("置き換えの途中で止まっているファイル：")))
                << text.toStdString();
            EXPECT_TRUE(text.contains(QString::fromUtf8(c.lies))) << text.toStdString();
            EXPECT_FALSE(text.contains(QStringLiteral("アドレス帳： アドレス（復元先にありません）")))
                << text.toStdString();
            EXPECT_TRUE(text.contains(QStringLiteral("起動のたびにお知らせします"))) << text.toStdString();
            EXPECT_TRUE(ReadRestoreMark(dest).has_value());
            EXPECT_EQ(RestoreFolders(), c.otherFolder ? QStringList{other} : QStringList());
        }
        readOnly.release();
        FilePlacement::RecoverAtStart();
        MessageRecorder messages;
        messages.answer(MsgSeam::IdOk);
        SettleCutWorkAtStart(nullptr);
        ASSERT_EQ(messages.count(), 1);
        EXPECT_TRUE(messages.last().text.contains(QStringLiteral("続きを行いました")))
            << messages.last().text.toStdString();
        EXPECT_EQ(rowsOfBooks(dest + QStringLiteral("Adrs/")), m_newRows);
        EXPECT_FALSE(ReadRestoreMark(dest).has_value());
        EXPECT_EQ(RestoreFolders(), QStringList());
        EXPECT_EQ(QDir(FilePlacement::JournalFolder()).entryList(QDir::Files | QDir::Hidden), QStringList());
        QDirIterator it(dest, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString name = QFileInfo(it.next()).fileName();
            EXPECT_EQ(FilePlacement::ParseCopyName(name).kind, FilePlacement::TCopyKind::None)
                << name.toStdString();
        }
    }
}

// The steps with many reaches are split over several cases.
std::vector<KillCase> cases()
{
    const struct
    {
        const char* run;
        const char* step;
        int stride;
    } steps[] = {
        {"restore", "journal", 3},      {"restore", "stage", 2},        {"restore", "rename", 3},
        {"restore", "restore-mark", 2}, {"backup", "journal", 3},       {"backup", "stage", 2},
        {"backup", "rename", 2},        {"weekly", "stage", 2},         {"weekly", "swap", 3},
        {"recover-back", "swap", 1},    {"recover-forward", "swap", 3}, {"save", "write", 1},
    };
    std::vector<KillCase> all;
    for (const auto& s : steps)
        for (int first = 1; first <= s.stride; ++first)
            all.push_back({s.run, s.step, first, s.stride});
    return all;
}

INSTANTIATE_TEST_SUITE_P(Steps, KillRecoveryTest, ::testing::ValuesIn(cases()),
                         [](const ::testing::TestParamInfo<KillCase>& info) {
                             std::string name = std::string(info.param.run) + "_" + info.param.step;
                             if (info.param.stride > 1)
                                 name += "_" + std::to_string(info.param.first) + "of" +
                                         std::to_string(info.param.stride);
                             std::replace(name.begin(), name.end(), '-', '_');
                             return name;
                         });

} // namespace
