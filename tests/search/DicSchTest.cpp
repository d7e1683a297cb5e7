// Tests of the lookup dialog and its result: the sources of each result kind, the input checks, the town
// lists, the saved area code, and the telephone lookup over an address book, the directory fixture and the
// exchange codes.
#include "search/DicSch.h"

#include "core/PDFHelp.h"

#include "search/DirSearchFixture.h"
#include "support/CardFixtures.h"
#include "support/MessageRecorder.h"
#include "support/WindowInput.h"

#include "search/KykbnDicClass.h"
#include "search/PosDicClass.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTreeWidget>
#include <QWheelEvent>

namespace {

// Texts of a directory entry written into a zeroed record.
struct DetailSpec
{
    const char* name;
    int person; // 99 a person
    const char* category;
    // Copied to the record's PhoneKind; the company case passes 3 and finds 3 again in the result.
    int phoneKind;
};

// Builds a directory entry at a fixed Osaka address and telephone number. Only the name, the
// person flag, the category and the telephone kind come from the spec, so the tests can compare
// the remaining results with constants.
TDirDetailRec Detail(const DetailSpec& s)
{
    TDirDetailRec d;
    // Zeroing first makes each text field that gets no SetField below, such as Address5, read as
    // an empty string.
    std::memset(&d, 0, sizeof d);
    SetField(d.Tel, A("06-6123-0001"));
    SetField(d.Name, A(s.name));
    SetField(d.NameKana, A("ｳﾒﾀﾞ"));
    SetField(d.PostalCode, A("5300001"));
    SetField(d.Tdfkn, A("大阪府"));
    SetField(d.City, A("大阪市北区"));
    SetField(d.Address3, A("梅田"));
    SetField(d.Address4, A("１丁目"));
    SetField(d.TdfknKana, A("ｵｵｻｶﾌ"));
    SetField(d.CityKana, A("ｵｵｻｶｼｷﾀｸ"));
    SetField(d.AreaCode, A("27127001002"));
    SetField(d.FirstListing, A("200104"));
    SetField(d.Category, A(s.category));
    // The order matters: the copies below pick these values by index. Each copy moves four bytes
    // to the field's offset, which needs no alignment of the field inside the record.
    const qint32 ints[] = {s.phoneKind, s.person, 9000000, 35000000};
    std::memcpy(reinterpret_cast<char*>(&d) + offsetof(TDirDetailRec, PhoneKind), &ints[0], 4);
    std::memcpy(reinterpret_cast<char*>(&d) + offsetof(TDirDetailRec, PersonFlag), &ints[1], 4);
    std::memcpy(reinterpret_cast<char*>(&d) + offsetof(TDirDetailRec, Latitude), &ints[2], 4);
    std::memcpy(reinterpret_cast<char*>(&d) + offsetof(TDirDetailRec, Longitude), &ints[3], 4);
    return d;
}

// Gives one entry per top-level row, in display order. A row with an empty cell still gives an
// empty string, so the size equals the row count; callers that want filled cells must drop the
// blanks themselves.
QStringList Column(const QTreeWidget* list, int column)
{
    QStringList out;
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        out << list->topLevelItem(i)->text(column);
    return out;
}

} // namespace

