// Table engine: creation, order of the indexes, keys and ranges, passwords, locks, edits, packing and damage.
#include "core/TableDefs.h"
#include "platform/TableEngine.h"
#include "support/ChildDeadline.h"
#include "support/HolderProcess.h"
#include "support/TableFaults.h"
#include "support/TestFiles.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QProcess>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <cctype>
#include <cstdio>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <iostream>
#include <numeric>
#include <random>
#include <string>

namespace {

// Helper mode of this executable: holds a table open until its standard input closes.
// Environment: TABLE_HOLD_PATH, TABLE_HOLD_MODE ("shared" or "exclusive"), TABLE_HOLD_DELETE (RecNo values
// separated by "," that the helper deletes once open). Prints "open" or "locked".
const int g_holdHelper = [] {
    const QByteArray path = qgetenv("TABLE_HOLD_PATH");
    if (path.isEmpty())
        return 0;
    TableSession session;
    session.addPassword(TablePassword);
    Table t(session);
    t.setTableName(QString::fromLocal8Bit(path));
    t.setExclusive(qgetenv("TABLE_HOLD_MODE") == "exclusive");
    try {
        t.open();
        for (const QByteArray& recNo : qgetenv("TABLE_HOLD_DELETE").split(','))
            if (!recNo.isEmpty() && t.findKey({recNo.toInt()}))
                t.deleteRecord();
        std::cout << "open" << std::endl;
    } catch (const TableLockedError&) {
        std::cout << "locked" << std::endl;
        std::_Exit(0);
    }
    std::string line;
    while (std::getline(std::cin, line)) {
    }
    t.close();
    std::_Exit(0);
}();

QByteArray sj(const char16_t* text)
{
    return ToAnsi(QString::fromUtf16(text));
}

class TableEngineTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_session.addPassword(TablePassword);
    }

    QString path(const QString& name) const { return m_dir.path() + QLatin1Char('/') + name; }

    std::unique_ptr<Table> openNew(const TableDef& def, bool exclusive = false)
    {
        Table::createTable(path(def.fileName), def, TablePassword);
        return openExisting(def.fileName, exclusive);
    }

    std::unique_ptr<Table> openExisting(const QString& name, bool exclusive = false)
    {
        auto t = std::make_unique<Table>(m_session);
        t->setDatabaseName(m_dir.path() + QLatin1Char('/'));
        t->setTableName(name);
        t->setExclusive(exclusive);
        t->open();
        return t;
    }

    static QList<qint64> walk(Table& t, bool forward)
    {
        QList<qint64> keys;
        if (forward)
            for (t.first(); !t.eof(); t.next())
                keys.append(t.fieldByName(QStringLiteral("RecNo")).asInteger());
        else
            for (t.last(); !t.bof(); t.prior())
                keys.append(t.fieldByName(QStringLiteral("RecNo")).asInteger());
        return keys;
    }

    static QList<qint64> reversed(QList<qint64> v)
    {
        std::reverse(v.begin(), v.end());
        return v;
    }

    QTemporaryDir m_dir;
    TableSession m_session;
};

TEST_F(TableEngineTest, AdrsHasItsEightyFiveFieldsAndTwentyTwoIndexes)
{
    auto t = openNew(AdrsTableDef());
    const TableDef& def = t->definition();
    ASSERT_EQ(def.fields.size(), 85);
    const struct
    {
        int number;
        const char* name;
        FieldType type;
        int size;
    } spots[] = {
        {1, "RecNo", FieldType::AutoInc, 0},       {4, "Tel", FieldType::Alpha, 11},
        {14, "Adrs3", FieldType::Alpha, 116},      {20, "PrivCorp", FieldType::Logical, 0},
        {28, "NameKana", FieldType::Alpha, 25},    {33, "EMail2", FieldType::Alpha, 64},
        {38, "Joint5", FieldType::Alpha, 55},      {48, "JointMyNumber5", FieldType::Alpha, 34},
        {49, "JointOwner", FieldType::LongInt, 0}, {55, "JointPrint5", FieldType::Logical, 0},
        {57, "Sender", FieldType::LongInt, 0},     {65, "Keyword8", FieldType::Alpha, 100},
        {66, "Note", FieldType::Memo, 100},        {76, "ProtectMemo10", FieldType::Alpha, 130},
        {78, "ExtLink", FieldType::Memo, 100},     {81, "AddDateTime", FieldType::Timestamp, 0},
        {85, "CodeGenre", FieldType::LongInt, 0},
    };
    for (const auto& s : spots) {
        SCOPED_TRACE(s.name);
        const TableField f = t->field(s.number - 1);
        EXPECT_EQ(f.name(), QLatin1String(s.name));
        EXPECT_EQ(f.type(), s.type);
        EXPECT_EQ(f.size(), s.size);
    }

    QStringList names;
    for (const IndexDef& idx : def.indexes)
        names.append(idx.primary ? QStringLiteral("(primary)")
                                 : idx.name + (idx.caseInsensitive ? QStringLiteral("/i") : QString()));
    EXPECT_EQ(
        names.join(' '),
        "(primary) Group CustomCode Tel Fax Portable1 Portable2 Pos Adrs/i MyNumber CorpKana/i EmployeeNo "
        "NameKana/i Keyword1/i Keyword2/i Keyword3/i Keyword4/i Keyword5/i Keyword6/i Keyword7/i Keyword8/i "
        "Category/i");
    EXPECT_EQ(def.findIndex(QStringLiteral("Adrs"))->fields.join(';'), "JisCode;Adrs2;Adrs3");
    EXPECT_EQ(def.findIndex(QStringLiteral("Category"))->fields.join(';'), "CodeMain;CodeSub;CodeGenre");

    // Every secondary index exists in the file, so the walks below are index scans.
    t->close();
    sqlite3* db = nullptr;
    ASSERT_EQ(
        sqlite3_open_v2(QFile::encodeName(path("Adrs.DB")).constData(), &db, SQLITE_OPEN_READONLY, nullptr),
        SQLITE_OK);
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(
        db, "SELECT count(*) FROM sqlite_master WHERE type='index' AND tbl_name='Adrs' AND sql IS NOT NULL",
        -1, &st, nullptr);
    ASSERT_EQ(sqlite3_step(st), SQLITE_ROW);
    EXPECT_EQ(sqlite3_column_int(st, 0), 21);
    sqlite3_finalize(st);
    sqlite3_close(db);

    for (const TableDef& other :
         {SenderTableDef(), CategoryTableDef(), TargetTableDef(), ExceptionTableDef(), OriginalTableDef()}) {
        SCOPED_TRACE(other.fileName.toStdString());
        auto o = openNew(other);
        EXPECT_EQ(o->fieldCount(), other.fields.size());
    }
    EXPECT_EQ(SenderTableDef().fields.size(), 42);
    EXPECT_EQ(OriginalTableDef().fields.size(), 6);
}

// NameKana folds ASCII only; CustomCode is plain byte order. Ties go by RecNo, nulls first.
TEST_F(TableEngineTest, WalksFollowIndexOrderBothWaysWithTiesByRecNo)
{
    auto t = openNew(AdrsTableDef());
    const QByteArray values[] = {
        "b",  "A",
        "",   sj(u"ヂ") /* 83 61 */,
        "a",  sj(u"ア") /* 83 41: trail byte looks like 'A' */,
        "B",  sj(u"ｱ"),
        "_x", "a",
    };
    for (const QByteArray& v : values)
        AppendRow(*t, {{"NameKana", v}, {"CustomCode", v}});

    const struct
    {
        const char* index;
        QList<qint64> order;
    } cases[] = {
        {"", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}},
        {"NameKana", {3, 9, 2, 5, 10, 1, 7, 6, 4, 8}},
        {"CustomCode", {3, 2, 7, 9, 5, 10, 1, 6, 4, 8}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.index);
        t->setIndexName(QLatin1String(c.index));
        EXPECT_EQ(walk(*t, true), c.order);
        EXPECT_EQ(walk(*t, false), reversed(c.order));
        // The order kept after each post matches the order read afresh.
        t->refresh();
        EXPECT_EQ(walk(*t, true), c.order);
    }

    // An edit moves the record to its new place; a new record lands after its equals.
    t->setIndexName(QStringLiteral("NameKana"));
    ASSERT_TRUE(t->findKey({QByteArray("b")}));
    t->edit();
    t->fieldByName(QStringLiteral("NameKana")).setAnsi("0");
    EXPECT_EQ(t->post(), 1);
    EXPECT_EQ(t->recNo(), 2);
    EXPECT_EQ(AppendRow(*t, {{"NameKana", QByteArray("A")}}), 11);
    EXPECT_EQ(walk(*t, true), (QList<qint64>{3, 1, 9, 2, 5, 10, 11, 7, 6, 4, 8}));
    EXPECT_TRUE(t->fieldByName(QStringLiteral("Tel")).isNull());
}

