// The text export writer: the value rules, the line building and a golden CP932 file from a fixture book.
#include "dataexchange/ExportWriter.h"

#include "addressbook/AdrsTableRow.h"
#include "core/AppSub.h"
#include "support/FakeListRows.h"
#include "platform/IniFile.h"
#include "support/AdrsTableFixture.h"
#include "support/FakeAdrsRow.h"
#include "support/TestFiles.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Follows one address record from stored fields to exported text: ExportValue gives the text of a
// single item, BuildHeaderLine and BuildRecordLine join items into columns and lines, WriteRecords
// walks a list through a cursor, and TExportTextFile puts the lines on disk. TestContext supplies
// fixed lookup tables and callbacks, and LayoutOf builds a layout through the same ini loading
// that reads stored settings. Tests change the options of their own context copy, so no state
// passes between them. The golden file test joins all the stages over a real table.
TExportContext TestContext()
{
    TExportContext c;
    c.GroupNames = {"指定なし", "得意先", "仕入先", "社内", "", "", "", "", "", "", "その他"};
    c.Hyphenate = [](const AnsiString& digits) {
        return digits == "0312345678" ? AnsiString("03-1234-5678") : digits;
    };
    c.SenderTitle = [](qint32 recNo) { return recNo == 2 ? QStringLiteral("本社") : QString(); };
    c.MajorCategoryName = [](int major) { return major == 5 ? QStringLiteral(" 建設業 ") : QString(); };
    c.MinorCategoryName = [](int, int minor) { return minor == 1 ? QStringLiteral("総合工事") : QString(); };
    return c;
}

// Blanks separate columns and commas join items within one, so "23,25 3" becomes Layout1=23,25 and
// Layout2=3. Keys are numbered from 1.
TExportLayout LayoutOf(const QString& keys)
{
    QTemporaryDir dir;
    TMemIniFile ini(dir.filePath("x.ini"));
    int column = 0;
    for (const QString& value : keys.split(QLatin1Char(' ')))
        ini.WriteString("S", QStringLiteral("Layout%1").arg(++column), value);
    TExportLayout layout;
    layout.Load(ini, "S");
    return layout;
}

} // namespace

TEST(ExportWriterTest, ValueRules)
{
    // Stored enciphered, so item 17 can only give the twelve digits if ExportValue deciphers the
    // field with the same key.
    const AnsiString myNumber = EncryptFieldText("123456789018", FieldCipherKey);
    FakeAdrsRow row;
    // Tel ends in a blank while the test callback knows only the bare ten digits. Item 3 therefore
    // gets its hyphens only if the value is trimmed before Hyphenate is called.
    row.setValue("RecNo", 42)
        .setValue("Group", 3)
        .set("Tel", "0312345678 ")
        .set("Fax", "0312345678")
        .set("Pos", "12345")
        .set("PubDate", "200504")
        .setValue("PrivCorp", true)
        .setValue("IgnoreName", false)
        .set("NameKanji", WideToHexText(QStringLiteral(" 山田 太郎 ")))
        .set("Joint2", WideToHexText(QStringLiteral(" 花子 ")))
        .setValue("JointOwner", 2)
        .setValue("JointPrint3", true)
        .setValue("PrintTarget", 2)
        .setValue("Sender", 2)
        .set("MyNumber", myNumber)
        .set("ExtLink", "http://a/\r\nhttp://b/\r\n")
        .setValue("SymbolColor", 255)
        .setValue("CodeMain", 5)
        .setValue("CodeSub", 1)
        .setValue("UpdDateTime", QDateTime(QDate(2024, 4, 1), QTime(21, 5, 7)));
    TExportContext c = TestContext();
    c.Options.EditFax = false; // its own box off: the digits stay
    // Item numbers with their expected text. A six-digit PubDate 200504 becomes 2005/04, a
    // five-digit Pos 12345 becomes 123-45, and colour 255 is padded to eight hex digits. In
    // ExtLink each line end turns into one tab, the last one included. Items 79 and 80 take the
    // date and the time out of the same UpdDateTime.
    const std::pair<int, const char*> cases[] = {
        {0, "42"},
        {1, "社内"},
        {3, "03-1234-5678"},
        {4, ""},
        {5, "0312345678"},
        {6, "2005/04"},
        {9, "123-45"},
        {16, "個人"},
        {17, "123456789018"},
        {23, "山田 太郎"},
        {26, "印刷する"},
        {45, "花子"},
        {46, ""},
        {49, "印刷"},
        {52, "印刷除外"},
        {53, "本社"},
        {74, "http://a/\thttp://b/\t"},
        {76, "000000FF"},
        {79, "2024/04/01"},
        {80, "21:05:07"},
        {81, "建設業"},
        {82, "05"},
        {83, "総合工事"},
        {84, "01"},
        {40, ""}, // an empty protected field
    };
    for (const auto& [item, want] : cases)
        EXPECT_EQ(ExportValue(item, row, c), QString::fromUtf8(want)) << item;
    // A joint name keeps its leading blank, which places it in print.
    EXPECT_EQ(ExportValue(31, row, c), QStringLiteral(" 花子"));

    // Values that name nothing stay empty: no read past the group table.
    for (const auto& [field, value, item] : {std::tuple{"Group", 11, 1},
                                             {"Group", 0, 1},
                                             {"JointOwner", 7, 45},
                                             {"PrintTarget", 3, 52},
                                             {"Sender", 9, 53}}) {
        // A fresh row holds nothing but the field under test. Group 11 is one past the last index,
        // 10, of the eleven names; Group 0 does have a name in the table and must still come out
        // empty.
        FakeAdrsRow other;
        other.setValue(field, value);
        EXPECT_EQ(ExportValue(item, other, c), "") << field << "=" << value;
    }
}