// Feeds the same address through a company and a person entry. The company mark （株） is written out
// as 株式会社 for the company, while the flag 99 leaves the person's name untouched.
TEST(DicResultTest, DirectoryEntriesOfPersonAndCompany)
{
    const TDicResultRec company = DicResultFromDirectory(Detail({"（株）梅田商会", 0, "1115", 3}));
    EXPECT_EQ(company.IsPerson, 0);
    EXPECT_EQ(ToWide(company.Name), QStringLiteral("株式会社梅田商会"));
    EXPECT_EQ(company.PhoneKind, 3);
    EXPECT_EQ(company.PostalCode, "530-0001");
    // Address1 takes the city alone, and Address2 joins the parts after it: 梅田 and １丁目 become
    // 梅田１丁目. The prefecture goes into neither.
    EXPECT_EQ(ToWide(company.Address1), QStringLiteral("大阪市北区"));
    EXPECT_EQ(ToWide(company.Address2), QStringLiteral("梅田１丁目"));
    EXPECT_EQ(ToWide(company.AddressKana), QStringLiteral("ｵｵｻｶﾌｵｵｻｶｼｷﾀｸ"));
    // The eleven digits of AreaCode are split: 27127001002 gives the first five, 27127, as JisCode
    // and the remaining six, 001002, as BlockCode.
    EXPECT_EQ(company.JisCode, "27127");
    EXPECT_EQ(company.BlockCode, "001002");
    EXPECT_EQ(company.FirstListing, "200104");
    EXPECT_EQ(company.Latitude, 35156250); // 9000000 * 1000 / 256
    // 35000000 * 1000 / 256. The product of 35000000000 does not fit in 32 bits, so the conversion
    // must calculate in a wider type before it divides.
    EXPECT_EQ(company.Longitude, 136718750);
    // The category 1115 is read as two pairs of digits, 11 and 15. The empty category of the
    // person below gives 0 for both.
    EXPECT_EQ(company.CodeMain, 11);
    EXPECT_EQ(company.CodeSub, 15);

    const TDicResultRec person = DicResultFromDirectory(Detail({"（株）花子", 99, "", 0}));
    EXPECT_EQ(person.IsPerson, 1);
    EXPECT_EQ(ToWide(person.Name), QStringLiteral("（株）花子")) << "a person's name stays as it is";
    EXPECT_EQ(person.CodeMain, 0);
    EXPECT_EQ(person.CodeSub, 0);
}

TEST(DicResultTest, TextsAreCutOnCharacterBoundaries)
{
    TDirDetailRec d = Detail({"x", 0, "", 0});
    // 37 + 36 + 40 bytes: the cap of 100 falls inside a double-byte character.
    SetField(d.Address3, "a" + A("あああああああああああああああああ"));
    SetField(d.Address4, A("いいいいいいいいいいいいいいいいいい"));
    SetField(d.Address5, A("うううううううううううううううううううう"));
    const TDicResultRec r = DicResultFromDirectory(d);
    // The leading "a" takes one byte, so double-byte characters end at odd lengths: 1 + 49 * 2 =
    // 99. A fiftieth would end at 101, and cutting at exactly 100 would leave half of it behind.
    EXPECT_EQ(r.Address2.size(), 99);
    EXPECT_FALSE(ToWide(r.Address2).contains(QChar::ReplacementCharacter));
}

// Covers the conversions from an exchange code result and from an address dictionary result. Both
// records start value-initialised, so fields that are not filled here are zero.
TEST(DicResultTest, DictionaryResults)
{
    TKykbnResultRec tel{};
    std::memcpy(tel.Tel, "045-971-0000", 12);
    std::memcpy(tel.JisCode, "141171", 6); // no terminator: six characters
    std::memcpy(tel.BlockCode, "0450001", 7);
    const TDicResultRec k = DicResultFromKykbn(tel);
    EXPECT_EQ(k.Tel, "045-971-0000");
    // The result keeps five of the six characters in JisCode, 141171 to 14117, and six of the
    // seven in BlockCode, 0450001 to 045000. JisCode has no terminator here, so the conversion
    // must not rely on finding one.
    EXPECT_EQ(k.JisCode, "14117");
    EXPECT_EQ(k.BlockCode, "045000");
    EXPECT_TRUE(k.Name.isEmpty());

    TDicAdrsResultRec office{};
    // The blanks around the name are part of the case: the result has them trimmed as well as the
    // company mark written out.
    SetField(office.OfficeName, A(" （株）丸の内ビル "));
    SetField(office.OfficeKana, A("ﾏﾙﾉｳﾁﾋﾞﾙ"));
    const TDicResultRec o = DicResultFromDicAdrs(office);
    EXPECT_EQ(ToWide(o.Name), QStringLiteral("株式会社丸の内ビル"));
    EXPECT_EQ(ToWide(o.NameKana), QStringLiteral("ﾏﾙﾉｳﾁﾋﾞﾙ"));
    EXPECT_EQ(o.IsPerson, 0);
}

// Row -1 asks for the result without a town. The prefecture, the city and its code are still
// filled, while the values that belong to a town, namely the postal code, Address2 and the
// latitude, stay empty or zero. The calls build on each other: Search finds the city, ListTowns
// loads it, GetResult reads it.
TEST_F(DicTest, PostalResultWithoutTownRow)
{
    TPosSearch pos(DicLibraryFolder, FixtureDicFolder);
    ASSERT_EQ(pos.Search("1000001"), 0);
    ASSERT_EQ(pos.ListTowns(0, 0), 0);
    const TDicResultRec r = DicResultFromDicAdrs(pos.GetResult(-1, true));
    EXPECT_EQ(ToWide(r.Prefecture), QStringLiteral("東京都"));
    EXPECT_EQ(ToWide(r.Address1), QStringLiteral("千代田区"));
    EXPECT_EQ(r.JisCode, "13101");
    EXPECT_TRUE(r.PostalCode.isEmpty());
    EXPECT_TRUE(r.Address2.isEmpty());
    EXPECT_EQ(r.Latitude, 0);
}

