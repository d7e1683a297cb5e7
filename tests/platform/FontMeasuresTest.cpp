// The kept font measures: the answers QFontMetricsF and the face's vertical forms give, a bounded number of
// fonts kept, and none of them after the fonts on the system change.
#include "platform/FontMeasures.h"

#include "platform/VerticalForms.h"
#include "support/DrawingFixture.h"

#include <QFontDatabase>

namespace {

class FontMeasuresTest : public DrawingTest
{
};

QFont Font(const QString& family, int pixels, bool bold = false)
{
    QFont font;
    font.setFamilies({family, FallbackFontFace});
    font.setPixelSize(pixels);
    font.setBold(bold);
    font.setHintingPreference(QFont::PreferNoHinting);
    font.setKerning(false);
    return font;
}

TEST_F(FontMeasuresTest, AnswersAsTheFontItselfDoes)
{
    const QStringList texts = {QStringLiteral("字"),    QStringLiteral("ー"), QStringLiteral("𠮷"),
                               QStringLiteral("A"),     QStringLiteral("８"), QStringLiteral("字\U000E0100"),
                               QStringLiteral("東京都")};
    for (const QString& family : {QStringLiteral("IPAMincho"), QStringLiteral("IPAGothic")})
        for (const int pixels : {7, 37, 150})
            for (const bool bold : {false, true}) {
                const QFont font = Font(family, pixels, bold);
                SCOPED_TRACE(font.toString().toStdString());
                const QFontMetricsF metrics(font);
                // Asked twice: the second answer is the kept one.
                for (int round = 0; round < 2; ++round) {
                    const std::shared_ptr<TFontMeasures> measures = TFontMeasures::Of(font);
                    EXPECT_TRUE(measures->Font() == font);
                    EXPECT_EQ(measures->Ascent(), metrics.ascent());
                    EXPECT_EQ(measures->Descent(), metrics.descent());
                    EXPECT_EQ(measures->AverageCharWidth(), metrics.averageCharWidth());
                    for (const QString& text : texts) {
                        EXPECT_EQ(measures->Advance(text), metrics.horizontalAdvance(text))
                            << text.toStdString();
                        EXPECT_EQ(measures->Ink(text), metrics.tightBoundingRect(text)) << text.toStdString();
                    }
                    const QRawFont raw = QRawFont::fromFont(font);
                    for (const char32_t ch : {U'ー', U'（', U'字', U'、'})
                        EXPECT_EQ(measures->VerticalGlyph(ch), VerticalGlyph(raw, ch));
                    EXPECT_NE(measures->VerticalGlyph(U'ー'), 0u);
                    EXPECT_EQ(measures->VerticalGlyph(U'字'), 0u);
                }
            }
}

// Every size of a font is measured by its faces as first found at another size, cloned to the size asked:
// what they answer is what Qt's own faces loaded at that size answer, for characters of the first face and of
// the faces behind it (髙 and 﨑 in the variant face, 𠮷 beyond the basic plane, Latin in a Latin face first).
TEST_F(FontMeasuresTest, EverySizeAnswersAsTheFontLoadedAtThatSize)
{
    const QStringList texts = {
        QStringLiteral("字"),          QStringLiteral("髙"), QStringLiteral("﨑"),
        QStringLiteral("𠮷"),          QStringLiteral("ー"), QStringLiteral("ぁ"),
        QStringLiteral("ッ"),          QStringLiteral("〒"), QStringLiteral("（"),
        QStringLiteral("、"),          QStringLiteral("－"), QStringLiteral("～"),
        QStringLiteral("①"),           QStringLiteral("㈱"), QStringLiteral("　"),
        QStringLiteral("A"),           QStringLiteral("g"),  QStringLiteral("W"),
        QStringLiteral("8"),           QStringLiteral("@"),  QStringLiteral(" "),
        QStringLiteral("-"),           QStringLiteral("é"),  QStringLiteral("ｱ"),
        QStringLiteral("\u0301"),      QStringLiteral("\t"), QStringLiteral("字\U000E0100"),
        QStringLiteral("Tel 03-1234"), QStringLiteral("i"),  QStringLiteral("m"),
        QStringLiteral("1"),           QStringLiteral("."),  QStringLiteral("ﾞ"),
        QStringLiteral("・"),          QStringLiteral("〇"), QStringLiteral("〜")};
    struct TCase
    {
        QString family;
        std::vector<int> sizes;
        bool bold = false, italic = false;
        int stretch = 0;
    };
    std::vector<int> every;
    for (int pixels = 40; pixels >= 1; --pixels)
        every.push_back(pixels);
    for (int pixels = 41; pixels <= 160; pixels += 7)
        every.push_back(pixels);
    const std::vector<int> some = {23, 1, 2, 5, 11, 17, 24, 50, 97, 200, 333, 1000};
    // Found large first, then sizes whose advances pass 512 px and more.
    const std::vector<int> large = {700, 3, 13, 31, 77, 511, 512, 513, 1024, 2049, 4099};
    const std::vector<TCase> cases = {
        {QStringLiteral("IPAMincho"), every},
        {QStringLiteral("IPAGothic"), some},
        // Proportional: advances and ink boxes of every width, scaled from the face's design at each size.
        {QStringLiteral("IPAPGothic"), every},
        {QStringLiteral("IPAPMincho"), large},
        {FallbackFontFace, some},
        {QStringLiteral("DejaVu Sans"), some},
        {QStringLiteral("IPAMincho"), some, true},
        {QStringLiteral("IPAGothic"), some, false, true},
        {QStringLiteral("IPAMincho"), some, false, false, 150},
    };
    for (const TCase& c : cases)
        for (const int pixels : c.sizes) {
            QFont font = Font(c.family, pixels, c.bold);
            font.setItalic(c.italic);
            if (c.stretch)
                font.setStretch(c.stretch);
            SCOPED_TRACE(font.toString().toStdString());
            const std::shared_ptr<TFontMeasures> measures = TFontMeasures::Of(font);
            // Qt's answers from its own faces loaded at this size.
            const QFont loaded = font;
            const QFontMetricsF metrics(loaded);
            EXPECT_EQ(measures->Ascent(), metrics.ascent());
            EXPECT_EQ(measures->Descent(), metrics.descent());
            for (const QString& text : texts) {
                const char32_t ch = OneCodePoint(text);
                // A character of the basic plane that stands alone is measured as Qt measures it alone.
                const bool alone = ch && ch <= 0xFFFF && ch != U'\u0301' && ch != U'\t';
                EXPECT_EQ(measures->Advance(text), alone ? metrics.horizontalAdvance(QChar(char16_t(ch)))
                                                         : metrics.horizontalAdvance(text))
                    << text.toStdString();
                EXPECT_EQ(measures->Ink(text), metrics.tightBoundingRect(text)) << text.toStdString();
            }
            const QRawFont raw = QRawFont::fromFont(loaded);
            for (const char32_t ch : {U'ー', U'（', U'、', U'「'})
                EXPECT_EQ(measures->VerticalGlyph(ch), VerticalGlyph(raw, ch));
        }
}

TEST_F(FontMeasuresTest, KeepsTheFontsLastUsedAndDropsThemWhenTheFontsChange)
{
    const QFont first = Font(QStringLiteral("IPAMincho"), 20);
    const TFontMeasures* kept = TFontMeasures::Of(first).get();
    EXPECT_EQ(TFontMeasures::Of(first).get(), kept);
    // Another size, another style: another font.
    EXPECT_NE(TFontMeasures::Of(Font(QStringLiteral("IPAMincho"), 21)).get(), kept);
    EXPECT_NE(TFontMeasures::Of(Font(QStringLiteral("IPAMincho"), 20, true)).get(), kept);
    for (int pixels = 30; pixels < 30 + 2 * TFontMeasures::MaxKept; ++pixels) {
        TFontMeasures::Of(Font(QStringLiteral("IPAGothic"), pixels));
        TFontMeasures::Of(first); // in use all along
        EXPECT_LE(TFontMeasures::Kept(), TFontMeasures::MaxKept);
    }
    EXPECT_EQ(TFontMeasures::Of(first).get(), kept);
    // A face added to the application: what was kept may stand for other faces now.
    const int id = QFontDatabase::addApplicationFont(
        QStringLiteral("/usr/share/fonts/opentype/ipafont-gothic/ipagp.ttf"));
    ASSERT_GE(id, 0);
    EXPECT_NE(TFontMeasures::Of(first).get(), kept);
    EXPECT_EQ(TFontMeasures::Kept(), 1);
    QFontDatabase::removeApplicationFont(id);
}

} // namespace
