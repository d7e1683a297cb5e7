// Table engine against plain SQLite statements on 100,000 generated address rows (figures printed side by
// side).
#include "core/TableDefs.h"
#include "platform/TableEngine.h"
#include "BenchTurns.h"
#include "PlainSqlite.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <cstdio>
#include <functional>
#include <random>

namespace {

// Both sides hold this many rows. The searches index up to row 96,903, so a smaller count would
// also need a smaller stride or fewer finds.
constexpr int kRows = 100000;

// Synthetic but realistic contents: kana readings, kanji names and addresses, telephone and postal numbers.
struct Generator
{
    // The fixed seed gives the same rows on each run with the same standard library. Each draw
    // moves the sequence on, so a draw added anywhere changes all the values after it.
    std::mt19937 rng{20261210};
    template <size_t N> const char16_t* pick(const char16_t* const (&list)[N])
    {
        // Both bounds are inclusive, hence N - 1; N is deduced from the array, so a longer list
        // needs no change here.
        return list[std::uniform_int_distribution<size_t>(0, N - 1)(rng)];
    }
    int number(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); }
    QByteArray digits(int n)
    {
        QByteArray s;
        for (int i = 0; i < n; ++i)
            s += char('0' + number(0, 9));
        return s;
    }

    struct Row
    {
        QByteArray nameKana, nameKanji, tel, pos, tdfkn, adrs1, adrs2, adrs3, corpKanji, corpKana, keyword1;
        int group;
    };

    // Draws one address row. The index ranges below are written out by hand and must match the
    // lengths of their arrays: 0 to 9 for ten surnames, 0 to 7 for eight given names, 0 to 3 for
    // four companies.
    Row make()
    {
        static const char16_t* const surnamesKana[] = {u"ｻﾄｳ", u"ｽｽﾞｷ", u"ﾀｶﾊｼ", u"ﾀﾅｶ",   u"ﾜﾀﾅﾍﾞ",
                                                       u"ｲﾄｳ", u"ﾔﾏﾓﾄ", u"ﾅｶﾑﾗ", u"ｺﾊﾞﾔｼ", u"ｶﾄｳ"};
        static const char16_t* const surnames[] = {u"佐藤", u"鈴木", u"高橋", u"田中", u"渡辺",
                                                   u"伊藤", u"山本", u"中村", u"小林", u"加藤"};
        static const char16_t* const givenKana[] = {u"ﾀﾛｳ",  u"ﾊﾅｺ", u"ｹﾝｼﾞ",  u"ﾕｲ",
                                                    u"ｼｮｳﾀ", u"ﾐｻｷ", u"ﾀﾞｲｽｹ", u"ｱｵｲ"};
        static const char16_t* const given[] = {u"太郎", u"花子", u"健二", u"結衣",
                                                u"翔太", u"美咲", u"大輔", u"葵"};
        static const char16_t* const prefs[] = {u"東京都", u"大阪府", u"神奈川県", u"愛知県",
                                                u"福岡県", u"北海道", u"鹿児島県"};
        static const char16_t* const cities[] = {u"千代田区",     u"横浜市中区",   u"名古屋市中村区",
                                                 u"福岡市博多区", u"札幌市中央区", u"鹿児島市"};
        static const char16_t* const towns[] = {u"本町", u"栄", u"中央", u"錦", u"南町", u"桜ケ丘", u"旭町"};
        static const char16_t* const corps[] = {u"株式会社山田商事", u"有限会社ソフト工房", u"合同会社表計算",
                                                u"株式会社日本ＡＢＣ"};
        static const char16_t* const corpsKana[] = {u"ﾔﾏﾀﾞｼｮｳｼﾞ", u"ｿﾌﾄｺｳﾎﾞｳ", u"ﾋｮｳｹｲｻﾝ", u"ﾆﾎﾝABC"};
        Row r;
        // One index serves both the kana and the kanji array, so the reading fits the name: 0
        // gives ｻﾄｳ and 佐藤. Ten surnames by eight given names make only 80 readings, about 1,250
        // rows for each, which is why the plain statements in NameKana order need rowid to break
        // ties.
        const int s = number(0, 9);
        const int g = number(0, 7);
        // The reading has an ASCII space between its parts, the kanji name below an ideographic
        // one (U+3000).
        r.nameKana =
            ToAnsi(QString::fromUtf16(surnamesKana[s]) + QLatin1Char(' ') + QString::fromUtf16(givenKana[g]));
        r.nameKanji = ToAnsi(QString::fromUtf16(surnames[s]) + QChar(0x3000) + QString::fromUtf16(given[g]));
        // Ten digits with a leading zero. Nothing keeps two rows from drawing the same number, so
        // a search on Tel can have several matches and its statement has to say which comes first.
        r.tel = "0" + digits(9);
        r.pos = digits(7);
        r.tdfkn = ToAnsi(QString::fromUtf16(pick(prefs)));
        r.adrs1 = ToAnsi(QString::fromUtf16(pick(cities)));
        r.adrs2 = ToAnsi(QString::fromUtf16(pick(towns))) + QByteArray::number(number(1, 9)) + "-" +
                  QByteArray::number(number(1, 30)) + "-" + QByteArray::number(number(1, 20));
        // Empty for three rows in four, as only a draw of 0 gives text. The floor is drawn only in
        // that case, so rows use up different numbers of draws.
        r.adrs3 = number(0, 3) ? QByteArray() : ToAnsi(QStringLiteral("第２ビル%1階").arg(number(1, 12)));
        const int c = number(0, 3);
        r.corpKanji = ToAnsi(QString::fromUtf16(corps[c]));
        r.corpKana = ToAnsi(QString::fromUtf16(corpsKana[c]));
        // Two spellings that differ only in case, which the case-insensitive order treats as
        // equal.
        r.keyword1 = number(0, 1) ? QByteArray("VIP") : QByteArray("vip");
        r.group = number(0, 10);
        return r;
    }
};

