// A book exported by the text export (header, quotes, every unprotected item) and imported with the automatic
// mapping into an empty book gives the same values.
#include "CryptSfxArchive.h"
#include "addressbook/AdrsTableRow.h"
#include "core/AppSub.h"
#include "core/TableDefs.h"
#include "dataexchange/ExportWriter.h"
#include "dataexchange/ImportTable.h"
#include "support/FakeListRows.h"
#include "support/HolderProcess.h"
#include "support/TestFiles.h"
#include "support/AnsiText.h"

#include <QBuffer>
#include <QTemporaryDir>

#include <functional>

#include <gtest/gtest.h>

#include <iostream>

namespace {

// Helper mode of this executable: writes to a book in an open transaction until its standard input closes.
// Environment: IMPORT_WRITER_PATH (the table file). Prints "writing".
const int g_writerHelper = [] {
    // This runs while the global is being initialised. Without the variable it gives 0 and the
    // executable goes on as the normal test program; with it, the lambda ends the process itself
    // and no test runs.
    const QByteArray path = qgetenv("IMPORT_WRITER_PATH");
    if (path.isEmpty())
        return 0;
    Table t;
    t.setTableName(QString::fromLocal8Bit(path));
    t.open();
    t.startTransaction();
    // The line is printed only once the transaction is open, so whoever reads it knows the book is
    // being written. std::endl flushes, which a pipe needs, since otherwise the text would stay in
    // the buffer while the loop below waits.
    std::cout << "writing" << std::endl;
    std::string rest;
    while (std::getline(std::cin, rest)) {
    }
    t.commit();
    t.close();
    // std::_Exit runs no destructors or exit handlers, so the commit and close above have to be
    // explicit calls. It also keeps this process from reaching the tests.
    std::_Exit(0);
}();

// Eleven names for the group numbers 0 to 10, the range VariedBook covers with i % 11. The export
// context and the import lookups both take this list, so a group name that one side writes is
// known to the other.
const QStringList Groups = {"指定なし", "得意先", "仕入先", "社内", "4", "5", "6", "7", "8", "9", "その他"};
// The export context takes these as its keyword names and AutoSetAll gets the same list, so the
// header of an exported file can be matched to the keyword items again.
const QStringList Keywords = {"趣味", "出身", "三", "四", "五", "六", "七", "八"};

// An empty address book in its own folder, created and left open for the life of the object. The
// folder has to exist beforehand, which is why tests with two books make "src" and "dst" first.
struct Book
{
    explicit Book(const QString& folder)
    {
        Table::createTable(folder + "/Adrs.DB", AdrsTableDef());
        table.setDatabaseName(folder);
        table.setTableName(QStringLiteral("Adrs.DB"));
        table.open();
    }
    Table table;
};

// The base record of several tests, with a value in nearly every kind of field. Awkward and
// VariedBook start from it and change only what they need, so a change here reaches their
// expectations too.
TAdrsDataRec Full()
{
    TAdrsDataRec r;
    r.Group = 2;
    r.CustomCode = "C-001";
    r.Tel = "0312345678";
    r.TelDiv = 3;
    r.Fax = "0312345679";
    r.PubDate = "200504";
    r.Portable1 = "09012345678";
    r.Portable2 = "08012345678";
    r.Pos = "1000001";
    r.Tdfkn = A("東京都");
    r.Adrs1 = A("千代田区千代田");
    r.Adrs2 = A("１－１");
    r.Adrs3 = A("皇居ビル３階");
    r.AdrsKana = A("ﾁﾖﾀﾞｸ");
    r.JisCode = "13101";
    // The coordinates are not zero on purpose: the layout does not carry them, and only a value
    // other than 0 lets a test see that they come back as 0.
    r.Latitude = 128487000;
    r.Longitude = 503028000;
    r.PrivCorp = false;
    r.CorpKanji = A("東都\"商事\",本社");
    r.CorpKana = A("ﾄｳﾄｼｮｳｼﾞ");
    r.Dptmnt = A("営業部");
    r.Post = A("部長");
    r.EmployeeNo = "E42";
    // Names are held as hex text of their UTF-16 units, unlike the fields built with A(). That
    // lets the table keep 𠮷, which CP932 lacks, so the loss appears only in the exported file.
    r.NameKanji = WideToHexText(QStringLiteral("𠮷田 太郎"));
    r.NameKana = A("ﾖｼﾀﾞ ﾀﾛｳ");
    r.Honor = A("様");
    r.IgnoreName = true;
    r.URL = "https://example.com/";
    r.EMail1 = "a@example.com";
    r.EMail2 = "b@example.com";
    r.Joint1 = WideToHexText(QStringLiteral("花子"));
    r.Joint2 = WideToHexText(QStringLiteral("一郎"));
    r.JointHonor1 = A("様");
    r.JointHonor2 = A("くん");
    // The owner and its print flag go together. The import marks the owner for printing, so owner
    // 2 without JointPrint2 would come back with a flag the source did not have.
    r.JointOwner = 2;
    r.JointPrint = true;
    r.JointPrint2 = true;
    r.PrintTarget = 1;
    r.Keyword1 = A("釣り");
    r.Keyword2 = A("大阪");
    r.Keyword8 = A("八");
    r.SymbolMark = A("★");
    r.SymbolColor = 0x00FF8000;
    r.AddDateTime = ToTDateTime(QDateTime(QDate(2024, 4, 1), QTime(9, 5, 7)));
    // Main 5 and sub 1 is the pair for which NameGroupsAndCategories gives names. The import
    // lookups know the same pair as major 5 and minor 501, so the three places have to change
    // together.
    r.CodeMain = 5;
    r.CodeSub = 1;
    r.Note = QByteArrayList{A("一行目"), A("二行目")};
    r.ExtLink = QByteArrayList{"/home/a.pdf", "/home/b.txt"};
    return r;
}

// Every text item holding separators, quotes and line breaks.
TAdrsDataRec Awkward()
{
    TAdrsDataRec r = Full();
    // The customer code differs from that of Full(), as both records are stored in the same book.
    r.CustomCode = "C-002";
    r.Tdfkn = A("東京都");
    r.Adrs1 = A("千代田区,千代田");
    r.Adrs2 = A("１－１ \"北\"");
    // Five one-line fields here hold a line break: Adrs3, Dptmnt, NameKanji, Joint1 and Keyword2.
    // The test that uses this record lists them as fields that come back changed, so a break added
    // to another one-line field has to be added to that list too.
    r.Adrs3 = A("皇居ビル\r\n３階");
    r.AdrsKana = A("ﾁﾖﾀﾞ,ｸ");
    r.CorpKanji = A("株式会社北斗, 東京支店");
    r.CorpKana = A("ﾎｸﾄ\"ﾄｳｷｮｳ\"");
    r.Dptmnt = A("営業部\n第一課");
    r.Post = A("部長,\"代理\"");
    r.EmployeeNo = "E,4\"2";
    r.NameKanji = WideToHexText(QStringLiteral("山田, \"太郎\"\r\n様方"));
    r.NameKana = A("ﾔﾏﾀﾞ,ﾀﾛｳ");
    r.Honor = A("様,殿");
    r.URL = "https://example.com/?a=1,b=\"2\"";
    r.EMail1 = "\"a,b\"@example.com";
    r.Joint1 = WideToHexText(QStringLiteral("花子,\n\"はな\""));
    r.JointHonor1 = A("様\"");
    r.Keyword1 = A("釣り,\"海\"");
    r.Keyword2 = A("大阪\r\n京都");
    r.SymbolMark = A("★");
    r.Note = QByteArrayList{A("一行目, \"引用\""), A("二行目\n続き")};
    r.ExtLink = QByteArrayList{"/home/a,b.pdf", "/home/\"b\".txt"};
    return r;
}

// Appends the records in one transaction. In a new book they get the record numbers 1, 2, 3 and so
// on in list order, which the callers rely on when they choose rows to export. ASSERT_TRUE needs a
// void function and only leaves this one, so callers wrap the call in ASSERT_NO_FATAL_FAILURE.
void Store(Book& book, const QList<TAdrsDataRec>& records)
{
    TAdrsImportTable t(book.table);
    t.Begin();
    for (const TAdrsDataRec& r : records)
        ASSERT_TRUE(t.Append(r));
    t.Commit();
}

// The group, keyword and category names both directions know.
void NameGroupsAndCategories(TExportContext& c)
{
    c.GroupNames = Groups;
    c.KeywordNames = Keywords;
    // A code without a name gives an empty string, which is what the records of VariedBook with
    // CodeMain 0 get.
    c.MajorCategoryName = [](int major) { return major == 5 ? QStringLiteral("建設業") : QString(); };
    c.MinorCategoryName = [](int, int minor) { return minor == 1 ? QStringLiteral("総合工事") : QString(); };
}

// Every unprotected item of the records, one line each after the header.
QByteArray ExportAll(Table& table, const TExportContext& c, const QList<qint32>& recNos)
{
    // Setting each item at position Count() appends it, so the columns stay without gaps although
    // protected items are skipped.
    TExportLayout layout;
    for (int item = 0; item < ExportItemCount; ++item)
        if (!IsProtectedExportItem(item))
            layout.Set(layout.Count(), item);
    FakeListRows rows;
    rows.recNos = recNos;
    TRecordRange range;
    range.DataSelect = dsAll;
    TAdrsTableRow cursor(table);
    QByteArray file;
    // The writer hands over each line without its end, the header first. The callback adds the CR
    // LF that separates the records in the file.
    WriteRecords(layout, c, range, rows, cursor, [&](const AnsiString& line) { file += line + "\r\n"; }, {});
    return file;
}

TImportLookups Lookups()
{
    TImportLookups lookups;
    lookups.groupNames = Groups;
    lookups.isMajorCode = [](int code) { return code == 5; };
    lookups.isMinorCode = [](int major, int code) { return major == 5 && code == 501; };
    // A fixed day and time keep the result of a run independent of the clock of the machine.
    lookups.today = QDate(2024, 5, 1);
    lookups.now = QDateTime(lookups.today, QTime(12, 0));
    return lookups;
}

// Imports the exported file with the automatic mapping of its header (protected memos by their names).
void ImportWithAutoMapping(QBuffer& buffer, TAdrsImportTable& table, TImportErrorFile& errors,
                           TImportRunResult& result, const QStringList& memoNames = {})
{
    // The header is read once on its own, because the mapping and the column count are taken from
    // its fields before the run starts.
    TImportRecordReader reader(buffer, TImportEncoding::Cp932, true);
    TImportRecord header;
    ASSERT_TRUE(reader.ReadRecord(header));
    TImportMapping mapping;
    mapping.AutoSetAll(header.rawFields, Keywords, memoNames);
    // Reading the header moved the buffer on. The run reads the file from its start and drops the
    // header itself through skipFirst; without the seek it would begin in the wrong place and skip
    // data.
    buffer.seek(0);
    TImportRunSettings settings;
    settings.skipFirst = true;
    settings.columnCount = int(header.rawFields.size());
    settings.options.noCompletion = true;
    const TImportLookups lookups = Lookups();
    TImportHistories histories({});
    TImportRun run(settings, mapping, lookups, table, errors, histories);
    // The result goes out through a reference because the ASSERT above allows only a void
    // function.
    result = run.Run(buffer);
}

// Compares the first rows of both books field by field; RecNo and UpdDateTime are the new book's own.
// checkedApart(row, field) is true for a field the test checks itself.
void ExpectSameFields(Table& source, Table& target, int rows,
                      const std::function<bool(int row, const QString& field)>& checkedApart)
{
    // Rows are paired by position and not by record number, so both tables are reread and put on
    // their first row before the loop moves them on together.
    source.refresh();
    target.refresh();
    source.first();
    target.first();
    for (int row = 0; row < rows; ++row, source.next(), target.next()) {
        ASSERT_FALSE(source.eof() || target.eof());
        for (const FieldDef& f : AdrsTableDef().fields) {
            if (f.name == "RecNo" || f.name == "UpdDateTime" || checkedApart(row, f.name))
                continue;
            // Both sides are turned into UTF-8 text, so that a failed comparison prints readable
            // Japanese and not CP932 bytes.
            EXPECT_EQ(ToWide(target.fieldByName(f.name).asAnsi()).toStdString(),
                      ToWide(source.fieldByName(f.name).asAnsi()).toStdString())
                << "row " << row << " field " << f.name.toStdString();
        }
    }
}

TEST(ImportRoundTripTest, ExportedBookImportsToEqualValues)
{
    QTemporaryDir dir;
    QDir(dir.path()).mkdir("src");
    QDir(dir.path()).mkdir("dst");
    Book source(dir.path() + "/src");
    Book target(dir.path() + "/dst");
    // Most fields keep their defaults, which shows that empty items come back empty and are not
    // filled in by the import.
    TAdrsDataRec minimal;
    minimal.NameKanji = WideToHexText(QStringLiteral("最小"));
    minimal.PrivCorp = true;
    minimal.JointPrint = true; // the import always marks the owner for printing
    minimal.AddDateTime = ToTDateTime(QDateTime(QDate(2023, 1, 2), QTime(3, 4, 5)));
    // The last piece of the note is empty, so the text ends with a line break. The field
    // comparison fails if the export or the import drops that final break.
    TAdrsDataRec blankLine = minimal;
    blankLine.Note = QByteArrayList{A("末尾"), ""};
    ASSERT_NO_FATAL_FAILURE(Store(source, {Full(), minimal, blankLine}));

    // Export.
    TExportContext c;
    c.Options.BindDblQuote = true;
    // With hyphens off the phone numbers are written as the stored digits, so this test sets no
    // Hyphenate function. The tests that leave the option on have to supply one.
    c.Options.EditHyphen = false;
    NameGroupsAndCategories(c);
    QByteArray file = ExportAll(source.table, c, {1, 2, 3});

    // Import with the automatic mapping.
    QBuffer buffer(&file);
    buffer.open(QIODevice::ReadOnly);
    TAdrsImportTable table(target.table);
    TImportErrorFile errors(dir.filePath("InError.txt"));
    TImportRunResult result;
    ASSERT_NO_FATAL_FAILURE(ImportWithAutoMapping(buffer, table, errors, result));
    // The header is not counted: the file has four lines, and three of them are records.
    EXPECT_EQ(result.readCount, 3);
    EXPECT_EQ(result.doneCount, 3);
    EXPECT_FALSE(errors.Written());

    // The export writes no coordinates, and "?" for a character CP932 lacks.
    const QStringList documented = {"Latitude", "Longitude", "NameKanji"};
    TAdrsImportTable sourceTable(source.table);
    const std::optional<TAdrsDataRec> first = table.ReadRecord(1);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->Latitude, 0);
    // 𠮷 takes two UTF-16 units but is one character, so it becomes a single "?" and not two.
    EXPECT_EQ(first->NameKanji.text(), WideToHexText(QStringLiteral("?田 太郎")));
    // NameKanji is left out of the field comparison for every row, so a name made only of CP932
    // characters is checked here to come back unchanged.
    EXPECT_EQ(table.ReadRecord(2)->NameKanji.text(), sourceTable.ReadRecord(2)->NameKanji.text());

