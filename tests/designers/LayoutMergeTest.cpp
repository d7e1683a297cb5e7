// Merging records into the address-side frames: postal marks, address conversions, joint names, company
// forms and honorific placement, sender names and contacts, the sender fallbacks, a record that cannot be
// located, and the customer barcode of address lines stored apart.
#include "core/Dlhyp.h"
#include "core/FontSub.h"
#include "core/MainSettings.h"
#include "designers/LayoutDocument.h"
#include "designers/LayoutPrint.h"
#include "platform/Printers.h"
#include "support/MemoryRows.h"
#include "support/PrintContextFixture.h"
#include "support/PrintedBars.h"
#include "support/MessageRecorder.h"

#include <gtest/gtest.h>
#include <QTemporaryDir>

namespace {

using namespace LayoutSettingsField;

// Merges records held in memory into a layout and compares the texts, honorifics, contacts and
// bars that its frames end up with. A test fills the recipient rows, and the sender rows where it
// needs them, then builds a layout on one of two postcards. Settings are written into the document
// before RefreshData, which fills the frames from the rows. Some tests go on with the same
// document, changing rows and refreshing again, to see that frames are also emptied or taken off
// the page.
class LayoutMergeTest : public PrintContextTest<>
{
protected:
    // A new layout on a shipped postcard (0 vertical writing, 1 horizontal) with the records merged.
    std::unique_ptr<TLayoutDocument> Layout(int index, bool detailed = false)
    {
        auto document = std::make_unique<TLayoutDocument>(m_context);
        // The index has to be set first, because LoadPaperFormat takes no argument and goes by the
        // document's own paper; the new layout is then built on that paper.
        document->PaperIndex = index;
        EXPECT_TRUE(document->LoadPaperFormat());
        document->SetIndividualLayout(false, true);
        document->NewLayout();
        // The layout starts with the simple set of frames and is switched to the detailed set,
        // which spreads address and company lines over frames of their own.
        if (detailed)
            document->SetIndividualLayout(true);
        return document;
    }
    // Merges the one record into a layout with these settings bytes.
    std::unique_ptr<TLayoutDocument> Merge(const TMemoryRow& record, int index = 0, bool detailed = false,
                                           std::initializer_list<std::pair<int, int>> bytes = {},
                                           std::initializer_list<std::pair<int, int>> ints = {})
    {
        // Replaces whatever rows were there, so the merged record is the one passed in. Sender
        // rows are left alone and have to be set before this call.
        m_list.Rows = {record};
        auto document = Layout(index, detailed);
        // The settings go in after the layout is made and before the refresh, since the refresh is
        // what applies them to the texts.
        for (const auto& [at, value] : bytes)
            document->Settings.SetByte(at, quint8(value));
        for (const auto& [at, value] : ints)
            document->Settings.SetInt(at, value);
        EXPECT_TRUE(document->RefreshData());
        return document;
    }
};

TEST_F(LayoutMergeTest, PostalMarks)
{
    struct Case
    {
        const char* postal;
        int mark;
        const char* expected;
    };
    // Mark 1 gives the symbol and a hyphen after the third digit, mark 2 the hyphen alone and mark
    // 0 plain digits. Digits become full width while the hyphen stays half width. A code of three
    // digits gets no hyphen, and an empty code does not even get the symbol.
    const Case cases[] = {{"1000013", 1, "〒１００-００１３"},
                          {"1000013", 2, "１００-００１３"},
                          {"1000013", 0, "１００００１３"},
                          {"123", 1, "〒１２３"},
                          {"", 1, ""}};
    for (const Case& c : cases) {
        auto document = Merge(MemoryRow({{"RecNo", 1}, {"Pos", c.postal}, {"PrivCorp", true}}), 0, false, {},
                              {{RecipientPostalMark, c.mark}});
        EXPECT_EQ(document->Simple().Postal->Text(), QString::fromUtf8(c.expected))
            << c.postal << " " << c.mark;
    }
}

TEST_F(LayoutMergeTest, AddressDashesAndKanjiNumerals)
{
    const TMemoryRow record =
        MemoryRow({{"RecNo", 1}, {"Tdfkn", "東京都"}, {"Adrs1", "千代田区1-2-3"}, {"PrivCorp", true}});
    struct Case
    {
        const char* what;
        int paper;
        std::initializer_list<std::pair<int, int>> bytes;
        const char* expected;
    };
    // The same 1-2-3 is joined by the long vowel mark in vertical writing and by a full-width
    // hyphen in horizontal writing. With HyphenToNo both directions use の, and kanji numerals
    // change the digits but keep the vertical mark.
    const Case cases[] = {
        {"vertical", 0, {}, "東京都千代田区１ー２ー３"},
        {"horizontal", 1, {}, "東京都千代田区１－２－３"},
        {"の, horizontal", 1, {{HyphenToNo, 1}}, "東京都千代田区１の２の３"},
        {"の, vertical", 0, {{HyphenToNo, 1}}, "東京都千代田区１の２の３"},
        {"kanji numerals", 0, {{KanjiNumerals, 1}}, "東京都千代田区一ー二ー三"},
        {"no prefecture", 1, {{HidePrefecture, 1}}, "千代田区１－２－３"},
    };
    for (const Case& c : cases) {
        auto document = Merge(record, c.paper, false, c.bytes);
        EXPECT_EQ(document->Simple().Address->GetLine(0), QString::fromUtf8(c.expected)) << c.what;
    }
    // In the detailed set the third address field has a frame to itself, at index 2, and Latin
    // letters are widened like digits.
    auto detailed = Merge(MemoryRow({{"RecNo", 1}, {"Adrs1", "a"}, {"Adrs2", "b"}, {"Adrs3", "c"}}), 1, true);
    EXPECT_EQ(detailed->Detailed().Address[2]->GetLine(0), QStringLiteral("ｃ"));
}

TEST_F(LayoutMergeTest, JointNames)
{
    // The space parts surname from given name; the cases below turn on whether a joint name brings
    // its own surname.
    const QString own = QStringLiteral("見本 太郎");
    struct Case
    {
        const char* what;
        TMemoryRow record;
        const char* name;
        const char* honorific;
        QStringList joints;
    };
    // A joint name without a space takes the surname 見本 when it stands in the main place, but gets
    // an empty surname, seen as a leading space, when listed below the main name. An owner of 1 or
    // 2 moves that joint name into the main place along with its honorific. 見本 太郎 then drops to
    // the joint names if JointPrint is set, and is left out if not.
    const Case cases[] = {
        {"joint 1 without own name",
         MemoryRow({{"JointPrint", false}, {"JointPrint1", true}, {"Joint1", "花子"}}),
         "見本 花子",
         "様",
         {}},
        {"own name and two joints",
         MemoryRow({{"JointPrint", true},
                    {"JointPrint1", true},
                    {"Joint1", "花子"},
                    {"JointHonor1", "ちゃん"},
                    {"JointPrint2", true},
                    {"Joint2", "別姓 次郎"}}),
         "見本 太郎",
         "様",
         {" 花子", "別姓 次郎"}},
        {"owner with another surname",
         MemoryRow({{"JointPrint", true}, {"JointOwner", 1}, {"Joint1", "別姓 花子"}, {"JointHonor1", "殿"}}),
         "別姓 花子",
         "殿",
         {"見本 太郎"}},
        {"owner sharing the surname",
         MemoryRow({{"JointPrint", false}, {"JointOwner", 2}, {"Joint2", "花子"}}),
         "見本 花子",
         "様",
         {}},
    };
    for (const Case& c : cases) {
        // The cases are constant, so the fields they have in common are added to a copy.
        TMemoryRow record = c.record;
        record.Fields.insert("RecNo", 1);
        record.Fields.insert("NameKanji", own);
        record.Fields.insert("PrivCorp", true);
        auto document = Merge(record, 1);
        const TNameRect* name = document->Simple().Name;
        EXPECT_EQ(name->NameKind(), NameKindPerson) << c.what;
        EXPECT_EQ(name->Name(), QString::fromUtf8(c.name)) << c.what;
        EXPECT_EQ(name->Honorific(), QString::fromUtf8(c.honorific)) << c.what;
        QStringList joints;
        for (int i = 0; i < name->GetJointCount(); ++i)
            joints << name->GetJointName(i);
        // Comparing whole lists checks the number and order of the joint names as well as their
        // texts.
        EXPECT_EQ(joints, c.joints) << c.what;
    }
}

TEST_F(LayoutMergeTest, CompanyFormsAndHonorificPlacement)
{
    const TMemoryRow company = MemoryRow({{"RecNo", 1},
                                          {"PrivCorp", false},
                                          {"NameKanji", "見本 太郎"},
                                          {"CorpKanji", "株式会社見本"},
                                          {"Dptmnt", "総務部"},
                                          {"Post", ""}});
    // CompanyForm is stored as an integer, so it goes into the second list and the byte list stays
    // empty.
    auto abbreviated = Merge(company, 1, false, {}, {{CompanyForm, 1}});
    EXPECT_EQ(abbreviated->Simple().Name->Company(),
              AbbreviateCompanyType(QStringLiteral("株式会社見本"), false));
    // The expected text above comes from the abbreviating function itself, so this line makes sure
    // that something was really shortened.
    EXPECT_NE(abbreviated->Simple().Name->Company(), QStringLiteral("株式会社見本"));
    EXPECT_EQ(abbreviated->Simple().Name->Honorific(), QStringLiteral("様"));

    // Simple set, no name: the title stands in with the title honorific, else the department.
    TMemoryRow titled = company;
    titled.Fields["NameKanji"] = "";
    titled.Fields["Post"] = "部長";
    auto simple = Merge(titled, 1);
    EXPECT_EQ(simple->Simple().Name->Name(), QStringLiteral("部長"));
    EXPECT_EQ(simple->Simple().Name->Honorific(), QStringLiteral("様"));
    // The title has moved up into the name's place and must not appear a second time among the
    // company lines.
    EXPECT_TRUE(simple->Simple().Name->GetCorpLine(2).isEmpty());
    TMemoryRow department = company;
    department.Fields["NameKanji"] = "";
    auto byDepartment = Merge(department, 1);
    EXPECT_EQ(byDepartment->Simple().Name->Name(), QStringLiteral("総務部"));
    // A department is addressed with 御中, whereas the title standing in for a name above kept 様.
    EXPECT_EQ(byDepartment->Simple().Name->Honorific(), QStringLiteral("御中"));

    // Detailed set, no name: the honorific goes to the last company line shown.
    auto detailed = Merge(department, 1, true);
    EXPECT_TRUE(detailed->Detailed().Name->Honorific().isEmpty());
    // The title is empty, so the department is the last line shown; the company name above it
    // stays without an honorific.
    EXPECT_EQ(detailed->Detailed().Corp[1]->Honorific(), QStringLiteral("御中"));
    EXPECT_TRUE(detailed->Detailed().Corp[0]->Honorific().isEmpty());
    auto named = Merge(company, 1, true);
    EXPECT_EQ(named->Detailed().Name->Honorific(), QStringLiteral("様"));
    // With a person's name present the honorific belongs to the name, and the department line must
    // not carry one too.
    EXPECT_TRUE(named->Detailed().Corp[1]->Honorific().isEmpty());
}

TEST_F(LayoutMergeTest, SenderJointNamesTogetherAndContacts)
{
    // The number 7 ties this row to the recipient's Sender field below, and it is the default
    // sender as well.
    m_senders.Rows = {MemoryRow({{"RecNo", 7},
                                 {"Name", "見本 太郎"},
                                 {"SelectInfo", 1},
                                 {"NamePrint", true},
                                 {"Joint1", "花子"},
                                 {"JointPrint1", true},
                                 {"Joint2", "次郎"},
                                 {"JointPrint2", true},
                                 {"Joint3", "三郎"},
                                 {"JointPrint3", true},
                                 {"AdditionPrint2", true},
                                 {"Head2", "E-Mail"},
                                 {"Addition2", "taro@example.jp"},
                                 {"AdditionPrint3", true},
                                 {"Head3", "TEL"},
                                 {"Addition3", "0312345678"}})};
    m_senders.Default = 7;
    // Has to be loaded before the merge, because the phone number is expected with hyphens that
    // the stored digits lack.
    ASSERT_EQ(LoadHyphenLibrary(ProgramFolder, ProgramFolder + QStringLiteral("Dic/")), 0);
    auto document = Merge(MemoryRow({{"RecNo", 1}, {"PrivCorp", true}, {"Sender", 7}}), 1, false,
                          {{JointNamesTogether, 1}});
    const TSimpleSet& s = document->Simple();
    // With names together, two go on a line: the sender and the first joint name here, the second
    // and third on a single joint line. Three joint names therefore leave a joint count of 1.
    EXPECT_EQ(s.SenderName->Name(), QStringLiteral("見本 太郎・花子"));
    ASSERT_EQ(s.SenderName->GetJointCount(), 1);
    EXPECT_EQ(s.SenderName->GetJointName(0), QStringLiteral(" 次郎・三郎"));
    EXPECT_TRUE(s.SenderName->Honorific().isEmpty());

    // The kind follows the sender's field and not the line: Addition2 gives 20, Addition3 gives 21
    // and Addition4, further down, gives 22.
    EXPECT_EQ(s.Contacts[0]->ItemKind(), 20);
    EXPECT_EQ(s.Contacts[1]->ItemKind(), 21);
    // An index of 0 or more means that the frame is on the page; a frame that was taken off has a
    // negative one.
    EXPECT_GE(document->StackingIndex(s.Contacts[0]), 0);
    EXPECT_GE(document->StackingIndex(s.Contacts[1]), 0);
    // The mail heading and address keep their half-width letters, while TEL and its number are
    // widened.
    EXPECT_EQ(s.Contacts[0]->Heading(), QStringLiteral("E-Mail"));
    EXPECT_EQ(s.Contacts[0]->Text(), QStringLiteral("taro@example.jp"));
    EXPECT_EQ(s.Contacts[1]->Heading(), QStringLiteral("ＴＥＬ"));
    const QString tel = s.Contacts[1]->Text();
    EXPECT_TRUE(tel.startsWith(QStringLiteral("０３"))) << tel.toStdString();
    // The stored number has ten digits, so a longer text must contain separators.
    EXPECT_GT(tel.size(), 10) << tel.toStdString(); // hyphenated
    // Codes up to 0x7F are ASCII, so this catches a half-width hyphen as well as a half-width
    // digit.
    for (QChar c : tel)
        EXPECT_GT(c.unicode(), 0x7F) << tel.toStdString();

    // A third ticked contact joins the first line's pair, so that the two lines carry all three.
    m_senders.Rows[0].Fields.insert("AdditionPrint4", true);
    m_senders.Rows[0].Fields.insert("Head4", "FAX");
    m_senders.Rows[0].Fields.insert("Addition4", "0312345679");
    // Reads the changed sender row again without merging the recipient anew.
    document->ShowSenderData();
    EXPECT_EQ(s.Contacts[0]->ItemKind(), 20);
    EXPECT_EQ(s.Contacts[0]->FollowingHeading(), QStringLiteral("ＴＥＬ"));
    EXPECT_EQ(s.Contacts[0]->FollowingText(), tel);
    // The phone number has moved up behind the mail address, which frees the second line for the
    // fax number.
    EXPECT_EQ(s.Contacts[1]->ItemKind(), 22);
    EXPECT_EQ(s.Contacts[1]->Heading(), QStringLiteral("ＦＡＸ"));
    EXPECT_TRUE(s.Contacts[1]->FollowingText().isEmpty());
    // Unticked again so that clearing the other two below leaves the sender with no contact at
    // all.
    m_senders.Rows[0].Fields.insert("AdditionPrint4", false);

    // Without the sender's contacts the lines leave the page again.
    m_senders.Rows[0].Fields["AdditionPrint2"] = false;
    m_senders.Rows[0].Fields["AdditionPrint3"] = false;
    document->ShowSenderData();
    EXPECT_LT(document->StackingIndex(s.Contacts[0]), 0);
    EXPECT_FALSE(s.Contacts[1]->Visible());
    // Pairs with the load at the start, so later tests do not run with the library still in place.
    FreeHyphenLibrary();
}

TEST_F(LayoutMergeTest, SenderFallbacks)
{
    m_senders.Rows = {MemoryRow({{"RecNo", 3}, {"Name", "一番目"}, {"SelectInfo", 0}}),
                      MemoryRow({{"RecNo", 5}, {"Name", "既定"}, {"SelectInfo", 0}})};
    m_senders.Default = 5;
    // No sender row has the number 99, so the default, 5, is used and its number is noted in the
    // document.
    auto document = Merge(MemoryRow({{"RecNo", 1}, {"PrivCorp", true}, {"Sender", 99}}), 1);
    // A name without a space has an empty surname part.
    EXPECT_EQ(document->Simple().SenderName->Name(), QStringLiteral(" 既定"));
    EXPECT_EQ(document->SenderRecNo, 5);
    // Now the default is missing too. The first row is taken, and its number 3 is written back as
    // the new default.
    m_senders.Default = 42;
    document = Merge(MemoryRow({{"RecNo", 1}, {"PrivCorp", true}, {"Sender", 99}}), 1);
    EXPECT_EQ(document->Simple().SenderName->Name(), QStringLiteral(" 一番目"));
    EXPECT_EQ(m_senders.Default, 3);
    // No record shown: the sender frames stay empty.
    m_list.Rows.clear();
    document->ShowSenderData();
    EXPECT_TRUE(document->Simple().SenderName->Name().isEmpty());
}

TEST_F(LayoutMergeTest, RecordThatCannotBeLocatedStaysEmpty)
{
    // This merge fills the name and postal frames first, so that finding them empty later proves
    // they were cleared.
    auto document = Merge(MemoryRow({{"RecNo", 1},
                                     {"PrivCorp", true},
                                     {"NameKanji", "見本 太郎"},
                                     {"JointPrint", true},
                                     {"Pos", "1000013"}}),
                          1);
    EXPECT_FALSE(document->Simple().Name->Name().isEmpty());
    // A failed lookup reports false and also clears the frames; otherwise the previous recipient's
    // name would stay on the page under another record.
    EXPECT_FALSE(document->ShowRecordData(99));
    EXPECT_TRUE(document->Simple().Name->Name().isEmpty());
    EXPECT_TRUE(document->Simple().Postal->Text().isEmpty());
}

TEST_F(LayoutMergeTest, BarcodeKeepsTheNumbersOfSeparateLinesApart)
{
    // Records as people store them: the town's rest and the building or room on lines of their own.
    const struct
    {
        const char* postal;
        std::array<const char*, 4> fields; // prefecture, municipality, rest, building
        // Seven postal digits, then the address numbers: 1600023 with 2-5-1 and 301 gives
        // 16000232-5-1-301. A line break separates numbers, or 1 and 301 would run together as
        // 1301. A letter needs no hyphen beside it, so 5-6 and F棟203 give 5-6F203, but the F of a
        // floor is dropped, and 12-3 with 3F gives 12-3-3. Kanji numerals count as numbers:
        // 十一丁目六番地一号 becomes 11-6-1.
        const char* data;                  // empty: no barcode
    } cases[] = {
        {"1600023", {"東京都", "新宿区", "西新宿2-5-1", "301"}, "16000232-5-1-301"},
        {"1600023", {"東京都", "新宿区", "西新宿２－５－１", "３０１号室"}, "16000232-5-1-301"},
        {"1600023", {"東京都", "新宿区", "西新宿5-6", "F棟203"}, "16000235-6F203"},
        {"1600023", {"東京都", "新宿区", "西新宿5-6F棟203", ""}, "16000235-6F203"},
        {"1600023", {"東京都", "新宿区", "西新宿12-3", "3F"}, "160002312-3-3"},
        {"1600023", {"東京都", "新宿区西新宿", "1", "2-3"}, "16000231-2-3"},
        {"2630023", {"千葉県", "千葉市稲毛区", "緑町3丁目30-8", "郵便ビル403号"}, "26300233-30-8-403"},
        {"1980036", {"東京都", "青梅市", "河辺町十一丁目六番地一号", "郵便タワー601"}, "198003611-6-1-601"},
        {"2730102",
         {"千葉県", "鎌ケ谷市", "右京塚　東3丁目-20-5", "郵便・A&bコーポB604号"},
         "27301023-20-5B604"},
        {"1100016", {"東京都", "台東区", "台東5-6-3", "ABCビル10F"}, "11000165-6-3-10"},
        {"6500046", {"兵庫県", "神戸市中央区", "港島中町9丁目7-6", "郵便シティA棟1F1号"}, "65000469-7-6A1-1"},
        {"2580201", {"神奈川県", "足柄上郡山北町", "中川三本木四十五番地ノ六", ""}, "258020145-6"},
        {"2580201", {"神奈川県", "足柄上郡山北町", "中川一万番地", "六本松ハイツ三階"}, "258020110000-3"},
        {"0200842", {"岩手県", "盛岡市", "湯沢16地割", "15-4"}, "020084216-15-4"},
        {"0200831", {"岩手県", "盛岡市", "三本柳6地割1-1", "メゾン101"}, "02008316-1-1-101"},
        // A floor ending its line, and a care-of name on the next.
        {"9020069",
         {"沖縄県", "那覇市松島一丁目十九番二十五号", "見本ビル二十四階", "小鳥遊　大輔様方"},
         "90200691-19-25-24"},
        // A municipality's representative code: the places its other codes do not list get no barcode.
        {"1600000", {"東京都", "新宿区", "歌舞伎町1丁目2-3", ""}, ""},
    };
    // An ordinary address to begin with, so that the barcode frame is set up and known to work
    // before the cases run.
    m_list.Rows = {MemoryRow({{"RecNo", 1}, {"PrivCorp", true}, {"Pos", "1000013"}, {"Adrs2", "霞が関1"}})};
    auto document = Layout(0);
    document->FitPaperBarcode();
    ASSERT_TRUE(ShowPaperBarcode(*document, 0));
    // The pointer is taken once and used for all the cases, so RefreshData has to fill the
    // existing frame and not replace it.
    const TBarcodeRect* barcode = document->Simple().Barcode;
    ASSERT_FALSE(barcode->Bars().empty());
    for (const auto& c : cases) {
        // Adds the third address field to a failure message, to show which case it came from.
        SCOPED_TRACE(c.fields[2]);
        m_list.Rows = {MemoryRow({{"RecNo", 1},
                                  {"PrivCorp", true},
                                  {"Pos", c.postal},
                                  {"Tdfkn", c.fields[0]},
                                  {"Adrs1", c.fields[1]},
                                  {"Adrs2", c.fields[2]},
                                  {"Adrs3", c.fields[3]}})};
        // The document is reused, so this also checks that no bars of the previous case are left
        // over.
        ASSERT_TRUE(document->RefreshData());
        QString bars;
        // Turns the four kinds of bar into the letters that DecodeBars reads, one letter for one
        // bar in printing order.
        for (TBarKind kind : barcode->Bars())
            bars += kind == TBarKind::Long    ? u'F'
                    : kind == TBarKind::Upper ? u'A'
                    : kind == TBarKind::Lower ? u'D'
                                              : u'T';
        // An empty expected string marks the case without a barcode: 1600000 must leave neither
        // bars nor a picture.
        if (*c.data == 0) {
            EXPECT_TRUE(bars.isEmpty());
            EXPECT_TRUE(barcode->Image().isNull());
            // The rest of the face is merged as always.
            EXPECT_EQ(document->Simple().Postal->Text(), QStringLiteral("１６０００００"));
            continue;
        }
        const Decoded d = DecodeBars(bars);
        // Checked before the data, since the text of a failed decoding would say nothing about the
        // address.
        ASSERT_TRUE(d.ok) << bars.toStdString();
        EXPECT_EQ(d.data.toStdString(), c.data);
    }
}

} // namespace
