// The pack and the index repair: the safety copy first, the current book's table closed and reopened,
// engine failures shown without a completion message, and the repair dialog's choices.
#include "maintenance/DataFolderFixture.h"
#include "maintenance/OptDat.h"
#include "addressbook/AdrsListServices.h"
#include "maintenance/MaintenanceCommands.h"
#include "maintenance/ReprIdx.h"
#include "maintenance/TableTools.h"
#include "support/MessageRecorder.h"
#include "support/ModalDriver.h"
#include "support/TableFaults.h"
#include "support/TestFiles.h"
#include "support/WindowInput.h"

#include <gtest/gtest.h>
#include <QDirIterator>
#include <QCheckBox>
#include <QListWidget>
#include <QPushButton>

namespace {

// Opens the current book once through the data module and listens to the table tools. Each engine
// step is written to steps, and failAt can make a step fail, so the tests see which tables were
// worked on, in which order, and where the work stopped.
class TableToolsTest : public DataFolderFixture
{
protected:
    void SetUp() override
    {
        DataFolderFixture::SetUp();
        dm = std::make_unique<TDMQuenrid215>();
        dm->CreateAdrsTable(QStringLiteral("アドレス"));
        dm->CreateSenderTable();
        // This is the one reference the tests start with; OpenCount has to be back at 1 after a
        // tool has closed the table and opened it again.
        ASSERT_TRUE(dm->OpenAdrs());
        SetTableToolHook([this](const QString& step, const QString& path) {
            // The table is named by its folder: packing "Adrs/アドレス/Adrs.DB" gives "pack アドレス", and
            // "Other/Sender.DB" gives "pack Other". The step is noted before the throw below, so a
            // failing step is in the list too.
            steps.append(step + QLatin1Char(' ') + QFileInfo(path).dir().dirName());
            // The test for an empty failAt is needed because every path contains the empty string;
            // without it each step would fail.
            if (!failAt.isEmpty() && path.contains(failAt))
                throw TableError(TableErrorCode::Damaged, QStringLiteral("forced failure"));
        });
    }

    void TearDown() override
    {
        // The hook holds this fixture's address and must go before the fixture does. The data
        // module follows, so that its tables are closed before the base cleans up.
        SetTableToolHook({});
        dm.reset();
        DataFolderFixture::TearDown();
    }

    // The RecNo values of the current book, read through the shared table.
    QList<qint64> recNos()
    {
        Table& t = *dm->AdrsTable();
        // The file may have been rebuilt by a tool since the last read, so the table is refreshed
        // first. The walk leaves the cursor at the end of the table.
        t.refresh();
        QList<qint64> values;
        for (t.first(); !t.eof(); t.next())
            values.append(t.fieldByName(QStringLiteral("RecNo")).asInteger());
        return values;
    }

