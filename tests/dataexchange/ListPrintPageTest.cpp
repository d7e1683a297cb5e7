// The list's page settings, rows per page, item values, and pages drawn on the recording and PDF printers.
#include "dataexchange/ListPrintPage.h"

#include "core/AppSub.h"
#include "core/CstmClr.h"
#include "platform/IniFile.h"
#include "platform/Printers.h"
#include "support/DrawingFixture.h"
#include "support/FakeAdrsRow.h"
#include "support/FakeListRows.h"
#include "support/ToolRun.h"

#include <QDateTime>
#include <QDir>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// A4 is 297 mm high, and 297 / 25.4 * 600 rounds to 7016 pixels.
constexpr int A4Height600 = 7016;

// Horizontal rule rows of a page, grouped into runs of adjacent pixel rows.
QList<QList<int>> RuleRuns(const TDisplayList& page)
{
    QList<int> rows;
    for (const TDisplayItem& item : page.Items()) {
        // A filled path is a colour band, not a rule, so anything with a brush is passed over.
        if (item.kind != TDisplayItem::Path || item.brush.style() != Qt::NoBrush)
            continue;
        const QRectF r = item.transform.map(item.path).boundingRect();
        // A horizontal rule maps to a box without height. Upright rules fail the height test, and
        // the width test drops short strokes.
        if (r.height() < 0.01 && r.width() > 100)
            rows.append(int(r.top()));
    }
    std::sort(rows.begin(), rows.end());
    // Two paths may share a pixel row, and a repeated row would split a run: 10, 11, 11, 12 would
    // come out as 10, 11 and 11, 12, because the second 11 does not follow row 10.
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    QList<QList<int>> runs;
    for (int row : rows) {
        // Rows 10, 11, 12 and 40 give two runs, the first 3 pixels thick. A run's length is
        // therefore the thickness of its rule and the number of runs the number of rules.
        if (runs.isEmpty() || runs.last().last() != row - 1)
            runs.append(QList<int>());
        runs.last().append(row);
    }
    return runs;
}

struct Band
{
    QColor color;
    QRectF rect;
};

// Collects the filled paths in drawing order and in device pixels. The tests use the index as the
// record's place on the page, so the order must not be changed by sorting.
QList<Band> Bands(const TDisplayList& page)
{
    QList<Band> bands;
    for (const TDisplayItem& item : page.Items())
        if (item.kind == TDisplayItem::Path && item.brush.style() == Qt::SolidPattern)
            bands.append({item.brush.color(), item.transform.map(item.path).boundingRect()});
    return bands;
}

// Returns the texts in drawing order, which the page tests rely on: the headings first, then the
// cells record by record.
QStringList Texts(const TDisplayList& page)
{
    QStringList texts;
    for (const TDisplayItem& item : page.Items())
        if (item.kind == TDisplayItem::Text)
            texts.append(item.text);
    return texts;
}

// Sets up a list of 16 rows, one of them without a record, and a layout whose large type puts six
// records on a page. The 15 records left fill pages of 6, 6 and 3. Tests that need another list
// replace the columns, layout or row numbers before they print.
class ListPrintPageTest : public DrawingTest
{
protected:
    void SetUp() override
    {
        m_catalogue = BuildItemTable({}, {});
        // Each entry is item number, width in half-width characters and alignment: running number,
        // name and postal code. Three columns mean three texts a record, which the page tests use
        // as their step.
        m_columns = {{1, 4, 0}, {21, 14, 0}, {10, 8, 0}};
        m_layout.ViewDate = false;
        m_layout.ViewPage = false;
        m_layout.FontSize = 30;
        m_layout.RowCount = 3;
        m_layout.OffsetY = 500;
        m_layout.Line.fill(true);
        // An inner horizontal rule follows every second record, which gives the rule counts
        // expected of the printed pages.
        m_layout.HorzInterval = 2;
        m_layout.Colors = {0x0000FF, 0x00FF00, 0xFF0000};
        for (int i = 0; i < 16; ++i) {
            const int recNo = 100 + i;
            m_rows.recNos.append(recNo);
            // The row keeps its number in the list but gets no record, so 名前8 must not appear. The
            // running numbers still go from 1 to 15 without a gap, and 名前9 is printed as number 8.
            if (i == 7)
                continue; // deleted meanwhile: skipped without a message
            m_cursor.addRow(recNo, {{"NameKanji", WideToHexText(QStringLiteral("名前%1").arg(i + 1))},
                                    {"Pos", QByteArray("1000001")}});
        }
        m_range.DataSelect = dsAll;
    }

    // The source points at the fixture's layout, columns, catalogue, rows and cursor, so later
    // changes to them show through. Range and RowsPerPage are set at the call, so whatever affects
    // those two must be changed first.
    TListPageSource Source(int dpi)
    {
        TListPageSource s;
        s.Layout = &m_layout;
        s.Columns = &m_columns;
        s.Catalogue = &m_catalogue;
        s.Range = m_range;
        s.Rows = &m_rows;
        s.Cursor = &m_cursor;
        // The offset is in tenths of a millimetre, 254 to the inch: 500 * 600 / 254 is 1181
        // pixels. The 500 repeats the OffsetY of SetUp, so tests with another layout work out
        // RowsPerPage again.
        s.RowsPerPage = CountRowsPerPage(m_layout, dpi, A4Height600, int(RoundHalfAway(500 * dpi / 254.0)));
        return s;
    }

    TItemCatalogue m_catalogue;
    TListPrintColumns m_columns;
    TListPrintLayout m_layout;
    TRecordRange m_range;
    FakeListRows m_rows;
    FakeAdrsRow m_cursor;
};

} // namespace