TEST(DicSchLogicTest, InputChecksFiltersAndHeads)
{
    // Blanks at the ends are tolerated, but one between digits is a bad character, and so are
    // full-width digits. Hyphens may stand among digits; hyphens alone get a result of their own,
    // so that the dialog can show a different text.
    const struct
    {
        const char* text;
        TDicInputCheck check;
    } cases[] = {{"", dicInputEmpty},       {"  ", dicInputEmpty},        {"03-1234-5678", dicInputOk},
                 {" 0312 ", dicInputOk},    {"03 1234", dicInputBadChar}, {"03-12a4", dicInputBadChar},
                 {"０３", dicInputBadChar}, {"---", dicInputHyphensOnly}};
    for (const auto& c : cases)
        EXPECT_EQ(CheckDicNumberInput(QString::fromUtf8(c.text)), c.check) << c.text;
    // Brackets and blanks are dropped while digits and hyphens stay, so (03) 1234-5678 starts as
    // 031234-5678. A text without a digit, such as --a, gives an empty start text rather than
    // loose hyphens.
    EXPECT_EQ(DicStartText(QStringLiteral("(03) 1234-5678")), QStringLiteral("031234-5678"));
    EXPECT_EQ(DicStartText(QStringLiteral("--a")), QString());

    // Filter 0 passes anything, even an empty reading. The others test the first kana against one
    // row of the syllabary: 8 takes ﾔ, ﾕ and ﾖ but refuses the neighbours ﾓ and ﾗ. Filter 10 takes
    // ﾜ but neither ｦ nor ﾝ, and an empty reading fails under filter 8.
    const struct
    {
        int filter;
        const char* reading;
        bool passes;
    } filters[] = {{0, "", true},    {0, "abc", true}, {8, "ﾔﾏﾀﾞ", true}, {8, "ﾕｷ", true}, {8, "ﾖｳﾀﾞ", true},
                   {8, "ﾗｲ", false}, {8, "ﾓﾘ", false}, {1, "ｱ", true},    {1, "ｵ", true},  {1, "ｶ", false},
                   {10, "ﾜｶ", true}, {10, "ｦ", false}, {10, "ﾝ", false},  {9, "ﾛ", true},  {8, "", false}};
    for (const auto& f : filters)
        EXPECT_EQ(DicKanaFilterPasses(f.filter, A(f.reading)), f.passes) << f.filter << " " << f.reading;
    // The head is the first character of the reading, with half-width katakana turned into
    // full-width hiragana; a Latin letter comes back as it is.
    EXPECT_EQ(DicGroupHead(A("ﾔﾏﾀﾞ")), QStringLiteral("や"));
    EXPECT_EQ(DicGroupHead(A("ﾝ")), QStringLiteral("ん"));
    EXPECT_EQ(DicGroupHead(A("ab")), QStringLiteral("a"));
}

TEST_F(DirSearchTest, SavedAreaCodeFile)
{
    const QString folder = TempFolder();
    // The temporary folder has no saved file yet, and loading must then report the box as
    // unchecked.
    EXPECT_FALSE(LoadSavedAreaCode(folder).save);
    SaveSavedAreaCode(folder, {true, QStringLiteral("0466")});
    const TSavedAreaCode back = LoadSavedAreaCode(folder);
    EXPECT_TRUE(back.save);
    EXPECT_EQ(back.tel, QStringLiteral("0466"));
    SaveSavedAreaCode(folder, {false, QStringLiteral("0466")});
    EXPECT_EQ(LoadSavedAreaCode(folder).tel, QString()) << "an unchecked box keeps no number";
    // A complete number is reduced to its area code before it is saved: 0466221234 leaves 0466.
    EXPECT_EQ(AreaCodeToSave(QStringLiteral("0466221234")), QStringLiteral("0466"));
}