// Prints one line of the table. The ratio is engine time over plain time: 30 ms against 20 ms
// shows 1.50x, and a figure below 1 means that the engine was faster. A plain time of 0 stands for
// no counterpart and prints dashes, which also avoids the division by zero.
void report(const char* what, double engine, double plain)
{
    if (plain > 0)
        std::printf("%-52s %11.2f %11.2f %7.2fx\n", what, engine, plain, engine / plain);
    else // no plain counterpart
        std::printf("%-52s %11.2f %11s %8s\n", what, engine, "-", "-");
}

// Medians of five turns, each side's first run and spread below.
void reportTurns(const char* what, const TurnFigures& engine, const TurnFigures& plain)
{
    report(what, engine.Median(), plain.Median());
    std::printf("  %-50s %s\n  %-50s %s\n  %-50s %s\n", "engine: first / median (min-max)",
                engine.Text("%.2f").c_str(), "plain: first / median (min-max)", plain.Text("%.2f").c_str(),
                "ratio", RatioText(engine, plain).c_str());
}

sqlite3* openPlain(const QString& path)
{
    sqlite3* db = nullptr;
    check(sqlite3_open(QFile::encodeName(path).constData(), &db), db);
    sqlite3_create_collation(db, "CP932NOCASE", SQLITE_UTF8, nullptr, collate);
    // A negative cache_size counts KiB rather than pages, so this is 32 MiB whatever the page
    // size.
    check(sqlite3_exec(db, "PRAGMA synchronous=FULL; PRAGMA cache_size=-32768", nullptr, nullptr, nullptr),
          db);
    return db;
}

// Binds text as the raw bytes of a blob, and an empty value as NULL. SQLITE_TRANSIENT makes SQLite
// copy the bytes during the call; callers pass temporaries such as prefix(i), which are gone
// before the statement is stepped.
void bindBytes(sqlite3_stmt* st, int i, const QByteArray& v)
{
    if (v.isEmpty())
        sqlite3_bind_null(st, i);
    else
        sqlite3_bind_blob(st, i, v.constData(), int(v.size()), SQLITE_TRANSIENT);
}