    std::unique_ptr<TDMQuenrid215> dm;
    QStringList steps;
    // Part of a path; a step on a path containing it throws. Empty means that no step fails.
    QString failAt;
};

TEST_F(TableToolsTest, PackKeepsRecordNumbersAndReportsCompletion)
{
    Table& adrs = *dm->AdrsTable();
    adrs.first();
    // Deletes the first record, so that the numbers left have a gap which a renumbering pack would
    // close.
    adrs.deleteRecord();
    const QList<qint64> before = recNos();
    MessageRecorder messages;
    messages.answer(MsgSeam::IdYes).answer(MsgSeam::IdOk);
    int closes = 0;
    // The second argument is called before the work starts and decides whether it may go on;
    // returning false stops it, as NoAnswerOrAnOpenWindowChangesNothing shows.
    TOptimizeData dialog(nullptr, [&] {
        ++closes;
        return true;
    });
    EXPECT_EQ(RunModal(dialog, [&](QDialog&) { dialog.btnOptimizeClick(); }), QDialog::Accepted);
    EXPECT_EQ(closes, 1);
    ASSERT_EQ(messages.count(), 2);
    EXPECT_EQ(messages.last().text, QStringLiteral("最適化が完了しました  "));
    // The book comes first, then the sender table.
    EXPECT_EQ(steps, QStringList({QStringLiteral("pack アドレス"), QStringLiteral("pack Other")}));
    EXPECT_TRUE(adrs.active());
    // The table must come back in shared mode and with its single reference, or the rest of the
    // program could not go on using it.
    EXPECT_FALSE(adrs.exclusive());
    EXPECT_EQ(dm->OpenCount(TDMQuenrid215::tkAdrs), 1);
    EXPECT_EQ(recNos(), before);
    adrs.append();
    adrs.fieldByName(QStringLiteral("NameKanji")).setString(QStringLiteral("新"));
    adrs.post();
    EXPECT_GT(recNos().last(), 2); // the deleted number is not given again
    // The safety copies keep the layout of the data folder below "backup.opt".
    EXPECT_TRUE(QFile::exists(DataFolder + QStringLiteral("backup.opt/Adrs/アドレス/Adrs.DB")));
    EXPECT_TRUE(QFile::exists(DataFolder + QStringLiteral("backup.opt/Other/Sender.DB")));
}

TEST_F(TableToolsTest, PackStopsOnFailures)
{
    // A failure on the book stops the pack before the sender table. One on the sender comes after
    // the book has been packed, so both steps are listed. When the safety copy fails, no engine
    // step is reached at all.
    const struct
    {
        const char* name;
        const char* failAt;
        bool copyFails;
        QStringList steps;
    } cases[] = {
        {"engine fails on the book", "アドレス", false, {QStringLiteral("pack アドレス")}},
        {"engine fails on the sender",
         "Other",
         false,
         {QStringLiteral("pack アドレス"), QStringLiteral("pack Other")}},
        {"safety copy fails", "", true, {}},
    };
    for (const auto& c : cases) {
        steps.clear();
        failAt = QString::fromUtf8(c.failAt);
        // The hook returns true to make a copy step fail. It is set in every round, so only the
        // last case loses its safety copy.
        SetCopyFaultHook([&](TCopyStep, const QString&) { return c.copyFails; });
        MessageRecorder messages;
        messages.answer(MsgSeam::IdYes).answer(MsgSeam::IdOk);
        TOptimizeData dialog(nullptr, [] { return true; });
        dialog.btnOptimizeClick();
        // The click is made without a modal loop. A QDialog's result starts as Rejected, so this
        // value shows that the dialog was not accepted.
        EXPECT_EQ(dialog.result(), QDialog::Rejected) << c.name;
        // The question and the error, with no completion message after them.
        ASSERT_EQ(messages.count(), 2) << c.name;
        EXPECT_EQ(messages.last().flags & 0xF0, unsigned(MsgSeam::MbIconStop)) << c.name;
        EXPECT_EQ(steps, c.steps) << c.name;
        // The book has to be open again on the failure paths too, not just after a finished pack.
        EXPECT_TRUE(dm->AdrsTable()->active()) << c.name;
        EXPECT_EQ(dm->OpenCount(TDMQuenrid215::tkAdrs), 1) << c.name;
    }
}

// A safety copy that fails half way is no safety copy: the pack is refused and what was copied goes again.
TEST_F(TableToolsTest, ARefusedPackLeavesNoPartialCopy)
{
    // Only the copy of the sender table fails; the book's files are let through, so there can be
    // something to take away again.
    SetCopyFaultHook(
        [](TCopyStep, const QString& target) { return target.endsWith(QLatin1String("Sender.DB")); });
    MessageRecorder messages;
    messages.answer(MsgSeam::IdYes).answer(MsgSeam::IdOk);
    TOptimizeData dialog(nullptr, [] { return true; });
    dialog.btnOptimizeClick();
    SetCopyFaultHook({});
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    EXPECT_TRUE(steps.isEmpty());
    // Only files are looked for, so folders left empty do not count. Hidden and system files are
    // included, or a leftover of that kind would be missed.
    QDirIterator it(BackupWorkFolder(TBackupWork::Optimize), QDir::Files | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    // next() is called only when the expectation fails, to name the first file found.
    EXPECT_FALSE(it.hasNext()) << it.next().toStdString();
}

TEST_F(TableToolsTest, NoAnswerOrAnOpenWindowChangesNothing)
{
    MessageRecorder messages;
    // The first click is answered No. The second is answered Yes, but the callback returns false,
    // so it stops as well.
    messages.answer(MsgSeam::IdNo).answer(MsgSeam::IdYes);
    TOptimizeData dialog(nullptr, [] { return false; });
    dialog.btnOptimizeClick();
    dialog.btnOptimizeClick();
    EXPECT_TRUE(steps.isEmpty());
    // Not even the folder for the safety copies is made before both consents are there.
    EXPECT_FALSE(QFileInfo::exists(BackupWorkFolder(TBackupWork::Optimize)));
}

TEST_F(TableToolsTest, RepairDialogListsTheBooksAndFollowsItsBoxes)
{
    // The pending deletion comes first, the current book second.
    AdrsFolderList.move(2, 0);
    // This index counts the whole folder list, with the pending deletion at 0. The dialog leaves
    // that entry out, so index 1 has to become row 0 there; using the index as a row would select
    // 仕事.
    CurrentAdrsIndex = 1;
    TRepairIndex dialog(nullptr, [] { return true; });
    auto* list = dialog.findChild<QListWidget*>(QStringLiteral("lvAdrs"));
    auto* chkAdrs = dialog.findChild<QCheckBox*>(QStringLiteral("chkAdrs"));
    auto* chkSender = dialog.findChild<QCheckBox*>(QStringLiteral("chkSender"));
    auto* repair = dialog.findChild<QPushButton*>(QStringLiteral("btnRepair"));
    ASSERT_EQ(list->count(), 2);
    EXPECT_EQ(list->item(0)->text(), QStringLiteral("アドレス"));
    EXPECT_EQ(list->item(1)->text(), QStringLiteral("仕事"));
    ASSERT_EQ(list->selectedItems().size(), 1);
    EXPECT_EQ(list->selectedItems().first()->text(), QStringLiteral("アドレス"));
    // Both boxes start checked, which the clicks below and in the other repair tests rely on.
    EXPECT_TRUE(chkAdrs->isChecked() && chkSender->isChecked() && repair->isEnabled());
    // The list belongs to the book box and is disabled with it. The repair button needs at least
    // one box: the sender alone keeps it enabled, and with both off it is disabled until one comes
    // back.
    chkAdrs->click();
    EXPECT_FALSE(list->isEnabled());
    EXPECT_TRUE(repair->isEnabled());
    chkSender->click();
    EXPECT_FALSE(repair->isEnabled());
    chkAdrs->click();
    EXPECT_TRUE(list->isEnabled());
    EXPECT_TRUE(repair->isEnabled());
}

TEST_F(TableToolsTest, RepairOfTheCurrentOrAnotherBook)
{
    const struct
    {
        const char* name;
        int row;
        bool sender;
        // What Repaired() has to return. It is false for the second case although that repair
        // succeeds, since the current book was not part of it.
        bool repaired;
        QStringList steps;
    } cases[] = {
        {"current book and sender",
         0,
         true,
         true,
         {QStringLiteral("reindex アドレス"), QStringLiteral("reindex Other")}},
        {"another book", 1, false, false, {QStringLiteral("reindex 仕事")}},
    };
    for (const auto& c : cases) {
        steps.clear();
        MessageRecorder messages;
        messages.answer(MsgSeam::IdYes).answer(MsgSeam::IdOk);
        TRepairIndex dialog(nullptr, [] { return true; });
        auto* list = dialog.findChild<QListWidget*>(QStringLiteral("lvAdrs"));
        // Selecting row 1 replaces the preselected current book: the second case expects a step
        // for 仕事 and none for アドレス.
        list->item(c.row)->setSelected(true);
        // The box starts checked, so one click takes the sender out.
        if (!c.sender)
            dialog.findChild<QCheckBox*>(QStringLiteral("chkSender"))->click();
        EXPECT_EQ(RunModal(dialog, [&](QDialog&) { dialog.btnRepairClick(); }), QDialog::Accepted) << c.name;
        EXPECT_EQ(messages.last().text, QStringLiteral("修復が完了しました  ")) << c.name;
        EXPECT_EQ(dialog.Repaired(), c.repaired) << c.name;
        EXPECT_EQ(steps, c.steps) << c.name;
        // Tested in both cases: the current book has to be open and shared afterwards even when
        // another one was repaired.
        EXPECT_TRUE(dm->AdrsTable()->active() && !dm->AdrsTable()->exclusive()) << c.name;
        EXPECT_EQ(dm->OpenCount(TDMQuenrid215::tkAdrs), 1) << c.name;
    }
    // Tested after the loop because the copies come from different cases: 仕事 from the second, the
    // sender from the first.
    EXPECT_TRUE(QFile::exists(DataFolder + QStringLiteral("backup.rep/Adrs/仕事/Adrs.DB")));
    EXPECT_TRUE(QFile::exists(DataFolder + QStringLiteral("backup.rep/Other/Sender.DB")));
}

TEST_F(TableToolsTest, RepairFailuresAreShownWithoutCompletion)
{
    MessageRecorder messages;
    TRepairIndex dialog(nullptr, [] { return true; });
    auto* list = dialog.findChild<QListWidget*>(QStringLiteral("lvAdrs"));
    // With the book box checked and no row selected there is nothing to repair, so the dialog asks
    // for a choice. That takes a single OK and no question.
    list->clearSelection();
    messages.answer(MsgSeam::IdOk);
    dialog.btnRepairClick();
    EXPECT_EQ(messages.last().text, QStringLiteral("修復するアドレス帳を選択してください  "));

    // The same dialog is used again: the refusal above must leave it fit for another try.
    list->item(0)->setSelected(true);
    failAt = QStringLiteral("アドレス");
    messages.answer(MsgSeam::IdYes).answer(MsgSeam::IdOk);
    dialog.btnRepairClick();
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    EXPECT_EQ(messages.last().flags & 0xF0, unsigned(MsgSeam::MbIconStop));
    // The engine's own text is passed on in the message.
    EXPECT_TRUE(messages.last().text.contains(QStringLiteral("forced failure")));
    // The sender box is still checked, but its table is not reached after the failure on the book.
    EXPECT_EQ(steps, QStringList{QStringLiteral("reindex アドレス")});
    EXPECT_TRUE(dm->AdrsTable()->active() && !dm->AdrsTable()->exclusive());
}

// A book that cannot be opened exclusively is skipped with the data module's message; the sender table is
// repaired all the same, and the completion names the table left out.
TEST_F(TableToolsTest, ABookInUseElsewhereIsSkippedAndTheSenderStillRepaired)
{
    // A second reference keeps the current book's table open: the exclusive open is refused.
    ASSERT_TRUE(dm->OpenAdrs());
    MessageRecorder messages;
    messages.answer(MsgSeam::IdOk);
    // Called without the dialog, so the result and the single message belong to the repair itself
    // and there is no question or completion to answer.
    const TRepairResult result = RepairTables(nullptr, CurrentAdrsIndex, true);
    // A book that cannot be had exclusively counts as skipped, not as failed; a failure would have
    // ended the run before the sender table.
    EXPECT_FALSE(result.failed);
    EXPECT_EQ(result.skipped, QStringList{QStringLiteral("アドレス帳： アドレス")});
    EXPECT_EQ(result.repaired, QStringList{QStringLiteral("差出人データ")});
    EXPECT_EQ(steps, QStringList{QStringLiteral("reindex Other")});
    ASSERT_EQ(messages.count(), 1);
    EXPECT_EQ(messages.last().text, QStringLiteral("アドレス帳ファイルがオープンできませんでした（サブ）  "));
    EXPECT_TRUE(dm->AdrsTable()->active() && !dm->AdrsTable()->exclusive());
    // Both references are still there: the refused attempt neither drops one nor adds one.
    EXPECT_EQ(dm->OpenCount(TDMQuenrid215::tkAdrs), 2);
    // No safety copy is made for a book that is not going to be repaired.
    EXPECT_FALSE(QFileInfo::exists(DataFolder + QStringLiteral("backup.rep/Adrs")));
    EXPECT_TRUE(QFileInfo::exists(DataFolder + QStringLiteral("backup.rep/Other/Sender.DB")));

    // Yes for the question, OK for the message about the skipped book, OK for the completion.
    messages.answer(MsgSeam::IdYes).answer(MsgSeam::IdOk).answer(MsgSeam::IdOk);
    TRepairIndex dialog(nullptr, [] { return true; });
    EXPECT_EQ(RunModal(dialog,
                       [&](QDialog&) {
                           WindowInput::Click(dialog.findChild<QPushButton*>(QStringLiteral("btnRepair")));
                       }),
              QDialog::Accepted);
    EXPECT_EQ(messages.last().text, QStringLiteral("修復が完了しました  \r\n\r\n"
                                                   "次のデータは開けなかったため修復していません  \r\n"
                                                   "  アドレス帳： アドレス  "));
    // Gives back the second reference taken at the start of the test.
    dm->CloseAdrs();
}

// A page of the current book's file turned to zeros, as a bad sector leaves it: the repair keeps the file
// as it lay in "backup.rep", makes the indexes anew, and the book opens, reads every record and saves again.
// A zeroed page of the records themselves is told as damage, with the table left as it was.
class DamagedBookTest : public TableToolsTest
{
protected:
    void SetUp() override
    {
        TableToolsTest::SetUp();
        file = AdrsFolder + QStringLiteral("アドレス/Adrs.DB");
        // The shared table is closed while the file is filled through a table of its own, which is
        // closed in turn before the bytes are kept.
        dm->CloseAdrs();
        Table t;
        t.setTableName(file);
        t.open();
        // 600 records with a 100-byte note spread the table and its indexes over several pages, so
        // that the second leaf of an index and the third of the records exist. The names run
        // downwards from kana100000 to kana99401, so the order of entry is not the order of the
        // kana index.
        for (int i = 0; i < 600; ++i) {
            t.append();
            t.fieldByName(QStringLiteral("NameKana")).setAnsi("kana" + QByteArray::number(100000 - i));
            t.fieldByName(QStringLiteral("Note")).setAnsi(QByteArray(100, 'n'));
            t.post();
        }
        t.close();
        names = bookNames(file);
        sound = ReadFileBytes(file);
    }

    // Zeroes the page the query names, with the book's shared table closed so that no cache hides it.
    void damage(const char* page)
    {
        dm->CloseAdrs();
        // Each damage starts from the sound bytes, so the cases do not add up. The file must also
        // be whole when PageOf runs its query on it; the page is zeroed after that.
        WriteFileBytes(file, sound);
        ZeroPage(file, PageOf(file, page));
        // Opening still succeeds with the zeroed page in the file, so the repair finds the book
        // open, as it would in the running program.
        ASSERT_TRUE(dm->OpenAdrs());
    }

    // The book read through its shared table in the order of index.
    QStringList kanaOrder(const QString& index)
    {
        Table& t = *dm->AdrsTable();
        // The index decides the way through the table, so records missing from it would be missing
        // from the result. The name is cleared afterwards to go back to the table's own order.
        t.setIndexName(index);
        QStringList kana;
        for (t.first(); !t.eof(); t.next())
            kana.append(t.fieldByName(QStringLiteral("NameKana")).asString());
        t.setIndexName(QString());
        return kana;
    }

    QString file;
    // What bookNames gives for the file before any damage; the repaired file must give the same.
    QStringList names;
    // The whole file before any damage; damage() writes it back each time.
    QByteArray sound;
};

TEST_F(DamagedBookTest, ARepairedIndexOpensReadsEveryRecordAndSaves)
{
    // The queries name the page through SQLite's own tables: sqlite_schema gives the root page of
    // an index, and dbstat lists the pages in use. OFFSET 1 takes the second leaf.
    const struct
    {
        const char* what;
        const char* page;
    } cases[] = {
        {"the root of an index", "SELECT rootpage FROM sqlite_schema WHERE name = 'Adrs.Tel'"},
        {"a leaf of the kana index",
         "SELECT pageno FROM dbstat WHERE name = 'Adrs.NameKana' AND pagetype = 'leaf' LIMIT 1 OFFSET 1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        damage(c.page);
        // Taken after the damage and before the repair, to show that the safety copy holds the
        // file as the repair found it.
        const QByteArray damaged = ReadFileBytes(file);
        // Proves that the zeroed page really hurts the book; without this a repair that did
        // nothing could pass.
        EXPECT_FALSE(dm->AdrsTable()->integrityCheck().isEmpty());

        MessageRecorder messages;
        const TRepairResult result = RepairTables(nullptr, CurrentAdrsIndex, true);
        EXPECT_FALSE(result.failed);
        EXPECT_EQ(result.repaired,
                  QStringList({QStringLiteral("アドレス帳： アドレス"), QStringLiteral("差出人データ")}));
        EXPECT_TRUE(result.skipped.isEmpty());
        // A complete repair says nothing here; the completion message comes from the dialog.
        EXPECT_EQ(messages.count(), 0);
        EXPECT_EQ(ReadFileBytes(DataFolder + QStringLiteral("backup.rep/Adrs/アドレス/Adrs.DB")), damaged);

        Table& t = *dm->AdrsTable();
        ASSERT_TRUE(t.active() && !t.exclusive());
        EXPECT_EQ(dm->OpenCount(TDMQuenrid215::tkAdrs), 1);
        EXPECT_TRUE(t.integrityCheck().isEmpty());
        EXPECT_EQ(bookNames(file), names);
        QStringList kana = kanaOrder(QStringLiteral("NameKana"));
        // The index has to lead to as many records as the file holds, and in sorted order: a
        // rebuilt index that lost entries could still be sorted.
        ASSERT_EQ(kana.size(), names.size());
        EXPECT_TRUE(std::is_sorted(kana.begin(), kana.end()));
        EXPECT_EQ(kanaOrder(QStringLiteral("Tel")).size(), names.size());
        // A save, as the card makes one: an edit through an index and a new record.
        t.setIndexName(QStringLiteral("NameKana"));
        // The record made with i = 500, since 100000 - 500 = 99500. It is looked up through the
        // index that was rebuilt.
        ASSERT_TRUE(t.findKey({QByteArray("kana99500")}));
        t.edit();
        t.fieldByName(QStringLiteral("Tel")).setAnsi("0312345678");
        // The edit changes Tel, a field with an index of its own, so posting it writes to a
        // repaired index as well as to the record.
        EXPECT_NO_THROW(t.post());
        t.setIndexName(QString());
        t.append();
        t.fieldByName(QStringLiteral("NameKana")).setAnsi("aaa");
        EXPECT_NO_THROW(t.post());
        t.setIndexName(QStringLiteral("NameKana"));
        // Found under "AAA" although it was saved as "aaa": the kana index does not tell the cases
        // apart.
        EXPECT_TRUE(t.findKey({QByteArray("AAA")}));
        t.setIndexName(QString());
        EXPECT_TRUE(t.integrityCheck().isEmpty());
    }
}

TEST_F(DamagedBookTest, ADamagedPageOfRecordsIsToldAndNothingChanges)
{
    // A leaf of the table itself this time, the third one. Its records exist nowhere else in the
    // file, so rebuilding indexes cannot bring them back.
    damage("SELECT pageno FROM dbstat WHERE name = 'Adrs' AND pagetype = 'leaf' LIMIT 1 OFFSET 2");
    const QByteArray damaged = ReadFileBytes(file);
    MessageRecorder messages;
    messages.answer(MsgSeam::IdOk);
    const TRepairResult result = RepairTables(nullptr, CurrentAdrsIndex, true);
    EXPECT_TRUE(result.failed);
    // The sender table was asked for as well, but the run ends with the damaged book and nothing
    // counts as repaired.
    EXPECT_TRUE(result.repaired.isEmpty());
    ASSERT_EQ(messages.count(), 1);
    EXPECT_EQ(messages.last().flags & 0xF0, unsigned(MsgSeam::MbIconStop));
    EXPECT_EQ(messages.last().text,
              QStringLiteral("インデックスの修復ができませんでした  \r\n\r\n  アドレス帳： アドレス  \r\n"
                             "  データそのものが壊れていて、読み出せないデータがあります  \r\n"
                             "  このデータは変更していません  \r\n\r\n"
                             "最後にとったバックアップから「復元」で元に戻してください  "));
    // The refused repair leaves the file byte for byte as it was, and the safety copy below holds
    // the same damaged bytes.
    EXPECT_EQ(ReadFileBytes(file), damaged);
    EXPECT_EQ(ReadFileBytes(DataFolder + QStringLiteral("backup.rep/Adrs/アドレス/Adrs.DB")), damaged);
    EXPECT_TRUE(dm->AdrsTable()->active() && !dm->AdrsTable()->exclusive());
}

TEST(TableToolCommands, TheBuiltToolsAreRegistered)
{
    RegisterMaintenanceCommands();
    for (TListCommand c : {TListCommand::Optimize, TListCommand::RepairIndex, TListCommand::ConvertKykbn,
                           TListCommand::ConvertAdrsPos}) {
        EXPECT_TRUE(HasListCommand(c));
        // Replaces the handler with an empty one again, since the registry outlives the test.
        RegisterListCommand(c, {});
    }
}

} // namespace
