// Sender records editor over a real Sender.DB: the first record and the default, titles and numbers of new
// records, deleting, the title refusals, the contact toggles and headings, lookups, the post list, saving on
// close and the designers' entry point, the caret on opening and another login's save.
#include "layoutobjects/SenderForm.h"

#include "addressbook/InputLst.h"
#include "core/AppSub.h"
#include "core/DBInfo.h"
#include "core/Dlhyp.h"
#include "core/HisInfo.h"
#include "core/MainSettings.h"
#include "core/TableDefs.h"
#include "core/TntNMDEdit.h"
#include "platform/IniFile.h"
#include "platform/TableEngine.h"
#include "addressbook/TntNMDic.h"
#include "support/AdrsTableFixture.h"
#include "support/InputMethodEvents.h"
#include "support/MessageRecorder.h"
#include "support/ModalDriver.h"
#include "support/WindowInput.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace {

// The tests compare these with the recorded message text by plain equality, so the two trailing
// spaces count.
const QString TitleEmpty = QStringLiteral("登録名を入力してください  ");
const QString TitleTaken = QStringLiteral("おなじ登録名が存在します．別の登録名を入力してください  ");

// A lookup that answers from a script.
struct ScriptedLookup
{
    // Returned from StartSearch. The lookup test expects 1 to take the result when exec is true, 0
    // to depend on what Exec returns, and 2, 9 or -1 to leave the form as it was.
    int start = 1;
    bool exec = true;
    TDicResultRec result;
    // False stands for a lookup confirmed without picking a row; the form may then fill in blanks
    // but not replace what it already holds.
    bool rowChosen = true;
    int runs = 0;
    // Search text the form passed in, kept so that a test can check which edit it came from.
    QString text;
};

// Gives each test its own Sender.DB in a temporary folder by pointing the global folder variables
// and DMQuenrid215 there. A test usually adds records through table(), opens the editor with
// open(), drives its widgets or handlers, and then reads back the table, Sender.ini and the
// recorded messages. The folder and data module globals are process-wide, so TearDown has to put
// them back.
class SenderFormTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        // TearDown restores by index, so this order of root, data and program folder must match
        // the one there.
        m_saved = {DataRootFolder, DataFolder, ProgramFolder};
        DataRootFolder = m_dir.path() + QStringLiteral("/root/");
        DataFolder = DataRootFolder + QStringLiteral("Data/");
        // Run again after the folder variables change, because HistoryFolder is used two lines
        // further on and must lie under the temporary root.
        SetDataSubFolders();
        ProgramFolder = QStringLiteral(TOVAREL_PROGRAM_DIR);
        ASSERT_TRUE(QDir().mkpath(HistoryFolder));
        m_dm = std::make_unique<TDMQuenrid215>();
        DMQuenrid215 = m_dm.get();
        m_dm->DataModuleCreate();
        m_dm->InitDatabase();
        ASSERT_TRUE(m_dm->Connect());
        m_dm->CreateSenderTable();
        ASSERT_TRUE(m_dm->OpenSender());
        // A global that would otherwise carry the default sender of the previous test into this
        // one.
        DefaultSenderNo = 0;
    }
    void TearDown() override
    {
        // The form goes first, while the table and the data module it works on still exist.
        form.reset();
        // The installed factory holds a reference to a ScriptedLookup local to the test body,
        // which is gone by now, so it must not stay installed.
        SetSenderLookupFactory({});
        m_dm->CloseSender();
        m_dm->Disconnect();
        DMQuenrid215 = nullptr;
        m_dm.reset();
        DataRootFolder = m_saved[0];
        DataFolder = m_saved[1];
        ProgramFolder = m_saved[2];
        // Recomputes the derived folders from the restored values; without it they would still
        // point into the temporary folder.
        SetDataSubFolders();
    }

    // This is the data module's own table object, not a copy, so locating or stepping through it
    // in a test moves its current record.
    Table& table() { return *m_dm->SenderTable(); }
    void add(AdrsTableFixture::Fields fields) { AdrsTableFixture::add(table(), fields); }
    // Another login on the same data folder saves these fields of record 1.
    void otherLoginSaves(const QList<std::pair<const char*, AnsiString>>& fields)
    {
        // A session and table object of its own, opened on the same database and table name, so
        // the write does not pass through the data module's table. The password has to be added
        // before open().
        TableSession otherLogin;
        otherLogin.addPassword(TablePassword);
        Table other(otherLogin);
        other.setDatabaseName(table().databaseName());
        other.setTableName(table().tableName());
        other.open();
        ASSERT_TRUE(other.locate({QStringLiteral("RecNo")}, {1}));
        other.edit();
        // Values go in as ANSI bytes, which lets a caller choose whether a name is stored as plain
        // CP932 or in the WideToHexText form.
        for (const auto& [name, value] : fields)
            other.fieldByName(QLatin1String(name)).setAnsi(value);
        other.post();
    }
    void addTitled(qint32 recNo, const char* title)
    {
        add({{"RecNo", recNo}, {"Title", QString::fromUtf8(title)}});
    }
    // SenderNo must be set before show(), since the tests expect the record to be on screen when
    // this returns. The reference is good until form is reset or reassigned. Assigning builds the
    // new editor before destroying the old one, so tests that open repeatedly reset form first.
    TSenderForm& open(qint32 senderNo = 0)
    {
        form = std::make_unique<TSenderForm>();
        form->SenderNo = senderNo;
        form->show();
        return *form;
    }
    // Leaves the table positioned on recNo, and several tests rely on that to read further fields
    // directly from table(). A missing record is reported as a failure carrying its number, but
    // the read still goes ahead on whatever record is current.
    QString field(qint32 recNo, const char* name)
    {
        EXPECT_TRUE(table().locate({QStringLiteral("RecNo")}, {recNo})) << recNo;
        return table().fieldByName(QLatin1String(name)).asString();
    }
    // Walks the table in its own order and leaves it at the end, so a test must locate a record
    // again before reading fields.
    QList<qint32> recNos()
    {
        QList<qint32> out;
        for (table().first(); !table().eof(); table().next())
            out << qint32(table().fieldByName(QStringLiteral("RecNo")).asInteger());
        return out;
    }
    // Opens the file anew on each call, so it sees what has reached the disk rather than what an
    // editor still holds in memory. A missing key gives -1.
    int iniValue(const char* key)
    {
        return TMemIniFile(DataFolder + QStringLiteral("Sender.ini"))
            .ReadInteger(QStringLiteral("SENDER"), QLatin1String(key), -1);
    }
    // Each lookup the form starts gets a new Lookup object, but they share one script by
    // reference. A test can therefore change the script between clicks, and the script must
    // outlive the last click.
    void useLookup(ScriptedLookup& script)
    {
        struct Lookup : TSenderLookup
        {
            ScriptedLookup& s;
            explicit Lookup(ScriptedLookup& s) : s(s) {}
            int StartSearch(int, const QString& text) override
            {
                ++s.runs;
                s.text = text;
                return s.start;
            }
            bool Exec() override { return s.exec; }
            TDicResultRec GetResult() const override { return s.result; }
            bool RowChosen() const override { return s.rowChosen; }
        };
        SetSenderLookupFactory([&script](QWidget*) { return std::make_unique<Lookup>(script); });
    }

    std::unique_ptr<TSenderForm> form;
    // Answers are queued with answer() before the action that asks. count() runs on through the
    // whole test, so later expectations include the earlier messages.
    MessageRecorder messages;

