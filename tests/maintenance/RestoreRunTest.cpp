// The restore: each book's folder, the pending renames, and runs into the live folder and another one.
#include "maintenance/RestoreRun.h"

#include "core/DBInfo.h"
#include "core/DataFolderUse.h"
#include "platform/FileSync.h"
#include "maintenance/DataFolderFixture.h"
#include "support/ChildDeadline.h"
#include "support/HolderProcess.h"
#include "support/MessageRecorder.h"
#include "support/TableFaults.h"

#include <cstring>
#include <fcntl.h>
#include <functional>
#include <iostream>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

struct ChoiceCase
{
    const char* what;
    bool currentAffected;
    QStringList existing;          // folders under the destination's "Adrs/"
    QList<TPendingRename> renames; // in the file
    QStringList deletions;
    const char* name;
    const char* folder; // the chosen folder
    QList<TPendingRename> added;
};

TPendingRename R(const char* from, const char* to)
{
    return {QString::fromUtf8(from), QString::fromUtf8(to)};
}

// Helper mode of this executable: a running copy of the program over DATA_FOLDER_HOLD (its data folder),
// until its standard input closes.
const int g_dataFolderHolder = [] {
    const QByteArray folder = qgetenv("DATA_FOLDER_HOLD");
    if (folder.isEmpty())
        return 0;
    std::cout << (DataFolderUse::Hold(QString::fromLocal8Bit(folder)) ? "holding" : "failed") << std::endl;
    std::string line;
    while (std::getline(std::cin, line)) {
    }
    std::_Exit(0);
}();

TEST(RestoreTargets, EachBookFindsItsFolder)
{
    const QList<TAdrsFolderInfo> live = {{QStringLiteral("アドレス"), QStringLiteral("アドレス"), 0},
                                         {QStringLiteral("新名"), QStringLiteral("旧名"), 2},
                                         {QString(), QStringLiteral("消す"), 1}};
    const QList<ChoiceCase> cases = {
        {"A: the name of a book", true, {}, {}, {}, "アドレス", "アドレス", {}},
        {"A: the name, other case", true, {}, {}, {}, "新名", "旧名", {}},
        {"A: only another book's folder",
         true,
         {"旧名"},
         {},
         {},
         "旧名",
         "旧名（1）",
         {R("旧名（1）", "旧名")}},
        {"A: a new book", true, {}, {}, {}, "別", "別", {}},
        {"B: a new folder", false, {}, {}, {}, "アドレス", "アドレス", {}},
        {"B: an existing folder", false, {"アドレス"}, {}, {}, "アドレス", "アドレス", {}},
        {"B: pending deletion",
         false,
         {"アドレス", "アドレス（1）"},
         {R("x", "アドレス（2）")},
         {"アドレス"},
         "アドレス",
         "アドレス（3）",
         {R("アドレス（3）", "アドレス")}},
        {"B: renamed into the name", false, {"old"}, {R("old", "ADDR")}, {}, "addr", "old", {}},
        {"B: renamed, the old one pending deletion",
         false,
         {"old", "addr"},
         {R("old", "addr")},
         {"old"},
         "addr",
         "addr（1）",
         {R("addr（1）", "addr")}},
        {"B: renamed, deleted, name free", false, {"old"}, {R("old", "addr")}, {"old"}, "addr", "addr", {}},
        {"B: the folder will be renamed away",
         false,
         {"addr"},
         {R("addr", "other")},
         {},
         "addr",
         "addr（1）",
         {R("addr（1）", "addr")}},
    };
    for (const ChoiceCase& c : cases) {
        TPendingOps ops;
        ops.fileRenames = c.renames;
        ops.deletions = c.deletions;
        TRestoreTargetContext context;
        context.currentAffected = c.currentAffected;
        context.books = live;
        context.folderExists = [&](const QString& f) { return c.existing.contains(f); };
        EXPECT_EQ(ChooseRestoreFolder(QString::fromUtf8(c.name), context, ops), QString::fromUtf8(c.folder))
            << c.what;
        EXPECT_EQ(ops.addedRenames, c.added) << c.what;
    }
}

TEST(RestoreTargets, RenamesOfThisRestoreCountForTheNextBook)
{
    TPendingOps ops;
    TRestoreTargetContext context;
    context.folderExists = [](const QString& f) { return f == QStringLiteral("a"); };
    ops.deletions = {QStringLiteral("a")};
    EXPECT_EQ(ChooseRestoreFolder(QStringLiteral("a"), context, ops), QStringLiteral("a（1）"));
    // The next book of the same name follows the new rename back to the spare folder.
    EXPECT_EQ(ChooseRestoreFolder(QStringLiteral("A"), context, ops), QStringLiteral("a（1）"));
    EXPECT_EQ(ops.addedRenames.size(), 1);
}

class RestoreRunTest : public DataFolderFixture
{
protected:
    QString backup() const { return m_root + QStringLiteral("backup/"); }
    void makeBackup()
    {
        CopyData(TDataParts::OfDataFolder(DataFolder, CategoryFolder), TDataParts::OfBackup(backup()),
                 BackupBooks(), labels(), TCopyDirection::Backup);
    }
    static QStringList labels() { return HistoryLabels(QStringList(8, QStringLiteral("K"))); }

