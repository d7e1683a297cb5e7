// Address copy: number and customer-code rules, date options, the row limit, failed writes, the summary
// text, the settings and the window.
#include "addressbook/AdrsCopy.h"
#include "addressbook/AdrsListRows.h"
#include "core/AdrsFolderList.h"
#include "core/DBInfo.h"
#include "core/MainSettings.h"
#include "core/TableDefs.h"
#include "platform/IniFile.h"
#include "support/FakeListRows.h"
#include "support/MessageRecorder.h"
#include "support/TestFiles.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QSet>
#include <QTemporaryDir>

namespace {

// Tests the copying of address book rows from the book "Src" to "Dst", first through
// TAddressCopyJob on table files in a temporary folder, then through the controls of the copy
// window. AddSource and AddTargets fill the books, Run copies the shown rows and TargetRows reads
// the result; the last three close the exclusively opened target again for the next step. With
// ADRSCOPY_CRASH_ROOT set, the executable runs CopyAndDie instead of the tests, which is how one
// test starts it. Folder paths and book list are globals, so SetUp sets them again for each test.
void CopyAndDie(const QByteArray& dataRoot);

// Helper mode of this executable: copies every row of the book "Src" under ADRSCOPY_CRASH_ROOT into "Dst"
// and ends the process abruptly while the 750th row is being written.
const int g_crashHelper = [] {
    // Evaluated while the globals are initialized, before main. Without the variable the tests run
    // as usual.
    const QByteArray root = qgetenv("ADRSCOPY_CRASH_ROOT");
    if (root.isEmpty())
        return 0;
    CopyAndDie(root);
    // Reached only when CopyAndDie returned before its 750th post. The parent test expects exit
    // code 0, so 3 tells it that the crash did not take place.
    std::_Exit(3);
}();

using Fields = QList<std::pair<const char*, QVariant>>;

using FakeRows = FakeListRows;

void CopyAndDie(const QByteArray& dataRoot)
{
    // Answers each message with OK, so that no message box can block the child process.
    MsgSeam::SetHandler([](const MsgSeam::Request&) { return int(MsgSeam::IdOk); });
    DataRootFolder = QString::fromLocal8Bit(dataRoot);
    DataFolder = DataRootFolder + QStringLiteral("Data/");
    SetDataSubFolders();
    TDMQuenrid215 dm;
    dm.CreateAdrsTable(QStringLiteral("Src"));
    if (!dm.OpenAdrs() || !dm.OpenAdrsExclusive(QStringLiteral("Dst")))
        return;
    FakeRows rows;
    Table& source = *dm.AdrsTable();
    for (source.first(); !source.eof(); source.next())
        rows.recNos.append(int(source.currentKey()));
    TAddressCopySettings settings;
    settings.DataSelect = 2;
    TAddressCopyJob job(source, *dm.AdrsExclusiveTable(), settings);
    // With batches of 500 the 750th post falls into the second batch: one batch is committed, the
    // other still open.
    job.BatchSize = 500;
    int posts = 0;
    job.BeforePost = [&] {
        // _Exit runs no destructors and no exit handlers, so neither the job nor the tables get a
        // chance to finish or undo the open batch.
        if (++posts == 750)
            std::_Exit(0);
    };
    job.CopyRecords(rows);
}

QByteArray S(const char* utf8)
{
    return ToAnsi(QString::fromUtf8(utf8));
}

// Every field of the current record by name, RecNo left out.
QHash<QString, QVariant> RowValues(Table& table)
{
    QHash<QString, QVariant> values;
    for (int i = 0; i < table.fieldCount(); ++i) {
        const TableField f = table.field(i);
        // The target numbers its rows itself, so RecNo would differ between a row and its copy.
        if (f.name() != QLatin1String("RecNo"))
            values.insert(f.name(), f.value());
    }
    return values;
}

class AdrsCopyTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        DataRootFolder = m_dir.path() + QStringLiteral("/root/");
        DataFolder = DataRootFolder + QStringLiteral("Data/");
        SetDataSubFolders();
        // Makes the folder and an empty table for each book; OpenAdrs and OpenTarget work on these
        // files.
        for (const char* book : {"Src", "Dst", "Other"}) {
            QDir().mkpath(AdrsFolder + QLatin1String(book));
            Table::createTable(AdrsFolder + QLatin1String(book) + QStringLiteral("/Adrs.DB"), AdrsTableDef(),
                               TablePassword);
        }
        m_dm = std::make_unique<TDMQuenrid215>();
        m_dm->CreateAdrsTable(QStringLiteral("Src"));
        ASSERT_TRUE(m_dm->OpenAdrs());
        // The third entry differs from the others by its 1 and its empty name. The window is
        // expected to leave it out of the targets.
        AdrsFolderList = {{QStringLiteral("元の帳"), QStringLiteral("Src"), 0},
                          {QStringLiteral("先の帳"), QStringLiteral("Dst"), 0},
                          {QString(), QStringLiteral("Other"), 1}};
        CurrentAdrsName = QStringLiteral("元の帳");
    }
    void TearDown() override
    {
        // The window goes before the data module whose tables it works with. Deleting null does
        // nothing in tests that opened no window.
        delete AddressCopy.data();
        m_dm.reset();
        AdrsFolderList.clear();
    }

    Table& Source() { return *m_dm->AdrsTable(); }
    // Adds a source row and shows it in the list.
    int AddSource(const Fields& fields)
    {
        const int recNo = AppendRow(Source(), fields);
        // m_rows stands for the list on screen. Rows put in with AppendRow alone are in the table
        // but not shown, and a copy does not visit them.
        m_rows.recNos.append(recNo);
        return recNo;
    }
    Table& OpenTarget()
    {
        // Opens the target exclusively; the caller has to close it with CloseAdrsExclusive.
        EXPECT_TRUE(m_dm->OpenAdrsExclusive(QStringLiteral("Dst")));
        return *m_dm->AdrsExclusiveTable();
    }
    void AddTargets(const QList<Fields>& rows)
    {
        Table& target = OpenTarget();
        for (const Fields& row : rows)
            AppendRow(target, row);
        m_dm->CloseAdrsExclusive();
    }
    static void Clear(Table& table)
    {
        while (!table.isEmpty()) {
            // Goes back to the first row each time, since the deletion moves the current record.
            table.first();
            table.deleteRecord();
        }
    }
    // Both books empty, nothing shown.
    void Reset()
    {
        Clear(Source());
        Clear(OpenTarget());
        m_dm->CloseAdrsExclusive();
        // Drops the selection along with the record numbers.
        m_rows = {};
    }
    // Runs a copy of every shown row into Dst.
    TAddressCopyCounts Run(TAddressCopySettings settings,
                           const std::function<void(TAddressCopyJob&)>& prepare = {})
    {
        // settings is a copy, so forcing the choice to all rows does not reach the caller. Tests
        // of the other choices build their own job.
        settings.DataSelect = 2;
        TAddressCopyJob job(Source(), OpenTarget(), settings);
        // Hooks, batch size and lookup have to be in place before CopyRecords starts.
        if (prepare)
            prepare(job);
        job.CopyRecords(m_rows);
        m_dm->CloseAdrsExclusive();
        return job.Counts();
    }
    // The target's rows in RecNo order.
    QList<QHash<QString, QVariant>> TargetRows()
    {
        Table& target = OpenTarget();
        QList<QHash<QString, QVariant>> rows;
        for (target.first(); !target.eof(); target.next())
            rows.append(RowValues(target));
        m_dm->CloseAdrsExclusive();
        return rows;
    }

    QTemporaryDir m_dir;
    std::unique_ptr<TDMQuenrid215> m_dm;
    FakeRows m_rows;
};