private:
    QTemporaryDir m_dir;
    std::unique_ptr<TDMQuenrid215> m_dm;
    QStringList m_saved;
};

} // namespace

TEST_F(SenderFormTest, EmptyTableGetsSender1AsTheDefault)
{
    // No sender number is given and the table is empty, so the editor has to create the record it
    // shows.
    TSenderForm& f = open();
    EXPECT_EQ(recNos(), QList<qint32>{1});
    EXPECT_EQ(field(1, "Title"), QStringLiteral("差出人1"));
    // Reads record 1, on which the field() call above left the table.
    EXPECT_TRUE(table().fieldByName(QStringLiteral("NamePrint")).asBoolean());
    EXPECT_TRUE(table().fieldByName(QStringLiteral("JointPrint5")).asBoolean());
    EXPECT_EQ(DefaultSenderNo, 1);
    EXPECT_EQ(f.SenderNo, 1);
    EXPECT_EQ(f.edTitle->text(), QStringLiteral("差出人1"));
    EXPECT_TRUE(f.ckbDefault->isChecked());
    EXPECT_FALSE(f.sbtnNext->isEnabled());
    f.btnClose->click();
    // Default and LastNo are looked up in Sender.ini after the editor has been closed.
    EXPECT_EQ(iniValue("Default"), 1);
    EXPECT_EQ(iniValue("LastNo"), 1);
    EXPECT_EQ(messages.count(), 0);
}

TEST_F(SenderFormTest, NewRecordsTakeFreeTitlesAndNeverReuseNumbers)
{
    // Numbers and titles are deliberately out of step: the next number is 4, but the titles ending
    // in 4 and 5 belong to records 2 and 3, so the new record 4 must be titled 差出人6.
    addTitled(1, "差出人3");
    addTitled(2, "差出人4");
    addTitled(3, "差出人5");
    TSenderForm& f = open(2);
    EXPECT_EQ(f.edTitle->text(), QStringLiteral("差出人4"));
    f.bbtnNewClick();
    EXPECT_EQ(f.SenderNo, 4);
    EXPECT_EQ(field(4, "Title"), QStringLiteral("差出人6"));
    EXPECT_EQ(f.edTitle->text(), QStringLiteral("差出人6"));
    EXPECT_EQ(f.lblRecord->text(), QStringLiteral("4"));

    messages.answer(MsgSeam::IdYes);
    f.bbtnDeleteClick();
    EXPECT_EQ(messages.last().text, QStringLiteral("差出人'差出人6'を削除します  \r\nよろしいですか？"));
    EXPECT_EQ(messages.last().flags, 292u);
    EXPECT_EQ(recNos(), (QList<qint32>{1, 2, 3}));
    // Record 4 was the last one, so the editor falls back to the one before it.
    EXPECT_EQ(f.SenderNo, 3);
    // The highest remaining number is 3, yet the next one given is 5, because LastNo still
    // remembers the deleted 4.
    f.bbtnNewClick();
    EXPECT_EQ(f.SenderNo, 5) << "the deleted number is not given again";
    EXPECT_EQ(f.LastNo(), 5);

    messages.answer(MsgSeam::IdNo);
    f.bbtnDeleteClick();
    EXPECT_EQ(recNos(), (QList<qint32>{1, 2, 3, 5})) << "No keeps the record";
    f.btnClose->click();
    EXPECT_EQ(iniValue("LastNo"), 5);
    // No default was set up or chosen in this test, so the first record has become it.
    EXPECT_EQ(iniValue("Default"), 1);
}

