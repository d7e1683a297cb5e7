// Font values and their Qt fonts, full/half-width mapping and the merge-time text rewrites.
#include "core/FontSub.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetrics>
#include <QGlyphRun>
#include <QImage>
#include <QRawFont>
#include <QTextLayout>

#include <gtest/gtest.h>

namespace {

// The case tables hold plain char pointers, which QStringLiteral cannot take, so each text is
// decoded from UTF-8 when it is used.
QString W(const char* utf8)
{
    return QString::fromUtf8(utf8);
}

TEST(FontSub, FullAndHalfWidthBothWays)
{
    struct Case
    {
        const char* half;
        const char* full;
    };
    // Each row is checked in both directions, so a row must map back exactly. A voiced half-width
    // kana is two characters: ｶﾞ joins into ガ and has to split into the same two again.
    const Case cases[] = {
        {"ABC xyz~!09", "ＡＢＣ　ｘｙｚ～！０９"},
        {"\"'\\", "＂＇＼"},
        {"ｶﾞｷﾞﾊﾟﾎﾟｳﾞﾂﾞ", "ガギパポヴヅ"},
        {"｡｢｣､･ｰ", "。「」、・ー"},
        {"ｱﾞｶﾟﾞ", "ア゛カ゜゛"}, // marks that do not compose stay marks
        {"ｦｧｯｬ", "ヲァッャ"},
        {"あ漢ヶ", "あ漢ヶ"}, // nothing to map
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.half);
        EXPECT_EQ(ToFullWidthW(W(c.half)), W(c.full));
        EXPECT_EQ(ToHalfWidthW(W(c.full)), W(c.half));
        // The byte versions must agree with the wide ones, so a new row may use only characters
        // that ToAnsi can represent.
        EXPECT_EQ(ToFullWidth(ToAnsi(W(c.half))), ToAnsi(W(c.full)));
        EXPECT_EQ(ToHalfWidth(ToAnsi(W(c.full))), ToAnsi(W(c.half)));
    }
    // Bytes that are not CP932 text come back as they were.
    const AnsiString broken("a\x81", 2);
    // 0x81 opens a double-byte character whose second byte is absent. The plain a before it stays
    // half-width too: a text that cannot be decoded is returned whole, not converted in part.
    EXPECT_EQ(ToFullWidth(broken), broken);
    EXPECT_EQ(ToHalfWidth(broken), broken);
}

TEST(FontSub, CompanyTypes)
{
    struct Case
    {
        const char* text;
        const char* expanded;
    };
    // One parenthesis is enough: the opening one may be lost at the start of a text and the
    // closing one at its end. Half-width and full-width parentheses both count, and each
    // abbreviation in a text is expanded.
    const Case expansions[] = {
        {"（株）山田商店", "株式会社山田商店"}, {"山田(有", "山田有限会社"},
        {"株）山田", "株式会社山田"},           {"（財）日本（社）(学)", "財団法人日本社団法人学校法人"},
        {"（株）（株）", "株式会社株式会社"},   {"株式会社", "株式会社"},
    };
    for (const Case& c : expansions) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ExpandCompanyType(W(c.text)), W(c.expanded));
    }
    // The flag picks the parentheses written around the short form: true gives full-width ones,
    // false half-width ones.
    EXPECT_EQ(AbbreviateCompanyType(W("株式会社山田"), true), W("（株）山田"));
    EXPECT_EQ(AbbreviateCompanyType(W("株式会社山田"), false), W("(株)山田"));
    EXPECT_EQ(AbbreviateCompanyType(W("宗教法人甲合名会社"), false), W("(宗)甲(名)"));
}

TEST(FontSub, PrefecturesDigitsAndDashes)
{
    EXPECT_EQ(RemovePrefectureNames(W("東京都千代田区")), W("千代田区"));
    // 京都府 goes but the 京都 of 京都市 stays, because a name is removed only together with its suffix. A
    // name in the middle or at the end of the text goes as well.
    EXPECT_EQ(RemovePrefectureNames(W("京都府京都市と大阪府")), W("京都市と"));
    // Removing one name can bring another together: it goes as well.
    EXPECT_EQ(RemovePrefectureNames(W("東京東京都都")), W(""));
    // Only full-width digits turn into kanji; the half-width 0 and the dash pass through.
    EXPECT_EQ(DigitsToKanji(W("１２－３0")), W("一二－三0"));
    // Mode 1 writes の for a dash and mode 0 writes the long vowel mark. Several full-width dash
    // forms are treated alike, while the ASCII hyphen at the end of the second text is left alone.
    EXPECT_EQ(ReplaceDashes(W("一二－三"), 1), W("一二の三"));
    EXPECT_EQ(ReplaceDashes(W("ア－イ―ウ‐エ-"), 0), W("アーイーウーエ-"));
}

