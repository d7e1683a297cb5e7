// Benchmark of the address copy: 10,000 rows into another book with the number check on, in rows per second,
// against plain prepared SQLite inserts of the same rows into an empty book in the same run.
#include "addressbook/AdrsCopy.h"
#include "addressbook/AdrsListRows.h"
#include "core/DBInfo.h"
#include "core/MainSettings.h"
#include "core/TableDefs.h"
#include "platform/MessageSeam.h"

#include "support/FakeListRows.h"
#include "PlainSqlite.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

// Builds a source book on disc, then measures how fast its rows reach a second book by two routes.
// The source is open as the data module's ordinary table; Run copies it with the address copy job
// into the exclusive table, while RunPlain reads the same file over a raw SQLite connection of its
// own and inserts the rows itself. Each route deletes and recreates its destination folder before
// measuring, so the turns do not build on each other. The global folders have to be set before
// either runs, since both build their paths from AdrsFolder.
constexpr int SourceRows = 10000;

// Every row shown, none selected.
using AllRows = FakeListRows;

// Pads i with zeros to eight digits behind the prefix: Number("03", 42) gives "0300000042". A
// longer number would not be cut, but the largest one used here, 9999 * 2, fits.
QByteArray Number(const char* prefix, int i)
{
    return QByteArray(prefix) + QByteArray::number(i).rightJustified(8, '0');
}

// The stride spreads the codes and numbers so that two books can overlap in part. With stride 2,
// row 3 gets K6 and 0300000006, the values row 6 has in a book filled with stride 1.
void FillRow(Table& table, int i, int stride)
{
    table.append();
    table.fieldByName("Group").setInteger(i % 7);
    table.fieldByName("CustomCode").setAnsi(QByteArray("K") + QByteArray::number(i * stride));
    table.fieldByName("Tel").setAnsi(Number("03", i * stride));
    table.fieldByName("Fax").setAnsi(Number("06", i * stride));
    table.fieldByName("Portable1").setAnsi(Number("090", i * stride));
    table.fieldByName("Pos").setAnsi("1000001");
    table.fieldByName("Adrs2").setString(QStringLiteral("千代田区丸の内%1丁目").arg(i % 9 + 1));
    table.fieldByName("Adrs3").setString(QStringLiteral("%1番%2号").arg(i % 30 + 1).arg(i % 20 + 1));
    table.fieldByName("CorpKanji").setString(QStringLiteral("株式会社サンプル%1").arg(i));
    table.fieldByName("CorpKana").setString(QStringLiteral("ｻﾝﾌﾟﾙ"));
    table.fieldByName("NameKanji").setString(QStringLiteral("山田 太郎"));
    table.fieldByName("NameKana").setString(QStringLiteral("ﾔﾏﾀﾞ ﾀﾛｳ"));
    table.fieldByName("Note").setString(QStringLiteral("備考の文章がここに入ります。%1").arg(i));
    table.fieldByName("PrivCorp").setBoolean(i % 2);
    table.fieldByName("AddDateTime").setDateTime(QDateTime::currentDateTime());
    table.fieldByName("UpdDateTime").setDateTime(QDateTime::currentDateTime());
    table.post();
}

void Populate(Table& table, int rows, int stride)
{
    // One transaction around all rows keeps each post from being a commit of its own. With rows =
    // 0 the loop does nothing and the book stays empty.
    table.startTransaction();
    for (int i = 0; i < rows; ++i)
        FillRow(table, i, stride);
    table.commit();
}

// One copy of every source row into a fresh target holding targetRows rows; prints rows per second.
double Run(TDMQuenrid215& dm, const AllRows& rows, const char* name, int targetRows, int batchSize)
{
    const QString folder = AdrsFolder + QStringLiteral("Dst/");
    // The rows of an earlier run must go, or the target would not hold exactly targetRows rows.
    // The previous run has closed its exclusive table by then.
    QDir(folder).removeRecursively();
    QDir().mkpath(folder);
    Table::createTable(folder + QStringLiteral("Adrs.DB"), AdrsTableDef(), TablePassword);
    // The rate 0 makes the ratio of that turn 0 instead of ending the benchmark.
    if (!dm.OpenAdrsExclusive(QStringLiteral("Dst")))
        return 0;
    // Half the source rows find their numbers in the target.
    Populate(*dm.AdrsExclusiveTable(), targetRows, 2);
    dm.AdrsExclusiveTable()->refresh();

    TAddressCopySettings settings;
    settings.DataSelect = 2;
    settings.Tel = settings.Fax = true;
    settings.BothType = 1;
    settings.SameNumCheck = 1;
    settings.SameCustomCheck = 1;
    // Both tables belong to the data module, source first and target second; the target is closed
    // only after the copy has ended.
    TAddressCopyJob job(*dm.AdrsTable(), *dm.AdrsExclusiveTable(), settings);
    job.BatchSize = batchSize;
    // Only CopyRecords is timed; creating, filling and closing the target stay outside.
    QElapsedTimer timer;
    timer.start();
    job.CopyRecords(rows);
    const double seconds = double(timer.nsecsElapsed()) / 1e9;
    dm.CloseAdrsExclusive();
    const TAddressCopyCounts& c = job.Counts();
    // The rate is taken from DataCount and not from Added, so rows the number check skips do not
    // by themselves lower it.
    std::printf("%-46s %6d rows in %7.3f s: %9.0f rows/s (added %d, skipped %d, failed %d)\n", name,
                c.DataCount, seconds, c.DataCount / seconds, c.Added, c.Skipped, c.Failed);
    return c.DataCount / seconds;
}