    // Every row of a table with every field, in key order.
    static QList<QVariantList> rows(Table& t)
    {
        QList<QVariantList> out;
        t.refresh();
        for (t.first(); !t.eof(); t.next()) {
            QVariantList row;
            for (int i = 0; i < t.fieldCount(); ++i)
                row.append(t.field(i).value());
            out.append(row);
        }
        return out;
    }

    QMap<QString, QByteArray> liveFiles() const
    {
        QMap<QString, QByteArray> files = tree(DataFolder);
        files.remove(QStringLiteral("Adrs/") + AdrsOpFileName);
        const QMap<QString, QByteArray> category = tree(CategoryFolder);
        for (auto it = category.begin(); it != category.end(); ++it)
            files.insert(QStringLiteral("category:") + it.key(), it.value());
        return files;
    }
};

TEST_F(RestoreRunTest, IntoTheLiveFolderTheBookComesBackRowForRow)
{
    MessageRecorder messages;
    TDMQuenrid215 dm;
    dm.CreateAdrsTable(QStringLiteral("アドレス"));
    dm.CreateSenderTable();
    ASSERT_TRUE(dm.OpenAdrs());
    ASSERT_TRUE(dm.OpenSender());
    Table& adrs = *dm.AdrsTable();
    const QList<QVariantList> before = rows(adrs);
    makeBackup();
    while (!adrs.isEmpty()) {
        adrs.first();
        adrs.deleteRecord();
    }
    ASSERT_TRUE(rows(adrs).isEmpty());

    const QStringList books = RestoreBookNames(backup());
    EXPECT_EQ(books, QStringList({QStringLiteral("アドレス"), QStringLiteral("仕事")}));
    EXPECT_TRUE(RestoreAffectsCurrentBook(DataFolder, books));
    const TCopyReport report = RunRestore(backup(), DataFolder, books, labels());
    for (const TCopyLine& line : report.all())
        EXPECT_EQ(line.code, crOk) << line.label.toStdString();
    EXPECT_EQ(report.tables.size(), 7);
    EXPECT_TRUE(adrs.active());
    EXPECT_TRUE(dm.SenderTable()->active());
    EXPECT_EQ(rows(adrs), before);
    EXPECT_TRUE(QFileInfo(DataFolder + QStringLiteral("Sender.ini")).permissions() & QFile::WriteOwner);
    const TMemIniFile op(AdrsFolder + AdrsOpFileName);
    EXPECT_EQ(op.ReadString(QStringLiteral("RENAME"), QStringLiteral("Count"), QString()),
              QStringLiteral("0"));
    EXPECT_EQ(op.ReadString(QStringLiteral("DELETE"), QStringLiteral("1"), QString()), QStringLiteral("old"));
    EXPECT_EQ(messages.count(), 0);
}

TEST_F(RestoreRunTest, IntoAnotherFolderPendingOperationsGiveASpareFolder)
{
    makeBackup();
    const QString dest = m_root + QStringLiteral("other/");
    WriteFileBytes(dest + QStringLiteral("Adrs/アドレス/Adrs.DB"), "to be deleted");
    WriteFileBytes(
        dest + QStringLiteral("Adrs/AdrsOp.ini"),
        ToAnsi(QStringLiteral("[RENAME]\r\nCount=1\r\n1=a/b\r\n[DELETE]\r\nCount=1\r\n1=アドレス\r\n")));
    const QStringList books = RestoreBookNames(backup());
    EXPECT_FALSE(RestoreAffectsCurrentBook(dest, books));
    const TCopyReport report = RunRestore(backup(), dest, books, labels());
    EXPECT_EQ(report.tables.first(), (TCopyLine{QStringLiteral("アドレス帳： アドレス"), crOk}));
    EXPECT_EQ(bookNames(dest + QStringLiteral("Adrs/アドレス（1）/Adrs.DB")),
              QStringList({QStringLiteral("山田"), QStringLiteral("佐藤")}));
    EXPECT_EQ(ReadFileBytes(dest + QStringLiteral("Adrs/アドレス/Adrs.DB")), "to be deleted");
    EXPECT_TRUE(QFileInfo::exists(dest + QStringLiteral("Adrs/仕事/Adrs.DB")));
    EXPECT_TRUE(QFileInfo::exists(dest + QStringLiteral("Layout/宛名.gpl")));
    // Category tables go to this machine's category folder whatever the destination.
    EXPECT_FALSE(QFileInfo::exists(dest + QStringLiteral("Category")));
    const TMemIniFile op(dest + QStringLiteral("Adrs/AdrsOp.ini"));
    EXPECT_EQ(op.ReadInteger(QStringLiteral("RENAME"), QStringLiteral("Count"), -1), 2);
    EXPECT_EQ(op.ReadString(QStringLiteral("RENAME"), QStringLiteral("1"), QString()), QStringLiteral("a/b"));
    EXPECT_EQ(op.ReadString(QStringLiteral("RENAME"), QStringLiteral("2"), QString()),
              QStringLiteral("アドレス（1）/アドレス"));
    EXPECT_EQ(op.ReadString(QStringLiteral("DELETE"), QStringLiteral("1"), QString()),
              QStringLiteral("アドレス"));
}