TEST_F(SenderFormTest, DeletingTheOnlyRecordClearsItToNumberOne)
{
    // SelectInfo 2 and AdditionPrint1 true differ from the 0 and false expected after deletion, so
    // a field that was not cleared would show up.
    add({{"RecNo", 7},
         {"Title", QStringLiteral("自宅")},
         {"Name", QVariant(WideToHexText(QStringLiteral("山田太郎")))},
         {"Tel", QByteArray("0312345678")},
         {"SelectInfo", 2},
         {"AdditionPrint1", true}});
    TMemIniFile ini(DataFolder + QStringLiteral("Sender.ini"));
    ini.WriteInteger(QStringLiteral("SENDER"), QStringLiteral("LastNo"), 9);
    ini.WriteInteger(QStringLiteral("SENDER"), QStringLiteral("Default"), 7);
    // The values must be on disk before the editor opens: LastNo 9 is above any record number in
    // the table, and Default names record 7.
    ASSERT_TRUE(ini.UpdateFile());
    TSenderForm& f = open(7);
    EXPECT_EQ(f.edName->text(), QStringLiteral("山田太郎"));
    // SelectInfo 2 brings the company page to the front.
    EXPECT_EQ(f.pgctlSender->currentWidget(), f.tbsCorp);
    messages.answer(MsgSeam::IdYes);
    f.bbtnDeleteClick();
    // The table is never left empty. Record 7 is replaced by a blank record numbered 1, and the
    // default moves from 7 to 1 with it.
    EXPECT_EQ(recNos(), QList<qint32>{1});
    EXPECT_EQ(field(1, "Title"), QStringLiteral("差出人1"));
    EXPECT_EQ(field(1, "Name"), QString());
    EXPECT_EQ(field(1, "Tel"), QString());
    EXPECT_EQ(table().fieldByName(QStringLiteral("SelectInfo")).asInteger(), 0);
    EXPECT_FALSE(table().fieldByName(QStringLiteral("AdditionPrint1")).asBoolean());
    // Not set in the added record, so true here shows that the cleared record gets the defaults of
    // a new one and not just blanks.
    EXPECT_TRUE(table().fieldByName(QStringLiteral("JointPrint1")).asBoolean());
    EXPECT_EQ(f.SenderNo, 1);
    EXPECT_EQ(DefaultSenderNo, 1);
    EXPECT_EQ(f.edName->text(), QString());
    f.btnClose->click();
    EXPECT_EQ(iniValue("LastNo"), 9) << "the highest number is never lowered";
}

TEST_F(SenderFormTest, EmptyAndDuplicateTitlesKeepTheUserOnTheRecord)
{
    addTitled(1, "自宅");
    addTitled(2, "会社");
    TSenderForm& f = open(2);

    // Blanks alone count as an empty title.
    f.edTitle->setText(QStringLiteral("  "));
    messages.answer(MsgSeam::IdOk);
    f.sbtnMoveClick(0);
    EXPECT_EQ(messages.last().text, TitleEmpty);
    EXPECT_EQ(messages.last().flags, 64u);
    EXPECT_EQ(f.SenderNo, 2);
    EXPECT_EQ(field(2, "Title"), QStringLiteral("会社"));

    // The trailing space does not make the title different from record 1's, though the edit keeps
    // it as typed, as the selected text further down shows.
    f.edTitle->setText(QStringLiteral("自宅 "));
    messages.answer(MsgSeam::IdOk);
    // Leaving the edit, moving and closing each check the title for themselves and each show one
    // message, which takes the count from 1 to 4.
    EXPECT_FALSE(f.edTitleExit()) << "leaving the edit";
    EXPECT_EQ(messages.last().text, TitleTaken);
    messages.answer(MsgSeam::IdOk);
    f.sbtnMoveClick(0);
    EXPECT_EQ(messages.count(), 3) << "moving";
    EXPECT_EQ(f.SenderNo, 2);
    EXPECT_EQ(f.edTitle->selectedText(), QStringLiteral("自宅 "));
    messages.answer(MsgSeam::IdOk);
    f.btnClose->click();
    EXPECT_EQ(messages.count(), 4) << "closing";
    EXPECT_TRUE(f.isVisible());
    EXPECT_EQ(field(2, "Title"), QStringLiteral("会社"));

    // The record's own stored title does not count as a duplicate of itself, so the move goes
    // through and lands on record 1.
    f.edTitle->setText(QStringLiteral("会社"));
    f.sbtnMoveClick(0);
    EXPECT_EQ(messages.count(), 4) << "changed back: no refusal";
    EXPECT_EQ(f.SenderNo, 1);
}