// The index i counts from 1, as SQLite numbers its parameters. NULL and integers keep their type
// and other values go over as bytes; SQLITE_TRANSIENT makes SQLite take its own copy of them
// during the call.
void BindValue(sqlite3_stmt* st, int i, sqlite3_value* v)
{
    if (sqlite3_value_type(v) == SQLITE_NULL)
        sqlite3_bind_null(st, i);
    else if (sqlite3_value_type(v) == SQLITE_INTEGER)
        sqlite3_bind_int64(st, i, sqlite3_value_int64(v));
    else
        sqlite3_bind_blob(st, i, sqlite3_value_blob(v), sqlite3_value_bytes(v), SQLITE_TRANSIENT);
}

// The same rows written with one prepared INSERT into a fresh book, committed every batchSize rows; the
// rows are read beforehand, outside the time. Returns rows per second.
double RunPlain(const QString& source, int batchSize)
{
    sqlite3* src = nullptr;
    // Read-only, because the data module still has this book open.
    check(sqlite3_open_v2(QFile::encodeName(source).constData(), &src, SQLITE_OPEN_READONLY, nullptr), src);
    const TableDef def = AdrsTableDef();
    QStringList cols;
    // The automatic number is left out so that the new book assigns its own. The names are quoted
    // because a field such as Group is also an SQL keyword.
    for (const FieldDef& f : def.fields)
        if (f.type != FieldType::AutoInc)
            cols.append(QLatin1Char('"') + f.name + QLatin1Char('"'));
    sqlite3_stmt* read = nullptr;
    check(sqlite3_prepare_v2(
              src, ("SELECT " + cols.join(QLatin1String(", ")) + " FROM Adrs ORDER BY rowid").toUtf8(), -1,
              &read, nullptr),
          src);
    std::vector<std::vector<sqlite3_value*>> rows;
    while (sqlite3_step(read) == SQLITE_ROW) {
        std::vector<sqlite3_value*> row;
        // A column value is valid only until the next step, so each one is duplicated. The copies
        // outlive the statement and the connection and are released with sqlite3_value_free at the
        // end.
        for (int i = 0; i < int(cols.size()); ++i)
            row.push_back(sqlite3_value_dup(sqlite3_column_value(read, i)));
        rows.push_back(std::move(row));
    }
    sqlite3_finalize(read);
    // The statement has to be finalized first, since sqlite3_close refuses a connection that still
    // has one.
    sqlite3_close(src);

    const QString folder = AdrsFolder + QStringLiteral("Plain/");
    QDir(folder).removeRecursively();
    QDir().mkpath(folder);
    Table::createTable(folder + QStringLiteral("Adrs.DB"), AdrsTableDef(), TablePassword);
    sqlite3* db = nullptr;
    check(sqlite3_open(QFile::encodeName(folder + QStringLiteral("Adrs.DB")).constData(), &db), db);
    // A collation is known only to the connection it was registered on, and SQLite cannot compare
    // or keep an index by one it does not know.
    sqlite3_create_collation(db, "CP932NOCASE", SQLITE_UTF8, nullptr, collate);
    // With FULL, commits wait for the disc. A negative cache size counts in KiB, so this is 32
    // MiB.
    check(sqlite3_exec(db, "PRAGMA synchronous=FULL; PRAGMA cache_size=-32768", nullptr, nullptr, nullptr),
          db);
    QStringList marks(cols.size(), QStringLiteral("?"));
    sqlite3_stmt* ins = nullptr;
    check(sqlite3_prepare_v2(db,
                             ("INSERT INTO Adrs (" + cols.join(QLatin1String(", ")) + ") VALUES (" +
                              marks.join(QLatin1String(", ")) + ")")
                                 .toUtf8(),
                             -1, &ins, nullptr),
          db);
    QElapsedTimer timer;
    timer.start();
    // Rows in the open transaction; 0 means none is open, so the next row begins one. 10,000 rows
    // in batches of 500 make 20 commits.
    int inBatch = 0;
    for (const std::vector<sqlite3_value*>& row : rows) {
        if (inBatch == 0)
            check(sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr), db);
        for (size_t i = 0; i < row.size(); ++i)
            BindValue(ins, int(i + 1), row[i]);
        check(sqlite3_step(ins), db);
        // The statement must be reset before it can be bound and run again. The old bindings
        // remain, but every row has the same columns and overwrites them all.
        sqlite3_reset(ins);
        if (++inBatch == batchSize) {
            check(sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr), db);
            inBatch = 0;
        }
    }
    // Commits a last batch that is not full; after an exact multiple of batchSize nothing is open.
    if (inBatch)
        check(sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr), db);
    const double seconds = double(timer.nsecsElapsed()) / 1e9;
    sqlite3_finalize(ins);
    sqlite3_close(db);
    for (auto& row : rows)
        for (sqlite3_value* v : row)
            sqlite3_value_free(v);
    std::printf("%-46s %6d rows in %7.3f s: %9.0f rows/s\n", "plain prepared inserts, batched commits",
                int(rows.size()), seconds, double(rows.size()) / seconds);
    return double(rows.size()) / seconds;
}

} // namespace