TEST_F(RestoreRunTest, FaultsMidRestoreLeaveTheLiveFilesAndReopenTheTables)
{
    MessageRecorder messages;
    makeBackup();
    // The live folder moves on after the backup, so that a restored file would show.
    WriteFileBytes(LayoutFolder + QStringLiteral("b.gpl"), "newer b");
    WriteFileBytes(LayoutFolder + QStringLiteral("宛名.gpl"), "newer one");
    WriteFileBytes(HistoryFolder + QStringLiteral("Post.mtd"), "newer post");
    appendNames(AdrsFolder + QStringLiteral("アドレス/Adrs.DB"), {QStringLiteral("後から")});
    TDMQuenrid215 dm;
    dm.CreateAdrsTable(QStringLiteral("アドレス"));
    dm.CreateCategoryTables();
    ASSERT_TRUE(dm.OpenAdrs());
    ASSERT_TRUE(dm.OpenCategory());
    const QMap<QString, QByteArray> before = liveFiles();

    // The print group holds two files: one is staged (or already renamed) when the other fails; every
    // other group fails on its only file.
    for (const TCopyStep failing : {TCopyStep::Stage, TCopyStep::Replace}) {
        SetCopyFaultHook([&](TCopyStep step, const QString& target) {
            return step == failing && !target.endsWith(QLatin1String("/b.gpl"));
        });
        const TCopyReport report = RunRestore(backup(), DataFolder, RestoreBookNames(backup()), labels());
        for (const TCopyLine& line : report.all())
            EXPECT_EQ(line.code, crFailed) << line.label.toStdString();
        EXPECT_EQ(liveFiles(), before) << int(failing);
        EXPECT_TRUE(dm.AdrsTable()->active());
        EXPECT_TRUE(dm.CategoryTable()->active());
        EXPECT_EQ(rows(*dm.AdrsTable()).size(), 3);
    }
    EXPECT_EQ(messages.count(), 0);
}

// A backup made hostile after the fact: each case is refused whole, and nothing of it reaches the live
// folder.
TEST_F(RestoreRunTest, LinksInTheBackupAreFoundAndRefused)
{
    makeBackup();
    const QString outside = m_root + QStringLiteral("outside/");
    WriteFileBytes(outside + QStringLiteral("secret"), "outside bytes");
    WriteFileBytes(outside + QStringLiteral("Adrs.DB"), "not ours");
    struct LinkCase
    {
        const char* link; // in the backup
        const char* to;   // under outside/, "" for the folder itself
    };
    const LinkCase cases[] = {
        {"History/Post.mtd", "secret"},
        {"Sender.ini", "secret"},
        {"Layout/evil.gpl", "secret"},
        {"Label", ""},
        {"Adrs/外", ""},
        {"Adrs/仕事/Group.dat", "secret"},
    };
    const QMap<QString, QByteArray> before = liveFiles();
    for (const LinkCase& c : cases) {
        const QString link = backup() + QString::fromUtf8(c.link);
        const QString saved = link + QStringLiteral(".saved");
        if (QFileInfo(link).isDir())
            ASSERT_TRUE(QDir().rename(link, saved));
        else if (QFileInfo::exists(link))
            ASSERT_TRUE(QFile::rename(link, saved));
        const QString to = outside + QString::fromUtf8(c.to);
        ASSERT_TRUE(QFile::link(to.endsWith(u'/') ? to.chopped(1) : to, link)) << c.link;

        EXPECT_EQ(FindBackupLinks(backup()), QStringList{QString::fromUtf8(c.link)});
        EXPECT_THROW(RunRestore(backup(), DataFolder, RestoreBookNames(backup()), labels()),
                     std::runtime_error)
            << c.link;
        EXPECT_EQ(liveFiles(), before) << c.link;

        QFile::remove(link);
        if (QFileInfo::exists(saved) || QFileInfo(saved).isDir())
            ASSERT_TRUE(QDir().rename(saved, link));
    }
    EXPECT_TRUE(FindBackupLinks(backup()).isEmpty());
}

namespace {

void runSql(const QString& file, const char* sql)
{
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(file).constData(), &db), SQLITE_OK);
    char* error = nullptr;
    EXPECT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, &error), SQLITE_OK) << (error ? error : "");
    sqlite3_free(error);
    sqlite3_close(db);
}

} // namespace