TEST(ListPrintLayoutTest, SettingsOutOfRangeReadAsDefaults)
{
    QTemporaryDir dir;
    TMemIniFile ini(dir.filePath("Quenrid215.ini"));
    // Nearly every value is just out of range or malformed; LineType3 is the valid one among them,
    // to show that a bad neighbour does not reset it. Keys count from 1 and arrays from 0, so
    // LineType2 is LineType[1]. The item lists hold two, one and two entries, and such a mismatch
    // voids the whole column list.
    const QList<std::pair<const char*, const char*>> keys = {
        {"FontCharset", "1"}, {"FontSize", "24"}, {"HorzInterval", "0"}, {"ColorCount", "11"},
        {"Color1", "5"},      {"LineType2", "9"}, {"LineType3", "4"},    {"iRowCount", "3"},
        {"OffsetX", "501"},   {"FontName", " "},  {"ItemNo", "1,21"},    {"ItemSize", "4"},
        {"ItemAlign", "0,0"}};
    for (auto [key, value] : keys)
        ini.WriteString(ListPrintLayoutSection, QLatin1String(key), QLatin1String(value));
    ini.WriteString(ListPrintSection, QStringLiteral("Copies"), QStringLiteral("101"));
    TListPrintLayout l;
    // Starts filled, so the check for an empty list below proves that an unusable stored list
    // clears the old columns and does not keep them.
    TListPrintColumns columns = {{1, 4, 0}};
    ReadListPrintLayout(ini, l, columns);
    EXPECT_EQ(l.FontCharset, 128);
    EXPECT_EQ(l.FontSize, 9);
    EXPECT_EQ(l.HorzInterval, 1);
    // A colour count out of range discards the colours altogether, even though Color1 holds a
    // number.
    EXPECT_TRUE(l.Colors.isEmpty());
    EXPECT_EQ(l.LineType[1], 0);
    EXPECT_EQ(l.LineType[2], 4);
    EXPECT_EQ(l.RowCount, 1);
    EXPECT_EQ(l.OffsetX, 0);
    EXPECT_EQ(l.FontName, ListPrintDefaultFont);
    EXPECT_EQ(l.Copies, 1);
    EXPECT_TRUE(columns.isEmpty());

    // What is written reads back the same; a shorter colour list leaves no old key behind.
    l.Title = QStringLiteral("顧客一覧");
    l.FontSize = 12;
    l.Colors = {0x112233, 0x445566};
    l.Copies = 3;
    l.Line[4] = true;
    WriteListPrintLayout(ini, l, {{21, 14, 1}});
    TListPrintLayout back;
    ReadListPrintLayout(ini, back, columns);
    EXPECT_EQ(back.Title, l.Title);
    EXPECT_EQ(back.FontSize, 12);
    EXPECT_EQ(back.Colors, l.Colors);
    EXPECT_EQ(back.Copies, 3);
    EXPECT_TRUE(back.Line[4]);
    EXPECT_EQ(columns, TListPrintColumns({{21, 14, 1}}));
    EXPECT_FALSE(ini.ValueExists(ListPrintLayoutSection, QStringLiteral("Color3")));
}

TEST(ListPrintLayoutTest, RowsPerPageReserveWhatThePageFurnitureTakes)
{
    TListPrintLayout l;
    l.ViewDate = false;
    l.ViewPage = false;
    // The heading and each record take 113 pixels here. For 7016 that is (7016 - 113) / 113 = 61
    // records, for 4961 it is 42 and for 300 just one.
    for (int height : {7016, 4961, 300})
        EXPECT_EQ(CountRowsPerPage(l, 600, height, 0), std::max(0, (height - 113) / 113)) << height;
    // A 9-point title takes two lines of 12 points.
    l.Title = QStringLiteral("表題");
    // The title's two lines are 200 pixels, 100 for each 12 points. The sum comes to 6722 / 113 =
    // 59 records, two fewer than without a title.
    EXPECT_EQ(CountRowsPerPage(l, 600, 7016, 0), (7016 - 200 - 75 - 38 + 19) / 113);
    l.Title.clear();
    // Date and page number at the bottom: two lines when both are centred, one line when they are not.
    l.ViewDate = l.ViewPage = true;
    l.DatePosY = l.PagePosY = 1;
    l.DatePosX = l.PagePosX = 1;
    // Two texts centred at the same edge would overprint, so they are stacked in 150 pixels: 6753
    // / 113 = 59 records.
    EXPECT_EQ(CountRowsPerPage(l, 600, 7016, 0), (7016 - 19 - 150 - 113 + 19) / 113);
    // With the date moved off the centre both share one line of 75 pixels, and 6828 / 113 = 60
    // records fit.
    l.DatePosX = 2;
    EXPECT_EQ(CountRowsPerPage(l, 600, 7016, 0), (7016 - 19 - 75 - 113 + 19) / 113);
    // The top margin counts, the rules' thickness too.
    l.ViewDate = l.ViewPage = false;
    l.Line[lrTop] = l.Line[lrBottom] = true;
    l.LineType[lrTop] = l.LineType[lrBottom] = 2; // 19 pixels at 600 dpi
    // The margin of 1181 pixels is 50 mm. What remains after the rules is 5704 pixels, so 50
    // records fit.
    EXPECT_EQ(CountRowsPerPage(l, 600, 7016, 1181), (7016 - 1181 - 19 - 9 - 113 + 19 - 9) / 113);
    // Pages round up: 13 records at 6 a page need 6 + 6 + 1. Zero rows a page gives zero pages and
    // not a division by zero.
    EXPECT_EQ(ListPageCount(13, 6), 3);
    EXPECT_EQ(ListPageCount(13, 0), 0);
    EXPECT_EQ(RuleThickness(2, 600), 19);
    EXPECT_EQ(RuleThickness(4, 300), 6);
}

