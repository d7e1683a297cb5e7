// The import's table operations on a real Adrs.DB: every field written reads back, look-ups by code.
#include "dataexchange/ImportTable.h"

#include "core/TableDefs.h"
#include "platform/TableEngine.h"
#include "support/ChildDeadline.h"
#include "support/AnsiText.h"

#include <QFileInfo>
#include <QTemporaryDir>

#include <csignal>
#include <sqlite3.h>

#include <gtest/gtest.h>

namespace {

// Each test gets its own table file in a temporary directory, so records one test writes cannot
// change another's counts or look-ups. Declaration order matters: members are destroyed in
// reverse, so the table goes first, then the session it was built on, then the directory holding
// the file.
class ImportTableTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_session.addPassword(TablePassword);
        Table::createTable(m_dir.filePath("Adrs.DB"), AdrsTableDef(), TablePassword);
        table.setDatabaseName(m_dir.path());
        table.setTableName(QStringLiteral("Adrs.DB"));
        table.open();
    }

    QTemporaryDir m_dir;
    TableSession m_session;

public:
    Table table{m_session};
};

} // namespace

TEST_F(ImportTableTest, AppendedAndUpdatedRecordsReadBack)
{
    TAdrsImportTable target(table);
    TImportTexts texts;
    // Items are numbered from 1 and the array from 0: set(2, ...) fills texts[1], the same slot
    // the killed-import test fills directly.
    const auto set = [&](int item, const AnsiString& text) { texts[std::size_t(item - 1)] = text; };
    set(2, "C-1");
    set(3, "0312345678");
    set(10, A("東京都千代田区") + QByteArray(40, '1'));
    set(24, A("山田"));
    set(31, A("花子"));
    set(36, A("様"));
    set(55, A(" 趣味 "));
    set(63, "a\tb");
    set(64, A("秘密"));
    set(77, "0000FF");
    TImportLookups lookups;
    lookups.today = QDate(2024, 1, 1);
    lookups.now = QDateTime(lookups.today, QTime(8, 0, 1));
    const TAdrsDataRec image = BuildAppendRecord(texts, {}, lookups);

    target.Begin();
    ASSERT_TRUE(target.Append(image));
    target.Commit();
    EXPECT_EQ(target.RecordCount(), 1);
    const std::optional<qint32> recNo = target.FindCustomCode("C-1");
    ASSERT_TRUE(recNo);
    EXPECT_FALSE(target.FindCustomCode("C-2"));

    std::optional<TAdrsDataRec> back = target.ReadRecord(*recNo);
    ASSERT_TRUE(back);
    // The image was built before the record had a number, so the number found by code is filled
    // in; the comparison then covers the whole record.
    TAdrsDataRec expected = image;
    expected.RecNo = *recNo;
    expected.Keyword1 = A("趣味"); // the record reading trims
    EXPECT_EQ(*back, expected);

    back->CorpKanji = A("会社");
    target.Begin();
    ASSERT_TRUE(target.Update(*back));
    target.Commit();
    EXPECT_EQ(target.ReadRecord(*recNo)->CorpKanji.text(), A("会社"));
    EXPECT_FALSE(target.ReadRecord(*recNo + 1));
}

TEST_F(ImportTableTest, CodeLookUpsFollowTheStoredLines)
{
    // Two records already share a code: the first in index order (the lower RecNo) answers.
    qint32 first = 0;
    for (const char* code : {"DUP", "DUP", "OLD"}) {
        table.append();
        table.fieldByName(QStringLiteral("CustomCode")).setAnsi(code);
        const qint32 recNo = qint32(table.post());
        // Zero stands for no record yet, so the number of the first post is the one kept.
        first = first ? first : recNo;
    }
    // Created after the three posts, so its look-ups must find records it did not write itself.
    TAdrsImportTable target(table);
    EXPECT_EQ(target.FindCustomCode("DUP"), first);
    EXPECT_FALSE(target.FindCustomCode("dup")); // the index compares exactly

    target.Begin();
    TAdrsDataRec rec;
    rec.CustomCode = "NEW";
    ASSERT_TRUE(target.Append(rec));
    std::optional<TAdrsDataRec> old = target.ReadRecord(*target.FindCustomCode("OLD"));
    ASSERT_TRUE(old);
    old->CustomCode = "MOVED";
    ASSERT_TRUE(target.Update(*old));
    std::optional<TAdrsDataRec> dup = target.ReadRecord(first);
    // An emptied code takes this record out of the look-up for DUP, so the second one answers. The
    // two were posted in a row and have consecutive numbers, hence first + 1 below.
    dup->CustomCode = "";
    ASSERT_TRUE(target.Update(*dup));
    target.Commit();
    EXPECT_TRUE(target.FindCustomCode("NEW"));
    EXPECT_FALSE(target.FindCustomCode("OLD"));
    EXPECT_EQ(target.FindCustomCode("MOVED"), old->RecNo);
    EXPECT_EQ(target.FindCustomCode("DUP"), first + 1);
}

// An import killed inside a batch leaves the book's journal behind; the next open of the book keeps what was
// committed and leaves no journal.
TEST_F(ImportTableTest, AKilledImportLeavesNoJournalOnceTheBookIsOpenedAgain)
{
    const QString journal = m_dir.filePath("Adrs.DB-journal");
    TImportLookups lookups;
    lookups.today = QDate(2024, 1, 1);
    lookups.now = QDateTime(lookups.today, QTime(8, 0, 1));
    const auto record = [&](int n) {
        TImportTexts texts;
        texts[1] = "C-" + QByteArray::number(n);
        texts[23] = A("山田");
        return BuildAppendRecord(texts, {}, lookups);
    };
    {
        TAdrsImportTable target(table);
        target.Begin();
        ASSERT_TRUE(target.Append(record(0)));
        target.Commit();
    }
    // A SQLite connection must not be carried into a forked child, so the book is closed here and
    // the child opens its own.
    table.close();
    ChildDeadline::Run(60000, [&] {
        table.open();
        TAdrsImportTable target(table);
        target.Begin();
        // No Commit follows these 200 appends, and SIGKILL cannot be caught, so no destructor gets
        // to roll the batch back.
        for (int n = 1; n <= 200; ++n)
            target.Append(record(n));
        ::raise(SIGKILL);
        return QByteArray();
    });
    // Checked before the book is opened again: if no journal had been left, its absence afterwards
    // would prove nothing.
    ASSERT_TRUE(QFileInfo::exists(journal)) << "the killed batch left its journal";

    table.open();
    EXPECT_FALSE(QFileInfo::exists(journal));
    EXPECT_EQ(table.recordCount(), 1);
    TAdrsImportTable target(table);
    EXPECT_TRUE(target.FindCustomCode("C-0"));
    EXPECT_FALSE(target.FindCustomCode("C-1"));
    // The book stays as durable as before.
    sqlite3* db = nullptr;
    // WAL mode is stored in the database file, so this separate connection would report it if the
    // table had switched the book over.
    ASSERT_EQ(sqlite3_open(QFile::encodeName(m_dir.filePath("Adrs.DB")).constData(), &db), SQLITE_OK);
    sqlite3_stmt* q = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db, "PRAGMA journal_mode", -1, &q, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_step(q), SQLITE_ROW);
    EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(q, 0)), "delete");
    // The text belongs to the statement, so it is compared before this call. The statement must go
    // before the close, which fails while one is open.
    sqlite3_finalize(q);
    sqlite3_close(db);
}
