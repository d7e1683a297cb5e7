// Tests of the batch edit: the run over the selected rows (items, unchanged rows, codes, the RecNo array,
// failures and batching) and the dialog's values and start.
#include "addressbook/BatchChg.h"

#include "search/DicWrapper.h"
#include "support/CardFixtures.h"
#include "support/FakeListRows.h"
#include "support/MessageRecorder.h"
#include "support/TableFaults.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

namespace {

// Fixture for the batch edit. SetUp fills a table with six rows, a test marks some in
// rows.selected, run() edits them, and row() reads records back from the table, so the checks
// compare stored data as well as the reported outcome.
class BatchChgTest : public ::testing::Test
{
protected:
    // Six rows; row i (0-based) has RecNo recNos[i].
    void SetUp() override
    {
        // Differs from the time that run() supplies, so a rewritten row can be told from an
        // untouched one by its UpdDateTime.
        const QDateTime stamp(QDate(2020, 1, 2), QTime(3, 4, 5));
        for (int i = 0; i < 6; ++i) {
            // The address parts give three kinds of row. Row 0 has neither part, so its address is
            // empty; row 1 joins to "xunknown"; rows 2 to 5 share the address "x". The codes of
            // nines are no converter's answer, so finding them later means they were kept.
            recNos.append(
                qint32(data.addRow({{"Keyword1", QByteArray("old")},
                                    {"CodeMain", 3},
                                    {"CodeSub", 4},
                                    {"PrivCorp", true},
                                    {"JisCode", QByteArray("99999")},
                                    {"KajoCode", QByteArray("999999")},
                                    {"Tdfkn", i == 0 ? QVariant() : QVariant(QByteArray("x"))},
                                    {"Adrs1", i == 1 ? QVariant(QByteArray("unknown")) : QVariant()},
                                    {"UpdDateTime", stamp}})));
            // List row i and table row i start with the same RecNo. A test can overwrite the entry
            // here to make the list point at a record the table does not have.
            rows.recNos.append(recNos.last());
        }
    }
    // A failed read is reported but does not stop the test, because EXPECT_TRUE is used in a
    // function that has to return a value.
    TAdrsDataRec row(int i)
    {
        TAdrsDataRec rec;
        EXPECT_TRUE(data.readRow(recNos[i], rec));
        return rec;
    }
    TBatchOutcome run(const TBatchChoice& choice, TBatchConvert convert = {}, int batchSize = 500)
    {
        TBatchChangeRun r(*data.table, choice, std::move(convert));
        r.BatchSize = batchSize;
        // With no minimum time a batch ends by its row count alone. The default of 500 exceeds the
        // six rows, so the whole run is then one batch.
        r.BatchMillis = 0;
        // A fixed time lets a test compare the new UpdDateTime exactly.
        r.Clock = [] { return QDateTime(QDate(2024, 5, 6), QTime(7, 8, 9)); };
        return r.Run(rows);
    }
    // Makes updates of the given rows fail, as a locked row would.
    void refuseUpdating(QList<qint32> refused)
    {
        // Just "UPDATE" is named, and row() must still be able to read the refused rows
        // afterwards.
        RefuseChanging(data.path(QStringLiteral("Adrs.DB")), "UPDATE",
                       QList<int>(refused.begin(), refused.end()));
    }

    FakeCardData data;
    FakeListRows rows;
    // Keeps the true RecNos in insertion order, even when a test changes rows.recNos.
    QList<qint32> recNos;
};

// Sets flags and leaves the values at their defaults. A checked item whose value the test does not
// fill in is therefore written with its default, which is how fields get cleared.
TBatchChoice Choose(std::initializer_list<int> items)
{
    TBatchChoice c;
    for (int i : items)
        c.flags[size_t(i)] = true;
    return c;
}

} // namespace