// A read batch reads a snapshot, is no transaction for posting, and lets other writers in once it ends.
TEST_F(TableEngineTest, ReadBatchReadsASnapshotAndEndsCleanly)
{
    auto t = openNew(AdrsTableDef());
    AppendRow(*t, {{"CustomCode", QByteArray("A")}});
    t->beginReadBatch();
    EXPECT_FALSE(t->inTransaction());
    EXPECT_EQ(walk(*t, true), (QList<qint64>{1}));
    t->beginReadBatch(); // a second begin changes nothing
    t->endReadBatch();
    t->endReadBatch(); // nor a second end
    // Posting after the batch commits at once, and another connection writes freely.
    EXPECT_EQ(AppendRow(*t, {{"CustomCode", QByteArray("B")}}), 2);
    auto other = openExisting(QStringLiteral("Adrs.DB"));
    EXPECT_EQ(AppendRow(*other, {{"CustomCode", QByteArray("C")}}), 3);
    t->refresh();
    EXPECT_EQ(walk(*t, true), (QList<qint64>{1, 2, 3}));
    // Inside a write transaction a batch is nothing.
    t->startTransaction();
    t->beginReadBatch();
    EXPECT_TRUE(t->inTransaction());
    t->endReadBatch();
    t->commit();
    EXPECT_FALSE(t->inTransaction());
}

// Walks read rows in blocks with only the fields asked for so far; a field asked for late must still be
// right.
TEST_F(TableEngineTest, FieldsAskedForLateInAWalkReadTrue)
{
    auto t = openNew(AdrsTableDef());
    t->startTransaction();
    for (int i = 1; i <= 300; ++i)
        AppendRow(*t, {{"Group", i % 7},
                       {"Tel", QByteArray::number(5000 + i)},
                       {"NameKana", QByteArray::number(i % 10)}});
    t->commit();
    for (const bool forward : {true, false}) {
        SCOPED_TRACE(forward);
        int seen = 0;
        int bad = 0;
        forward ? t->first() : t->last();
        while (!(forward ? t->eof() : t->bof())) {
            const qint64 recNo = t->fieldByName(QStringLiteral("RecNo")).asInteger();
            bad += t->fieldByName(QStringLiteral("Group")).asInteger() != recNo % 7;
            if (++seen > 100)
                bad += t->fieldByName(QStringLiteral("Tel")).asAnsi() != QByteArray::number(5000 + recNo);
            forward ? t->next() : t->prior();
        }
        EXPECT_EQ(seen, 300);
        EXPECT_EQ(bad, 0);
    }

    // A change by another object shows once the order is read again.
    auto other = openExisting(QStringLiteral("Adrs.DB"));
    ASSERT_TRUE(other->findKey({150}));
    other->edit();
    other->fieldByName(QStringLiteral("Tel")).setAnsi("999");
    other->post();
    t->first();
    ASSERT_TRUE(t->findKey({150}));
    EXPECT_EQ(t->fieldByName(QStringLiteral("Tel")).asAnsi(), "999");
}

// Long walks read ever bigger blocks; what others change meanwhile shows as it would row by row: a record
// they delete is gone, one they add is not part of the order read, and the rows read are the stored ones.
TEST_F(TableEngineTest, LongWalksAcrossBlocksSeeOthersChanges)
{
    constexpr int kRows = 1500;
    auto t = openNew(AdrsTableDef());
    t->startTransaction();
    for (int i = 1; i <= kRows; ++i)
        AppendRow(*t, {{"Tel", QByteArray::number(100000 + (i * 7919) % kRows)}, {"Group", i % 11}});
    t->commit();
    // Gaps in the numbers, so that another user can add a record between the ones read.
    for (const int gap : {700, 701, 702})
        ASSERT_TRUE(t->findKey({gap}));
    for (const int gap : {702, 701, 700}) {
        ASSERT_TRUE(t->findKey({gap}));
        t->deleteRecord();
    }
    for (const char* index : {"", "Tel"}) {
        for (const bool forward : {true, false}) {
            SCOPED_TRACE(std::string(index) + (forward ? " forward" : " backward"));
            t->setIndexName(QLatin1String(index));
            t->refresh();
            const QList<qint64> order = walk(*t, forward);
            ASSERT_EQ(order.size(), kRows - 3);
            auto other = openExisting(QStringLiteral("Adrs.DB"));
            forward ? t->first() : t->last();
            // Before the first read: at the ends of blocks still to come, and one added into a gap.
            const int at[] = {64, 65, 576, 577, 1100};
            QList<qint64> expected = order;
            for (const int i : at)
                if (other->findKey({order[i]}))
                    other->deleteRecord();
            for (int i = 4; i >= 0; --i)
                expected.removeAt(at[i]);
            other->append();
            other->fieldByName(QStringLiteral("RecNo")).setInteger(701);
            other->fieldByName(QStringLiteral("Tel")).setAnsi("100000");
            other->post();
            QList<qint64> seen;
            int gone = 0;
            int bad = 0;
            while (!(forward ? t->eof() : t->bof())) {
                try {
                    const qint64 recNo = t->fieldByName(QStringLiteral("RecNo")).asInteger();
                    bad += t->fieldByName(QStringLiteral("Group")).asInteger() != recNo % 11;
                    seen.append(recNo);
                } catch (const RecordGoneError&) {
                    ++gone;
                }
                forward ? t->next() : t->prior();
            }
            EXPECT_EQ(gone, 5);
            EXPECT_EQ(bad, 0);
            EXPECT_EQ(seen, expected);
            // Put back for the next round.
            other->setIndexName(QString());
            ASSERT_TRUE(other->findKey({701}));
            other->deleteRecord();
            for (const int i : at) {
                other->append();
                other->fieldByName(QStringLiteral("RecNo")).setInteger(order[i]);
                other->fieldByName(QStringLiteral("Group")).setInteger(order[i] % 11);
                other->post();
            }
        }
    }
}

// Finds search the order with the keys they read kept; an edit, ours or another's, moves a record's key.
TEST_F(TableEngineTest, FindsFollowEditedKeys)
{
    auto t = openNew(AdrsTableDef());
    t->startTransaction();
    for (int i = 1; i <= 200; ++i)
        AppendRow(*t, {{"Tel", QByteArray::number(1000 + i)}});
    t->commit();
    t->setIndexName(QStringLiteral("Tel"));
    for (int i = 1; i <= 200; i += 7)
        ASSERT_TRUE(t->findKey({QByteArray::number(1000 + i)}));
    auto other = openExisting(QStringLiteral("Adrs.DB"));
    ASSERT_TRUE(other->findKey({100}));
    other->edit();
    other->fieldByName(QStringLiteral("Tel")).setAnsi("0999");
    other->post();
    ASSERT_TRUE(t->findKey({QByteArray("1101")}));
    t->edit();
    t->fieldByName(QStringLiteral("Tel")).setAnsi("2000");
    t->post();
    EXPECT_FALSE(t->findKey({QByteArray("1100")}));
    EXPECT_FALSE(t->findKey({QByteArray("1101")}));
    ASSERT_TRUE(t->findKey({QByteArray("0999")}));
    EXPECT_EQ(t->currentKey(), 100);
    EXPECT_EQ(t->recNo(), 1);
    ASSERT_TRUE(t->findKey({QByteArray("2000")}));
    EXPECT_EQ(t->currentKey(), 101);
    EXPECT_EQ(t->recNo(), 200);
    for (int i = 1; i <= 200; ++i)
        if (i != 100 && i != 101)
            EXPECT_TRUE(t->findKey({QByteArray::number(1000 + i)})) << i;
}

TEST_F(TableEngineTest, FindKeyNearestKeyAndRanges)
{
    auto t = openNew(AdrsTableDef());
    const int codes[][3] = {{1, 2, 3}, {1, 1, 5}, {2, 0, 0}, {1, 2, 1}, {3, 1, 1}};
    for (const auto& c : codes)
        AppendRow(*t, {{"CodeMain", c[0]},
                       {"CodeSub", c[1]},
                       {"CodeGenre", c[2]},
                       {"Tel", QByteArray::number(c[0] * 100 + c[1])}});

    t->setIndexName(QStringLiteral("Category"));
    EXPECT_TRUE(t->findKey({1, 2}));
    EXPECT_EQ(t->currentKey(), 4);
    EXPECT_FALSE(t->findKey({1, 3}));
    EXPECT_EQ(t->currentKey(), 4) << "a failed find leaves the cursor";
    t->findNearest({1, 3});
    EXPECT_EQ(t->currentKey(), 3);
    t->findNearest({9});
    EXPECT_TRUE(t->eof());
    EXPECT_EQ(t->currentKey(), 5);

    t->setRange({1}, {1});
    EXPECT_EQ(t->recordCount(), 3);
    EXPECT_EQ(walk(*t, true), (QList<qint64>{2, 4, 1}));
    EXPECT_EQ(walk(*t, false), (QList<qint64>{1, 4, 2}));
    EXPECT_FALSE(t->findKey({2})) << "finds stay within the range";
    t->setRange({1, 2}, {2});
    EXPECT_EQ(walk(*t, true), (QList<qint64>{4, 1, 3}));
    EXPECT_TRUE(t->findKey({1})) << "record 2 matches too, before the range";
    EXPECT_EQ(t->currentKey(), 4);
    t->setRange({}, {1, 1});
    EXPECT_EQ(walk(*t, true), (QList<qint64>{2}));
    t->setRange({4}, {});
    EXPECT_TRUE(t->isEmpty());
    EXPECT_TRUE(t->eof() && t->bof());
    t->cancelRange();
    EXPECT_EQ(t->recordCount(), 5);

    // Primary key and alpha keys; a key longer than the index is refused.
    t->setIndexName(QString());
    EXPECT_TRUE(t->findKey({3}));
    EXPECT_EQ(t->fieldByName(QStringLiteral("Tel")).asAnsi(), "200");
    t->setIndexName(QStringLiteral("Tel"));
    EXPECT_TRUE(t->findKey({QByteArray("102")}));
    EXPECT_EQ(t->currentKey(), 1) << "ties go by RecNo";
    EXPECT_THROW(t->findKey({QByteArray("1"), 2}), TableError);
}