TEST_F(AdrsCopyTest, NumberAndCustomerCodeRules)
{
    struct Case
    {
        const char* name;
        bool tel, fax;
        // bothType 0 needs all compared numbers to match, 1 any of them. sameNum 0 adds a
        // duplicate number as new, 1 skips it. sameCustom 0 overwrites the row with the same
        // customer code, 1 skips.
        int bothType, sameNum, sameCustom;
        Fields target;
        Fields source;
        TCopyResult expected;
    };
    const Case cases[] = {
        {"no number in the source: no check applies",
         true,
         false,
         0,
         1,
         1,
         {{"Fax", "0399990000"}},
         {{"Fax", "0399990000"}},
         TCopyResult::Added},
        {"all: an empty source fax takes no part",
         true,
         true,
         0,
         1,
         1,
         {{"Tel", "0311112222"}, {"Fax", "0355556666"}},
         {{"Tel", "0311112222"}},
         TCopyResult::Skipped},
        {"all: a different fax is no match",
         true,
         true,
         0,
         1,
         1,
         {{"Tel", "0311112222"}, {"Fax", "0355556666"}},
         {{"Tel", "0311112222"}, {"Fax", "0377778888"}},
         TCopyResult::Added},
        {"any: the fax alone matches",
         true,
         true,
         1,
         1,
         1,
         {{"Tel", "0300000000"}, {"Fax", "0355556666"}},
         {{"Tel", "0311112222"}, {"Fax", "0355556666"}},
         TCopyResult::Skipped},
        {"numbers compare as stored",
         true,
         false,
         0,
         1,
         1,
         {{"Tel", "03-111-2222"}},
         {{"Tel", "031112222"}},
         TCopyResult::Added},
        {"add as new: a duplicate number is added",
         true,
         false,
         0,
         0,
         1,
         {{"Tel", "0311112222"}},
         {{"Tel", "0311112222"}},
         TCopyResult::Added},
        {"add as new: the customer code still applies",
         true,
         false,
         0,
         0,
         1,
         {{"Tel", "0311112222"}, {"CustomCode", "C1"}},
         {{"Tel", "0311112222"}, {"CustomCode", "C1"}},
         TCopyResult::Skipped},
        {"same customer code overwrites",
         false,
         false,
         0,
         0,
         0,
         {{"CustomCode", "C1"}, {"Tel", "0300000000"}},
         {{"CustomCode", "C1"}, {"Tel", "0311112222"}},
         TCopyResult::Overwritten},
        {"an empty customer code never overwrites",
         false,
         false,
         0,
         0,
         0,
         {{"Tel", "0300000000"}},
         {{"Tel", "0311112222"}},
         TCopyResult::Added},
        {"customer codes compare with case",
         false,
         false,
         0,
         0,
         1,
         {{"CustomCode", "c1"}},
         {{"CustomCode", "C1"}},
         TCopyResult::Added},
    };
    // Each rule runs with both ways of looking up existing rows, which have to give the same
    // outcome.
    for (const auto lookup : {TAddressCopyJob::TLookup::Table, TAddressCopyJob::TLookup::Memory})
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            SCOPED_TRACE(lookup == TAddressCopyJob::TLookup::Table ? "looked up in the target" : "in memory");
            Reset();
            // An unrelated row goes in first, so the row of the case is the second one. That shows
            // that the job finds the match and does not simply take the first row.
            AddTargets({{{"Tel", "0322223333"}}, c.target});
            AddSource(c.source);
            TAddressCopySettings s;
            s.Tel = c.tel;
            s.Fax = c.fax;
            s.BothType = c.bothType;
            s.SameNumCheck = c.sameNum;
            s.SameCustomCheck = c.sameCustom;
            const TAddressCopyCounts counts = Run(s, [&](TAddressCopyJob& job) { job.Lookup = lookup; });
            EXPECT_EQ(counts.Added, c.expected == TCopyResult::Added ? 1 : 0);
            EXPECT_EQ(counts.Skipped, c.expected == TCopyResult::Skipped ? 1 : 0);
            EXPECT_EQ(counts.Overwritten, c.expected == TCopyResult::Overwritten ? 1 : 0);
            const auto rows = TargetRows();
            // Two rows before the copy: an added row makes three, while a skip or an overwrite
            // leaves two.
            ASSERT_EQ(rows.size(), c.expected == TCopyResult::Added ? 3 : 2);
            if (c.expected == TCopyResult::Overwritten) {
                // rows[1] is the row of the case. It now has the number of the source, so the
                // overwrite hit the right row.
                EXPECT_EQ(rows[1].value("Tel").toByteArray(), "0311112222");
            }
        }
}