TEST(ListPrintLayoutTest, PageNumberDateAndMarginTexts)
{
    // The first argument picks the wording; wording 0 shows the page alone and leaves out the
    // total.
    EXPECT_EQ(PageNumberText(0, 2, 9), QStringLiteral("Page. 2"));
    EXPECT_EQ(PageNumberText(4, 2, 9), QStringLiteral("- 2 / 9 -"));
    EXPECT_EQ(PageNumberText(5, 2, 9), QStringLiteral("2 / 9 ページ"));
    // Month and day are padded to two places with a blank, not with a zero.
    EXPECT_EQ(ListDateText(QDate(2026, 3, 7)), QStringLiteral("2026/ 3/ 7"));
    // The number is the margin in tenths of a millimetre, with -1 for text that must be refused.
    // At most one decimal is taken, so 1.25 fails, while a bare trailing point is allowed. 50.0 is
    // the highest value accepted; 50.1 is already too much.
    const std::pair<const char*, int> margins[] = {{"12", 120},  {"12.", 120}, {"12.5", 125}, {" 5 ", 50},
                                                   {"1.25", -1}, {"5a", -1},   {"50.1", -1},  {"123", -1},
                                                   {"1..2", -1}, {".", -1},    {"", -1},      {"50.0", 500}};
    for (auto [text, expected] : margins) {
        // The result is compared after a success only; what a refused text leaves in it is not
        // laid down here.
        int tenths = -1;
        EXPECT_EQ(ParseMarginText(QString::fromLatin1(text), tenths), expected >= 0) << text;
        if (expected >= 0)
            EXPECT_EQ(tenths, expected) << text;
    }
}

TEST(ListPrintLayoutTest, RuleButtons)
{
    TRuleLines lines;
    lines.Outer(0);
    // The two places left off are the inner rules, which Outer does not touch.
    EXPECT_EQ(lines.On, (std::array<bool, 6>{true, false, true, true, false, true}));
    // The same type a second time works as a switch and turns the outer rules off again.
    lines.Outer(0);
    EXPECT_EQ(lines.On, (std::array<bool, 6>{}));
    lines.Outer(0);
    lines.Outer(3); // another type: on with that type
    EXPECT_TRUE(lines.On[lrTop]);
    EXPECT_EQ(lines.Type[lrLeft], 3);
    lines.Press(lrTop, 1); // on with another type: keeps on, takes the type
    EXPECT_TRUE(lines.On[lrTop]);
    EXPECT_EQ(lines.Type[lrTop], 1);
    // The rule now has the type that is pressed, so this press turns it off; the press before only
    // changed its type.
    lines.Press(lrTop, 1);
    EXPECT_FALSE(lines.On[lrTop]);
    lines.Inner(2);
    EXPECT_TRUE(lines.On[lrInnerHorz] && lines.On[lrInnerVert]);
    lines.None();
    EXPECT_EQ(lines.On, (std::array<bool, 6>{}));
}

TEST(ListPrintLayoutTest, ItemValues)
{
    // The field is stored enciphered, so the test value is made with the same key that the item
    // reading needs to get the digits back.
    const AnsiString myNumber = EncryptFieldText("1234567890123", FieldCipherKey);
    FakeAdrsRow row;
    row.setValue("Group", 2)
        .set("Tel", "0312345678")
        .setValue("TelDiv", 3)
        .set("PubDate", "200504")
        .set("Pos", "1000001")
        .set("Tdfkn", QStringLiteral("東京都 "))
        .set("Adrs1", QStringLiteral(" 千代田区"))
        .set("Adrs2", QStringLiteral("丸の内1-1"))
        .set("NameKanji", WideToHexText(QStringLiteral(" 山田 太郎 ")))
        .set("Note", QStringLiteral("一行目\r\n二行目"))
        .set("MyNumber", myNumber)
        .setValue("PrivCorp", false)
        .setValue("AddDateTime", QDateTime(QDate(2024, 4, 1), QTime(9, 5, 7)));
    TListValueContext c;
    c.GroupNames = {QStringLiteral("指定なし"), QStringLiteral("得意先"), QStringLiteral("仕入先")};
    // Stands in for the real hyphenation: it knows one number and hands any other back unchanged.
    c.Hyphenate = [](const AnsiString& digits) {
        return digits == "0312345678" ? AnsiString("03-1234-5678") : digits;
    };
    // Group 2 picks the third group name, because the names count from 0. The address joins its
    // parts after trimming the blanks around them, and the line break in the note becomes a single
    // blank. Items 58 and 59 are the date and time halves of 57.
    const std::pair<int, QString> cases[] = {
        {0, ""},
        {2, "仕入先"},
        {4, "03-1234-5678"},
        {5, "○"},
        {7, "2005/04"},
        {10, "100-0001"},
        {11, "東京都千代田区丸の内1-1"},
        {14, "会社"},
        {15, "1234567890123"},
        {21, "山田 太郎"},
        {44, "一行目 二行目"},
        {57, "2024/04/01 09:05:07"},
        {58, "2024/04/01"},
        {59, "09:05:07"},
    };
    for (const auto& [item, text] : cases)
        EXPECT_EQ(ListPrintItemValue(item, row, c), text) << item;
    // Three digits cannot be split like the seven of 1000001, so the value prints as stored.
    row.set("Pos", "123");
    EXPECT_EQ(ListPrintItemValue(10, row, c), QStringLiteral("123"));
    // Row and context carry over from step to step: this stays set, so none of the addresses below
    // starts with 東京都.
    c.IgnoreTdfkn = true;
    EXPECT_EQ(ListPrintItemValue(11, row, c), QStringLiteral("千代田区丸の内1-1"));
    // A room number stored alone after the house number stays apart from it.
    row.set("Adrs3", QStringLiteral("301"));
    EXPECT_EQ(ListPrintItemValue(11, row, c), QStringLiteral("千代田区丸の内1-1　301"));
    // 住所1 cut at its 32 bytes goes on into 住所2 as it was written.
    row.set("Adrs1", QStringLiteral("千代田区丸の内1-11 見本ハイツ 10")).set("Adrs2", QStringLiteral("5号室"));
    row.set("Adrs3", QString());
    // Seven kanji and kana, 1-11, a blank, five more full-width characters, a blank and 10 make 14
    // + 4 + 1 + 10 + 1 + 2 = 32 bytes. The first part is therefore full, and 10 and 5号室 join to
    // 105号室 without a blank.
    EXPECT_EQ(ListPrintItemValue(11, row, c), QStringLiteral("千代田区丸の内1-11 見本ハイツ 105号室"));
    // One asterisk stands for each of the 13 characters, so the masked value is as wide as the
    // real one.
    c.MaskProtected = true;
    EXPECT_EQ(ListPrintItemValue(15, row, c), QStringLiteral("*************"));
    row.set("MyNumber", "zz");
    // Masking is still on here, so a value that cannot be deciphered raises the error even when
    // its digits would not be shown.
    EXPECT_THROW(ListPrintItemValue(15, row, c), EFieldCipherError);
}