TEST_F(TableEngineTest, LocateMatchesExactlyOrIgnoringCaseOrByPrefix)
{
    auto t = openNew(CategoryTableDef());
    int key = 1;
    for (const QByteArray& kana :
         {QByteArray("abc"), QByteArray("ABD"), sj(u"ｶﾌﾞｼｷｶﾞｲｼｬ"), QByteArray("Abc")})
        AppendRow(*t, {{"RecNo", key++}, {"Kana", kana}});
    const struct
    {
        QByteArray value;
        LocateOptions options;
        qint64 found; // 0: none
    } cases[] = {
        {"Abc", {}, 4},
        {"ABC", {}, 0},
        {"ABC", {true, false}, 1},
        {"ab", {false, true}, 1},
        {"AB", {true, true}, 1},
        {"AB", {false, true}, 2},
        {sj(u"ｶﾌﾞ"), {false, true}, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value.toStdString());
        t->first();
        EXPECT_EQ(t->locate({QStringLiteral("Kana")}, {c.value}, c.options), c.found != 0);
        if (c.found) {
            EXPECT_EQ(t->currentKey(), c.found);
        }
    }
}

// A locate lands on the first match in the order of the cursor, within its range, whether an index on the
// field seeks the matches (case-sensitive CustomCode, case-insensitive Keyword1) or no index does (Note).
TEST_F(TableEngineTest, LocateLandsOnTheFirstMatchOfTheOrderWithAnIndexOrWithout)
{
    auto t = openNew(AdrsTableDef());
    const QByteArray values[] = {
        "abc", "ABC",    "Abd", sj(u"ア") /* 83 41 */, sj(u"ヂ") /* 83 61 */, "", "abc", "123",
        "X@b", sj(u"ｱ"), "ab",
    };
    qint64 r = 0;
    for (const QByteArray& v : values) {
        ++r;
        // Tel runs against the record numbers: "99" for the first record.
        AppendRow(*t,
                  {{"CustomCode", v}, {"Keyword1", v}, {"Note", v}, {"Tel", QByteArray::number(100 - r)}});
    }
    const struct
    {
        QVariant value;
        bool ignoreCase;
        bool partial;
        QList<qint64> matches;
    } cases[] = {
        {QByteArray("abc"), false, false, {1, 7}},
        {QByteArray("ABC"), false, false, {2}},
        {QByteArray("ABC"), true, false, {1, 2, 7}},
        {QByteArray("ab"), false, true, {1, 7, 11}},
        {QByteArray("aB"), true, true, {1, 2, 3, 7, 11}},
        {QByteArray("abcd"), false, true, {}},
        // Trail bytes are no letters: ア (83 41) and ヂ (83 61) differ ignoring case too.
        {sj(u"ア"), true, false, {4}},
        {sj(u"ヂ"), true, true, {5}},
        {QByteArray("\x83"), true, true, {4, 5}},
        {QByteArray("123"), true, false, {8}},
        {QByteArray("12"), true, true, {8}},
        {QByteArray("x@"), true, true, {9}}, // the byte after "@" is "A"
        {QByteArray("X@"), false, true, {9}},
        {QByteArray("x@"), false, true, {}},
        {QVariant(), false, false, {6}},
        {QByteArray("zzz"), true, true, {}},
    };
    const struct
    {
        const char* index;
        QList<QVariant> from, to; // a range when set
    } orders[] = {
        {"", {}, {}},
        {"Tel", {}, {}},
        {"CustomCode", {}, {}},
        {"Keyword1", {}, {}},
        {"Tel", {QByteArray("92")}, {QByteArray("96")}}, // records 8 down to 4
    };
    for (const auto& o : orders) {
        t->setIndexName(QLatin1String(o.index));
        if (!o.from.isEmpty())
            t->setRange(o.from, o.to);
        const QList<qint64> order = walk(*t, true);
        for (const char* field : {"CustomCode", "Keyword1", "Note"})
            for (const auto& c : cases) {
                SCOPED_TRACE(testing::Message() << o.index << (o.from.isEmpty() ? "" : " range") << " "
                                                << field << " \"" << c.value.toByteArray().toHex().constData()
                                                << "\" " << c.ignoreCase << c.partial);
                const auto first =
                    std::find_if(order.begin(), order.end(), [&](qint64 k) { return c.matches.contains(k); });
                t->last();
                const qint64 before = t->currentKey();
                const bool found = t->locate({QLatin1String(field)}, {c.value}, {c.ignoreCase, c.partial});
                if (first == order.end()) {
                    EXPECT_FALSE(found);
                    EXPECT_EQ(t->currentKey(), before) << "a failed locate leaves the cursor";
                    continue;
                }
                ASSERT_TRUE(found);
                EXPECT_EQ(t->currentKey(), *first);
                const int at = int(first - order.begin());
                EXPECT_EQ(t->recNo(), at + 1);
                t->next();
                if (at + 1 < order.size())
                    EXPECT_EQ(t->currentKey(), order[at + 1]);
                else
                    EXPECT_TRUE(t->eof());
            }
        t->cancelRange();
    }
}

// Texts of bytes that sit at the edges of the case-insensitive order: the bytes around the capitals and
// small letters, lead bytes (81, 83, 9F, E0, FC) whose trail byte can look like a letter, and the bytes
// around them and FF.
QByteArray edgeText(std::mt19937& rng, int maxLength)
{
    static const char kBytes[] = "@AZ[`az{\x7f\x80\x81\x83\x9f\xa0\xdf\xe0\xfc\xfd\xff";
    const int length = std::uniform_int_distribution<int>(0, maxLength)(rng);
    QByteArray text;
    for (int i = 0; i < length; ++i)
        text += kBytes[std::uniform_int_distribution<size_t>(0, sizeof kBytes - 2)(rng)];
    return text;
}

// The text as the case-insensitive order sees it: single-byte capitals in small letters, the byte after a
// lead byte left alone.
QByteArray folded(QByteArray text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        const uchar c = uchar(text[i]);
        if ((c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC))
            ++i;
        else if (c >= 'A' && c <= 'Z')
            text[i] = char(c + 32);
    }
    return text;
}

// A locate of a prefix ignoring case lands on the first record of the order whose text begins with the
// prefix when both are folded, on a field with a case-insensitive index, a case-sensitive one or none,
// and in an order long enough to be searched in steps.
TEST_F(TableEngineTest, PrefixLocateIgnoringCaseFindsTheFirstTextThatBeginsWithThePrefix)
{
    auto t = openNew(AdrsTableDef());
    std::mt19937 rng(106);
    std::vector<QByteArray> texts;
    t->startTransaction();
    for (int i = 0; i < 1500; ++i) {
        texts.push_back(edgeText(rng, 6));
        AppendRow(*t, {{"NameKana", texts.back()},
                       {"CustomCode", texts.back()},
                       {"Note", texts.back()},
                       {"Tel", QByteArray::number(std::uniform_int_distribution<int>(0, 99999)(rng))}});
    }
    t->commit();

    // Prefixes of stored texts with their letters in either case, and texts of their own.
    QList<QByteArray> prefixes = {QByteArray(), "@",        "`",        "Z",        "\x83",  "\x83\x41",
                                  "\xff",       "\xff\xff", "\x81\x40", "\xfc\xff", "a\x80", "\xdf"};
    for (int i = 0; i < 50; ++i) {
        QByteArray p = texts[size_t(i * 29)].left(std::uniform_int_distribution<int>(1, 4)(rng));
        for (char& c : p)
            if (std::isalpha(uchar(c)) && rng() % 2)
                c = char(c ^ 0x20);
        prefixes.append(p);
        prefixes.append(edgeText(rng, 3));
    }
    const auto matches = [](const QByteArray& text, const QByteArray& prefix) {
        return prefix.isEmpty() ? text.isEmpty() : folded(text).startsWith(folded(prefix));
    };
    for (const char* order : {"", "NameKana", "CustomCode", "Tel"}) {
        t->setIndexName(QLatin1String(order));
        const QList<qint64> keys = walk(*t, true);
        for (const char* field : {"NameKana", "CustomCode", "Note"})
            for (const QByteArray& prefix : prefixes) {
                SCOPED_TRACE(testing::Message()
                             << order << " " << field << " \"" << prefix.toHex().constData() << "\"");
                const auto first = std::find_if(keys.begin(), keys.end(), [&](qint64 k) {
                    return matches(texts[size_t(k - 1)], prefix);
                });
                t->last();
                const bool found = t->locate({QLatin1String(field)}, {prefix}, {true, true});
                EXPECT_EQ(found, first != keys.end());
                if (found && first != keys.end()) {
                    EXPECT_EQ(t->currentKey(), *first);
                    EXPECT_EQ(t->recNo(), int(first - keys.begin()) + 1);
                }
            }
    }
}