TEST_F(SenderFormTest, AtMostTwoContactsArePrinted)
{
    add({{"RecNo", 1},
         {"Title", QStringLiteral("自宅")},
         {"AdditionPrint1", true},
         {"AdditionPrint2", true},
         {"AdditionPrint3", true}});
    // The stored record has three flags set, one more than the editor allows, so the limit already
    // applies while loading.
    TSenderForm& f = open(1);
    const auto pressed = [&f] {
        QList<int> out;
        for (int i = 0; i < 4; ++i)
            if (f.sbtnAdditionPrint[size_t(i)]->isChecked())
                out << i + 1;
        return out;
    };
    EXPECT_EQ(pressed(), (QList<int>{1, 2})) << "only the first two stay pressed";
    // With 1 and 2 pressed, pressing 4 would make three, so 2 is released and 1 stays.
    f.sbtnAdditionPrint[3]->click();
    EXPECT_EQ(pressed(), (QList<int>{1, 4})) << "the highest-numbered other one is released";
    // This click releases 1 and leaves 4 alone, so the click on 3 makes two and nothing else has
    // to give way.
    f.sbtnAdditionPrint[0]->click();
    f.sbtnAdditionPrint[2]->click();
    EXPECT_EQ(pressed(), (QList<int>{3, 4}));
    f.btnClose->click();
    ASSERT_TRUE(table().locate({QStringLiteral("RecNo")}, {1}));
    // Contact 1 was stored as true and contact 4 was not, so these two show that the buttons'
    // final state was written on closing.
    EXPECT_FALSE(table().fieldByName(QStringLiteral("AdditionPrint1")).asBoolean());
    EXPECT_TRUE(table().fieldByName(QStringLiteral("AdditionPrint3")).asBoolean());
    EXPECT_TRUE(table().fieldByName(QStringLiteral("AdditionPrint4")).asBoolean());
}

TEST_F(SenderFormTest, TelContactFollowsTheTelephone)
{
    // Loaded before the editor opens, because the stored digits are expected on screen with
    // hyphens: 0312345678 becomes 03-1234-5678.
    ASSERT_EQ(LoadHyphenLibrary(ProgramFolder, ProgramFolder + QStringLiteral("Dic/")), 0);
    add({{"RecNo", 1},
         {"Title", QStringLiteral("自宅")},
         {"Tel", QByteArray("0312345678")},
         {"Fax", QByteArray("0312349999")},
         {"Head1", QByteArray("TEL")},
         {"Addition1", QByteArray("0312345678")},
         {"Head2", QByteArray("FAX")},
         {"Addition2", QByteArray("0312349999")},
         {"Head3", QByteArray("URL")},
         {"Addition3", QByteArray("https://example.jp/")}});
    TSenderForm& f = open(1);
    EXPECT_EQ(f.edTel->text(), QStringLiteral("03-1234-5678"));
    EXPECT_EQ(f.edAddition[0]->text(), QStringLiteral("03-1234-5678"));
    EXPECT_EQ(f.edAddition[1]->text(), QStringLiteral("03-1234-9999"));
    // Contact 1 holds the same number as the telephone under the TEL heading, so it follows the
    // edit. Contact 2 holds the fax number and must not.
    f.edTel->setText(QStringLiteral("03-9876-5432"));
    EXPECT_EQ(f.edAddition[0]->text(), QStringLiteral("03-9876-5432"));
    EXPECT_EQ(f.edAddition[1]->text(), QStringLiteral("03-1234-9999")) << "the fax contact stays";
    ASSERT_TRUE(f.SaveRecord());
    EXPECT_EQ(field(1, "Addition1"), QStringLiteral("0398765432")) << "stored as digits";
    EXPECT_EQ(field(1, "Tel"), QStringLiteral("0398765432"));
    EXPECT_EQ(field(1, "Addition3"), QStringLiteral("https://example.jp/"));

    // setCurrentIndex does not emit activated, which Qt reserves for a choice by the user, so the
    // signal is sent by hand to reach the form's handler.
    f.cbxHead[0]->setCurrentIndex(5);
    emit f.cbxHead[0]->activated(5);
    EXPECT_EQ(f.edAddition[0]->text(), QString()) << "URL empties the copied number";
    // Contact 4 was empty; choosing this heading copies in the telephone number as it stands now,
    // not the one first loaded.
    f.cbxHead[3]->setCurrentIndex(3);
    emit f.cbxHead[3]->activated(3);
    EXPECT_EQ(f.edAddition[3]->text(), QStringLiteral("03-9876-5432"));
    FreeHyphenLibrary();
    f.btnClose->click();
    EXPECT_EQ(field(1, "Head1"), QStringLiteral("URL"));
    // Still stored as bare digits although the hyphen library was released before this save.
    EXPECT_EQ(field(1, "Addition4"), QStringLiteral("0398765432"));
}

