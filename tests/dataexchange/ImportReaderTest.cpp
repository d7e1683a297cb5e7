// Reading the import file: encoding, records as spreadsheets write them, bounds, completion of short lines
// and the item texts.
#include "dataexchange/ImportReader.h"

#include "core/AppSub.h"
#include "dataexchange/ImportConvert.h"
#include "support/FailingDevice.h"
#include "support/AnsiText.h"

#include <QBuffer>

#include <cstring>

#include <gtest/gtest.h>

namespace {

// Reads to the end and keeps refused records in the list, so callers check the problem of a record
// as well as the count. The bytes come by value because QBuffer works on the array it is pointed
// to, which has to be modifiable and outlive it.
QList<TImportRecord> Records(QByteArray bytes, TImportEncoding encoding = TImportEncoding::Cp932)
{
    QBuffer device(&bytes);
    device.open(QIODevice::ReadOnly);
    TImportRecordReader reader(device, encoding, true);
    QList<TImportRecord> records;
    TImportRecord record;
    while (reader.ReadRecord(record))
        records.append(record);
    return records;
}

// Keeps just the text of each record; blank lines are missing here, as the reader gives no record
// for them.
QList<AnsiString> ReadAll(QByteArray bytes)
{
    QList<AnsiString> lines;
    for (const TImportRecord& r : Records(std::move(bytes)))
        lines.append(r.text);
    return lines;
}

TImportEncoding Detect(QByteArray bytes)
{
    QBuffer device(&bytes);
    device.open(QIODevice::ReadOnly);
    const TImportEncoding e = DetectImportEncoding(device);
    // Detection has to put the device back at its start: callers hand the same device straight to
    // a TImportRecordReader, which would otherwise begin in the middle of the file.
    EXPECT_EQ(device.pos(), 0);
    return e;
}

} // namespace

TEST(ImportReaderTest, EveryLineEndEndsALine)
{
    // A CR alone ends a line just as CR LF and LF do, so four lines come from three different line
    // ends.
    EXPECT_EQ(ReadAll("a\r\nb\nc\rd"), QList<AnsiString>({"a", "b", "c", "d"}));
    EXPECT_EQ(ReadAll("a\r\n\r\nb"), QList<AnsiString>({"a", "b"}));
    EXPECT_EQ(ReadAll(""), QList<AnsiString>());
    // A CR LF split across the reader's chunks is one line end.
    QByteArray big(64 * 1024 - 1, 'x');
    // The CR is byte 65535, the last of the first 64 KiB, and the LF is byte 65536, the first of
    // the next.
    big += "\r\ny";
    const QList<AnsiString> lines = ReadAll(big);
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(lines[1], "y");
    QByteArray device = "1\r\n2\r\n3";
    QBuffer buffer(&device);
    buffer.open(QIODevice::ReadOnly);
    // The last argument leaves out the header line: three lines give a count of 2. The missing
    // line end after "3" makes no difference.
    EXPECT_EQ(CountImportLines(buffer, TImportEncoding::Cp932, true), 2);
}

TEST(ImportReaderTest, BlankLinesAreNoRecordsWhereverTheyStand)
{
    const QByteArray bom = "\xEF\xBB\xBF";
    const AnsiString blank = A("　");
    struct Case
    {
        const char* what;
        QByteArray file;
        QList<QList<AnsiString>> fields;
        QList<qint64> lines; // the file line each record starts on
        // Lines that gave no record, as BlankLines() counts them once the end of the file is
        // reached.
        qint64 blanks;
    };
    const Case cases[] = {
        {"spreadsheet: BOM, CR LF, an empty row inside and two at the end",
         bom + "a,b\r\n1,2\r\n\r\n3,4\r\n\r\n\r\n",
         {{"a", "b"}, {"1", "2"}, {"3", "4"}},
         {1, 2, 4},
         3},
        {"blank lines first, LF and CR", "\n\r\r\na,b\nc,d\r", {{"a", "b"}, {"c", "d"}}, {4, 5}, 3},
        {"separators, blanks, tabs and full-width blanks only",
         "a,b\r\n,\r\n , \t\r\n" + blank + "," + blank + "\r\n\"\",\"\"\r\nc,d",
         {{"a", "b"}, {"c", "d"}},
         {1, 6},
         4},
        {"an empty line inside a quoted cell belongs to the cell",
         "a,\"x\r\n\r\ny\"\r\n\r\nb,c",
         {{"a", "x\r\n\r\ny"}, {"b", "c"}},
         {1, 5},
         1},
        {"a quoted cell of a line break is no blank", "\"\r\n\",\r\n", {{"\r\n", ""}}, {1}, 0},
        {"blanks in a field with text are kept", "  ,x\r\n", {{"  ", "x"}}, {1}, 0},
        {"only blank lines", "\r\n,,\r\n\r\n", {}, {}, 3},
    };
    for (const Case& c : cases) {
        QByteArray bytes = c.file;
        QBuffer device(&bytes);
        device.open(QIODevice::ReadOnly);
        // The encoding is detected, not assumed, because the first case has a byte-order mark;
        // read as CP932 its bytes would end up in the first field.
        const TImportEncoding encoding = DetectImportEncoding(device);
        TImportRecordReader reader(device, encoding);
        QList<QList<AnsiString>> fields;
        QList<qint64> lines;
        TImportRecord record;
        while (reader.ReadRecord(record)) {
            fields.append(record.fields);
            lines.append(record.line);
        }
        EXPECT_EQ(fields, c.fields) << c.what;
        EXPECT_EQ(lines, c.lines) << c.what;
        EXPECT_EQ(reader.BlankLines(), c.blanks) << c.what;
        // The reader has used up the device, so it is rewound before the count. With false the
        // header is counted as well, and the result has to agree with the number of records read.
        device.seek(0);
        EXPECT_EQ(CountImportLines(device, encoding, false), c.fields.size()) << c.what;
    }
    // A blank first line leaves the header to the first line that has one.
    EXPECT_EQ(ImportPreviewFields("\r\n,\r\nname,tel\r\n"), QList<AnsiString>({"name", "tel"}));
}