// Times one walk, including the preparation of its statement. The SQL must select an integer first
// and bytes second. Both are read and summed for each row, so that the walk does the work of
// fetching them, as engineWalk does.
double plainWalk(sqlite3* db, const char* sql)
{
    QElapsedTimer t;
    t.start();
    sqlite3_stmt* st = nullptr;
    check(sqlite3_prepare_v2(db, sql, -1, &st, nullptr), db);
    qint64 sum = 0;
    while (sqlite3_step(st) == SQLITE_ROW) {
        sum += sqlite3_column_int64(st, 0);
        sum += QByteArray(static_cast<const char*>(sqlite3_column_blob(st, 1)), sqlite3_column_bytes(st, 1))
                   .size();
    }
    sqlite3_finalize(st);
    if (sum == 0)
        std::puts("(empty walk)");
    return ms(t);
}

// Times one walk over the table in its current index order. It starts from first() or last(), so
// the position left by an earlier walk or search doesn't matter.
double engineWalk(Table& t, bool forward)
{
    QElapsedTimer timer;
    timer.start();
    // The fields are looked up once before the loop; the handles then read whichever record the
    // cursor stands on.
    const TableField recNo = t.fieldByName(QStringLiteral("RecNo"));
    const TableField kana = t.fieldByName(QStringLiteral("NameKana"));
    qint64 sum = 0;
    if (forward)
        for (t.first(); !t.eof(); t.next())
            sum += recNo.asInteger() + kana.asAnsi().size();
    else
        for (t.last(); !t.bof(); t.prior())
            sum += recNo.asInteger() + kana.asAnsi().size();
    if (sum == 0)
        std::puts("(empty walk)");
    return ms(timer);
}

} // namespace

