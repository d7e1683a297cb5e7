// Merging into label and card frames: postal marks, joint names, cards without honorifics, company lines,
// additional items by kind, the sender in the recipient frames and a record that cannot be located.
#include "core/AppSub.h"
#include "core/Dlhyp.h"
#include "core/MainSettings.h"
#include "designers/LabelDocument.h"
#include "designers/LayoutDocument.h"
#include "platform/Printers.h"
#include "support/MemoryRows.h"
#include "support/PrintContextFixture.h"

#include <gtest/gtest.h>
#include <QDate>
#include <QTemporaryDir>

namespace {

using namespace LayoutSettingsField;

// Flattens the joint lines into one "name|honorific" string each, so a whole list is compared at
// once. An empty honorific leaves the bar at the end, as in " 次郎|", and the blank in front of a
// name is kept.
QStringList Joints(const TNameRect* name)
{
    QStringList joints;
    for (int i = 0; i < name->GetJointCount(); ++i)
        joints << name->GetJointName(i) + u'|' + name->GetJointHonorific(i);
    return joints;
}

// Works on documents without a window. A test puts rows into m_list (the address book) or
// m_senders, builds a layout on one of the formats found in SetUp and compares the texts of the
// frames. Merge() covers the whole way for one address-book record; tests that need a sender, a
// fixed text or a reopened file build the document themselves.
class LabelMergeTest : public PrintContextTest<>
{
protected:
    void SetUp() override
    {
        // An assertion failing in the base SetUp returns from that function alone. The wrapper
        // passes the failure on, so this one stops too.
        ASSERT_NO_FATAL_FAILURE(PrintContextTest::SetUp());
        TStandardFormats formats;
        ASSERT_EQ(LoadLayoutFormats(LayoutFormatPath(), formats), FormatFileState::Read);
        // Keeps the index of the first fitting format of each kind, since that is what
        // NewLabelDocument takes. The tests for a value below 0 stop later matches from replacing
        // it, and -1 afterwards means that none was found.
        for (size_t i = 0; i < formats.Formats.size(); ++i) {
            const TPaperFormat& f = formats.Formats[i];
            if (f.Kind == PaperLabel && f.Direction == 1 && m_label < 0)
                m_label = int(i);
            if (f.Kind == PaperCard && f.Direction == 0 && m_card < 0)
                m_card = int(i);
        }
        ASSERT_GE(m_label, 0);
        ASSERT_GE(m_card, 0);
    }
    // A new layout (label sheet written vertically, or a card written across) with the one record merged.
    std::unique_ptr<TLayoutDocument> Merge(const TMemoryRow& record, quint8 mode = LabelModeLabel,
                                           bool individual = false,
                                           std::initializer_list<std::pair<int, int>> bytes = {},
                                           std::initializer_list<std::pair<int, int>> ints = {},
                                           std::initializer_list<quint8> items = {})
    {
        m_list.Rows = {record};
        auto document = NewLabelDocument(m_context, mode, mode == LabelModeCard ? m_card : m_label, 1);
        EXPECT_TRUE(document);
        // Switched before the items are set, because they are taken from the additions of the
        // chosen set.
        if (individual)
            document->SetIndividualLayout(true);
        for (const auto& [at, value] : bytes)
            document->Settings.SetByte(at, quint8(value));
        for (const auto& [at, value] : ints)
            document->Settings.SetInt(at, value);
        // Kinds go into the item slots in order from 0: {1, 2, 4, 6} fills slots 0 to 3. Each item
        // is also made visible.
        int i = 0;
        for (quint8 kind : items) {
            TAdditionRect* item = document->Additions(individual)[size_t(i++)];
            item->SetItemKind(kind);
            item->SetVisible(true);
        }
        // Runs last, so that the set, the settings and the item kinds are all in place when the
        // record is merged.
        EXPECT_TRUE(document->RefreshData());
        return document;
    }
    // Follows the set the document has in use, so a caller need not know which one it asked for.
    TNameRect* Name(TLayoutDocument& document)
    {
        return document.DetailedSet ? document.Detailed().Name : document.Simple().Name;
    }

