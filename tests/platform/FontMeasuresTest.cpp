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