// A table of a backup that is not the program's own refuses the restore, named, before anything is placed:
// the live folder stays byte for byte.
TEST_F(RestoreRunTest, TablesThatAreNotTheProgramsOwnAreRefused)
{
    struct TableCase
    {
        const char* what;
        const char* file; // in the backup
        const char* label;
        std::function<void(const QString& path)> plant;
    };
    const QList<TableCase> cases = {
        {"an empty file", "Adrs/アドレス/Adrs.DB", "アドレス帳： アドレス",
         [](const QString& path) { WriteFileBytes(path, QByteArray()); }},
        {"SQLite without the table", "Adrs/アドレス/Adrs.DB", "アドレス帳： アドレス",
         [](const QString& path) {
             QFile::remove(path);
             runSql(path, "create table x(a)");
         }},
        {"another table under the name", "Adrs/アドレス/Adrs.DB", "アドレス帳： アドレス",
         [this](const QString& path) {
             QFile::remove(path);
             ASSERT_TRUE(QFile::copy(backup() + QStringLiteral("Other/Sender.DB"), path));
         }},
        {"the table with a trigger of its own", "Adrs/アドレス/Adrs.DB", "アドレス帳： アドレス",
         [](const QString& path) { RefuseDeleting(path, {1}); }},
        {"a value its field cannot hold", "Adrs/アドレス/Adrs.DB", "アドレス帳： アドレス",
         [](const QString& path) {
             runSql(path, "PRAGMA ignore_check_constraints=1; UPDATE \"Adrs\" SET \"NameKanji\" = 12");
         }},
        {"another password", "Adrs/アドレス/Adrs.DB", "アドレス帳： アドレス",
         [](const QString& path) {
             QFile::remove(path);
             Table::createTable(path, AdrsTableDef(), QStringLiteral("not the password"));
         }},
        {"an empty sender table", "Other/Sender.DB", "差出人ファイル",
         [](const QString& path) { WriteFileBytes(path, QByteArray()); }},
    };
    makeBackup();
    const QMap<QString, QByteArray> before = liveFiles();
    for (const TableCase& c : cases) {
        SCOPED_TRACE(c.what);
        const QString file = backup() + QString::fromUtf8(c.file);
        const QByteArray original = ReadFileBytes(file);
        c.plant(file);
        const QList<TRefusedTable> expected = {
            {QString::fromUtf8(c.label), QString::fromUtf8(c.file), QString()}};
        QList<TRefusedTable> refused = CheckBackupTables(backup(), RestoreBookNames(backup()));
        ASSERT_EQ(refused.size(), 1);
        EXPECT_EQ(refused[0].label, expected[0].label);
        EXPECT_EQ(refused[0].file, expected[0].file);

        // The whole restore is refused before anything is placed, so the message's word holds.
        try {
            RunRestore(backup(), DataFolder, RestoreBookNames(backup()), labels());
            ADD_FAILURE() << "restored";
        } catch (const ERestoreRefused& e) {
            EXPECT_TRUE(e.text().startsWith(
                QStringLiteral("次のファイルはこのプログラムのテーブルとして開けないため復元できません  \r\n"
                               "復元先のデータはそのままです  \r\n\r\n") +
                QString::fromUtf8(c.label) + u'：' + QString::fromUtf8(c.file)))
                << e.text().toStdString();
        }
        EXPECT_EQ(liveFiles(), before);
        QFile::remove(file);
        WriteFileBytes(file, original);
    }
    EXPECT_TRUE(CheckBackupTables(backup(), RestoreBookNames(backup())).isEmpty());
}

// What is no regular file where the restore reads one refuses the whole restore, named, before anything is
// read or replaced; a FIFO never holds it.
TEST_F(RestoreRunTest, FilesThatAreNotRegularRefuseTheRestore)
{
    struct IrregularCase
    {
        const char* what;
        const char* file; // in the backup
        const char* reason;
        std::function<bool(const QByteArray& path)> make; // false: cannot be made here
    };
    const QList<IrregularCase> cases = {
        {"a FIFO as a table", "Adrs/アドレス/Adrs.DB", "名前付きパイプです",
         [](const QByteArray& p) { return ::mkfifo(p.constData(), 0644) == 0; }},
        {"a FIFO as a layout", "Layout/fifo.gpl", "名前付きパイプです",
         [](const QByteArray& p) { return ::mkfifo(p.constData(), 0644) == 0; }},
        {"a FIFO as a history file", "History/Post.mtd", "名前付きパイプです",
         [](const QByteArray& p) { return ::mkfifo(p.constData(), 0644) == 0; }},
        {"a device as the sender table", "Other/Sender.DB", "デバイスファイルです",
         [](const QByteArray& p) {
             return ::geteuid() == 0 && ::mknod(p.constData(), S_IFCHR | 0644, makedev(1, 3)) == 0;
         }},
        {"a socket as a single file", "Search.ptn", "ソケットです",
         [](const QByteArray& p) {
             const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
             sockaddr_un address{};
             address.sun_family = AF_UNIX;
             if (fd < 0 || size_t(p.size()) >= sizeof address.sun_path)
                 return false;
             std::memcpy(address.sun_path, p.constData(), size_t(p.size()));
             const bool made = ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
             ::close(fd);
             return made;
         }},
        {"a folder as a table", "Adrs/アドレス/Adrs.DB", "ファイルではなくフォルダーです",
         [](const QByteArray& p) { return ::mkdir(p.constData(), 0755) == 0; }},
        {"a folder as a group file", "Adrs/アドレス/Group.dat", "ファイルではなくフォルダーです",
         [](const QByteArray& p) { return ::mkdir(p.constData(), 0755) == 0; }},
        {"a link as a table", "Adrs/仕事/Adrs.DB", "シンボリックリンクです",
         [](const QByteArray& p) {
             return ::symlink(QFile::encodeName(AdrsFolder + QStringLiteral("仕事/Adrs.DB")).constData(),
                              p.constData()) == 0;
         }},
    };
    makeBackup();
    const QMap<QString, QByteArray> before = liveFiles();
    for (const IrregularCase& c : cases) {
        SCOPED_TRACE(c.what);
        const QString file = backup() + QString::fromUtf8(c.file);
        const QString saved = m_root + QStringLiteral("saved");
        const bool existed = QFileInfo::exists(file);
        if (existed)
            ASSERT_TRUE(QFile::rename(file, saved));
        if (!c.make(QFile::encodeName(file))) {
            if (existed)
                ASSERT_TRUE(QFile::rename(saved, file));
            std::cout << "[ skipped  ] " << c.what << ": cannot be made here" << std::endl;
            continue;
        }
        EXPECT_EQ(FindIrregularBackupFiles(backup()),
                  QStringList{QString::fromUtf8(c.file) + u'：' + QString::fromUtf8(c.reason)});
        EXPECT_THROW(RunRestore(backup(), DataFolder, RestoreBookNames(backup()), labels()),
                     std::runtime_error);
        EXPECT_EQ(liveFiles(), before);
        // Copied one by one, each is refused where it is read.
        const QString one = m_root + QStringLiteral("one/");
        EXPECT_NE(RestoreFiles(QFileInfo(file).absolutePath() + u'/', one, 0, {QFileInfo(file).fileName()}),
                  int(crOk));
        EXPECT_FALSE(QFileInfo::exists(one + QFileInfo(file).fileName()));
        if (QFileInfo(file).isDir() && !QFileInfo(file).isSymLink())
            ASSERT_TRUE(QDir(file).removeRecursively());
        else
            ASSERT_EQ(::unlink(QFile::encodeName(file).constData()), 0);
        if (existed)
            ASSERT_TRUE(QFile::rename(saved, file));
    }
    EXPECT_TRUE(FindIrregularBackupFiles(backup()).isEmpty());
}

