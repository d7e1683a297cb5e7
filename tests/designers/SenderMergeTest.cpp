// A sender row merged into the sender block's item texts: postal marks, joint names and notes, the company
// lines of the simple set, contacts and the dash forms of the paper's direction.
#include "core/Dlhyp.h"
#include "core/MainSettings.h"
#include "designers/SenderMerge.h"
#include "layoutobjects/NameRect.h"
#include "layoutobjects/SenderRect.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using namespace LayoutSettingsField;

// String literals also arrive here as QString, since QVariant decodes a const char* from UTF-8, so
// every text goes through ToAnsi while numbers and flags are stored as given. A field named twice
// keeps its last value.
TMemoryRow Row(std::initializer_list<std::pair<const char*, QVariant>> fields)
{
    TMemoryRow row;
    for (const auto& [name, value] : fields)
        row.Fields.insert(QString::fromLatin1(name), value.typeId() == QMetaType::QString
                                                         ? QVariant(ToAnsi(value.toString()))
                                                         : value);
    return row;
}

// Starts from a printed person and lays the given fields over it, so a case can override the
// defaults: "name not printed" passes NamePrint false, which replaces the true set here.
TMemoryRow Person(std::initializer_list<std::pair<const char*, QVariant>> more)
{
    TMemoryRow row = Row({{"SelectInfo", 1}, {"Name", QStringLiteral("山田 太郎")}, {"NamePrint", true}});
    for (const auto& [name, value] : Row(more).Fields.asKeyValueRange())
        row.Fields.insert(name, value);
    return row;
}

// Bytes and ints come in separate lists because the settings store them through different setters;
// a field has to be passed in the list of its own width. With both lists empty the settings keep
// their defaults.
TLayoutSettings Settings(std::initializer_list<std::pair<int, int>> bytes = {},
                         std::initializer_list<std::pair<int, int>> ints = {})
{
    TLayoutSettings s;
    for (const auto& [at, value] : bytes)
        s.SetByte(at, quint8(value));
    for (const auto& [at, value] : ints)
        s.SetInt(at, value);
    return s;
}

// Comparing the whole list checks the number and order of the joint lines along with their names;
// notes need a check of their own.
QStringList JointNames(const TSenderItemTexts& t)
{
    QStringList names;
    for (const TSenderJointLine& j : t.Joints)
        names << j.Name;
    return names;
}

struct MergeCase
{
    const char* what;
    TMemoryRow row;
    TLayoutSettings settings;
    bool simple;
    // Picks the dash form: the cases expect 1-2 to become １ー２ at 0 and １－２ at 1.
    int direction;
    // An ASSERT in here leaves only this function, so the cases after it still run.
    std::function<void(const TSenderItemTexts&)> check;
};

class SenderMergeTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Saved before anything can fail, because gtest calls TearDown even when SetUp fails and
        // would otherwise put back an empty folder.
        m_saved = ProgramFolder;
        ProgramFolder = QStringLiteral(TOVAREL_PROGRAM_DIR);
        // A result other than 0 ends SetUp with a fatal failure, and gtest then skips the test
        // body.
        ASSERT_EQ(LoadHyphenLibrary(ProgramFolder, ProgramFolder + QStringLiteral("Dic/")), 0);
    }
    void TearDown() override
    {
        FreeHyphenLibrary();
        ProgramFolder = m_saved;
    }
    QString m_saved;
};