TEST(FontSub, AddressLinesJoinKeepingNumbersApart)
{
    // A full-width blank goes in when the first line ends in a digit and the second starts with a
    // digit or a letter; without it 2-5-1 and 301 would read as 2-5-1301. Kanji numerals count as
    // digits, even in a name such as 三本木. A first line ending in a letter, a dash or 目 gets no
    // blank, nor does a pair with an empty side.
    const struct
    {
        const char *first, *second, *joined;
    } cases[] = {
        {"２－５－１", "３０１", "２－５－１　３０１"},
        {"2-5-1", "301", "2-5-1　301"},
        {"５－６", "Ｆ棟２０３", "５－６　Ｆ棟２０３"},
        {"5-6", "b棟", "5-6　b棟"},
        {"二－五－一", "三〇一", "二－五－一　三〇一"}, // kanji numerals as the option writes them
        {"１２", "三本木ハイツ", "１２　三本木ハイツ"},
        {"３丁目３０－８", "郵便ビル４０３号", "３丁目３０－８郵便ビル４０３号"},
        {"３丁目", "３０－８", "３丁目３０－８"},
        {"５－６－３　Ｂ", "６０４", "５－６－３　Ｂ６０４"},
        {"１－２ー", "３", "１－２ー３"},
        {"", "３０１", "３０１"},
        {"１", "", "１"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(JoinAddressLines(W(c.first), W(c.second)), W(c.joined)) << c.first << " / " << c.second;
}

TEST(FontSub, AttributesAndStyleBits)
{
    EXPECT_FALSE(SetFontAttributes(nullptr, ShiftJisCharset, W("ＭＳ 明朝"), 10, 0));
    TFontSpec spec;
    // 0x1F carries one bit more than the four styles, and it must not come back: the bits read
    // afterwards are 0x0F.
    ASSERT_TRUE(SetFontAttributes(&spec, AnsiCharset, QStringLiteral("Arial"), 12, 0x1F));
    EXPECT_EQ(spec.charset, AnsiCharset);
    EXPECT_EQ(spec.name, QStringLiteral("Arial"));
    EXPECT_EQ(spec.size, 12);
    EXPECT_EQ(GetFontStyleBits(spec), 0x0F);

    QFont f;
    f.setBold(true);
    f.setUnderline(true);
    EXPECT_EQ(GetFontStyleBits(f), FontStyleBold | FontStyleUnderline);
    // All four styles have to survive the way through a QFont, not only the stored spec.
    EXPECT_EQ(GetFontStyleBits(ToQFont(spec)), 0x0F);
}

TEST(FontSub, VerticalHorizontalAndRotation)
{
    // Angles are in tenths of a degree, so 2700 is 270 degrees. The charset is left at its
    // default, which unlike AnsiCharset below lets the name take the @ of a vertical face.
    TFontSpec mincho;
    mincho.name = W("ＭＳ 明朝");
    MakeVerticalFont(mincho);
    EXPECT_EQ(mincho.name, W("@ＭＳ 明朝"));
    EXPECT_EQ(mincho.escapement, 2700);
    EXPECT_EQ(mincho.orientation, 2700);
    // A second call must not stack another @ on the name.
    MakeVerticalFont(mincho);
    EXPECT_EQ(mincho.name, W("@ＭＳ 明朝"));
    MakeHorizontalFont(mincho);
    EXPECT_EQ(mincho.name, W("ＭＳ 明朝"));
    EXPECT_EQ(mincho.escapement, 0);

    TFontSpec ansi;
    SetFontAttributes(&ansi, AnsiCharset, QStringLiteral("Arial"), 10, 0);
    MakeVerticalFont(ansi);
    EXPECT_EQ(ansi.name, QStringLiteral("Arial"));
    EXPECT_EQ(ansi.escapement, 2700);
    // The @ is put there by hand, since MakeVerticalFont adds none to an ANSI font;
    // MakeHorizontalFont strips it whatever the charset.
    ansi.name = QStringLiteral("@Arial");
    MakeHorizontalFont(ansi);
    EXPECT_EQ(ansi.name, QStringLiteral("Arial"));

    // Half a turn is added and wrapped at 3600: 2700 + 1800 = 4500, which becomes 900. 1799 and
    // 1800 stand on either side of the wrap.
    const std::pair<int, int> turns[] = {{0, 1800}, {900, 2700}, {1799, 3599}, {1800, 0}, {2700, 900}};
    for (auto [from, to] : turns) {
        TFontSpec f;
        f.escapement = f.orientation = from;
        RotateFont180(f);
        EXPECT_EQ(f.escapement, to) << from;
        EXPECT_EQ(f.orientation, to) << from;
    }
}

TEST(FontSub, WidthFactor)
{
    // A device of fixed resolution keeps the measured widths independent of the screen the tests
    // run on.
    QImage device(10, 10, QImage::Format_RGB32);
    device.setDotsPerMeterX(3780); // 96 dpi
    device.setDotsPerMeterY(3780);
    TFontSpec spec;
    spec.size = 20;
    // With width 0 the font has its natural width, and that is the base the first factor
    // multiplies.
    const int natural = QFontMetrics(ToQFont(spec, &device), &device).averageCharWidth();
    ASSERT_GT(natural, 0);

    SetFontWidthFactor(spec, 2.0, &device);
    EXPECT_EQ(spec.width, natural * 2);
    EXPECT_NEAR(ToQFont(spec, &device).stretch(), 200, 1);
    // Half of the doubled width is the natural width again, not half of it.
    SetFontWidthFactor(spec, 0.5, &device); // relative to the width now in force
    EXPECT_EQ(spec.width, natural);
    // Factors 1.0 and 0.0 both store 0, which hands the width back to the font, even when a width
    // such as 7 was set before.
    SetFontWidthFactor(spec, 1.0, &device);
    EXPECT_EQ(spec.width, 0);
    spec.width = 7;
    SetFontWidthFactor(spec, 0.0, &device);
    EXPECT_EQ(spec.width, 0);
}

TEST(FontSub, DocumentFacesResolveToInstalledJapaneseFaces)
{
    struct Case
    {
        const char* face;
        const char* installed;
    };
    const Case cases[] = {
        {"ＭＳ 明朝", "IPAMincho"},
        {"@ＭＳ 明朝", "IPAMincho"},
        {"ＭＳ ゴシック", "IPAGothic"},
        {"ＭＳ Ｐゴシック", "IPAPGothic"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.face);
        TFontSpec spec;
        spec.name = W(c.face);
        // QFontInfo names the family that was really matched; QFont itself would only repeat the
        // requested name.
        const QFontInfo info(ToQFont(spec));
        EXPECT_EQ(info.family(), QLatin1String(c.installed));
    }
}

// The face that draws a single character; empty when it is drawn as a missing glyph.
QString drawingFace(const QFont& font, const QString& ch)
{
    QTextLayout layout(ch, font);
    layout.beginLayout();
    layout.createLine();
    layout.endLayout();
    const QList<QGlyphRun> runs = layout.glyphRuns();
    // Glyph index 0 is the font's missing-glyph box. An empty index list also yields 0 here, so
    // both cases answer with an empty name.
    if (runs.size() != 1 || runs[0].glyphIndexes().value(0) == 0)
        return {};
    return runs[0].rawFont().familyName();
}

TEST(FontSub, CharactersBeyondTheIpaFacesComeFromTheVariantFace)
{
    // 𠮷 (JIS X 0213) is missing from the IPA faces; the document faces, the installed faces and the UI
    // face all fall back to a face that has it (a Gothic one for the Gothic faces), and draw 田 themselves.
    InstallFontSubstitutions();
    for (const char* face : {"ＭＳ 明朝", "ＭＳ ゴシック", "ＭＳ Ｐゴシック", "IPAPGothic", "IPAMincho"}) {
        SCOPED_TRACE(face);
        const bool gothic = QString::fromUtf8(face).contains(QStringLiteral("ゴシック")) ||
                            QString::fromUtf8(face).contains(QStringLiteral("Gothic"));
        TFontSpec spec;
        spec.name = W(face);
        // A QFont built straight from the name bypasses ToQFont, so the fallback has to work for
        // it too.
        for (const QFont& font : {ToQFont(spec), QFont(W(face))}) {
            EXPECT_EQ(drawingFace(font, W("𠮷")),
                      gothic ? QStringLiteral("Noto Sans CJK JP") : VariantFontFace);
            // This guards against the fallback face taking over ordinary characters that the font
            // can draw itself.
            const QString own = drawingFace(font, W("田"));
            EXPECT_FALSE(own.isEmpty());
            EXPECT_NE(own, VariantFontFace);
        }
    }
}

TEST(FontSub, EnumFontNames)
{
    QList<TFontNameEntry> names;
    EnumFontNames(names, false, false);
    ASSERT_FALSE(names.isEmpty());
    bool sawMincho = false;
    for (const TFontNameEntry& e : names) {
        EXPECT_FALSE(e.name.startsWith(u'@')) << e.name.toStdString();
        EXPECT_TRUE(e.charset == AnsiCharset || e.charset == ShiftJisCharset) << e.name.toStdString();
        // The flag proves that the loop really met a Japanese face, which must be listed under the
        // Japanese charset.
        if (e.name == QLatin1String("IPAMincho")) {
            sawMincho = true;
            EXPECT_EQ(e.charset, ShiftJisCharset);
        }
    }
    EXPECT_TRUE(sawMincho);

    QList<TFontNameEntry> fixed;
    EnumFontNames(fixed, true, true);
    EXPECT_LE(fixed.size(), names.size() + 100);
    for (const TFontNameEntry& e : fixed)
        EXPECT_TRUE(QFontDatabase::isFixedPitch(e.name)) << e.name.toStdString();
}

} // namespace