int main(int argc, char** argv)
{
    // Must be set before the application object is made, which chooses the platform plugin. A
    // value already in the environment is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // Answers each message with OK so that no dialog stops the run.
    MsgSeam::SetHandler([](const MsgSeam::Request&) { return int(MsgSeam::IdOk); });
    // A folder on the working disc, not a memory file system, so that commits cost what they cost.
    QTemporaryDir dir(QDir::currentPath() + QStringLiteral("/adrscopy-bench-XXXXXX"));
    // The closing slash is needed because paths are joined by plain concatenation.
    DataRootFolder = dir.path() + QStringLiteral("/");
    DataFolder = DataRootFolder + QStringLiteral("Data/");
    SetDataSubFolders();
    QDir().mkpath(AdrsFolder + QStringLiteral("Src"));
    Table::createTable(AdrsFolder + QStringLiteral("Src/Adrs.DB"), AdrsTableDef(), TablePassword);

    TDMQuenrid215 dm;
    dm.CreateAdrsTable(QStringLiteral("Src"));
    if (!dm.OpenAdrs())
        return 1;
    Populate(*dm.AdrsTable(), SourceRows, 1);
    dm.AdrsTable()->refresh();
    AllRows rows;
    // Collects the record keys in table order; this list is what tells the copy which rows are
    // shown.
    for (dm.AdrsTable()->first(); !dm.AdrsTable()->eof(); dm.AdrsTable()->next())
        rows.recNos.append(int(dm.AdrsTable()->currentKey()));

    // Three turns of each side, one after the other, so that both meet the same load of the machine.
    std::vector<double> ratios;
    for (int turn = 0; turn < 3; ++turn) {
        const double copy = Run(dm, rows, "into an empty book, batched commits", 0, 500);
        const double plain = RunPlain(AdrsFolder + QStringLiteral("Src/Adrs.DB"), 500);
        ratios.push_back(copy / plain);
    }
    // Sorts a copy so that the turns can still be printed in the order they ran; the middle one of
    // three, sorted[1], is the median.
    std::vector<double> sorted = ratios;
    std::sort(sorted.begin(), sorted.end());
    std::printf(
        "copy into an empty book / plain inserts = %.2f, median of the turns %.2f %.2f %.2f (target at "
        "least 0.5)\n",
        sorted[1], ratios[0], ratios[1], ratios[2]);
    // The target holds the even numbers 0 to 19998, so 5,000 of the 10,000 source rows meet their
    // number there. The result is only printed and does not enter the ratio.
    Run(dm, rows, "into a book of 10,000 rows, batched commits", SourceRows, 500);
    // Every commit waits for the disc: a tenth of the rows tells the rate.
    AllRows some;
    some.recNos = rows.recNos.mid(0, SourceRows / 10);
    Run(dm, some, "into an empty book, one commit per row", 0, 1);
    dm.CloseAdrs();
    return 0;
}