namespace {

// The dialog over an address book, the directory fixture and the nationwide dictionaries.
class DicSearchDialogTest : public DirSearchTest
{
protected:
    // The three folder settings are globals shared by the whole process, so their values are kept
    // before they are replaced. They must be set before a test starts a search.
    void SetUp() override
    {
        DirSearchTest::SetUp();
        m_savedDisc = DiscFolder;
        m_savedRoot = DataRootFolder;
        m_savedHdd = HddInstalled;
        // DiscFolder has to be the folder above the fixture. chopped removes the suffix by its
        // length without comparing it, so this holds only while DirFixtureFolder ends with
        // Quenrid215/.
        DiscFolder = DirFixtureFolder.chopped(QStringLiteral("Quenrid215/").size());
        HddInstalled = false;
        // Files the dialog saves, such as the area code, land in the test's temporary folder.
        DataRootFolder = TempFolder();
        dialog.SetAddressBook(data.table.get());
        dialog.Configure(15, true, false);
    }
    // Runs after a failed ASSERT too, so a test that stops early does not leave its folders behind
    // for the next one. The base class is torn down last, mirroring SetUp.
    void TearDown() override
    {
        DiscFolder = m_savedDisc;
        DataRootFolder = m_savedRoot;
        HddInstalled = m_savedHdd;
        DirSearchTest::TearDown();
    }
    // Adds a card and returns its record number, which the tests compare with GetChosenRecNo. A
    // person's name is stored as hex text in NameKanji, a company's as plain text in CorpKanji.
    // The digits are given without hyphens, whereas the searches may contain them.
    qint32 addRow(const char* field, const char* digits, bool person, const QString& name)
    {
        return qint32(data.addRow(
            {{field, QByteArray(digits)},
             {"PrivCorp", person},
             {person ? "NameKanji" : "CorpKanji", person ? WideToHexText(name) : QVariant(name)}}));
    }

    // Declared before the dialog so that it is destroyed after it: the dialog is handed a plain
    // pointer to the table that this object owns.
    FakeCardData data;
    TDicSearch dialog;
    MessageRecorder messages;

private:
    QString m_savedDisc, m_savedRoot;
    bool m_savedHdd = false;
};

} // namespace

TEST_F(DicSearchDialogTest, OneAddressBookMatchIsDecidedWithoutShowing)
{
    const qint32 recNo = addRow("Tel", "0312345678", true, QStringLiteral("山田太郎"));
    addRow("Tel", "0399999999", true, QStringLiteral("鈴木一郎"));
    // Parks the shared cursor on another index and on its last row before the search, so that the
    // checks at the end would notice if the lookup moved it.
    Table& shared = *data.table;
    shared.setIndexName(QStringLiteral("NameKana"));
    shared.last();
    const qint64 key = shared.currentKey();
    // The answer must be queued before StartSearch, because the question is asked inside that
    // call.
    messages.answer(MsgSeam::IdYes);
    // In these tests 1 means that the search was decided without showing the dialog, 0 that the
    // dialog has something to show, and 9 that the user cancelled or the input was refused.
    EXPECT_EQ(dialog.StartSearch(0, QStringLiteral("03-1234-5678")), 1);
    EXPECT_EQ(messages.last().flags, 35u);
    EXPECT_EQ(dialog.ResultKind, TDicSearch::rkAddressBook);
    EXPECT_EQ(dialog.GetChosenRecNo(), recNo);
    // For an address book match the record number is the answer, and the result record keeps its
    // default values.
    EXPECT_EQ(dialog.GetResult(), TDicResultRec());
    EXPECT_EQ(shared.indexName(), QStringLiteral("NameKana")) << "the shared cursor keeps its index";
    EXPECT_EQ(shared.currentKey(), key) << "and its position";
}

