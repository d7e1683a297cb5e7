// Benchmark of the text export: 100,000 rows, every unprotected item, header, quotes and hyphens on, in lines
// per second, in turns with its floor (one sequential read of the columns it writes, straight from SQLite,
// formatted by the same routine); then the export without the hyphenation cache and without hyphens.
#include "addressbook/AdrsTableRow.h"
#include "core/AppSub.h"
#include "core/DBInfo.h"
#include "core/Dlhyp.h"
#include "core/MainSettings.h"
#include "core/TableDefs.h"
#include "dataexchange/ExportWriter.h"
#include "platform/MessageSeam.h"

#include "support/FakeListRows.h"

#include "BenchTurns.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <cstdio>
#include <cstring>

namespace {

constexpr int Rows = 100000;

// Every row shown, none selected.
using AllRows = FakeListRows;

void Populate(Table& table)
{
    const QDateTime stamp(QDate(2024, 4, 1), QTime(9, 0));
    table.startTransaction();
    for (int i = 0; i < Rows; ++i) {
        table.append();
        table.fieldByName("Group").setInteger(i % 11);
        table.fieldByName("CustomCode").setAnsi(QByteArray("K") + QByteArray::number(i));
        table.fieldByName("Tel").setAnsi(QByteArray("03") + QByteArray::number(52000000 + i));
        table.fieldByName("Fax").setAnsi(QByteArray("06") + QByteArray::number(63000000 + i));
        table.fieldByName("Portable1").setAnsi(QByteArray("090") + QByteArray::number(12340000 + i));
        table.fieldByName("Pos").setAnsi("1000001");
        table.fieldByName("PubDate").setAnsi("200504");
        table.fieldByName("Tdfkn").setString(QStringLiteral("東京都"));
        table.fieldByName("Adrs1").setString(QStringLiteral("千代田区"));
        table.fieldByName("Adrs2").setString(QStringLiteral("丸の内%1丁目").arg(i % 9 + 1));
        table.fieldByName("CorpKanji").setString(QStringLiteral("株式会社サンプル%1").arg(i));
        table.fieldByName("NameKanji").setAnsi(WideToHexText(QStringLiteral("山田 太郎")));
        table.fieldByName("Honor").setString(QStringLiteral("様"));
        table.fieldByName("Keyword1").setString(QStringLiteral("取引先"));
        table.fieldByName("Note").setString(QStringLiteral("一行目\r\n二行目 %1").arg(i));
        table.fieldByName("SymbolColor").setInteger(0xFF8000);
        table.fieldByName("AddDateTime").setDateTime(stamp.addSecs(i));
        table.fieldByName("UpdDateTime").setDateTime(stamp.addSecs(2 * i));
        table.post();
    }
    table.commit();
}

// Records the names of the fields the export asks a row for, answering from the row it wraps.
class AskedFields : public TAdrsTableCursor
{
public:
    explicit AskedFields(TAdrsTableCursor& inner) : m_inner(inner) {}
    bool FindRecNo(qint32 recNo) override { return m_inner.FindRecNo(recNo); }
    AnsiString FieldBytes(const char* name) const override { return note(name), m_inner.FieldBytes(name); }
    qint32 FieldInt(const char* name) const override { return note(name), m_inner.FieldInt(name); }
    bool FieldBool(const char* name) const override { return note(name), m_inner.FieldBool(name); }
    QDateTime FieldDateTime(const char* name) const override
    {
        return note(name), m_inner.FieldDateTime(name);
    }
    std::optional<qint64> FieldWallClock(const char* name) const override
    {
        return note(name), m_inner.FieldWallClock(name);
    }
    QList<QByteArray> names;

private:
    void note(const char* name) const
    {
        if (!names.contains(QByteArray(name)))
            const_cast<AskedFields*>(this)->names.append(QByteArray(name));
    }
    TAdrsTableCursor& m_inner;
};

// The floor under the export: one sequential read, in RecNo order, of exactly the columns the export writes,
// straight from SQLite with the engine's page cache size; the export routine formats its rows as it does the
// engine's. Each row asked for is the next one of the read. The export asks for the fields of every row in
// the same order, so a field's column is looked for from the one after the last asked for.
class SequentialRow : public TAdrsTableCursor
{
public:
    SequentialRow(const QString& path, const QList<QByteArray>& columns) : m_names(columns)
    {
        sqlite3_open_v2(QFile::encodeName(path).constData(), &m_db, SQLITE_OPEN_READONLY, nullptr);
        sqlite3_exec(m_db, "PRAGMA cache_size=-32768", nullptr, nullptr, nullptr);
        sqlite3_stmt* names = nullptr;
        sqlite3_prepare_v2(m_db,
                           "SELECT name FROM sqlite_master WHERE type='table' AND sql LIKE '%\"RecNo\"%'", -1,
                           &names, nullptr);
        QByteArray table = "data";
        if (sqlite3_step(names) == SQLITE_ROW)
            table = reinterpret_cast<const char*>(sqlite3_column_text(names, 0));
        sqlite3_finalize(names);
        QByteArray sql = "SELECT \"RecNo\"";
        for (const QByteArray& c : columns)
            sql += ", \"" + c + '"';
        sql += " FROM \"" + table + "\" ORDER BY \"RecNo\"";
        sqlite3_prepare_v2(m_db, sql.constData(), -1, &m_select, nullptr);
    }
    ~SequentialRow() override
    {
        sqlite3_finalize(m_select);
        sqlite3_close(m_db);
    }
    void Rewind() { sqlite3_reset(m_select); }
    bool FindRecNo(qint32 recNo) override
    {
        while (sqlite3_step(m_select) == SQLITE_ROW)
            if (sqlite3_column_int(m_select, 0) == recNo)
                return true;
        return false;
    }
    AnsiString FieldBytes(const char* name) const override
    {
        const int c = column(name);
        return AnsiString(static_cast<const char*>(sqlite3_column_blob(m_select, c)),
                          sqlite3_column_bytes(m_select, c));
    }
    qint32 FieldInt(const char* name) const override { return sqlite3_column_int(m_select, column(name)); }
    bool FieldBool(const char* name) const override { return FieldInt(name) != 0; }
    std::optional<qint64> FieldWallClock(const char* name) const override
    {
        const int c = column(name);
        if (sqlite3_column_type(m_select, c) == SQLITE_NULL)
            return std::nullopt;
        return sqlite3_column_int64(m_select, c);
    }
    QDateTime FieldDateTime(const char* name) const override
    {
        const std::optional<qint64> ms = FieldWallClock(name);
        if (!ms)
            return {};
        const QDateTime u = QDateTime::fromMSecsSinceEpoch(*ms, Qt::UTC);
        return QDateTime(u.date(), u.time());
    }

private:
    int column(const char* name) const
    {
        const size_t n = m_asked.size();
        for (size_t k = 0; k < n; ++k) {
            const size_t at = (m_next + k) % n;
            if (std::strcmp(m_asked[at].first.constData(), name) == 0) {
                m_next = at + 1;
                return m_asked[at].second;
            }
        }
        const int c = int(m_names.indexOf(QByteArray(name))) + 1; // 0: not read, the RecNo
        m_asked.emplace_back(QByteArray(name), c);
        m_next = 0;
        return c;
    }