TEST(ImportReaderTest, QuotedFieldsHoldSeparatorsQuotesAndLineBreaks)
{
    struct Case
    {
        QByteArray file;
        QList<QList<AnsiString>> fields; // per record
        QList<qint64> lines;             // the file line each record starts on
    };
    // A line that breaks the quoting rule in one field is read the older way in all its fields. In
    // "q"r,"","""" the r after a closing quote decides this, so the last field loses its outer
    // quotes and keeps two, where the usual reading would give one. The field before 港 starts with
    // a blank, so its quotes stay, yet the comma between them does not separate. The second byte
    // of 表 and ソ is that of a backslash and must not act as an escape.
    const Case cases[] = {
        {"a,\"b,c\",d\r\n", {{"a", "b,c", "d"}}, {1}},
        {"\"say \"\"hi\"\"\",\"\"\"\"\"\",\"\"", {{"say \"hi\"", "\"\"", ""}}, {1}},
        {"\"two\r\nlines\",x\r\nnext,y\r\n", {{"two\r\nlines", "x"}, {"next", "y"}}, {1, 3}},
        {"\"lf\nonly\ncr\rend\"\nz", {{"lf\nonly\ncr\rend"}, {"z"}}, {1, 5}},
        // A quote inside an unquoted field stays as it is.
        {"ab\"c,d", {{"ab\"c", "d"}}, {1}},
        // Lines that are no RFC 4180 are the older export's: enclosing quotes go, inner ones stay as written.
        {"\"say \"hi\"\",x\r\n\"a\"\"b\",c", {{"say \"hi\"", "x"}, {"a\"b", "c"}}, {1, 2}},
        {"\"q\"r,\"\",\"\"\"\"", {{"\"q\"r", "", "\"\""}}, {1}},
        {A("北斗, \"東京, 港\",x"), {{A("北斗"), A(" \"東京, 港\""), "x"}}, {1}},
        // A line read the older way ends at its own line end; the next is read as usual.
        {"\"a\"b,\"c\r\nd\"\r\n", {{"\"a\"b", "\"c"}, {"d\""}}, {1, 2}},
        {A("\"表,ソ\",ソ\r\n"), {{A("表,ソ"), A("ソ")}}, {1}},
    };
    for (const Case& c : cases) {
        const QList<TImportRecord> records = Records(c.file);
        // Has to stop the test on a mismatch, since the loop indexes the expected lists by the
        // record number.
        ASSERT_EQ(records.size(), c.fields.size()) << c.file.toStdString();
        for (int i = 0; i < records.size(); ++i) {
            EXPECT_EQ(records[i].problem, TImportRecord::Fine);
            EXPECT_EQ(records[i].fields, c.fields[i]) << c.file.toStdString();
            EXPECT_EQ(records[i].line, c.lines[i]) << c.file.toStdString();
            // Holds while the record is below the bound on columns; beyond it Columns() counts on
            // while the field list stops growing.
            EXPECT_EQ(records[i].Columns(), c.fields[i].size());
        }
    }
    // The preview keeps the enclosing quotes and the doubled ones.
    EXPECT_EQ(Records("a,\"b,\"\"c\",d")[0].rawFields, QList<AnsiString>({"a", "\"b,\"\"c\"", "d"}));
}