TEST_F(DicSearchDialogTest, SeveralFaxMatchesListThemAndAnswersSteerTheSearch)
{
    addRow("Fax", "0311112222", true, QStringLiteral("山田太郎"));
    const qint32 second = addRow("Fax", "0311112222", false, QStringLiteral("山田商店"));
    messages.answer(MsgSeam::IdYes);
    ASSERT_EQ(dialog.StartSearch(0, QStringLiteral("03-1111-2222")), 0);
    EXPECT_EQ(dialog.pgctlDicSch->currentWidget(), dialog.tabstTelList);
    EXPECT_EQ(dialog.pnlSchKey->text(), QStringLiteral("FAX"));
    EXPECT_FALSE(dialog.pnlSchKey->isHidden());
    EXPECT_EQ(dialog.lblTelList1->text(), QStringLiteral("アドレス帳に複数のデータが見つかりました。"));
    EXPECT_EQ(Column(dialog.lvTelList, 0), (QStringList{QStringLiteral("個人"), QStringLiteral("会社")}));
    EXPECT_EQ(Column(dialog.lvTelList, 1),
              (QStringList{QStringLiteral("山田太郎"), QStringLiteral("山田商店")}));
    // Removes any row that the dialog may have selected itself, so that the button is tried with
    // nothing chosen.
    dialog.lvTelList->clearSelection();
    dialog.btnDecisionClick();
    EXPECT_FALSE(dialog.Decided()) << "決定 needs a chosen row";
    dialog.lvTelList->topLevelItem(1)->setSelected(true);
    dialog.btnDecisionClick();
    EXPECT_TRUE(dialog.Decided());
    EXPECT_EQ(dialog.GetChosenRecNo(), second);

    // Each further answer gets a new dialog, since the first one is already decided. No skips the
    // matches in the address book and carries on with the directory; Cancel ends the search with
    // 9.
    TDicSearch no;
    no.SetAddressBook(data.table.get());
    messages.answer(MsgSeam::IdNo);
    ASSERT_EQ(no.StartSearch(0, QStringLiteral("0311112222")), 0);
    EXPECT_EQ(no.ResultKind, 0) << "not in the directory: on to the exchange codes";
    EXPECT_GT(no.lvTelCity->topLevelItemCount(), 0);

    TDicSearch cancel;
    cancel.SetAddressBook(data.table.get());
    messages.answer(MsgSeam::IdCancel);
    EXPECT_EQ(cancel.StartSearch(0, QStringLiteral("0311112222")), 9);
}

// The address book is empty here, so no question comes up and the two directory entries under one
// number go straight to the list page.
TEST_F(DicSearchDialogTest, SeveralDirectoryHitsGoToTheListPage)
{
    ASSERT_EQ(dialog.StartSearch(0, QStringLiteral("0661230001")), 0);
    EXPECT_EQ(dialog.ResultKind, TDicSearch::rkDirectory);
    EXPECT_EQ(dialog.pgctlDicSch->currentWidget(), dialog.tabstTelList);
    EXPECT_EQ(dialog.lblTelList1->text(), QStringLiteral("電話帳データに複数のデータが見つかりました。"));
    EXPECT_EQ(dialog.pnlSchTel->text(), QStringLiteral("06-6123-0001"));
    EXPECT_TRUE(dialog.pnlSchKey->isHidden());
    EXPECT_FALSE(dialog.btnPrior->isHidden());
    ASSERT_EQ(dialog.lvTelList->topLevelItemCount(), 2);
    EXPECT_EQ(Column(dialog.lvTelList, 0), (QStringList{QStringLiteral("会社"), QStringLiteral("個人")}));
    // Making the row current also selects it, and the result below is that of the second row, the
    // person.
    dialog.lvTelList->setCurrentItem(dialog.lvTelList->topLevelItem(1));
    dialog.btnDecisionClick();
    ASSERT_TRUE(dialog.Decided());
    const TDicResultRec r = dialog.GetResult();
    EXPECT_EQ(r.IsPerson, 1);
    EXPECT_EQ(ToWide(r.Name), QStringLiteral("梅田　花子"));
    EXPECT_EQ(r.PhoneKind, 2);
    EXPECT_EQ(r.Tel, "06-6123-0001");

    // Going back from the list returns to the search page, clears the result kind and hides the
    // back button again.
    TDicSearch back;
    ASSERT_EQ(back.StartSearch(0, QStringLiteral("0661230001")), 0);
    back.btnPriorClick();
    EXPECT_EQ(back.pgctlDicSch->currentWidget(), back.tabstSearch);
    EXPECT_EQ(back.ResultKind, 0);
    EXPECT_TRUE(back.btnPrior->isHidden());
}