// Beside every table of every folder, each file SQLite would open by itself, planted as what a backup never
// holds, refuses the restore named; no step of it waits for good (a child killed at a deadline fails the
// case instead), not even the proof or the copy of the table reached without the scan.
// One case for each table of the backup, so that the tables' runs go side by side.
class HostileCompanionTest : public RestoreRunTest, public ::testing::WithParamInterface<const char*>
{
};

TEST_P(HostileCompanionTest, HostileFilesBesideTheTableNeverHoldTheRestore)
{
    struct Kind
    {
        const char* what;
        const char* reason;
        std::function<bool(const QByteArray& path)> make; // false: cannot be made here
    };
    const QList<Kind> kinds = {
        {"a FIFO", "名前付きパイプです",
         [](const QByteArray& p) { return ::mkfifo(p.constData(), 0644) == 0; }},
        {"a link", "シンボリックリンクです",
         [](const QByteArray& p) { return ::symlink("/dev/zero", p.constData()) == 0; }},
        {"a device", "デバイスファイルです",
         [](const QByteArray& p) {
             return ::geteuid() == 0 && ::mknod(p.constData(), S_IFCHR | 0644, makedev(1, 5)) == 0;
         }},
        {"a folder", "ファイルではなくフォルダーです",
         [](const QByteArray& p) { return ::mkdir(p.constData(), 0755) == 0; }},
        {"an oversized file", "大きすぎるファイルです",
         [](const QByteArray& p) {
             const int fd = ::open(p.constData(), O_WRONLY | O_CREAT | O_EXCL, 0644);
             const bool made = fd >= 0 && ::ftruncate(fd, BackupTableMaxBytes + 1) == 0;
             if (fd >= 0)
                 ::close(fd);
             return made;
         }},
    };
    makeBackup();
    const QMap<QString, QByteArray> before = liveFiles();
    const QStringList books = RestoreBookNames(backup());
    int made = 0;
    const char* const table = GetParam();
    {
        const QFileInfo info(backup() + QString::fromUtf8(table));
        for (const QString& companion : Table::companionFiles(QString::fromUtf8(table))) {
            SCOPED_TRACE(companion.toStdString());
            const QString path = backup() + companion;
            // Each kind planted, met and taken away again in one child: one line per kind.
            const std::optional<QByteArray> answer = ChildDeadline::Run(120000, [&] {
                QStringList lines;
                for (const Kind& kind : kinds) {
                    if (!kind.make(QFile::encodeName(path))) {
                        lines.append(QStringLiteral("-"));
                        continue;
                    }
                    QStringList said = FindIrregularBackupFiles(backup());
                    try {
                        RunRestore(backup(), DataFolder, books, labels());
                        said.append(QStringLiteral("restored"));
                    } catch (const std::runtime_error&) {
                        said.append(QStringLiteral("refused"));
                    }
                    // The table proven and copied on its own, past the scan: beside it nothing is opened.
                    try {
                        Table::verifyTableFile(info.filePath(), *TableDefByFileName(info.fileName()));
                        said.append(QStringLiteral("proven"));
                    } catch (const TableError&) {
                        said.append(QStringLiteral("not proven"));
                    }
                    said.append(QString::number(
                        RestoreFiles(info.absolutePath() + u'/', m_root + "one/", 0, {info.fileName()})));
                    lines.append(said.join(u'|'));
                    QDir(m_root + "one/").removeRecursively();
                    if (QFileInfo(path).isDir() && !QFileInfo(path).isSymLink())
                        QDir().rmdir(path);
                    else
                        ::unlink(QFile::encodeName(path).constData());
                }
                return lines.join(u'\n').toUtf8();
            });
            ASSERT_TRUE(answer) << "a step waited past its deadline";
            const QStringList lines = QString::fromUtf8(*answer).split(u'\n');
            ASSERT_EQ(lines.size(), kinds.size());
            for (int k = 0; k < kinds.size(); ++k) {
                if (lines[k] == QStringLiteral("-"))
                    continue;
                ++made;
                EXPECT_EQ(lines[k], companion + u'：' + QString::fromUtf8(kinds[k].reason) +
                                        QStringLiteral("|refused|proven|") + QString::number(crOk))
                    << kinds[k].what;
            }
            EXPECT_FALSE(FileSync::Exists(path));
            EXPECT_EQ(liveFiles(), before);
        }
    }
    EXPECT_GE(made, 3 * 4);
    EXPECT_TRUE(FindIrregularBackupFiles(backup()).isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Tables, HostileCompanionTest,
                         ::testing::Values("Adrs/アドレス/Adrs.DB", "Other/Sender.DB", "Other/Original.DB",
                                           "Category/Category.DB", "Category/Target.DB",
                                           "Category/Exception.DB"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             return QFileInfo(QString::fromUtf8(info.param)).baseName().toStdString();
                         });

// A regular journal or write-ahead log beside a backup's table is never read nor played: the table comes
// back as it lies in the backup, and the backup stays as it was.
TEST_F(RestoreRunTest, ARegularFileBesideABackupTableIsNeverOpened)
{
    makeBackup();
    const QString table = backup() + QStringLiteral("Adrs/アドレス/Adrs.DB");
    for (const QString& companion : Table::companionFiles(table))
        WriteFileBytes(companion, QByteArray(8192, 'j'));
    const QMap<QString, QByteArray> backupBefore = tree(backup());
    const std::optional<QByteArray> answer = ChildDeadline::Run(60000, [&] {
        const TCopyReport report = RunRestore(backup(), DataFolder, RestoreBookNames(backup()), labels());
        return QByteArray(report.failed() ? "failed" : "restored");
    });
    ASSERT_TRUE(answer);
    EXPECT_EQ(*answer, "restored");
    EXPECT_EQ(bookNames(AdrsFolder + QStringLiteral("アドレス/Adrs.DB")),
              QStringList({QStringLiteral("山田"), QStringLiteral("佐藤")}));
    EXPECT_EQ(tree(backup()), backupBefore);
}

// The book list is a backup's mark of a whole one, found in any letter case; without it (a backup cut short,
// a partial one as an older version's failed backup left it) the restore is refused before anything is
// placed, the live sender and category tables included.
TEST_F(RestoreRunTest, ACutOrPartialBackupIsRefusedWithItsReason)
{
    makeBackup();
    const QString list = backup() + QStringLiteral("Adrs/") + AdrsMngFileName;
    const QString noList =
        QStringLiteral("復元元フォルダーのバックアップは最後まで終わっていないため復元できません  "
                       "\r\n\r\nアドレス帳管理ファイル（Adrs/AdrsMng.ini）がありません  ");
    struct CutCase
    {
        const char* what;
        std::function<void()> cut;
        QString refusal; // empty: restored
    };
    const QList<CutCase> cases = {
        {"no book list", [&] { QFile::remove(list); }, noList},
        {"only the tables of Other and Category",
         [&] {
             QDir(backup() + QStringLiteral("Adrs")).removeRecursively();
             QDir(backup() + QStringLiteral("Layout")).removeRecursively();
         },
         noList},
        {"a listed book without its table (cut short by an older version)",
         [&] { QFile::remove(backup() + QStringLiteral("Adrs/仕事/Adrs.DB")); },
         QStringLiteral(
             "復元元フォルダーにアドレス帳のテーブルがないため復元できません  \r\n\r\n「仕事」  ")},
        {"the book list spelled in small letters",
         [&] { QFile::rename(list, backup() + QStringLiteral("Adrs/adrsmng.ini")); }, QString()},
        {"the part folders in capitals, as a medium that changed the case brings them back",
         [&] {
             for (const char* part : {"Adrs", "Other", "Category", "History", "Layout", "Label", "Card"})
                 QDir(backup()).rename(QLatin1String(part), QString::fromLatin1(part).toUpper());
         },
         QString()},
        {"the books' folder twice, in two cases",
         [&] {
             QDir(backup()).rename(QStringLiteral("Adrs"), QStringLiteral("ADRS"));
             QDir().mkpath(backup() + QStringLiteral("adrs/仕事"));
         },
         QStringLiteral(
             "復元元フォルダーに大文字と小文字だけが違う同じ名前のフォルダーがあるため復元できません  "
             "\r\n\r\nAdrs  ")},
    };
    // What a whole backup brings back: every case restored brings back the same.
    const auto lineLabels = [](const TCopyReport& report) {
        QStringList labels;
        for (const TCopyLine& line : report.all())
            labels.append(line.label + CopyResultMark(line.code));
        return labels;
    };
    const QStringList whole = lineLabels(
        RunRestore(backup(), m_root + QStringLiteral("whole/"), RestoreBookNames(backup()), labels()));
    for (const CutCase& c : cases) {
        SCOPED_TRACE(c.what);
        QDir(backup()).removeRecursively();
        makeBackup();
        c.cut();
        const QMap<QString, QByteArray> before = liveFiles();
        const QStringList books = RestoreBookNames(backup());
        EXPECT_EQ(RestoreRefusal(backup(), DataFolder, books).text, c.refusal);
        if (c.refusal.isEmpty()) {
            EXPECT_EQ(BackupListedBooks(backup()),
                      QStringList({QStringLiteral("アドレス"), QStringLiteral("仕事")}));
            EXPECT_EQ(lineLabels(RunRestore(backup(), DataFolder, books, labels())), whole);
            continue;
        }
        EXPECT_THROW(RunRestore(backup(), DataFolder, books, labels()), ERestoreRefused);
        EXPECT_EQ(liveFiles(), before);
    }
}

// A book's table spelled in another letter case ("adrs.db", as a copy from another system may leave it) is
// found as its book is found, its group file with it; two spellings of one table refuse the restore.
TEST_F(RestoreRunTest, ATableInAnotherLetterCaseIsRestoredWithItsBook)
{
    struct CaseCase
    {
        const char* what;
        QStringList tableNames; // the book アドレス's table under each name
        const char* groupName;
        bool restored;
    };
    const QList<CaseCase> cases = {
        {"small letters", {QStringLiteral("adrs.db")}, "group.dat", true},
        {"capitals", {QStringLiteral("ADRS.DB")}, "GROUP.DAT", true},
        {"two spellings", {QStringLiteral("ADRS.DB"), QStringLiteral("adrs.db")}, "Group.dat", false},
    };
    const QString dest = m_root + QStringLiteral("other/");
    for (const CaseCase& c : cases) {
        SCOPED_TRACE(c.what);
        QDir(backup()).removeRecursively();
        QDir(dest).removeRecursively();
        makeBackup();
        const QString book = backup() + QStringLiteral("Adrs/アドレス/");
        for (const QString& name : c.tableNames)
            ASSERT_TRUE(QFile::copy(book + QStringLiteral("Adrs.DB"), book + name));
        ASSERT_TRUE(QFile::remove(book + QStringLiteral("Adrs.DB")));
        if (QLatin1String(c.groupName) != QLatin1String("Group.dat"))
            ASSERT_TRUE(QFile::rename(book + QStringLiteral("Group.dat"), book + QLatin1String(c.groupName)));
        const QStringList books = RestoreBookNames(backup());
        ASSERT_EQ(books, QStringList({QStringLiteral("アドレス"), QStringLiteral("仕事")}));
        // The size counts the table as the copy will.
        EXPECT_EQ(MeasureData(TDataParts::OfBackup(backup()), {{books[0], books[0], books[0]}}, 0) >
                      QFileInfo(book + c.tableNames[0]).size(),
                  true);
        if (!c.restored) {
            EXPECT_THROW(RunRestore(backup(), dest, books, labels()), ERestoreRefused);
            EXPECT_FALSE(QFileInfo::exists(dest + QStringLiteral("Adrs/アドレス")));
            continue;
        }
        const TCopyReport report = RunRestore(backup(), dest, books, labels());
        EXPECT_FALSE(report.failed());
        EXPECT_EQ(report.tables.first(), (TCopyLine{QStringLiteral("アドレス帳： アドレス"), crOk}));
        EXPECT_EQ(report.others.first(), (TCopyLine{QStringLiteral("グループ名： アドレス"), crOk}));
        EXPECT_EQ(QDir(dest + QStringLiteral("Adrs/アドレス")).entryList(QDir::Files),
                  QStringList({QStringLiteral("Adrs.DB"), QStringLiteral("Group.dat")}));
        EXPECT_EQ(bookNames(dest + QStringLiteral("Adrs/アドレス/Adrs.DB")),
                  QStringList({QStringLiteral("山田"), QStringLiteral("佐藤")}));
        EXPECT_EQ(ReadFileBytes(dest + QStringLiteral("Adrs/アドレス/Group.dat")), "groups");
    }
}

// A book's group file comes back only with its table, and its table only with its group file: the live book
// stays whole when either cannot be placed, and a new book's folder does not stay behind empty.
TEST_F(RestoreRunTest, ABooksGroupsComeBackOnlyWithItsTable)
{
    makeBackup();
    WriteFileBytes(AdrsFolder + QStringLiteral("アドレス/Group.dat"), "live groups");
    appendNames(AdrsFolder + QStringLiteral("アドレス/Adrs.DB"), {QStringLiteral("後から")});
    const QMap<QString, QByteArray> liveBook = tree(AdrsFolder + QStringLiteral("アドレス/"));
    const QString dest = m_root + QStringLiteral("other/");
    for (const char* failing : {"アドレス/Adrs.DB", "アドレス/Group.dat"}) {
        SCOPED_TRACE(failing);
        SetCopyFaultHook([&](TCopyStep step, const QString& target) {
            return step == TCopyStep::Replace && target.endsWith(QString::fromUtf8(failing));
        });
        for (const QString& into : {DataFolder, dest}) {
            const TCopyReport report = RunRestore(backup(), into, RestoreBookNames(backup()), labels());
            EXPECT_EQ(report.tables.first().code, crFailed);
            EXPECT_EQ(report.others.first(), (TCopyLine{QStringLiteral("グループ名： アドレス"), crFailed,
                                                        report.tables.first().cause}));
            EXPECT_TRUE(report.failed());
        }
        EXPECT_EQ(tree(AdrsFolder + QStringLiteral("アドレス/")), liveBook);
        EXPECT_FALSE(QFileInfo::exists(dest + QStringLiteral("Adrs/アドレス")));
        EXPECT_TRUE(QFileInfo::exists(dest + QStringLiteral("Adrs/仕事/Adrs.DB")));
    }
}

TEST_F(RestoreRunTest, BookNamesThatCannotBeBooksGiveTheirReason)
{
    struct NameCase
    {
        const char* name;
        const char* reason; // "" = restorable
    };
    const NameCase cases[] = {
        {" ", "空白だけの名前です"},
        {"\u3000\u3000", "空白だけの名前です"},
        {".hidden", "' . ' で始まる名前です"},
        {"a:b", "アドレス帳の名前に使えない文字が含まれています"},
        {"a*b", "アドレス帳の名前に使えない文字が含まれています"},
        {"a\\b", "アドレス帳の名前に使えない文字が含まれています"},
        {"tab\tname", "アドレス帳の名前に使えない文字が含まれています"},
        {"\U0001F600", "アドレス帳の名前に使えない文字が含まれています"},
        {"仕事 2", ""},
        {"アドレス（1）", ""},
    };
    for (const NameCase& c : cases)
        EXPECT_EQ(RestoreBookNameProblem(QString::fromUtf8(c.name)), QString::fromUtf8(c.reason)) << c.name;

    // A blank book folder in a backup is listed and refuses the restore, named, before anything is placed.
    makeBackup();
    QDir().mkpath(backup() + QStringLiteral("Adrs/ "));
    ASSERT_TRUE(QFile::copy(backup() + QStringLiteral("Adrs/仕事/Adrs.DB"),
                            backup() + QStringLiteral("Adrs/ /Adrs.DB")));
    const QStringList books = RestoreBookNames(backup());
    ASSERT_TRUE(books.contains(QStringLiteral(" ")));
    const QMap<QString, QByteArray> before = liveFiles();
    EXPECT_EQ(RestoreRefusal(backup(), DataFolder, books).text,
              QStringLiteral(
                  "復元元フォルダーに復元できないアドレス帳があります  \r\n\r\n「 」：空白だけの名前です  "));
    EXPECT_THROW(RunRestore(backup(), DataFolder, books, labels()), ERestoreRefused);
    EXPECT_FALSE(QFileInfo::exists(AdrsFolder + QStringLiteral(" ")));
    EXPECT_EQ(liveFiles(), before);
}

TEST_F(RestoreRunTest, ADamagedCountReadsOnlyTheKeysThere)
{
    WriteFileBytes(AdrsFolder + AdrsOpFileName,
                   "[RENAME]\r\nCount=111410111\r\n1=a/b\r\n[DELETE]\r\nCount=2147483647\r\n1=old\r\n");
    const TPendingOps ops = ReadPendingOps(AdrsFolder);
    EXPECT_EQ(ops.fileRenames, QList<TPendingRename>({{QStringLiteral("a"), QStringLiteral("b")}}));
    EXPECT_EQ(ops.deletions, QStringList{QStringLiteral("old")});
}

} // namespace

