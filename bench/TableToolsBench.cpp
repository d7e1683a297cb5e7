// The prefix and the address conversion, pack and index repair over 100,000 generated address rows, a third
// of them with a number or an address to change; each conversion against plain SQLite applying the same
// changes with UPDATEs in one transaction (figures printed side by side; the prefix conversion in turns).
#include "core/MainSettings.h"
#include "core/TableDefs.h"
#include "maintenance/CnvAdPos.h"
#include "maintenance/CnvKykbn.h"
#include "maintenance/Dladcvor.h"
#include "maintenance/Dlzpcvor.h"
#include "maintenance/TableTools.h"
#include "search/PosDicClass.h"
#include "platform/TableEngine.h"

#include "BenchTurns.h"
#include "PlainSqlite.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <cstdio>
#include <random>

namespace {

// The exit code of main depends on this count: it expects kRows / 3 + 1 converted addresses, which
// is right only while kRows isn't a multiple of 3.
constexpr int kRows = 100000;

// The ratio is engine time over plain time, so 2.00x means the engine took twice as long. A plain
// time of 0 marks work without a counterpart and prints dashes.
void report(const char* what, double engine, double plain)
{
    if (plain > 0)
        std::printf("%-44s %11.2f %11.2f %7.2fx\n", what, engine, plain, engine / plain);
    else
        std::printf("%-44s %11.2f %11s %8s\n", what, engine, "-", "-");
}

// Fills a new table file: names and numbers, every third number an old 06 one; the others (03 and a digit
// other than 0) stay.
void fill(const QString& path, const QString& password)
{
    Table::createTable(path, AdrsTableDef(), password);
    Table table;
    table.setTableName(path);
    table.open();
    // Seeded anew on each call, so the engine's file and the plain one get the same numbers.
    std::mt19937 rng(20261211);
    const auto digits = [&](int n) {
        QString s;
        for (int i = 0; i < n; ++i)
            s += QChar(u'0' + int(rng() % 10));
        return s;
    };
    table.startTransaction();
    for (int i = 0; i < kRows; ++i) {
        table.append();
        table.fieldByName(QStringLiteral("NameKanji")).setString(QStringLiteral("山田%1").arg(i));
        // Row 0 gets 06 and seven digits, nine characters in all; rows 1 and 2 get 03, a digit
        // from 1 to 9 and seven more, ten in all.
        table.fieldByName(QStringLiteral("Tel"))
            .setString(i % 3 == 0 ? QStringLiteral("06") + digits(7)
                                  : QStringLiteral("03") + QChar(u'1' + int(rng() % 9)) + digits(7));
        // Always of the kind that stays, so Tel alone decides whether a row changes. The two
        // Portable fields are left unset.
        table.fieldByName(QStringLiteral("Fax"))
            .setString(QStringLiteral("03") + QChar(u'1' + int(rng() % 9)) + digits(7));
        table.post();
    }
    table.commit();
}

// The same changes through plain statements: read all numbers, UPDATE the changed rows in one transaction.
int plainConvert(const QString& path, const QDateTime& now)
{
    sqlite3* db = nullptr;
    check(sqlite3_open(QFile::encodeName(path).constData(), &db), db);
    // Registered before the UPDATE, which has to keep up the indexes that sort by this collation.
    sqlite3_create_collation(db, "CP932NOCASE", SQLITE_UTF8, nullptr, collate);
    check(sqlite3_exec(db, "PRAGMA synchronous=FULL; BEGIN", nullptr, nullptr, nullptr), db);
    sqlite3_stmt* read = nullptr;
    sqlite3_stmt* update = nullptr;
    check(
        sqlite3_prepare_v2(db, "SELECT rowid, Tel, Fax, Portable1, Portable2 FROM Adrs", -1, &read, nullptr),
        db);
    check(sqlite3_prepare_v2(
              db,
              "UPDATE Adrs SET Tel = ?1, Fax = ?2, Portable1 = ?3, Portable2 = ?4, UpdDateTime = ?5 "
              "WHERE rowid = ?6",
              -1, &update, nullptr),
          db);
    int changed = 0;
    // The SELECT stays open while the UPDATE changes the row it stands on. The UPDATE finds that
    // row by its rowid, which it leaves as it is.
    while (sqlite3_step(read) == SQLITE_ROW) {
        bool any = false;
        // Column 0 is the rowid, so column c of the SELECT is also parameter c of the UPDATE; the
        // two statements must list the four fields in the same order.
        for (int c = 1; c <= 4; ++c) {
            const QByteArray bytes(static_cast<const char*>(sqlite3_column_blob(read, c)),
                                   sqlite3_column_bytes(read, c));
            const auto value = ConvertPhoneNumber(ToWide(bytes), now.date());
            // No value means the number needs no change. The old bytes are then bound again,
            // because the UPDATE writes all four fields even if only one has changed.
            const QByteArray out = value ? ToAnsi(*value) : bytes;
            any = any || value.has_value();
            // An empty field is written as NULL, not as an empty blob.
            if (out.isEmpty())
                sqlite3_bind_null(update, c);
            else
                sqlite3_bind_blob(update, c, out.constData(), int(out.size()), SQLITE_TRANSIENT);
        }
        // The bindings just made do no harm: the statement hasn't been stepped, and the next row
        // binds all of them again.
        if (!any)
            continue;
        sqlite3_bind_int64(update, 5, now.toMSecsSinceEpoch());
        sqlite3_bind_int64(update, 6, sqlite3_column_int64(read, 0));
        check(sqlite3_step(update), db);
        sqlite3_reset(update);
        ++changed;
    }
    // Both statements must be finalized before sqlite3_close, which refuses to close while one is
    // left.
    sqlite3_finalize(read);
    sqlite3_finalize(update);
    check(sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr), db);
    sqlite3_close(db);
    return changed;
}