TEST_F(SenderFormTest, LookupsFillTheirFields)
{
    addTitled(1, "自宅");
    TSenderForm& f = open(1);
    ScriptedLookup script;
    useLookup(script);

    // Does double duty: it is the text the search must receive, and it must be gone afterwards.
    f.edTel->setText(QStringLiteral("03-1111-2222"));
    script.result.Tel = "06-6123-0001";
    // PhoneKind 1 marks the found number as a fax, and IsPerson 0 sends the name to the company
    // edit and turns to its page.
    script.result.PhoneKind = 1;
    script.result.IsPerson = 0;
    script.result.Name = ToAnsi(QStringLiteral("梅田商会"));
    script.result.PostalCode = "530-0001";
    script.result.Prefecture = ToAnsi(QStringLiteral("大阪府"));
    script.result.Address1 = ToAnsi(QStringLiteral("大阪市北区"));
    script.result.Address2 = ToAnsi(QStringLiteral("梅田"));
    f.bbtnSearchClick(0);
    EXPECT_EQ(script.text, QStringLiteral("03-1111-2222"));
    EXPECT_EQ(f.edTel->text(), QString()) << "a fax number empties the telephone";
    EXPECT_EQ(f.edFax->text(), QStringLiteral("06-6123-0001"));
    EXPECT_EQ(f.edCorp->text(), QStringLiteral("梅田商会"));
    EXPECT_EQ(f.pgctlSender->currentWidget(), f.tbsCorp);
    EXPECT_EQ(f.edPos->text(), QStringLiteral("530-0001"));
    EXPECT_EQ(f.edAdrs2->text(), QStringLiteral("梅田"));

    // The postal prefix rule: a typed second line that begins with the answer's is kept.
    f.edAdrs2->setText(QStringLiteral("梅田１丁目"));
    f.edAdrs3->setText(QStringLiteral("梅田ビル"));
    // Starts from an empty answer, so only the postal code and address lines are on offer and
    // Address3 stays empty for the check below.
    script.result = {};
    script.result.PostalCode = "5300001";
    script.result.Prefecture = ToAnsi(QStringLiteral("大阪府"));
    script.result.Address1 = ToAnsi(QStringLiteral("大阪市北区"));
    script.result.Address2 = ToAnsi(QStringLiteral("梅田"));
    f.bbtnSearchClick(1);
    EXPECT_EQ(f.edAdrs2->text(), QStringLiteral("梅田１丁目"));
    EXPECT_EQ(f.edAdrs3->text(), QStringLiteral("梅田ビル")) << "an empty third line replaces nothing";
    // 梅田１丁目 does not begin with 茶屋町, so this time the second line is replaced, and the third is
    // too because the answer now has one.
    script.result.Address2 = ToAnsi(QStringLiteral("茶屋町"));
    script.result.Address3 = ToAnsi(QStringLiteral("１番"));
    f.bbtnSearchClick(1);
    EXPECT_EQ(f.edAdrs2->text(), QStringLiteral("茶屋町"));
    EXPECT_EQ(f.edAdrs3->text(), QStringLiteral("１番"));
    EXPECT_EQ(f.edName->text(), QString());

    // Abandoned lookups change nothing.
    const auto snapshot = [&f] {
        QStringList out;
        // findChildren searches recursively, so edits on the tab pages and inside editable combo
        // boxes are compared as well.
        for (QLineEdit* e : f.findChildren<QLineEdit*>())
            out << e->text();
        return out;
    };
    // These values differ from what the form shows, so an abandoned lookup that still copied
    // something would change the snapshot.
    script.result.Tel = "0399999999";
    script.result.Name = ToAnsi(QStringLiteral("別人"));
    script.result.IsPerson = 1;
    const QStringList before = snapshot();
    // The first three pairs give up on StartSearch's value although Exec would agree; the last
    // gets as far as Exec and is cancelled there.
    for (const auto& [start, exec] : {std::pair{2, true}, {9, true}, {-1, true}, {0, false}}) {
        script.start = start;
        script.exec = exec;
        f.bbtnSearchClick(0);
        EXPECT_EQ(snapshot(), before) << start << " " << exec;
    }
    script.start = 0;
    script.exec = true;
    f.bbtnSearchClick(2);
    EXPECT_EQ(f.edName->text(), QStringLiteral("別人")) << "0 and OK take the answer";
    EXPECT_EQ(f.edTel->text(), QStringLiteral("0399999999"));
    // The reverse of the first lookup: this answer is not marked as a fax, so it fills the
    // telephone and empties the fax number held until now.
    EXPECT_EQ(f.edFax->text(), QString());

    // Decided with no row chosen, the answer (a municipality, no postal code) fills only what the form lacks.
    script.result = {};
    script.result.Prefecture = ToAnsi(QStringLiteral("宮城県"));
    script.result.Address1 = ToAnsi(QStringLiteral("仙台市青葉区"));
    script.rowChosen = false;
    const QStringList held = snapshot();
    f.bbtnSearchClick(2);
    EXPECT_EQ(snapshot(), held) << "the postal code and the address are kept";
    // Both the postal code and the address lines are emptied, so the same answer that was ignored
    // a moment ago now has blanks to fill.
    f.edPos->clear();
    for (QLineEdit* e : {f.edTdfkn, f.edAdrs1, f.edAdrs2, f.edAdrs3})
        e->clear();
    f.bbtnSearchClick(2);
    // The two edits are compared joined together, which leaves open how the text is divided
    // between them.
    EXPECT_EQ(f.edTdfkn->text() + f.edAdrs1->text(), QStringLiteral("宮城県仙台市青葉区"));
    EXPECT_EQ(f.edPos->text(), QString());
}