TEST(ImportReaderTest, OpenQuoteAndOverlongRecordsAreRefusedAlone)
{
    // A quote left open refuses its own line; the lines after it read as usual.
    const QList<TImportRecord> open = Records("h1,h2\r\nok,1\r\n\"open,2\r\nmore,3\r\n");
    ASSERT_EQ(open.size(), 4);
    EXPECT_EQ(open[1].fields, QList<AnsiString>({"ok", "1"}));
    EXPECT_EQ(open[2].problem, TImportRecord::OpenQuote);
    EXPECT_EQ(open[2].line, 3);
    EXPECT_EQ(open[2].text, "\"open,2");
    EXPECT_EQ(open[3].fields, QList<AnsiString>({"more", "3"}));
    EXPECT_EQ(open[3].line, 4);

    // Longer than the bound, with or without quotes: cut, refused, and the next line reads normally.
    const QByteArray ys(ImportRecordMaxBytes + 10, 'y');
    struct Case
    {
        QByteArray file;
        QList<TImportRecord::Problem> problems;
    };
    for (const Case& c : {Case{"x" + ys, {TImportRecord::TooLong}}, Case{"\"" + ys, {TImportRecord::TooLong}},
                          Case{"\"\r\n" + ys, {TImportRecord::OpenQuote, TImportRecord::TooLong}}}) {
        const QList<TImportRecord> records = Records(c.file + "\r\nafter,1");
        ASSERT_EQ(records.size(), c.problems.size() + 1) << c.file.left(3).toStdString();
        for (int i = 0; i < c.problems.size(); ++i) {
            EXPECT_EQ(records[i].problem, c.problems[i]);
            EXPECT_LE(records[i].text.size(), ImportRecordMaxBytes);
            // A refused record keeps its text so that it can be quoted, but has no fields that
            // could be imported by mistake.
            EXPECT_TRUE(records[i].fields.isEmpty());
        }
        EXPECT_EQ(records.last().fields, QList<AnsiString>({"after", "1"}));
        EXPECT_EQ(records.last().line, c.problems.size() + 1);
    }

    // An overlong line is cut at a character boundary, in CP932 and in UTF-8.
    const QList<TImportRecord> sjis = Records("x" + A("あ").repeated(600000));
    ASSERT_EQ(sjis.size(), 1);
    EXPECT_EQ(sjis[0].text.size(), ImportRecordMaxBytes - 1);
    EXPECT_TRUE(sjis[0].text.endsWith(A("あ")));
    // For UTF-8 the bound counts the bytes of the file, not those of the CP932 text. After the 2
    // bytes of xy each あ takes 3, so (bound - 2) / 3 of them fit, rounded down, though each is
    // just 2 bytes long in the result.
    const QList<TImportRecord> utf8 =
        Records("xy" + QString(400000, QChar(0x3042)).toUtf8(), TImportEncoding::Utf8);
    ASSERT_EQ(utf8.size(), 1);
    EXPECT_EQ(utf8[0].text, "xy" + A("あ").repeated((ImportRecordMaxBytes - 2) / 3));

    // A million columns keep the bound's worth of fields; all separators are counted.
    const QList<TImportRecord> wide = Records("x" + QByteArray(1000000, ','));
    ASSERT_EQ(wide.size(), 1);
    // A million commas separate 1000001 columns. The field list ends one past ImportMaxColumns, so
    // fields.size() cannot stand in for Columns() on such a line.
    EXPECT_EQ(wide[0].Columns(), 1000001);
    EXPECT_EQ(wide[0].fields.size(), ImportMaxColumns + 1);
}

TEST(ImportReaderTest, EncodingIsShiftJisUnlessTheFileIsSurelyUtf8)
{
    // 𠮷 lies outside the Basic Multilingual Plane and is not in CP932: it takes 4 bytes here, a
    // surrogate pair in a QString and a "?" once converted to ANSI.
    const QByteArray utf8 = QStringLiteral("名前,住所\r\n𠮷田,東京都千代田区\r\n").toUtf8();
    struct Case
    {
        QByteArray file;
        TImportEncoding encoding;
    };
    // Without a mark the whole file has to be valid UTF-8: two bytes of a character broken off at
    // the very end are enough to make it CP932. Plain ASCII and an empty file tell nothing either
    // way and go to CP932. A byte-order mark decides by itself, even with no text behind it.
    const Case cases[] = {
        {A("名前,住所\r\n吉田,東京都\r\n"), TImportEncoding::Cp932},
        {"\xEF\xBB\xBF" + utf8, TImportEncoding::Utf8Bom},
        {"\xEF\xBB\xBF", TImportEncoding::Utf8Bom},
        {utf8, TImportEncoding::Utf8},
        {"plain,ascii\r\n", TImportEncoding::Cp932},
        {"", TImportEncoding::Cp932},
        // UTF-8 that breaks off, and a byte UTF-8 never has.
        {utf8 + "\xE3\x81", TImportEncoding::Cp932},
        {utf8 + "\xFF", TImportEncoding::Cp932},
        // Valid UTF-8 over chunk boundaries.
        {utf8.repeated(5000), TImportEncoding::Utf8},
        // Short UTF-8 that is also valid CP932 is UTF-8: genuine CP932 text is seldom valid UTF-8.
        {QString(40000, QChar(0x3042)).toUtf8(), TImportEncoding::Utf8},
        {QStringLiteral("田中,東京都").toUtf8(), TImportEncoding::Utf8},
        {QStringLiteral("氏名,住所\r\n田中,東京都\r\n").toUtf8(), TImportEncoding::Utf8},
        // UTF-16 by its byte-order mark only.
        {QByteArray("\xFF\xFE"
                    "a\0,\0b\0",
                    8),
         TImportEncoding::Utf16Le},
        {QByteArray("\xFE\xFF\0a\0,\0b", 8), TImportEncoding::Utf16Be},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Detect(c.file), c.encoding) << c.file.left(40).toHex().toStdString();
    EXPECT_EQ(ImportEncodingName(TImportEncoding::Utf8Bom), QStringLiteral("UTF-8（BOM付き）"));

    // No text: NUL bytes outside UTF-16 (UTF-16 without its mark too), or much that decodes to nothing.
    struct Refusal
    {
        QByteArray file;
        TImportFileCheck::Problem problem;
    };
    const auto check = [](QByteArray bytes) {
        QBuffer device(&bytes);
        device.open(QIODevice::ReadOnly);
        return CheckImportFile(device);
    };
    // 24 bytes of text taken 20 times make 480, so the single bad byte added below is a small
    // share and is tolerated. A single NUL is not, however long the text around it.
    const QByteArray sjisText = A("名前,住所\r\n吉田,東京都\r\n").repeated(20);
    // Control characters weigh against a file as well: 3 in every 11 are too many. In UTF-16 a
    // zero byte is ordinary, so NUL characters there come out as Undecodable and not as NulBytes.
    // The last case is the letter a followed by half a surrogate pair.
    for (const Refusal& r :
         {Refusal{sjisText, TImportFileCheck::Fine},
          Refusal{sjisText + "\x80", TImportFileCheck::Fine}, // one bad byte in many
          Refusal{QByteArray("a\0,\0b\0", 6), TImportFileCheck::NulBytes},
          Refusal{sjisText + QByteArray(1, '\0'), TImportFileCheck::NulBytes},
          Refusal{QByteArray("\x81\x7F").repeated(20), TImportFileCheck::Undecodable},
          Refusal{QByteArray("\x01\x02\x03"
                             "abcdefgh")
                      .repeated(10),
                  TImportFileCheck::Undecodable},
          Refusal{"\xEF\xBB\xBF" + QByteArray("\xC0\xAF").repeated(10), TImportFileCheck::Undecodable},
          Refusal{QByteArray("\xFF\xFE\0\0\0\0", 6), TImportFileCheck::Undecodable},
          Refusal{QByteArray("\xFF\xFE"
                             "a\0\x00\xD8",
                             6),
                  TImportFileCheck::Undecodable}}) {
        const TImportFileCheck c = check(r.file);
        EXPECT_EQ(c.problem, r.problem) << r.file.left(20).toHex().toStdString();
    }

    // A UTF-8 file's fields in CP932, the wide form kept, and the mark left out.
    const QList<TImportRecord> records = Records("\xEF\xBB\xBF" + utf8, TImportEncoding::Utf8Bom);
    ASSERT_EQ(records.size(), 2);
    EXPECT_EQ(records[0].fields, QList<AnsiString>({A("名前"), A("住所")}));
    // The surrogate pair becomes one "?", not two. Reading on from the ANSI text would lose the
    // name, which is why the wide fields stand beside it.
    EXPECT_EQ(records[1].fields, QList<AnsiString>({A("?田"), A("東京都千代田区")}));
    EXPECT_EQ(records[1].wideFields, QStringList({QStringLiteral("𠮷田"), QStringLiteral("東京都千代田区")}));
    // Told per field: the first lost a character in CP932, the second came through whole.
    EXPECT_EQ(records[1].lostFields, QList<bool>({true, false}));
    EXPECT_EQ(records[1].text, A("?田,東京都千代田区"));
}

