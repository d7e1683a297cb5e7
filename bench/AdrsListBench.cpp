// Address list engine on 100,000 generated Adrs.DB rows: reloads, narrowing, duplicate view, row texts and
// a save followed by a reload (milliseconds: first run, median and spread). The reload and the duplicate view
// a user meets first, on a book just opened, are judged on that first run.
#include "addressbook/AdrsListEngine.h"
#include "core/AppSub.h"
#include "core/Dlhyp.h"
#include "core/TableDefs.h"
#include "platform/TableEngine.h"

#include "BenchTurns.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <cstdio>
#include <functional>
#include <memory>
#include <random>

namespace {

// Writes one generated book to disc and then times the address list engine on it in two parts. The
// first part opens the book five times, each with a new table object and a new engine, and judges
// the slowest opening. The second part keeps one engine on the reopened table and leads it through
// sort orders, a narrowing, duplicate views, row texts and edits, each timed through Report. View
// state, columns and administrator flags stay on that engine from one measurement to the next, so
// moving a section changes what the later ones measure.
constexpr int kRows = 100000;

// Synthetic contents: kana readings, kanji names and addresses, numbers, groups, notes.
struct Generator
{
    // The fixed seed repeats the same draws on every run. All values come from this one sequence,
    // so an added or removed draw changes every value after it.
    std::mt19937 rng{20261210};
    int number(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); }
    // N is deduced from the array. The bounds of number() are inclusive, hence N - 1 as the
    // highest index.
    template <size_t N> QString pick(const char16_t* const (&list)[N])
    {
        return QString::fromUtf16(list[size_t(number(0, int(N) - 1))]);
    }
    // Returns text and not a number because leading zeros count.
    QByteArray digits(int n)
    {
        QByteArray s;
        for (int i = 0; i < n; ++i)
            s += char('0' + number(0, 9));
        return s;
    }
};