// Later rows of a copy meet the numbers and codes that earlier rows wrote, also where an overwrite took a
// number away; lookups in memory and in the target agree, also across batches and a lost batch.
TEST_F(AdrsCopyTest, LaterRowsSeeWhatEarlierRowsOfTheCopyWrote)
{
    AddTargets({{{"Tel", "0399999999"}, {"CustomCode", "T0"}}});
    AddSource({{"Tel", "0311111111"}, {"CustomCode", "C1"}});  // added
    AddSource({{"Tel", "0311111111"}});                        // same number: skipped
    AddSource({{"Tel", "0322222222"}, {"CustomCode", "C1"}});  // overwrites the first
    AddSource({{"Tel", "0311111111"}});                        // that number is gone: added
    AddSource({{"Tel", "0322222222"}, {"Fax", "0600000000"}}); // skipped
    AddSource({{"Tel", "0300000000"}, {"CustomCode", "T0"}, {"Fax", "0600000000"}}); // overwrites T0
    AddSource({{"Tel", "0399999999"}});                                              // T0's old number: added
    TAddressCopySettings s;
    // Only Tel is compared, so the equal Fax numbers in the source rows play no part.
    s.Tel = true;
    s.BothType = 1;
    s.SameNumCheck = 1;
    s.SameCustomCheck = 0;
    struct Case
    {
        TAddressCopyJob::TLookup lookup;
        int batchSize;
        bool loseBatch;
    };
    // The same source rows are copied once per case. The batch sizes 1 and 2 put commits between
    // rows that depend on each other; the last case loses the first batch halfway.
    for (const Case& c :
         {Case{TAddressCopyJob::TLookup::Table, 500, false},
          Case{TAddressCopyJob::TLookup::Memory, 500, false},
          Case{TAddressCopyJob::TLookup::Memory, 2, false}, Case{TAddressCopyJob::TLookup::Memory, 1, false},
          Case{TAddressCopyJob::TLookup::Memory, 500, true}}) {
        SCOPED_TRACE(testing::Message()
                     << int(c.lookup) << " batch " << c.batchSize << " lost " << c.loseBatch);
        {
            // Puts the target back to its single starting row, as the case before has overwritten
            // and extended it.
            Table& target = OpenTarget();
            Clear(target);
            AppendRow(target, {{"Tel", "0399999999"}, {"CustomCode", "T0"}});
            m_dm->CloseAdrsExclusive();
        }
        bool lost = false;
        const TAddressCopyCounts counts = Run(s, [&](TAddressCopyJob& job) {
            job.Lookup = c.lookup;
            job.BatchSize = c.batchSize;
            job.BeforePost = [&] {
                // The engine gives up the batch before the fourth row: all of it is written again.
                if (c.loseBatch && !lost && Source().currentKey() == m_rows.recNos[3]) {
                    // Set before the throw, so the hook fails once only and the second attempt
                    // gets through. The three rows before the fourth were handled in the same
                    // batch and are undone with it.
                    lost = true;
                    m_dm->AdrsExclusiveTable()->rollback();
                    throw TableError(TableErrorCode::General, QStringLiteral("disc full"));
                }
            };
        });
        // Added are source rows 1, 4 and 7, skipped 2 and 5, overwritten 3 and 6. The lost batch
        // must not count any of them twice.
        EXPECT_EQ(counts.Added, 3);
        EXPECT_EQ(counts.Skipped, 2);
        EXPECT_EQ(counts.Overwritten, 2);
        // The row that threw is written at the second attempt and so does not count as failed.
        EXPECT_EQ(counts.Failed, 0);
        QStringList rows;
        for (const auto& row : TargetRows())
            rows.append(row.value("Tel").toString() + QLatin1Char('/') + row.value("CustomCode").toString());
        // Overwritten rows keep their place: T0 stays first with its new number and C1 second. The
        // two rows added later follow in copy order.
        EXPECT_EQ(rows, (QStringList{"0300000000/T0", "0322222222/C1", "0311111111/", "0399999999/"}));
    }
}

TEST_F(AdrsCopyTest, AllNumbersMatchWithinTheRunOfEqualLeadNumbers)
{
    // Both target rows have the same Tel and only the second matches in the other numbers too, so
    // a lookup that stopped at the first equal Tel would miss it.
    AddTargets({{{"Tel", "0311112222"}, {"Fax", "0300000001"}},
                {{"Tel", "0311112222"}, {"Fax", "0355556666"}, {"Portable1", "09012345678"}}});
    AddSource({{"Tel", "0311112222"}, {"Fax", "0355556666"}, {"Portable1", "09012345678"}});
    // Tel and Fax match the second target row but Portable1 does not, so this row is added.
    AddSource({{"Tel", "0311112222"}, {"Fax", "0355556666"}, {"Portable1", "09000000000"}});
    TAddressCopySettings s;
    s.Tel = s.Fax = s.Portable1 = true;
    s.SameNumCheck = 1;
    const TAddressCopyCounts counts = Run(s);
    EXPECT_EQ(counts.Skipped, 1);
    EXPECT_EQ(counts.Added, 1);
}

TEST_F(AdrsCopyTest, EveryFieldIsCopiedAsStoredAndRecNoIsTheTargets)
{
    // Two rows beforehand make the copy's RecNo 3, different from the number the row has in the
    // source.
    AddTargets({{{"Tel", "0300000000"}}, {{"Tel", "0300000001"}}});
    const Fields fields = {
        {"Group", 3},
        {"CustomCode", "K-001"},
        {"Tel", "0311112222"},
        {"TelDiv", 2},
        {"Adrs2", S("千代田区丸の内")},
        {"Latitude", 12793600},
        {"PrivCorp", true},
        {"MyNumber", "0C1A2B3C4D5E6F708192A3B4C5D6E7F80"},
        {"NameKanji", "FEFF5C7167514E0E90CE"},
        {"JointPrint3", true},
        {"Keyword8", S("キーワード")},
        {"Note", S("一行目\r\n二行目")},
        {"ProtectMemo10", "05A1B2C3D4E5F60718293A4B5C6D7E8F90"},
        {"ProtectNote", S("秘密")},
        {"ExtLink", "https://example.invalid/"},
        {"SymbolMark", S("★")},
        {"SymbolColor", 255},
        {"AddDateTime", QDateTime(QDate(2020, 1, 2), QTime(3, 4, 5, 678))},
        {"UpdDateTime", QDateTime(QDate(2021, 6, 7), QTime(8, 9, 10, 111))},
        {"CodeGenre", 42},
    };
    const int recNo = AddSource(fields);
    // Reads the row back from the source, so the comparison uses the stored values and also covers
    // the fields left empty above.
    ASSERT_TRUE(Source().findKey({recNo}));
    QHash<QString, QVariant> expected = RowValues(Source());
    // Numbers and flags go across as numbers and flags: an empty one arrives as 0 or false.
    for (const FieldDef& f : AdrsTableDef().fields) {
        if (f.type == FieldType::LongInt && !expected.value(f.name).isValid())
            expected.insert(f.name, qint64(0));
        if (f.type == FieldType::Logical && !expected.value(f.name).isValid())
            expected.insert(f.name, false);
    }

    // The default settings keep both dates; otherwise AddDateTime and UpdDateTime would hold the
    // time of the copy and differ from the expected values.
    const TAddressCopyCounts counts = Run({});
    EXPECT_EQ(counts.Added, 1);
    const auto rows = TargetRows();
    ASSERT_EQ(rows.size(), 3);
    for (auto it = expected.begin(); it != expected.end(); ++it) {
        SCOPED_TRACE(it.key().toStdString());
        EXPECT_EQ(rows[2].value(it.key()), it.value());
    }
    Table& target = OpenTarget();
    target.last();
    // The new row is the third in the target, whatever its number was in the source.
    EXPECT_EQ(target.fieldByName("RecNo").asInteger(), 3);
}