TEST(ImportReaderTest, Utf16ReadsAsTheSameTextInUtf8)
{
    // Long enough that chunks end inside characters and surrogate pairs.
    QString text;
    for (int i = 0; i < 4000; ++i)
        text += QStringLiteral("\"𠮷田%1\",\"東京都, 千代田区\"\r\n").arg(i);
    QByteArray le("\xFF\xFE"), be("\xFE\xFF");
    // Writes each UTF-16 code unit by hand, low byte first for one file and high byte first for
    // the other, whatever the byte order of the machine. 𠮷 is two units, D842 and DFB7, so the
    // little-endian bytes are 42 D8 B7 DF.
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        le += char(u & 0xFF);
        le += char(u >> 8);
        be += char(u >> 8);
        be += char(u & 0xFF);
    }
    const QList<TImportRecord> utf8 = Records(text.toUtf8(), TImportEncoding::Utf8);
    ASSERT_EQ(utf8.size(), 4000);
    // The UTF-8 reading serves as the yardstick below, so its last record is checked against
    // literal texts first; otherwise the same mistake in all three encodings would pass.
    EXPECT_EQ(utf8[3999].wideFields,
              QStringList({QStringLiteral("𠮷田3999"), QStringLiteral("東京都, 千代田区")}));
    for (const auto& [bytes, encoding] :
         {std::pair{le, TImportEncoding::Utf16Le}, std::pair{be, TImportEncoding::Utf16Be}}) {
        const QList<TImportRecord> records = Records(bytes, encoding);
        ASSERT_EQ(records.size(), utf8.size());
        for (int i = 0; i < records.size(); ++i) {
            EXPECT_EQ(records[i].wideFields, utf8[i].wideFields) << i;
            // The ANSI text has to agree as well, with the "?" in the same places.
            EXPECT_EQ(records[i].text, utf8[i].text) << i;
        }
    }
}

TEST(ImportReaderTest, ReadFailureIsAnError)
{
    FailingDevice device("a\r\nb");
    TImportRecordReader reader(device, TImportEncoding::Cp932);
    TImportRecord record;
    // A failed read must not look like the end of the file. If ReadRecord returned false here, the
    // loop would end quietly and a half-read file would pass for a complete one.
    EXPECT_THROW(
        {
            while (reader.ReadRecord(record)) {
            }
        },
        EImportReadError);
    // Detection reads the device by itself, so it has to report the failure too; a fresh device is
    // needed, as the first one has been read.
    FailingDevice again("a\r\nb");
    EXPECT_THROW(DetectImportEncoding(again), EImportReadError);
}

TEST(ImportReaderTest, SeparatorsOutsideQuotesAndDoubleByteCharacters)
{
    struct Case
    {
        AnsiString line;
        int count;
    };
    // Commas behind an open quote do not count, which gives 0 for "open,a,b although the line is
    // refused and not split. The byte 0x82 announces a two-byte character, but a comma cannot
    // complete one, so the comma in \x82, still separates.
    for (const Case& c : {Case{"", 0}, Case{"a,\"b,c\",d", 2}, Case{"\"open,a,b", 0}, Case{A("表,ソ,x"), 2},
                          // A comma is never a trail byte: after a lone lead byte it still separates.
                          Case{"\x82,", 1}, Case{"a,\x82", 1}, Case{"x" + QByteArray(3000, ','), 3000}}) {
        const QList<TImportRecord> records = Records(c.line);
        // The empty text gives no record at all, so there is nothing to index and the count is
        // taken as 0.
        EXPECT_EQ(records.isEmpty() ? 0 : records[0].separators, c.count) << c.line.toStdString();
    }
    EXPECT_EQ(ImportPreviewFields("a,\"b,c\",d"), QList<AnsiString>({"a", "\"b,c\"", "d"}));
    // The preview differs from the reader here: an empty text still gives one empty field, where
    // reading the file gives no record.
    EXPECT_EQ(ImportPreviewFields(""), QList<AnsiString>({""}));
}