TEST_F(SenderFormTest, PostListShowsEachHistoryEntryOnce)
{
    THistoryData& posts = *DMQuenrid215->PostHistory();
    // Both go in at position 0, so the later 部長 ends up above 課長. The record's own post is already
    // in the list and must not appear a second time.
    posts.Insert(0, ToAnsi(QStringLiteral("課長")), 0);
    posts.Insert(0, ToAnsi(QStringLiteral("部長")), 0);
    add({{"RecNo", 1}, {"Title", QStringLiteral("自宅")}, {"Post", QStringLiteral("課長")}});
    TSenderForm& f = open(1);
    const auto items = [&f] {
        QStringList out;
        for (int i = 0; i < f.cbxPost->count(); ++i)
            out << f.cbxPost->itemText(i);
        return out;
    };
    EXPECT_EQ(items(), (QStringList{QStringLiteral("部長"), QStringLiteral("課長")}));
    EXPECT_EQ(f.cbxPost->currentText(), QStringLiteral("課長"));

    ModalDriver driver;
    // Registered before the click, because the list dialog is modal and bbtnEditListClick does not
    // return until this handler has closed it.
    driver.on("InputList", [](QWidget* w) {
        auto* list = static_cast<TInputList*>(w);
        EXPECT_EQ(list->tabctlInputList->currentIndex(), 1);
        list->edtName->setText(QStringLiteral("係長"));
        list->bbtnAddClick();
        list->btnOkClick();
    });
    f.bbtnEditListClick(1);
    EXPECT_EQ(items(), (QStringList{QStringLiteral("係長"), QStringLiteral("部長"), QStringLiteral("課長")}));
    // Refilling the list after the dialog must not disturb the post shown for the record.
    EXPECT_EQ(f.cbxPost->currentText(), QStringLiteral("課長"));

    f.cbxPost->setEditText(QStringLiteral("部長"));
    ASSERT_TRUE(f.SaveRecord());
    // 部長 is taken out of second place and put first, so the list keeps its three entries.
    EXPECT_EQ(items(), (QStringList{QStringLiteral("部長"), QStringLiteral("係長"), QStringLiteral("課長")}))
        << "the saved post moves to the top";
    EXPECT_EQ(f.cbxPost->currentIndex(), 0);
    EXPECT_EQ(field(1, "Post"), QStringLiteral("部長"));
}

TEST_F(SenderFormTest, ClosingSavesAndChoosingHandsBackTheSender)
{
    addTitled(1, "自宅");
    addTitled(2, "会社");
    TSenderForm& f = open(1);
    f.edName->setText(QStringLiteral("山田太郎"));
    f.edNote[0]->setText(QStringLiteral("様"));
    f.btnClose->click();
    // Closing counts as Rejected even though the record was saved, so a caller cannot read the
    // result as "nothing changed".
    EXPECT_EQ(f.result(), QDialog::Rejected);
    EXPECT_EQ(messages.count(), 0) << "saved without asking";
    ASSERT_TRUE(table().locate({QStringLiteral("RecNo")}, {1}));
    // Names are stored in the hex text form and have to be decoded, while Note1 below is compared
    // as it stands.
    EXPECT_EQ(HexTextToWide(table().fieldByName(QStringLiteral("Name")).asAnsi()),
              QStringLiteral("山田太郎"));
    EXPECT_EQ(field(1, "Note1"), QStringLiteral("様"));

    ModalDriver driver;
    // Number 99 matches neither record, so the editor starts on the default. The handler then
    // moves to record 2, makes it the default and chooses it, which is why 2 comes back both in
    // senderNo and in Sender.ini.
    driver.on("SenderForm", [](QWidget* w) {
        auto* editor = static_cast<TSenderForm*>(w);
        EXPECT_EQ(editor->SenderNo, 1) << "a missing sender shows the default";
        editor->sbtnMoveClick(3);
        editor->ckbDefault->click();
        editor->btnChoice->click();
    });
    qint32 senderNo = 99;
    EXPECT_TRUE(ExecuteSenderForm(nullptr, senderNo));
    EXPECT_EQ(senderNo, 2);
    EXPECT_EQ(iniValue("Default"), 2);
}

TEST_F(SenderFormTest, ByteFieldsStopAtTheirBytes)
{
    addTitled(1, "自宅");
    TSenderForm& f = open(1);
    // Thirty double-byte characters would be 60 bytes in a 30-byte field.
    f.edTitle->setText(QString(30, QChar(0x3042)));
    // 15 characters of two bytes each fill the 30 bytes exactly; the rest is cut off.
    EXPECT_EQ(f.edTitle->text(), QString(15, QChar(0x3042)));
    // 11 of these would need 22 bytes; 10 are kept, so this field ends at 20.
    f.edNote[0]->setText(QString(11, QChar(0x6A58)));
    EXPECT_EQ(f.edNote[0]->text(), QString(10, QChar(0x6A58)));
    // The four characters of 神奈川県 already take 8 bytes, so even a single-byte X no longer fits.
    f.edTdfkn->setText(QStringLiteral("神奈川県X"));
    EXPECT_EQ(f.edTdfkn->text(), QStringLiteral("神奈川県"));
    ASSERT_TRUE(f.SaveRecord());
    EXPECT_EQ(field(1, "Title"), QString(15, QChar(0x3042)));
}