TEST_F(AdrsCopyTest, DateOptions)
{
    const QDateTime added(QDate(2020, 1, 2), QTime(3, 4, 5, 678));
    const QDateTime updated(QDate(2021, 6, 7), QTime(8, 9, 10, 111));
    const QDateTime now(QDate(2026, 12, 10), QTime(12, 34, 56, 789));
    // A new AddDateTime is cut to whole seconds, while UpdDateTime keeps the milliseconds of the
    // same moment.
    const QDateTime nowSeconds(QDate(2026, 12, 10), QTime(12, 34, 56));
    struct Case
    {
        bool sameAdd, sameUpd;
        QDateTime add, upd;
    };
    // In the third case the kept update date has no effect: once the row gets a new add date, its
    // update date is new as well.
    const Case cases[] = {
        {true, true, added, updated},
        {true, false, added, now},
        {false, true, nowSeconds, now},
        {false, false, nowSeconds, now},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.sameAdd << c.sameUpd);
        Reset();
        AddSource({{"AddDateTime", added}, {"UpdDateTime", updated}});
        TAddressCopySettings s;
        s.SameAddDateTime = c.sameAdd;
        s.SameUpdDateTime = c.sameUpd;
        // Replaces the job's clock by a fixed time, so the expected dates can be compared exactly.
        Run(s, [&](TAddressCopyJob& job) { job.Now = [&] { return now; }; });
        const auto rows = TargetRows();
        ASSERT_EQ(rows.size(), 1);
        EXPECT_EQ(rows[0].value("AddDateTime").toDateTime(), c.add);
        EXPECT_EQ(rows[0].value("UpdDateTime").toDateTime(), c.upd);
    }
}