TEST_F(ListPrintPageTest, ThreePagesOnTheRecordingPrinter)
{
    TScopedPrinter scoped(600);
    const TListPageSource source = Source(600);
    // The page contents below are spelled out for six records a page; with any other number they
    // would all be wrong, so the test stops here.
    ASSERT_EQ(source.RowsPerPage, 6);
    ASSERT_EQ(PrintListPages(source, *scoped.Printer()), lpOk);
    const auto& pages = scoped.Printer()->Pages();
    ASSERT_EQ(pages.size(), 3u);
    EXPECT_EQ(scoped.Printer()->JobTitles(), QStringList{QStringLiteral("一覧表データ")});

    const QStringList numbers[3] = {
        {"1", "2", "3", "4", "5", "6"}, {"7", "8", "9", "10", "11", "12"}, {"13", "14", "15"}};
    // Page 2 runs from 名前7 to 名前13 with 名前8 missing, which is six records, and page 3 holds 名前14
    // to 名前16.
    const QStringList names[3] = {{"名前1", "名前6"}, {"名前7", "名前9", "名前13"}, {"名前14", "名前16"}};
    for (int p = 0; p < 3; ++p) {
        const QStringList texts = Texts(*pages[size_t(p)]);
        ASSERT_GE(texts.size(), 3);
        EXPECT_EQ(texts.mid(0, 3), (QStringList{"No.", "名前", "〒"})) << p;
        QStringList running;
        // The first three texts are the headings; after them every third text is a running number.
        // This holds as long as each cell is drawn as one line.
        for (int i = 3; i < texts.size(); i += 3)
            running.append(texts[i]);
        EXPECT_EQ(running, numbers[p]) << p;
        for (const QString& name : names[p])
            EXPECT_TRUE(texts.contains(name)) << p << name.toStdString();
        EXPECT_TRUE(texts.contains(QStringLiteral("100-0001")));
        EXPECT_FALSE(texts.contains(QStringLiteral("名前8"))); // not in the table
    }

    // Bands 1-2-3-1-..., restarting on every page.
    const QList<Band> first = Bands(*pages[0]), last = Bands(*pages[2]);
    ASSERT_EQ(first.size(), 6);
    ASSERT_EQ(last.size(), 3);
    for (int j = 0; j < 6; ++j)
        EXPECT_EQ(first[j].color, ColorFromValue(m_layout.Colors[j % 3])) << j;
    EXPECT_EQ(last[0].color, ColorFromValue(m_layout.Colors[0]));

    // Rules 6 pixels thick: the heading's two, inner lines after every second record but not after the
    // page's last, and the bottom one; bands start right below a line.
    const QList<QList<int>> runs = RuleRuns(*pages[0]);
    // Two rules for the heading, one after record 2, one after record 4 and the bottom one make
    // five. Record 6 ends the page, so the bottom rule takes the place of an inner line.
    ASSERT_EQ(runs.size(), 5);
    for (const QList<int>& run : runs)
        EXPECT_EQ(run.size(), 6);
    // The heading's lower rule is runs[1], and the inner ones are runs[2] and runs[3]. Bands 0, 2
    // and 4 are the first ones under each, and they must neither overlap the rule nor leave a gap.
    EXPECT_EQ(int(first[0].rect.top()), runs[1].last() + 1);
    EXPECT_EQ(int(first[2].rect.top()), runs[2].last() + 1);
    EXPECT_EQ(int(first[4].rect.top()), runs[3].last() + 1);
    // At 600 dpi 5 mm are 118 pixels and the 50 mm margin 1181; the 75 pixels are leeway for the
    // position of the first rule.
    EXPECT_LT(runs[0].first(), 118 + 1181 + 75); // 5 mm from a paper edge the printer prints to, + the margin
    const QList<QList<int>> lastRuns = RuleRuns(*pages[2]);
    EXPECT_EQ(lastRuns.size(), 4); // one inner line: the page's third record ends the range
}

TEST_F(ListPrintPageTest, PdfOutputHoldsEveryName)
{
    QTemporaryDir dir;
    // The PDF goes into the temporary directory, and PrintListPages hands back its path for the
    // tools to read.
    TPdfPrinter printer(VirtualPdfPrinterName, dir.path(), true, 600);
    m_layout.ViewPage = true;
    m_layout.Title = QStringLiteral("顧客一覧");
    const TListPageSource source = Source(600);
    QString file;
    ASSERT_EQ(PrintListPages(source, printer, &file), lpOk);
    const ToolRun text = RunTool(QStringLiteral("pdftotext"), {file, QStringLiteral("-")});
    ASSERT_EQ(text.exitCode, 0);
    const QString out = QString::fromUtf8(text.out);
    // Record 8 has no row in the table, so its name is not looked for.
    for (int i = 1; i <= 16; ++i)
        if (i != 8)
            EXPECT_TRUE(out.contains(QStringLiteral("名前%1\n").arg(i)) ||
                        out.contains(QStringLiteral("名前%1").arg(i)))
                << i;
    EXPECT_TRUE(out.contains(QStringLiteral("顧客一覧")));
    EXPECT_TRUE(out.contains(QStringLiteral("Page. 3")));
}

// Word boxes of a page as pdftotext -bbox-layout writes them, in points.
struct WordBox
{
    QString text;
    QRectF box;
};