// Addresses of the address conversion: every third one of a former municipality, the others already in
// the form the conversion gives them (so they stay).
const char* const FormerAddresses[][4] = {
    {"埼玉県", "浦和市", "駒場１－２－３", ""},
    {"静岡県", "清水市", "旭町６－８", "清水ビル"},
    {"大阪府", "堺市", "深井沢町３２９０", ""},
};

// Fills a new table with three addresses, each in its former form and in the form ConvertRecord
// makes of it. As it runs the conversion itself, the libraries behind calls have to be loaded
// before. A row in the converted form is expected to come through a second conversion unchanged.
void fillAddresses(const QString& path, const QString& password, const TAdrsPosCalls& calls)
{
    Table::createTable(path, AdrsTableDef(), password);
    Table table;
    table.setTableName(path);
    table.open();
    QList<TAdrsPosFields> former, today;
    for (const auto& a : FormerAddresses) {
        TAdrsPosFields f{ToAnsi(QString::fromUtf8(a[0])),
                         ToAnsi(QString::fromUtf8(a[1])),
                         ToAnsi(QString::fromUtf8(a[2])),
                         ToAnsi(QString::fromUtf8(a[3])),
                         {},
                         {},
                         {}};
        // Stored before ConvertRecord changes f in place; the same variable then gives the
        // converted form. The former one has its last three fields empty.
        former.append(f);
        ConvertRecord(f, calls);
        today.append(f);
    }
    // The order must match that of values below, as the loop pairs the two by position.
    const char* const names[] = {"Tdfkn", "Adrs1", "Adrs2", "Adrs3", "Pos", "JisCode", "AdrsKana"};
    table.startTransaction();
    for (int i = 0; i < kRows; ++i) {
        // The remainder picks the form and the quotient the address: rows 0 to 2 use the first
        // address, row 0 in its former form, and rows 3 to 5 the second. Row 4 has remainder 1 and
        // quotient 1, so it gets the converted form of the second address. Row 9 starts over with
        // the first.
        const TAdrsPosFields& f = (i % 3 == 0 ? former : today)[(i / 3) % 3];
        const AnsiString values[] = {f.Tdfkn, f.Adrs1, f.Adrs2, f.Adrs3, f.Pos, f.JisCode, f.AdrsKana};
        table.append();
        table.fieldByName(QStringLiteral("NameKanji")).setString(QStringLiteral("山田%1").arg(i));
        for (int n = 0; n < 7; ++n)
            table.fieldByName(QLatin1String(names[n])).setAnsi(values[n]);
        table.post();
    }
    table.commit();
}