// The number is refused for display, so the search goes on to the exchange codes and the label
// says why. The result then has the number as typed, with an area chosen from the lists.
TEST_F(DicSearchDialogTest, NotDisplayableNumberFallsThroughToTheExchangeCodes)
{
    ASSERT_EQ(dialog.StartSearch(0, QStringLiteral("03-3211-0008")), 0);
    EXPECT_EQ(dialog.ResultKind, 0);
    ASSERT_GT(dialog.lvTelCity->topLevelItemCount(), 0);
    ASSERT_GT(dialog.lvTelTown->topLevelItemCount(), 0) << "the first area's towns are listed";
    EXPECT_EQ(dialog.lblTelSch->text(),
              QStringLiteral("該当するデータは表示できません。局番検索結果から住所を選択してください。"));
    // Pressed without choosing a row first: the search has to leave an area and a town chosen for
    // this to decide.
    dialog.btnDecisionClick();
    ASSERT_TRUE(dialog.Decided());
    EXPECT_EQ(dialog.GetResult().Tel, "03-3211-0008");
    EXPECT_FALSE(dialog.GetResult().JisCode.isEmpty());
}

TEST_F(DicSearchDialogTest, InputErrorsShowTheirMessages)
{
    const struct
    {
        const char* text;
        QString status;
    } cases[] = {{"03-12a4", DicBadCharText},
                 {"03 1234", DicBadCharText},
                 {"---", DicHyphensOnlyText},
                 {" ", QStringLiteral("検索する電話番号を入力してください。")}};
    for (const auto& c : cases) {
        dialog.edtTelSch->setText(QString::fromUtf8(c.text));
        // Refused input returns 9 and is reported in the label on the page; the check after the
        // loop makes sure that no message box was opened as well.
        EXPECT_EQ(dialog.RunPhoneSearch(), 9) << c.text;
        EXPECT_EQ(dialog.lblTelSch->text(), c.status) << c.text;
    }
    EXPECT_EQ(messages.count(), 0);
}

TEST_F(DicSearchDialogTest, KanaFilterHeadsAndViewKinds)
{
    ASSERT_EQ(dialog.StartSearch(2, QStringLiteral("神奈川県藤沢市")), 0);
    ASSERT_GT(dialog.lvAdrsTown->topLevelItemCount(), 20);
    dialog.cbxAdrsViewKana->setCurrentIndex(8); // や行
    const int rows = dialog.lvAdrsTown->topLevelItemCount();
    ASSERT_GT(rows, 0);
    // Column 1 shows a head on the first row of a run and stays blank on the rows after it. Once
    // the blanks are removed, a head that appears twice means that a run was split or its head
    // repeated.
    QStringList heads = Column(dialog.lvAdrsTown, 1);
    heads.removeAll(QString());
    for (const QString& h : heads)
        EXPECT_TRUE(QStringLiteral("やゆよ").contains(h)) << qPrintable(h);
    EXPECT_EQ(heads.size(), QSet<QString>(heads.begin(), heads.end()).size()) << "one head per run";
    EXPECT_EQ(dialog.lblAdrsSch->text(), QStringLiteral("住所検索結果から住所を選択してください。"));

    // setChecked emits no clicked signal, so the test calls the click handler itself.
    dialog.rbAdrsViewOhguchi->setChecked(true);
    dialog.rbViewTypeClick(2);
    EXPECT_EQ(dialog.lvAdrsTown->columnCount(), 4);
    // The 380 pixels of the single town column are shared by two columns of 190 in this view, so
    // the total width stays the same.
    EXPECT_EQ(dialog.lvAdrsTown->columnWidth(2), 190);
    EXPECT_EQ(dialog.lvAdrsTown->columnWidth(3), 190);
    dialog.rbAdrsViewTown->setChecked(true);
    dialog.rbViewTypeClick(2);
    EXPECT_EQ(dialog.lvAdrsTown->columnCount(), 3);
    EXPECT_EQ(dialog.lvAdrsTown->columnWidth(2), 380);
}

// One town name has two postal codes. Each gets a row of its own with the code added to the name,
// and no row is selected in advance, because a default could hand over the wrong code unnoticed.
TEST_F(DicSearchDialogTest, ATownUnderSeveralCodesIsListedWithEachCodeAndNotPreselected)
{
    ASSERT_EQ(dialog.StartSearch(2, QStringLiteral("東京都千代田区一ツ橋２－１")), 0);
    ASSERT_EQ(dialog.lvAdrsTown->topLevelItemCount(), 2);
    EXPECT_EQ(Column(dialog.lvAdrsTown, 0), (QStringList{"100-0003", "101-0003"}));
    EXPECT_EQ(Column(dialog.lvAdrsTown, 2), (QStringList{"一ツ橋（〒100-0003）", "一ツ橋（〒101-0003）"}));
    EXPECT_TRUE(dialog.lvAdrsTown->selectedItems().isEmpty());
    EXPECT_EQ(dialog.lblAdrsSch->text(),
              QStringLiteral("同じ町名に郵便番号が複数あります。住所に合う行を選択してください。"));
    // The second row chosen gives its own code.
    dialog.lvAdrsTown->topLevelItem(1)->setSelected(true);
    dialog.btnDecisionClick();
    ASSERT_TRUE(dialog.Decided());
    EXPECT_EQ(dialog.GetResult().PostalCode, "101-0003");
}