TEST_F(SenderFormTest, JointNamesLookUpGivenNamesAndThePopupFollows)
{
    addTitled(1, "自宅");
    TSenderForm& f = open(1);
    // Key and input method events depend on focus, which needs an active window, so the test stops
    // here if activation fails.
    f.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&f));
    TTntNMDEdit* edit = f.edJoint[1];
    edit->setFocus();
    // The composition grows as it would while typing, and the name popup is expected before
    // anything is committed to the edit.
    TestIme::Preedit(edit, QStringLiteral("ひ"));
    TestIme::Preedit(edit, QStringLiteral("ひろ"));
    // Lets queued work run first; the popup is looked for after that.
    QCoreApplication::sendPostedEvents();
    // A QPointer turns null when the popup is destroyed, which is what the end of the test checks.
    QPointer<TTntNameDic> popup = NameDicPopup;
    ASSERT_TRUE(popup) << "the program folder's name dictionary knows ひろ";
    EXPECT_EQ(popup->parentWidget(), &f);
    // The edit has array index 1, while the tag counts from 1 and so is 2.
    EXPECT_EQ(popup->Tag(), 2);
    EXPECT_EQ(popup->NameKind(), nkFirst);
    f.move(f.pos() + QPoint(30, 20));
    QApplication::processEvents();
    // After the form has moved, the popup must sit directly below the edit again, at its left edge
    // and one edit height down.
    EXPECT_EQ(popup->pos(), edit->mapToGlobal(QPoint(0, edit->height())));
    // The word is read now because the popup will be gone once it has been chosen.
    const QString word = popup->Grid().Cell(1, 0);
    ASSERT_FALSE(word.isEmpty());
    QTest::keyClick(edit, Qt::Key_Down);
    QTest::keyClick(edit, Qt::Key_Return);
    QCoreApplication::sendPostedEvents();
    // Deferred deletions are asked for by type, since a plain sendPostedEvents call may leave them
    // waiting outside an event loop; the popup's pointer would then still be set.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(edit->text(), word);
    EXPECT_TRUE(popup.isNull());
    EXPECT_TRUE(f.Modified());
}

