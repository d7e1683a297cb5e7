// Text frames on the display list: render sizes, font heights and fitting, stale and valid renderings,
// clipping, the postal code boxes and string, and the address layouts in rows and columns.
#include "layoutobjects/CorpRect.h"
#include "layoutobjects/NameRect.h"
#include "layoutobjects/PosRect.h"

#include "platform/PdfTextMap.h"
#include "support/DrawingFixture.h"
#include "support/FrameRecords.h"

#include <hb.h>

#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include <array>
#include <cmath>
#include <cstring>
#include <functional>
#include <map>
#include <optional>
#include <set>

namespace {

class TextFrames : public DrawingTest
{
protected:
    void SetUp() override { PaperLongSide = PostcardLongSide; }
    void TearDown() override { PaperLongSide = PostcardLongSide; }
    TScopedPrinter m_printer{600};
};

double angle(const TDisplayItem& item)
{
    return std::atan2(item.transform.m12(), item.transform.m11()) * 180 / M_PI;
}

// The drawn characters grouped by baseline (rows) or by x (columns), in reading order.
// Characters in columns: an item belongs to the column whose right edge it is nearest; right to left.
int columnCount(const TMetaRect& frame, int columnWidth)
{
    std::vector<double> xs;
    for (const TDisplayItem* item : texts(frame))
        xs.push_back(item->DevicePosition().x());
    std::sort(xs.begin(), xs.end());
    int columns = xs.empty() ? 0 : 1;
    for (size_t i = 1; i < xs.size(); ++i) {
        if (xs[i] - xs[i - 1] > columnWidth)
            ++columns;
    }
    return columns;
}

class Probe : public TFrameClass<Probe, TMetaRect>
{
public:
    quint8 GetKind() const override { return 99; }
    void RenderContent(TCanvas& canvas, int width, int height) override
    {
        area = QSize(width, height);
        ++renders;
        canvas.Painter()->fillRect(0, 0, width, height, Qt::black);
    }
    QSize area;
    int renders = 0;
};

TEST_F(TextFrames, RenderSizeStaleAndMoves)
{
    Probe frame;
    frame.SetDesignRect({10, 10, 110, 60});
    frame.UpdateImage(false);
    EXPECT_EQ(frame.Metafile().Size(), QSize(625, 625));
    EXPECT_EQ(frame.area, QSize(625, 313));
    EXPECT_TRUE(frame.IsValid());

    // A move keeps the rendering; a resize renders again.
    frame.SetScreenRect({20, 30, 120, 80});
    frame.UpdateImage(false);
    EXPECT_EQ(frame.renders, 1);
    frame.SetScreenRect({20, 30, 121, 80});
    EXPECT_FALSE(frame.IsValid());
    frame.UpdateImage(false);
    EXPECT_EQ(frame.renders, 2);
    frame.UpdateImage(true);
    EXPECT_EQ(frame.renders, 3);

    // An empty rect renders nothing and stays stale.
    frame.SetDesignRect({10, 10, 10, 60});
    frame.UpdateImage(false);
    EXPECT_TRUE(frame.Metafile().IsEmpty());
    EXPECT_FALSE(frame.IsValid());
}

TEST_F(TextFrames, ClipSides)
{
    struct Case
    {
        quint8 side;
        int pos;
        QPoint inked;  // screen pixel that shows
        QPoint hidden; // screen pixel that does not
    };
    const Case cases[] = {
        {ClipLeftOf, 0, {-1, -1}, {5, 5}}, // at the left edge nothing shows
        {ClipLeftOf, 50, {40, 10}, {60, 10}},  {ClipAbove, 20, {10, 10}, {10, 30}},
        {ClipRightOf, 50, {60, 10}, {40, 10}}, {ClipBelow, 20, {10, 30}, {10, 10}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.side));
        Probe frame;
        frame.SetDesignRect({0, 0, 100, 50});
        frame.SetClipSide(c.side);
        frame.SetClipPos(c.pos);
        QImage image(100, 100, QImage::Format_RGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        frame.Draw(painter, 0, 0);
        painter.end();
        if (c.inked.x() >= 0) {
            EXPECT_EQ(image.pixel(c.inked), qRgb(0, 0, 0));
        }
        EXPECT_EQ(image.pixel(c.hidden), qRgb(255, 255, 255));
    }
}

TEST_F(TextFrames, HeightsScaleWithThePaper)
{
    TAddressRect address;
    address.SetLevel(5);
    address.UpdateFontHeight();
    EXPECT_EQ(address.ScaledHeight(), -40);
    address.SetPageSize(2970);
    EXPECT_EQ(address.ScaledHeight(), -80); // -80.27 cut towards zero
    PaperLongSide = 2970;
    address.SetSender(true);
    address.SetLevel(1);
    address.UpdateFontHeight();
    EXPECT_EQ(address.ScaledHeight(), -30);
    address.SetInBlock(true); // a sender block member uses the recipient row
    address.UpdateFontHeight();
    EXPECT_EQ(address.ScaledHeight(), -36);

    TPosRect postal;
    EXPECT_EQ(postal.BaseHeight(), -24);
    postal.SetSender(true);
    postal.UpdateFontHeight();
    EXPECT_EQ(postal.BaseHeight(), -19);

    const std::pair<int, int> points[] = {{0, 0}, {1, 7}, {24, 30}, {25, 36}, {26, 48}, {27, 72}, {28, 0}};
    for (const auto& [index, pt] : points)
        EXPECT_EQ(FixedPointSize(index), pt) << index;
}

TEST_F(TextFrames, FitFontHeight)
{
    struct Case
    {
        int height;
        double available;
        double needed;
        bool grow;
        bool result;
        int after;
    };
    const Case cases[] = {
        {-41, 50, 100, false, true, -20}, {-41, 100, 50, false, true, -41}, {-41, 100, 50, true, true, -82},
        {-1, 50, 100, false, false, -1},  {-41, -5, 10, false, true, -41},  {-41, 10, 0, true, true, -41},
    };
    for (const Case& c : cases) {
        TCanvas canvas(nullptr, 600, 600);
        canvas.SetFontHeight(c.height);
        EXPECT_EQ(TMetaRect::FitFontHeight(canvas, c.available, c.needed, c.grow), c.result) << c.height;
        EXPECT_EQ(canvas.FontHeight(), c.after) << c.available;
    }
}

TEST_F(TextFrames, PostalBoxesAdvanceByThePrintedPitches)
{
    TPosRect frame;
    frame.SetDesignRect({0, 0, 180, 40}); // 1125 printer pixels: the row of boxes at scale 1125/1128
    frame.SetText(QStringLiteral("10000139"));
    frame.UpdateImage(false);
    const auto items = texts(frame);
    ASSERT_EQ(items.size(), 8u);
    QList<int> advances;
    for (size_t i = 1; i < items.size(); ++i) {
        advances << qRound(items[i]->DevicePosition().x() - items[i - 1]->DevicePosition().x());
        EXPECT_EQ(items[i]->DevicePosition().y(), items[0]->DevicePosition().y());
    }
    EXPECT_EQ(advances, (QList<int>{165, 165, 180, 161, 161, 161, 135}));

    // The digit fills its box less 1.8 mm, and the first digit is centred in the first box.
    const QFontMetricsF metrics(items[0]->font);
    const double digit = metrics.horizontalAdvance(u'1');
    const double box = std::round(57 / 254.0 * 600 * 1125 / 1128);
    EXPECT_NEAR(digit, std::round((57 - 18) / 254.0 * 600 * 1125 / 1128), 2);
    EXPECT_NEAR(items[0]->DevicePosition().x() + digit / 2, (1125 - 1125) / 2 + box / 2, 2);

    // Upside down, the digits run from the right, turned.
    const double firstX = items[0]->DevicePosition().x();
    frame.SetUpsideDown(true);
    frame.UpdateImage(false);
    const auto turned = texts(frame);
    ASSERT_EQ(turned.size(), 8u);
    EXPECT_NEAR(std::abs(angle(*turned[0])), 180, 1e-9);
    EXPECT_NEAR(turned[0]->DevicePosition().x(), 1125 - firstX, 1);
    EXPECT_GT(turned[0]->DevicePosition().x(), turned[1]->DevicePosition().x());
}

TEST_F(TextFrames, PostalStringModeIsOneCentredRun)
{
    for (const char* text : {"〒100-0005", "100-0005"}) {
        TPosRect frame;
        frame.SetDesignRect({0, 0, 200, 30});
        frame.SetText(QString::fromUtf8(text));
        frame.UpdateImage(false);
        const QStringList lines = rows(frame);
        ASSERT_EQ(lines.size(), 1) << text;
        EXPECT_EQ(lines[0], QString::fromUtf8(text));
        const auto items = texts(frame);
        const double left = items.front()->DevicePosition().x();
        const double right = items.back()->DevicePosition().x() +
                             QFontMetricsF(items.back()->font).horizontalAdvance(items.back()->text);
        EXPECT_NEAR(left, 1250 - right, 3) << text; // centred in w = 1250
    }
    TPosRect empty;
    empty.SetDesignRect({0, 0, 200, 30});
    empty.UpdateImage(false);
    EXPECT_TRUE(empty.Metafile().IsEmpty());
}

TEST_F(TextFrames, HorizontalAddressJoinsAndRows)
{
    struct Case
    {
        const char* name;
        TRect rect;
        std::array<const char*, 3> lines;
        QStringList expected;
    };
    const Case cases[] = {
        {"short first line joins",
         {0, 0, 400, 80},
         {"東京都", "千代田区丸の内一丁目", ""},
         {"東京都千代田区丸の内一丁目"}},
        {"narrow pair joins",
         {0, 0, 400, 80},
         {"東京都千代田区", "丸の内一丁目", ""},
         {"東京都千代田区丸の内一丁目"}},
        {"two rows",
         {0, 0, 200, 80},
         {"東京都千代田区丸の内", "一丁目二番三号丸の内ビル", ""},
         {"東京都千代田区丸の内", "一丁目二番三号丸の内ビル"}},
        {"three rows",
         {0, 0, 200, 120},
         {"東京都千代田区丸の内", "一丁目二番三号丸の内", "丸の内ビルディング２０階"},
         {"東京都千代田区丸の内", "一丁目二番三号丸の内", "丸の内ビルディング２０階"}},
        {"short middle joins last",
         {0, 0, 300, 120},
         {"東京都千代田区丸の内", "一丁目", "二番三号"},
         {"東京都千代田区丸の内", "一丁目二番三号"}},
        {"empty lines skipped", {0, 0, 400, 80}, {"", "東京都千代田区", ""}, {"東京都千代田区"}},
        // A number or letter starting a joined line stays apart from a number ending the line before.
        {"room number alone",
         {0, 0, 400, 80},
         {"東京都新宿区", "西新宿２－５－１", "３０１"},
         {"東京都新宿区", "西新宿２－５－１　３０１"}},
        {"building letter",
         {0, 0, 400, 80},
         {"東京都新宿区", "西新宿５－６", "Ｆ棟２０３"},
         {"東京都新宿区", "西新宿５－６　Ｆ棟２０３"}},
        {"building name",
         {0, 0, 400, 80},
         {"東京都新宿区", "西新宿５－６", "新宿ビル"},
         {"東京都新宿区", "西新宿５－６新宿ビル"}},
        {"narrower than the margins", {0, 0, 7, 80}, {"東京都", "", ""}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TAddressRect frame;
        frame.SetHorizontal(true);
        frame.SetDesignRect(c.rect);
        for (int i = 0; i < 3; ++i)
            frame.SetLine(i, QString::fromUtf8(c.lines[size_t(i)]));
        frame.UpdateImage(false);
        EXPECT_EQ(rows(frame), c.expected);
    }

    // Two rows: the first flush left at the margin, the second flush right.
    TAddressRect frame;
    frame.SetHorizontal(true);
    frame.SetDesignRect({0, 0, 200, 80});
    frame.SetLine(0, QStringLiteral("東京都千代田区丸の内"));
    frame.SetLine(1, QStringLiteral("一丁目二番三号丸の内ビル"));
    frame.UpdateImage(false);
    const auto items = texts(frame);
    EXPECT_EQ(items.front()->DevicePosition().x(), 25); // 4 design pixels at 600 dpi
    const TDisplayItem* last = items.back();
    const double right = last->DevicePosition().x() + QFontMetricsF(last->font).horizontalAdvance(last->text);
    EXPECT_NEAR(right, 1250 - 25, 2);
}

TEST_F(TextFrames, VerticalAddressSetsShortDigitRunsAcross)
{
    struct Case
    {
        const char* line;
        bool verticalDigits;
        QStringList across; // runs drawn side by side, unturned, on one baseline
        int uprightDigits;  // full-width digits standing in the column
    };
    const Case cases[] = {
        {"千代田区１２番地", false, {"12"}, 0},
        {"千代田区３０５号", false, {"305"}, 0},
        {"番号１２３４５６７", false, {}, 7},
        {"千代田区１２番地", true, {}, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        TAddressRect frame;
        frame.SetDesignRect({0, 0, 60, 300});
        frame.SetVerticalDigits(c.verticalDigits);
        frame.SetLine(0, QString::fromUtf8(c.line));
        frame.UpdateImage(false);
        std::map<int, QString> acrossByY;
        int upright = 0;
        for (const TDisplayItem* item : texts(frame)) {
            EXPECT_EQ(angle(*item), 0) << item->text.toStdString();
            const QChar ch = item->text[0];
            if (ch >= u'0' && ch <= u'9')
                acrossByY[qRound(item->DevicePosition().y())] += item->text;
            if (ch >= QChar(0xFF10) && ch <= QChar(0xFF19))
                ++upright;
        }
        QStringList across;
        for (const auto& [y, run] : acrossByY)
            across << run;
        EXPECT_EQ(across, c.across);
        EXPECT_EQ(upright, c.uprightDigits);
    }
}

TEST_F(TextFrames, VerticalAddressKeepsARoomNumberApart)
{
    // The room number stored alone joins the house number's column, a blank cell below it: as far below the
    // 1 as the 1 is below the 5, the dash between those taking the blank's place.
    TAddressRect frame;
    frame.SetDesignRect({0, 0, 60, 300});
    frame.SetLine(0, QStringLiteral("西新宿２－５－１"));
    frame.SetLine(1, QStringLiteral("３０１"));
    frame.UpdateImage(false);
    std::map<int, QString> byY;
    for (const TDisplayItem* item : texts(frame))
        byY[qRound(item->DevicePosition().y())] += item->text;
    std::map<QString, int> yOf;
    for (const auto& [y, text] : byY)
        yOf.emplace(text, y);
    ASSERT_TRUE(yOf.count("5") && yOf.count("1") && yOf.count("301")) << byY.size();
    EXPECT_NEAR(yOf["301"] - yOf["1"], yOf["1"] - yOf["5"], 2);
}

TEST_F(TextFrames, VerticalAddressColumns)
{
    struct Case
    {
        const char* name;
        std::array<const char*, 3> lines;
        int columns;
    };
    const Case cases[] = {
        {"two-character first line joins first", {"東京", "千代田区丸の内", ""}, 1},
        {"two columns", {"東京都千代田区丸の内一丁目二番三号", "丸の内ビルディング二十階受付", ""}, 2},
        {"three columns",
         {"東京都千代田区丸の内一丁目二番三号", "丸の内ビルディング二十階受付", "株式会社見本商事総務部御中"},
         3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TAddressRect frame;
        frame.SetDesignRect({0, 0, 120, 300});
        for (int i = 0; i < 3; ++i)
            frame.SetLine(i, QString::fromUtf8(c.lines[size_t(i)]));
        frame.UpdateImage(false);
        EXPECT_EQ(columnCount(frame, 40), c.columns);
        EXPECT_EQ(frame.Metafile().AllText().size(),
                  QString::fromUtf8(c.lines[0]).size() + QString::fromUtf8(c.lines[1]).size() +
                      QString::fromUtf8(c.lines[2]).size()); // nothing is cut
    }
}

// The care-of words (…様方, …気付, from the last blank before them, a host's surname with them) begin a line
// and end one in either writing (a section of their field going on after them), even where the lines would
// otherwise run together; the address before them and a long care-of wrap as any address line, so a
// label's frame still reads at 2 mm; nothing is lost.
TEST_F(TextFrames, CareOfWordsBeginALineOfTheirOwn)
{
    struct Case
    {
        const char* what;
        std::array<const char*, 3> lines;
        const char* careOf;
        bool label; // a label's address frame, else room enough for every line to run into one
    };
    const Case cases[] = {
        {"after the street address",
         {"東京都世田谷区北沢三丁目４番１５号", "佐々木　正人様方", ""},
         "佐々木正人様方",
         false},
        {"after a short first line", {"東京都", "佐々木　正人様方", ""}, "佐々木正人様方", false},
        {"after a short house number",
         {"東京都世田谷区北沢", "三丁目４番１５号", "佐々木　正人様方"},
         "佐々木正人様方",
         false},
        {"before a building",
         {"東京都世田谷区北沢三丁目４番１５号", "佐々木　正人様方", "北沢ハイツ２０１"},
         "佐々木正人様方",
         false},
        {"at a hotel",
         {"北海道札幌市中央区北一条西", "札幌グランドホテル気付", ""},
         "札幌グランドホテル気付",
         false},
        {"after a building in the same field",
         {"東京都渋谷区神宮前六丁目", "メディカルスクエア　山本建設株式会社気付", ""},
         "山本建設株式会社気付",
         false},
        {"a whole field without a blank",
         {"東京都豊島区長崎五丁目１番３４号", "",
          "グランドメゾン東長崎中原サウスウィングタワー北館第三十八号棟二十五階二千五百一号室総務部気付"},
         "グランドメゾン東長崎中原サウスウィングタワー北館第三十八号棟二十五階二千五百一号室総務部気付",
         true},
        {"a section after a long building",
         {"大阪府大阪市北区梅田三丁目１番１号", "",
          "第２郵便ハウス５０１　サウスウィングタワー北館１５階　１５０１号室　総務部気付"},
         "総務部気付",
         true},
        {"a firm written with a blank after 医療法人社団",
         {"神奈川県藤沢市片瀬海岸九丁目三番三十一号", "ならびにコーポ", "医療法人社団　物産設計ひまわり気付"},
         "医療法人社団物産設計ひまわり気付",
         false},
        {"a firm after a building",
         {"東京都渋谷区神宮前六丁目２５番１４号", "",
          "神宮前メディカルスクエア東棟十二階一二〇五号室　山本建設株式会社気付"},
         "山本建設株式会社気付",
         true},
        {"a host's name after a building and a firm",
         {"大阪府大阪市北区大深町四番二十号", "",
          "ノースゲートビルディング二十二階　株式会社なにわ企画　高橋　誠様方"},
         "高橋誠様方",
         true},
        {"a section after the care-of words",
         {"東京都千代田区丸の内二丁目７番３号", "", "東京ビル　総務部気付　山田　太郎"},
         "総務部気付　山田　太郎",
         false},
        {"a section after a care-of after a building",
         {"東京都港区海岸一丁目２番３号", "", "ノースポートビル二十三階　受付センター気付　営業部"},
         "受付センター気付　営業部",
         true},
    };
    // Every character, in any order: numbers set across a column can read out of order in the line helper.
    auto plain = [](QString text) {
        QList<uint> chars = text.normalized(QString::NormalizationForm_KC).remove(u' ').toUcs4();
        std::sort(chars.begin(), chars.end());
        return QString::fromUcs4(reinterpret_cast<const char32_t*>(chars.constData()), chars.size());
    };
    for (const Case& c : cases) {
        for (const bool horizontal : {true, false}) {
            SCOPED_TRACE(std::string(c.what) + (horizontal ? " in rows" : " in columns"));
            TAddressRect frame;
            frame.SetHorizontal(horizontal);
            // A label's columns take a little more room across: a house number of four digits set across
            // one is two characters wide.
            const TRect room = c.label ? (horizontal ? TRect{0, 0, 227, 50} : TRect{0, 0, 64, 227})
                                       : (horizontal ? TRect{0, 0, 900, 120} : TRect{0, 0, 120, 900});
            frame.SetDesignRect(room);
            QString all;
            for (int i = 0; i < 3; ++i) {
                frame.SetLine(i, QString::fromUtf8(c.lines[size_t(i)]));
                all += QString::fromUtf8(c.lines[size_t(i)]);
            }
            frame.UpdateImage(false);
            const QStringList drawn = readingLines(frame);
            EXPECT_TRUE(StandsOnLinesOfItsOwn(drawn, QString::fromUtf8(c.careOf)))
                << drawn.join(u'/').toStdString();
            EXPECT_EQ(plain(drawn.join(QString())).toStdString(), plain(all).toStdString());
            // Where one line holds the care-of words, they stand on one.
            if (!c.label) {
                const QString careOf = plain(QString::fromUtf8(c.careOf));
                EXPECT_TRUE(std::any_of(drawn.begin(), drawn.end(),
                                        [&](const QString& line) { return plain(line) == careOf; }))
                    << drawn.join(u'/').toStdString();
            }
            if (c.label) {
                for (const TDisplayItem* item : texts(frame))
                    EXPECT_GE(item->font.pixelSize() * 25.4 / 600, 2.0) << drawn.join(u'/').toStdString();
            }
        }
    }
}

// A long line before care-of words set apart in one field: the two lines stack without the indent the
// two-line layout keeps beside its longer line, the care-of words at the end of their line as there, so the
// frame reads at the size its longer line fits the width at (2.62 mm with the indent, 2.75 mm without).
TEST_F(TextFrames, CareOfAfterALongLineReadsAtTheLongerLinesSize)
{
    struct Case
    {
        const char* what;
        const char* line;
        const char* careOf;
    };
    const Case cases[] = {
        {"a firm after a building", "神宮前メディカルスクエア東棟十二階一二〇五号室　山本建設株式会社気付",
         "山本建設株式会社気付"},
        {"a host after a tower", "サウスウィングタワー北館第三十八号棟二十五階　高橋　誠様方", "高橋誠様方"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A label's third address line: two lines' room, a little wider than the longer line at 2.75 mm.
        TAddressRect frame;
        frame.SetHorizontal(true);
        frame.SetDesignRect(TRect{0, 0, 249, 34});
        frame.SetLine(0, QString::fromUtf8(c.line));
        frame.UpdateImage(false);
        const QStringList drawn = readingLines(frame);
        ASSERT_EQ(drawn.size(), 2) << drawn.join(u'/').toStdString();
        EXPECT_TRUE(StandsOnLinesOfItsOwn(drawn, QString::fromUtf8(c.careOf)))
            << drawn.join(u'/').toStdString();
        // Each line's start: the care-of words' stands to the right of the longer line's.
        double least = 100, lineStart = 1e9, careOfStart = 1e9;
        const QString careOf = QString::fromUtf8(c.careOf);
        for (const TDisplayItem* item : texts(frame)) {
            least = std::min(least, item->font.pixelSize() * 25.4 / 600);
            const double x = item->DevicePosition().x();
            double& start = careOf.contains(item->text.trimmed()) && !item->text.trimmed().isEmpty() &&
                                    item->DevicePosition().y() > texts(frame).front()->DevicePosition().y()
                                ? careOfStart
                                : lineStart;
            start = std::min(start, x);
        }
        EXPECT_GE(least, 2.7) << drawn.join(u'/').toStdString();
        EXPECT_GT(careOfStart, lineStart + 600 / 25.4 * 5);
    }
}

} // namespace

namespace {

// The em of a drawn run in mm at the fixture's 600 dpi.
double emMm(const TDisplayItem& item)
{
    return item.font.pixelSize() * 25.4 / 600;
}

TEST_F(TextFrames, LongLinesWrapBeforeTheyFallBelowTwoMillimetres)
{
    // An address at the limits of its fields, a long company line, and a company block above a name.
    const QStringList limits = {
        QStringLiteral("北海道札幌市中央区北三条西二十一丁目１"),
        QStringLiteral("北海道大学北キャンパス総合研究棟第二号館西側別棟四階四〇三号室国際"
                       "交流推進センター分室内第七研究室内"),
        QStringLiteral("一般財団法人北海道地域文化振興財団気付　国際交流事業部　観光振興担"
                       "当　第三事業推進グループ宛（総務課文書係受付窓口）")};
    const QString association =
        QStringLiteral("一般社団法人日本国際観光振興ならびに地域文化交流推進協議会東日本統括支部事務局");
    struct Case
    {
        const char* what;
        std::function<std::unique_ptr<TMetaRect>()> make;
        QStringList texts; // every character of these is drawn
        int longSide, shortSide;
    };
    const Case cases[] = {
        {"a short address line and a long one",
         [] {
             auto frame = std::make_unique<TAddressRect>();
             frame->SetLine(0, QStringLiteral("東京都千代田区"));
             frame->SetLine(1, QStringLiteral("霞が関見本第二ビルディング東館二十階２１３室"));
             return frame;
         },
         {QStringLiteral("東京都千代田区"), QStringLiteral("霞が関見本第二ビルディング東館二十階２１３室")},
         120,
         90},
        {"an address at its field limits",
         [&] {
             auto frame = std::make_unique<TAddressRect>();
             for (int i = 0; i < 3; ++i)
                 frame->SetLine(i, limits[i]);
             return frame;
         },
         limits, 360, 120},
        {"a long company line",
         [&] {
             auto frame = std::make_unique<TCorpRect>();
             frame->SetText(association);
             return frame;
         },
         {association},
         240,
         60},
        {"a long title in a narrow frame beside others",
         [] {
             auto frame = std::make_unique<TCorpRect>();
             frame->SetText(QStringLiteral("東日本統括支部事務局次長兼総務担当"));
             return frame;
         },
         {QStringLiteral("東日本統括支部事務局次長兼総務担当")},
         75,
         38},
        {"a long company above a name",
         [&] {
             auto frame = std::make_unique<TNameRect>();
             frame->SetNameKind(NameKindCompany);
             frame->SetName(QStringLiteral("森 昭"));
             frame->SetHonorific(QStringLiteral("様"));
             frame->SetCompany(association);
             return frame;
         },
         {association, QStringLiteral("森昭様")},
         300,
         160},
    };
    for (const Case& c : cases) {
        for (const bool horizontal : {true, false}) {
            SCOPED_TRACE(std::string(c.what) + (horizontal ? " in rows" : " in columns"));
            std::unique_ptr<TMetaRect> frame = c.make();
            frame->SetHorizontal(horizontal);
            frame->SetDesignRect(horizontal ? TRect{0, 0, c.longSide, c.shortSide}
                                            : TRect{0, 0, c.shortSide, c.longSide});
            frame->UpdateImage(false);
            QString drawn;
            for (const TDisplayItem* item : texts(*frame)) {
                EXPECT_GE(emMm(*item), 2.0) << item->text.toStdString();
                drawn += item->text;
            }
            drawn.remove(u' ').remove(QStringLiteral("　"));
            QString expected = c.texts.join(QString());
            expected.remove(QStringLiteral("　"));
            // Nothing is lost in the breaks (short numbers in columns are set in half-width digits).
            EXPECT_EQ(drawn.size(), expected.size()) << drawn.toStdString();
        }
    }
}

// The wrap rounds stop where a try can read no larger than the best for the rows it stacks: a frame given
// more room across its rows reads no smaller, however many rounds its best stacking takes.
TEST_F(TextFrames, MoreRoomAcrossTheRowsNeverReadsAnAddressSmaller)
{
    const std::vector<QStringList> addresses = {
        {QStringLiteral("北海道札幌市中央区北三条西二十一丁目１"),
         QStringLiteral(
             "北海道大学北キャンパス総合研究棟第二号館西側別棟四階四〇三号室国際交流推進センター分室内"),
         QStringLiteral("一般財団法人北海道地域文化振興財団気付")},
        {QStringLiteral("東京都豊島区南長崎三丁目二十五番一号"),
         QStringLiteral(
             "グランドメゾン東長崎中原サウスウィングタワー北館第三十八号棟二十五階二千五百一号室総務部気付")},
        {QStringLiteral("大阪府大阪市北区梅田一丁目１２－３４"),
         QStringLiteral("ノースゲートビルディング二十二階 株式会社なにわ企画 高橋 誠様方")},
    };
    for (const QStringList& lines : addresses)
        for (const bool horizontal : {true, false}) {
            SCOPED_TRACE(lines.front().toStdString() + (horizontal ? " in rows" : " in columns"));
            TAddressRect frame;
            for (int i = 0; i < int(lines.size()); ++i)
                frame.SetLine(i, lines[i]);
            frame.SetHorizontal(horizontal);
            double before = -1;
            int rounds = 0;
            for (int across = 24; across <= 112; across += 8) {
                frame.SetDesignRect(horizontal ? TRect{0, 0, 200, across} : TRect{0, 0, across, 200});
                const double em = frame.EmRangeMm().first;
                ASSERT_GT(em, 0) << across;
                EXPECT_GE(em, before - 1e-9) << across;
                rounds += em > before + 1e-9;
                before = em;
            }
            // The sweep meets stackings of several rows, each reading larger.
            EXPECT_GE(rounds, 4);
        }
}

TEST_F(TextFrames, LinesOfOneAddressInFramesOfTheirOwnShareOneSize)
{
    for (const bool horizontal : {true, false}) {
        SCOPED_TRACE(horizontal ? "rows" : "columns");
        std::array<TAddressRect, 3> lines;
        std::vector<TAddressRect*> group;
        const char* texts3[] = {"東京都千代田区霞が関一丁目２番３",
                                "霞が関見本第二ビルディング東館二十階２１３室", "見本課"};
        for (int i = 0; i < 3; ++i) {
            TAddressRect& line = lines[size_t(i)];
            line.SetHorizontal(horizontal);
            line.SetDesignRect(horizontal ? TRect{0, 30 * i, 300, 30 * i + 30}
                                          : TRect{30 * i, 0, 30 * i + 30, 300});
            line.SetLine(0, QString::fromUtf8(texts3[i]));
            group.push_back(&line);
        }
        for (TAddressRect* line : group)
            line->SetLineGroup(group);
        std::set<int> sizes;
        for (TAddressRect* line : group) {
            line->UpdateImage(false);
            for (const TDisplayItem* item : texts(*line))
                sizes.insert(item->font.pixelSize());
        }
        EXPECT_EQ(sizes.size(), 1u);
        // A new text in one line sizes the others again.
        lines[1].SetLine(0, QStringLiteral("霞が関"));
        EXPECT_FALSE(lines[0].IsValid());
    }
}

TEST_F(TextFrames, DigitsAcrossAColumnReadAtItsSize)
{
    // One size for a column: a number set across is as large as the characters above it, unsqueezed, and
    // widens its column (the column is as wide as its widest block); every glyph stays inside the frame.
    struct Case
    {
        int width;
        std::array<const char*, 3> lines;
        const char* across;
    };
    const Case cases[] = {
        {30, {"霞が関２号", "", ""}, "2"},
        {30, {"霞が関２０号", "", ""}, "20"},
        {30, {"霞が関２０２号", "", ""}, "202"},
        {30, {"霞が関１２０５号室", "", ""}, "1205"},
        {24, {"霞が関１２０５号室", "", ""}, "1205"},
        {60, {"東京都千代田区霞が関一丁目", "見本ビル１２０５号室", ""}, "1205"},
        {60, {"東京都千代田区", "霞が関二丁目２０２番", "見本ハイツ１２０５号"}, "1205"},
        // Long enough to wrap into columns of its own.
        {40,
         {"北海道札幌市中央区北三条西二十一丁目１２０５",
          "北海道大学北キャンパス総合研究棟第二号館西側別棟四階４０３号室国際交流推進センター分室内", ""},
         "403"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + " " + c.lines[0] + c.lines[1]);
        TAddressRect frame;
        frame.SetDesignRect({0, 0, c.width, 300});
        for (int i = 0; i < 3; ++i)
            frame.SetLine(i, QString::fromUtf8(c.lines[size_t(i)]));
        frame.UpdateImage(false);
        const QSize area = frame.Metafile().Size();
        std::set<int> sizes;
        QString digits;
        for (const TDisplayItem* item : texts(frame)) {
            sizes.insert(item->font.pixelSize());
            EXPECT_NEAR(std::abs(item->transform.m11()), std::abs(item->transform.m22()), 1e-9)
                << item->text.toStdString();
            if (item->text[0].isDigit() && item->text[0].unicode() < 0x80)
                digits += item->text;
            QPainterPath path;
            path.addText(item->position, item->font, item->text);
            const QRectF ink = item->transform.map(path).boundingRect();
            EXPECT_GE(ink.left(), 0) << item->text.toStdString();
            EXPECT_LE(ink.right(), area.width()) << item->text.toStdString();
        }
        EXPECT_EQ(sizes.size(), 1u);
        EXPECT_TRUE(digits.contains(QString::fromLatin1(c.across))) << digits.toStdString();
    }
}

TEST_F(TextFrames, VerticalDashesTakeTheFacesVerticalForms)
{
    // In a column the long mark and dashes stand in the glyphs the face designed for vertical writing (its
    // 'vert' forms, named here as the face names them), never the row's glyph turned; so does the printout.
    const struct
    {
        const char* mark;
        const char* glyphName;
    } cases[] = {{"ー", "aj7891"}, {"―", "aj7892"}, {"‐", "aj7893"}, {"～", "aj7894"}, {"「", "aj7911"}};
    hb_blob_t* blob = hb_blob_create_from_file("/usr/share/fonts/opentype/ipafont-mincho/ipam.ttf");
    hb_face_t* face = hb_face_create(blob, 0);
    hb_font_t* font = hb_font_create(face);
    for (const auto& c : cases) {
        const QString mark = QString::fromUtf8(c.mark);
        SCOPED_TRACE(c.mark);
        TAddressRect frame;
        frame.SetDesignRect({0, 0, 60, 300});
        frame.SetLine(0, QStringLiteral("霞が関１") + mark + QStringLiteral("２３") + mark +
                             QStringLiteral("４５６"));
        frame.UpdateImage(false);
        int marks = 0;
        for (const TDisplayItem* item : texts(frame)) {
            if (item->text != mark)
                continue;
            ++marks;
            EXPECT_TRUE(item->verticalForms);
            EXPECT_EQ(angle(*item), 0);
        }
        EXPECT_EQ(marks, 2);

        QImage page(frame.Metafile().Size(), QImage::Format_RGB32);
        page.fill(Qt::white);
        QPainter painter(&page);
        TGlyphUse use;
        frame.Metafile().Replay(painter, 1, 1, &use);
        painter.end();
        QStringList drawn;
        for (const TGlyphUse::Face& f : use.Faces()) {
            ASSERT_EQ(f.font.familyName().compare(QStringLiteral("IPAMincho"), Qt::CaseInsensitive), 0);
            for (qsizetype g = 0; g < f.glyphs.size(); ++g) {
                char name[64] = "";
                if (f.texts[g] == mark && hb_font_get_glyph_name(font, f.glyphs[g], name, sizeof name))
                    drawn << QString::fromLatin1(name);
            }
        }
        EXPECT_EQ(drawn, QStringList{QString::fromLatin1(c.glyphName)});
    }
    hb_font_destroy(font);
    hb_face_destroy(face);
    hb_blob_destroy(blob);
}

TEST_F(TextFrames, AssignCopiesLookNotContents)
{
    TAddressRect source;
    source.SetDesignRect({1, 2, 30, 40});
    TFontSpec gothic;
    gothic.name = QStringLiteral("ＭＳ ゴシック");
    source.SetFont(gothic, 0xFF);
    source.SetHorizontal(true);
    source.SetUpsideDown(true);
    source.SetLevel(5);
    source.UpdateFontHeight();
    source.SetFixedFontSize(4);
    source.SetClipSide(ClipAbove);
    source.SetLine(0, QStringLiteral("東京都"));
    source.SetVisible(false);

    TAddressRect copy;
    copy.SetZoom(2);
    copy.Assign(source);
    EXPECT_EQ(copy.GetDesignRect(), source.GetDesignRect());
    EXPECT_EQ(copy.GetScreenRect(), (TRect{2, 4, 60, 80})); // the receiver's own zoom
    EXPECT_FALSE(copy.Visible());
    EXPECT_EQ(copy.Font().name, gothic.name);
    EXPECT_EQ(copy.FontColor(), 0xFFu);
    EXPECT_TRUE(copy.Horizontal());
    EXPECT_TRUE(copy.UpsideDown());
    EXPECT_EQ(copy.Level(), 5);
    EXPECT_EQ(copy.ScaledHeight(), -40);
    EXPECT_EQ(copy.FixedSizeIndex(), 0);
    EXPECT_EQ(copy.ClipSide(), ClipNone);
    EXPECT_EQ(copy.GetLine(0), QString());

    TPosRect postal; // a postal frame takes the text look only
    postal.Assign(source);
    EXPECT_EQ(postal.Font().name, gothic.name);
    EXPECT_EQ(postal.ScaledHeight(), -40);
}

// Where two renderings differ, the first item that does; empty where they are alike.
std::string renderingDifference(const TDisplayList& a, const TDisplayList& b)
{
    if (a.Size() != b.Size() || a.DpiX() != b.DpiX() || a.DpiY() != b.DpiY())
        return "size or resolution";
    if (a.Items().size() != b.Items().size())
        return "item count " + std::to_string(a.Items().size()) + " / " + std::to_string(b.Items().size());
    for (size_t i = 0; i < a.Items().size(); ++i) {
        const TDisplayItem &x = a.Items()[i], &y = b.Items()[i];
        if (x.kind != y.kind || x.text != y.text || !(x.font == y.font) || x.transform != y.transform ||
            x.position != y.position || x.pen != y.pen || x.brush != y.brush || x.clipped != y.clipped ||
            x.clip != y.clip || x.path != y.path || x.verticalForms != y.verticalForms ||
            x.target != y.target)
            return "item " + std::to_string(i) + " (" + x.text.toStdString() + " / " + y.text.toStdString() +
                   ")";
    }
    return {};
}

TEST_F(TextFrames, AKeptRenderingEqualsOneRenderedAnew)
{
    // Every kind of text frame through each kind of change and back: after the change the frame renders and
    // measures as a copy of it rendering anew does, never as before; set back, it takes its earlier rendering
    // again.
    std::array<TAddressRect, 2> address;
    std::vector<TAddressRect*> group;
    const char* lines[] = {"石川県金沢市見本町一丁目２番３号", "見本第二ビルディング十二階"};
    for (int i = 0; i < 2; ++i) {
        TAddressRect& line = address[size_t(i)];
        line.SetSender(true);
        line.SetDesignRect({200 - 30 * i, 20, 230 - 30 * i, 300});
        line.SetLine(0, QString::fromUtf8(lines[i]));
        group.push_back(&line);
    }
    for (TAddressRect* line : group)
        line->SetLineGroup(group);
    TNameRect name;
    name.SetSender(true);
    name.SetNameKind(NameKindCompany);
    name.SetName(QStringLiteral("北陸 一郎"));
    name.SetCompany(QStringLiteral("株式会社北陸見本材料"));
    name.SetCorpLine(1, QStringLiteral("技術開発部"));
    name.SetTitle(QStringLiteral("部長"));
    name.SetDesignRect({100, 20, 160, 300});
    TCorpRect corp;
    corp.SetSender(true);
    corp.SetText(QStringLiteral("先端複合材料研究開発センター"));
    corp.SetDesignRect({60, 20, 90, 300});
    TAdditionRect contact;
    contact.SetHeading(QStringLiteral("TEL"));
    contact.SetText(QStringLiteral("076-123-4567"));
    contact.SetDesignRect({20, 20, 50, 300});
    TPosRect postal;
    postal.SetSender(true);
    postal.SetText(QStringLiteral("9200000"));
    postal.SetDesignRect({20, 310, 200, 400});

    for (TMetaRect* frame :
         std::initializer_list<TMetaRect*>{&address[0], &address[1], &name, &corp, &postal})
        frame->UpdateFontHeight(); // the sender's heights
    struct Change
    {
        const char* what;
        std::function<void()> apply;
        std::function<void()> undo;
    };
    const auto rectChange = [](TMetaRect& frame, const char* what, TRect to) {
        const TRect from = frame.GetDesignRect();
        return Change{what, [&frame, to] { frame.SetDesignRect(to); },
                      [&frame, from] { frame.SetDesignRect(from); }};
    };
    std::optional<TScopedPrinter> printer;
    // Changes every frame takes, then each kind's own.
    const auto common = [&](TMetaRect& frame) {
        const TRect r = frame.GetDesignRect();
        TFontSpec gothic = frame.Font();
        gothic.name = QStringLiteral("ＭＳ ゴシック");
        const TFontSpec font = frame.Font();
        return std::vector<Change>{
            rectChange(frame, "narrower", {r.left, r.top, r.right - 8, r.bottom}),
            rectChange(frame, "shorter", {r.left, r.top, r.right, r.bottom - 60}),
            {"another face", [&frame, gothic] { frame.SetFont(gothic, 0); },
             [&frame, font] { frame.SetFont(font, 0); }},
            {"another colour", [&frame, font] { frame.SetFont(font, 0xFF); },
             [&frame, font] { frame.SetFont(font, 0); }},
            {"across", [&frame] { frame.SetHorizontal(true); }, [&frame] { frame.SetHorizontal(false); }},
            {"upside down", [&frame] { frame.SetUpsideDown(true); },
             [&frame] { frame.SetUpsideDown(false); }},
            {"a fixed size", [&frame] { frame.SetFixedFontSize(3); },
             [&frame] { frame.SetFixedFontSize(0); }},
            {"a larger paper", [&frame] { frame.SetPageSize(2 * PostcardLongSide); },
             [&frame] { frame.SetPageSize(PostcardLongSide); }},
            {"clipped",
             [&frame, r] {
                 frame.SetClipSide(ClipBelow);
                 frame.SetClipPos(r.top + 100);
             },
             [&frame] {
                 frame.SetClipSide(ClipNone);
                 frame.SetClipPos(0);
             }},
            {"another resolution",
             [&frame, &printer] {
                 printer.emplace(300);
                 frame.SetDesignRect(frame.GetDesignRect());
             },
             [&frame, &printer] {
                 printer.emplace(600);
                 frame.SetDesignRect(frame.GetDesignRect());
             }},
        };
    };
    const auto textChange = [](auto& frame, const char* what, auto set, auto get, const char* to) {
        const QString from = get(frame);
        return Change{what, [&frame, set, to] { set(frame, QString::fromUtf8(to)); },
                      [&frame, set, from] { set(frame, from); }};
    };
    struct Frame
    {
        const char* what;
        TMetaRect* frame;
        std::vector<Change> own;
    };
    const TRect second = address[1].GetDesignRect();
    std::vector<Frame> frames = {
        {"address",
         &address[0],
         {textChange(
              address[0], "its text", [](TAddressRect& f, const QString& t) { f.SetLine(0, t); },
              [](TAddressRect& f) { return f.GetLine(0); }, "石川県金沢市見本町一丁目"),
          textChange(
              address[1], "the group's other line",
              [](TAddressRect& f, const QString& t) { f.SetLine(0, t); },
              [](TAddressRect& f) { return f.GetLine(0); }, "見本第二ビルディング十二階南棟東側二百一号室"),
          rectChange(address[1], "the group's other frame shorter",
                     {second.left, second.top, second.right, second.bottom - 150}),
          {"vertical digits", [&] { address[0].SetVerticalDigits(true); },
           [&] { address[0].SetVerticalDigits(false); }},
          {"level",
           [&] {
               address[0].SetLevel(5);
               address[0].UpdateFontHeight();
           },
           [&] {
               address[0].SetLevel(DefaultSizeLevel);
               address[0].UpdateFontHeight();
           }}}},
        {"name",
         &name,
         {textChange(
              name, "the name", [](TNameRect& f, const QString& t) { f.SetName(t); },
              [](TNameRect& f) { return f.Name(); }, "北陸 次郎"),
          textChange(
              name, "the title", [](TNameRect& f, const QString& t) { f.SetTitle(t); },
              [](TNameRect& f) { return f.GetCorpLine(2); }, "上席執行役員"),
          {"the title's ratio", [&] { name.SetTitleRatio(0.9); }, [&] { name.SetTitleRatio(0.5); }},
          {"no honorific", [&] { name.SetHonorificPrinted(false); },
           [&] { name.SetHonorificPrinted(true); }}}},
        {"company line",
         &corp,
         {textChange(
              corp, "its text", [](TCorpRect& f, const QString& t) { f.SetText(t); },
              [](TCorpRect& f) { return f.Text(); }, "先端複合材料研究開発センター 品質保証課"),
          {"broken", [&] { corp.SetCorpBreak(true); }, [&] { corp.SetCorpBreak(false); }}}},
        {"contact",
         &contact,
         {textChange(
              contact, "its text", [](TAdditionRect& f, const QString& t) { f.SetText(t); },
              [](TAdditionRect& f) { return f.Text(); }, "076-765-4321"),
          textChange(
              contact, "its heading", [](TAdditionRect& f, const QString& t) { f.SetHeading(t); },
              [](TAdditionRect& f) { return f.Heading(); }, "FAX"),
          {"a second item", [&] { contact.SetFollowing(QStringLiteral("FAX"), QStringLiteral("076-1")); },
           [&] { contact.SetFollowing({}, {}); }}}},
        {"postal code",
         &postal,
         {textChange(
             postal, "its digits", [](TPosRect& f, const QString& t) { f.SetText(t); },
             [](TPosRect& f) { return f.Text(); }, "9218000")}},
    };
    const auto anew = [](const TMetaRect& frame) {
        std::unique_ptr<TDrawRect> copy = frame.Clone();
        copy->UpdateImage(true);
        return static_cast<TMetaRect&>(*copy).SharedMetafile();
    };
    // Measured before it renders, twice (the second time from what the first found kept), as a copy measures.
    const auto measuresAsANewCopy = [](TMetaRect& frame) {
        std::unique_ptr<TDrawRect> copy = frame.Clone();
        copy->UpdateImage(true);
        auto& fresh = static_cast<TMetaRect&>(*copy);
        for (int time = 0; time < 2; ++time) {
            EXPECT_EQ(frame.EmRangeMm(), fresh.EmRangeMm());
            EXPECT_EQ(frame.TextBox(), fresh.TextBox());
            EXPECT_EQ(frame.InkBox(), fresh.InkBox());
        }
    };
    for (Frame& f : frames) {
        SCOPED_TRACE(f.what);
        std::vector<Change> changes = common(*f.frame);
        changes.insert(changes.end(), f.own.begin(), f.own.end());
        f.frame->UpdateImage(false);
        for (const Change& change : changes) {
            SCOPED_TRACE(change.what);
            const std::shared_ptr<const TDisplayList> before = f.frame->SharedMetafile();
            change.apply();
            measuresAsANewCopy(*f.frame);
            f.frame->UpdateImage(false);
            ASSERT_TRUE(f.frame->IsValid());
            EXPECT_NE(f.frame->SharedMetafile(), before);
            EXPECT_EQ(renderingDifference(f.frame->Metafile(), *anew(*f.frame)), "");
            change.undo();
            measuresAsANewCopy(*f.frame);
            // What was found kept for one place holds for it only.
            change.apply();
            measuresAsANewCopy(*f.frame);
            change.undo();
            f.frame->UpdateImage(false);
            EXPECT_EQ(f.frame->SharedMetafile(), before) << "not taken from those kept";
            EXPECT_EQ(renderingDifference(f.frame->Metafile(), *anew(*f.frame)), "");
        }
    }
}

TEST_F(TextFrames, AMoveKeepsTheRenderingUnlessTheClipMovesAcrossTheFrame)
{
    // Renderings and measures are kept by the frame's size and its clip from its top left: an arrangement
    // trying a frame at many places renders each size once.
    TAdditionRect contact;
    contact.SetHeading(QStringLiteral("TEL"));
    contact.SetText(QStringLiteral("076-123-4567"));
    contact.SetDesignRect({20, 20, 50, 300});
    contact.UpdateImage(false);
    const std::shared_ptr<const TDisplayList> first = contact.SharedMetafile();
    const auto asACopy = [](TMetaRect& frame) {
        std::unique_ptr<TDrawRect> copy = frame.Clone();
        copy->UpdateImage(true);
        auto& fresh = static_cast<TMetaRect&>(*copy);
        EXPECT_EQ(frame.EmRangeMm(), fresh.EmRangeMm());
        EXPECT_EQ(frame.TextBox(), fresh.TextBox());
        EXPECT_EQ(frame.InkBox(), fresh.InkBox());
        frame.UpdateImage(false);
        EXPECT_EQ(renderingDifference(frame.Metafile(), fresh.Metafile()), "");
    };
    contact.SetDesignRect({120, 60, 150, 340});
    asACopy(contact);
    EXPECT_EQ(contact.SharedMetafile(), first);

    // Clipped, a move that takes the clip along keeps the rendering; one that leaves it where it stands
    // renders the frame cut elsewhere.
    contact.SetClipSide(ClipBelow);
    contact.SetClipPos(200);
    asACopy(contact);
    const std::shared_ptr<const TDisplayList> clipped = contact.SharedMetafile();
    contact.SetDesignRect({20, 20, 50, 300});
    contact.SetClipPos(160);
    asACopy(contact);
    EXPECT_EQ(contact.SharedMetafile(), clipped);
    contact.SetDesignRect({20, 60, 50, 340});
    asACopy(contact);
    EXPECT_NE(contact.SharedMetafile(), clipped);
}

TEST_F(TextFrames, AFrameKeepsItsRenderingsOverTheSizesABandSearchTries)
{
    // A band's search tries a frame at a few hundred sizes for a record, and the next record with the same
    // sender tries many of them again: back at its first size after as many others as it keeps, the frame
    // takes the rendering it made there, which reads as one rendered anew; past that many it renders anew.
    TAdditionRect contact;
    contact.SetHeading(QStringLiteral("TEL"));
    contact.SetText(QStringLiteral("076-123-4567"));
    const auto sized = [](int i) { return TRect{20, 20, 50 + i % 16, 200 + i / 16}; };
    const auto asACopy = [](TMetaRect& frame) {
        frame.UpdateImage(false);
        std::unique_ptr<TDrawRect> copy = frame.Clone();
        copy->UpdateImage(true);
        auto& fresh = static_cast<TMetaRect&>(*copy);
        EXPECT_EQ(frame.EmRangeMm(), fresh.EmRangeMm());
        EXPECT_EQ(renderingDifference(frame.Metafile(), fresh.Metafile()), "");
    };
    contact.SetDesignRect(sized(0));
    contact.UpdateImage(false);
    const std::shared_ptr<const TDisplayList> first = contact.SharedMetafile();
    for (int i = 1; i < TMetaRect::KeptRenderings; ++i) {
        contact.SetDesignRect(sized(i));
        contact.UpdateImage(false);
    }
    contact.SetDesignRect(sized(0));
    asACopy(contact);
    EXPECT_EQ(contact.SharedMetafile(), first) << "not taken from those kept";
    for (int i = 1; i <= TMetaRect::KeptRenderings; ++i) {
        contact.SetDesignRect(sized(i));
        contact.UpdateImage(false);
    }
    contact.SetDesignRect(sized(0));
    asACopy(contact);
}

TEST_F(TextFrames, AContactsCapAtItsLengthBoundsWhatItReadsAtEveryRoomAcross)
{
    // The most a contact's least em can read at its length along, whatever its room across: never less than
    // it reads at any room, and, where it cannot break, read at some room where every room is one a frame can
    // have (a printer's pixel per design pixel). None where it sets a column at a width factor. An item that
    // may break is bounded too: it breaks only where it reads below the floor on its lines.
    struct Case
    {
        const char* what;
        bool horizontal;
        const char* heading;
        const char* text;
        const char* following; // a second item, headed FAX
        bool breaks;
        int width;  // the font's character width, 0 for its own
        bool bound; // whether it answers a cap
    };
    const Case cases[] = {
        {"a telephone number in a row", true, "TEL", "076-123-4567", "", true, 0, true},
        {"a telephone number in a column", false, "TEL", "076-123-4567", "", true, 0, true},
        {"two numbers in a row", true, "TEL", "076-123-4567", "076-765-4321", true, 0, true},
        {"two numbers in a column", false, "TEL", "076-123-4567", "076-765-4321", true, 0, true},
        {"an e-mail address kept on its line", true, "", "yamada.taro@mihon-shoji.example.jp", "", false, 0,
         true},
        {"an e-mail address in a column kept on its line", false, "E-mail", "taro@mihon.example.jp", "",
         false, 0, true},
        {"a row at a width factor", true, "TEL", "076-123-4567", "", true, 7, true},
        {"an e-mail address that may break", true, "", "yamada.taro@mihon-shoji.example.jp", "", true, 0,
         true},
        {"an e-mail address in a column that may break", false, "E-mail", "taro@mihon.example.jp", "", true,
         0, true},
        {"a number and an e-mail address that may break", true, "TEL", "076-123-4567",
         "taro@mihon.example.jp", true, 0, true},
        {"a column at a width factor", false, "TEL", "076-123-4567", "", true, 7, false},
    };
    for (const int dpi : {96, 600}) {
        const TScopedPrinter printer(dpi);
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.what) + " at " + std::to_string(dpi) + " dpi");
            TAdditionRect contact;
            contact.SetHorizontal(c.horizontal);
            contact.SetHeading(QString::fromUtf8(c.heading));
            contact.SetText(QString::fromUtf8(c.text));
            if (*c.following)
                contact.SetFollowing(QStringLiteral("FAX"), QString::fromUtf8(c.following));
            contact.SetBreaksLong(c.breaks);
            TFontSpec font = contact.Font();
            font.width = c.width;
            contact.SetFont(font, contact.FontColor());
            for (const int length : {40, 75, 120, 200, 330}) {
                const auto at = [&](int across) {
                    return c.horizontal ? TRect{0, 0, length, across} : TRect{0, 0, across, length};
                };
                contact.SetDesignRect(at(30));
                const std::optional<double> cap = contact.LeastEmCapAcrossMm();
                ASSERT_EQ(cap.has_value(), c.bound) << length;
                if (!cap)
                    continue;
                // Broken onto many lines, an item reads larger the more room it has.
                double largest = -1;
                for (int across = 1; across <= 180; ++across) {
                    contact.SetDesignRect(at(across));
                    const double least = contact.EmRangeMm().first;
                    EXPECT_LE(least, *cap) << length << " x " << across;
                    largest = std::max(largest, least);
                }
                const bool mayBreak =
                    c.breaks && (std::strpbrk(c.text, "@./") || std::strpbrk(c.following, "@./"));
                if (dpi == 96 && !mayBreak)
                    EXPECT_NEAR(largest, *cap, 1e-6) << length;
            }
        }
    }
}

TEST_F(TextFrames, AFrameMovedWholeDrawsAndMeasuresAsRenderedWhereItStands)
{
    // A rendering stands at the frame's top left: moved without changing its size, a frame keeps the rendering
    // it had and reads as a copy rendered anew where it stands; clipped, the clip stands elsewhere in it and it
    // renders anew. Moved back and forth between its renderings' keys, it reads as a copy at every step.
    TAdditionRect contact;
    contact.SetHeading(QStringLiteral("TEL"));
    contact.SetText(QStringLiteral("076-123-4567"));
    const auto asACopy = [](TMetaRect& frame) {
        const std::pair<double, double> em = frame.EmRangeMm();
        const std::optional<TRect> box = frame.TextBox(), ink = frame.InkBox();
        frame.UpdateImage(false);
        std::unique_ptr<TDrawRect> copy = frame.Clone();
        copy->UpdateImage(true);
        auto& fresh = static_cast<TMetaRect&>(*copy);
        EXPECT_EQ(em, fresh.EmRangeMm());
        EXPECT_EQ(box, fresh.TextBox());
        EXPECT_EQ(ink, fresh.InkBox());
        EXPECT_EQ(renderingDifference(frame.Metafile(), fresh.Metafile()), "");
    };
    contact.SetDesignRect({20, 20, 60, 220});
    contact.UpdateImage(false);
    const std::shared_ptr<const TDisplayList> first = contact.SharedMetafile();
    contact.SetDesignRect({75, 140, 115, 340});
    asACopy(contact);
    EXPECT_EQ(contact.SharedMetafile(), first);
    const TRect steps[] = {{75, 140, 115, 300}, {10, 10, 50, 170}, {10, 10, 50, 210}, {30, 50, 70, 250}};
    for (const TRect& step : steps) {
        contact.SetDesignRect(step);
        asACopy(contact);
    }
    contact.SetClipSide(ClipAbove);
    contact.SetClipPos(150);
    asACopy(contact);
    const std::shared_ptr<const TDisplayList> clipped = contact.SharedMetafile();
    contact.SetDesignRect({30, 120, 70, 320});
    asACopy(contact);
    EXPECT_NE(contact.SharedMetafile(), clipped) << "the clip moved within the frame";
}

// Three lines of a sender's address, standing side by side as one group.
const char* const SenderAddressLines[] = {"石川県金沢市見本町一丁目２番３号",
                                          "見本第二ビルディング十二階南棟東側二百一号室", "北棟"};

void senderAddressGroup(std::array<TAddressRect, 3>& address)
{
    std::vector<TAddressRect*> group;
    for (int i = 0; i < 3; ++i) {
        TAddressRect& line = address[size_t(i)];
        line.SetSender(true);
        line.SetDesignRect({200 - 30 * i, 20, 230 - 30 * i, 300});
        line.SetLine(0, QString::fromUtf8(SenderAddressLines[i]));
        line.UpdateFontHeight();
        group.push_back(&line);
    }
    for (TAddressRect* line : group)
        line->SetLineGroup(group);
}

TEST_F(TextFrames, AnAddressLineKeepsItsRenderingWhileItsGroupsCapStands)
{
    // A line of a group reads its group only through the size the group caps it at: another member's change
    // that leaves the cap keeps the line's rendering; one that moves the cap, or hides the member that set
    // it, renders the line anew, as a copy renders it.
    std::array<TAddressRect, 3> address;
    senderAddressGroup(address);
    TAddressRect& first = address[0];
    const auto asACopy = [&first] {
        // Read first: the copy's forced rendering forgets what the group's members kept.
        const std::pair<double, double> read = first.EmRangeMm();
        std::unique_ptr<TDrawRect> copy = first.Clone();
        copy->UpdateImage(true);
        auto& fresh = static_cast<TMetaRect&>(*copy);
        EXPECT_EQ(read, fresh.EmRangeMm());
        EXPECT_EQ(first.EmRangeMm(), fresh.EmRangeMm());
        first.UpdateImage(false);
        EXPECT_EQ(renderingDifference(first.Metafile(), fresh.Metafile()), "");
    };
    asACopy();
    const std::shared_ptr<const TDisplayList> before = first.SharedMetafile();
    const std::pair<double, double> em = first.EmRangeMm();

    struct Change
    {
        const char* what;
        std::function<void()> apply;
        bool capMoves;
    };
    const Change changes[] = {
        // The short third line reads larger than the long second one, which sets the cap.
        {"a member below the cap narrower",
         [&] {
             address[2].SetDesignRect({140, 20, 166, 300});
         },
         false},
        {"a member below the cap moved",
         [&] {
             address[2].SetDesignRect({100, 60, 130, 340});
         },
         false},
        {"the member setting the cap shorter",
         [&] {
             address[1].SetDesignRect({170, 20, 200, 200});
         },
         true},
        {"the member setting the cap longer text",
         [&] {
             address[1].SetLine(
                 0, QString::fromUtf8("見本第二ビルディング十二階南棟東側二百一号室及び二百二号室"));
         },
         true},
        // As many characters, narrower ones: measured by what they are, not by how many.
        {"the member setting the cap as long a text of narrower characters",
         [&] { address[1].SetLine(0, QStringLiteral("1-2-3 Mihon Bldg. 12F South 2")); }, true},
        // Its measures are kept by its text: the first text's are found again.
        {"the member setting the cap back to its first text",
         [&] { address[1].SetLine(0, QString::fromUtf8(SenderAddressLines[1])); }, true},
        // Hiding marks no frame stale: the arrangement sets the rects again after it.
        {"the member setting the cap hidden",
         [&] {
             address[1].SetVisible(false);
             first.SetDesignRect(first.GetDesignRect());
         },
         true},
    };
    for (const Change& change : changes) {
        SCOPED_TRACE(change.what);
        const std::shared_ptr<const TDisplayList> was = first.SharedMetafile();
        change.apply();
        asACopy();
        if (change.capMoves) {
            EXPECT_NE(first.SharedMetafile(), was);
            EXPECT_NE(first.EmRangeMm(), em);
        } else {
            EXPECT_EQ(first.SharedMetafile(), before);
        }
    }
}

TEST_F(TextFrames, AKnownMeasureReadsTheFrameAsItStands)
{
    // A frame's measure is known without measuring only while it stands as it was measured: after each change
    // of what it renders by (its size, its text, its level, another line of its group) none is known until
    // it is measured again, and that reads as a fresh copy's. One taken for where it stands (a kept answer
    // put it there) is answered as measured until the next change; a frame whose rendering stands keeps its
    // own.
    std::array<TAddressRect, 3> address;
    senderAddressGroup(address);
    TAddressRect& first = address[0];
    const auto measured = [](TMetaRect& frame) {
        return TMetaRect::TTextMeasure{frame.EmRangeMm(), frame.TextBox(), frame.InkBox(), true};
    };
    const auto asACopy = [&] {
        std::unique_ptr<TDrawRect> copy = first.Clone();
        copy->UpdateImage(true);
        return measured(static_cast<TMetaRect&>(*copy));
    };
    struct Change
    {
        const char* what;
        std::function<void()> apply;
    };
    const Change changes[] = {
        {"narrower",
         [&] {
             first.SetDesignRect({205, 20, 230, 300});
         }},
        {"moved",
         [&] {
             first.SetDesignRect({105, 60, 130, 340});
         }},
        {"its text", [&] { first.SetLine(0, QString::fromUtf8(SenderAddressLines[1])); }},
        {"its level",
         [&] {
             first.SetLevel(9);
             first.UpdateFontHeight();
         }},
        // The second line's cap holds the first line's size.
        {"the line setting the cap shorter",
         [&] {
             address[1].SetDesignRect({170, 20, 200, 120});
         }},
    };
    for (const Change& change : changes) {
        SCOPED_TRACE(change.what);
        const TMetaRect::TTextMeasure before = measured(first);
        EXPECT_EQ(first.KnownMeasure(), before);
        change.apply();
        EXPECT_FALSE(first.KnownMeasure());
        const TMetaRect::TTextMeasure now = measured(first);
        EXPECT_EQ(now, asACopy());
        EXPECT_EQ(first.KnownMeasure(), now);
    }

    const TRect wide = first.GetDesignRect(), narrow{wide.left + 8, wide.top, wide.right, wide.bottom};
    first.SetDesignRect(narrow);
    const TMetaRect::TTextMeasure atNarrow = asACopy();
    first.SetDesignRect(wide);
    const TMetaRect::TTextMeasure atWide = measured(first);
    ASSERT_NE(atNarrow, atWide);
    // Its rendering made, a measure taken is not the frame's.
    first.UpdateImage(false);
    ASSERT_TRUE(first.IsValid());
    first.TakeMeasure(atNarrow);
    EXPECT_EQ(measured(first), atWide);
    first.SetDesignRect(narrow);
    first.TakeMeasure(atNarrow);
    EXPECT_EQ(first.KnownMeasure(), atNarrow);
    EXPECT_EQ(measured(first), atNarrow);
    EXPECT_FALSE(first.IsValid());
    first.SetDesignRect(wide);
    EXPECT_FALSE(first.KnownMeasure());
    EXPECT_EQ(measured(first), atWide);
}

TEST_F(TextFrames, BoxesAskedAfterTheEmAloneReadAsAFreshCopys)
{
    // A search mostly asks a frame's em alone: its text and ink boxes are read when first asked, and read as
    // a fresh copy's whether the em was read without drawing, off the rendering, found kept by the frame's
    // key or taken from a kept answer.
    std::array<TAddressRect, 3> address;
    senderAddressGroup(address);
    TAddressRect& first = address[0];
    const auto asACopy = [&] {
        std::unique_ptr<TDrawRect> copy = first.Clone();
        copy->UpdateImage(true);
        auto& frame = static_cast<TMetaRect&>(*copy);
        return TMetaRect::TTextMeasure{frame.EmRangeMm(), frame.TextBox(), frame.InkBox(), true};
    };
    const auto boxes = [&] {
        const TMetaRect::TTextMeasure now{first.EmRangeMm(), first.TextBox(), first.InkBox(), true};
        EXPECT_TRUE(now.Box && now.Ink);
        EXPECT_EQ(now, asACopy());
    };
    const TRect wide = first.GetDesignRect(), narrow{wide.left + 8, wide.top, wide.right, wide.bottom};
    {
        SCOPED_TRACE("read without drawing");
        first.EmRangeMm();
        ASSERT_FALSE(first.IsValid());
        boxes();
    }
    {
        SCOPED_TRACE("read off the rendering");
        first.SetDesignRect({wide.left, wide.top, wide.right, wide.bottom - 40});
        first.UpdateImage(false);
        first.EmRangeMm();
        boxes();
    }
    first.SetDesignRect(narrow);
    first.EmRangeMm();
    const std::optional<TMetaRect::TTextMeasure> emAlone = first.KnownMeasure();
    ASSERT_TRUE(emAlone);
    first.SetDesignRect(wide);
    first.EmRangeMm();
    {
        SCOPED_TRACE("found kept");
        first.SetDesignRect(narrow);
        first.EmRangeMm();
        ASSERT_FALSE(first.IsValid());
        boxes();
    }
    first.SetDesignRect(wide);
    first.EmRangeMm();
    {
        SCOPED_TRACE("taken");
        first.SetDesignRect(narrow);
        first.TakeMeasure(*emAlone);
        EXPECT_EQ(first.KnownMeasure(), emAlone);
        boxes();
    }
}

TEST_F(TextFrames, TheEmReadWithoutDrawingIsTheRenderingsOwn)
{
    // A frame's em alone is read by laying its text out without drawing it; it reads, to the last bit, as
    // the em read off the frame's rendering: columns with their turned, moved and narrowed characters, a
    // width factor, a line that wraps, a character beyond the basic plane, a row turned upside down. A
    // character with a variation selector is read off the rendering.
    std::array<TAddressRect, 2> columns;
    for (TAddressRect& column : columns) {
        column.SetSender(true);
        column.SetDesignRect({0, 0, 26, 260});
        column.SetLine(0, QString::fromUtf8("東京都千代田区霞が関一丁目２－３（見本ビル）「北棟」"));
        column.SetLine(1, QString::fromUtf8("キャッスル・ハイツ〈南〉、５０１号室→ぁ"));
        column.UpdateFontHeight();
    }
    // At a width factor the characters a column turns (＜＞, without vertical forms) read another em.
    columns[1].SetLine(0, QString::fromUtf8("東京都千代田区霞が関一丁目＜北棟＞"));
    columns[1].SetLine(1, QString());
    TFontSpec wide = columns[1].Font();
    wide.width = 9;
    columns[1].SetFont(wide, 0);
    TNameRect person;
    person.SetNameKind(NameKindPerson);
    person.SetName(QString::fromUtf8("𠮷田 太郎"));
    person.SetHonorific(QString::fromUtf8("（先生）"));
    person.SetDesignRect({0, 0, 60, 300});
    TCorpRect upsideDown;
    upsideDown.SetHorizontal(true);
    upsideDown.SetUpsideDown(true);
    upsideDown.SetText(QString::fromUtf8("株式会社𠮷野家具 第二営業部"));
    upsideDown.SetHonorific(QString::fromUtf8("御中"));
    upsideDown.SetDesignRect({0, 0, 200, 30});
    TAdditionRect contact;
    contact.SetHeading(QStringLiteral("E-mail"));
    contact.SetText(QStringLiteral("yamada.taro@mihon-shoji.example.jp"));
    contact.SetBreaksLong(true);
    contact.SetDesignRect({0, 0, 40, 120});
    TCorpRect selector;
    selector.SetText(QString::fromUtf8("葛\U000E0100飾商事"));
    selector.SetDesignRect({0, 0, 30, 200});
    const struct
    {
        const char* what;
        TMetaRect* frame;
        bool drawn; // read off the rendering
    } cases[] = {{"an address in a column", &columns[0], false},
                 {"at a width factor", &columns[1], false},
                 {"a name with a narrowed honorific", &person, false},
                 {"a row upside down", &upsideDown, false},
                 {"a contact that wraps", &contact, false},
                 {"a variation selector", &selector, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::unique_ptr<TDrawRect> laidOut = c.frame->Clone(), rendered = c.frame->Clone();
        auto& undrawn = static_cast<TMetaRect&>(*laidOut);
        auto& drawn = static_cast<TMetaRect&>(*rendered);
        const std::pair<double, double> em = undrawn.EmRangeMm();
        EXPECT_EQ(undrawn.IsValid(), c.drawn);
        drawn.UpdateImage(true);
        EXPECT_GT(em.first, 0);
        EXPECT_EQ(em, drawn.EmRangeMm());
    }
}

TEST_F(TextFrames, AFrameSizedBackAfterAChangeMeasuresAsACopy)
{
    // Measures are found again by the frame's fields and size: a frame measured at two sizes, changed (its
    // own fields, or another line of its group), and sized back to each reads there as a fresh copy does.
    std::array<TAddressRect, 3> address;
    senderAddressGroup(address);
    TNameRect name;
    name.SetSender(true);
    name.SetNameKind(NameKindCompany);
    name.SetName(QStringLiteral("北陸 一郎"));
    name.SetCompany(QStringLiteral("株式会社北陸見本材料"));
    name.SetDesignRect({100, 20, 160, 300});
    name.UpdateFontHeight();
    TCorpRect corp;
    corp.SetSender(true);
    corp.SetText(QStringLiteral("先端複合材料研究開発センター"));
    corp.SetDesignRect({60, 20, 90, 300});
    corp.UpdateFontHeight();
    struct Change
    {
        const char* what;
        TMetaRect* frame;
        std::function<void()> apply;
    };
    const Change changes[] = {
        {"an address line's text", &address[0],
         [&] { address[0].SetLine(0, QString::fromUtf8(SenderAddressLines[2])); }},
        {"the group's other line", &address[2],
         [&] {
             address[1].SetLine(
                 0, QString::fromUtf8("見本第二ビルディング十二階南棟東側二百一号室及び二百二号室"));
         }},
        {"the group's other frame", &address[2],
         [&] {
             address[1].SetDesignRect({170, 20, 200, 90});
         }},
        {"an address line's level", &address[0],
         [&] {
             address[0].SetLevel(9);
             address[0].UpdateFontHeight();
         }},
        {"an address line in the block", &address[0],
         [&] {
             address[0].SetInBlock(true);
             address[0].UpdateFontHeight();
         }},
        {"the name", &name, [&] { name.SetName(QStringLiteral("北陸 次郎左衛門")); }},
        {"the name's level", &name,
         [&] {
             name.SetLevel(9);
             name.UpdateFontHeight();
         }},
        {"the name in the block", &name,
         [&] {
             name.SetInBlock(true);
             name.UpdateFontHeight();
         }},
        {"the company line", &corp,
         [&] { corp.SetText(QStringLiteral("先端複合材料研究開発センター 品質保証課")); }},
        {"the company line's level", &corp,
         [&] {
             corp.SetLevel(9);
             corp.UpdateFontHeight();
         }},
        {"the company line of the recipient", &corp,
         [&] {
             corp.SetSender(false);
             corp.UpdateFontHeight();
         }},
    };
    const auto measured = [](TMetaRect& frame) {
        return TMetaRect::TTextMeasure{frame.EmRangeMm(), frame.TextBox(), frame.InkBox(), true};
    };
    for (const Change& change : changes) {
        SCOPED_TRACE(change.what);
        TMetaRect& frame = *change.frame;
        const TRect wide = frame.GetDesignRect();
        const TRect narrow{wide.left + 6, wide.top, wide.right, wide.bottom - 40};
        for (const TRect& r : {narrow, wide}) {
            frame.SetDesignRect(r);
            measured(frame);
        }
        change.apply();
        for (const TRect& r : {narrow, wide}) {
            frame.SetDesignRect(r);
            std::unique_ptr<TDrawRect> copy = frame.Clone();
            copy->UpdateImage(true);
            EXPECT_EQ(measured(frame), measured(static_cast<TMetaRect&>(*copy)));
        }
    }
}

TEST_F(TextFrames, AnAddressGroupsKeptCapReadsAsOneReadAnewAfterEveryChange)
{
    // The group's cap is kept while no member changes: after each change of a member, a line's key (which
    // holds the cap) reads as that of the same line in a fresh copy of the group, which reads the cap anew.
    std::array<TAddressRect, 3> address;
    senderAddressGroup(address);
    const auto keysAnew = [&] {
        std::vector<std::unique_ptr<TDrawRect>> copies;
        std::vector<TAddressRect*> fresh;
        for (TAddressRect& line : address) {
            copies.push_back(line.Clone());
            fresh.push_back(static_cast<TAddressRect*>(copies.back().get()));
        }
        for (TAddressRect* line : fresh)
            line->SetLineGroup(fresh);
        std::vector<std::optional<QByteArray>> keys;
        for (TAddressRect* line : fresh)
            keys.push_back(line->RenderKey());
        return keys;
    };
    struct Change
    {
        const char* what;
        std::function<void()> apply;
    };
    const Change changes[] = {
        {"the member setting the cap shorter",
         [&] {
             address[1].SetDesignRect({170, 20, 200, 200});
         }},
        {"its text longer",
         [&] {
             address[1].SetLine(
                 0, QString::fromUtf8("見本第二ビルディング十二階南棟東側二百一号室及び二百二号室"));
         }},
        {"its text back", [&] { address[1].SetLine(0, QString::fromUtf8(SenderAddressLines[1])); }},
        {"it hidden", [&] { address[1].SetVisible(false); }},
        {"it shown", [&] { address[1].SetVisible(true); }},
        {"another member narrower",
         [&] {
             address[2].SetDesignRect({140, 20, 150, 300});
         }},
        {"a member's level", [&] { address[1].SetLevel(9); }},
        {"a member's heights", [&] { address[1].UpdateFontHeight(); }},
        {"a member of the recipient", [&] { address[1].SetSender(false); }},
        {"its heights", [&] { address[1].UpdateFontHeight(); }},
        {"a member in the block",
         [&] {
             address[0].SetInBlock(true);
             address[0].UpdateFontHeight();
         }},
        {"a member's digits",
         [&] {
             address[0].SetLine(1, QString::fromUtf8("１２０５号"));
             address[0].SetVerticalDigits(true);
         }},
        {"a member cleared", [&] { address[1].Clear(); }},
        {"a member assigned", [&] { address[1].Assign(address[2]); }},
    };
    for (const Change& change : changes) {
        SCOPED_TRACE(change.what);
        for (TAddressRect& line : address)
            line.RenderKey();
        change.apply();
        const std::vector<std::optional<QByteArray>> fresh = keysAnew();
        for (size_t i = 0; i < address.size(); ++i)
            EXPECT_EQ(address[i].RenderKey(), fresh[i]) << i;
    }
}

} // namespace