void AddRows(Table& table)
{
    // The kana and kanji lists run in parallel: one index must give the same name in both. The
    // draws below use the literal ranges 0 to 9 and 0 to 5, so they have to change with the
    // lengths of the lists.
    static const char16_t* const surnamesKana[] = {u"ｻﾄｳ", u"ｽｽﾞｷ", u"ﾀｶﾊｼ", u"ﾀﾅｶ",   u"ﾜﾀﾅﾍﾞ",
                                                   u"ｲﾄｳ", u"ﾔﾏﾓﾄ", u"ﾅｶﾑﾗ", u"ｺﾊﾞﾔｼ", u"ｶﾄｳ"};
    static const char16_t* const surnames[] = {u"佐藤", u"鈴木", u"高橋", u"田中", u"渡辺",
                                               u"伊藤", u"山本", u"中村", u"小林", u"加藤"};
    static const char16_t* const givenKana[] = {u"ﾀﾛｳ", u"ﾊﾅｺ", u"ｹﾝｼﾞ", u"ﾕｲ", u"ｼｮｳﾀ", u"ﾐｻｷ"};
    static const char16_t* const given[] = {u"太郎", u"花子", u"健二", u"結衣", u"翔太", u"美咲"};
    static const char16_t* const prefs[] = {u"東京都", u"大阪府", u"神奈川県",
                                            u"愛知県", u"福岡県", u"北海道"};
    static const char16_t* const cities[] = {u"千代田区", u"横浜市中区", u"名古屋市中村区", u"福岡市博多区",
                                             u"札幌市中央区"};
    static const char16_t* const towns[] = {u"本町", u"栄", u"中央", u"錦", u"南町", u"桜ケ丘"};
    static const char16_t* const corps[] = {u"株式会社山田商事", u"有限会社ソフト工房", u"合同会社表計算",
                                            u"株式会社日本ＡＢＣ"};
    static const char16_t* const notes[] = {u"年賀状送付先", u"取引先（重要）", u"展示会で名刺交換",
                                            u"紹介者あり"};
    Generator g;
    QList<QByteArray> recentTels;
    table.startTransaction();
    for (int i = 0; i < kRows; ++i) {
        table.append();
        // An empty value is not written, which leaves the field as append() made it.
        auto set = [&](const char* name, const QByteArray& v) {
            if (!v.isEmpty())
                table.fieldByName(QLatin1String(name)).setAnsi(v);
        };
        const int s = g.number(0, 9);
        const int n = g.number(0, 5);
        set("NameKana", ToAnsi(QString::fromUtf16(surnamesKana[s]) + QLatin1Char(' ') +
                               QString::fromUtf16(givenKana[n])));
        set("NameKanji",
            ToAnsi(QString::fromUtf16(surnames[s]) + QChar(0x3000) + QString::fromUtf16(given[n])));
        // 5 % repeat a number registered shortly before.
        QByteArray tel = "0" + g.digits(9);
        // Draws 0 to 4 out of 0 to 99 give the 5 %. The first row has nothing to repeat, so the
        // list is tested before an element is picked.
        if (!recentTels.isEmpty() && g.number(0, 99) < 5)
            tel = recentTels[g.number(0, int(recentTels.size()) - 1)];
        // Repeated numbers enter the list again, so one number can occur more than twice. The list
        // keeps the last 500, which holds duplicates near each other in registration order.
        recentTels.append(tel);
        if (recentTels.size() > 500)
            recentTels.removeFirst();
        set("Tel", tel);
        set("Pos", g.digits(7));
        set("Tdfkn", ToAnsi(g.pick(prefs)));
        set("Adrs1", ToAnsi(g.pick(cities)));
        set("Adrs2", ToAnsi(g.pick(towns)) + QByteArray::number(g.number(1, 9)) + "-" +
                         QByteArray::number(g.number(1, 30)));
        set("CorpKanji", ToAnsi(g.pick(corps)));
        // Every third row gets a note, with line breaks inside the text.
        if (i % 3 == 0)
            set("Note", ToAnsi(g.pick(notes) + QStringLiteral("\r\n%1回訪問\r\n").arg(g.number(1, 20))));
        // Every tenth row gets a number, stored encrypted; the other rows have none.
        if (i % 10 == 0)
            set("MyNumber", EncryptFieldText(g.digits(12), FieldCipherKey));
        table.fieldByName(QStringLiteral("Group")).setInteger(g.number(0, 10));
        table.fieldByName(QStringLiteral("AddDateTime"))
            .setDateTime(QDateTime(QDate(2024, 1, 1), QTime(9, 0)));
        table.post();
    }
    table.commit();
}