// In an order too long to look through whole, locates and finds still land on the right place of the record.
TEST_F(TableEngineTest, LocatesAndFindsPlaceTheCursorInALongOrder)
{
    auto t = openNew(AdrsTableDef());
    const QByteArray names[] = {"a", "B", "b", "A", sj(u"ｱ"), "c"};
    std::mt19937 rng(95);
    std::vector<int> tels(3000);
    std::iota(tels.begin(), tels.end(), 10000);
    std::shuffle(tels.begin(), tels.end(), rng);
    t->startTransaction();
    for (size_t i = 0; i < tels.size(); ++i)
        AppendRow(*t, {{"NameKana", names[i % std::size(names)]}, {"Tel", QByteArray::number(tels[i])}});
    t->commit();

    t->setIndexName(QStringLiteral("NameKana"));
    const QList<qint64> byName = walk(*t, true);
    t->setIndexName(QStringLiteral("Tel"));
    const QList<qint64> byTel = walk(*t, true);
    for (qint64 key = 1; key <= qint64(tels.size()); key += 37) {
        SCOPED_TRACE(key);
        const QByteArray tel = QByteArray::number(tels[size_t(key - 1)]);
        t->setIndexName(QStringLiteral("Tel"));
        ASSERT_TRUE(t->findKey({tel}));
        EXPECT_EQ(t->currentKey(), key);
        EXPECT_EQ(t->recNo(), byTel.indexOf(key) + 1);
        t->setIndexName(QStringLiteral("NameKana"));
        ASSERT_TRUE(t->locate({QStringLiteral("Tel")}, {tel}));
        EXPECT_EQ(t->currentKey(), key);
        EXPECT_EQ(t->recNo(), byName.indexOf(key) + 1);
    }
    // Names tie: the first of them in the order is the lowest record number.
    t->setIndexName(QStringLiteral("NameKana"));
    ASSERT_TRUE(t->findKey({QByteArray("b")}));
    EXPECT_EQ(t->currentKey(), 2);
    EXPECT_EQ(t->recNo(), byName.indexOf(2) + 1);
    ASSERT_TRUE(t->locate({QStringLiteral("NameKana")}, {QByteArray("c")}));
    EXPECT_EQ(t->currentKey(), 6);
    EXPECT_EQ(t->recNo(), byName.indexOf(6) + 1);
    t->setIndexName(QString());
    ASSERT_TRUE(t->locate({QStringLiteral("NameKana")}, {QByteArray("c")}));
    EXPECT_EQ(t->recNo(), 6);
}

TEST_F(TableEngineTest, FieldValuesKeepTheirTypes)
{
    auto t = openNew(AdrsTableDef());
    const QDateTime stamp(QDate(2024, 2, 29), QTime(23, 59, 58, 123));
    t->append();
    t->fieldByName(QStringLiteral("NameKanji")).setString(QStringLiteral("山田太郎"));
    t->fieldByName(QStringLiteral("Note")).setAnsi(QByteArray(5000, 'n')); // memos are not bounded
    t->fieldByName(QStringLiteral("PrivCorp")).setBoolean(true);
    t->fieldByName(QStringLiteral("Latitude")).setInteger(-128000);
    t->fieldByName(QStringLiteral("AddDateTime")).setDateTime(stamp);
    t->fieldByName(QStringLiteral("Tel")).setAnsi("");
    EXPECT_EQ(t->post(), 1);

    EXPECT_EQ(t->fieldByName(QStringLiteral("NameKanji")).asString(), QStringLiteral("山田太郎"));
    EXPECT_EQ(t->fieldByName(QStringLiteral("Note")).asAnsi().size(), 5000);
    EXPECT_TRUE(t->fieldByName(QStringLiteral("PrivCorp")).asBoolean());
    EXPECT_EQ(t->fieldByName(QStringLiteral("PrivCorp")).asAnsi(), "True");
    EXPECT_EQ(t->fieldByName(QStringLiteral("Latitude")).asInteger(), -128000);
    EXPECT_EQ(t->fieldByName(QStringLiteral("AddDateTime")).asDateTime(), stamp);
    EXPECT_TRUE(t->fieldByName(QStringLiteral("Tel")).isNull()) << "an empty alpha value reads as null";
    EXPECT_TRUE(t->fieldByName(QStringLiteral("UpdDateTime")).isNull());
    EXPECT_FALSE(t->fieldByName(QStringLiteral("UpdDateTime")).asDateTime().isValid());
    EXPECT_FALSE(t->fieldByName(QStringLiteral("IgnoreName")).asBoolean());

    EXPECT_THROW(t->fieldByName(QStringLiteral("Tel")).setAnsi("1"), TableError) << "not in edit state";
    EXPECT_THROW(t->fieldByName(QStringLiteral("NoSuchField")), TableError);
    t->edit();
    EXPECT_THROW(t->fieldByName(QStringLiteral("RecNo")).setInteger(7), TableError)
        << "auto-increment is read-only";
    EXPECT_THROW(t->fieldByName(QStringLiteral("Group")).setAnsi("x1"), TableError);
    t->cancel();
}

