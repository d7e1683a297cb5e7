// Crash tests of the import run: a child process imports a file into a real book and kills itself after a
// chosen line; the book, opened again as the next start opens it, holds what it held before or the whole
// file.
#include "core/AppSub.h"
#include "core/TableDefs.h"
#include "dataexchange/ImportTable.h"
#include "support/TestFiles.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QTemporaryDir>

#include <csignal>

#include <gtest/gtest.h>

namespace {

constexpr int FileLines = 1200;
const QStringList OldNames = {QStringLiteral("前からの一"), QStringLiteral("前からの二")};

QByteArray ImportFile(const QString& name)
{
    QByteArray file = ToAnsi(QStringLiteral("名前,顧客コード,備考\r\n"));
    for (int i = 1; i <= FileLines; ++i)
        file += ToAnsi(QStringLiteral("%1%2,K%2,メモ\t%2\r\n").arg(name).arg(i));
    return file;
}

// Imports the file into the book in folder (an update matches by customer code); the result of the run. Every
// line names a group the book does not have: each stored line gets a line in "InNote.txt".
TImportRunResult RunImport(const QString& folder, bool update = false)
{
    Table book;
    book.setDatabaseName(folder);
    book.setTableName(QStringLiteral("Adrs.DB"));
    book.open();
    QByteArray file = ImportFile(update ? QStringLiteral("更新") : QStringLiteral("取込"));
    QBuffer buffer(&file);
    buffer.open(QIODevice::ReadOnly);
    TImportMapping mapping;
    mapping.SetPart(24, 1, 0, "名前");
    mapping.SetPart(2, 1, 1, "顧客コード");
    mapping.SetPart(63, 1, 2, "備考");
    mapping.AddConstant(1, QStringLiteral("無いグループ"));
    TImportRunSettings settings;
    settings.skipFirst = true;
    settings.columnCount = 3;
    settings.options.noCompletion = true;
    settings.update = update;
    settings.matchByRecNo = false;
    settings.matchColumn = 1;
    if (update)
        mapping.ClearRow(2);
    TImportLookups lookups;
    lookups.now = QDateTime(QDate(2026, 12, 1), QTime(9, 0));
    lookups.today = lookups.now.date();
    TAdrsImportTable table(book);
    TImportErrorFile errors(folder + QStringLiteral("/InError.txt"));
    TImportErrorFile notes(folder + QStringLiteral("/InNote.txt"), true);
    TImportHistories histories({});
    TImportRun run(settings, mapping, lookups, table, errors, histories);
    run.SetNoteFile(&notes);
    return run.Run(buffer);
}

// Child mode: imports into the book KILL_IMPORT_BOOK names; TOVAREL_KILL_AT kills it on its way.
TEST(ImportKillChild, ImportsIntoTheBookItIsGiven)
{
    const QString folder = qEnvironmentVariable("KILL_IMPORT_BOOK");
    if (folder.isEmpty())
        GTEST_SKIP() << "the child of ImportKillTest";
    RunImport(folder, qEnvironmentVariableIsSet("KILL_IMPORT_UPDATE"));
    std::_Exit(0);
}

QStringList Names(const QString& folder)
{
    Table book;
    book.setDatabaseName(folder);
    book.setTableName(QStringLiteral("Adrs.DB"));
    book.open();
    EXPECT_TRUE(book.integrityCheck().isEmpty());
    QStringList names;
    for (book.first(); !book.eof(); book.next())
        names.append(HexTextToWide(book.fieldByName(QStringLiteral("NameKanji")).asAnsi()));
    return names;
}

struct KillCase
{
    const char* step;
    int at;
    bool stored; // the file is in the book after the kill
    bool update = false;
};

class ImportKillTest : public ::testing::TestWithParam<KillCase>
{
};

TEST_P(ImportKillTest, TheNextStartFindsTheBookAsBeforeOrWithTheWholeFile)
{
    QTemporaryDir dir;
    const QString folder = dir.path();
    Table::createTable(folder + QStringLiteral("/Adrs.DB"), AdrsTableDef());
    {
        Table book;
        book.setDatabaseName(folder);
        book.setTableName(QStringLiteral("Adrs.DB"));
        book.open();
        for (const QString& name : OldNames) {
            book.append();
            book.fieldByName(QStringLiteral("NameKanji")).setAnsi(WideToHexText(name));
            book.post();
        }
    }
    if (GetParam().update)
        ASSERT_EQ(RunImport(folder).doneCount, FileLines);
    const QStringList before = Names(folder);
    const QString notes = folder + QStringLiteral("/InNote.txt");
    WriteFileBytes(notes, "old\r\n");

    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("KILL_IMPORT_BOOK"), folder);
    if (GetParam().update)
        env.insert(QStringLiteral("KILL_IMPORT_UPDATE"), QStringLiteral("1"));
    env.insert(QStringLiteral("TOVAREL_KILL_AT"),
               QStringLiteral("%1:%2").arg(QLatin1String(GetParam().step)).arg(GetParam().at));
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_filter=ImportKillChild.*")});
    ASSERT_TRUE(child.waitForFinished(120000));
    ASSERT_EQ(child.exitStatus(), QProcess::CrashExit);
    EXPECT_EQ(child.exitCode(), SIGKILL);

    const QStringList names = Names(folder);
    // The note file holds the notes of the stored run, or the old notes.
    const QByteArray noted = ReadFileBytes(notes);
    if (GetParam().stored) {
        EXPECT_EQ(noted.count("\r\n"), FileLines);
        EXPECT_TRUE(noted.startsWith("1,")) << noted.left(80).toStdString();
    } else {
        EXPECT_EQ(noted, "old\r\n");
    }
    if (GetParam().update) {
        // An update either changed every matched record or none.
        EXPECT_EQ(names.count(QStringLiteral("更新1")), GetParam().stored ? 1 : 0);
        if (!GetParam().stored)
            EXPECT_EQ(names, before);
        return;
    }
    if (GetParam().stored) {
        ASSERT_EQ(names.size(), OldNames.size() + FileLines);
        EXPECT_EQ(names.mid(0, 2), OldNames);
        EXPECT_EQ(names.last(), QStringLiteral("取込%1").arg(FileLines));
        return;
    }
    EXPECT_EQ(names, OldNames);
    // Running the import again adds the file once.
    const TImportRunResult again = RunImport(folder);
    EXPECT_EQ(again.doneCount, FileLines) << again.failure.toStdString();
    const QStringList after = Names(folder);
    ASSERT_EQ(after.size(), OldNames.size() + FileLines);
    EXPECT_EQ(after.count(QStringLiteral("取込1")), 1);
    // ... and its notes take the old ones' place, the killed run's held notes gone.
    EXPECT_EQ(ReadFileBytes(notes).count("\r\n"), FileLines);
    EXPECT_EQ(QDir(folder).entryList({QStringLiteral("InNote*")}, QDir::Files), QStringList({"InNote.txt"}));
}

INSTANTIATE_TEST_SUITE_P(
    Points, ImportKillTest,
    ::testing::Values(KillCase{"import-line", 1, false}, KillCase{"import-line", 999, false},
                      KillCase{"import-line", 1001, false}, KillCase{"import-line", FileLines, false},
                      KillCase{"import-committed", 1, true}, KillCase{"import-line", 600, false, true},
                      KillCase{"import-committed", 1, true, true}));

} // namespace