TEST(ImportReaderTest, DataLinesAreCompletedSplitAndJoined)
{
    TImportMapping m;
    // Item 24 is put together from three parts in this order: column 1, the constant and column 0.
    // The parts are joined without anything between them.
    m.SetPart(24, 1, 1, "b");
    m.AddConstant(24, QStringLiteral("様"));
    m.AddColumn(24, 0, "a");
    m.SetPart(3, 1, 2, "c");
    TImportLine line;

    // Three columns are expected and column 0 holds the match key. Column 1 is b,c without its
    // quotes, then comes 様, then column 0, which gives b,c様a.
    PrepareImportLine("a,\"b,c\",d", 3, 0, m, line);
    EXPECT_EQ(line.errorCode, 0);
    EXPECT_EQ(line.Item(24), A("b,c様a"));
    EXPECT_EQ(line.Item(3), "d");
    EXPECT_EQ(line.matchKey, "a");

    // One column where three are expected: two separators are added, and the missing cells are
    // empty. The match key is now column 2, one of the added ones, so it is empty too.
    PrepareImportLine("x", 3, 2, m, line);
    EXPECT_EQ(line.line, "x,,");
    EXPECT_EQ(line.Item(24), A("様x"));
    EXPECT_EQ(line.matchKey, "");

    // Column 0 is an empty pair of quotes and adds nothing behind the constant; the doubled quote
    // in column 1 becomes one.
    PrepareImportLine("\"\",\"q\"\"q\",", 3, 0, m, line);
    EXPECT_EQ(line.Item(24), A("q\"q様"));

    // A line too long is refused, unlike a short one, which is completed.
    PrepareImportLine("1,2,3,4", 3, 0, m, line);
    EXPECT_EQ(line.errorCode, ImportColumnCountError);
    EXPECT_EQ(line.line, "1,2,3,4");
    // The same TImportLine serves for all calls, so a refused line has to clear the texts of the
    // one before; otherwise those would be imported under this line.
    EXPECT_EQ(line.Item(24), "");

    PrepareImportLine("\"a,b", 3, 0, m, line);
    EXPECT_EQ(line.errorCode, ImportOpenQuoteError);
    EXPECT_EQ(line.line, "\"a,b");
}

TEST(ImportReaderTest, Utf8ItemsKeepTheirWideTextAndReportLosses)
{
    TImportMapping m;
    m.SetPart(24, 1, 0, "a");
    m.AddConstant(24, QStringLiteral("様"));
    m.SetPart(19, 1, 1, "b");
    QByteArray file = QStringLiteral("𠮷田,髙橋\r\n𠮷田,東京\r\n").toUtf8();
    QBuffer device(&file);
    device.open(QIODevice::ReadOnly);
    TImportRecordReader reader(device, TImportEncoding::Utf8);
    TImportRecord record;
    TImportLine line;
    ASSERT_TRUE(reader.ReadRecord(record));
    PrepareImportLine(record, 2, 0, m, line);
    ASSERT_EQ(line.wideTexts.size(), std::size_t(ImportItemCount));
    // The wide texts are indexed from 0 and the items from 1, so item 24 is at 23.
    EXPECT_EQ(line.wideTexts[23], QStringLiteral("𠮷田様"));
    EXPECT_EQ(line.Item(24), A("?田様"));
    EXPECT_EQ(line.Item(19), A("髙橋")); // in CP932's IBM extensions
    // Item 24 shows a "?" in its ANSI text and still is no loss, because this name is stored from
    // the wide text.
    EXPECT_TRUE(line.lostItems.isEmpty());
    // Only a mapped item outside the Unicode names counts as a loss.
    m.SetPart(19, 1, 0, "a");
    PrepareImportLine(record, 2, 0, m, line);
    EXPECT_EQ(line.lostItems, QList<int>({19}));
    EXPECT_EQ(line.Item(19), A("?田"));
    // Name fields are stored from the wide text.
    TImportLookups lookups;
    // A fixed day and time keep the record built below independent of the clock.
    lookups.today = QDate(2024, 1, 1);
    lookups.now = QDateTime(lookups.today, QTime(12, 0));
    const TAdrsDataRec rec = BuildAppendRecord(line.itemTexts, {}, lookups, line.wideTexts);
    // The field holds hex text, so it is turned back before the comparison; the character outside
    // CP932 has survived.
    EXPECT_EQ(HexTextToWide(rec.NameKanji.text()), QStringLiteral("𠮷田様"));
    ASSERT_TRUE(reader.ReadRecord(record));
    TAdrsDataRec stored = rec;
    PrepareImportLine(record, 2, 0, m, line);
    // Both mapped items now come from column 0, which is the same in the two lines, so nothing
    // changes and the result is false. The other text in column 1 is not mapped. Item 24 has to be
    // compared by its wide text to come out equal to what is stored.
    EXPECT_FALSE(ApplyUpdateFields(line.itemTexts, m, lookups, stored, line.wideTexts));
}