TEST_F(TableEngineTest, ValueTooLongForItsFieldIsRefusedNotCut)
{
    auto t = openNew(AdrsTableDef());
    const struct
    {
        const char* field;
        QByteArray value;
        bool fits;
    } cases[] = {
        {"Tel", "03123456789", true},
        {"Tel", "031234567890", false},
        {"Tdfkn", sj(u"神奈川県"), true},
        {"Tdfkn", sj(u"鹿児島県X"), false},
        {"NameKana", QByteArray(25, 'k'), true},
        {"NameKana", QByteArray(26, 'k'), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.field);
        t->append();
        if (c.fits) {
            t->fieldByName(QLatin1String(c.field)).setAnsi(c.value);
            t->post();
            EXPECT_EQ(t->fieldByName(QLatin1String(c.field)).asAnsi(), c.value);
        } else {
            EXPECT_THROW(t->fieldByName(QLatin1String(c.field)).setAnsi(c.value), FieldTooLongError);
            EXPECT_TRUE(t->fieldByName(QLatin1String(c.field)).isNull());
            t->cancel();
        }
    }
    EXPECT_EQ(t->recordCount(), 3);

    // A row written past the engine is still held to the size by the file itself.
    t->close();
    sqlite3* db = nullptr;
    sqlite3_open(QFile::encodeName(path("Adrs.DB")).constData(), &db);
    EXPECT_NE(sqlite3_exec(db, "INSERT INTO Adrs (Tel) VALUES (x'303132333435363738393031')", nullptr,
                           nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(db);
}

TEST_F(TableEngineTest, OpenNeedsTheTablePasswordInTheSession)
{
    Table::createTable(path("Sender.DB"), SenderTableDef(), TablePassword);
    Table::createTable(path("Category.DB"), CategoryTableDef());

    TableSession bare;
    Table t(bare);
    t.setDatabaseName(m_dir.path());
    t.setTableName(QStringLiteral("Sender.DB"));
    EXPECT_THROW(t.open(), TableNoPasswordError);
    bare.addPassword(QStringLiteral("tolvemq584"));
    EXPECT_THROW(t.open(), TableNoPasswordError);
    bare.addPassword(TablePassword);
    EXPECT_NO_THROW(t.open());
    t.close();
    bare.removePassword(TablePassword);
    EXPECT_THROW(t.open(), TableNoPasswordError);

    t.setTableName(QStringLiteral("Category.DB"));
    EXPECT_NO_THROW(t.open()) << "a table made without a password opens freely";
}

TEST_F(TableEngineTest, SharedAndExclusiveOpensConflictBetweenProcesses)
{
    Table::createTable(path("Adrs.DB"), AdrsTableDef(), TablePassword);
    auto startHolder = [&](QProcess& p, const char* mode) {
        return StartHolder(p,
                           {{"TABLE_HOLD_PATH", path("Adrs.DB")}, {"TABLE_HOLD_MODE", QLatin1String(mode)}});
    };
    auto opens = [&](bool exclusive) {
        try {
            openExisting(QStringLiteral("Adrs.DB"), exclusive);
            return true;
        } catch (const TableLockedError&) {
            return false;
        }
    };

    {
        QProcess holder;
        ASSERT_EQ(startHolder(holder, "exclusive"), "open");
        EXPECT_FALSE(opens(false));
        EXPECT_FALSE(opens(true));
        StopHolder(holder);
    }
    {
        QProcess holder;
        ASSERT_EQ(startHolder(holder, "shared"), "open");
        EXPECT_TRUE(opens(false));
        EXPECT_FALSE(opens(true));
        StopHolder(holder);
    }
    EXPECT_TRUE(opens(true)) << "the lock goes with the process";
    {
        auto mine = openExisting(QStringLiteral("Adrs.DB"), true);
        QProcess holder;
        EXPECT_EQ(startHolder(holder, "shared"), "locked");
        holder.waitForFinished(20000);
        // Two objects of one process conflict in the same way.
        EXPECT_FALSE(opens(false));
    }
}

TEST_F(TableEngineTest, ChangesOfAnotherObjectAppearAfterRefresh)
{
    auto a = openNew(AdrsTableDef());
    auto b = openExisting(QStringLiteral("Adrs.DB"));
    AppendRow(*a, {{"Tel", QByteArray("1")}});
    AppendRow(*a, {{"Tel", QByteArray("2")}});
    EXPECT_EQ(b->recordCount(), 2);
    b->setIndexName(QStringLiteral("Tel"));
    EXPECT_EQ(walk(*b, true), (QList<qint64>{1, 2}));

    // b stands on record 2; a deletes it and b cannot edit what is gone.
    a->first();
    a->next();
    a->deleteRecord();
    EXPECT_EQ(a->recordCount(), 1);
    EXPECT_TRUE(b->findKey({QByteArray("1")}));
    b->refresh();
    EXPECT_EQ(b->recordCount(), 1);
    EXPECT_TRUE(b->findKey({QByteArray("1")}));
    b->edit();
    b->fieldByName(QStringLiteral("Tel")).setAnsi("3");
    a->first();
    a->deleteRecord();
    EXPECT_THROW(b->post(), TableError);
    b->cancel();
    EXPECT_EQ(b->recordCount(), 0);
}

// A record deleted under the cursor by another table object or process is a typed error, never a crash;
// the cursor walks on past it, and without any current record the fields read null.
TEST_F(TableEngineTest, ReadingARecordDeletedElsewhereRaisesRecordGone)
{
    const auto tel = [](Table& t) { return t.fieldByName(QStringLiteral("Tel")).asAnsi(); };
    for (const bool otherProcess : {false, true}) {
        SCOPED_TRACE(otherProcess ? "another process" : "another table object");
        auto t = openNew(AdrsTableDef());
        for (int i = 1; i <= 6; ++i)
            AppendRow(*t, {{"Tel", QByteArray::number(i)}});
        const auto deleteElsewhere = [&](const char* recNos) {
            if (otherProcess) {
                QProcess holder;
                ASSERT_EQ(StartHolder(holder, {{"TABLE_HOLD_PATH", path("Adrs.DB")},
                                               {"TABLE_HOLD_DELETE", QLatin1String(recNos)}}),
                          "open");
                StopHolder(holder);
            } else {
                auto other = openExisting(QStringLiteral("Adrs.DB"));
                for (const QByteArray& recNo : QByteArray(recNos).split(','))
                    if (other->findKey({recNo.toInt()}))
                        other->deleteRecord();
            }
        };

        // A walk: rows 3 and 4 go after the walk has begun.
        t->first();
        EXPECT_EQ(tel(*t), "1");
        deleteElsewhere("3,4");
        QByteArrayList seen;
        int gone = 0;
        for (t->next(); !t->eof(); t->next()) {
            try {
                seen.append(tel(*t));
            } catch (const RecordGoneError&) {
                ++gone;
            }
        }
        EXPECT_EQ(seen, (QByteArrayList{"2", "5", "6"}));
        EXPECT_EQ(gone, 2);

        // Found, then deleted before it is read; every kind of read says so.
        ASSERT_TRUE(t->findKey({5}));
        deleteElsewhere("5");
        EXPECT_THROW(tel(*t), RecordGoneError);
        EXPECT_THROW(t->fieldByName(QStringLiteral("Group")).isNull(), RecordGoneError);
        EXPECT_THROW(t->fieldByName(QStringLiteral("AddDateTime")).asDateTime(), RecordGoneError);
        EXPECT_THROW(t->edit(), RecordGoneError);
        EXPECT_FALSE(t->findKey({5}));
        ASSERT_TRUE(t->findKey({6}));
        EXPECT_EQ(tel(*t), "6");

        // No current record: null fields.
        deleteElsewhere("1,2,6");
        t->refresh();
        EXPECT_TRUE(t->isEmpty());
        EXPECT_TRUE(t->fieldByName(QStringLiteral("Tel")).isNull());
        EXPECT_EQ(t->fieldByName(QStringLiteral("Group")).asInteger(), 0);
        t.reset();
        QFile::remove(path("Adrs.DB"));
    }
}

// Records that the indexes name but the table lacks, with nobody else writing: the table is damaged, and
// every read, edit and deletion of such a record says so instead of blaming another user.
TEST_F(TableEngineTest, RecordMissingFromADamagedTableIsDamageNotDeletion)
{
    {
        auto t = openNew(AdrsTableDef());
        for (int i = 1; i <= 4; ++i)
            AppendRow(*t, {{"Tel", QByteArray::number(i)}});
    }
    LeaveInIndexesOnly(path("Adrs.DB"), "Adrs", {2, 3});
    auto t = openExisting(QStringLiteral("Adrs.DB"));
    const auto tel = [&t] { return t->fieldByName(QStringLiteral("Tel")).asAnsi(); };
    ASSERT_TRUE(t->findKey({2}));
    EXPECT_THROW(tel(), TableDamagedError);
    EXPECT_THROW(t->edit(), TableDamagedError);
    try {
        t->deleteRecord();
        ADD_FAILURE() << "a record the table lacks was deleted";
    } catch (const TableDamagedError& e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("damaged"))) << e.message().toStdString();
    }
    // The records around it still read.
    t->setIndexName(QStringLiteral("Tel"));
    ASSERT_TRUE(t->findKey({QByteArray("4")}));
    EXPECT_EQ(tel(), "4");
}

TEST_F(TableEngineTest, DeleteMovesToTheNextRecord)
{
    auto t = openNew(AdrsTableDef());
    for (int i = 0; i < 4; ++i)
        AppendRow(*t, {{"Group", i}});
    t->findKey({2});
    t->deleteRecord();
    EXPECT_EQ(t->currentKey(), 3);
    t->last();
    t->deleteRecord();
    EXPECT_EQ(t->currentKey(), 3);
    t->edit(); // deleting from edit state drops the edit
    t->deleteRecord();
    EXPECT_EQ(walk(*t, true), (QList<qint64>{1}));
}

TEST_F(TableEngineTest, FieldsReadNullWithoutACurrentRecord)
{
    auto t = openNew(AdrsTableDef());
    t->first();
    ASSERT_TRUE(t->eof());
    EXPECT_TRUE(t->fieldByName(QStringLiteral("CorpKanji")).isNull());
    EXPECT_TRUE(t->fieldByName(QStringLiteral("Note")).asAnsi().isEmpty());
    EXPECT_EQ(t->fieldByName(QStringLiteral("Group")).asInteger(), 0);
}

TEST_F(TableEngineTest, PackKeepsAutoIncrementNumbersAndNeedsAnExclusiveOpen)
{
    {
        auto shared = openNew(AdrsTableDef());
        EXPECT_THROW(shared->pack(), TableLockedError);
    }
    auto t = openExisting(QStringLiteral("Adrs.DB"), true);
    for (int i = 0; i < 5; ++i)
        AppendRow(*t, {{"NameKana", QByteArray(20, char('a' + i))}});
    t->last();
    t->deleteRecord();
    t->first();
    t->deleteRecord();
    t->pack();
    EXPECT_EQ(walk(*t, true), (QList<qint64>{2, 3, 4}));
    EXPECT_EQ(AppendRow(*t, {}), 6) << "numbers of deleted records are never given again";
    t->regenerateIndexes();
    t->setIndexName(QStringLiteral("NameKana"));
    EXPECT_EQ(walk(*t, true), (QList<qint64>{6, 2, 3, 4}));
    EXPECT_TRUE(t->integrityCheck().isEmpty());

    // A primary key given by the caller must be new.
    auto s = openNew(SenderTableDef());
    AppendRow(*s, {{"RecNo", 7}});
    EXPECT_THROW(AppendRow(*s, {{"RecNo", 7}}), KeyViolationError);
    s->cancel();
    EXPECT_EQ(s->recordCount(), 1);
}