namespace {

TEST_F(SenderFormTest, OpensWithTheCaretAfterTheName)
{
    add({{"RecNo", 1},
         {"Title", QStringLiteral("自宅")},
         {"Name", QVariant(WideToHexText(QStringLiteral("山田")))}});
    // Goes through ExecuteSenderForm rather than open(), so the caret is checked as a caller's
    // user would meet it. The handler has to be in place before that modal call.
    ModalDriver driver;
    driver.on("SenderForm", [](QWidget* w) {
        auto* editor = static_cast<TSenderForm*>(w);
        ASSERT_TRUE(WindowInput::Activate(editor));
        EXPECT_EQ(QApplication::focusWidget(), editor->edName);
        EXPECT_FALSE(editor->edName->hasSelectedText());
        // 山田 has two characters, so position 2 is right after it.
        EXPECT_EQ(editor->edName->cursorPosition(), 2);
        // The first key goes after the name instead of replacing it.
        WindowInput::Type(QStringLiteral("太郎"), editor->windowHandle());
        EXPECT_EQ(editor->edName->text(), QStringLiteral("山田太郎"));
        WindowInput::CloseBox(editor);
    });
    qint32 senderNo = 1;
    // Closing by the window's box returns false, yet the typed name has been saved.
    EXPECT_FALSE(ExecuteSenderForm(nullptr, senderNo));
    EXPECT_EQ(messages.count(), 0) << "closing saves without asking";
    EXPECT_EQ(HexTextToWide(ToAnsi(field(1, "Name"))), QStringLiteral("山田太郎"));
}

// Another login saves the record while the editor shows it: the editor's save asks, and on every answer both
// sides' changes to different fields are kept.
TEST_F(SenderFormTest, AnotherLoginsSaveIsAskedAboutBeforeWritingOverIt)
{
    struct Case
    {
        // Yes writes this window's value where both sides changed a field, No keeps the other
        // login's, and Cancel writes nothing and leaves the editor open.
        int answer;
        const char* adrs1; // changed on both sides
        bool closes;
    };
    const Case cases[] = {
        {MsgSeam::IdYes, "こちらの住所", true},
        {MsgSeam::IdNo, "ほかの住所", true},
        {MsgSeam::IdCancel, "ほかの住所", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        // The previous case changed the record, so each case starts again from an empty table and
        // the same four fields.
        while (!table().isEmpty()) {
            table().first();
            table().deleteRecord();
        }
        add({{"RecNo", 1},
             {"Title", QStringLiteral("自宅")},
             {"Tel", QStringLiteral("0312345678")},
             {"Adrs1", QStringLiteral("元の住所")}});
        TSenderForm& f = open(1);

        // Runs after the editor has loaded the record, so its copy is out of date. Tel changes
        // only over there, Adrs1 on both sides, and the name only in this window.
        otherLoginSaves(
            {{"Tel", ToAnsi(QStringLiteral("0399998888"))}, {"Adrs1", ToAnsi(QStringLiteral("ほかの住所"))}});

        f.edName->setText(QStringLiteral("山田"));
        f.edAdrs1->setText(QStringLiteral("こちらの住所"));
        // The recorder keeps counting across the cases, so the check is for one message more than
        // before.
        const int before = messages.count();
        messages.answer(c.answer);
        WindowInput::CloseBox(&f);
        ASSERT_EQ(messages.count(), before + 1);
        const QString& text = messages.last().text;
        EXPECT_TRUE(text.contains(QStringLiteral("電話番号"))) << text.toStdString();
        EXPECT_TRUE(text.contains(QStringLiteral("住所１"))) << text.toStdString();
        EXPECT_FALSE(text.contains(QStringLiteral("氏名"))) << "only this window changed the name";
        // The mask leaves the part of the flags that says which buttons are offered.
        EXPECT_EQ(messages.last().flags & 0x0F, unsigned(MsgSeam::MbYesNoCancel));
        EXPECT_EQ(f.isVisible(), !c.closes);

        // Holds for all three answers: even Yes does not put back the old telephone, because this
        // window never changed it.
        EXPECT_EQ(field(1, "Tel"), QStringLiteral("0399998888"));
        EXPECT_EQ(field(1, "Adrs1"), QString::fromUtf8(c.adrs1));
        // The name was changed here alone, so both Yes and No save it; after Cancel the stored
        // name is still empty.
        EXPECT_EQ(HexTextToWide(ToAnsi(field(1, "Name"))), c.closes ? QStringLiteral("山田") : QString());
        if (!c.closes) {
            // Nothing typed is lost: the editor still shows it, and the next close asks again.
            EXPECT_EQ(f.edAdrs1->text(), QStringLiteral("こちらの住所"));
            EXPECT_EQ(f.edName->text(), QStringLiteral("山田"));
            messages.answer(MsgSeam::IdYes);
            WindowInput::CloseBox(&f);
            EXPECT_FALSE(f.isVisible());
            EXPECT_EQ(field(1, "Adrs1"), QStringLiteral("こちらの住所"));
            EXPECT_EQ(field(1, "Tel"), QStringLiteral("0399998888"));
        }
        form.reset();
    }
}

// A name stored in plain CP932 and rewritten by another login in the "@" form says the same: the editor's
// save asks nothing about it, names only what really changed, and keeps a name left alone as stored.
TEST_F(SenderFormTest, NamesCompareByWhatTheySayAndUntouchedNamesKeepTheirBytes)
{
    // Both names go in as plain text rather than through WideToHexText, which gives the older
    // storage form the test starts from.
    add({{"RecNo", 1},
         {"Title", QStringLiteral("自宅")},
         {"Name", QStringLiteral("山田太郎")},
         {"Joint1", QStringLiteral(" 花子")}});
    // Returns the stored bytes undecoded, so a test can tell the two storage forms apart; field()
    // would give the text instead.
    const auto bytes = [&](const char* name) {
        EXPECT_TRUE(table().locate({QStringLiteral("RecNo")}, {1}));
        return table().fieldByName(QLatin1String(name)).asAnsi();
    };

    TSenderForm& f = open(1);
    // The leading space belongs to the joint name and must survive loading.
    EXPECT_EQ(f.edJoint[0]->text(), QStringLiteral(" 花子"));
    otherLoginSaves({{"Name", WideToHexText(QStringLiteral("山田太郎"))},
                     {"Joint1", WideToHexText(QStringLiteral(" 花子"))}});
    f.edAdrs1->setText(QStringLiteral("こちらの住所"));
    WindowInput::CloseBox(&f);
    EXPECT_EQ(messages.count(), 0) << "only the storage of the names differs";
    EXPECT_FALSE(f.isVisible());
    EXPECT_EQ(field(1, "Adrs1"), QStringLiteral("こちらの住所"));
    EXPECT_EQ(HexTextToWide(bytes("Joint1")), QStringLiteral(" 花子"));
    EXPECT_EQ(HexTextToWide(bytes("Name")), QStringLiteral("山田太郎"));
    form.reset();

    // Alone on the record, names left as shown keep their stored bytes; a real change is named alone.
    otherLoginSaves(
        {{"Name", ToAnsi(QStringLiteral("山田太郎"))}, {"Joint1", ToAnsi(QStringLiteral(" 花子"))}});
    // The editor loads the plain form again. The other login then rewrites Name with the same
    // meaning but really changes Joint1, so just the latter may be named in the question.
    TSenderForm& g = open(1);
    otherLoginSaves({{"Name", WideToHexText(QStringLiteral("山田太郎"))},
                     {"Joint1", WideToHexText(QStringLiteral("花代"))}});
    g.edAdrs1->setText(QStringLiteral("住所２"));
    // No keeps the other login's Joint1, while the address, which was changed only in this window,
    // is still saved.
    messages.answer(MsgSeam::IdNo);
    WindowInput::CloseBox(&g);
    ASSERT_EQ(messages.count(), 1);
    const QString& text = messages.last().text;
    EXPECT_TRUE(text.contains(QStringLiteral("連名１"))) << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("氏名"))) << text.toStdString();
    EXPECT_EQ(field(1, "Adrs1"), QStringLiteral("住所２"));
    EXPECT_EQ(HexTextToWide(bytes("Joint1")), QStringLiteral("花代"));
    form.reset();

    otherLoginSaves(
        {{"Name", ToAnsi(QStringLiteral("山田太郎"))}, {"Joint1", ToAnsi(QStringLiteral(" 花子"))}});
    TSenderForm& h = open(1);
    h.edAdrs1->setText(QStringLiteral("住所３"));
    WindowInput::CloseBox(&h);
    // Still the one message from the round before: nobody else saved this time, so nothing is
    // asked.
    EXPECT_EQ(messages.count(), 1);
    // Compared as bytes, not as decoded text, because a save that rewrote an untouched name in the
    // hex form would otherwise go unnoticed.
    EXPECT_EQ(bytes("Name"), ToAnsi(QStringLiteral("山田太郎")));
    EXPECT_EQ(bytes("Joint1"), ToAnsi(QStringLiteral(" 花子")));
}

} // namespace