TEST(ImportReaderTest, TheEndOfFileMarkEndsTheFileInEveryEncoding)
{
    // Copies the code units as they lie in memory, which matches the FF FE mark on a little-endian
    // machine. The length is in bytes, two per unit.
    const auto utf16 = [](const QString& text) {
        QByteArray bytes("\xFF\xFE");
        bytes.append(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
        return bytes;
    };
    // 业 (U+4E1A) holds the mark's byte in UTF-16: only the decoded mark counts there.
    const QString text = QStringLiteral("名,住所\r\n业田,東京都\r\n");
    struct Case
    {
        const char* what;
        QByteArray file;
        TImportEncoding encoding;
    };
    // A mark ends the file when nothing but marks, blanks and line ends follow it. To know that,
    // the reader has to look ahead to the end, and the 100000 line ends make this look take more
    // than one read.
    const Case cases[] = {
        {"CP932, mark on a line of its own", A("名,住所\r\n田中,東京都\r\n") + "\x1A",
         TImportEncoding::Cp932},
        {"CP932, marks and line ends after it", A("名,住所\r\n田中,東京都\r\n") + "\x1A\x1A\r\n\x1A\n",
         TImportEncoding::Cp932},
        {"CP932, more line ends after it than one read takes",
         A("名,住所\r\n田中,東京都\x1A") + QByteArray(100000, '\n') + "\x1A", TImportEncoding::Cp932},
        {"CP932, mark without a final line end", A("名,住所\r\n田中,東京都") + "\x1A",
         TImportEncoding::Cp932},
        {"UTF-8", text.toUtf8() + "\x1A", TImportEncoding::Utf8},
        {"UTF-8 with a byte-order mark", "\xEF\xBB\xBF" + text.toUtf8() + "\x1A\r\n",
         TImportEncoding::Utf8Bom},
        {"UTF-16", utf16(text + QChar(0x1A)), TImportEncoding::Utf16Le},
    };
    for (const Case& c : cases) {
        QByteArray bytes = c.file;
        QBuffer device(&bytes);
        device.open(QIODevice::ReadOnly);
        const TImportFileCheck check = CheckImportFile(device);
        EXPECT_EQ(check.encoding, c.encoding) << c.what;
        // The mark is a control character, but it must not count towards the share that makes a
        // file no text.
        EXPECT_EQ(check.problem, TImportFileCheck::Fine) << c.what;
        const QList<TImportRecord> records = Records(c.file, c.encoding);
        // The mark gives no third record, neither on a line of its own nor at the end of the last
        // line.
        ASSERT_EQ(records.size(), 2) << c.what;
        EXPECT_EQ(records[1].fields.size(), 2) << c.what;
        EXPECT_FALSE(records[1].text.contains('\x1A')) << c.what;
        device.seek(0);
        // Two records less the header; the count has to treat the mark as the reader does.
        EXPECT_EQ(CountImportLines(device, c.encoding, true), 1) << c.what;
    }
}

// A device that can only be read forward, as a pipe is.
class ForwardOnlyDevice : public QIODevice
{
public:
    explicit ForwardOnlyDevice(const QByteArray& bytes) : m_bytes(bytes) {}
    // QIODevice refuses to seek on a sequential device, so a reader that looks ahead has to keep
    // what it has read and cannot go back for it.
    bool isSequential() const override { return true; }

protected:
    qint64 readData(char* data, qint64 max) override
    {
        // Gives what is left when less than max remains, and 0 once all bytes are handed out.
        const qint64 n = std::min<qint64>(max, m_bytes.size() - m_at);
        std::memcpy(data, m_bytes.constData() + m_at, std::size_t(n));
        m_at += n;
        return n;
    }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    QByteArray m_bytes;
    qint64 m_at = 0;
};

TEST(ImportReaderTest, AMarkInsideTheFileRefusesItsLineAndTheRestIsRead)
{
    const auto utf16 = [](const QString& text) {
        QByteArray bytes("\xFF\xFE");
        bytes.append(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
        return bytes;
    };
    const QString text = QStringLiteral("名,メモ\r\n田中,メ\x1Aモ\r\n佐藤,x\r\n\r\n鈴木,y\r\n");
    // Text far behind the mark: the look past it goes beyond one read of the device.
    const QByteArray farText =
        A("名,メモ\r\n田中,メ\x1A") + QByteArray(100000, '\n') + "\x1A\r\n" + A("佐藤,x");
    struct Case
    {
        const char* what;
        QByteArray file;
        TImportEncoding encoding;
        qint64 lastLine;
    };
    const Case cases[] = {
        {"CP932", ToAnsi(text), TImportEncoding::Cp932, 5},
        {"UTF-8", text.toUtf8(), TImportEncoding::Utf8, 5},
        {"UTF-16", utf16(text), TImportEncoding::Utf16Le, 5},
        {"CP932, text far behind", farText, TImportEncoding::Cp932, 100003},
        {"UTF-16, text far behind", utf16(ToWide(farText)), TImportEncoding::Utf16Le, 100003},
    };
    for (const bool forwardOnly : {false, true}) {
        for (const Case& c : cases) {
            const std::string what = std::string(c.what) + (forwardOnly ? ", forward only" : "");
            QByteArray bytes = c.file;
            ForwardOnlyDevice forward(bytes);
            QBuffer seekable(&bytes);
            // The two devices have different classes, so one side is cast to the base class; the
            // conditional then gives a reference to the device itself.
            QIODevice& device = forwardOnly ? static_cast<QIODevice&>(forward) : seekable;
            device.open(QIODevice::ReadOnly);
            TImportRecordReader reader(device, c.encoding);
            QList<TImportRecord> records;
            TImportRecord record;
            while (reader.ReadRecord(record))
                records.append(record);
            // The far text gives three records, as its blank lines and the line with just a mark
            // give none; the short one gives four.
            ASSERT_GE(records.size(), 3) << what;
            EXPECT_EQ(records[1].problem, TImportRecord::EndMark) << what;
            EXPECT_EQ(records[1].line, 2) << what;
            // The refused text keeps its mark. In the short file モ follows it on the same line, in
            // the far one the line ends with it.
            EXPECT_EQ(records[1].text, A("田中,メ\x1A") + (c.lastLine == 5 ? A("モ") : "")) << what;
            EXPECT_EQ(records.last().problem, TImportRecord::Fine) << what;
            EXPECT_EQ(records.last().line, c.lastLine) << what;
            // value() gives an empty text for a missing field, so a line with too few fields fails
            // the comparison instead of stopping the program.
            EXPECT_EQ(records.last().fields.value(1), c.lastLine == 5 ? "y" : "x") << what;
            // The count needs a second pass from the start, which a forward-only device cannot
            // give.
            if (forwardOnly)
                continue;
            device.seek(0);
            EXPECT_EQ(CountImportLines(device, c.encoding, false), records.size()) << what;
            // A refused line is a line read: the run names it.
            TImportLine line;
            // The empty mapping is enough here: the problem of the record decides the error code,
            // whatever the items are.
            PrepareImportLine(records[1], 2, 0, {}, line);
            EXPECT_EQ(line.errorCode, ImportEndMarkError) << what;
            EXPECT_EQ(line.fileLine, 2) << what;
        }
    }
    EXPECT_EQ(Records(ToAnsi(text)).size(), 4);

    // The look at a whole file goes past the mark: binary after it is no text.
    QByteArray binary = "a,b\r\n\x1A" + QByteArray(50000, '\0');
    QBuffer device(&binary);
    device.open(QIODevice::ReadOnly);
    const TImportFileCheck check = CheckImportFile(device);
    EXPECT_EQ(check.problem, TImportFileCheck::NulBytes);
    // Five characters for a,b with its line end, one for the mark and 50000 zero bytes.
    EXPECT_EQ(check.characters, 50006);
}

TEST(ImportReaderTest, AMarkInAQuotedFieldOfSeveralLinesRefusesTheWholeRecordAndNoLineOfIt)
{
    const auto encode = [](const QString& text, TImportEncoding encoding) -> QByteArray {
        QByteArray bytes;
        switch (encoding) {
        case TImportEncoding::Cp932:
            return ToAnsi(text);
        case TImportEncoding::Utf8:
            return text.toUtf8();
        case TImportEncoding::Utf8Bom:
            return "\xEF\xBB\xBF" + text.toUtf8();
        case TImportEncoding::Utf16Le:
        case TImportEncoding::Utf16Be:
            bytes = encoding == TImportEncoding::Utf16Le ? "\xFF\xFE" : "\xFE\xFF";
            // The text goes out unit by unit behind the mark set above, so both byte orders come
            // from the same loop.
            for (const QChar ch : text) {
                const char16_t u = ch.unicode();
                const char hi = char(u >> 8), lo = char(u & 0xFF);
                if (encoding == TImportEncoding::Utf16Le)
                    bytes.append(lo).append(hi);
                else
                    bytes.append(hi).append(lo);
            }
            return bytes;
        }
        return bytes;
    };
    // A memo of three lines whose next lines look like records of their own.
    const QString header = QStringLiteral("コード,名前,メモ\r\n");
    const QString after = QStringLiteral("U02,乙,x\r\n");
    const auto memo = [](const QString& first, const QString& second, const QString& third) {
        return QStringLiteral("U01,甲,\"") + first + QStringLiteral("\r\n") + second +
               QStringLiteral("\r\n") + third + QStringLiteral("\"");
    };
    // The third line has three columns like the header. If a mark made the reader fall back to
    // single lines, it would pass as a record of customer U06 and could overwrite another entry.
    const QString one = QStringLiteral("1行目"), two = QStringLiteral("2行目：駐車場あり"),
                  three = QStringLiteral("U06,上書き,0120000000");
    const QString mark(QChar(0x1A));
    struct Case
    {
        const char* what;
        QString record; // the second record, without its line end
        qint64 blanks;  // lines of marks and blanks before the last record
        bool refused;   // the second record is refused whole
    };
    // A mark anywhere inside the quotes refuses the record as a whole, in contrast to an open
    // quote, which refuses its first line and lets the next ones be read. A line of marks and
    // blanks behind the closed record leaves it alone and counts as one blank line.
    const Case cases[] = {
        {"mark in the first line", memo(one + mark, two, three), 0, true},
        {"mark in the middle line", memo(one, mark + two, three), 0, true},
        {"mark in the last line", memo(one, two, three + mark), 0, true},
        {"marks in every line", memo(mark + one, two + mark, mark), 0, true},
        {"a line of the mark alone", memo(one, two, three) + QStringLiteral("\r\n") + mark, 1, false},
        {"a line of marks and blanks",
         memo(one, two, three) + QStringLiteral("\r\n") + mark + QStringLiteral(" \t") + mark +
             QStringLiteral("　,"),
         1, false},
    };
    const TImportEncoding encodings[] = {TImportEncoding::Cp932, TImportEncoding::Utf8,
                                         TImportEncoding::Utf8Bom, TImportEncoding::Utf16Le,
                                         TImportEncoding::Utf16Be};
    for (const Case& c : cases) {
        for (const TImportEncoding encoding : encodings) {
            const std::string what = std::string(c.what) + ", " + ImportEncodingName(encoding).toStdString();
            QByteArray bytes = encode(header + c.record + QStringLiteral("\r\n") + after, encoding);
            QBuffer device(&bytes);
            device.open(QIODevice::ReadOnly);
            // The same text has to be recognised in each encoding with the marks in it, and the
            // device has to be back at its start for the reader below.
            ASSERT_EQ(CheckImportFile(device).encoding, encoding) << what;
            TImportRecordReader reader(device, encoding);
            QList<TImportRecord> records;
            TImportRecord record;
            while (reader.ReadRecord(record))
                records.append(record);
            // Header, memo and last line in all cases; a memo broken into its lines would give
            // more.
            ASSERT_EQ(records.size(), 3) << what;
            const TImportRecord& memoRecord = records[1];
            EXPECT_EQ(memoRecord.line, 2) << what;
            EXPECT_EQ(memoRecord.problem, c.refused ? TImportRecord::EndMark : TImportRecord::Fine) << what;
            if (c.refused) {
                // Quoted whole, as the file has it.
                EXPECT_EQ(memoRecord.text, ToAnsi(c.record)) << what;
                if (encoding != TImportEncoding::Cp932)
                    EXPECT_EQ(memoRecord.wideText, c.record) << what;
                TImportLine line;
                PrepareImportLine(memoRecord, 3, 0, {}, line);
                EXPECT_EQ(line.errorCode, ImportEndMarkError) << what;
                EXPECT_EQ(line.fileLine, 2) << what;
            } else {
                // The mark on the following line leaves the memo as it was, with both of its line
                // breaks.
                EXPECT_EQ(memoRecord.fields.value(2),
                          ToAnsi(one + QStringLiteral("\r\n") + two + QStringLiteral("\r\n") + three))
                    << what;
            }
            // The record after it starts where the file has it, and the lines of marks are no records.
            EXPECT_EQ(records[2].problem, TImportRecord::Fine) << what;
            EXPECT_EQ(records[2].line, 5 + c.blanks) << what;
            EXPECT_EQ(records[2].fields, QList<AnsiString>({"U02", A("乙"), "x"})) << what;
            EXPECT_EQ(reader.BlankLines(), c.blanks) << what;
            device.seek(0);
            // Without the header two lines remain; the refused record is one of them and counts
            // once, not three times.
            EXPECT_EQ(CountImportLines(device, encoding, true), 2) << what;
        }
    }
    // The older export's line (quotes undoubled) with a mark is one line, refused alone.
    const QList<TImportRecord> old =
        Records(A("\"C1\",\"東都\"商事\"\",\"\x1Aメモ\"\r\n\"C2\",\"北斗\",\"x\"\r\n"));
    // The quote behind 東都 is followed by neither a separator nor another quote, so the line is
    // read the older way and ends at its own line end. The mark therefore refuses this line and
    // not the C2 line after it.
    ASSERT_EQ(old.size(), 2);
    EXPECT_EQ(old[0].problem, TImportRecord::EndMark);
    EXPECT_EQ(old[0].text, A("\"C1\",\"東都\"商事\"\",\"\x1Aメモ\""));
    EXPECT_EQ(old[1].fields, QList<AnsiString>({"C2", A("北斗"), "x"}));
}

TEST(ImportReaderTest, ALineBreakInAOneLineFieldIsABlankAndMemosKeepTheirs)
{
    TImportMapping m;
    m.SetPart(24, 1, 0, "name");
    m.SetPart(10, 1, 1, "address");
    m.SetPart(ImportItem::Note, 1, 2, "memo");
    m.SetPart(19, 1, 3, "corp");
    // Each field holds a different line break: CR LF in the name, LF in the address, CR LF in the
    // memo, and CR followed by CR LF in the last one.
    const QByteArray file =
        A("\"山田\r\n太郎\",\"東京都千代田区\n千代田1-1\",\"一行目\r\n二行目\",\"株式会社\r\r\n東京\"\r\n");
    QList<TImportRecord> records = Records(file);
    ASSERT_EQ(records.size(), 1);
    TImportLine line;
    PrepareImportLine(records[0], 4, 0, m, line);
    // CR LF counts as one break and becomes one blank.
    EXPECT_EQ(line.Item(24), A("山田 太郎"));
    EXPECT_EQ(line.Item(10), A("東京都千代田区 千代田1-1"));
    EXPECT_EQ(line.Item(ImportItem::Note), A("一行目\r\n二行目"));
    // A CR before a CR LF is a break of its own, so two blanks come out.
    EXPECT_EQ(line.Item(19), A("株式会社  東京"));
    // UTF-8 files: the wide texts alike.
    records = Records(QString::fromUtf8("\"𠮷田\r\n花子\",a,\"x\ny\",b\n").toUtf8(), TImportEncoding::Utf8);
    ASSERT_EQ(records.size(), 1);
    PrepareImportLine(records[0], 4, 0, m, line);
    EXPECT_EQ(line.wideTexts[23], QStringLiteral("𠮷田 花子"));
    // The memo keeps the break as the file writes it: a single LF stays an LF and is not widened
    // to CR LF.
    EXPECT_EQ(line.wideTexts[ImportItem::Note - 1], QStringLiteral("x\ny"));
}