// A page of an index turned to zeros: the table still opens and its records read, and a rebuild makes the
// indexes anew from them in a file that keeps the password record, the definition, the record numbers and
// the file's mode. A page of the records themselves is damage the rebuild refuses, leaving the file as it was.
TEST_F(TableEngineTest, RebuildMakesDamagedIndexesAnewFromTheRecords)
{
    const QString file = path("Adrs.DB");
    QList<QByteArray> rows;
    {
        auto t = openNew(AdrsTableDef());
        for (int i = 1; i <= 300; ++i) {
            const QByteArray kana = "kana" + QByteArray::number(1000 - i);
            AppendRow(*t, {{"NameKana", kana}, {"Tel", QByteArray::number(i)}, {"Note", QByteArray(300, 'n')}});
            rows.append(QByteArray::number(i) + ' ' + kana);
        }
        t->last();
        t->deleteRecord();
        rows.removeLast();
    }
    ASSERT_TRUE(QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner));
    const QByteArray sound = ReadFileBytes(file);
    const auto read = [](Table& t) {
        QList<QByteArray> values;
        for (t.first(); !t.eof(); t.next())
            values.append(QByteArray::number(t.fieldByName(QStringLiteral("RecNo")).asInteger()) + ' ' +
                          t.fieldByName(QStringLiteral("NameKana")).asAnsi());
        return values;
    };

    const struct
    {
        const char* what;
        QStringList indexes;
    } indexCases[] = {
        {"one index", {QStringLiteral("NameKana")}},
        // Whichever index SQLite would read the record numbers from is among them.
        {"every index", [] {
             QStringList all;
             for (const IndexDef& idx : AdrsTableDef().indexes)
                 if (!idx.primary)
                     all.append(idx.name);
             return all;
         }()},
    };
    for (const auto& c : indexCases) {
        SCOPED_TRACE(c.what);
        WriteFileBytes(file, sound);
        for (const QString& name : c.indexes)
            ZeroPage(file, PageOf(file, QStringLiteral("SELECT rootpage FROM sqlite_schema WHERE name = 'Adrs.%1'")
                                            .arg(name)
                                            .toUtf8()
                                            .constData()));
        auto t = openExisting(QStringLiteral("Adrs.DB"), true);
        EXPECT_THROW(t->regenerateIndexes(), TableDamagedError);
        ASSERT_TRUE(t->findKey({150}));
        t->rebuild();
        EXPECT_EQ(t->currentKey(), 150);
        EXPECT_TRUE(t->integrityCheck().isEmpty()) << t->integrityCheck().join(u'\n').toStdString();
        EXPECT_EQ(read(*t), rows);
        t->setIndexName(QStringLiteral("NameKana"));
        EXPECT_EQ(read(*t), QList<QByteArray>(rows.rbegin(), rows.rend()));
        EXPECT_EQ(AppendRow(*t, {}), 301) << "numbers of deleted records are never given again";
        t->close();
        EXPECT_NO_THROW(Table::verifyTableFile(file, AdrsTableDef(), m_session));
        TableSession without;
        Table other(without);
        other.setTableName(file);
        EXPECT_THROW(other.open(), TableNoPasswordError);
        EXPECT_EQ(QFileInfo(file).permissions() & 0x7077, QFile::ReadOwner | QFile::WriteOwner);
        EXPECT_EQ(QDir(m_dir.path()).entryList(QDir::Files | QDir::Hidden),
                  QStringList({QStringLiteral("Adrs.DB"), QStringLiteral("Adrs.DB.lck")}));
    }

    WriteFileBytes(file, sound);
    ZeroPage(file, PageOf(file, "SELECT pageno FROM dbstat WHERE name = 'Adrs' AND pagetype = 'leaf' "
                                "ORDER BY pageno LIMIT 1 OFFSET 3"));
    const QByteArray damaged = ReadFileBytes(file);
    {
        auto shared = openExisting(QStringLiteral("Adrs.DB"));
        EXPECT_THROW(shared->rebuild(), TableLockedError);
    }
    auto t = openExisting(QStringLiteral("Adrs.DB"), true);
    EXPECT_THROW(t->rebuild(), TableDamagedError);
    EXPECT_TRUE(t->active());
    t->close();
    EXPECT_EQ(ReadFileBytes(file), damaged);
    EXPECT_EQ(QDir(m_dir.path()).entryList(QDir::Files | QDir::Hidden),
              QStringList({QStringLiteral("Adrs.DB"), QStringLiteral("Adrs.DB.lck")}));
}

// Child mode: rebuilds the table REBUILD_TABLE in an exclusive open; the parent has it killed on the way.
TEST(TableEngineKillChild, RebuildsTheTable)
{
    const QString file = qEnvironmentVariable("REBUILD_TABLE");
    if (file.isEmpty())
        GTEST_SKIP() << "the child of TableEngineTest.ARebuildKilledBeforeItsSwapLeavesTheTableAsItWas";
    TableSession session;
    session.addPassword(TablePassword);
    Table t(session);
    t.setTableName(file);
    t.setExclusive(true);
    t.open();
    t.rebuild();
    std::_Exit(0);
}

// Killed with the rebuilt file complete beside the table: the table is the old one, whole, and the next
// rebuild sweeps what the killed one left.
TEST_F(TableEngineTest, ARebuildKilledBeforeItsSwapLeavesTheTableAsItWas)
{
    const QString file = path("Adrs.DB");
    {
        auto t = openNew(AdrsTableDef());
        for (int i = 0; i < 50; ++i)
            AppendRow(*t, {{"NameKana", QByteArray("kana") + QByteArray::number(i)}});
    }
    const QByteArray before = ReadFileBytes(file);
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("REBUILD_TABLE"), file);
    env.insert(QStringLiteral("TOVAREL_KILL_AT"), QStringLiteral("rebuild:1"));
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=TableEngineKillChild.*")});
    ASSERT_TRUE(child.waitForFinished(60000));
    ASSERT_EQ(child.exitStatus(), QProcess::CrashExit);
    EXPECT_EQ(ReadFileBytes(file), before);
    const QStringList left = QDir(m_dir.path()).entryList({QStringLiteral(".Adrs.DB.*")}, QDir::Files | QDir::Hidden);
    EXPECT_EQ(left.size(), 1) << left.join(u' ').toStdString();

    auto t = openExisting(QStringLiteral("Adrs.DB"), true);
    EXPECT_EQ(t->recordCount(), 50);
    t->rebuild();
    EXPECT_EQ(t->recordCount(), 50);
    EXPECT_TRUE(t->integrityCheck().isEmpty());
    EXPECT_EQ(QDir(m_dir.path()).entryList(QDir::Files | QDir::Hidden),
              QStringList({QStringLiteral("Adrs.DB"), QStringLiteral("Adrs.DB.lck")}));
}

TEST_F(TableEngineTest, CreationLeavesEitherTheWholeTableOrNothing)
{
    const QString adrs = path("Adrs.DB");
    for (int step = 1; step <= 4; ++step) {
        SCOPED_TRACE(step);
        TableEngine::setCreateFailureStep(step);
        EXPECT_THROW(Table::createTable(adrs, AdrsTableDef(), TablePassword), TableError);
        TableEngine::setCreateFailureStep(0);
        EXPECT_TRUE(
            QDir(m_dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).isEmpty());
    }

    TableDef broken = CategoryTableDef();
    broken.indexes.append({QStringLiteral("Missing"), {QStringLiteral("NoSuchField")}, false, false});
    try {
        Table::createTable(path("Category.DB"), broken);
        FAIL() << "a bad definition was accepted";
    } catch (const TableError& e) {
        EXPECT_EQ(e.code(), TableErrorCode::BadDefinition);
    }
    EXPECT_FALSE(QFile::exists(path("Category.DB")));

    Table::createTable(adrs, AdrsTableDef(), TablePassword);
    {
        auto t = openExisting(QStringLiteral("Adrs.DB"));
        AppendRow(*t, {{"Tel", QByteArray("0312345678")}});
    }
    try {
        Table::createTable(adrs, AdrsTableDef(), TablePassword);
        FAIL() << "an existing table was replaced";
    } catch (const TableError& e) {
        EXPECT_EQ(e.code(), TableErrorCode::Exists);
    }
    EXPECT_EQ(openExisting(QStringLiteral("Adrs.DB"))->recordCount(), 1);
    EXPECT_THROW(Table::createTable(path("nofolder/Adrs.DB"), AdrsTableDef()), TableMissingError);
}