// Runs the stages in an order that matters: the fill makes the two files, the walks and searches
// only read them, and the single appends come last because they add rows that would change the
// earlier figures.
int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // Declared before the tables, so it is destroyed after them and removes the files once they
    // are closed.
    QTemporaryDir dir;
    // Each side has its own folder because both files bear the name Adrs.DB.
    const QString engineDir = dir.path() + QStringLiteral("/engine/");
    const QString plainDir = dir.path() + QStringLiteral("/plain/");
    QDir().mkpath(engineDir);
    QDir().mkpath(plainDir);
    // The tables opened below are given no password themselves, though the engine's file is
    // created with one; the session has to know it before the first open.
    TableSession::global().addPassword(TablePassword);

    Generator gen;
    std::vector<Generator::Row> rows;
    rows.reserve(kRows);
    // All rows are made before any timer starts, and both fills write these same rows.
    for (int i = 0; i < kRows; ++i)
        rows.push_back(gen.make());

    std::printf("%d rows of Adrs.DB (85 fields, 22 indexes); times in ms\n", kRows);
    std::printf("%-52s %11s %11s %8s\n", "work", "engine", "plain SQL", "ratio");

    // Create and fill: both files have the same schema; the plain side writes with one prepared INSERT.
    QElapsedTimer t;
    // The time runs from creating the file to closing the table, so it includes the schema, the
    // index upkeep and the commit.
    t.start();
    Table::createTable(engineDir + QStringLiteral("Adrs.DB"), AdrsTableDef(), TablePassword);
    Table table;
    table.setDatabaseName(engineDir);
    table.setTableName(QStringLiteral("Adrs.DB"));
    table.open();
    // Positions are looked up once here, so that the loop of 100,000 rows has no search by name.
    const int fGroup = table.fieldIndex(QStringLiteral("Group"));
    const int fNameKana = table.fieldIndex(QStringLiteral("NameKana"));
    const int fNameKanji = table.fieldIndex(QStringLiteral("NameKanji"));
    const int fTel = table.fieldIndex(QStringLiteral("Tel"));
    const int fPos = table.fieldIndex(QStringLiteral("Pos"));
    const int fTdfkn = table.fieldIndex(QStringLiteral("Tdfkn"));
    const int fAdrs1 = table.fieldIndex(QStringLiteral("Adrs1"));
    const int fAdrs2 = table.fieldIndex(QStringLiteral("Adrs2"));
    const int fAdrs3 = table.fieldIndex(QStringLiteral("Adrs3"));
    const int fCorpKanji = table.fieldIndex(QStringLiteral("CorpKanji"));
    const int fCorpKana = table.fieldIndex(QStringLiteral("CorpKana"));
    const int fKeyword1 = table.fieldIndex(QStringLiteral("Keyword1"));
    const int fAdd = table.fieldIndex(QStringLiteral("AddDateTime"));
    // One time stamp for all rows of both sides.
    const QDateTime now = QDateTime::currentDateTime();
    // A single transaction spans the whole fill; without it each post would commit on its own, as
    // in the append stage at the end.
    table.startTransaction();
    for (const Generator::Row& r : rows) {
        table.append();
        table.field(fGroup).setInteger(r.group);
        table.field(fNameKana).setAnsi(r.nameKana);
        table.field(fNameKanji).setAnsi(r.nameKanji);
        table.field(fTel).setAnsi(r.tel);
        table.field(fPos).setAnsi(r.pos);
        table.field(fTdfkn).setAnsi(r.tdfkn);
        table.field(fAdrs1).setAnsi(r.adrs1);
        table.field(fAdrs2).setAnsi(r.adrs2);
        table.field(fAdrs3).setAnsi(r.adrs3);
        table.field(fCorpKanji).setAnsi(r.corpKanji);
        table.field(fCorpKana).setAnsi(r.corpKana);
        table.field(fKeyword1).setAnsi(r.keyword1);
        table.field(fAdd).setDateTime(now);
        table.post();
    }
    table.commit();
    table.close();
    const double engineFill = ms(t);

    t.restart();
    // Created without a password, since plain SQLite has to read the file. Creating it counts in
    // the plain time as it does in the engine's.
    Table::createTable(plainDir + QStringLiteral("Adrs.DB"), AdrsTableDef());
    sqlite3* db = openPlain(plainDir + QStringLiteral("Adrs.DB"));
    sqlite3_stmt* ins = nullptr;
    // "Group" is quoted because it is an SQL keyword. The parameters follow the order of the
    // column list, which the numbers of the bind calls below repeat by hand.
    check(sqlite3_prepare_v2(
              db,
              "INSERT INTO Adrs (\"Group\", NameKana, NameKanji, Tel, Pos, Tdfkn, Adrs1, Adrs2, Adrs3, "
              "CorpKanji, CorpKana, Keyword1, AddDateTime) VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?)",
              -1, &ins, nullptr),
          db);
    check(sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr), db);
    for (const Generator::Row& r : rows) {
        sqlite3_bind_int64(ins, 1, r.group);
        bindBytes(ins, 2, r.nameKana);
        bindBytes(ins, 3, r.nameKanji);
        bindBytes(ins, 4, r.tel);
        bindBytes(ins, 5, r.pos);
        bindBytes(ins, 6, r.tdfkn);
        bindBytes(ins, 7, r.adrs1);
        bindBytes(ins, 8, r.adrs2);
        bindBytes(ins, 9, r.adrs3);
        bindBytes(ins, 10, r.corpKanji);
        bindBytes(ins, 11, r.corpKana);
        bindBytes(ins, 12, r.keyword1);
        sqlite3_bind_int64(ins, 13, now.toMSecsSinceEpoch());
        check(sqlite3_step(ins), db);
        // A statement that has been stepped takes no new bindings until it is reset. The old
        // values outlast the reset, but each of the 13 is bound again for the next row.
        sqlite3_reset(ins);
    }
    check(sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr), db);
    sqlite3_finalize(ins);
    report("create and fill 100,000 rows (one transaction)", engineFill, ms(t));

    // Open, then walks reading RecNo and NameKana of every row.
    t.restart();
    // Stays open to the end of main: the backward walk, the walks by name, the searches and the
    // appends all use this one.
    Table walker;
    walker.setDatabaseName(engineDir);
    walker.setTableName(QStringLiteral("Adrs.DB"));
    walker.open();
    const double engineOpen = ms(t);
    t.restart();
    sqlite3_stmt* cnt = nullptr;
    // The plain counterpart to reading the primary-key order is to step through all rowids in
    // order, discarding them.
    sqlite3_prepare_v2(db, "SELECT rowid FROM Adrs ORDER BY rowid", -1, &cnt, nullptr);
    while (sqlite3_step(cnt) == SQLITE_ROW) {
    }
    sqlite3_finalize(cnt);
    report("open (engine: reads the primary-key order)", engineOpen, ms(t));

    // Walks reading RecNo and NameKana of every row, in turns: each side on a connection of its own opened
    // for the turn (its first walk meets an empty page cache of that connection), then again on the same
    // connection (warm against warm). The sides take turns at going first.
    TurnFigures coldEngine, coldPlain, warmEngine, warmPlain;
    for (int turn = 0; turn < 5; ++turn) {
        // The table is local to the lambda, so each turn opens a new connection. The first walk
        // goes to the cold figures and the second, on the same connection, to the warm ones; the
        // two lines can't be swapped.
        const auto engineSide = [&] {
            Table own;
            own.setDatabaseName(engineDir);
            own.setTableName(QStringLiteral("Adrs.DB"));
            own.open();
            coldEngine.runs.push_back(engineWalk(own, true));
            warmEngine.runs.push_back(engineWalk(own, true));
        };
        const auto plainSide = [&] {
            sqlite3* own = openPlain(plainDir + QStringLiteral("Adrs.DB"));
            coldPlain.runs.push_back(plainWalk(own, "SELECT RecNo, NameKana FROM Adrs ORDER BY rowid"));
            warmPlain.runs.push_back(plainWalk(own, "SELECT RecNo, NameKana FROM Adrs ORDER BY rowid"));
            sqlite3_close(own);
        };
        // Turns 0, 2 and 4 start with the engine, turns 1 and 3 with plain SQLite.
        if (turn % 2) {
            plainSide();
            engineSide();
        } else {
            engineSide();
            plainSide();
        }
    }
    reportTurns("walk primary key, forward, new connections", coldEngine, coldPlain);
    reportTurns("walk primary key, forward, warm connections", warmEngine, warmPlain);
    // The result is dropped: this walk only warms the walker's connection before the backward walk
    // is timed.
    engineWalk(walker, true);
    report("walk primary key, backward", engineWalk(walker, false),
           plainWalk(db, "SELECT RecNo, NameKana FROM Adrs ORDER BY rowid DESC"));
    t.restart();
    // Timed apart from the walks that follow, so that they show the cost of moving through an
    // order already read. The 0 passed below marks that plain SQL has no such step.
    walker.setIndexName(QStringLiteral("NameKana"));
    const double engineSetIndex = ms(t);
    report("set index NameKana (engine: reads its order)", engineSetIndex, 0);
    // Blobs compare by their bytes and a collation applies to text only, so the bytes are cast to
    // text to sort in the engine's order. C++ leaves open which of the two walks runs first; each
    // one times itself, so the figures don't mix.
    report(
        "walk NameKana, forward", engineWalk(walker, true),
        plainWalk(
            db,
            "SELECT RecNo, NameKana FROM Adrs ORDER BY CAST(NameKana AS TEXT) COLLATE CP932NOCASE, rowid"));
    report("walk NameKana, backward", engineWalk(walker, false),
           plainWalk(
               db,
               "SELECT RecNo, NameKana FROM Adrs ORDER BY CAST(NameKana AS TEXT) COLLATE CP932NOCASE DESC, "
               "rowid DESC"));

    // Finds and locates of 1,000 keys that exist, in turns with the plain statement that answers the same
    // record: the first match in the order of the cursor.
    constexpr int kFinds = 1000;
    // The stride of 97 spreads the keys over the table: find 0 takes row 0, find 1 row 97, and
    // find 999 row 96,903, still below kRows.
    const auto keyAt = [&](int i) -> const Generator::Row& { return rows[size_t(i * 97)]; };
    // The first bytes of a name reading, and the least text above every text they begin.
    const auto prefix = [&](int i) { return keyAt(i).nameKana.left(5); };
    // Raises the last byte by one: "ｽｽﾞｷ ﾀﾛｳ" has the prefix "ｽｽﾞｷ " ending in a space (0x20), and
    // its end has "!" (0x21) there. This needs a prefix that isn't empty and a last byte below
    // 0xFF, which would wrap to 0; the generated readings meet both.
    const auto prefixEnd = [&](int i) {
        QByteArray p = prefix(i);
        p.back() = char(uchar(p.back()) + 1);
        return p;
    };
    // One search in both forms. The engine function answers whether it found the i-th key, while
    // bind puts the same key into the plain statement, which is prepared once and run for all
    // keys. The initializers below go by position, so the order of the members matters.
    struct Search
    {
        const char* what;
        // The engine's order during the search; an empty name stands for RecNo order. The ORDER BY
        // of the statement has to name the same order, or the two sides would look for different
        // records.
        QString index;
        std::function<bool(int)> engine;
        const char* sql;
        std::function<void(sqlite3_stmt*, int)> bind;
    };
    const QString kTel = QStringLiteral("Tel");
    const QString kNameKana = QStringLiteral("NameKana");
    const std::vector<Search> searches = {
        {"find key on Tel (us per find)", kTel, [&](int i) { return walker.findKey({keyAt(i).tel}); },
         "SELECT rowid FROM Adrs WHERE Tel = ? ORDER BY Tel, rowid LIMIT 1",
         [&](sqlite3_stmt* st, int i) { bindBytes(st, 1, keyAt(i).tel); }},
        {"locate RecNo in RecNo order (us per locate)", QString(),
         [&](int i) { return walker.locate({QStringLiteral("RecNo")}, {i * 97 + 1}); },
         "SELECT rowid FROM Adrs WHERE RecNo = ?",
         [&](sqlite3_stmt* st, int i) { sqlite3_bind_int64(st, 1, i * 97 + 1); }},
        {"locate Tel in RecNo order (us per locate)", QString(),
         [&](int i) { return walker.locate({kTel}, {keyAt(i).tel}); },
         "SELECT rowid FROM Adrs WHERE Tel = ? ORDER BY rowid LIMIT 1",
         [&](sqlite3_stmt* st, int i) { bindBytes(st, 1, keyAt(i).tel); }},
        {"locate Tel in NameKana order (us per locate)", kNameKana,
         [&](int i) { return walker.locate({kTel}, {keyAt(i).tel}); },
         "SELECT rowid FROM Adrs WHERE Tel = ? ORDER BY CAST(NameKana AS TEXT) COLLATE CP932NOCASE, rowid "
         "LIMIT 1",
         [&](sqlite3_stmt* st, int i) { bindBytes(st, 1, keyAt(i).tel); }},
        {"locate NameKana by prefix, any case (us per locate)", kNameKana,
         [&](int i) {
             // The two options ask for the match the label names, by prefix and in any case. Plain
             // SQL says the same with a range in the case-insensitive collation.
             return walker.locate({kNameKana}, {prefix(i)}, {true, true});
         },
         "SELECT rowid FROM Adrs WHERE CAST(NameKana AS TEXT) COLLATE CP932NOCASE >= CAST(?1 AS TEXT) AND "
         "CAST(NameKana AS TEXT) COLLATE CP932NOCASE < CAST(?2 AS TEXT) ORDER BY CAST(NameKana AS TEXT) "
         "COLLATE CP932NOCASE, rowid LIMIT 1",
         [&](sqlite3_stmt* st, int i) {
             // The lower bound is part of the range and the upper one isn't, so just the texts
             // that begin with the prefix fall between them.
             bindBytes(st, 1, prefix(i));
             bindBytes(st, 2, prefixEnd(i));
         }},
    };
    for (const Search& s : searches) {
        // Switching the order and preparing the statement happen before the turns, so neither
        // counts in the time per search.
        walker.setIndexName(s.index);
        sqlite3_stmt* st = nullptr;
        check(sqlite3_prepare_v2(db, s.sql, -1, &st, nullptr), db);
        // Adds up the misses of both sides over all five turns, 10,000 searches in all. Every key
        // is taken from the rows, so a count above 0 shows that a side did not do the work being
        // compared.
        int missed = 0;
        // Each side returns its time per search in microseconds, the total in ms times 1000 over
        // the number of finds: 12 ms for 1,000 finds is 12 us. The engine comes first in the list,
        // so turns[0] is its figures and turns[1] the plain ones.
        const std::vector<TurnFigures> turns =
            InTurns(5, {[&] {
                            return TimeMs([&] {
                                       for (int i = 0; i < kFinds; ++i)
                                           missed += s.engine(i) ? 0 : 1;
                                   }) *
                                   1000.0 / kFinds;
                        },
                        [&] {
                            return TimeMs([&] {
                                       for (int i = 0; i < kFinds; ++i) {
                                           s.bind(st, i);
                                           missed += sqlite3_step(st) == SQLITE_ROW ? 0 : 1;
                                           // After a hit the statement still stands on its row, so
                                           // it must be reset before the next key can be bound.
                                           // The reset is part of the timed work.
                                           sqlite3_reset(st);
                                       }
                                   }) *
                                   1000.0 / kFinds;
                        }});
        sqlite3_finalize(st);
        reportTurns(s.what, turns[0], turns[1]);
        if (missed)
            std::printf("(searches missed: %d)\n", missed);
    }

    // Append + post of one row into the full table, each committed on its own (synchronous=FULL). The two
    // sides take turns, so that both meet the same state of the disc.
    constexpr int kAppends = 50;
    // The last search leaves this same index set; naming it again keeps the append figures from
    // depending on the order of the list of searches.
    walker.setIndexName(QStringLiteral("NameKana"));
    sqlite3_stmt* one = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO Adrs (NameKana, Tel) VALUES (?, ?)", -1, &one, nullptr);
    double engineAppend = 0;
    double plainAppend = 0;
    // Neither side opens a transaction here, so each row is a commit of its own. The values repeat
    // those of the first 50 rows, and the fields that aren't named stay unset on both sides.
    for (int i = 0; i < kAppends; ++i) {
        t.restart();
        walker.append();
        walker.fieldByName(QStringLiteral("NameKana")).setAnsi(rows[size_t(i)].nameKana);
        walker.fieldByName(QStringLiteral("Tel")).setAnsi(rows[size_t(i)].tel);
        walker.post();
        engineAppend += ms(t);
        t.restart();
        bindBytes(one, 1, rows[size_t(i)].nameKana);
        bindBytes(one, 2, rows[size_t(i)].tel);
        check(sqlite3_step(one), db);
        sqlite3_reset(one);
        plainAppend += ms(t);
    }
    sqlite3_finalize(one);
    // These are means over the 50 rows, unlike the medians of the walks and searches, so one slow
    // commit shows in the figure.
    report("append + post one row into the full table (per row)", engineAppend / kAppends,
           plainAppend / kAppends);

    // Every statement on this connection has been finalized by now; sqlite3_close refuses to close
    // while one is left. It has to happen before the temporary folder is removed at the end of
    // main.
    sqlite3_close(db);
    return 0;
}