namespace {

// A second login of the same user runs a copy over the same data folder (or only the same data root, where
// the category tables are): the restore and the pack refuse, naming why, and nothing is replaced.
TEST_F(RestoreRunTest, ARestoreRefusesWhileAnotherCopyUsesTheFolders)
{
    makeBackup();
    Table t;
    t.setTableName(AdrsFolder + QStringLiteral("アドレス/Adrs.DB"));
    appendNames(t.tableName(), {QStringLiteral("後から")});
    const QStringList books = RestoreBookNames(backup());
    for (const QString& held : {DataFolder, DataRootFolder}) {
        SCOPED_TRACE(held.toStdString());
        const QMap<QString, QByteArray> before = liveFiles();
        QProcess holder;
        ASSERT_EQ(StartHolder(holder, {{"DATA_FOLDER_HOLD", held}}), "holding");
        try {
            RunRestore(backup(), DataFolder, books, labels());
            ADD_FAILURE() << "the restore ran";
        } catch (const ERestoreRefused& e) {
            EXPECT_EQ(e.text(), DataFolderUse::InUseText(QStringLiteral("復元")));
        }
        EXPECT_EQ(liveFiles(), before);
        EXPECT_FALSE(ReadRestoreMark(DataFolder).has_value());
        EXPECT_FALSE(TDataFoldersAlone({DataFolder, DataRootFolder}).Held());
        StopHolder(holder);
    }
    // This copy's own use never stands in its way.
    ASSERT_TRUE(DataFolderUse::Hold(DataFolder));
    EXPECT_TRUE(TDataFoldersAlone({DataFolder}).Held());
    const TCopyReport report = RunRestore(backup(), DataFolder, books, labels());
    EXPECT_FALSE(report.failed());
    EXPECT_FALSE(ReadRestoreMark(DataFolder).has_value());
    EXPECT_FALSE(bookNames(t.tableName()).contains(QStringLiteral("後から")));
    {
        // Meanwhile a start of another copy there finds the folder in use alone.
        const TDataFoldersAlone alone({DataFolder});
        ASSERT_TRUE(alone.Held());
        QProcess holder;
        EXPECT_EQ(StartHolder(holder, {{"DATA_FOLDER_HOLD", DataFolder}}), "failed");
        StopHolder(holder);
    }
    DataFolderUse::DropAll();
}

} // namespace