    sqlite3* m_db = nullptr;
    sqlite3_stmt* m_select = nullptr;
    QList<QByteArray> m_names;
    mutable std::vector<std::pair<QByteArray, int>> m_asked; // names as first asked for, with their columns
    mutable size_t m_next = 0;
};

double Run(const char* name, const TExportLayout& layout, const TExportContext& context,
           const TAddressListRows& rows, TAdrsTableCursor& cursor, const QString& target)
{
    TRecordRange range;
    range.DataSelect = dsAll;
    TExportTextFile file(target);
    if (!file.Open(false, nullptr))
        return 0;
    QElapsedTimer timer;
    timer.start();
    const int lines = WriteRecords(layout, context, range, rows, cursor,
                                   [&](const AnsiString& line) { file.WriteLine(line); }, {});
    file.Commit(nullptr);
    const double seconds = double(timer.nsecsElapsed()) / 1e9;
    if (name)
        std::printf("%-40s %6d lines in %7.3f s: %9.0f lines/s (%lld bytes)\n", name, lines, seconds,
                    lines / seconds, static_cast<long long>(QFileInfo(target).size()));
    return seconds;
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    MsgSeam::SetHandler([](const MsgSeam::Request&) { return int(MsgSeam::IdOk); });
    QTemporaryDir dir(QDir::currentPath() + QStringLiteral("/export-bench-XXXXXX"));
    DataRootFolder = dir.path() + QStringLiteral("/");
    DataFolder = DataRootFolder + QStringLiteral("Data/");
    SetDataSubFolders();
    QDir().mkpath(AdrsFolder + QStringLiteral("Book"));
    const QString tablePath = AdrsFolder + QStringLiteral("Book/Adrs.DB");
    Table::createTable(tablePath, AdrsTableDef(), TablePassword);
    ProgramFolder = QStringLiteral(TOVAREL_PROGRAM_DIR);
    LoadHyphenLibrary(ProgramFolder, ProgramFolder + QStringLiteral("Dic/"));

    TDMQuenrid215 dm;
    dm.CreateAdrsTable(QStringLiteral("Book"));
    if (!dm.OpenAdrs())
        return 1;
    Populate(*dm.AdrsTable());
    dm.AdrsTable()->refresh();
    AllRows rows;
    for (dm.AdrsTable()->first(); !dm.AdrsTable()->eof(); dm.AdrsTable()->next())
        rows.recNos.append(int(dm.AdrsTable()->currentKey()));

    TExportLayout layout;
    for (int item = 0; item < ExportItemCount; ++item)
        if (!IsProtectedExportItem(item))
            layout.Set(layout.Count(), item);
    TExportContext context;
    context.Options.BindDblQuote = true;
    context.GroupNames = {"指定なし", "得意先", "仕入先"};
    context.KeywordNames = {"区分"};
    // As the export window does: each run with a prefix cache of its own.
    context.Hyphenate = CachedHyphenateFunc();

    // The columns the export reads, from one row through the engine.
    TAdrsTableRow row(*dm.AdrsTable());
    AskedFields asked(row);
    AllRows one;
    one.recNos = {rows.recNos.first()};
    Run(nullptr, layout, context, one, asked, DataRootFolder + QStringLiteral("probe.csv"));

    // Five turns of the floor and the export, taking turns at going first; every run with a prefix cache of
    // its own and a new file, as the export window has. The floor's connection has read the table once
    // beforehand, as the engine's has while it was filled, so both start warm.
    SequentialRow sequential(tablePath, asked.names);
    Run(nullptr, layout, context, rows, sequential, DataRootFolder + QStringLiteral("baseline.csv"));
    const auto floorSide = [&] {
        sequential.Rewind();
        context.Hyphenate = CachedHyphenateFunc();
        return Run(nullptr, layout, context, rows, sequential,
                   DataRootFolder + QStringLiteral("baseline.csv"));
    };
    const auto exportSide = [&] {
        context.Hyphenate = CachedHyphenateFunc();
        return Run(nullptr, layout, context, rows, row, DataRootFolder + QStringLiteral("out.csv"));
    };
    const std::vector<TurnFigures> turns = InTurns(5, {floorSide, exportSide});
    const auto rate = [](const TurnFigures& f) {
        TurnFigures r;
        for (const double seconds : f.runs)
            r.runs.push_back(seconds > 0 ? Rows / seconds : 0);
        return r.Text("%.0f");
    };
    std::printf("%-44s %s lines/s\n", "", "first / median (min-max)");
    std::printf("%-44s %s\n", "floor: one sequential read of its columns", rate(turns[0]).c_str());
    std::printf("%-44s %s\n", "export through the table engine", rate(turns[1]).c_str());
    std::printf("time against the floor: %s (%lld columns read)\n", RatioText(turns[1], turns[0]).c_str(),
                static_cast<long long>(asked.names.size()));
    // A floor that wrote anything else would be no floor.
    const auto bytesOf = [](const QString& path) {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    std::printf("the floor's file and the export's: %s\n",
                bytesOf(DataRootFolder + QStringLiteral("baseline.csv")) ==
                        bytesOf(DataRootFolder + QStringLiteral("out.csv"))
                    ? "the same bytes"
                    : "DIFFERENT");
    // Without the prefix cache: every number asks the library.
    context.Hyphenate = AdrsHyphenateFunc();
    Run("export, no hyphenation cache", layout, context, rows, row,
        DataRootFolder + QStringLiteral("uncached.csv"));
    // How much of it is the hyphenation library.
    context.Options.EditHyphen = false;
    Run("export, hyphen editing off", layout, context, rows, row,
        DataRootFolder + QStringLiteral("plain.csv"));
    dm.CloseAdrs();
    FreeHyphenLibrary();
    return 0;
}