// The password record, the lock file and the creation's temporaries cannot be turned against the engine.
TEST_F(TableEngineTest, PasswordRecordLockFileAndTemporariesAreChecked)
{
    // A huge iteration count is damage, told at once instead of deriving for many minutes.
    Table::createTable(path("Adrs.DB"), AdrsTableDef(), TablePassword);
    {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(QFile::encodeName(path("Adrs.DB")).constData(), &db), SQLITE_OK);
        EXPECT_EQ(sqlite3_exec(db,
                               "UPDATE TableInfo SET value = '2147483647' WHERE key = 'password.iterations'",
                               nullptr, nullptr, nullptr),
                  SQLITE_OK);
        EXPECT_EQ(sqlite3_changes(db), 1);
        sqlite3_close(db);
    }
    EXPECT_THROW(openExisting(QStringLiteral("Adrs.DB")), TableDamagedError);

    // A lock file that is a link or a folder refuses the open; nothing is made where a link points.
    Table::createTable(path("Sender.DB"), SenderTableDef());
    const QString target = path("elsewhere");
    ASSERT_TRUE(QFile::link(target, path("Sender.DB.lck")));
    EXPECT_THROW(openExisting(QStringLiteral("Sender.DB")), TableError);
    EXPECT_FALSE(QFileInfo::exists(target));
    QFile::remove(path("Sender.DB.lck"));
    ASSERT_TRUE(QDir().mkdir(path("Sender.DB.lck")));
    EXPECT_THROW(openExisting(QStringLiteral("Sender.DB")), TableError);
    QDir().rmdir(path("Sender.DB.lck"));
    EXPECT_NO_THROW(openExisting(QStringLiteral("Sender.DB")));

    // A new table gets the mode the umask leaves, and the umask stays as it was.
    const mode_t old = ::umask(027);
    Table::createTable(path("Category.DB"), CategoryTableDef());
    EXPECT_EQ(::umask(old), mode_t(027));
    EXPECT_EQ(QFileInfo(path("Category.DB")).permissions() & 0x7777,
              QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser | QFile::ReadGroup);

    // What killed creations left goes with the next creation in the folder; a creation still running
    // (its temporary locked) keeps its file.
    WriteFileBytes(path(".Target.DB.aB3dE6"), "left by a killed run");
    WriteFileBytes(path(".Target.DB.aB3dE6-journal"), "journal");
    WriteFileBytes(path(".Exception.DB.Zz9yX8-journal"), "orphan journal");
    WriteFileBytes(path(".Original.DB.live01"), "being built");
    const int live = ::open(QFile::encodeName(path(".Original.DB.live01")).constData(), O_RDONLY);
    ASSERT_GE(live, 0);
    ASSERT_EQ(::flock(live, LOCK_EX), 0);
    Table::createTable(path("Target.DB"), TargetTableDef());
    EXPECT_EQ(QDir(m_dir.path()).entryList({QStringLiteral(".*")}, QDir::Files | QDir::Hidden),
              QStringList{QStringLiteral(".Original.DB.live01")});
    ::close(live);
}

TEST_F(TableEngineTest, DamagedAndMissingFilesAreTold)
{
    EXPECT_THROW(openExisting(QStringLiteral("Adrs.DB")), TableMissingError);

    WriteFileBytes(path(QStringLiteral("Adrs.DB")), QByteArray(8192, 'x'));
    EXPECT_THROW(openExisting(QStringLiteral("Adrs.DB")), TableDamagedError);
    WriteFileBytes(path(QStringLiteral("Adrs.DB")), QByteArray());
    EXPECT_THROW(openExisting(QStringLiteral("Adrs.DB")), TableDamagedError);

    // Sound header, broken pages: the check finds it and reading says so.
    QFile::remove(path("Adrs.DB"));
    {
        auto t = openNew(AdrsTableDef());
        t->startTransaction();
        for (int i = 0; i < 400; ++i)
            AppendRow(*t,
                      {{"Adrs3", QByteArray(110, char('a' + i % 26))}, {"NameKana", QByteArray::number(i)}});
        t->commit();
    }
    QFile f(path("Adrs.DB"));
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    const qint64 size = f.size();
    f.seek(size / 2);
    f.write(QByteArray(int(size / 4), '\xA5'));
    f.close();
    try {
        auto t = openExisting(QStringLiteral("Adrs.DB"));
        EXPECT_FALSE(t->integrityCheck().isEmpty());
        t->setIndexName(QStringLiteral("NameKana"));
        for (t->first(); !t->eof(); t->next())
            t->fieldByName(QStringLiteral("Adrs3")).asAnsi();
        FAIL() << "the damaged records were read";
    } catch (const TableDamagedError&) {
    }
}

// A FIFO, a link or a folder where SQLite opens a table's journal, write-ahead log or index never holds an
// open: a table opened, proven or copied as it lives is refused at once; a detached copy reads the table
// alone. Each step runs in a child with a deadline, so that a wait for good fails instead of hanging.
TEST_F(TableEngineTest, WhatLiesBesideATableNeverHoldsItsOpen)
{
    {
        auto t = openNew(AdrsTableDef());
        AppendRow(*t, {{"NameKana", QByteArray("A")}});
    }
    const QString table = path(QStringLiteral("Adrs.DB"));
    const std::function<bool(const QByteArray&)> kinds[] = {
        [](const QByteArray& p) { return ::mkfifo(p.constData(), 0644) == 0; },
        [](const QByteArray& p) { return ::symlink("/dev/zero", p.constData()) == 0; },
        [](const QByteArray& p) { return ::mkdir(p.constData(), 0755) == 0; },
    };
    for (const QString& companion : Table::companionFiles(table)) {
        for (int k = 0; k < 3; ++k) {
            SCOPED_TRACE(QFileInfo(companion).fileName().toStdString() + " kind " + std::to_string(k));
            ASSERT_TRUE(kinds[k](QFile::encodeName(companion)));
            const std::optional<QByteArray> answer = ChildDeadline::Run(30000, [&] {
                QByteArray said;
                const auto attempt = [&](const std::function<void()>& step) {
                    try {
                        step();
                        said += "done ";
                    } catch (const TableError&) {
                        said += "refused ";
                    }
                };
                attempt([&] { openExisting(QStringLiteral("Adrs.DB")); });
                attempt([&] { Table::copyTableFile(table, path(QStringLiteral("live.DB")), nullptr); });
                attempt([&] { Table::verifyTableFile(table, AdrsTableDef(), m_session); });
                attempt([&] {
                    Table::copyTableFile(table, path(QStringLiteral("detached.DB")), nullptr,
                                         Table::Source::Detached, m_session);
                });
                return said;
            });
            ASSERT_TRUE(answer) << "a step waited past its deadline";
            EXPECT_EQ(*answer, "refused refused done done ");
            EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("live.DB"))));
            QFile::remove(path(QStringLiteral("detached.DB")));
            if (k == 2)
                ASSERT_TRUE(QDir().rmdir(companion));
            else
                ASSERT_EQ(::unlink(QFile::encodeName(companion).constData()), 0);
        }
    }
    EXPECT_NO_THROW(openExisting(QStringLiteral("Adrs.DB")));
}

// A folder reached through links (a home folder on another disk) holds tables like any other: they open,
// prove and copy live and detached. A table file that is itself a link is still refused.
TEST_F(TableEngineTest, TablesInAFolderBehindLinksWorkButALinkAsTheTableDoesNot)
{
    ASSERT_TRUE(QDir().mkpath(path(QStringLiteral("disk/home"))));
    ASSERT_TRUE(QFile::link(path(QStringLiteral("disk")), path(QStringLiteral("mnt"))));
    ASSERT_TRUE(QFile::link(path(QStringLiteral("mnt/home")), path(QStringLiteral("home"))));
    const QString folder = path(QStringLiteral("home/data/"));
    ASSERT_TRUE(QDir().mkpath(folder));
    Table::createTable(folder + QStringLiteral("Adrs.DB"), AdrsTableDef(), TablePassword);
    {
        Table t(m_session);
        t.setDatabaseName(folder);
        t.setTableName(QStringLiteral("Adrs.DB"));
        ASSERT_NO_THROW(t.open());
        AppendRow(t, {{"NameKana", QByteArray("A")}});
    }
    EXPECT_NO_THROW(Table::verifyTableFile(folder + QStringLiteral("Adrs.DB"), AdrsTableDef(), m_session));
    for (const Table::Source from : {Table::Source::Live, Table::Source::Detached}) {
        const QString copy = folder + QStringLiteral("copy.DB");
        EXPECT_NO_THROW(
            Table::copyTableFile(folder + QStringLiteral("Adrs.DB"), copy, nullptr, from, m_session));
        EXPECT_EQ(TableRowCount(copy), 1);
        QFile::remove(copy);
    }
    ASSERT_TRUE(QFile::link(folder + QStringLiteral("Adrs.DB"), folder + QStringLiteral("Sender.DB")));
    EXPECT_THROW(Table::verifyTableFile(folder + QStringLiteral("Sender.DB"), AdrsTableDef(), m_session),
                 TableDamagedError);
    EXPECT_THROW(Table::copyTableFile(folder + QStringLiteral("Sender.DB"),
                                      folder + QStringLiteral("copy.DB"), nullptr, Table::Source::Detached,
                                      m_session),
                 TableDamagedError);
    EXPECT_FALSE(QFileInfo::exists(folder + QStringLiteral("copy.DB")));
}