// An undecipherable value has to throw instead of yielding empty or raw text, and the exception
// carries the row's RecNo so that a message can name the record.
TEST(ExportWriterTest, AProtectedValueThatDoesNotDecipherNamesItsRecord)
{
    FakeAdrsRow row;
    row.setValue("RecNo", 17).set("ProtectMemo3", "05" + QByteArray(32, '0'));
    try {
        ExportValue(65, row, TestContext());
        FAIL() << "no error";
    } catch (const EExportDecipherError& e) {
        EXPECT_EQ(e.RecNo, 17);
    }
}

TEST(ExportWriterTest, JoinedValuesTouchAndOnlyRecordLinesAreQuoted)
{
    FakeAdrsRow row;
    row.set("NameKanji", WideToHexText(QStringLiteral("山田")))
        .set("Honor", ToAnsi(QStringLiteral("様")))
        .set("Tel", "0312345678");
    TExportContext c = TestContext();
    const TExportLayout layout = LayoutOf("23,25 3");
    // The header puts ＋ between the names of joined items, while the record line below sets their
    // values side by side with nothing between.
    EXPECT_EQ(ToWide(BuildHeaderLine(layout, c)), "名前＋敬称,電話番号");
    EXPECT_EQ(ToWide(BuildRecordLine(layout, row, c)), "山田様,03-1234-5678");
    c.Options.BindDblQuote = true;
    // The quotes enclose the finished column, not each item: 山田 and 様 are joined first and then
    // quoted once.
    EXPECT_EQ(ToWide(BuildRecordLine(layout, row, c)), "\"山田様\",\"03-1234-5678\"");
    EXPECT_EQ(ToWide(BuildRecordLine(LayoutOf("25"), row, c)), "\"様\"");
    // With hyphens off the digits go out as stored, and the quoting still applies.
    c.Options.EditHyphen = false;
    EXPECT_EQ(ToWide(BuildRecordLine(LayoutOf("3"), row, c)), "\"0312345678\"");
}