    // The other values come back field by field.
    ExpectSameFields(source.table, target.table, 3,
                     [&](int, const QString& field) { return documented.contains(field); });
}

} // namespace

namespace {

TEST(ImportRoundTripTest, BookBeingWrittenElsewhereEndsTheRunWithAMessage)
{
    QTemporaryDir dir;
    Book book(dir.path());
    QProcess writer;
    // StartHolder gives back the line the helper printed. "writing" means that the other process
    // already has its transaction open, so the run below is sure to meet a busy book.
    ASSERT_EQ(StartHolder(writer, {{"IMPORT_WRITER_PATH", dir.filePath("Adrs.DB")}}), "writing");

    QByteArray file = "name\r\nA\r\nB\r\n";
    QBuffer buffer(&file);
    buffer.open(QIODevice::ReadOnly);
    TImportMapping mapping;
    // Item 24 is the name and the third argument is the column counted from 0. The mapping is set
    // by hand because the file has just this one column.
    mapping.SetPart(24, 1, 0, "name");
    TImportRunSettings settings;
    settings.skipFirst = true;
    settings.options.noCompletion = true;
    TImportLookups lookups;
    lookups.today = QDate(2024, 5, 1);
    lookups.now = QDateTime(lookups.today, QTime(12, 0));
    TAdrsImportTable table(book.table);
    TImportErrorFile errors(dir.filePath("InError.txt"));
    TImportHistories histories({});
    TImportRun run(settings, mapping, lookups, table, errors, histories);
    TImportRunResult result;
    // The busy book has to be reported in result.failure. An exception leaving Run would fail the
    // test at this point.
    EXPECT_NO_THROW(result = run.Run(buffer));
    // The helper holds its transaction until its input closes, so it has to be stopped before the
    // second run can write.
    StopHolder(writer);
    EXPECT_FALSE(result.failure.isEmpty());
    EXPECT_EQ(result.doneCount, 0);
    EXPECT_FALSE(errors.Written());

    // Once the other writer is done, the same run stores every line.
    buffer.seek(0);
    // A second run object works on the same table, error file and histories, which shows that the
    // failed run left them usable. The lines A and B give the count of 2.
    TImportRun again(settings, mapping, lookups, table, errors, histories);
    result = again.Run(buffer);
    EXPECT_TRUE(result.failure.isEmpty()) << result.failure.toStdString();
    EXPECT_EQ(result.doneCount, 2);
    EXPECT_EQ(table.RecordCount(), 2);
}

} // namespace

