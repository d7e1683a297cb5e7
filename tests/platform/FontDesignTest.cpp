// A face's design read from its tables: a good face answers as Qt measures it, tables that are short or hold
// what no face holds answer no design, and a glyph that cannot be read answers nothing.
#include "platform/FontDesign.h"

#include "support/DrawingFixture.h"

#include <functional>

namespace {

class FontDesignTest : public DrawingTest
{
};

void put16(QByteArray& table, qsizetype at, int value)
{
    table[at] = char(value >> 8);
    table[at + 1] = char(value);
}

QByteArray word(int value)
{
    QByteArray bytes(2, '\0');
    put16(bytes, 0, value);
    return bytes;
}

// A simple glyph of one contour whose points' x advance by the words given (y stays 0).
QByteArray simpleGlyph(const std::vector<int>& xs)
{
    QByteArray g = word(1) + word(0) + word(0) + word(0) + word(0); // one contour, its box
    g += word(int(xs.size()) - 1) + word(0);                        // its last point, no instructions
    g += QByteArray(qsizetype(xs.size()), char(0x21));              // on the curve, x a word, y the same
    for (const int x : xs)
        g += word(x);
    return g;
}

// A face of four glyphs (two long metrics): an empty glyph, a square, a composite, and a glyph of points the
// test gives.
TFontDesign::TTables face(const QByteArray& last = simpleGlyph({100, 700}), bool longOffsets = false)
{
    TFontDesign::TTables t;
    t.Head = QByteArray(54, '\0');
    put16(t.Head, 18, 1000);
    t.Hhea = QByteArray(36, '\0');
    put16(t.Hhea, 34, 2);
    t.Maxp = QByteArray(32, '\0');
    put16(t.Maxp, 0, 1);
    put16(t.Maxp, 4, 4);
    t.Hmtx = word(500) + word(0) + word(1000) + word(50) + word(20) + word(-10);
    const QByteArray glyphs[] = {{}, simpleGlyph({100, 800, 0, -800}), word(-1) + QByteArray(8, '\0'), last};
    put16(t.Head, 50, longOffsets ? 1 : 0);
    const auto offset = [&](qsizetype at) {
        return longOffsets ? word(int(at >> 16)) + word(int(at & 0xFFFF)) : word(int(at / 2));
    };
    t.Loca = offset(0);
    for (QByteArray g : glyphs) {
        g.resize((g.size() + 1) & ~1);
        t.Glyf += g;
        t.Loca += offset(t.Glyf.size());
    }
    return t;
}

TEST_F(FontDesignTest, AGoodFaceAnswersAsQtMeasuresIt)
{
    for (const QString& family :
         {QStringLiteral("IPAPGothic"), QStringLiteral("IPAMincho"), QStringLiteral("DejaVu Sans")}) {
        QFont font(family);
        font.setPixelSize(37);
        font.setHintingPreference(QFont::PreferNoHinting);
        const QRawFont raw = QRawFont::fromFont(font);
        SCOPED_TRACE(family.toStdString());
        const std::optional<TFontDesign> design = TFontDesign::Of(raw, font);
        ASSERT_TRUE(design);
        for (const quint32 glyph : raw.glyphIndexesForString(
                 family == u"DejaVu Sans" ? QStringLiteral("Ag.W") : QStringLiteral("字ぁA、g"))) {
            const std::optional<quint32> units = design->Advance(glyph);
            const std::optional<TFontDesign::TOutline> outline = design->Outline(glyph);
            ASSERT_TRUE(units && outline) << glyph;
            QPointF advance;
            raw.advancesForGlyphIndexes(&glyph, &advance, 1);
            EXPECT_EQ(design->Scaled(*units, 37), advance.x()) << glyph;
            EXPECT_EQ(design->InkBox(*outline, 37), raw.boundingRect(glyph)) << glyph;
        }
    }
    // The small face: the square's bearing sets its origin; the empty glyph is an empty box at the origin.
    const std::optional<TFontDesign> small = TFontDesign::Read(face());
    ASSERT_TRUE(small);
    EXPECT_EQ(small->Advance(3), 1000u);
    const std::optional<TFontDesign::TOutline> square = small->Outline(1);
    ASSERT_TRUE(square);
    EXPECT_EQ(std::tuple(square->Origin, square->XMin, square->XMax), std::tuple(-50, 100, 900));
    EXPECT_EQ(small->InkBox(*small->Outline(0), 20), QRectF());
}

TEST_F(FontDesignTest, AShortOrMalformedTableAnswersNoDesign)
{
    const std::vector<std::pair<const char*, std::function<void(TFontDesign::TTables&)>>> cases = {
        {"head short", [](auto& t) { t.Head.chop(1); }},
        {"hhea short", [](auto& t) { t.Hhea.chop(1); }},
        {"maxp short", [](auto& t) { t.Maxp.resize(6); }},
        {"maxp 0.5", [](auto& t) { put16(t.Maxp, 2, 0x5000); }},
        {"no glyphs", [](auto& t) { put16(t.Maxp, 4, 0); }},
        {"no units per em", [](auto& t) { put16(t.Head, 18, 0); }},
        {"units per em past 16384", [](auto& t) { put16(t.Head, 18, 16385); }},
        {"loca format 2", [](auto& t) { put16(t.Head, 50, 2); }},
        {"loca format -1", [](auto& t) { put16(t.Head, 50, -1); }},
        {"no long metrics", [](auto& t) { put16(t.Hhea, 34, 0); }},
        {"hmtx short of the long metrics", [](auto& t) { t.Hmtx.resize(7); }},
    };
    ASSERT_TRUE(TFontDesign::Read(face()));
    for (const auto& [name, spoil] : cases) {
        TFontDesign::TTables tables = face();
        spoil(tables);
        EXPECT_FALSE(TFontDesign::Read(tables)) << name;
    }
}

TEST_F(FontDesignTest, AGlyphThatCannotBeReadAnswersNothing)
{
    struct TCase
    {
        const char* name;
        quint32 glyph;
        std::function<void(TFontDesign::TTables&)> spoil;
    };
    const std::vector<TCase> cases = {
        {"past the face's glyphs", 4, [](auto& t) { t.Loca += word(t.Glyf.size() / 2); }},
        {"past every glyph", 0xFFFFFFFFu, [](auto&) {}},
        {"loca short", 3, [](auto& t) { t.Loca.chop(1); }},
        {"past glyf", 3, [](auto& t) { t.Glyf.chop(2); }},
        {"no bearing", 3, [](auto& t) { t.Hmtx.chop(2); }},
        {"contours past the glyph", 1, [](auto& t) { put16(t.Glyf, 0, 40); }},
        {"composite", 2, [](auto&) {}},
        // Scaled at the largest sizes, points past 16 bits would pass what 64 bits hold.
        {"points past 16 bits", 3,
         [](auto& t) {
             t = face(simpleGlyph({30000, 30000}), true);
         }},
    };
    for (const TCase& c : cases) {
        TFontDesign::TTables tables = face();
        c.spoil(tables);
        const std::optional<TFontDesign> design = TFontDesign::Read(tables);
        ASSERT_TRUE(design) << c.name;
        EXPECT_FALSE(design->Outline(c.glyph)) << c.name;
        if (c.glyph >= 4)
            EXPECT_FALSE(design->Advance(c.glyph)) << c.name;
    }
}

// Past the sizes the design scales to, neither advance nor box answers (a size below one flips the box).
TEST_F(FontDesignTest, ScalesOnlyToTheSizesItHolds)
{
    const std::optional<TFontDesign> design = TFontDesign::Read(face());
    ASSERT_TRUE(design);
    const TFontDesign::TOutline square = *design->Outline(1);
    for (const int pixels : {-1, 0, 32768, 1 << 30}) {
        EXPECT_FALSE(design->Scaled(1000, pixels)) << pixels;
        EXPECT_FALSE(design->InkBox(square, pixels)) << pixels;
    }
    EXPECT_TRUE(design->Scaled(1000, 32767) && design->InkBox(square, 32767));
}

} // namespace