TEST_F(DicSearchDialogTest, SavedAreaCodeIsLoadedAndSaved)
{
    // The file must exist before the dialog is configured and started, as the number is expected
    // in the edit field right after StartSearch.
    SaveSavedAreaCode(DataRootFolder, {true, QStringLiteral("045")});
    dialog.Configure(15, true, true);
    ASSERT_EQ(dialog.StartSearch(0, QString()), 0);
    EXPECT_TRUE(dialog.chkSaveTel->isChecked());
    EXPECT_EQ(dialog.edtTelSch->text(), QStringLiteral("045"));
    // The cursor stands behind the three digits of 045, so typing continues the number.
    EXPECT_EQ(dialog.edtTelSch->cursorPosition(), 3);

    // With the box still checked, running a search rewrites the file, and it stores the area code
    // instead of the whole number.
    dialog.edtTelSch->setText(QStringLiteral("0466221234"));
    EXPECT_EQ(dialog.RunPhoneSearch(), 0);
    EXPECT_EQ(LoadSavedAreaCode(DataRootFolder).tel, QStringLiteral("0466"));
}

TEST_F(DicSearchDialogTest, PostalLookupDecidesATown)
{
    // The mark 〒 in the given text is removed before the code reaches the edit field.
    ASSERT_EQ(dialog.StartSearch(1, QStringLiteral("〒100-0001")), 0);
    EXPECT_EQ(dialog.edtPosSch->text(), QStringLiteral("100-0001"));
    ASSERT_GT(dialog.lvPosTown->topLevelItemCount(), 0);
    dialog.btnDecisionClick();
    ASSERT_TRUE(dialog.Decided());
    EXPECT_EQ(dialog.ResultKind, 1);
    EXPECT_EQ(dialog.GetResult().PostalCode, "100-0001");
    // -1 says that the result comes from no address book record.
    EXPECT_EQ(dialog.GetChosenRecNo(), -1);

    TDicSearch empty;
    empty.pgctlDicType->setCurrentIndex(1);
    empty.btnDecisionClick();
    EXPECT_FALSE(empty.Decided()) << "決定 before any search does nothing";
}

// A click in the empty part of a list under its rows would leave none chosen; the focused row is chosen
// again, so 決定 still hands over the postal code and the town.
TEST_F(DicSearchDialogTest, AClickUnderTheRowsKeepsTheTownChosen)
{
    // The dialog has to be on screen, since the test clicks at positions taken from the laid-out
    // list.
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    ASSERT_EQ(dialog.StartSearch(1, QStringLiteral("〒100-0001")), 0);
    QTreeWidget* towns = dialog.lvPosTown;
    ASSERT_GT(towns->topLevelItemCount(), 0);
    QTreeWidgetItem* last = towns->topLevelItem(towns->topLevelItemCount() - 1);
    // Twelve pixels under the last row, in viewport coordinates. The check that follows stops the
    // test if this point lies outside the viewport, where the click would not reach the empty part
    // of the list.
    const QPoint below(towns->viewport()->width() / 2, towns->visualItemRect(last).bottom() + 12);
    ASSERT_LT(below.y(), towns->viewport()->height()) << "the list has room under its rows";
    ASSERT_FALSE(towns->selectedItems().isEmpty());
    WindowInput::Click(towns->viewport(), below);
    QCoreApplication::processEvents();
    ASSERT_EQ(towns->selectedItems().size(), 1);
    WindowInput::Click(dialog.btnDecision);
    ASSERT_TRUE(dialog.Decided());
    EXPECT_EQ(dialog.GetResult().PostalCode, "100-0001");
    EXPECT_FALSE(dialog.GetResult().Address2.isEmpty());
}