TEST_F(SenderMergeTest, ItemTexts)
{
    // All three share the surname of the name Person sets, which lets the cases tell shortened
    // joint names from 佐藤 健, who keeps his in full.
    const QString sameFamily[] = {QStringLiteral("山田 花子"), QStringLiteral("山田 一郎"),
                                  QStringLiteral("山田 次郎")};
    // The postal cases differ in mark and length: for 1000001, setting 1 gives 〒 and a dash after
    // the third digit, 2 the dash alone, and the default bare digits. A code of three digits gets
    // no dash.
    const MergeCase cases[] = {
        {"postal mark 1", Row({{"Pos", "1000001"}}), Settings({}, {{SenderPostalMark, 1}}), true, 0,
         [](const TSenderItemTexts& t) { EXPECT_EQ(t.Postal, QStringLiteral("〒１００-０００１")); }},
        {"postal mark 2", Row({{"Pos", "1000001"}}), Settings({}, {{SenderPostalMark, 2}}), true, 0,
         [](const TSenderItemTexts& t) { EXPECT_EQ(t.Postal, QStringLiteral("１００-０００１")); }},
        {"three digits", Row({{"Pos", "100"}}), Settings({}, {{SenderPostalMark, 1}}), true, 0,
         [](const TSenderItemTexts& t) { EXPECT_EQ(t.Postal, QStringLiteral("〒１００")); }},
        {"digits only", Row({{"Pos", "1000001"}}), Settings(), true, 0,
         [](const TSenderItemTexts& t) { EXPECT_EQ(t.Postal, QStringLiteral("１０００００１")); }},
        {"joint names together",
         Person({{"JointPrint1", true},
                 {"Joint1", sameFamily[0]},
                 {"Note1", "妻"},
                 {"JointPrint2", true},
                 {"Joint2", sameFamily[1]},
                 {"JointPrint3", true},
                 {"Joint3", sameFamily[2]},
                 {"JointPrint4", true},
                 {"Joint4", QStringLiteral("佐藤 健")}}),
         Settings({{JointNamesTogether, 1}, {SenderNameAlign, 2}}), true, 1,
         [](const TSenderItemTexts& t) {
             // Given names of the same surname are paired with ・: 花子 joins the name's own line, 一郎
             // and 次郎 share the next one behind a leading space, and 佐藤 健 gets a line to himself.
             EXPECT_EQ(t.Name, QStringLiteral("山田 太郎・花子"));
             EXPECT_EQ(JointNames(t),
                       QStringList({QStringLiteral(" 一郎・次郎"), QStringLiteral("佐藤 健")}));
             // The row does carry a note for 花子, but it is dropped once her name shares the line.
             EXPECT_TRUE(t.Note.isEmpty());
             EXPECT_EQ(t.NameAlign, 2);
         }},
        {"joint names apart with notes",
         Person({{"JointPrint1", true}, {"Joint1", sameFamily[0]}, {"Note1", "妻"}}), Settings(), true, 1,
         [](const TSenderItemTexts& t) {
             EXPECT_EQ(t.Name, QStringLiteral("山田 太郎"));
             // Has to be fatal, since the next lines index the first joint.
             ASSERT_EQ(t.Joints.size(), 1u);
             EXPECT_EQ(t.Joints[0].Name, QStringLiteral(" 花子"));
             EXPECT_EQ(t.Joints[0].Note, QStringLiteral("妻"));
         }},
        {"name not printed",
         Person({{"NamePrint", false},
                 {"JointPrint2", true},
                 {"Joint2", sameFamily[0]},
                 {"Note2", "妻"},
                 {"JointPrint3", true},
                 {"Joint3", QStringLiteral("佐藤 健")}}),
         Settings(), true, 1,
         [](const TSenderItemTexts& t) {
             // The first joint name marked for printing moves up into the empty name's place, with
             // its surname in full and its note; only those after it remain as joints.
             EXPECT_EQ(t.Name, QStringLiteral("山田 花子"));
             EXPECT_EQ(t.Note, QStringLiteral("妻"));
             EXPECT_EQ(JointNames(t), QStringList({QStringLiteral("佐藤 健")}));
         }},
        {"company without a name, simple set",
         Row({{"SelectInfo", 2}, {"Corp", "株式会社見本"}, {"Dptmnt", "営業部"}, {"Post", "部長"}}),
         Settings({{CompanyBreak, 1}}), true, 1,
         [](const TSenderItemTexts& t) {
             // Without a person, the simple set moves the title into the name's place and empties
             // the title, so it isn't printed twice.
             EXPECT_TRUE(t.IgnoreName);
             EXPECT_EQ(t.Name, QStringLiteral("部長"));
             EXPECT_TRUE(t.Title.isEmpty());
             EXPECT_EQ(t.Department, QStringLiteral("営業部"));
             EXPECT_TRUE(t.CorpBreak);
         }},
        {"company without title or department", Row({{"SelectInfo", 2}, {"Corp", "株式会社見本"}}),
         Settings(), true, 1,
         [](const TSenderItemTexts& t) {
             // With no title to move up, the company itself takes the name's place and leaves its
             // own empty.
             EXPECT_EQ(t.Name, QStringLiteral("株式会社見本"));
             EXPECT_TRUE(t.Company.isEmpty());
         }},
        {"company, detailed set", Row({{"SelectInfo", 2}, {"Corp", "株式会社見本"}, {"Post", "部長"}}),
         Settings(), false, 1,
         [](const TSenderItemTexts& t) {
             // In the detailed set nothing moves up: the name stays empty and the company and
             // title keep their own items.
             EXPECT_FALSE(t.IgnoreName);
             EXPECT_TRUE(t.Name.isEmpty());
             EXPECT_EQ(t.Company, QStringLiteral("株式会社見本"));
             EXPECT_EQ(t.Title, QStringLiteral("部長"));
         }},
        {"company form abbreviated", Row({{"SelectInfo", 2}, {"Name", "見本"}, {"Corp", "株式会社見本"}}),
         Settings({}, {{CompanyForm, 1}}), false, 1,
         [](const TSenderItemTexts& t) {
             // The expected text comes from the same helper, so this checks that the setting
             // applies the abbreviation, not how the short form is spelled.
             EXPECT_EQ(t.Company, AbbreviateCompanyType(QStringLiteral("株式会社見本"), false));
         }},
        {"contacts",
         Row({{"AdditionPrint2", true},
              {"Head2", "E-Mail"},
              {"Addition2", "a-b@example.jp"},
              {"AdditionPrint3", true},
              {"Head3", "TEL"},
              {"Addition3", "0312345678"},
              {"AdditionPrint4", true},
              {"Head4", "メモ"},
              {"Addition4", "1-2"}}),
         Settings(), true, 1,
         [](const TSenderItemTexts& t) {
             // Three contacts are marked for printing but the simple set has two places, which go
             // to the first two in order: contact 2 as kind 20 and contact 3 as kind 21.
             EXPECT_EQ(t.SimpleAdditionKinds, (std::array<quint8, 2>{20, 21}));
             EXPECT_EQ(t.Contacts[1].Heading, QStringLiteral("E-Mail"));
             EXPECT_EQ(t.Contacts[1].Text, QStringLiteral("a-b@example.jp"));
             EXPECT_EQ(t.Contacts[2].Heading, QStringLiteral("ＴＥＬ"));
             // The ten digits are grouped as 03, 1234 and 5678, whereas the mail address above
             // keeps its half-width letters and its hyphen.
             EXPECT_EQ(t.Contacts[2].Text, QStringLiteral("０３－１２３４－５６７８"));
             EXPECT_EQ(t.Contacts[3].Text, QStringLiteral("１－２"));
             EXPECT_TRUE(t.Contacts[0].Heading.isEmpty() && t.Contacts[0].Text.isEmpty());
         }},
        {"vertical paper",
         Row({{"Tdfkn", "東京都"}, {"Adrs1", "千代田区1-2-3"}, {"Head1", "メモ"}, {"Addition1", "1-2"}}),
         Settings(), true, 0,
         [](const TSenderItemTexts& t) {
             EXPECT_EQ(t.AddressLines[0], QStringLiteral("東京都千代田区１ー２ー３"));
             // The row sets no AdditionPrint1, yet the text is merged all the same.
             EXPECT_EQ(t.Contacts[0].Text, QStringLiteral("１ー２"));
         }},
        {"horizontal paper", Row({{"Tdfkn", "東京都"}, {"Adrs1", "千代田区1-2-3"}, {"Adrs2", "見本ビル"}}),
         Settings({{HidePrefecture, 1}, {HyphenToNo, 1}}), true, 1,
         [](const TSenderItemTexts& t) {
             // HidePrefecture drops 東京都 from the front of the line, and HyphenToNo writes の for
             // each hyphen.
             EXPECT_EQ(t.AddressLines[0], QStringLiteral("千代田区１の２の３"));
             EXPECT_EQ(t.AddressLines[1], QStringLiteral("見本ビル"));
         }},
    };
    for (const MergeCase& c : cases) {
        SCOPED_TRACE(c.what);
        c.check(SenderItemTexts(c.row, c.settings, c.simple, c.direction));
    }
}