    int m_label = -1, m_card = -1;
};

TEST_F(LabelMergeTest, PostalMarks)
{
    // With 1 the number gets 〒 and the hyphen, with 2 the hyphen alone, with 0 neither. Three
    // digits have nothing to follow a hyphen and go without it under 1 and 2. The digits come out
    // full width.
    const std::tuple<const char*, int, const char*> cases[] = {{"1000013", 1, "〒１００-００１３"},
                                                               {"1000013", 2, "１００-００１３"},
                                                               {"1000013", 0, "１００００１３"},
                                                               {"123", 1, "〒１２３"},
                                                               {"123", 2, "１２３"}};
    for (const auto& [postal, mark, expected] : cases) {
        auto document = Merge(MemoryRow({{"RecNo", 1}, {"Pos", postal}, {"PrivCorp", true}}), LabelModeLabel,
                              true, {}, {{RecipientPostalMark, mark}});
        EXPECT_EQ(document->Detailed().Postal->Text(), QString::fromUtf8(expected)) << postal << " " << mark;
    }
}

TEST_F(LabelMergeTest, PersonNamesOnLabelsAndCards)
{
    struct Case
    {
        const char* what;
        // Holds just the fields that matter to the case; the ones shared by all cases are added in
        // the loop.
        TMemoryRow record;
        quint8 mode;
        const char* name;
        const char* honorific;
        QStringList joints;
    };
    // With JointPrint off the name stays empty, and so does the honorific, though the record has
    // 殿. JointOwner 2 lifts Joint2 to the name line and moves the main name, surname included, to
    // a joint line. A joint name with the same surname is printed as a given name with a blank in
    // its place. On the card every honorific in the record is left out.
    const Case cases[] = {
        {"nothing to print", MemoryRow({{"JointPrint", false}, {"Honor", "殿"}}), LabelModeLabel, "", "", {}},
        {"joint owner 2 with another surname",
         MemoryRow({{"JointPrint", true}, {"JointOwner", 2}, {"Joint2", "別姓 花子"}}),
         LabelModeLabel,
         "別姓 花子",
         "様",
         {"見本 太郎|様"}},
        {"same surname under the name",
         MemoryRow(
             {{"JointPrint", true}, {"JointPrint1", true}, {"Joint1", "花子"}, {"JointHonor1", "ちゃん"}}),
         LabelModeLabel,
         "見本 太郎",
         "様",
         {" 花子|ちゃん"}},
        {"card: no honorific at all",
         MemoryRow({{"JointPrint", true},
                    {"Honor", "殿"},
                    {"JointOwner", 2},
                    {"Joint2", "別姓 花子"},
                    {"JointHonor2", "様"},
                    {"JointPrint3", true},
                    {"Joint3", "次郎"},
                    {"JointHonor3", "君"}}),
         LabelModeCard,
         "別姓 花子",
         "",
         {"見本 太郎|", " 次郎|"}},
    };
    for (const Case& c : cases) {
        // A copy, because the cases are const and the shared fields still have to go in.
        TMemoryRow record = c.record;
        record.Fields.insert("RecNo", 1);
        record.Fields.insert("NameKanji", QStringLiteral("見本 太郎"));
        // True marks a person's record in these tests; the company test below sets it to false.
        record.Fields.insert("PrivCorp", true);
        auto document = Merge(record, c.mode);
        const TNameRect* name = Name(*document);
        EXPECT_EQ(name->Name(), QString::fromUtf8(c.name)) << c.what;
        EXPECT_EQ(name->Honorific(), QString::fromUtf8(c.honorific)) << c.what;
        EXPECT_EQ(Joints(name), c.joints) << c.what;
    }
}

TEST_F(LabelMergeTest, CompanyLines)
{
    // With the name ignored and both company and post empty, the department is the one text left
    // to print.
    const TMemoryRow company = MemoryRow({{"RecNo", 1},
                                          {"PrivCorp", false},
                                          {"NameKanji", "見本 太郎"},
                                          {"IgnoreName", true},
                                          {"CorpKanji", ""},
                                          {"Dptmnt", "総務部"},
                                          {"Post", ""}});
    // Combined set, name ignored, only a department: it moves to the name line with the company honorific.
    auto label = Merge(company);
    EXPECT_EQ(label->Simple().Name->Name(), QStringLiteral("総務部"));
    EXPECT_EQ(label->Simple().Name->Honorific(), QStringLiteral("御中"));
    // The department has moved, so it must not appear a second time on the company line.
    EXPECT_TRUE(label->Simple().Name->GetCorpLine(0).isEmpty());
    // On a card the same record has no honorific, in either set.
    auto card = Merge(company, LabelModeCard);
    EXPECT_EQ(card->Simple().Name->Name(), QStringLiteral("総務部"));
    EXPECT_TRUE(card->Simple().Name->Honorific().isEmpty());
    auto cardLines = Merge(company, LabelModeCard, true);
    // In the individual set the department has a line of its own, index 1, and stays there.
    EXPECT_EQ(cardLines->Detailed().Corp[1]->Text(), QStringLiteral("総務部"));
    for (TCorpRect* line : cardLines->Detailed().Corp)
        EXPECT_TRUE(line->Honorific().isEmpty());
    // The individual set of a label puts the honorific on the last line shown.
    auto labelLines = Merge(company, LabelModeLabel, true);
    // Company and post are empty in this record, so the department's line is the last one shown
    // and takes 御中.
    EXPECT_EQ(labelLines->Detailed().Corp[1]->Honorific(), QStringLiteral("御中"));
}

TEST_F(LabelMergeTest, AdditionalItemsByKind)
{
    // The library is shared state, loaded and freed without a handle, so it has to be in place
    // before the merges and is released at the end of the test.
    ASSERT_EQ(LoadHyphenLibrary(ProgramFolder, ProgramFolder + QStringLiteral("Dic/")), 0);
    const TMemoryRow record = MemoryRow({{"RecNo", 1},
                                         {"PrivCorp", true},
                                         {"Tel", "0312345678"},
                                         {"Fax", "03-9876-5432"},
                                         {"Portable2", "090(1234)5678"},
                                         {"URL", "https://example.jp/"},
                                         {"EMail2", "taro@example.jp"},
                                         {"Keyword8", "会員"}});
    // Kind 2 prints the current day as eight digits, year first, so the expected text is worked
    // out at run time.
    const QString date = QDate::currentDate().toString(QStringLiteral("yyyyMMdd"));
    // Vertical writing: the hyphens of the telephone texts become vertical dashes.
    auto document = Merge(record, LabelModeLabel, false, {}, {}, {1, 2, 4, 6});
    const auto& items = document->Additions(false);
    // Kind 1 gives the digits of Tel from last to first: 0312345678 becomes 8765432130. It has no
    // heading.
    EXPECT_EQ(items[0]->Text(), QStringLiteral("8765432130"));
    EXPECT_TRUE(items[0]->Heading().isEmpty());
    EXPECT_EQ(items[1]->Text(), date);
    EXPECT_EQ(items[2]->Heading(), QStringLiteral("ＦＡＸ"));
    // Kind 6 reads Portable2, the one mobile number in the record.
    EXPECT_EQ(items[3]->Heading(), QStringLiteral("携帯"));
    EXPECT_TRUE(items[3]->Text().startsWith(QStringLiteral("０９０"))) << items[3]->Text().toStdString();
    // The source text is 090(1234)5678; its half-width bracket must not reach the frame.
    EXPECT_FALSE(items[3]->Text().contains(u'('));
    // Replacing the dashes once more must change nothing, which shows that the merge has already
    // done it.
    for (const QString& text : {items[2]->Text(), items[3]->Text()})
        EXPECT_EQ(text, ReplaceDashes(text, 0)) << text.toStdString();

    // The card is written across, and its address texts keep their half-width letters. Kind 10
    // reads EMail2 and kind 18 reads Keyword8.
    auto more = Merge(record, LabelModeCard, true, {}, {}, {7, 10, 18, 8});
    const auto& also = more->Additions(true);
    EXPECT_EQ(also[0]->Heading(), QStringLiteral("URL"));
    EXPECT_EQ(also[0]->Text(), QStringLiteral("https://example.jp/"));
    EXPECT_EQ(also[1]->Heading(), QStringLiteral("E-Mail"));
    EXPECT_EQ(also[1]->Text(), QStringLiteral("taro@example.jp"));
    EXPECT_EQ(also[2]->Text(), QStringLiteral("会員"));
    // Kind 8 is never merged.
    EXPECT_TRUE(also[3]->Text().isEmpty());
    EXPECT_TRUE(also[3]->Heading().isEmpty());

    // Kind 3 prints the same Tel as kind 1, but forwards and with a heading. With KanjiNumerals
    // set, the leading 03 becomes 〇三.
    auto tel = Merge(record, LabelModeCard, false, {{KanjiNumerals, 1}}, {}, {3});
    EXPECT_EQ(tel->Additions(false)[0]->Heading(), QStringLiteral("ＴＥＬ"));
    EXPECT_TRUE(tel->Additions(false)[0]->Text().startsWith(QStringLiteral("〇三")))
        << tel->Additions(false)[0]->Text().toStdString();
    FreeHyphenLibrary();
}

TEST_F(LabelMergeTest, FixedTextSurvivesTheMerge)
{
    m_list.Rows = {MemoryRow({{"RecNo", 1}, {"PrivCorp", true}})};
    // Built here and not by Merge(), which refreshes before it returns and so leaves no moment to
    // set the text first.
    auto document = NewLabelDocument(m_context, LabelModeLabel, m_label, 1);
    TAdditionRect* item = document->Additions(false)[0];
    // The item gets a text but no kind, so the merge has no field to put in its place.
    item->SetText(QStringLiteral("親展"));
    item->SetVisible(true);
    ASSERT_TRUE(document->RefreshData());
    EXPECT_EQ(item->Text(), QStringLiteral("親展"));
}

TEST_F(LabelMergeTest, SenderInTheRecipientFrames)
{
    // The wanted sender, 7, is the second row. A merge that simply took the first row would show
    // 別人, and that row also serves as the fallback tested further down.
    m_senders.Rows = {MemoryRow({{"RecNo", 3}, {"Name", "別人"}, {"SelectInfo", 1}, {"NamePrint", true}}),
                      MemoryRow({{"RecNo", 7},
                                 {"Pos", "1000013"},
                                 {"Tdfkn", "東京都"},
                                 {"Adrs1", "千代田区"},
                                 {"Name", "見本 太郎"},
                                 {"SelectInfo", 1},
                                 {"NamePrint", true},
                                 {"Joint1", "花子"},
                                 {"JointPrint1", true},
                                 {"Joint2", "次郎"},
                                 {"JointPrint2", true},
                                 {"Tel", "0312345678"},
                                 {"Head2", "E-Mail"},
                                 {"Addition2", "taro@example.jp"}})};
    // With the address book empty, whatever appears in the recipient frames must come from the
    // sender.
    m_list.Rows.clear();
    for (const quint8 mode : {LabelModeLabel, LabelModeCard}) {
        auto document = NewLabelDocument(m_context, mode, mode == LabelModeCard ? m_card : m_label, 2);
        ASSERT_TRUE(document);
        document->SenderRecNo = 7;
        document->Settings.SetByte(JointNamesTogether, 1);
        TAdditionRect* contact = document->Additions(false)[0];
        // One past the first sender contact is the second, so the heading comes from Head2 and the
        // text from Addition2.
        contact->SetItemKind(AdditionSenderContact1 + 1);
        document->Additions(false)[1]->SetItemKind(1);
        document->ShowSenderData();
        const TSimpleSet& s = document->Simple();
        // The two modes differ through their default postal mark: 1 with 〒 on the card, 2 without
        // it on the label.
        EXPECT_EQ(s.Postal->Text(), mode == LabelModeCard ? QStringLiteral("〒１００-００１３")
                                                          : QStringLiteral("１００-００１３"));
        // Prefecture and the first address field run together on one line, with no blank between
        // them.
        EXPECT_EQ(s.Address->GetLine(0), QStringLiteral("東京都千代田区"));
        // Joint names together: the same-surname lines join; with joint lines no honorific is shown.
        EXPECT_EQ(s.Name->Name(), QStringLiteral("見本 太郎・花子"));
        EXPECT_EQ(Joints(s.Name), QStringList{QStringLiteral(" 次郎|")});
        EXPECT_TRUE(s.Name->Honorific().isEmpty());
        EXPECT_EQ(contact->Heading(), QStringLiteral("E-Mail"));
        EXPECT_EQ(contact->Text(), QStringLiteral("taro@example.jp"));
        // Kind 1 works from the sender's Tel here, with the same reversed digits as for a record.
        EXPECT_EQ(document->Additions(false)[1]->Text(), QStringLiteral("8765432130"));
        EXPECT_EQ(document->SenderRecNo, 7);
    }
    // Alone on a label the sender gets the sender-addressed honorific; a missing sender falls to the first.
    m_senders.Rows[1].Fields["JointPrint1"] = false;
    m_senders.Rows[1].Fields["JointPrint2"] = false;
    auto label = NewLabelDocument(m_context, LabelModeLabel, m_label, 2);
    label->SenderRecNo = 7;
    label->ShowSenderData();
    EXPECT_EQ(label->Simple().Name->Honorific(), QStringLiteral("行"));
    label->SenderRecNo = 99;
    label->ShowSenderData();
    // No row has the number 99, so the first sender is used and its number is written back into
    // the document.
    EXPECT_EQ(label->SenderRecNo, 3);
    // 別人 contains no blank and comes out with one in front.
    EXPECT_EQ(label->Simple().Name->Name(), QStringLiteral(" 別人"));
    // The address-book hook leaves a sender layout alone.
    EXPECT_TRUE(label->RefreshData());
    EXPECT_EQ(label->Simple().Name->Name(), QStringLiteral(" 別人"));
}

TEST_F(LabelMergeTest, SenderLayoutReopenedMergesRecordsOnceSwitched)
{
    auto document = NewLabelDocument(m_context, LabelModeLabel, m_label, 2);
    const QString path = m_dir.filePath("sender.gpa");
    ASSERT_TRUE(document->SaveToFile(path));
    // The address book gets its record before the file is loaded, so a merge during loading would
    // be noticed by the check for an empty name.
    m_list.Rows = {
        MemoryRow({{"RecNo", 1}, {"PrivCorp", true}, {"NameKanji", "見本 太郎"}, {"JointPrint", true}})};
    auto reopened = LoadLabelDocument(m_context, LabelModeLabel, path);
    ASSERT_TRUE(reopened);
    EXPECT_EQ(reopened->DataSource, 2);
    EXPECT_TRUE(reopened->Simple().Name->Name().isEmpty());
    // The source read from the file is 2, and the hook passes over such a layout. After the switch
    // to 1 the same call merges the record.
    reopened->DataSource = 1;
    EXPECT_TRUE(reopened->RefreshData());
    EXPECT_EQ(reopened->Simple().Name->Name(), QStringLiteral("見本 太郎"));
}

TEST_F(LabelMergeTest, RecordThatCannotBeLocatedStaysEmpty)
{
    // The frames are filled first and checked, so that their being empty later proves they were
    // cleared.
    auto document = Merge(MemoryRow({{"RecNo", 1},
                                     {"PrivCorp", true},
                                     {"NameKanji", "見本 太郎"},
                                     {"JointPrint", true},
                                     {"Pos", "1000013"},
                                     {"Tel", "0312345678"}}),
                          LabelModeLabel, false, {}, {}, {1});
    EXPECT_FALSE(document->Simple().Name->Name().isEmpty());
    EXPECT_FALSE(document->Additions(false)[0]->Text().isEmpty());
    // The list has no record 99. The call returns false and clears name, postal code and item, so
    // the previous person's data does not stay on the label.
    EXPECT_FALSE(document->ShowRecordData(99));
    EXPECT_TRUE(document->Simple().Name->Name().isEmpty());
    EXPECT_TRUE(document->Simple().Postal->Text().isEmpty());
    EXPECT_TRUE(document->Additions(false)[0]->Text().isEmpty());
}

} // namespace