QList<WordBox> PdfWords(const QString& file, int page)
{
    // The same number as first and last page limits the output to that one page.
    const ToolRun run = RunTool(QStringLiteral("pdftotext"),
                                {QStringLiteral("-bbox-layout"), QStringLiteral("-f"), QString::number(page),
                                 QStringLiteral("-l"), QString::number(page), file, QStringLiteral("-")});
    EXPECT_EQ(run.exitCode, 0);
    QList<WordBox> words;
    // Groups 1 to 4 are the corners in points and group 5 is the word. Entities are not decoded,
    // so a word holding an ampersand would not compare equal to its plain text. Being static, the
    // pattern is compiled once.
    static const QRegularExpression word(QStringLiteral(
        R"re(<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">([^<]*)</word>)re"));
    for (auto it = word.globalMatch(QString::fromUtf8(run.out)); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        words.append({m.captured(5), QRectF(QPointF(m.captured(1).toDouble(), m.captured(2).toDouble()),
                                            QPointF(m.captured(3).toDouble(), m.captured(4).toDouble()))});
    }
    return words;
}

TEST_F(ListPrintPageTest, DefaultColumnsAllPrintOnAPortraitPage)
{
    // The window's first layout: the address list's eight default columns, 名前 last, fitted to A4 portrait
    // at 9 points; the default furniture: the date at the top, "Page. n" centred at the bottom.
    const QList<int> listColumns = {0, 1, 3, 4, 10, 13, 14, 19};
    m_columns = ListColumnsLayout(listColumns, m_catalogue);
    ASSERT_EQ(m_columns.size(), 8);
    ASSERT_EQ(m_columns.last().ItemNo, 21);
    // Assigned in place, because the source keeps a pointer to this member; the fixture's large
    // type, rules and colours are gone after it.
    m_layout = TListPrintLayout();
    // The cursor keeps its rows from SetUp, so the new records are numbered from 500 to stay clear
    // of 100 to 115.
    m_rows.recNos.clear();
    for (int i = 0; i < 60; ++i) {
        m_rows.recNos.append(500 + i);
        m_cursor.addRow(500 + i, {{"NameKanji", WideToHexText(QStringLiteral("名前%1").arg(i + 1))},
                                  {"Tel", QByteArray("0312345678")},
                                  {"Adrs1", ToAnsi(QStringLiteral("東京都千代田区霞が関一丁目二番三号"))},
                                  {"CorpKanji", ToAnsi(QStringLiteral("見本商事株式会社"))}});
    }
    QTemporaryDir dir;
    TPdfPrinter printer(VirtualPdfPrinterName, dir.path(), true, 600);
    const QRect area = ListPrintArea(printer.PhysicalSize(), QRect(QPoint(), printer.PageSize()), 600, 600);
    EXPECT_EQ(area.topLeft(), QPoint(118, 118)); // 5 mm in from the edges of a printer without offsets
    TListPageSource source = Source(600);
    // Source counted with the full sheet and the fixture's 50 mm margin. The default layout has
    // neither rules nor that margin, so the rows are counted again from the printable height.
    source.RowsPerPage = CountRowsPerPage(m_layout, 600, area.height(), 0);
    // More than 40 rows out of 60 records fill the first page down to its foot, so a table running
    // into the page number would show.
    ASSERT_GT(source.RowsPerPage, 40);
    QString file;
    ASSERT_EQ(PrintListPages(source, printer, &file), lpOk);

    // A4 in points, with the 5 mm margin converted to about 14.2 points; the half point in the
    // checks below allows for rounding.
    const double pageWidth = 595.0, pageHeight = 842.0, margin = 5 * 72 / 25.4;
    const QList<WordBox> words = PdfWords(file, 1);
    ASSERT_FALSE(words.isEmpty());
    const auto findWord = [&](const QString& text) {
        for (const WordBox& w : words)
            if (w.text == text)
                return w.box;
        // A null box stands for a word that is not on the page, which is what the isNull checks
        // ask for.
        return QRectF();
    };
    for (const char* heading : {"No.", "グループ", "TEL", "代表", "住所", "マイナンバー", "会社名", "名前"})
        EXPECT_FALSE(findWord(QString::fromUtf8(heading)).isNull()) << heading;
    ASSERT_FALSE(findWord(QStringLiteral("名前1")).isNull());
    QRectF pageLine;
    for (const WordBox& w : words)
        if (w.text == QStringLiteral("Page."))
            pageLine = w.box;
    ASSERT_FALSE(pageLine.isNull());
    // Each word must lie inside the margins. One that starts above the page-number line must also
    // end above it, and anything lower can only be a part of the page number itself.
    for (const WordBox& w : words) {
        EXPECT_GE(w.box.left(), margin - 0.5) << w.text.toStdString();
        EXPECT_LE(w.box.right(), pageWidth - margin + 0.5) << w.text.toStdString();
        EXPECT_LE(w.box.bottom(), pageHeight - margin + 0.5) << w.text.toStdString();
        if (w.box.top() < pageLine.top() - 0.5) // a table word: wholly above the page-number line
            EXPECT_LE(w.box.bottom(), pageLine.top() + 0.5) << w.text.toStdString();
        else
            EXPECT_TRUE(w.text == QStringLiteral("Page.") || w.text == QStringLiteral("1"))
                << w.text.toStdString();
    }

    // One face for the row: digits, kana and kanji from the same embedded face (and nothing else).
    const ToolRun fonts = RunTool(QStringLiteral("pdffonts"), {file});
    ASSERT_EQ(fonts.exitCode, 0);
    // pdffonts prints two heading lines before the first font, and they are dropped here.
    const QStringList lines = QString::fromUtf8(fonts.out).split(u'\n', Qt::SkipEmptyParts).mid(2);
    ASSERT_FALSE(lines.isEmpty());
    for (const QString& line : lines)
        EXPECT_TRUE(line.contains(QStringLiteral("IPAGothic"))) << line.toStdString();
}

TEST_F(ListPrintPageTest, DefaultTemplateLosesNoCharacterAtItsFont)
{
    // The address list's default columns at 9 points on A4 portrait; mobile numbers as wide as their
    // column, names and addresses far longer than theirs, a JIS X 0213 name in the Gothic row.
    m_columns = ListColumnsLayout({0, 1, 3, 4, 10, 13, 14, 19}, m_catalogue);
    m_layout = TListPrintLayout();
    m_layout.ViewDate = false;
    m_layout.ViewPage = false;
    m_rows.recNos.clear();
    QStringList expected, headings;
    for (const ListPrintColumn& c : m_columns)
        headings << ListPrintHeading(c.ItemNo, m_catalogue);
    const int records = 70;
    for (int i = 0; i < records; ++i) {
        // Records 0, 7, 14 and so on get the name whose first character lies outside the basic
        // plane and takes two UTF-16 units. The number is padded to three digits, so all names are
        // equally long.
        const QString name = (i % 7 == 0 ? QStringLiteral("𠮷田") : QStringLiteral("長谷川原田")) +
                             QStringLiteral("　左右衛門太郎%1").arg(i, 3, 10, QChar(u'0'));
        const QString tel = QStringLiteral("090-3000-%1").arg(i, 4, 10, QChar(u'0'));
        const QString address =
            QStringLiteral("北海道札幌市中央区南四条西二十九丁目１５２４－２３第２郵便ハウス%1号室")
                .arg(500 + i);
        const QString corp = QStringLiteral("株式会社ミドリ総合商事ホールディングス東日本営業本部");
        m_rows.recNos.append(700 + i);
        m_cursor.addRow(700 + i, {{"NameKanji", WideToHexText(name)},
                                  {"Tel", ToAnsi(tel)},
                                  {"Adrs1", ToAnsi(address)},
                                  {"CorpKanji", ToAnsi(corp)}});
        // Collects what each record should print, beginning with its running number. Columns
        // without a value add nothing.
        expected << QString::number(i + 1) << tel << address << corp << name;
    }
    QTemporaryDir dir;
    TPdfPrinter printer(VirtualPdfPrinterName, dir.path(), true, 600);
    const QRect area = ListPrintArea(printer.PhysicalSize(), QRect(QPoint(), printer.PageSize()), 600, 600);
    EXPECT_TRUE(ListColumnsFitPage(m_layout, m_columns, area.width(), 600, 600));
    TListPageSource source = Source(600);
    source.RowsPerPage = CountRowsPerPage(m_layout, 600, area.height(), 0);
    QString file;
    ASSERT_EQ(PrintListPages(source, printer, &file), lpOk);

    // Every character comes back as often as it was given: nothing cut, nothing lost between pages.
    const ToolRun text = RunTool(QStringLiteral("pdftotext"), {file, QStringLiteral("-")});
    ASSERT_EQ(text.exitCode, 0);
    // pdftotext ends each page with a form feed, so their number is the number of pages; the
    // headings are then expected once for each.
    const int pages = int(text.out.count('\f'));
    EXPECT_GE(pages, 2);
    for (int p = 0; p < pages; ++p)
        expected << headings;
    // Counts code points, not UTF-16 units, so a surrogate pair is one character. White space is
    // left out because line breaks inside cells move or drop it, and the order is ignored because
    // the tool reads wrapped cells in its own order.
    const auto histogram = [](const QString& s) {
        QMap<uint, int> counts;
        for (const uint c : s.toUcs4())
            if (!QChar::isSpace(c))
                ++counts[c];
        return counts;
    };
    const QMap<uint, int> want = histogram(expected.join(QString())),
                          got = histogram(QString::fromUtf8(text.out));
    for (auto it = want.begin(); it != want.end(); ++it)
        EXPECT_EQ(got.value(it.key()), it.value())
            << QString::fromUcs4(reinterpret_cast<const char32_t*>(&it.key()), 1).toStdString();
    // The loop checks the characters that were expected; equal sizes then rule out others that
    // nobody asked for.
    EXPECT_EQ(got.size(), want.size());

    // At the chosen 9 points: the mobile numbers print whole, one line each, 9 points high.
    const QList<WordBox> words = PdfWords(file, 1);
    int numbers = 0;
    // A whole number such as 090-3000-0001 has 13 characters. One broken over two lines would come
    // back as shorter words and not be counted.
    for (const WordBox& w : words)
        if (w.text.startsWith(QStringLiteral("090-3000-")) && w.text.size() == 13) {
            ++numbers;
            EXPECT_NEAR(w.box.height(), 9.0, 1.0) << w.text.toStdString();
        }
    // Without this the height check would also pass if no number had been found at all.
    EXPECT_GT(numbers, 5);

    // The JIS X 0213 name keeps the row Gothic: no Mincho face is embedded.
    const ToolRun fonts = RunTool(QStringLiteral("pdffonts"), {file});
    ASSERT_EQ(fonts.exitCode, 0);
    EXPECT_TRUE(fonts.out.contains("NotoSansCJKjp") || fonts.out.contains("NotoSansCJK"))
        << fonts.out.toStdString();
    EXPECT_FALSE(fonts.out.contains("Mincho")) << fonts.out.toStdString();
}

TEST(ListPrintColumnsTest, TooWideColumnsAreToldAndTheDefaultLayoutIsFitted)
{
    TListPrintLayout layout;
    // 210 mm at 600 dpi are 4961 pixels; less 118 on each side, 4725 remain.
    const int a4 = 4961 - 2 * 118; // printable width at 600 dpi inside the 5 mm margins
    // 124 half-width characters fit at 9 points; 125 do not, nor do 124 at 10 points.
    EXPECT_TRUE(ListColumnsFitPage(layout, {{21, 100, 0}, {11, 23, 0}}, a4, 600, 600));
    // One character of gap between the columns counts too: 101 + 23 + 1 = 125, while the columns
    // above come to 100 + 23 + 1 = 124.
    EXPECT_FALSE(ListColumnsFitPage(layout, {{21, 101, 0}, {11, 23, 0}}, a4, 600, 600));
    layout.FontSize = 10;
    EXPECT_FALSE(ListColumnsFitPage(layout, {{21, 100, 0}, {11, 23, 0}}, a4, 600, 600));
    // The address list's default columns: the two wide ones give up the width.
    const TListPrintColumns fitted = ListColumnsLayout({0, 1, 3, 4, 10, 13, 14, 19}, BuildItemTable({}, {}));
    // Eight columns have seven gaps of one character, so the sum starts at the number of columns
    // less one.
    int total = int(fitted.size()) - 1;
    for (const ListPrintColumn& c : fitted)
        total += c.Width;
    EXPECT_LE(total, ListPrintPortraitChars);
    // The address column gives way from the catalogue's 50 characters to 28, while the telephone
    // column below keeps the 13 that a hyphenated mobile number needs.
    EXPECT_EQ(fitted[4], (ListPrintColumn{11, 28, 0}));
    EXPECT_EQ(fitted[2], (ListPrintColumn{4, 13, 0}));
}

TEST_F(ListPrintPageTest, PreviewFindsItsPageBySkippingAndMasksProtectedValues)
{
    m_columns = {{1, 4, 0}, {15, 13, 0}};
    // This also gives record 107 a row, which SetUp left out, so all 16 records can be printed in
    // this test.
    for (int i = 0; i < 16; ++i)
        m_cursor.addRow(100 + i, {{"MyNumber", EncryptFieldText("1234567890123", FieldCipherKey)}});
    TListPageSource source = Source(600);
    source.Values.MaskProtected = true;
    TDisplayList sheet(QSize(4961, A4Height600), 600, 600);
    {
        // The painter must be finished before the sheet is read, so it lives in a block of its
        // own.
        QPainter painter(&sheet);
        TListPageDrawer drawer(source, painter, QRect(0, 0, 4961, A4Height600), 600, 600);
        drawer.DrawPreviewPage(3, 3);
    }
    const QStringList texts = Texts(sheet);
    EXPECT_TRUE(texts.contains(QStringLiteral("*************")));
    EXPECT_FALSE(texts.contains(QStringLiteral("1234567890123")));
    // The preview's page 3 holds what the printed one does: it starts with the 13th record printed.
    EXPECT_TRUE(texts.contains(QStringLiteral("13")));
    // The list compares whole texts, so the 12 inside a longer value would not count as a match.
    EXPECT_FALSE(texts.contains(QStringLiteral("12")));
    // The printable area is outlined in light grey.
    bool outlined = false;
    for (const TDisplayItem& item : sheet.Items())
        outlined |= item.kind == TDisplayItem::Path && item.pen.color() == QColor(192, 192, 192);
    EXPECT_TRUE(outlined);
}

TEST_F(ListPrintPageTest, SelectedRowsOnly)
{
    m_range.DataSelect = dsList;
    // These are row positions counted from 0, so 2, 5 and 9 are 名前3, 名前6 and 名前10. They are set
    // before Source is called, as the range is taken at that moment.
    m_rows.selected = {2, 5, 9};
    TScopedPrinter scoped(600);
    ASSERT_EQ(PrintListPages(Source(600), *scoped.Printer()), lpOk);
    const QStringList texts = Texts(*scoped.Printer()->Pages().front());
    EXPECT_TRUE(texts.contains(QStringLiteral("名前3")));
    EXPECT_TRUE(texts.contains(QStringLiteral("名前6")));
    EXPECT_TRUE(texts.contains(QStringLiteral("名前10")));
    EXPECT_FALSE(texts.contains(QStringLiteral("名前4")));
}

TEST_F(ListPrintPageTest, RowKeepsOneBaselineWhenACharacterComesFromTheFallbackFace)
{
    // 𠮷 comes from a face with a taller line than the row's; it must not push its cell's text down.
    m_rows.recNos.clear();
    // Names with and without the rare character alternate, so a shift caused by it would stand out
    // against the plain rows.
    for (int i = 0; i < 4; ++i) {
        m_rows.recNos.append(300 + i);
        const QString name =
            (i % 2 == 0 ? QStringLiteral("𠮷田一郎") : QStringLiteral("山田一郎")) + QString::number(i + 1);
        m_cursor.addRow(300 + i, {{"NameKanji", WideToHexText(name)}, {"Pos", QByteArray("1000001")}});
    }
    TScopedPrinter scoped(600);
    ASSERT_EQ(PrintListPages(Source(600), *scoped.Printer()), lpOk);
    const TDisplayList& page = *scoped.Printer()->Pages().front();
    QMap<int, QStringList> baselines; // baseline row in device pixels: the texts on it
    int items = 0;
    // The counter moves for text items only, because the kind is tested first; rules and bands do
    // not use up the three headings that are skipped.
    for (const TDisplayItem& item : page.Items())
        if (item.kind == TDisplayItem::Text && items++ >= 3) // after the three headings
            baselines[qRound(item.DevicePosition().y())] << item.text;
    // Lists the baselines with their texts, for the failure message.
    const auto shown = [&] {
        QStringList out;
        for (auto it = baselines.cbegin(); it != baselines.cend(); ++it)
            out << QStringLiteral("%1: %2").arg(it.key()).arg(it.value().join(u'|'));
        return out.join(QStringLiteral("; ")).toStdString();
    };
    // Four records give four baselines. A cell pushed down by a taller face would add one of its
    // own.
    ASSERT_EQ(baselines.size(), 4) << shown();
    for (const QStringList& texts : baselines)
        EXPECT_TRUE(texts.contains(QStringLiteral("100-0001"))) << texts.join(u'|').toStdString();
}

TEST(ListCellLinesTest, HalfWidthCharactersCountAsColumnsDo)
{
    // A full-width character counts as two and a half-width one as one. The voicing mark of ﾀﾞ is
    // a character of its own, which gives 8 for that name, and 𠮷 counts as one full-width
    // character although it takes two units.
    const std::pair<QString, int> cases[] = {
        {QStringLiteral("980-0871"), 8},    {QStringLiteral("ﾔﾏﾀﾞ ﾀﾛｳ"), 8}, {QStringLiteral("山田 太郎"), 9},
        {QStringLiteral("𠮷田"), 4},         {QStringLiteral("０３－"), 6},  {QString(), 0},
    };
    for (const auto& [text, chars] : cases)
        EXPECT_EQ(HalfWidthChars(text), chars) << text.toStdString();
}

// A value within its column's declared characters stays whole on one line in every face the window offers,
// narrowed where a proportional face draws it wider; a longer one breaks between words or after a hyphen,
// between characters only inside one word too long for the line.
TEST(ListCellLinesTest, ValuesWithinTheirColumnsStayWholeAndLongerOnesBreakAtWords)
{
    struct Case
    {
        const char* face;
        const char* text;
        int chars; // the column's declared width
        QStringList lines;
        // True where the text is expected to be squeezed sideways to fit, that is, a Scale below
        // 1.
        bool narrowed;
    };
    // With 10 characters, 022-271-1001 breaks after its second hyphen, since 022-271- takes 8.
    // Sendai Aoba takes 11 of 12, and the blank at the break is dropped. The 13 digits have no
    // place to break, so they are cut at 8, and ten kanji and kana go five to a line.
    const Case cases[] = {
        {"ＭＳ ゴシック", "980-0871", 8, {"980-0871"}, false},
        {"ＭＳ Ｐゴシック", "980-0871", 8, {"980-0871"}, true},
        {"ＭＳ Ｐゴシック", "022-271-1001", 13, {"022-271-1001"}, true},
        {"ＭＳ Ｐゴシック", "090-3000-0001", 13, {"090-3000-0001"}, true},
        {"ＭＳ Ｐ明朝", "2024/04/01 09:05:07", 19, {"2024/04/01 09:05:07"}, true},
        {"Noto Sans CJK JP", "022-271-1001", 13, {"022-271-1001"}, false},
        {"IPAPMincho", "info@example.co.jp", 18, {"info@example.co.jp"}, true},
        {"ＭＳ ゴシック", "ﾔﾏﾀﾞ ﾀﾛｳ", 9, {"ﾔﾏﾀﾞ ﾀﾛｳ"}, false},
        {"ＭＳ ゴシック", "山田 太郎", 10, {"山田 太郎"}, false},
        // Longer than the column.
        {"ＭＳ ゴシック", "022-271-1001", 10, {"022-271-", "1001"}, false},
        {"ＭＳ Ｐゴシック", "022-271-1001", 10, {"022-271-", "1001"}, false},
        {"ＭＳ ゴシック", "山田 太郎", 6, {"山田", "太郎"}, false},
        {"ＭＳ ゴシック", "Sendai Aoba Ichibancho", 12, {"Sendai Aoba", "Ichibancho"}, false},
        {"ＭＳ ゴシック", "0123456789012", 8, {"01234567", "89012"}, false},
        {"ＭＳ ゴシック", "東京都千代田区霞が関", 10, {"東京都千代", "田区霞が関"}, false},
    };
    TListPrintLayout layout;
    // The metrics need a device for their resolution; nothing is drawn on it, so one pixel is
    // enough.
    QImage device(1, 1, QImage::Format_RGB32);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.face) + " " + c.text + " in " + std::to_string(c.chars));
        layout.FontName = QString::fromUtf8(c.face);
        const QFont font = ListPrintFont(layout, 600);
        // The half-width kana is the unit of column widths. In a proportional face digits may be
        // wider than it, which is why eight of them can overrun a column of eight and have to be
        // narrowed.
        const int w = QFontMetrics(font, &device).horizontalAdvance(QStringLiteral("ｳ"));
        const TListCellLines cell = ListCellLines(font, &device, QString::fromUtf8(c.text), c.chars, c.chars * w);
        EXPECT_EQ(cell.Lines, c.lines);
        EXPECT_EQ(cell.Scale < 1, c.narrowed) << cell.Scale;
        // Text is not squeezed below half its width.
        EXPECT_GE(cell.Scale, 0.5);
        // The drawn width is the natural width times the scale, and each line must stay inside the
        // column, with half a pixel for rounding.
        for (const QString& line : cell.Lines)
            EXPECT_LE(QFontMetricsF(font, &device).horizontalAdvance(line) * cell.Scale, c.chars * w + 0.5)
                << line.toStdString();
    }
}