// Flags and values are crossed on purpose: Keyword1 and the category are checked without a value
// and must be cleared, while Keyword2 has a value without a check and must not be written.
TEST_F(BatchChgTest, CheckedItemsAreWrittenAndUncheckedOnesLeftAlone)
{
    rows.selected = {0, 2};
    TBatchChoice c = Choose({biKeyword1, biCategory, biPrivCorp, biSymbolColor});
    c.values.PrivCorp = false; // 会社
    c.values.SymbolColor = DefaultSymbolColor;
    c.values.Keyword2 = AnsiString("not checked");
    const TBatchOutcome out = run(c);
    EXPECT_EQ(out.changed, 2);
    const TAdrsDataRec r = row(2);
    EXPECT_TRUE(r.Keyword1.isEmpty()) << "an empty keyword clears it";
    EXPECT_TRUE(r.Keyword2.isEmpty());
    EXPECT_EQ(r.CodeMain, 0) << "指定しない removes the category";
    EXPECT_EQ(r.CodeSub, 0);
    EXPECT_FALSE(r.PrivCorp);
    // The number is spelled out instead of using DefaultSymbolColor again, so a changed constant
    // fails here.
    EXPECT_EQ(r.SymbolColor, 8380223);
    EXPECT_EQ(FromTDateTime(r.UpdDateTime), QDateTime(QDate(2024, 5, 6), QTime(7, 8, 9)));
    EXPECT_EQ(row(1).Keyword1.text(), "old") << "an unselected row stays";
}

// Row 4 is first set to "new" directly in the table. Writing "old" to rows 1, 4 and 5 then changes
// row 4 alone, and the two equal rows leave 0 in their slots.
TEST_F(BatchChgTest, EqualRowsAreNotPostedAndTheArrayHasOneSlotPerSelectedRow)
{
    rows.selected = {1, 4, 5};
    // With no index name set, findKey looks the record up by its RecNo.
    data.table->setIndexName(QString());
    ASSERT_TRUE(data.table->findKey({recNos[4]}));
    data.table->edit();
    data.table->fieldByName(QStringLiteral("Keyword1")).setAnsi("new");
    data.table->post();
    TBatchChoice c = Choose({biKeyword1});
    c.values.Keyword1 = AnsiString("old");
    const double before = row(1).UpdDateTime;
    const TBatchOutcome out = run(c);
    EXPECT_EQ(out.recNos, (QList<qint32>{0, recNos[4], 0}));
    EXPECT_EQ(out.changed, 1);
    EXPECT_EQ(row(1).UpdDateTime, before) << "an equal row keeps its stamp";
}

// Covers three outcomes of the code item: no address, an address the converter rejects, and one it
// knows.
TEST_F(BatchChgTest, CodesAreClearedWithoutAddressAndKeptWhenUnknown)
{
    rows.selected = {0, 1, 2};
    // Receives the joined address, so row 1 arrives as "xunknown". Anything else would get 13101,
    // which means that the empty codes expected in row 0 cannot have come from here.
    const auto convert = [](const AnsiString& address, AnsiString& jis, AnsiString& block) {
        if (address == "xunknown")
            return false;
        jis = "13101";
        block = "001001";
        return true;
    };
    const TBatchOutcome out = run(Choose({biCodes}), convert);
    // Clearing the codes counts as a change, so row 0 has its RecNo in the array. Row 1 kept its
    // codes and has 0.
    EXPECT_EQ(out.recNos, (QList<qint32>{recNos[0], 0, recNos[2]}));
    EXPECT_TRUE(row(0).JisCode.isEmpty()) << "no address: the codes go";
    EXPECT_TRUE(row(0).KajoCode.isEmpty());
    EXPECT_EQ(row(1).JisCode.text(), "99999") << "an address the converter does not know keeps them";
    EXPECT_EQ(row(2).JisCode.text(), "13101");
    EXPECT_EQ(row(2).KajoCode.text(), "001001");
}