TEST(ExportWriterTest, ValuesThatWouldNotReadBackAreQuotedWithTheirQuotesDoubled)
{
    struct Case
    {
        const char* corp;
        bool quote;
        const char* line; // company, then honorific
    };
    // With the option off, a value is quoted only if it holds a comma or a line break or begins
    // with a quote. 東都"商事" therefore stays bare, whereas "商事"東都 is wrapped and each inner quote
    // doubled. With the option on, every column is wrapped and the same doubling applies.
    const Case cases[] = {
        {"北斗, 東京支店", false, "\"北斗, 東京支店\",様"},
        {"東都\"商事\"", false, "東都\"商事\",様"},
        {"\"商事\"東都", false, "\"\"\"商事\"\"東都\",様"},
        {" \"商事\"", false, "\"\"\"商事\"\"\",様"}, // trimmed first
        {"二行\r\n目", false, "\"二行\r\n目\",様"},
        {"改行\nだけ", false, "\"改行\nだけ\",様"},
        {"普通", false, "普通,様"},
        {"東都\"商事\"", true, "\"東都\"\"商事\"\"\",\"様\""},
    };
    for (const Case& k : cases) {
        FakeAdrsRow row;
        row.set("CorpKanji", ToAnsi(QString::fromUtf8(k.corp))).set("Honor", ToAnsi(QStringLiteral("様")));
        TExportContext c = TestContext();
        c.Options.BindDblQuote = k.quote;
        EXPECT_EQ(ToWide(BuildRecordLine(LayoutOf("18 25"), row, c)), QString::fromUtf8(k.line)) << k.corp;
    }
}

// A fixture book written out with quotes and hyphens on, compared byte for byte with the golden file.
TEST(ExportWriterTest, FixtureBookMatchesTheGoldenFile)
{
    AdrsTableFixture book;
    QList<int> recNos;
    // This record brings the awkward content: a company name with both quotes and a comma, a note
    // with a line break, and a telephone number to hyphenate.
    recNos << book.add({{"NameKanji", QVariant(WideToHexText(QStringLiteral("山田 太郎")))},
                        {"Honor", QStringLiteral("様")},
                        {"Tel", QByteArray("0312345678")},
                        {"CorpKanji", QStringLiteral("東都\"商事\",本社")},
                        {"PubDate", QByteArray("200504")},
                        {"Pos", QByteArray("1000001")},
                        {"SymbolColor", 0x00FF8000},
                        {"Note", QStringLiteral("一行目\r\n二行目")}});
    // The second record covers the partial values, a year without a month and a six-digit Pos, and
    // a name whose first character has no CP932 form.
    recNos << book.add({{"NameKanji", QVariant(WideToHexText(QStringLiteral("𠮷田 花子")))},
                        {"Honor", QStringLiteral("殿")},
                        {"TelDiv", 3},
                        {"PubDate", QByteArray("2005")},
                        {"Pos", QByteArray("123456")},
                        {"AddDateTime", QDateTime(QDate(2024, 4, 1), QTime(9, 5, 7))}});
    FakeListRows rows;
    rows.recNos = {recNos[1], recNos[0]}; // the list's order, not the table's
    TRecordRange range;
    range.DataSelect = dsAll;
    TExportContext c = TestContext();
    c.Options.BindDblQuote = true;
    const TExportLayout layout = LayoutOf("23,25 3 18 6 9 76 62 77 78 4");

    QTemporaryDir dir;
    const QString path = dir.filePath("out.csv");
    TExportTextFile file(path);
    ASSERT_TRUE(file.Open(false, nullptr));
    TAdrsTableRow cursor(book.adrs());
    int steps = 0;
    // WriteRecords knows nothing of files: it hands each line to the first callback and calls the
    // second once per record, hence two steps for two records.
    const int written = WriteRecords(
        layout, c, range, rows, cursor, [&](const AnsiString& line) { file.WriteLine(line); },
        [&] { ++steps; });
    // The file must be committed before it is read back, because the target only receives the
    // lines at this point.
    ASSERT_TRUE(file.Commit(nullptr));
    EXPECT_EQ(written, 2);
    EXPECT_EQ(steps, 2);
    const QByteArray golden =
        ReadFileBytes(QStringLiteral(TOVAREL_TEST_DATA_DIR) + "dataexchange/export-golden.csv");
    // An empty golden file would match an empty output, so it is ruled out before the comparison.
    ASSERT_FALSE(golden.isEmpty());
    EXPECT_EQ(ReadFileBytes(path), golden) << ToWide(ReadFileBytes(path)).toStdString();
}