TEST_F(SenderMergeTest, TextsGoToTheSetTheBlockShows)
{
    // Adrs1 is left out on purpose, to show that the second address line keeps its place behind an
    // empty first one.
    const TMemoryRow row = Row({{"SelectInfo", 2}, {"Name", "見本"}, {"Corp", "株式会社見本"},
                                {"Pos", "1000001"}, {"Adrs2", "二行目"}, {"AdditionPrint1", true},
                                {"Head1", "FAX"}, {"Addition1", "0312345678"}});
    TSenderRect block;
    // Relies on a new block showing the simple set, which must match the simple flag the texts are
    // built with.
    ApplySenderItemTexts(block, SenderItemTexts(row, Settings(), true, 1));
    EXPECT_EQ(block.GetName(true)->Company(), QStringLiteral("株式会社見本"));
    EXPECT_EQ(block.GetSimpleAddress()->GetLine(1), QStringLiteral("二行目"));
    // Contact 1 has kind 19, in step with 20 and 21 for contacts 2 and 3 in the contacts case.
    EXPECT_EQ(block.GetSimpleAddition(0)->ItemKind(), 19);
    EXPECT_TRUE(block.GetSimpleAddition(0)->Visible());
    EXPECT_FALSE(block.GetSimpleAddition(1)->Visible());
    EXPECT_EQ(block.GetSimpleAddition(0)->Heading(), QStringLiteral("ＦＡＸ"));

    // Must come before the second merge, because the texts go to whichever set the block shows at
    // that moment.
    block.SetSimpleLayout(false);
    ApplySenderItemTexts(block, SenderItemTexts(row, Settings(), false, 1));
    EXPECT_EQ(block.GetCompany()->Text(), QStringLiteral("株式会社見本"));
    EXPECT_EQ(block.GetAddressLine(1)->GetLine(0), QStringLiteral("二行目"));
    EXPECT_EQ(block.GetContact(0)->Heading(), QStringLiteral("ＦＡＸ"));
    EXPECT_TRUE(block.GetContact(1)->Text().isEmpty());
    EXPECT_TRUE(block.GetPostal(true)->Text().isEmpty()); // the simple set was cleared
}

} // namespace