// The batch of 500 is far from full when row 3 turns out to be missing, so the change to row 1
// survives only if the early end commits it.
TEST_F(BatchChgTest, VanishedRowEndsTheRunKeepingEarlierChanges)
{
    rows.recNos[3] = 9999;
    rows.selected = {1, 3, 4};
    TBatchChoice c = Choose({biGroup});
    c.values.Group = 5;
    const TBatchOutcome out = run(c);
    EXPECT_EQ(out.end, TBatchOutcome::RowMissing);
    // The missing row still gets a slot with 0, but row 4 was not reached and has none.
    EXPECT_EQ(out.recNos, (QList<qint32>{recNos[1], 0}));
    EXPECT_EQ(row(1).Group, 5) << "committed before the run ended";
    EXPECT_EQ(row(4).Group, 0);
}

// Row 1 has its own address and rows 2 to 5 share one, so five changed rows need two conversions.
TEST_F(BatchChgTest, EachAddressIsConvertedOncePerRun)
{
    rows.selected = {1, 2, 3, 4, 5};
    QByteArrayList asked;
    const auto convert = [&asked](const AnsiString& address, AnsiString& jis, AnsiString& block) {
        asked.append(address);
        jis = address == "x" ? "13101" : "13102";
        block = "001001";
        return true;
    };
    const TBatchOutcome out = run(Choose({biCodes}), convert);
    EXPECT_EQ(out.changed, 5);
    EXPECT_EQ(asked, (QByteArrayList{"xunknown", "x"}));
    EXPECT_EQ(row(1).JisCode.text(), "13102");
    EXPECT_EQ(row(5).JisCode.text(), "13101");
    // The second run finds the codes already equal and changes nothing, yet it converts both
    // addresses again: 2 + 2 = 4 calls. Answers are remembered for one run and not longer.
    EXPECT_EQ(run(Choose({biCodes}), convert).changed, 0);
    EXPECT_EQ(asked.size(), 4) << "a new run asks again";
}

// Rows 1 and 2 have different addresses, so the second conversion, the one that throws, belongs to
// row 2. Row 1 must stay changed and row 3 must not be reached.
TEST_F(BatchChgTest, ConverterErrorCancelsThatRowAndEndsTheRun)
{
    rows.selected = {1, 2, 3};
    int calls = 0;
    const auto convert = [&calls](const AnsiString&, AnsiString& jis, AnsiString& block) -> bool {
        if (++calls == 2)
            throw EDictionaryError(QStringLiteral("DLZSCAdrs (DLZsCnv.dll) Call Error\r\nRC = 7"));
        jis = "13101";
        block = "001001";
        return true;
    };
    const TBatchOutcome out = run(Choose({biCodes}), convert);
    EXPECT_EQ(out.end, TBatchOutcome::ConverterError);
    EXPECT_TRUE(out.message.contains(QStringLiteral("RC = 7")));
    EXPECT_EQ(out.recNos, (QList<qint32>{recNos[1], 0}));
    EXPECT_EQ(row(1).JisCode.text(), "13101");
    EXPECT_EQ(row(2).JisCode.text(), "99999");
    // An edit left open would block later work on the shared table, so the failing row must be
    // cancelled before the run returns.
    EXPECT_EQ(data.table->state(), TableState::Browse);
}

TEST_F(BatchChgTest, FailedPostsAreCountedAndBatchesCommitTheRest)
{
    refuseUpdating({recNos[1], recNos[3]});
    data.table->refresh();
    for (const int batchSize : {1, 2, 500}) {
        rows.selected = {0, 1, 2, 3, 4, 5};
        TBatchChoice c = Choose({biGroup});
        // Each pass writes another number: 1, then 7, then 500. Repeating one would make the rows
        // equal, and nothing would be posted or refused.
        c.values.Group = batchSize == 2 ? 7 : batchSize;
        const TBatchOutcome out = run(c, {}, batchSize);
        EXPECT_EQ(out.failedPosts, 2) << batchSize;
        EXPECT_EQ(out.changed, 4) << batchSize;
        // A refused post leaves 0 in its slot and, unlike a missing row, does not end the run.
        EXPECT_EQ(out.recNos, (QList<qint32>{recNos[0], 0, recNos[2], 0, recNos[4], recNos[5]})) << batchSize;
        for (int i : {0, 2, 4, 5})
            EXPECT_EQ(row(i).Group, c.values.Group) << batchSize << " row " << i;
        EXPECT_EQ(row(1).Group, 0);
    }
}