namespace {

// With quotes off (the export's default, hyphens on) and on, every item comes back, also values that hold
// separators, quotes and line breaks or start with a quote.
TEST(ImportRoundTripTest, ValuesWithSeparatorsQuotesAndLineBreaksComeBackQuotedOrNot)
{
    for (const bool quote : {false, true}) {
        SCOPED_TRACE(quote ? "quotes on" : "quotes off");
        QTemporaryDir dir;
        QDir(dir.path()).mkdir("src");
        QDir(dir.path()).mkdir("dst");
        Book source(dir.path() + "/src");
        Book target(dir.path() + "/dst");
        TAdrsDataRec plain = Full();
        plain.NameKanji = WideToHexText(QStringLiteral("吉田 太郎")); // 𠮷 has no CP932 form
        // With quotes off, this value begins like a quoted field and goes on after the closing
        // quote. It has to come back with both quotes as part of the text.
        plain.CorpKana = A("\"ﾎｸﾄ\"ｼｮｳｼﾞ");
        plain.Keyword3 = A("\"引用\"で始まる");
        ASSERT_NO_FATAL_FAILURE(Store(source, {Awkward(), plain}));
        TExportContext c;
        // These two checks pin the defaults of the export options. The loop changes only the
        // quotes, so the case with quotes off is what a user gets without touching any option.
        ASSERT_FALSE(c.Options.BindDblQuote);
        ASSERT_TRUE(c.Options.EditHyphen);
        c.Options.BindDblQuote = quote;
        // 0312345678 becomes 03-1234-5678: two digits, four digits, then the rest. The import has
        // to take the hyphens out again, since the stored numbers are compared as plain digits.
        c.Hyphenate = [](const AnsiString& d) { return d.left(2) + '-' + d.mid(2, 4) + '-' + d.mid(6); };
        NameGroupsAndCategories(c);
        QByteArray file = ExportAll(source.table, c, {1, 2});

        QBuffer buffer(&file);
        buffer.open(QIODevice::ReadOnly);
        // ImportWithAutoMapping always reads as CP932, so the file must also be recognised as that
        // encoding from its bytes alone.
        ASSERT_EQ(DetectImportEncoding(buffer), TImportEncoding::Cp932);
        TAdrsImportTable table(target.table);
        TImportErrorFile errors(dir.filePath("InError.txt"));
        TImportRunResult result;
        ASSERT_NO_FATAL_FAILURE(ImportWithAutoMapping(buffer, table, errors, result));
        EXPECT_EQ(result.readCount, 2);
        EXPECT_EQ(result.doneCount, 2);
        EXPECT_FALSE(errors.Written()) << ToWide(ReadFileBytes(dir.filePath("InError.txt"))).toStdString();

        // The export writes no coordinates; a line break in a one-line field comes back as a blank.
        static const QStringList broken{"Adrs3", "Dptmnt", "NameKanji", "Joint1", "Keyword2"};
        // Only row 0, the awkward record, may differ in the five fields. In row 1 the same fields
        // hold no line break and have to be equal.
        ExpectSameFields(source.table, target.table, 2, [](int row, const QString& field) {
            return field == "Latitude" || field == "Longitude" || (row == 0 && broken.contains(field));
        });
        target.table.first();
        // NameKanji and Joint1 are hex text in the table and need their own conversion; the other
        // fields checked below are CP932 text.
        const auto wide = [&](const QString& field) {
            const AnsiString text = target.table.fieldByName(field).asAnsi();
            return field == "NameKanji" || field == "Joint1" ? HexTextToWide(text) : ToWide(text);
        };
        // CR LF becomes one blank, not two, and the single LF in Dptmnt and Joint1 also gives one.
        EXPECT_EQ(wide("Adrs3"), "皇居ビル ３階");
        EXPECT_EQ(wide("Dptmnt"), "営業部 第一課");
        EXPECT_EQ(wide("NameKanji"), "山田, \"太郎\" 様方");
        EXPECT_EQ(wide("Joint1"), "花子, \"はな\"");
        EXPECT_EQ(wide("Keyword2"), "大阪 京都");
    }
}

// A UTF-8 file with characters CP932 lacks in every text item: the names keep them, every other item is
// stored with "?" and the note file says line, item and the file's text; the Shift-JIS export of those
// records says the same of the names it writes with "?".
TEST(ImportRoundTripTest, CharactersShiftJisLacksAreSaidLineByLineInAndOut)
{
    QTemporaryDir dir;
    Book book(dir.path());
    const QString header =
        QStringLiteral("会社名,会社名カナ,部署,役職,住所１,住所２,名前,連名１,キーワード,備考,電話番号");
    const QString line1 = QStringLiteral("株式会社𠮷田商店,ﾖｼﾀﾞ😀,営業部😀,部長ö,東京都千代田区𠮷田,１－１😀,"
                                         "𠮷田 太郎😀,花子😀,趣味한국,メモ😀,03-1234-5678 内線12");
    // This record has only a company and a name, both within CP932. It shows that a line which
    // loses nothing adds nothing to the note file.
    const QString line2 = QStringLiteral("北斗商事,,,,,,山田,,,,");
    QByteArray file = (header + "\r\n" + line1 + "\r\n" + line2 + "\r\n").toUtf8();
    QBuffer buffer(&file);
    buffer.open(QIODevice::ReadOnly);
    TImportRecordReader reader(buffer, TImportEncoding::Utf8, true);
    TImportRecord first;
    ASSERT_TRUE(reader.ReadRecord(first));
    TImportMapping mapping;
    mapping.AutoSetAll(first.rawFields, Keywords, {});
    buffer.seek(0);
    TImportRunSettings settings;
    settings.skipFirst = true;
    settings.columnCount = int(first.rawFields.size());
    // The encoding has to be the one given to the reader above, since the mapping comes from that
    // reader and the records from the run.
    settings.encoding = TImportEncoding::Utf8;
    settings.options.noCompletion = true;
    const TImportLookups lookups = Lookups();
    TImportHistories histories({});
    TAdrsImportTable table(book.table);
    TImportErrorFile errors(dir.filePath("InError.txt"));
    TImportErrorFile notes(dir.filePath("InNote.txt"), true);
    // The note quotes the file's own text, including the characters CP932 lacks, so it has to be
    // written as Unicode.
    notes.SetUnicode(true);
    TImportRun run(settings, mapping, lookups, table, errors, histories);
    run.SetNoteFile(&notes);
    const TImportRunResult result = run.Run(buffer);
    ASSERT_EQ(result.doneCount, 2);
    // Replaced characters do not refuse a line. It is stored with "?", and only the note file
    // tells of it.
    EXPECT_FALSE(errors.Written());
    const std::optional<TAdrsDataRec> rec = table.ReadRecord(1);
    ASSERT_TRUE(rec);
    EXPECT_EQ(HexTextToWide(rec->NameKanji.text()), QStringLiteral("𠮷田 太郎😀"));
    EXPECT_EQ(HexTextToWide(rec->Joint1.text()), QStringLiteral("花子😀"));
    EXPECT_EQ(rec->CorpKanji.text(), A("株式会社?田商店"));
    // From "03-1234-5678 内線12" the digits are kept without hyphens and the rest is left out. The
    // left-out text is reported as a dropped item and not as lost characters.
    EXPECT_EQ(rec->Tel.text(), "0312345678");
    // Two address items, company, its kana, department, post, first keyword and memo. The name
    // (24) and the first joint name (31) are missing here because they are kept as hex text and
    // lose nothing.
    const std::vector<int> lostItems = {10, 11, 19, 20, 21, 22, 55, 63};
    EXPECT_EQ(result.lostItems.size(), lostItems.size());
    for (const int item : lostItems)
        EXPECT_EQ(result.lostItems.count(item) ? result.lostItems.at(item).lines : QList<qint64>(),
                  QList<qint64>({1}))
            << item;
    EXPECT_EQ(result.droppedItems.at(3).lines, QList<qint64>({1}));
    // Read back as UTF-8, the note holds the file's own text of every item, in item order.
    const QByteArray bytes = ReadFileBytes(dir.filePath("InNote.txt"));
    ASSERT_TRUE(bytes.startsWith("\xEF\xBB\xBF"));
    const QString note = QString::fromUtf8(bytes.mid(3));
    // The leading 1 is the first record, as the header is not counted. The items follow their
    // numbers and not the columns: the addresses come first although the file begins with the
    // company.
    EXPECT_TRUE(note.startsWith(
        QStringLiteral("1,番号の後ろを取り込まなかった項目：電話番号「内線12」／"
                       "Shift-JISにない文字を「?」にした項目：住所１「東京都千代田区𠮷田」、"
                       "住所２「１－１😀」、会社名「株式会社𠮷田商店」、会社名カナ「ﾖｼﾀﾞ😀」、"
                       "部署「営業部😀」、役職「部長ö」、キーワード１「趣味한국」、備考「メモ😀」,")))
        << note.toStdString();
    EXPECT_EQ(note.count(QStringLiteral("\r\n")), 1) << "the second line kept everything";

    // The export writes the names with "?" and says which record and item, with the table's own text.
    TExportLayout layout;
    // Record number, company and name. The export numbers its items one lower than the import:
    // company is 18 here and 19 above, name 23 here and 24 above.
    for (const int item : {0, 18, 23})
        layout.Set(layout.Count(), item);
    FakeListRows rows;
    rows.recNos = {1, 2};
    TRecordRange range;
    range.DataSelect = dsAll;
    TAdrsTableRow cursor(book.table);
    TExportContext c;
    NameGroupsAndCategories(c);
    QStringList said;
    TExportReplacements replaced;
    replaced.Note = [&](int number, qint32 recNo, const AnsiString& line, const TExportLineLoss& loss) {
        said << QString::number(number) + QLatin1Char(',') + ExportLossReason(loss, recNo, c) +
                    QLatin1Char(',') + ToWide(line);
    };
    QByteArray out;
    WriteRecords(
        layout, c, range, rows, cursor, [&](const AnsiString& l) { out += l + "\r\n"; }, {}, &replaced);
    // Only record 1 loses characters: 𠮷 and 😀 in the name make 2. The "?" in the company does not
    // count, because the import already stored it as a plain "?" and the export changes nothing
    // there.
    EXPECT_EQ(replaced.Lines, 1);
    EXPECT_EQ(replaced.Characters, 2);
    EXPECT_EQ(said, QStringList({QStringLiteral("1,レコード番号 1：Shift-JISにない文字を「?」にした項目："
                                                "名前「𠮷田 太郎😀」,1,株式会社?田商店,?田 太郎?")}));
}

// Joint names that start with a blank keep it through export and import, appended or updated: an update by
// customer code from the book's own export changes nothing.
TEST(ImportRoundTripTest, JointNamesKeepTheirLeadingBlank)
{
    QTemporaryDir dir;
    QDir(dir.path()).mkdir("src");
    QDir(dir.path()).mkdir("dst");
    Book source(dir.path() + "/src");
    Book target(dir.path() + "/dst");
    // A half-width blank, a full-width blank and no blank at all, so that each kind is seen to
    // stay as it is.
    const QStringList joints = {" 花子", "　次郎", "三郎", " 四郎", "五郎"};
    TAdrsDataRec r;
    r.CustomCode = "J-1";
    r.NameKanji = WideToHexText(QStringLiteral("山田 太郎"));
    r.JointPrint = true;
    for (int k = 0; k < 5; ++k)
        r.*AdrsJointFields[k] = WideToHexText(joints[k]);
    // The second record differs from the first only in its code and the missing blanks, so a later
    // update can change nothing but the blanks.
    TAdrsDataRec trimmed = r;
    trimmed.CustomCode = "J-2";
    for (int k = 0; k < 5; ++k)
        trimmed.*AdrsJointFields[k] = WideToHexText(TrimBlanks(joints[k]));
    ASSERT_NO_FATAL_FAILURE(Store(source, {r, trimmed}));
    TExportLayout layout;
    for (const int item : {2, 30, 31, 32, 33, 34})
        layout.Set(layout.Count(), item);
    TExportContext c;
    FakeListRows rows;
    rows.recNos = {1};
    TRecordRange range;
    range.DataSelect = dsAll;
    TAdrsTableRow cursor(source.table);
    QByteArray file;
    WriteRecords(layout, c, range, rows, cursor, [&](const AnsiString& line) { file += line + "\r\n"; }, {});
    EXPECT_TRUE(file.endsWith("\r\n" + A("J-1, 花子,　次郎,三郎, 四郎,五郎\r\n")))
        << ToWide(file).toStdString();

    TImportMapping mapping;
    // Import items 31 to 35 are the export items 30 to 34 written above. They stand in columns 1
    // to 5, because column 0 holds the customer code.
    for (int k = 0; k < 5; ++k)
        mapping.SetPart(31 + k, 1, k + 1, "j");
    TImportRunSettings settings;
    settings.skipFirst = true;
    settings.columnCount = 6;
    settings.options.noCompletion = true;
    const TImportLookups lookups = Lookups();
    TImportHistories histories({});
    // The lambda changes the shared settings on each call before it builds its run, so the calls
    // do not depend on the mode that an earlier one left behind.
    const auto import = [&](Book& book, bool update, const QByteArray& bytes) {
        QByteArray data = bytes;
        QBuffer buffer(&data);
        buffer.open(QIODevice::ReadOnly);
        settings.update = update;
        settings.matchByRecNo = false;
        TAdrsImportTable table(book.table);
        TImportErrorFile errors(dir.filePath("InError.txt"));
        TImportRun run(settings, mapping, lookups, table, errors, histories);
        return run.Run(buffer);
    };
    // Reads the five joint names of one record back as plain text. The record number has to exist
    // in the book.
    const auto storedJoints = [](Book& book, qint32 recNo) {
        TAdrsImportTable table(book.table);
        const std::optional<TAdrsDataRec> rec = table.ReadRecord(recNo);
        QStringList out;
        for (int k = 0; k < 5; ++k)
            out << HexTextToWide(((*rec).*AdrsJointFields[k]).text());
        return out;
    };
    EXPECT_EQ(import(target, false, file).doneCount, 1);
    EXPECT_EQ(storedJoints(target, 1), joints);
    // By customer code into the book it came from: the same names, nothing to update.
    TImportRunResult updated = import(source, true, file);
    EXPECT_EQ(updated.doneCount, 0);
    EXPECT_EQ(updated.refusedCount, 1); // the same content
    EXPECT_EQ(storedJoints(source, 1), joints);
    // A record that lost the blanks gets them back.
    file.replace("J-1", "J-2");
    updated = import(source, true, file);
    EXPECT_EQ(updated.doneCount, 1);
    EXPECT_EQ(storedJoints(source, 2), joints);
}

// A book that runs out of room during an import keeps what it held before, and the report says that nothing
// of the file was stored; the book still takes a smaller file afterwards.
TEST(ImportRoundTripTest, ABookThatRunsOutOfRoomStaysAsItWas)
{
    QTemporaryDir dir;
    // The page limit is set only while this book is created and opened, then put back to 0, so it
    // does not reach the tables of later tests.
    TableEngine::setMaxPageCount(400);
    Book book(dir.path());
    TableEngine::setMaxPageCount(0);
    TAdrsDataRec before;
    before.NameKanji = WideToHexText(QStringLiteral("前から"));
    ASSERT_NO_FATAL_FAILURE(Store(book, {before}));
    QByteArray file = "name,note\r\n";
    // 3000 lines with a note of 500 bytes each make about 1.5 MB, meant to be more than the
    // limited book can hold.
    for (int i = 1; i <= 3000; ++i)
        file += "N" + QByteArray::number(i) + "," + QByteArray(500, char('a' + i % 26)) + "\r\n";
    TImportMapping mapping;
    mapping.SetPart(24, 1, 0, "name");
    mapping.SetPart(63, 1, 1, "note");
    TImportRunSettings settings;
    settings.skipFirst = true;
    settings.columnCount = 2;
    settings.options.noCompletion = true;
    TImportLookups lookups = Lookups();
    TAdrsImportTable table(book.table);
    TImportErrorFile errors(dir.filePath("InError.txt"));
    TImportHistories histories({});
    // The text is taken by value, because QBuffer works on a byte array that has to live until the
    // run ends.
    const auto import = [&](QByteArray text) {
        QBuffer buffer(&text);
        buffer.open(QIODevice::ReadOnly);
        TImportRun run(settings, mapping, lookups, table, errors, histories);
        return run.Run(buffer);
    };
    const TImportRunResult result = import(file);
    book.table.refresh();
    EXPECT_EQ(book.table.recordCount(), 1);
    // Lines were read before the room ran out, so readCount is above 0. They are given up
    // together, which leaves doneCount at 0 and only the earlier record in the book.
    EXPECT_TRUE(result.runLost);
    EXPECT_EQ(result.doneCount, 0);
    EXPECT_GT(result.readCount, 0);
    EXPECT_TRUE(result.failure.contains(QStringLiteral("アドレス帳は取り込み前のままです")))
        << result.failure.toStdString();
    EXPECT_FALSE(errors.Written());

    // Cutting before "N11," leaves the header and the lines N1 to N10. These ten and the record
    // from before make the 11 counted below.
    const TImportRunResult small = import(file.left(file.indexOf("N11,")));
    EXPECT_TRUE(small.failure.isEmpty()) << small.failure.toStdString();
    EXPECT_EQ(small.doneCount, 10);
    book.table.refresh();
    EXPECT_EQ(book.table.recordCount(), 11);
}

} // namespace