TEST(ExportWriterTest, AnUncommittedFileLeavesTheTargetAsItWasAndAppendingKeepsItsLines)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("out.txt");
    WriteFileBytes(path, "old\r\n");
    {
        // The scope ends the discarded writer before the target is read and opened again.
        TExportTextFile file(path);
        ASSERT_TRUE(file.Open(false, nullptr));
        file.WriteLine("new");
        file.Discard();
    }
    EXPECT_EQ(ReadFileBytes(path), "old\r\n");
    TExportTextFile file(path);
    // Passing true appends: the old line stays in front of the new one after the commit.
    ASSERT_TRUE(file.Open(true, nullptr));
    file.WriteLine("new");
    ASSERT_TRUE(file.Commit(nullptr));
    EXPECT_EQ(ReadFileBytes(path), "old\r\nnew\r\n");
    // After one discarded and one committed run, no working file may be left beside the target.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"out.txt"});
}

// Every record line equals the line built for its row alone, in list order.
TEST(ExportWriterTest, ManyRecordsComeOutInListOrderWithTheirOwnNumbers)
{
    FakeListRows rows;
    FakeAdrsRow cursor;
    // Each telephone number contains its own index, so a line built from the wrong record shows
    // up. Every third record has no Portable1.
    for (int i = 0; i < 2500; ++i) {
        rows.recNos.append(i + 1);
        cursor.addRow(i + 1,
                      {{"RecNo", i + 1},
                       {"Tel", QByteArray("03") + QByteArray::number(10000000 + i)},
                       {"Portable1", i % 3 ? QByteArray("090") + QByteArray::number(i) : QByteArray()}});
    }
    TRecordRange range;
    range.DataSelect = dsAll;
    TExportContext c = TestContext();
    // Without a header, lines[i] belongs to record number i + 1.
    c.Options.OutHeader = false;
    c.Hyphenate = [](const AnsiString& digits) { return digits.left(2) + "-" + digits.mid(2); };
    const TExportLayout layout = LayoutOf("0 3 7");
    QList<AnsiString> lines;
    WriteRecords(layout, c, range, rows, cursor, [&](const AnsiString& line) { lines.append(line); }, {});
    ASSERT_EQ(lines.size(), 2500);
    // Samples both ends of the list and the two sides of index 1024.
    for (int i : {0, 1, 1023, 1024, 2499}) {
        // BuildRecordLine reads the row the cursor stands on, so the cursor has to be moved first.
        ASSERT_TRUE(cursor.FindRecNo(i + 1));
        EXPECT_EQ(lines[i], BuildRecordLine(layout, cursor, c)) << i;
    }
    // For i = 2 Portable1 is 0902, split after two digits into 09-02. For i = 3 it is empty, and
    // the column stays empty: the callback would have returned a lone hyphen, so it must not be
    // called for empty values.
    EXPECT_EQ(lines[2], "3,03-10000002,09-02");
    EXPECT_EQ(lines[3], "4,03-10000003,");
}

TEST(ExportWriterTest, CharactersShiftJisLacksAreCountedAsTheyBecomeQuestionMarks)
{
    struct Case
    {
        QString name;
        const char* line;
        qint64 replaced;
    };
    // The count is in characters, not UTF-16 units: a surrogate pair gives one question mark and
    // counts once.
    const Case cases[] = {
        {QStringLiteral("山田　太郎"), "山田　太郎", 0},
        {QStringLiteral("𠮷田　太郎"), "?田　太郎", 1},        // one character of two UTF-16 units
        {QStringLiteral("𠮷𩸽髙"), "??髙", 2},                 // 髙 has a CP932 form
        {QStringLiteral("a") + QChar(0xD842) + "b", "a?b", 1}, // a surrogate without its pair
    };
    for (const Case& c : cases) {
        FakeAdrsRow row;
        row.set("NameKanji", WideToHexText(c.name));
        TExportLineLoss loss;
        EXPECT_EQ(ToWide(BuildRecordLine(LayoutOf("23"), row, TestContext(), &loss)),
                  QString::fromUtf8(c.line));
        EXPECT_EQ(loss.Characters, c.replaced) << c.line;
        // The value is said as the table gives it (trimmed, as the name is written).
        using TValues = QList<std::pair<int, QString>>;
        // A value is listed once with its item number, however many of its characters were
        // replaced: 𠮷𩸽髙 counts two characters but gives one entry.
        const TValues said = c.replaced ? TValues{{23, c.name}} : TValues{};
        EXPECT_EQ(loss.Values, said) << c.line;
    }
}