// A batch is committed once it has both its rows and its time: rows are told as changed at its commit.
TEST_F(BatchChgTest, ABatchWaitsForItsRowsAndItsTime)
{
    // With 0 the batch size alone decides. An hour does not pass during the test, so no batch is
    // complete before the end of the run.
    for (const int millis : {0, 3600000}) {
        rows.selected = {0, 1, 2, 3, 4, 5};
        TBatchChoice c = Choose({biGroup});
        c.values.Group = millis ? 2 : 1;
        // Built directly, because run() would set its own clock and a waiting time of 0.
        TBatchChangeRun r(*data.table, c);
        r.BatchSize = 2;
        r.BatchMillis = millis;
        int edited = 0;
        QList<int> editedWhenTold;
        // The run asks for the time once for each row it changes, so the clock doubles as a
        // counter of edited rows.
        r.Clock = [&] {
            ++edited;
            return QDateTime::currentDateTime();
        };
        r.OnChanged = [&](int, const TAdrsDataRec&) { editedWhenTold.append(edited); };
        EXPECT_EQ(r.Run(rows).changed, 6);
        // With batches of two and no waiting time, rows 1 and 2 are told after the second edit,
        // the next two after the fourth, and the last two after the sixth. With an hour to wait,
        // all are told after the sixth.
        const QList<int> expected = millis ? QList<int>{6, 6, 6, 6, 6, 6} : QList<int>{2, 2, 4, 4, 6, 6};
        EXPECT_EQ(editedWhenTold, expected);
    }
}

// First checks how check boxes enable the controls and how Choice() gathers their values, then
// runs the edit from the dialog with both answers to its question.
TEST_F(BatchChgTest, DialogValuesAndStart)
{
    FakeAddressBook book(data);
    TBatchChange dialog(rows, book, *data.table);
    EXPECT_FALSE(dialog.btnStart->isEnabled());
    EXPECT_FALSE(dialog.cbxGroup->isEnabled());
    dialog.chkItem[biCategory]->setChecked(true);
    EXPECT_TRUE(dialog.btnStart->isEnabled());
    EXPECT_FALSE(dialog.cbxCatSub->isEnabled()) << "no minor list under 指定しない";
    dialog.chkItem[biPrivCorp]->setChecked(true);
    dialog.rbCorp->setChecked(true);
    dialog.chkItem[biSymbolColor]->setChecked(true);
    // The keyword combo boxes begin at keyword 6, so cbxKeyword[0] belongs to this check box. The
    // blanks typed around its text must be gone in Choice().
    dialog.chkItem[biKeyword1 + 5]->setChecked(true);
    dialog.cbxKeyword[0]->setEditText(QStringLiteral("  六  "));
    const TBatchChoice c = dialog.Choice();
    EXPECT_FALSE(c.values.PrivCorp);
    EXPECT_EQ(c.values.SymbolColor, 8380223);
    EXPECT_EQ(c.values.CodeMain, 0);
    EXPECT_EQ(c.values.Keyword6.wide(), QStringLiteral("六"));
    EXPECT_EQ(c.flags.count(), 4u);

    // Selected after the dialog was built, so the start has to read the selection at that moment.
    rows.selected = {0, 1};
    MessageRecorder messages;
    // Answering No must leave both the dialog and the records as they are. The same dialog is then
    // started again with Yes.
    messages.answer(MsgSeam::IdNo);
    dialog.btnStartClick();
    EXPECT_EQ(dialog.result(), 0) << "No leaves the dialog open";
    EXPECT_EQ(row(0).CodeMain, 3);
    messages.answer(MsgSeam::IdYes);
    dialog.btnStartClick();
    EXPECT_EQ(dialog.result(), int(QDialog::Accepted));
    EXPECT_EQ(book.edited, (QList<qint32>{recNos[0], recNos[1]}));
    EXPECT_EQ(row(1).CodeMain, 0);
    EXPECT_FALSE(row(1).PrivCorp);
}