namespace {

// One way of exporting. With enciphered the protected items join the layout and the file goes
// through the archive cipher; quote sets BindDblQuote.
struct ExportChoice
{
    bool enciphered;
    bool quote;
};

// The export uses these as its memo names and the automatic mapping gets the same list, so the
// protected memo columns find their items again.
const QStringList MemoNames = {"保護一", "保護二", "保護三", "保護四", "保護五",
                               "保護六", "保護七", "保護八", "保護九", "保護十"};
// Fields stored as cipher text, which the test compares after decrypting. ProtectNote is not among
// them: it is stored as plain text and has a rule of its own in the loop.
const QStringList ProtectedFields = {"MyNumber",       "JointMyNumber1", "JointMyNumber2", "JointMyNumber3",
                                     "JointMyNumber4", "JointMyNumber5", "ProtectMemo1",   "ProtectMemo2",
                                     "ProtectMemo3",   "ProtectMemo4",   "ProtectMemo5",   "ProtectMemo6",
                                     "ProtectMemo7",   "ProtectMemo8",   "ProtectMemo9",   "ProtectMemo10"};

// The text is turned into CP932 before it is enciphered, and the test decrypts with the same key,
// so both sides compare CP932 bytes.
AnsiString Cipher(const char* utf8)
{
    return EncryptFieldText(A(utf8), FieldCipherKey);
}

// Records that vary every field the export carries, with memos of leading blanks, tabs, empty lines and final
// line breaks, genre and block codes, 𠮷 in names and joint names, joint names that start with a blank, and
// every keyword.
QList<TAdrsDataRec> VariedBook()
{
    const QList<QByteArray> notes = {A(" 先頭に空白\r\n  二行目"),
                                     A("一行目\r\n二行目\r\n"),
                                     A("\r\n先頭が空行\r\n\r\n"),
                                     A("末尾に空白  "),
                                     A("タブ\tを含む"),
                                     QByteArray(),
                                     A("引用\"と,カンマ")};
    const QList<QByteArray> links = {"/home/a.pdf\r\n/home/b.txt\r\n", "/home/a.pdf\r\n/home/b.txt",
                                     A(" /home/空白.pdf"), QByteArray()};
    QList<TAdrsDataRec> book;
    // Fourteen records reach all eleven groups and use each of the seven notes twice. The index
    // also builds the time of AddDateTime: 3 * i is the second, so the last record gets 39, and an
    // index of 20 would give the invalid 60.
    for (int i = 0; i < 14; ++i) {
        TAdrsDataRec r = Full();
        r.Group = i % 11;
        r.CustomCode = "RT-" + QByteArray::number(i);
        r.TelDiv = i % 2 ? 3 : 0;
        r.KajoCode = "00" + QByteArray::number(1000 + i);
        r.CodeGenre = 7 + i;
        // Every third record has no category, with both codes 0; the others use the one pair the
        // lookups know.
        r.CodeMain = i % 3 ? 5 : 0;
        r.CodeSub = i % 3 ? 1 : 0;
        r.PrivCorp = i % 2;
        r.IgnoreName = i % 3 == 0;
        r.NameKanji = WideToHexText(i % 4 ? QStringLiteral("𠮷田 %1郎").arg(i) : QStringLiteral("山田 花"));
        r.Joint1 = WideToHexText(QStringLiteral("𠮷子"));
        r.Joint3 = WideToHexText(QStringLiteral("三郎"));
        r.JointHonor3 = A("ちゃん");
        // A half-width blank first places or joins a joint name in print.
        r.Joint2 = WideToHexText(i % 3 == 0   ? QStringLiteral(" 一郎")
                                 : i % 3 == 1 ? QStringLiteral("　一郎")
                                              : "一郎");
        r.Joint5 = WideToHexText(i % 2 ? QStringLiteral(" 五郎") : QString());
        r.JointOwner = i % 4;
        // The flags follow the owner, so the import finds the owner already marked. JointPrint1 is
        // also set for odd records, which gives record 3 a marked joint name beside its owner 3.
        r.JointPrint = r.JointOwner == 0;
        r.JointPrint1 = r.JointOwner == 1 || i % 2;
        r.JointPrint2 = r.JointOwner == 2;
        r.JointPrint3 = r.JointOwner == 3;
        r.PrintTarget = i % 3;
        r.MyNumber = Cipher("123456789018");
        r.JointMyNumber1 = Cipher("987654321098");
        r.ProtectMemo1 = Cipher(" 保護メモ一");
        r.ProtectMemo10 = Cipher("十番目");
        r.ProtectNote = A(" 保護\r\nフリーメモ\r\n");
        r.Keyword3 = A("三番目");
        r.Keyword4 = A("四") + QByteArray::number(i);
        r.Keyword5 = A("五");
        r.Keyword6 = A("六");
        r.Keyword7 = A("七");
        const QByteArray note = notes[i % notes.size()];
        // An empty note is stored as no value, not as a list with one empty piece, so the optional
        // being unset is covered too.
        r.Note = note.isEmpty() ? std::nullopt : std::optional(QList{note});
        const QByteArray link = links[i % links.size()];
        r.ExtLink = link.isEmpty() ? std::nullopt : std::optional(QList{link});
        r.SymbolMark = i % 2 ? A("★") : QByteArray();
        r.SymbolColor = 0x00102030 * i;
        r.AddDateTime = ToTDateTime(QDateTime(QDate(2020, 1 + i % 12, 1 + i), QTime(i, 2 * i, 3 * i)));
        book.append(r);
    }
    return book;
}

class ImportRoundTripChoiceTest : public ::testing::TestWithParam<ExportChoice>
{
};

// The program's own export, every choice of it, imported into an empty book: each field comes back, except
// what the format cannot carry, which changes exactly as the README says.
TEST_P(ImportRoundTripChoiceTest, EveryFieldTheLayoutCarriesComesBack)
{
    const ExportChoice choice = GetParam();
    QTemporaryDir dir;
    QDir(dir.path()).mkdir("src");
    QDir(dir.path()).mkdir("dst");
    Book source(dir.path() + "/src");
    Book target(dir.path() + "/dst");
    const QList<TAdrsDataRec> book = VariedBook();
    ASSERT_NO_FATAL_FAILURE(Store(source, book));
    // Stored as given: each note piece holds its own line breaks.
    source.table.first();
    ASSERT_EQ(source.table.fieldByName("Note").asAnsi(), book[0].Note->front());

    TExportContext c;
    c.Options.BindDblQuote = choice.quote;
    c.Hyphenate = [](const AnsiString& d) { return d.left(2) + '-' + d.mid(2, 4) + '-' + d.mid(6); };
    NameGroupsAndCategories(c);
    c.ProtectMemoNames = MemoNames;
    TExportLayout layout;
    for (int item = 0; item < ExportItemCount; ++item)
        if (choice.enciphered || !IsProtectedExportItem(item))
            layout.Set(layout.Count(), item);
    FakeListRows rows;
    for (int i = 1; i <= book.size(); ++i)
        rows.recNos.append(i);
    TRecordRange range;
    range.DataSelect = dsAll;
    TAdrsTableRow cursor(source.table);
    QByteArray file;
    WriteRecords(layout, c, range, rows, cursor, [&](const AnsiString& line) { file += line + "\r\n"; }, {});
    // Sealing and opening must give back the same bytes, as the import below reads the opened text
    // in place of the export's own.
    if (choice.enciphered) {
        // Through the self-restoring file's cipher and back, as the restorer gives the text.
        const std::vector<uint8_t> sealed =
            CryptSfx::Seal(std::vector<uint8_t>(file.begin(), file.end()), "Passw0rd1");
        CryptSfx::Archive archive;
        ASSERT_TRUE(CryptSfx::ParseArchive(sealed.data(), sealed.size(), 0, archive));
        std::vector<uint8_t> opened;
        ASSERT_TRUE(CryptSfx::Open(archive, "Passw0rd1", opened));
        file = QByteArray(reinterpret_cast<const char*>(opened.data()), qsizetype(opened.size()));
    }

    QBuffer buffer(&file);
    buffer.open(QIODevice::ReadOnly);
    TAdrsImportTable table(target.table);
    TImportErrorFile errors(dir.filePath("InError.txt"));
    TImportRunResult result;
    // The memo names are passed in the plain case too, where the header has no such columns and
    // they match nothing.
    ASSERT_NO_FATAL_FAILURE(ImportWithAutoMapping(buffer, table, errors, result, MemoNames));
    ASSERT_EQ(result.doneCount, book.size()) << result.failure.toStdString();
    EXPECT_FALSE(errors.Written());

    source.table.refresh();
    target.table.refresh();
    source.table.first();
    target.table.first();
    for (int row = 0; row < book.size(); ++row, source.table.next(), target.table.next()) {
        ASSERT_FALSE(source.table.eof() || target.table.eof());
        for (const FieldDef& f : AdrsTableDef().fields) {
            const AnsiString was = source.table.fieldByName(f.name).asAnsi();
            const AnsiString now = target.table.fieldByName(f.name).asAnsi();
            // The source value is the expectation, and each rule below changes it only where the
            // format loses something. A field without a rule has to come back unchanged.
            AnsiString expected = was;
            if (f.name == "RecNo" || f.name == "UpdDateTime")
                continue; // the new book's own number, and the time of the import
            if (ProtectedFields.contains(f.name)) {
                // Enciphered anew; the enciphered export carries the value, the plain one leaves it out.
                const AnsiString plain = DecryptFieldText(now, FieldCipherKey);
                EXPECT_EQ(plain, choice.enciphered ? DecryptFieldText(was, FieldCipherKey) : AnsiString())
                    << "row " << row << " field " << f.name.toStdString();
                continue;
            }
            if (f.name == "ProtectNote" && !choice.enciphered)
                expected.clear();
            // Not in the layout: coordinates and genre code become 0, the block code empty.
            if (f.name == "Latitude" || f.name == "Longitude" || f.name == "CodeGenre")
                expected = "0";
            if (f.name == "KajoCode")
                expected.clear();
            // 𠮷 has no Shift-JIS form: "?".
            if (f.name == "NameKanji" || (f.name.startsWith("Joint") && !f.name.contains("Honor")))
                expected = source.table.fieldByName(f.name).asAnsi().replace("@D842@DFB7", "@003F");
            // A tab in a memo is what the export writes for a line break.
            if (f.name == "Note")
                expected.replace("\t", "\r\n");
            EXPECT_EQ(ToWide(now).toStdString(), ToWide(expected).toStdString())
                << "row " << row << " field " << f.name.toStdString();
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Choices, ImportRoundTripChoiceTest,
                         ::testing::Values(ExportChoice{false, false}, ExportChoice{false, true},
                                           ExportChoice{true, false}, ExportChoice{true, true}),
                         [](const ::testing::TestParamInfo<ExportChoice>& info) {
                             // Test names have to be unique and made of letters and digits, so the
                             // two flags give names such as PlainQuoted. The first part is made a
                             // std::string because two character pointers cannot be added.
                             return std::string(info.param.enciphered ? "Enciphered" : "Plain") +
                                    (info.param.quote ? "Quoted" : "Unquoted");
                         });

} // namespace