TEST_F(AdrsCopyTest, TheDataChoiceDecidesTheVisitedRowsInListOrder)
{
    for (int i = 1; i <= 10; ++i)
        AddSource({{"CustomCode", QByteArray("C") + QByteArray::number(i)}});
    std::reverse(m_rows.recNos.begin(), m_rows.recNos.end()); // the list shows C10 first
    // Positions in the list, not record numbers, and out of order on purpose. The list is
    // reversed, so position p shows C(10 - p): 2, 6 and 8 are C8, C4 and C2.
    m_rows.selected = {8, 2, 6};
    struct Case
    {
        int dataSelect, begin, end;
        QList<QByteArray> codes;
    };
    // BeginPos and EndPos count from 1 and include both ends: 2 to 4 takes C9, C8 and C7. The
    // range 0 to 0 is empty.
    const Case cases[] = {
        {0, 0, 0, {"C8", "C4", "C2"}},
        {1, 2, 4, {"C9", "C8", "C7"}},
        {1, 0, 0, {}},
        {2, 0, 0, {"C10", "C9", "C8", "C7", "C6", "C5", "C4", "C3", "C2", "C1"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dataSelect);
        TAddressCopySettings s;
        s.DataSelect = c.dataSelect;
        s.BeginPos = c.begin;
        s.EndPos = c.end;
        // The count function the window can ask beforehand has to agree with the DataCount of the
        // job itself, checked below.
        EXPECT_EQ(AddressCopyDataCount(s, m_rows), c.codes.size());
        // Built here and not through Run, which would replace the data choice by all rows.
        TAddressCopyJob job(Source(), OpenTarget(), s);
        job.CopyRecords(m_rows);
        m_dm->CloseAdrsExclusive();
        EXPECT_EQ(job.Counts().DataCount, c.codes.size());
        QList<QByteArray> codes;
        for (const auto& row : TargetRows())
            codes.append(row.value("CustomCode").toByteArray());
        EXPECT_EQ(codes, c.codes);
        Clear(OpenTarget());
        m_dm->CloseAdrsExclusive();
    }
}

TEST_F(AdrsCopyTest, TheListKeepsItsOrderOfTheSourceTable)
{
    AddSource({{"NameKana", "B"}});
    AddSource({{"NameKana", "A"}});
    // The list on screen reads the same table in this order, so the copy must leave the index as
    // it found it.
    Source().setIndexName(QStringLiteral("NameKana"));
    Run({});
    EXPECT_EQ(Source().indexName(), QStringLiteral("NameKana"));
    EXPECT_EQ(TargetRows().size(), 2);
}

TEST_F(AdrsCopyTest, TheRowLimitStopsAtOneHundredThousand)
{
    {
        Table& target = OpenTarget();
        target.startTransaction();
        // Fills the target up to one row below the limit, so exactly one more row fits. The first
        // row gets the code that the second source row meets.
        for (int i = 0; i < MaxAdrsRecordCount - 1; ++i) {
            target.append();
            if (i == 0)
                target.fieldByName("CustomCode").setAnsi("C1");
            target.post();
        }
        target.commit();
        m_dm->CloseAdrsExclusive();
    }
    AddSource({{"Tel", "0311112222"}});
    AddSource({{"CustomCode", "C1"}}); // would overwrite
    MessageRecorder messages;
    messages.answer(MsgSeam::IdOk);
    TAddressCopySettings s;
    // 0 means overwrite, so the second source row needs no new record and is still expected to be
    // refused.
    s.SameCustomCheck = 0;
    const TAddressCopyCounts counts = Run(s);
    ASSERT_EQ(messages.count(), 1);
    EXPECT_EQ(messages.last().text,
              QStringLiteral("最大登録件数10万件に達しました  \r\nこれ以上登録できません  "));
    EXPECT_EQ(messages.last().flags, unsigned(MsgSeam::MbIconInformation));
    // The first source row brings the target to the limit, and the message comes before the second
    // row is handled.
    EXPECT_EQ(counts.Added, 1);
    EXPECT_EQ(counts.Overwritten, 0); // an overwrite stops at the limit too
    EXPECT_TRUE(counts.LimitReached);
    // The summary has no line of its own for the limit; it just shows 2 rows visited and 1 added.
    EXPECT_EQ(AddressCopySummary(counts),
              QStringLiteral(
                  "アドレス帳のコピーが完了しました  \r\n\r\n対象件数 : \t2 件  \r\n登録件数 : \t1 件  "));
    EXPECT_EQ(OpenTarget().recordCount(), MaxAdrsRecordCount);
}

TEST_F(AdrsCopyTest, RowsThatCannotBeWrittenAreCountedAndTheRestGoesOn)
{
    for (int i = 1; i <= 5; ++i)
        AddSource({{"CustomCode", QByteArray("C") + QByteArray::number(i)}});
    m_rows.recNos.append(9999); // a record deleted since the list was read
    struct Case
    {
        const char* name;
        int batchSize;
        bool dropTransaction; // the engine gives up the whole batch, as on a full disc
        bool failAgain;       // the row fails again when written once more
        int added, failed;
    };
    // The missing record 9999 fails in each case, so failed is 1 plus the row C3 where it stays
    // out. In the third case C3 gets in at the second attempt, which gives 5 and 1.
    const Case cases[] = {
        {"one row fails, committed per row", 1, false, true, 4, 2},
        {"one row fails inside a batch", 10, false, true, 4, 2},
        {"a lost batch is written again", 10, true, false, 5, 1},
        {"a lost batch is written again, the bad row stays out", 10, true, true, 4, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Clear(OpenTarget());
        m_dm->CloseAdrsExclusive();

        int failures = 0;
        const TAddressCopyCounts counts = Run({}, [&](TAddressCopyJob& job) {
            job.BatchSize = c.batchSize;
            job.BeforePost = [&] {
                // Lets all rows but C3 through. C3 fails at its first post, and again later only
                // when failAgain is set.
                if (Source().fieldByName("CustomCode").asAnsi() != "C3" || (failures > 0 && !c.failAgain))
                    return;
                ++failures;
                // A rollback needs an open transaction, and at a repeated attempt there may be
                // none.
                if (c.dropTransaction && m_dm->AdrsExclusiveTable()->inTransaction())
                    m_dm->AdrsExclusiveTable()->rollback();
                throw TableError(TableErrorCode::General, QStringLiteral("disc full"));
            };
        });
        EXPECT_EQ(counts.Added, c.added);
        EXPECT_EQ(counts.Failed, c.failed);
        QList<QByteArray> codes;
        for (const auto& row : TargetRows())
            codes.append(row.value("CustomCode").toByteArray());
        EXPECT_EQ(codes.size(), c.added);
        // A lost batch is written a second time. Equal sizes of list and set show that no row of
        // it is in the target twice.
        EXPECT_EQ(QSet<QByteArray>(codes.begin(), codes.end()).size(), c.added); // nothing written twice
        EXPECT_TRUE(AddressCopySummary(counts).endsWith(
            QStringLiteral("\r\nコピー失敗件数 : \t%1 件  ").arg(c.failed)));
    }
}

TEST_F(AdrsCopyTest, AnInterruptedCopyLeavesWholeRowsOnly)
{
    // One transaction around the 1000 rows saves a commit per row. It has to be committed before
    // the child process reads the table.
    Source().startTransaction();
    for (int i = 0; i < 1000; ++i)
        AddSource({{"CustomCode", QByteArray("C") + QByteArray::number(i)},
                   {"Adrs3", S("丸の内一丁目") + QByteArray::number(i)},
                   {"Note", QByteArray(300, 'n')}});
    Source().commit();
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Turns the child, a second run of this same executable, into the copying helper working on
    // this test's folder.
    env.insert("ADRSCOPY_CRASH_ROOT", DataRootFolder);
    child.setProcessEnvironment(env);
    child.start(QCoreApplication::applicationFilePath(), {});
    ASSERT_TRUE(child.waitForFinished(60000));
    // 0 means the child ended itself at the 750th post; 3 means that it returned earlier, for
    // example because a book did not open.
    ASSERT_EQ(child.exitCode(), 0) << child.readAllStandardError().toStdString();

    // The committed batch is there, whole; the unfinished one and the row in hand are not.
    Table& target = OpenTarget();
    EXPECT_TRUE(target.integrityCheck().isEmpty());
    // 749 rows had been posted when the process ended: 500 in the committed batch, 249 in the open
    // one. Only the first 500 may be left.
    ASSERT_EQ(target.recordCount(), 500);
    int i = 0;
    for (target.first(); !target.eof(); target.next(), ++i) {
        // Rows come in copy order, so row i has to carry code Ci, without gaps or repeats.
        ASSERT_EQ(target.fieldByName("CustomCode").asAnsi(), QByteArray("C") + QByteArray::number(i));
        ASSERT_EQ(target.fieldByName("Adrs3").asAnsi(), S("丸の内一丁目") + QByteArray::number(i));
        ASSERT_EQ(target.fieldByName("Note").asAnsi().size(), 300);
    }
}

TEST(AdrsCopySummaryTest, LinesAppearOnlyForCountsAboveZero)
{
    const QString head = QStringLiteral("アドレス帳のコピーが完了しました  \r\n\r\n対象件数 : \t");
    struct Case
    {
        TAddressCopyCounts counts;
        QString text;
    };
    // The counts stand in the order visited, added, overwritten, skipped, failed. The first two
    // lines appear even at 0, the others only above 0. The numbers need not add up; the text
    // prints them as they are.
    const Case cases[] = {
        {{0, 0, 0, 0, 0, false}, head + QStringLiteral("0 件  \r\n登録件数 : \t0 件  ")},
        {{12345, 10000, 2, 0, 0, false},
         head + QStringLiteral("12345 件  \r\n登録件数 : \t10000 件  \r\n上書き件数 : \t2 件  ")},
        {{7, 1, 0, 5, 0, false},
         head + QStringLiteral("7 件  \r\n登録件数 : \t1 件  \r\n未処理件数 : \t5 件  ")},
        {{9, 1, 2, 3, 3, false},
         head +
             QStringLiteral("9 件  \r\n登録件数 : \t1 件  \r\n上書き件数 : \t2 件  \r\n未処理件数 : \t3 件  "
                            "\r\nコピー失敗件数 : \t3 件  ")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(AddressCopySummary(c.counts), c.text);
}

TEST(AdrsCopySettingsTest, ValuesOutsideTheirRangeReadAsDefaults)
{
    QTemporaryDir dir;
    TMemIniFile ini(dir.filePath("Quenrid215.ini"));
    // 3 lies just above the largest data choice, 2. The other values are outside their range too,
    // except SameUpdDateTime, whose 0 is valid and has to be kept.
    ini.WriteInteger("ADRS COPY", "DataSelect", 3);
    ini.WriteInteger("ADRS COPY", "BothType", 2);
    ini.WriteInteger("ADRS COPY", "SameNumCheck", -1);
    ini.WriteInteger("ADRS COPY", "SameCustomCheck", 5);
    ini.WriteInteger("ADRS COPY", "SameUpdDateTime", 0);
    TAddressCopySettings s;
    s.Read(ini);
    EXPECT_EQ(s.DataSelect, 0);
    EXPECT_EQ(s.BothType, 0);
    EXPECT_EQ(s.SameNumCheck, 0);
    // The default here is 1, skip, so an unreadable setting does not turn into overwriting.
    EXPECT_EQ(s.SameCustomCheck, 1);
    // The key is not in the file, so this is the default for a missing value.
    EXPECT_TRUE(s.SameAddDateTime);
    EXPECT_FALSE(s.SameUpdDateTime);

    s.DataSelect = 1;
    s.BeginPos = 4;
    s.Portable2 = true;
    s.SameCustomCheck = 0;
    s.Write(ini);
    // A fresh object, so that the values can only come from the file and not from the settings
    // just written.
    TAddressCopySettings back;
    back.Read(ini);
    EXPECT_EQ(back.DataSelect, 1);
    EXPECT_EQ(back.BeginPos, 4);
    EXPECT_TRUE(back.Portable2);
    EXPECT_EQ(back.SameCustomCheck, 0);
}

// ---- the window -----------------------------------------------------------------------------------------

class AdrsCopyWindowTest : public AdrsCopyTest
{
protected:
    template <class W> W* Find(const char* name)
    {
        // Looks below the global AddressCopy, so the window has to be open.
        W* w = AddressCopy->findChild<W*>(QLatin1String(name));
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
    static void Key(QWidget* w, int key)
    {
        // Sent straight to the widget, so it arrives whether or not the widget has the focus.
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
        QApplication::sendEvent(w, &press);
    }
    static void Type(QLineEdit* edit, const QString& text)
    {
        edit->setFocus();
        // setFocus gives no focus event while the window is not active, so one is sent by hand. It
        // comes before the text changes, as when a user enters the field.
        QFocusEvent in(QEvent::FocusIn);
        QApplication::sendEvent(edit, &in);
        edit->setText(text);
    }
    static void Leave(QLineEdit* edit)
    {
        // Leaving the field is what makes the window check the typed text and take it over or put
        // the old value back.
        QFocusEvent out(QEvent::FocusOut);
        QApplication::sendEvent(edit, &out);
    }
    void WriteSettings(const QList<std::pair<const char*, int>>& values)
    {
        QDir().mkpath(DataRootFolder);
        TMemIniFile ini(DataRootFolder + MainSettingsFileName);
        for (const auto& [key, value] : values)
            ini.WriteInteger("ADRS COPY", key, value);
        // The values are kept in memory until UpdateFile. The window reads the file when it opens,
        // so this helper has to run before ShowAddressCopy.
        ASSERT_TRUE(ini.UpdateFile());
    }
    // A closed window is deleted by a posted event, and no event loop runs in the tests to deliver
    // it.
    static void DeleteClosed() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

    QWidget m_owner;
};

TEST_F(AdrsCopyWindowTest, OneWindowAtATimeFreedByItsClose)
{
    m_rows.recNos = {1, 2};
    TAddressCopy* first = ShowAddressCopy(&m_owner, m_rows);
    ASSERT_EQ(AddressCopy, first);
    EXPECT_EQ(first->windowTitle(), QStringLiteral("他のアドレス帳にコピー"));
    EXPECT_TRUE(first->isWindow());
    first->showMinimized();
    // A second call brings back the open window, restored from its minimized state, and makes no
    // new one.
    EXPECT_EQ(ShowAddressCopy(&m_owner, m_rows), first);
    EXPECT_FALSE(first->isMinimized());
    first->move(144, 96);
    first->close();
    DeleteClosed();
    // AddressCopy becomes null by itself when the window is deleted, which shows that closing
    // freed it.
    EXPECT_TRUE(AddressCopy.isNull());
    // Its position stays in 96-dpi units; nothing else is written without a copy.
    const TMemIniFile ini(DataRootFolder + MainSettingsFileName);
    EXPECT_TRUE(ini.ValueExists("ADRS COPY", "Left"));
    EXPECT_FALSE(ini.ValueExists("ADRS COPY", "DataSelect"));
    EXPECT_EQ(ShowAddressCopy(&m_owner, m_rows)->pos(), QPoint(144, 96));
}

TEST_F(AdrsCopyWindowTest, TargetsLeaveOutTheOpenBookAndPendingDeletions)
{
    ShowAddressCopy(&m_owner, m_rows);
    auto* list = Find<QListWidget>("lvAdrs");
    // Of the three books, "Src" is the open one and "Other" is marked with 1, which leaves "Dst".
    ASSERT_EQ(list->count(), 1);
    EXPECT_EQ(list->item(0)->text(), QStringLiteral("先の帳"));
    EXPECT_TRUE(list->item(0)->isSelected());
}

TEST_F(AdrsCopyWindowTest, SavedRangeIsCorrectedOnOpening)
{
    struct Case
    {
        int count, begin, end;
        int wantBegin, wantEnd;
    };
    // A saved begin beyond the list becomes 1 and an end beyond it the last row. A begin above the
    // end also goes back to 1, so 8 to 5 becomes 1 to 5. An empty list gives 0 to 0.
    const Case cases[] = {
        {10, 3, 7, 3, 7}, {10, 0, 0, 1, 10}, {10, 11, 12, 1, 10}, {10, 8, 5, 1, 5}, {0, 3, 7, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.count << " " << c.begin << "-" << c.end);
        WriteSettings({{"DataSelect", 1}, {"BeginPos", c.begin}, {"EndPos", c.end}});
        m_rows.recNos.clear();
        for (int i = 0; i < c.count; ++i)
            m_rows.recNos.append(i + 1);
        ShowAddressCopy(&m_owner, m_rows);
        EXPECT_EQ(AddressCopy->BeginPos(), c.wantBegin);
        EXPECT_EQ(AddressCopy->EndPos(), c.wantEnd);
        EXPECT_EQ(Find<QLineEdit>("edtBeginPos")->text(), QString::number(c.wantBegin));
        // Both ends count, so 3 to 7 shows 5 rows. A begin of 0 stands for no rows, and copying is
        // then disabled.
        EXPECT_EQ(Find<QLabel>("lblDataCount")->text(),
                  QString::number(c.wantBegin == 0 ? 0 : c.wantEnd - c.wantBegin + 1) +
                      QStringLiteral(" 件"));
        EXPECT_EQ(Find<QPushButton>("btnCopy")->isEnabled(), c.wantBegin > 0);
        // Without this the next ShowAddressCopy would return the same window, and the new settings
        // would not be read.
        delete AddressCopy.data();
    }
}

TEST_F(AdrsCopyWindowTest, RangeEditsKeepBeginNotAboveEnd)
{
    m_rows.recNos = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    WriteSettings({{"DataSelect", 1}, {"BeginPos", 5}, {"EndPos", 8}});
    ShowAddressCopy(&m_owner, m_rows);
    auto* begin = Find<QLineEdit>("edtBeginPos");
    auto* end = Find<QLineEdit>("edtEndPos");

    Type(end, "3"); // an end below the begin lowers the begin
    Leave(end);
    EXPECT_EQ(AddressCopy->BeginPos(), 3);
    EXPECT_EQ(AddressCopy->EndPos(), 3);

    // Empty, not a number, below 1, above the 12 rows shown, and not a whole number: each is
    // refused, and leaving the field puts back the 3.
    for (const char* bad : {"", "x1", "0", "13", "1.5"}) {
        SCOPED_TRACE(bad);
        Type(begin, QString::fromLatin1(bad));
        Leave(begin);
        EXPECT_EQ(begin->text(), "3");
        EXPECT_EQ(AddressCopy->BeginPos(), 3);
    }
    Type(begin, " 6 "); // a begin above the end raises the end
    Leave(begin);
    EXPECT_EQ(AddressCopy->EndPos(), 6);
    EXPECT_EQ(Find<QLabel>("lblDataCount")->text(), QStringLiteral("1 件"));

    Type(end, "6");
    // Keys take effect at once, without leaving the field.
    Key(end, Qt::Key_PageUp);
    EXPECT_EQ(AddressCopy->EndPos(), 12); // clamped to the shown count
    Key(end, Qt::Key_Down);
    EXPECT_EQ(AddressCopy->EndPos(), 11);
    Key(begin, Qt::Key_PageDown);
    // The begin was 6, and a page down from there is clamped to the first row.
    EXPECT_EQ(AddressCopy->BeginPos(), 1);

    // Enter keeps the focus on a changed value and moves on otherwise.
    QApplication::setActiveWindow(AddressCopy);
    // focusWidget() reports a widget only in the active window, hence the activation just above.
    end->setFocus();
    ASSERT_EQ(QApplication::focusWidget(), end);
    end->setText("10");
    Key(end, Qt::Key_Return);
    // The first Enter takes over the 10 and stays in the field; the second finds nothing changed
    // and moves on.
    EXPECT_EQ(AddressCopy->EndPos(), 10);
    EXPECT_EQ(QApplication::focusWidget(), end);
    Key(end, Qt::Key_Return);
    EXPECT_NE(QApplication::focusWidget(), end);

    // The list changing its count resets the range to the whole list.
    m_rows.recNos.removeLast();
    AddressCopy->UpdateDataRange();
    // The range was 1 to 10 of 12 rows. With 11 rows left it is not kept but set to the whole
    // list, 1 to 11.
    EXPECT_EQ(AddressCopy->BeginPos(), 1);
    EXPECT_EQ(AddressCopy->EndPos(), 11);
    EXPECT_EQ(end->text(), "11");
}

TEST_F(AdrsCopyWindowTest, ControlsFollowTheChoices)
{
    m_rows.recNos = {1, 2, 3};
    ShowAddressCopy(&m_owner, m_rows);
    auto* begin = Find<QLineEdit>("edtBeginPos");
    auto* bothAll = Find<QRadioButton>("rbtnBothAll");
    auto* sameAdd = Find<QRadioButton>("rbtnSameNumAdd");
    auto* count = Find<QLabel>("lblDataCount");
    // Defaults: selected rows, none selected.
    EXPECT_TRUE(Find<QRadioButton>("rbtnSelectData")->isChecked());
    EXPECT_TRUE(Find<QRadioButton>("rbtnCustomSkip")->isChecked());
    EXPECT_FALSE(begin->isEnabled());
    EXPECT_EQ(count->text(), QStringLiteral("0 件"));
    EXPECT_FALSE(Find<QPushButton>("btnCopy")->isEnabled());
    m_rows.selected = {0, 2};
    // Changing m_rows does not reach the window by itself; this call makes it count again.
    AddressCopy->UpdateDataRange();
    EXPECT_EQ(count->text(), QStringLiteral("2 件"));
    Find<QRadioButton>("rbtnAllData")->setChecked(true);
    EXPECT_EQ(count->text(), QStringLiteral("3 件"));
    Find<QRadioButton>("rbtnRangeData")->setChecked(true);
    EXPECT_TRUE(begin->isEnabled());

    EXPECT_FALSE(bothAll->isEnabled());
    EXPECT_FALSE(sameAdd->isEnabled());
    // One ticked number is enough for the choice of what to do with equal numbers. The choice
    // between all and any makes sense from two on, so it waits for the second box.
    Find<QCheckBox>("chkFax")->setChecked(true);
    EXPECT_FALSE(bothAll->isEnabled());
    EXPECT_TRUE(sameAdd->isEnabled());
    Find<QCheckBox>("chkPortable2")->setChecked(true);
    EXPECT_TRUE(bothAll->isEnabled());

    auto* sameUpd = Find<QCheckBox>("chkSameUpdDateTime");
    EXPECT_TRUE(sameUpd->isEnabled());
    // Keeping the update date depends on keeping the add date, the same rule the job follows in
    // DateOptions.
    Find<QCheckBox>("chkSameAddDateTime")->setChecked(false);
    EXPECT_FALSE(sameUpd->isEnabled());
}

TEST_F(AdrsCopyWindowTest, CopyAsksCopiesReportsAndCloses)
{
    AddTargets({{{"CustomCode", "C1"}}});
    AddSource({{"CustomCode", "C1"}, {"Tel", "0311112222"}});
    AddSource({{"CustomCode", "C2"}});
    // 0 selects overwriting, which brings up the second question, with No as its default button.
    // Without it there are only two messages, as in FollowsTheListEngineAndCopiesItsSelection.
    WriteSettings({{"DataSelect", 2}, {"SameCustomCheck", 0}});
    ShowAddressCopy(&m_owner, m_rows);
    MessageRecorder messages;
    messages.answer(MsgSeam::IdYes).answer(MsgSeam::IdYes).answer(MsgSeam::IdOk);
    Find<QPushButton>("btnCopy")->click();
    ASSERT_EQ(messages.count(), 3);
    EXPECT_EQ(
        messages.messages()[0].text,
        QStringLiteral("アドレス帳のデータを、指定した他のアドレス帳にコピーします  \r\nよろしいですか？  "));
    EXPECT_EQ(messages.messages()[0].flags, unsigned(MsgSeam::MbYesNo | MsgSeam::MbIconQuestion));
    EXPECT_EQ(messages.messages()[1].flags,
              unsigned(MsgSeam::MbYesNo | MsgSeam::MbIconExclamation | MsgSeam::MbDefButton2));
    EXPECT_EQ(
        messages.messages()[2].text,
        QStringLiteral("アドレス帳のコピーが完了しました  \r\n\r\n対象件数 : \t2 件  \r\n登録件数 : \t1 件  "
                       "\r\n上書き件数 : \t1 件  "));
    EXPECT_EQ(messages.messages()[2].caption, QStringLiteral("Tovarel"));
    DeleteClosed();
    EXPECT_TRUE(AddressCopy.isNull());
    // One row was overwritten and one added to the single row there before, so two rows remain.
    EXPECT_EQ(TargetRows().size(), 2);
    EXPECT_EQ(m_dm->AdrsExclusiveTable(), nullptr);
    const TMemIniFile ini(DataRootFolder + MainSettingsFileName);
    // The choices are stored once a copy has been made; closing the window without one stores only
    // its position.
    EXPECT_EQ(ini.ReadInteger("ADRS COPY", "SameCustomCheck", 1), 0);
    EXPECT_EQ(ini.ReadInteger("ADRS COPY", "DataSelect", 0), 2);
}

TEST_F(AdrsCopyWindowTest, CopyStopsWithoutTargetOnNoOrWhenTheTargetIsInUse)
{
    AddSource({{"CustomCode", "C1"}});
    WriteSettings({{"DataSelect", 2}});
    ShowAddressCopy(&m_owner, m_rows);
    MessageRecorder messages;

    // Without a chosen target the window shows a hint and does not get as far as the question.
    Find<QListWidget>("lvAdrs")->clearSelection();
    messages.answer(MsgSeam::IdOk);
    Find<QPushButton>("btnCopy")->click();
    ASSERT_EQ(messages.count(), 1);
    EXPECT_EQ(messages.last().text, QStringLiteral("コピー先のアドレス帳を選択してください  "));
    EXPECT_EQ(messages.last().flags, unsigned(MsgSeam::MbIconInformation));

    Find<QListWidget>("lvAdrs")->setCurrentRow(0);
    messages.answer(MsgSeam::IdNo);
    Find<QPushButton>("btnCopy")->click();
    // Only the question was added. After No there is no further message.
    EXPECT_EQ(messages.count(), 2);

    // Another user holds the target: the data module tells so and the window stays.
    Table holder;
    holder.setDatabaseName(AdrsFolder + "Dst");
    holder.setTableName("Adrs.DB");
    // An ordinary open by this second table is enough to make the exclusive open of the copy fail.
    holder.open();
    messages.answer(MsgSeam::IdYes).answer(MsgSeam::IdOk);
    Find<QPushButton>("btnCopy")->click();
    // Two more than before: the question, then the report that the book is in use.
    ASSERT_EQ(messages.count(), 4);
    EXPECT_EQ(messages.last().source, MsgSeam::Source::Application);
    DeleteClosed();
    EXPECT_FALSE(AddressCopy.isNull());
    // Has to come before TargetRows, which opens the same table exclusively.
    holder.close();
    EXPECT_TRUE(TargetRows().isEmpty());
}

TEST_F(AdrsCopyWindowTest, FollowsTheListEngineAndCopiesItsSelection)
{
    for (int i = 1; i <= 6; ++i)
        AppendRow(Source(), {{"CustomCode", QByteArray("C") + QByteArray::number(i)}});
    TAdrsListEngine engine(Source());
    TAddressCopyObserver observer;
    // Through the observer the window follows the engine, so this test needs no UpdateDataRange
    // call after a selection.
    engine.AddObserver(&observer);
    engine.RefreshList(true, true, false);
    TAdrsListEngineRows rows(engine);
    ShowAddressCopy(&m_owner, rows);
    auto* count = Find<QLabel>("lblDataCount");
    EXPECT_EQ(count->text(), QStringLiteral("0 件"));

    // Positions count from 0: 4 is C5 and 1 is C2. C5 is selected first, yet the copy below runs
    // in list order and writes C2 before it.
    engine.SelectIndex(4, true, false);
    engine.SetItemSelected(1, true);
    EXPECT_EQ(count->text(), QStringLiteral("2 件"));

    MessageRecorder messages;
    messages.answer(MsgSeam::IdYes).answer(MsgSeam::IdOk);
    Find<QPushButton>("btnCopy")->click();
    ASSERT_EQ(messages.count(), 2);
    QList<QByteArray> codes;
    for (const auto& row : TargetRows())
        codes.append(row.value("CustomCode").toByteArray());
    EXPECT_EQ(codes, (QList<QByteArray>{"C2", "C5"}));
    // Takes the observer out while both it and the engine still exist; the locals are destroyed at
    // the end of the test.
    engine.RemoveObserver(&observer);
}

TEST_F(AdrsCopyWindowTest, Screenshot)
{
    const QString folder = qEnvironmentVariable("TOVAREL_SCREENSHOT_DIR");
    if (folder.isEmpty())
        GTEST_SKIP() << "TOVAREL_SCREENSHOT_DIR not set";
    // Lists "Other" a second time, now with 0, so the window has two targets to show.
    AdrsFolderList.append({QStringLiteral("取引先"), QStringLiteral("Other"), 0});
    m_rows.recNos = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    WriteSettings({{"DataSelect", 1}, {"BeginPos", 3}, {"EndPos", 8}, {"Tel", 1}, {"Fax", 1}});
    TAddressCopy* window = ShowAddressCopy(nullptr, m_rows);
    EXPECT_TRUE(window->grab().save(QDir(folder).filePath("AdrsCopy.png")));
    delete window;
}

} // namespace