// A table marked for a write-ahead log is copied as a table that keeps its journal in place.
TEST_F(TableEngineTest, ACopyKeepsItsJournalInPlace)
{
    openNew(AdrsTableDef());
    {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(QFile::encodeName(path(QStringLiteral("Adrs.DB"))).constData(), &db),
                  SQLITE_OK);
        EXPECT_EQ(sqlite3_exec(db, "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(db);
    }
    ASSERT_EQ(ReadFileBytes(path(QStringLiteral("Adrs.DB"))).mid(18, 2), QByteArray("\x02\x02"));
    const QString copy = path(QStringLiteral("copy/Adrs.DB"));
    QDir().mkpath(path(QStringLiteral("copy")));
    Table::copyTableFile(path(QStringLiteral("Adrs.DB")), copy, nullptr, Table::Source::Detached, m_session);
    EXPECT_EQ(ReadFileBytes(copy).mid(18, 2), QByteArray("\x01\x01"));
    EXPECT_EQ(QDir(path(QStringLiteral("copy"))).entryList(QDir::Files),
              QStringList{QStringLiteral("Adrs.DB")});
}

TEST_F(TableEngineTest, BatchPostsCommitTogetherOrNotAtAll)
{
    auto t = openNew(CategoryTableDef());
    t->startTransaction();
    AppendRow(*t, {{"RecNo", 1}});
    AppendRow(*t, {{"RecNo", 2}});
    t->rollback();
    EXPECT_EQ(t->recordCount(), 0);
    t->startTransaction();
    AppendRow(*t, {{"RecNo", 3}});
    t->commit();
    EXPECT_EQ(openExisting(QStringLiteral("Category.DB"))->recordCount(), 1);
}

// Edits of changing field sets write exactly their fields; a refused post leaves the next edit working.
TEST_F(TableEngineTest, EditsWriteTheirFieldsAfterOtherEditsAndRefusals)
{
    auto t = openNew(CategoryTableDef());
    for (int i = 1; i <= 3; ++i)
        AppendRow(*t, {{"RecNo", i}, {"Kana", QByteArray("k") + QByteArray::number(i)}});
    const auto editRow = [&](int recNo, std::initializer_list<std::pair<const char*, QVariant>> values) {
        ASSERT_TRUE(t->findKey({recNo}));
        t->edit();
        for (const auto& [name, value] : values)
            t->fieldByName(QLatin1String(name)).setValue(value);
        t->post();
    };
    editRow(1, {{"Kanji", QByteArray("a")}});
    editRow(2, {{"Kana", QByteArray("x")}, {"Kanji", QByteArray("b")}});
    editRow(3, {{"Kanji", QByteArray("c")}});
    // A key violation: the statement of that field set must be usable again afterwards.
    EXPECT_THROW(editRow(3, {{"RecNo", 1}}), KeyViolationError);
    t->cancel();
    editRow(3, {{"RecNo", 7}});
    editRow(1, {{"Kanji", QByteArray()}});

    auto other = openExisting(QStringLiteral("Category.DB"));
    QStringList rows;
    for (other->first(); !other->eof(); other->next())
        rows.append(QStringLiteral("%1 %2 %3")
                        .arg(other->fieldByName(QStringLiteral("RecNo")).asInteger())
                        .arg(other->fieldByName(QStringLiteral("Kana")).asString(),
                             other->fieldByName(QStringLiteral("Kanji")).asString()));
    EXPECT_EQ(rows,
              (QStringList{QStringLiteral("1 k1 "), QStringLiteral("2 x b"), QStringLiteral("7 k3 c")}));
}

// After every post the order of the open index is the one a fresh open reads, and the cursor is on the
// posted record: edits that keep a record's place, move it, or change its key, and new records.
TEST_F(TableEngineTest, PostsKeepTheIndexOrderInStep)
{
    auto t = openNew(AdrsTableDef());
    std::mt19937 rng(57);
    const auto tel = [&] { return QByteArray::number(std::uniform_int_distribution<int>(10, 19)(rng)); };
    for (int i = 0; i < 12; ++i)
        AppendRow(*t, {{"Tel", tel()}});
    for (const char* index : {"Tel", ""}) {
        SCOPED_TRACE(index);
        t->setIndexName(QLatin1String(index));
        for (int step = 0; step < 40; ++step) {
            SCOPED_TRACE(step);
            const int kind = std::uniform_int_distribution<int>(0, 3)(rng);
            if (kind == 0) {
                t->append();
            } else {
                t->first();
                for (int n = std::uniform_int_distribution<int>(0, t->recordCount() - 1)(rng); n > 0; --n)
                    t->next();
                t->edit();
            }
            if (kind == 1)
                t->fieldByName(QStringLiteral("Group")).setInteger(step); // the place stays
            else
                t->fieldByName(QStringLiteral("Tel")).setAnsi(tel());
            const qint64 key = t->post();
            EXPECT_EQ(t->currentKey(), key);
            auto fresh = openExisting(QStringLiteral("Adrs.DB"));
            fresh->setIndexName(QLatin1String(index));
            ASSERT_EQ(walk(*t, true), walk(*fresh, true));
        }
    }
}

// A field takes another's value as stored when both keep values alike, else through its own type's form.
TEST_F(TableEngineTest, AssignTakesAnotherFieldsValue)
{
    auto from = openNew(AdrsTableDef());
    const QDateTime stamp(QDate(2024, 2, 29), QTime(23, 59, 58, 123));
    AppendRow(*from, {{"Group", 7},
                      {"Tel", QByteArray("0312345678")},
                      {"CustomCode", QByteArray("42")},
                      {"PrivCorp", true},
                      {"AddDateTime", stamp},
                      {"Note", QByteArray("memo")}});
    ASSERT_TRUE(from->findKey({1}));
    auto to = openNew(CategoryTableDef());
    const auto field = [](Table& t, const char* name) { return t.fieldByName(QLatin1String(name)); };
    struct Case
    {
        const char* target;
        const char* source;
        QVariant expected; // invalid: null
    };
    const Case cases[] = {
        {"Kana", "Tel", QByteArray("0312345678")}, // alike
        {"Kanji", "Note", QByteArray("memo")},     // memo into alpha
        {"RecNo", "CustomCode", 42},               // text read as a number
        {"Kana", "Group", QByteArray("7")},        // number as text
        {"Original", "PrivCorp", true},            // flag
        {"AxsDateTime", "AddDateTime", stamp},     // date-time, to the millisecond
        {"Kanji", "Fax", QVariant()},              // null stays null
        {"AxsDateTime", "UpdDateTime", QVariant()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.target);
        SCOPED_TRACE(c.source);
        to->append();
        field(*to, "RecNo").setInteger(99);
        field(*to, c.target).assign(field(*from, c.source));
        EXPECT_EQ(field(*to, c.target).value(), c.expected);
        to->cancel();
    }
    // The target's rules hold: the length of an alpha field, edits only.
    ASSERT_TRUE(from->findKey({1}));
    from->edit();
    field(*from, "Note").setAnsi(QByteArray(40, 'x'));
    to->append();
    EXPECT_THROW(field(*to, "Kana").assign(field(*from, "Note")), FieldTooLongError);
    to->cancel();
    from->cancel();
    EXPECT_THROW(field(*to, "Kana").assign(field(*from, "Tel")), TableError);
}

TEST(TableEngineCompare, IgnoringCaseFoldsSingleByteLettersOnly)
{
    const struct
    {
        QByteArray a;
        QByteArray b;
        int sign;
    } cases[] = {
        {"ABC", "abc", 0},
        {"abc", "ABD", -1},
        {"_", "a", -1}, // letters fold down, so '_' (5F) sorts before them
        {"ab", "abc", -1},
        {sj(u"ア"), sj(u"ヂ"), -1}, // 83 41 vs 83 61: the trail byte is not a letter
        {sj(u"ｱ"), sj(u"ア"), 1},
        {"a" + sj(u"ア"), "A" + sj(u"ア"), 0},
        {sj(u"亜") + "A", sj(u"亜") + "a", 0}, // 88 9F: a lead byte as trail byte, then a letter
        {"\x83\x41", "\x83\x61", -1},
        {"\x83", "\x83\x61", -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.a.toHex().toStdString() + " " + c.b.toHex().toStdString());
        const int r = TableEngine::compareIgnoringCase(c.a.constData(), int(c.a.size()), c.b.constData(),
                                                       int(c.b.size()));
        EXPECT_EQ((r > 0) - (r < 0), c.sign);
    }
    // Any two texts of edge bytes compare as their folded forms do byte by byte.
    std::mt19937 rng(7);
    for (int i = 0; i < 20000; ++i) {
        const QByteArray a = edgeText(rng, 6);
        // Often the same text with some letters in the other case, so that comparisons go deep.
        QByteArray b = rng() % 2 ? a : edgeText(rng, 6);
        for (char& ch : b)
            if (std::isalpha(uchar(ch)) && rng() % 3 == 0)
                ch = char(ch ^ 0x20);
        if (rng() % 4 == 0)
            b += edgeText(rng, 2);
        SCOPED_TRACE(a.toHex().toStdString() + " " + b.toHex().toStdString());
        const int r =
            TableEngine::compareIgnoringCase(a.constData(), int(a.size()), b.constData(), int(b.size()));
        const int expected = folded(a).compare(folded(b));
        ASSERT_EQ((r > 0) - (r < 0), (expected > 0) - (expected < 0));
    }
}

} // namespace