TEST_F(ListPrintPageTest, ValuesAtTheirDeclaredWidthsPrintWholeInAProportionalFace)
{
    // 〒 8, TEL 13, 携帯 13, 登録日時 19 and 更新日付 10 wide, each value as long as its column, in the
    // proportional Gothic whose digits are wider than a half-width character: one line a record.
    m_columns = {{1, 4, 0}, {10, 8, 0}, {4, 13, 0}, {8, 13, 0}, {57, 19, 0}, {61, 10, 0}};
    m_layout = TListPrintLayout();
    m_layout.FontName = QStringLiteral("ＭＳ Ｐゴシック");
    m_rows.recNos.clear();
    const int records = 30;
    for (int i = 0; i < records; ++i) {
        m_rows.recNos.append(900 + i);
        // The seven digits print with a hyphen, so they fill the 8 characters of their column. The
        // date and time below fill 19, and the update column shows the date alone in 10.
        m_cursor.addRow(900 + i, {{"Pos", QByteArray("9800871")},
                                  {"Tel", QByteArray("022-271-1001")},
                                  {"Portable1", QByteArray("090-3000-0001")},
                                  {"AddDateTime", QDateTime(QDate(2024, 4, 1), QTime(9, 5, 7))},
                                  {"UpdDateTime", QDateTime(QDate(2024, 12, 31), QTime(23, 59, 0))}});
    }
    QTemporaryDir dir;
    TPdfPrinter printer(VirtualPdfPrinterName, dir.path(), true, 600);
    const QRect area = ListPrintArea(printer.PhysicalSize(), QRect(QPoint(), printer.PageSize()), 600, 600);
    TListPageSource source = Source(600);
    source.RowsPerPage = CountRowsPerPage(m_layout, 600, area.height(), 0);
    // PdfWords reads page 1 only, so all 30 records must fit there for the counts below to hold.
    ASSERT_GE(source.RowsPerPage, records);
    QString file;
    ASSERT_EQ(PrintListPages(source, printer, &file), lpOk);
    // A value cut or wrapped would be counted under its pieces, so a count of 30 means it came
    // through whole in each record. The date and time of one cell are two words, because the tool
    // splits at the blank.
    QMap<QString, int> whole;
    for (const WordBox& w : PdfWords(file, 1))
        ++whole[w.text];
    for (const char* value : {"980-0871", "022-271-1001", "090-3000-0001", "2024/04/01", "09:05:07", "2024/12/31"})
        EXPECT_EQ(whole.value(QString::fromUtf8(value)), records) << value;
}
