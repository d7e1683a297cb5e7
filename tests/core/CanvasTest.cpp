// Text placement rules of the canvas: cell tops, whole-pixel advances, escapement and width factor as
// transforms, and vertical writing glyph by glyph; checked on the display list.
#include "core/Canvas.h"
#include "platform/DisplayList.h"
#include "platform/FontMeasures.h"

#include "support/DrawingFixture.h"

#include <QPainter>

#include <cmath>
#include <map>

namespace {

class CanvasTest : public DrawingTest
{
protected:
    // Draws with a fresh canvas on a 600-dpi display list.
    template <class F> const std::vector<TDisplayItem>& record(const TFontSpec& font, int height, F draw)
    {
        m_list.Reset(QSize(4000, 4000), 600, 600);
        QPainter painter(&m_list);
        TCanvas canvas(&painter, 600, 600);
        canvas.SetFont(font);
        canvas.SetFontHeight(height);
        draw(canvas);
        painter.end();
        return m_list.Items();
    }
    static double angle(const TDisplayItem& item)
    {
        return std::atan2(item.transform.m12(), item.transform.m11()) * 180 / M_PI;
    }
    TDisplayList m_list;
};

TEST_F(CanvasTest, HorizontalTextByCellTopAndWholeAdvances)
{
    TFontSpec font;
    int ascent = 0;
    QList<int> advances;
    const auto& items = record(font, -100, [&](TCanvas& c) {
        ascent = c.Ascent();
        for (const char* ch : {"A", "漢", "i"})
            advances << c.Advance(ch);
        EXPECT_EQ(c.TextWidth("A漢i"), advances[0] + advances[1] + advances[2]);
        EXPECT_EQ(c.QtFont().pixelSize(), 100);
        c.TextOut(200, 300, "A漢i");
    });
    ASSERT_EQ(items.size(), 3u);
    EXPECT_GT(ascent, 50);
    int x = 200;
    for (size_t i = 0; i < items.size(); ++i) {
        EXPECT_EQ(items[i].DevicePosition(), QPointF(x, 300 + ascent)) << i;
        EXPECT_EQ(angle(items[i]), 0);
        x += advances[int(i)];
    }
}

TEST_F(CanvasTest, EscapementAndWidthFactorAreTransforms)
{
    TFontSpec font;
    RotateFont180(font);
    const auto& turned = record(font, -100, [](TCanvas& c) { c.TextOut(1000, 1000, "AB"); });
    ASSERT_EQ(turned.size(), 2u);
    EXPECT_NEAR(std::abs(angle(turned[0])), 180, 1e-9);
    EXPECT_LT(turned[1].DevicePosition().x(), turned[0].DevicePosition().x()); // runs to the left

    TFontSpec narrow;
    TCanvas probe(nullptr, 600, 600);
    probe.SetFont(narrow);
    probe.SetFontHeight(-100);
    const int natural = QFontMetrics(probe.QtFont()).averageCharWidth();
    narrow.width = natural / 2;
    const auto& items = record(narrow, -100, [](TCanvas& c) { c.TextOut(0, 0, "AB"); });
    ASSERT_EQ(items.size(), 2u);
    EXPECT_NEAR(items[0].transform.m11(), double(natural / 2) / natural, 0.02);
    EXPECT_TRUE(items[0].font.stretch() == QFont::AnyStretch ||
                items[0].font.stretch() == QFont::Unstretched);
}

TEST_F(CanvasTest, ExtTextOutPlacesEachCharacterByItsAdvance)
{
    const int advances[] = {10, 0, 25, 40}; // one per character, as GDI reads them
    const auto& items = record(TFontSpec{}, -50, [&](TCanvas& c) {
        EXPECT_TRUE(ExtTextOutCompat(c, 100, 0, 0, nullptr, "1234", 4, advances));
        EXPECT_FALSE(ExtTextOutCompat(c, 100, 0, 0, nullptr, "12", 3, advances));
    });
    ASSERT_EQ(items.size(), 4u);
    const double expected[] = {100, 110, 110, 135};
    for (size_t i = 0; i < 4; ++i)
        EXPECT_EQ(items[i].DevicePosition().x(), expected[i]) << i;
}

TEST_F(CanvasTest, AVariationSelectorStaysWithItsCharacter)
{
    // 葛 with an ideographic variation selector, 𠮷 (a surrogate pair) and 﨑: three characters, the first
    // drawn from the face that holds the variants.
    const QString text = QString::fromUtf8("葛\U000E0100𠮷﨑");
    EXPECT_EQ(SplitCharacters(text), (QStringList{QString::fromUtf8("葛\U000E0100"), QString::fromUtf8("𠮷"),
                                                  QString::fromUtf8("﨑")}));
    EXPECT_EQ(SplitCharacters(QString::fromUtf8("\U000E0100a")).size(), 2); // nothing to attach to
    // The count alone: as many as the cut, a lone surrogate, a pair cut in two and selectors in a row too.
    for (const QString& each : {QString(), text, QString::fromUtf8("\U000E0100a"),
                                QString(QChar(0xD842)) + u'a', QString::fromUtf8("a") + QChar(0xDFB7),
                                QString::fromUtf8("葛\uFE00\U000E0100x"), QStringLiteral("東京都")})
        EXPECT_EQ(CharacterCount(each), SplitCharacters(each).size()) << each.size();
    const auto& items = record(TFontSpec{}, -50, [&](TCanvas& c) { c.ExtTextOut(0, 0, text, {60, 60, 60}); });
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(items[0].text, QString::fromUtf8("葛\U000E0100"));
    EXPECT_EQ(items[0].font.families().value(0), VariantFontFace);
    EXPECT_NE(items[1].font.families().value(0), VariantFontFace);
    EXPECT_EQ(items[2].DevicePosition().x(), 120);
}

TEST_F(CanvasTest, VerticalWriting)
{
    TFontSpec font;
    MakeVerticalFont(font);
    int th = 0;
    int asciiAdvance = 0;
    const QString text = QStringLiteral("東Aー、（");
    const auto& items = record(font, -100, [&](TCanvas& c) {
        th = c.TextHeight();
        TFontSpec horizontal = c.Font();
        MakeHorizontalFont(horizontal);
        TCanvas h(nullptr, 600, 600);
        h.SetFont(horizontal);
        h.SetFontHeight(-100);
        asciiAdvance = h.Advance("A");
        // The length along the column: full-width cells plus the half-width advance.
        EXPECT_EQ(c.TextWidth(text), 4 * th + asciiAdvance);
        c.TextOut(2000, 1000, text);
    });
    ASSERT_EQ(items.size(), 5u);
    const auto cellOf = [&](size_t i) {
        const int top = 1000 + (i == 0 ? 0 : i == 1 ? th : th + asciiAdvance + int(i - 2) * th);
        return QRectF(2000 - th, top, th, th);
    };
    // Full-width characters stand upright within the column; the half-width one lies on its side.
    EXPECT_EQ(angle(items[0]), 0);
    EXPECT_TRUE(cellOf(0).contains(items[0].DevicePosition()));
    EXPECT_NEAR(angle(items[1]), 90, 1e-9);
    EXPECT_NEAR(items[1].DevicePosition().y(), 1000 + th, 1e-6);
    // The long mark, the comma and the bracket stand in the face's own vertical forms, upright in their
    // cells, never turned or moved by hand.
    for (size_t i = 2; i < 5; ++i) {
        EXPECT_TRUE(items[i].verticalForms) << i;
        EXPECT_EQ(angle(items[i]), 0) << i;
        EXPECT_TRUE(cellOf(i).contains(items[i].DevicePosition())) << i;
    }
    EXPECT_FALSE(items[0].verticalForms);
}

// In a column a character without a vertical form of its own stands by the first list that holds it:
// brackets turn a quarter in their cell, lines and dots about their ink, the commas and full stops move up to
// the right, small kana sit a tenth of the cell higher and further right; any other stands as it is.
TEST_F(CanvasTest, AColumnsCharacterWithoutAVerticalFormStandsByItsList)
{
    // A face without vertical forms of its own, the characters it lacks drawn from others.
    TFontSpec font;
    font.name = QStringLiteral("DejaVu Sans");
    MakeVerticalFont(font);
    enum TPlace { AsItIs, Turned, Moved, Small };
    const std::vector<std::pair<QString, TPlace>> lists = {
        {QStringLiteral("（）「」『』【】〔〕［］｛｝〈〉《》＜＞｢｣"), Turned},
        {QStringLiteral("ー－―‐—～〜…‥＝｜＿→←↑↓"), Turned},
        {QStringLiteral("、。，．"), Moved},
        {QStringLiteral("ぁぃぅぇぉっゃゅょゎァィゥェォッャュョヮヵヶ"), Small},
        {QStringLiteral("東京あア亜・"), AsItIs}};
    TCanvas probe(nullptr, 600, 600);
    probe.SetFont(font);
    probe.SetFontHeight(-100);
    const double cell = probe.TextHeight(), ascent = probe.Ascent();
    const std::shared_ptr<TFontMeasures> measures = TFontMeasures::Of(probe.QtFont());
    std::map<TPlace, int> checked;
    for (const auto& [list, place] : lists)
        for (const QChar c : list) {
            if (measures->VerticalGlyph(c.unicode()) != 0)
                continue;
            const QString ch(c);
            const auto& items = record(font, -100, [&](TCanvas& canvas) { canvas.TextOut(2000, 1000, ch); });
            ASSERT_EQ(items.size(), 1u) << ch.toStdString();
            const QPointF at = items[0].DevicePosition();
            const QPointF origin(2000 - cell + (cell - measures->Advance(ch)) / 2, 1000 + ascent);
            ++checked[place];
            if (place == Turned) {
                EXPECT_NEAR(angle(items[0]), 90, 1e-9) << ch.toStdString();
                continue;
            }
            EXPECT_EQ(angle(items[0]), 0) << ch.toStdString();
            // A moved mark's ink mirrors through the cell's middle; a recording sets a run's start in 1/64
            // pixels.
            const QPointF inkMiddle = measures->Ink(ch).center(),
                          cellMiddle(2000 - cell / 2, 1000 + cell / 2);
            const QPointF expected = place == Moved   ? 2 * cellMiddle - origin - 2 * inkMiddle
                                     : place == Small ? origin + QPointF(cell / 10, -cell / 10)
                                                      : origin;
            EXPECT_NEAR(at.x(), expected.x(), 1.0 / 64) << ch.toStdString();
            EXPECT_NEAR(at.y(), expected.y(), 1.0 / 64) << ch.toStdString();
        }
    // The face has no vertical form of some character of every list.
    EXPECT_EQ(checked.size(), 4u);
}

// A text's width kept from an earlier measuring is the one of the font, width factor and direction it was
// measured with: the same face at one size, narrowed or set in a column, shares its measures.
TEST_F(CanvasTest, AKeptWidthReadsTheSizeWidthFactorAndDirection)
{
    TCanvas c(nullptr, 600, 600);
    TFontSpec plain;
    c.SetFont(plain);
    c.SetFontHeight(-100);
    TFontSpec narrow = plain;
    narrow.width = QFontMetrics(c.QtFont()).averageCharWidth() / 2;
    TFontSpec vertical = plain;
    MakeVerticalFont(vertical);
    const QString text = QStringLiteral("東京A1");
    struct TCase
    {
        const TFontSpec* font;
        int height;
    };
    const std::vector<TCase> cases = {{&plain, -100}, {&narrow, -100}, {&vertical, -100}, {&plain, -60}};
    // Each measured after every other, both ways round.
    for (int round = 0; round < 2; ++round)
        for (size_t k = 0; k < cases.size(); ++k) {
            const TCase& one = cases[round == 0 ? k : cases.size() - 1 - k];
            c.SetFont(*one.font);
            c.SetFontHeight(one.height);
            int sum = 0;
            for (const QString ch : {QStringLiteral("東"), QStringLiteral("京"), QStringLiteral("A"),
                                     QStringLiteral("1")})
                sum += c.Advance(ch);
            EXPECT_EQ(c.TextWidth(text), sum) << round << " " << k;
        }
}

// A canvas keeps the last few fonts and heights it was set to with what they came to: set from each to each
// other and back, fonts that differ in one field alone and more of them than it keeps, one canvas reads every
// one as a fresh canvas set to it does.
TEST_F(CanvasTest, ACanvasSetToAFontAgainReadsItAsAFreshCanvas)
{
    TFontSpec plain;
    TFontSpec narrow = plain;
    narrow.width = 20;
    TFontSpec vertical = plain;
    MakeVerticalFont(vertical);
    TFontSpec bold = plain;
    bold.style = FontStyleBold;
    TFontSpec turned = plain;
    turned.escapement = 900;
    struct TCase
    {
        const TFontSpec* font;
        int height;
    };
    const std::vector<TCase> cases = {{&plain, -100},  {&narrow, -100}, {&vertical, -100}, {&bold, -100},
                                      {&turned, -100}, {&plain, -60},   {&plain, 120}};
    const QString text = QStringLiteral("東京A1（");
    struct TRead
    {
        QFont font;
        int height, ascent, width, advance;
        bool operator==(const TRead&) const = default;
    };
    const auto read = [&](const TCanvas& c) {
        return TRead{c.QtFont(), c.TextHeight(), c.Ascent(), c.TextWidth(text),
                     c.Advance(QStringLiteral("A"))};
    };
    TCanvas canvas(nullptr, 600, 600);
    for (size_t a = 0; a < cases.size(); ++a)
        for (size_t b = 0; b < cases.size(); ++b)
            for (const size_t k : {a, b, a}) {
                canvas.SetFont(*cases[k].font);
                canvas.SetFontHeight(cases[k].height);
                TCanvas fresh(nullptr, 600, 600);
                fresh.SetFont(*cases[k].font);
                fresh.SetFontHeight(cases[k].height);
                EXPECT_TRUE(read(canvas) == read(fresh)) << a << " " << b << " " << k;
            }
}

// The pixel size answered for a height without a canvas is the one a canvas sets for it: a character
// height's own, a cell height's by the face (a vertical face and a width factor alike), 12 pt for none, and
// 1 at least.
TEST_F(CanvasTest, PixelSizeForAHeightIsTheOneTheCanvasSets)
{
    TFontSpec plain;
    TFontSpec vertical;
    MakeVerticalFont(vertical);
    TFontSpec wide;
    wide.width = 200;
    for (const int dpi : {600, 300})
        for (const TFontSpec* font : {&plain, &vertical, &wide})
            for (const int height : {-100, -1, 0, 1, 120, 4000, 100000}) {
                TCanvas canvas(nullptr, dpi, dpi);
                canvas.SetFont(*font);
                canvas.SetFontHeight(height);
                EXPECT_EQ(TCanvas::PixelSize(*font, height, dpi), canvas.QtFont().pixelSize())
                    << dpi << " dpi, " << font->name.toStdString() << ", " << height;
            }
    EXPECT_EQ(TCanvas::PixelSize(plain, 0, 600), 100);
}

} // namespace