// The address conversion through plain statements: read the seven fields, UPDATE the changed rows in one
// transaction.
int plainConvertAddresses(const QString& path, const TAdrsPosCalls& calls, const QDateTime& now)
{
    sqlite3* db = nullptr;
    check(sqlite3_open(QFile::encodeName(path).constData(), &db), db);
    sqlite3_create_collation(db, "CP932NOCASE", SQLITE_UTF8, nullptr, collate);
    check(sqlite3_exec(db, "PRAGMA synchronous=FULL; BEGIN", nullptr, nullptr, nullptr), db);
    sqlite3_stmt* read = nullptr;
    sqlite3_stmt* update = nullptr;
    check(sqlite3_prepare_v2(db, "SELECT rowid, Tdfkn, Adrs1, Adrs2, Adrs3, Pos, JisCode, AdrsKana FROM Adrs",
                             -1, &read, nullptr),
          db);
    check(sqlite3_prepare_v2(db,
                             "UPDATE Adrs SET Tdfkn = ?1, Adrs1 = ?2, Adrs2 = ?3, Adrs3 = ?4, Pos = ?5, "
                             "JisCode = ?6, AdrsKana = ?7, UpdDateTime = ?8 WHERE rowid = ?9",
                             -1, &update, nullptr),
          db);
    int changed = 0;
    while (sqlite3_step(read) == SQLITE_ROW) {
        TAdrsPosFields r;
        // Pointers to the members in the order of both statements. Field c is column c + 1 of the
        // SELECT, since the rowid is column 0, and parameter c + 1 of the UPDATE, since parameters
        // count from 1.
        AnsiString* fields[] = {&r.Tdfkn, &r.Adrs1, &r.Adrs2, &r.Adrs3, &r.Pos, &r.JisCode, &r.AdrsKana};
        for (int c = 0; c < 7; ++c)
            *fields[c] = QByteArray(static_cast<const char*>(sqlite3_column_blob(read, c + 1)),
                                    sqlite3_column_bytes(read, c + 1));
        // Converts r in place and answers whether it changed; a row that stays costs no write.
        if (!ConvertRecord(r, calls))
            continue;
        for (int c = 0; c < 7; ++c) {
            if (fields[c]->isEmpty())
                sqlite3_bind_null(update, c + 1);
            else
                sqlite3_bind_blob(update, c + 1, fields[c]->constData(), int(fields[c]->size()),
                                  SQLITE_TRANSIENT);
        }
        sqlite3_bind_int64(update, 8, now.toMSecsSinceEpoch());
        sqlite3_bind_int64(update, 9, sqlite3_column_int64(read, 0));
        check(sqlite3_step(update), db);
        sqlite3_reset(update);
        ++changed;
    }
    sqlite3_finalize(read);
    sqlite3_finalize(update);
    check(sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr), db);
    sqlite3_close(db);
    return changed;
}

} // namespace