// Later runs of the same work: the first of them, the median and the spread of three.
void Report(const char* what, const std::function<void()>& run, const std::function<int()>& shown,
            double targetMs)
{
    // The setting up is done by the caller before Report, so only the refresh or the texts are
    // timed.
    TurnFigures f;
    for (int i = 0; i < 3; ++i)
        f.runs.push_back(TimeMs(run));
    // Only the first of the three runs is held against the target. The row figure is fetched after
    // the runs and shows the state the last one left.
    std::printf("%-58s %24s %8d   %s\n", what, f.Text().c_str(), shown(),
                f.First() <= targetMs ? "ok" : "OVER TARGET");
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QString programDir = QStringLiteral(TOVAREL_PROGRAM_DIR);
    // The result 0 means loaded. Without the library the benchmark goes on and only says so in its
    // output.
    const bool hyphen = LoadHyphenLibrary(programDir, programDir + QStringLiteral("Dic/")) == 0;

    QTemporaryDir dir;
    Table::createTable(dir.filePath(QStringLiteral("Adrs.DB")), AdrsTableDef(), TablePassword);
    // The book is created with a password, so the session is given it before the first open.
    TableSession::global().addPassword(TablePassword);
    Table table;
    table.setDatabaseName(dir.path());
    table.setTableName(QStringLiteral("Adrs.DB"));
    table.open();
    QElapsedTimer build;
    build.start();
    AddRows(table);
    std::printf("generated %d rows in %.1f s (hyphenation %s)\n\n", kRows, double(build.elapsed()) / 1000,
                hyphen ? "loaded" : "not loaded");
    // Closed so that the openings below do not share the book with the connection that wrote it.
    table.close();

    // What a user meets on opening the book: a new connection and a new list, then the first reload and the
    // first duplicate view. Five openings; the page cache of the system is warm for all of them alike.
    constexpr double FirstReloadTarget = 100, FirstDuplicateTarget = 300;
    TurnFigures opening, firstReload, firstDuplicate, secondReload;
    int opened = 0;
    for (int turn = 0; turn < 5; ++turn) {
        // A new table object for each turn, so nothing it has read carries over from the turn
        // before.
        Table book;
        book.setDatabaseName(dir.path());
        book.setTableName(QStringLiteral("Adrs.DB"));
        std::unique_ptr<TAdrsListEngine> fresh;
        opening.runs.push_back(TimeMs([&] { book.open(); }));
        // Making the engine and setting its view count towards the first reload, as they do for a
        // user who opens the book.
        firstReload.runs.push_back(TimeMs([&] {
            fresh = std::make_unique<TAdrsListEngine>(book);
            fresh->SetViewState(0, 0, true);
            fresh->RefreshList(true, true, false);
            opened = fresh->GetRecordCount();
        }));
        // The same call on an unchanged list; the difference from the first reload is what the
        // opening alone costs.
        secondReload.runs.push_back(TimeMs([&] { fresh->RefreshList(true, true, false); }));
        fresh->SetDuplicateItems(2, 4);
        firstDuplicate.runs.push_back(TimeMs([&] { fresh->RefreshList(true, true, false); }));
        // The engine goes before the table it was built on is closed.
        fresh.reset();
        book.close();
    }
    std::printf("%-58s %24s %8s\n", "on opening the book (5 openings)", "first / median (min-max)", "rows");
    std::printf("%-58s %24s\n", "open the table", opening.Text().c_str());
    // Max() and not the median is judged: one opening over the target is enough to fail.
    std::printf("%-58s %24s %8d   %s\n", "first reload, registration order", firstReload.Text().c_str(),
                opened, firstReload.Max() <= FirstReloadTarget ? "ok" : "OVER TARGET");
    std::printf("%-58s %24s %8d\n", "  its next reload", secondReload.Text().c_str(), opened);
    std::printf("%-58s %24s %8s   %s\n\n", "first duplicate view after opening, address + name",
                firstDuplicate.Text().c_str(), "",
                firstDuplicate.Max() <= FirstDuplicateTarget ? "ok" : "OVER TARGET");

    table.open();
    std::printf("%-58s %24s %8s\n", "operation, later runs", "first / median (min-max)", "rows");

    TAdrsListEngine engine(table);
    const auto count = [&] { return engine.GetRecordCount(); };
    const auto forty = [] { return 40; };
    HyphenatePhoneText("0312345678"); // the library reads its tables once per run
    engine.CellContext().GroupNames = {QStringLiteral("家族"), QStringLiteral("友人")};

    // As the labels below show, the arguments choose the group view, the sort column and ascending
    // order: (0, 7, false) is every group by NameKana descending, and (3, 5, true) is group 2 by
    // CorpKana ascending.
    engine.SetViewState(0, 0, true);
    Report(
        "reload, registration order", [&] { engine.RefreshList(true, true, false); }, count, 500);

    engine.SetViewState(0, 7, false);
    Report(
        "reload, NameKana descending", [&] { engine.RefreshList(true, true, false); }, count, 500);

    engine.SetViewState(3, 5, true);
    Report(
        "reload, group 2, CorpKana ascending", [&] { engine.RefreshList(true, true, false); }, count, 500);

    TNarrowDownCondition cond;
    auto item = [](int row, const AnsiString& text, int condition) {
        TNarrowDownItem it;
        it.item = row;
        it.text = text;
        it.condition = condition;
        return it;
    };
    // The three items must all hold. Only every 30th row, 3,334 in all, has both a note and a
    // MyNumber; a quarter of those notes, a tenth of the telephone numbers and some 72 % of the
    // MyNumbers fit, which leaves about 60 rows.
    cond.items = {item(32, ToAnsi(QStringLiteral("取引先")), TNarrowDownItem::Contains),
                  item(1, "03", TNarrowDownItem::BeginsWith), item(10, "1", TNarrowDownItem::Contains)};
    engine.SetViewState(0, 0, true);
    engine.SetNarrowCondition(cond);
    // The condition on MyNumber is measured in administrator mode. Both flags stay set for the
    // rest of the run.
    engine.CellContext().AdminPasswordSet = true;
    engine.CellContext().AdminMode = true;
    Report(
        "reload, AND of note / telephone / MyNumber (administrator)",
        [&] { engine.RefreshList(true, true, false); }, count, 500);
    // Without this the narrowing would stay in force and shrink the lists of the later
    // measurements.
    engine.SetNarrowCondition({});

    engine.SetDuplicateItems(2, 4);
    Report(
        "duplicate view, address + name", [&] { engine.RefreshList(true, true, false); }, count, 1000);
    engine.SetDuplicateItems(1, 0);
    Report(
        "duplicate view, telephone", [&] { engine.RefreshList(true, true, false); }, count, 1000);
    // Ends the duplicate view. The text measurements below use positions up to 70039, which only
    // the full list is sure to have.
    engine.SetDuplicateItems(0, 0);

    engine.SetViewState(0, 7, true);
    engine.RefreshList(true, true, false);
    // Makes the work for 40 rows from a given position. The position is captured by value because
    // the returned function is called after this one has ended; dropping the texts first makes
    // each of the three runs build them anew.
    auto texts = [&](int from) {
        return [&engine, from] {
            engine.RefreshList(false, false, false); // drops the texts
            for (int i = from; i < from + 40; ++i)
                engine.RowTexts(i);
        };
    };
    Report("texts of 40 rows, default columns", texts(50000), forty, 20);
    // Columns are changed in a copy and take effect through SetColumns. They all stay shown from
    // here on, also for the reloads below.
    TAddressColumns all = engine.Columns();
    for (TAddressColumnRec& c : all)
        c.shown = true;
    engine.SetColumns(all);
    engine.RefreshList(true, false, false);
    Report("texts of 40 rows, all 52 columns", texts(60000), forty, 20);

    engine.SetViewState(0, 0, true);
    engine.RefreshList(true, true, false);
    Report("texts of 40 rows in registration order, all columns", texts(70000), forty, 20);
    // Repeats an earlier reload now that row texts have been built, so the two figures can be
    // compared.
    engine.SetViewState(3, 5, true);
    Report(
        "reload, group 2, CorpKana ascending, after the texts",
        [&] { engine.RefreshList(true, true, false); }, count, 500);
    engine.SetViewState(0, 7, true);
    engine.RefreshList(true, true, false);
    Report(
        "reload, NameKana ascending, after the texts", [&] { engine.RefreshList(true, true, false); }, count,
        500);

    // Holds the position of the saved row after the last run; Report prints it in the column that
    // elsewhere shows a row count.
    int found = -1;
    int step = 0;
    Report(
        "save one row + reload + IndexOfRecNo",
        [&] {
            // Each run edits another row and writes another name: the first takes position 1000
            // and, as step has then grown to 1, writes ｱｱｱ1; the second takes position 1001 and
            // writes ｱｱｱ2. The list is sorted by NameKana, so the save touches the sort key.
            const qint32 recNo = engine.GetRecNo(1000 + step++);
            TAdrsTableRow& row = engine.AdrsRow();
            // The edit goes to the table's current record, so the row has to be found first.
            row.FindRecNo(recNo);
            table.edit();
            table.fieldByName(QStringLiteral("NameKana")).setAnsi(ToAnsi(QStringLiteral("ｱｱｱ%1").arg(step)));
            table.post();
            engine.RefreshList(false, true, true);
            // Looked up by record number, because the new name may have moved the row to another
            // position.
            found = engine.IndexOfRecNo(recNo);
        },
        [&] { return found; }, 500);

    table.close();
    if (hyphen)
        FreeHyphenLibrary();
    return 0;
}
