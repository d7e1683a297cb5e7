// The recording device: what is drawn comes back as items with transforms and clips, and replays at any
// scale as it was drawn.
#include "platform/DisplayList.h"

#include "platform/PdfTextMap.h"
#include "support/DrawingFixture.h"

#include <QImage>
#include <QPainter>
#include <QRawFont>

namespace {

// Each test draws through a QPainter into a TDisplayList, then either inspects the recorded items
// or replays them into an image or a second list and compares. The direct drawing used for
// comparison goes through the same drawing code, so a difference comes from recording or replay
// and not from the scene. Painters are ended before their items or pixels are read. Where glyphs
// matter, a TGlyphUse handed to Replay notes the faces and glyphs used, and those notes are
// checked instead of the pixels or beside them.
class DisplayListTest : public DrawingTest
{
};

// Draws four things that become items 0 to 3 in this order, and RecordsItemsWithTheirState indexes
// them so: adding or moving a call here means renumbering there. Each save and restore pair keeps
// a clip or a transform from reaching the next item.
void drawScene(QPainter& p)
{
    p.fillRect(10, 10, 40, 40, Qt::red);
    p.save();
    p.setClipRect(60, 0, 20, 100);
    p.fillRect(50, 50, 50, 50, Qt::blue); // only 60..80 shows
    p.restore();
    p.save();
    // Translating before rotating puts the text's origin at exactly (20, 80), with the line
    // running downwards. A point (x, y) lands at (20 - y, 80 + x).
    p.translate(20, 80);
    p.rotate(90);
    p.setPen(Qt::black);
    QFont font("IPAGothic");
    // A pixel size, unlike a point size, does not change with the device's resolution, so the 600
    // dpi list and a plain image get the same 12 pixel glyph.
    font.setPixelSize(12);
    p.setFont(font);
    p.drawText(QPointF(0, 0), QStringLiteral("字"));
    QImage dot(2, 2, QImage::Format_RGB32);
    dot.fill(Qt::green);
    // Without this restore the image below would go through the quarter turn, and its corner (90,
    // 0) would land at (20, 170), off the 100 by 100 page.
    p.restore();
    p.drawImage(QRectF(90, 0, 10, 10), dot);
}

TEST_F(DisplayListTest, RecordsItemsWithTheirState)
{
    TDisplayList list(QSize(100, 100), 600, 600);
    EXPECT_EQ(list.logicalDpiY(), 600);
    QPainter painter(&list);
    drawScene(painter);
    painter.end();
    const auto& items = list.Items();
    ASSERT_EQ(items.size(), 4u);
    EXPECT_EQ(items[0].kind, TDisplayItem::Path);
    EXPECT_FALSE(items[0].clipped);
    EXPECT_TRUE(items[1].clipped);
    // The recorded clip is the rectangle as set, 60 to 80 across, and is not narrowed to the fill,
    // which starts at y 50.
    EXPECT_EQ(items[1].clip.boundingRect(), QRectF(60, 0, 20, 100));
    EXPECT_EQ(items[2].kind, TDisplayItem::Text);
    EXPECT_EQ(items[2].text, QStringLiteral("字"));
    EXPECT_EQ(items[2].font.pixelSize(), 12);
    // The text was drawn at (0, 0), so this place comes from the recorded transform alone.
    EXPECT_EQ(items[2].DevicePosition(), QPointF(20, 80));
    // m12 is the sine of the angle, 1 for a quarter turn; the tolerance allows for rounding.
    EXPECT_NEAR(items[2].transform.m12(), 1, 1e-9);
    EXPECT_EQ(items[3].kind, TDisplayItem::Image);
    EXPECT_EQ(list.AllText(), QStringLiteral("字"));
}

// A recording can itself be the target of a replay. The text must arrive as text and not as
// outlines, and each item must give one item, even though size and resolution both differ.
TEST_F(DisplayListTest, ReplayIntoAnotherRecordingKeepsTheText)
{
    TDisplayList inner(QSize(100, 100), 600, 600);
    QPainter painter(&inner);
    drawScene(painter);
    painter.end();
    TDisplayList outer(QSize(50, 50), 96, 96);
    QPainter again(&outer);
    // Fitting the 100 by 100 page into a 50 by 50 rectangle halves it.
    inner.ReplayInto(again, QRectF(0, 0, 50, 50));
    again.end();
    EXPECT_EQ(outer.AllText(), QStringLiteral("字"));
    EXPECT_EQ(outer.Items().size(), inner.Items().size());
}

TEST_F(DisplayListTest, ReplayMatchesDirectDrawingAtAnyScale)
{
    TDisplayList list(QSize(100, 100), 600, 600);
    QPainter recorder(&list);
    drawScene(recorder);
    recorder.end();

    for (double scale : {1.0, 0.5, 2.0}) {
        SCOPED_TRACE(scale);
        const int side = int(100 * scale);
        QImage direct(side, side, QImage::Format_RGB32);
        QImage replayed(side, side, QImage::Format_RGB32);
        direct.fill(Qt::white);
        replayed.fill(Qt::white);
        QPainter d(&direct);
        d.scale(scale, scale);
        drawScene(d);
        d.end();
        QPainter r(&replayed);
        // The target rectangle sets the same scale that the direct painter gets from scale(): a
        // side of 50 on a page of 100 is 0.5.
        list.ReplayInto(r, QRectF(0, 0, side, side));
        r.end();
        int differing = 0;
        for (int y = 0; y < side; ++y)
            for (int x = 0; x < side; ++x)
                differing += direct.pixel(x, y) != replayed.pixel(x, y);
        // The allowance is 2 percent of the pixels: 50 at half size, 200 at full size and 800 at
        // double size.
        EXPECT_LE(differing,
                  side * side / 50); // glyph edges only: the replay draws glyphs sized for the target
        // The three probes are given in page units and scaled: inside the red square, inside the
        // blue fill but left of its clip at 60, and inside both fill and clip. They show which
        // part of the scene went wrong, which the count above cannot.
        EXPECT_EQ(replayed.pixel(int(30 * scale), int(30 * scale)), qRgb(255, 0, 0));
        EXPECT_EQ(replayed.pixel(int(55 * scale), int(70 * scale)), qRgb(255, 255, 255));
        EXPECT_EQ(replayed.pixel(int(70 * scale), int(70 * scale)), qRgb(0, 0, 255));
    }
}

// The two clips cross: the recording keeps x below 50 and the target keeps y below 30. Replay has
// to intersect them, so black may appear just in that 50 by 30 corner; replacing the target's clip
// would blacken (10, 50).
TEST_F(DisplayListTest, ReplayKeepsTheTargetsOwnClip)
{
    TDisplayList list(QSize(100, 100));
    QPainter recorder(&list);
    recorder.setClipRect(0, 0, 50, 100);
    recorder.fillRect(0, 0, 100, 100, Qt::black);
    recorder.end();
    QImage image(100, 100, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    p.setClipRect(0, 0, 100, 30);
    list.Replay(p);
    p.end();
    EXPECT_EQ(image.pixel(10, 10), qRgb(0, 0, 0));
    EXPECT_EQ(image.pixel(10, 50), qRgb(255, 255, 255)); // outside the target's clip
    EXPECT_EQ(image.pixel(70, 10), qRgb(255, 255, 255)); // outside the recorded clip
}

// One character recorded straight into the list is the item QPainter's own drawing records: the same font,
// text, place (cut to 1/64 pixel as QPainter cuts it), transform, pen, brush and opacity, for characters of
// the face and of its fall-back faces, under turns and width factors; clips, decorations and several
// characters take QPainter's way, and without a pen nothing is recorded.
TEST_F(DisplayListTest, CharacterRecordedDirectlyIsTheItemQPainterRecords)
{
    RegisterIpaFonts();
    // A QString's length does not tell one character from several: "𠮷" takes two UTF-16 units,
    // just as the two characters "字ー" do, yet it is one character.
    const QStringList texts = {QStringLiteral("字"), QStringLiteral("ー"), QStringLiteral("𠮷"),
                               QStringLiteral("髙"), QStringLiteral("ｶ"),  QStringLiteral("A"),
                               QStringLiteral("８"), QStringLiteral(" "),  QStringLiteral("　"),
                               QStringLiteral("〒"), QStringLiteral("@"),  QStringLiteral("字ー"),
                               QStringLiteral("א"),  QStringLiteral("\t"), QStringLiteral("é")};
    // The places probe the cut to 1/64. 0.3 is 19.2 steps and falls between two of them, the
    // negative ones show which way the cut goes, and 1/128 is exactly half a step.
    const QPointF places[] = {{0, 0}, {0.3, 12.7}, {-5.55, 3.1}, {123.456, -7.89}, {1 / 128.0, 0.5}};
    const QTransform turns[] = {QTransform(), QTransform(0.75, 0, 0, 1.2, 3.5, -2), QTransform().rotate(90),
                                QTransform().translate(40, 7).rotate(-90).scale(1, 0.8)};
    struct State
    {
        QPen pen;
        bool underline;
        bool clip;
    };
    // Each state after the first changes the plain black pen in one respect, so a mismatch points
    // at its cause.
    const State states[] = {{QPen(Qt::black), false, false},
                            {QPen(Qt::red, 2), false, false},
                            {QPen(Qt::NoPen), false, false},
                            {QPen(Qt::black), true, false},
                            {QPen(Qt::black), false, true}};
    // Both recordings run this one lambda, which keeps the items in the same order for the
    // comparison by index below. It makes 2 families x 5 states x 4 turns x 15 texts x 5 places =
    // 3000 calls; the calls without a pen add no item.
    const auto draw = [&](QPainter& p, bool direct) {
        for (const QString& family : {QStringLiteral("IPAMincho"), QStringLiteral("IPAGothic")}) {
            QFont font;
            font.setFamilies({family, FallbackFontFace});
            font.setPixelSize(37);
            font.setHintingPreference(QFont::PreferNoHinting);
            for (const State& state : states) {
                font.setUnderline(state.underline);
                // The last state sets a clip, which without the restore would carry over to the
                // first states of the next family.
                p.save();
                p.setFont(font);
                p.setPen(state.pen);
                // Brush and opacity differ from the painter's defaults, so a direct recording that
                // left them out would not match.
                p.setBrush(Qt::blue);
                p.setOpacity(0.5);
                // The clip is set while the transform is still the identity, so it is the same
                // device rectangle for each turn.
                if (state.clip)
                    p.setClipRect(0, 0, 50, 50);
                for (const QTransform& turn : turns) {
                    // setTransform replaces the previous turn; combining them would make later
                    // cases depend on earlier ones.
                    p.setTransform(turn);
                    for (const QString& text : texts)
                        for (const QPointF& at : places) {
                            if (direct)
                                TDisplayList::DrawText(p, at, text);
                            else
                                p.drawText(at, text);
                        }
                }
                p.restore();
            }
        }
    };
    TDisplayList viaQt(QSize(100, 100), 600, 600), direct(QSize(100, 100), 600, 600);
    QPainter a(&viaQt);
    draw(a, false);
    a.end();
    QPainter b(&direct);
    draw(b, true);
    b.end();
    // The loop below indexes both lists with one counter, so a difference in size has to stop the
    // test here.
    ASSERT_EQ(viaQt.Items().size(), direct.Items().size());
    for (size_t i = 0; i < viaQt.Items().size(); ++i) {
        const TDisplayItem& x = viaQt.Items()[i];
        const TDisplayItem& y = direct.Items()[i];
        SCOPED_TRACE(testing::Message() << "item " << i << " " << x.text.toStdString());
        EXPECT_EQ(x.kind, y.kind);
        EXPECT_EQ(x.text, y.text);
        EXPECT_EQ(x.position, y.position);
        EXPECT_TRUE(x.font == y.font);
        EXPECT_EQ(x.transform, y.transform);
        EXPECT_EQ(x.pen, y.pen);
        EXPECT_EQ(x.brush, y.brush);
        EXPECT_EQ(x.opacity, y.opacity);
        EXPECT_EQ(x.clipped, y.clipped);
        EXPECT_EQ(x.clip, y.clip);
        EXPECT_EQ(x.path, y.path);
    }
}

// Replayed glyphs come from the face as loaded for the recorded font and sized for the target: the same
// face, glyphs, advances and boxes whichever sizes of the face were replayed before.
TEST_F(DisplayListTest, ReplayedGlyphsAreTheFaceSizedForTheTarget)
{
    RegisterIpaFonts();
    const QString text = QStringLiteral("永A");
    struct Face
    {
        QString family;
        bool bold;
        bool underline;
    };
    // The sizes and scales follow each other in one process, so glyph data kept from an earlier
    // size would show up as a wrong advance or box in a later round.
    for (const Face& f : {Face{QStringLiteral("IPAGothic"), false, false},
                          Face{QStringLiteral("IPAMincho"), false, false},
                          Face{QStringLiteral("IPAGothic"), true, false},
                          Face{QStringLiteral("IPAGothic"), false, true}})
        for (int pixels : {12, 17, 31})
            for (double scale : {6.25, 1.0}) {
                SCOPED_TRACE(QStringLiteral("%1 bold %2 underline %3 %4px x%5")
                                 .arg(f.family)
                                 .arg(f.bold)
                                 .arg(f.underline)
                                 .arg(pixels)
                                 .arg(scale)
                                 .toStdString());
                QFont font;
                font.setFamilies({f.family, FallbackFontFace});
                font.setBold(f.bold);
                font.setUnderline(f.underline);
                font.setPixelSize(pixels);
                TDisplayList list(QSize(100, 100));
                QPainter recorder(&list);
                recorder.setFont(font);
                recorder.drawText(QPointF(5, 45), text);
                recorder.end();
                // Text at (5, 45) lies outside this 10 by 10 image at both scales. The pixels are
                // not looked at, and the glyphs must be noted all the same.
                QImage target(10, 10, QImage::Format_RGB32);
                TGlyphUse use;
                QPainter painter(&target);
                list.Replay(painter, scale, scale, &use);
                painter.end();
                // Both characters are in the one face, so there is a single entry, and the
                // underline must not add another.
                ASSERT_EQ(use.Faces().size(), 1u);
                const TGlyphUse::Face& used = use.Faces().front();

                QFont hinted = font;
                hinted.setHintingPreference(QFont::PreferDefaultHinting);
                QRawFont loaded = QRawFont::fromFont(hinted);
                // The face is loaded at the recorded size and then resized, as the replay is
                // expected to do. 17 pixels x 6.25 gives 106.25, a fraction that QFont's whole
                // pixel sizes could not hold.
                loaded.setPixelSize(pixels * scale);
                const QList<quint32> glyphs = loaded.glyphIndexesForString(text);
                // The first noted glyph is not one of the text's, so the comparison starts at the
                // second.
                EXPECT_EQ(used.glyphs.mid(1), glyphs);
                EXPECT_EQ(PostScriptName(used.font), PostScriptName(loaded));
                EXPECT_EQ(used.font.pixelSize(), loaded.pixelSize());
                EXPECT_EQ(used.font.advancesForGlyphIndexes(glyphs), loaded.advancesForGlyphIndexes(glyphs));
                for (quint32 glyph : glyphs)
                    EXPECT_EQ(used.font.boundingRect(glyph), loaded.boundingRect(glyph));
            }
}

// A character the face lacks replays in the face Qt falls back on, as drawing the text does, not as the
// face's empty box; the glyphs are noted under the face that holds them.
TEST_F(DisplayListTest, CharacterTheFaceLacksReplaysInTheFallbackFace)
{
    RegisterIpaFonts();
    const auto draw = [](QPainter& p) {
        QFont font;
        font.setFamilies({QStringLiteral("IPAGothic"), FallbackFontFace});
        font.setPixelSize(40);
        p.setFont(font);
        p.setPen(Qt::black);
        // The two characters come from different faces, so the replay has to change face within
        // one recorded text.
        p.drawText(QPointF(5, 45), QStringLiteral("𠮷田"));
        p.save();
        p.translate(20, 60);
        p.scale(1.5, 1.0); // a width factor: glyphs set under the whole transform
        p.drawText(QPointF(0, 35), QStringLiteral("𠮷"));
        p.restore();
    };
    TDisplayList list(QSize(100, 100));
    QPainter recorder(&list);
    draw(recorder);
    recorder.end();

    QImage direct(100, 100, QImage::Format_RGB32);
    QImage replayed(100, 100, QImage::Format_RGB32);
    direct.fill(Qt::white);
    replayed.fill(Qt::white);
    QPainter d(&direct);
    draw(d);
    d.end();
    TGlyphUse use;
    QPainter r(&replayed);
    list.Replay(r, 1.0, 1.0, &use);
    r.end();
    int differing = 0;
    // Grey levels are put into four bands of 64 before comparing, so slight differences in
    // smoothing mostly do not count: 70 and 120 are equal, while 63 and 64 are not. Up to 150 of
    // the 10000 pixels may differ.
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 100; ++x)
            differing += qGray(direct.pixel(x, y)) / 64 != qGray(replayed.pixel(x, y)) / 64;
    EXPECT_LE(differing, 150);

    QStringList faces;
    QString kichiFace;
    for (const TGlyphUse::Face& face : use.Faces()) {
        faces << PostScriptName(face.font);
        // The face is found by the text noted under it and not by its position in the list. If no
        // face holds the character, the name stays empty and the check below fails, printing the
        // faces that were used.
        if (face.texts.contains(QStringLiteral("𠮷")))
            kichiFace = PostScriptName(face.font);
    }
    // A Gothic face falls back to the Gothic face that has the character.
    EXPECT_EQ(kichiFace, QStringLiteral("NotoSansCJKjp-Regular")) << faces.join(u',').toStdString();
}

} // namespace