TEST_F(DicSearchDialogTest, WheelTurnsTheTabsRoundAndEnterInTheTownListDecides)
{
    // Sends one wheel event straight to the tab bar, with dy as the vertical angle delta; 120 is
    // one notch of an ordinary wheel.
    const auto wheel = [this](int dy) {
        QWidget* bar = dialog.pgctlDicType->tabBar();
        QWheelEvent e(QPointF(5, 5), bar->mapToGlobal(QPointF(5, 5)), QPoint(), QPoint(0, dy), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(bar, &e);
    };
    dialog.pgctlDicType->setCurrentIndex(2);
    wheel(-120); // towards the user: the next tab, wrapping to the first
    EXPECT_EQ(dialog.pgctlDicType->currentIndex(), 0);
    EXPECT_EQ(dialog.ResultKind, 0);
    // The help context has to follow the tab: 35 on the first and 38 on the third.
    EXPECT_EQ(HelpContextOf(&dialog), 35);
    wheel(120);
    EXPECT_EQ(dialog.pgctlDicType->currentIndex(), 2);
    EXPECT_EQ(HelpContextOf(&dialog), 38);
    dialog.Configure(TDicSearch::dsPostal | TDicSearch::dsAddress, false, false);
    // Starts on the third tab. Wrapping forward would reach index 0, which is now hidden, so the
    // turn ends on 1.
    wheel(-120);
    EXPECT_EQ(dialog.pgctlDicType->currentIndex(), 1) << "the hidden telephone tab is passed over";

    ASSERT_EQ(dialog.StartSearch(2, QStringLiteral("東京都千代田区")), 0);
    ASSERT_GT(dialog.lvAdrsTown->topLevelItemCount(), 1);
    dialog.lvAdrsTown->setCurrentItem(dialog.lvAdrsTown->topLevelItem(1));
    // The key goes to the list itself, so this covers its own handling of Enter and not a click on
    // the button.
    QTest::keyClick(dialog.lvAdrsTown, Qt::Key_Return);
    ASSERT_TRUE(dialog.Decided());
    EXPECT_EQ(dialog.ResultKind, 2);
    EXPECT_EQ(ToWide(dialog.GetResult().Address2), dialog.lvAdrsTown->topLevelItem(1)->text(2));
}

// An 03 number offers one area holding every ward's towns; the town picked with the mouse reaches the card
// with its own ward, postal code and code.
TEST_F(DicSearchDialogTest, ATokyoNumberOffersEveryWardAndTheWardPickedReachesTheCard)
{
    dialog.Configure(TDicSearch::dsTelOnly, false, false);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    ASSERT_EQ(dialog.StartSearch(0, QStringLiteral("03-3880-1234")), 0);
    ASSERT_EQ(dialog.lvTelCity->topLevelItemCount(), 1);
    EXPECT_EQ(dialog.lvTelCity->topLevelItem(0)->text(0), QStringLiteral("東京都"));
    QTreeWidget* towns = dialog.lvTelTown;
    ASSERT_GT(towns->topLevelItemCount(), 2500);
    EXPECT_EQ(towns->topLevelItem(0)->text(1), QStringLiteral("あ"));
    QTreeWidgetItem* pick = nullptr;
    // Column 2 shows the ward and the town together, which tells apart towns of the same name in
    // different wards. The loop stops at the first match.
    for (int i = 0; i < towns->topLevelItemCount() && !pick; ++i)
        if (towns->topLevelItem(i)->text(2) == QStringLiteral("足立区千住"))
            pick = towns->topLevelItem(i);
    ASSERT_TRUE(pick);
    // The row may lie far below the visible part of the list. It must be scrolled into view before
    // its rectangle is taken, or the click would miss the viewport.
    towns->scrollToItem(pick);
    QApplication::processEvents();
    WindowInput::Click(towns->viewport(), towns->visualItemRect(pick).center());
    ASSERT_EQ(towns->currentItem(), pick);
    WindowInput::Click(dialog.btnDecision);
    ASSERT_TRUE(dialog.Decided());
    const TDicResultRec r = dialog.GetResult();
    EXPECT_EQ(r.Tel, "03-3880-1234");
    EXPECT_EQ(r.PostalCode, "120-0034");
    // The text shown in one cell is divided again in the result: the ward 足立区 goes to Address1 and
    // the town 千住 to Address2.
    EXPECT_EQ(ToWide(r.Prefecture + r.Address1), QStringLiteral("東京都足立区"));
    EXPECT_EQ(ToWide(r.Address2), QStringLiteral("千住"));
    EXPECT_EQ(r.JisCode, "13121");
    EXPECT_NE(r.Latitude, 0);
}