// The stages share files: the prefix conversion leaves its last converted copy in enginePath, and
// pack and index repair work on that one. The address conversion has files of its own.
int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    // Known to the session before any table is opened, because none of the opens below passes a
    // password.
    TableSession::global().addPassword(TablePassword);
    const QString enginePath = dir.path() + QStringLiteral("/engine/Adrs.DB");
    const QString plainPath = dir.path() + QStringLiteral("/plain/Adrs.DB");
    QDir().mkpath(QFileInfo(enginePath).path());
    QDir().mkpath(QFileInfo(plainPath).path());
    // The prefix conversion changes the rows, so each turn works on a new copy of the filled files (copied
    // outside the timing, which leaves both copies in the system's page cache alike); five turns, the sides
    // taking turns at going first.
    const QString enginePristine = dir.path() + QStringLiteral("/engine-filled/Adrs.DB");
    const QString plainPristine = dir.path() + QStringLiteral("/plain-filled/Adrs.DB");
    QDir().mkpath(QFileInfo(enginePristine).path());
    QDir().mkpath(QFileInfo(plainPristine).path());
    fill(enginePristine, TablePassword);
    fill(plainPristine, QString());
    const QDateTime now = QDateTime::currentDateTime();
    // The old copy goes first, as QFile::copy doesn't overwrite a file that exists. Nothing may
    // have the target open at that moment; both sides close theirs within each turn.
    const auto fresh = [](const QString& from, const QString& to) {
        QFile::remove(to);
        QFile::copy(from, to);
    };

    std::printf("%d rows of Adrs.DB, a third to change; times in ms\n", kRows);
    std::printf("%-44s %11s %11s %8s\n", "work", "engine", "plain SQL", "ratio");
    QElapsedTimer t;
    Table table;
    table.setTableName(enginePath);
    // Counts the calls of the progress callback, which the exit code compares with the number of
    // rows.
    int steps = 0;
    int converted = 0;
    int plainChanged = 0;
    // Copies outside the timed part, then times open, conversion and close together, as
    // plainConvert also opens and closes its connection within its time. The step count starts
    // from 0 in each turn, so what is left at the end is that of the last turn alone.
    const auto engineSide = [&] {
        fresh(enginePristine, enginePath);
        steps = 0;
        return TimeMs([&] {
            table.open();
            converted = ConvertPhoneFields(table,
                                           {QStringLiteral("Tel"), QStringLiteral("Fax"),
                                            QStringLiteral("Portable1"), QStringLiteral("Portable2")},
                                           QStringLiteral("UpdDateTime"), now, [&] { ++steps; });
            table.close();
        });
    };
    const auto plainSide = [&] {
        fresh(plainPristine, plainPath);
        return TimeMs([&] { plainChanged = plainConvert(plainPath, now); });
    };
    // The sides come back in the order given: prefix[0] holds the engine's figures, prefix[1] the
    // plain ones.
    const std::vector<TurnFigures> prefix = InTurns(5, {engineSide, plainSide});
    report(
        qPrintable(
            QStringLiteral("prefix conversion (%1 / %2 changed), median").arg(converted).arg(plainChanged)),
        prefix[0].Median(), prefix[1].Median());
    std::printf("  %-42s %s\n  %-42s %s\n  %-42s %s\n", "engine: first / median (min-max)",
                prefix[0].Text().c_str(), "plain: first / median (min-max)", prefix[1].Text().c_str(),
                "ratio", RatioText(prefix[0], prefix[1]).c_str());

    // Set while the table is closed, since engineSide closes it at the end of each turn, so that
    // the next open is the exclusive one for pack.
    table.setExclusive(true);
    table.open();
    t.restart();
    table.pack();
    report("pack (exclusive)", ms(t), 0);
    t.restart();
    table.regenerateIndexes();
    // The timer is read only in the report below, so the check is part of the figure, as the label
    // says. An empty result means no problem was found.
    const bool sound = table.integrityCheck().isEmpty();
    report(sound ? "index repair with integrity check" : "index repair: PROBLEMS FOUND", ms(t), 0);
    table.close();

    // The address conversion, the libraries loaded as the dialog loads them.
    ProgramFolder = QStringLiteral(TOVAREL_PROGRAM_DIR);
    if (LoadDladcvor() != ConvLibOk || LoadDlzpcvor() != ConvLibOk)
        return 1;
    // The lambda in calls holds this object by reference, so it must live as long as calls is in
    // use.
    TPosSearch posSearch(ProgramFolder, ProgramFolder + QStringLiteral("Dic/"));
    const TAdrsPosCalls calls =
        LibraryAdrsPosCalls([&](const AnsiString& pos) { return KeepPostalCode(posSearch, pos); });
    const QString engineAdrs = dir.path() + QStringLiteral("/engine2/Adrs.DB");
    const QString plainAdrs = dir.path() + QStringLiteral("/plain2/Adrs.DB");
    QDir().mkpath(QFileInfo(engineAdrs).path());
    QDir().mkpath(QFileInfo(plainAdrs).path());
    // Comes after the loading, because the fill converts the three addresses itself. It isn't
    // timed.
    fillAddresses(engineAdrs, TablePassword, calls);
    fillAddresses(plainAdrs, QString(), calls);
    Table book;
    book.setTableName(engineAdrs);
    book.open();
    int addressSteps = 0;
    t.restart();
    const int addresses = ConvertBookRecords(book, calls, now, [&] { ++addressSteps; });
    const double engineAddresses = ms(t);
    book.close();
    t.restart();
    const int plainAddresses = plainConvertAddresses(plainAdrs, calls, now);
    report(
        qPrintable(QStringLiteral("address conversion (%1 / %2 changed)").arg(addresses).arg(plainAddresses)),
        engineAddresses, ms(t));
    // Only now, after the last use of calls: both fills and both conversions go through the
    // libraries.
    FreeDladcvor();
    FreeDlzpcvor();
    // Succeeds if both conversions reported a step for every row and the engine changed just the
    // rows in the former form. Those are rows 0, 3, 6 up to 99,999, which makes 33,334, or 100,000
    // / 3 + 1 in whole numbers. The plain counts appear only in the printed labels.
    return steps == kRows && addressSteps == kRows && addresses == kRows / 3 + 1 ? 0 : 1;
}
