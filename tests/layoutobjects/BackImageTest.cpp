// Page background: white colour backgrounds, pictures at their physical size on the printer, tiles, the
// mode a new picture takes, upside-down pictures through save and load, and the records of older versions.
#include "layoutobjects/BackImage.h"

#include "support/DrawingFixture.h"
#include "support/FrameRecords.h"

#include <QPainter>

#include <gtest/gtest.h>

namespace {

// The record exactly as SaveToStream writes it, for loading again or comparing byte by byte.
QByteArray saved(const TBackImage& back)
{
    QByteArray bytes;
    TFrameWriter writer(bytes);
    back.SaveToStream(writer);
    return bytes;
}

// Red grows from left to right and green from top to bottom, so a turned picture differs from the
// upright one. For w = 6 the column x = 2 has red 2 * 255 / 5 = 102. qMax keeps the divisor at 1
// for a picture one pixel wide or high.
TGraphic bitmapGraphic(int w, int h)
{
    TGraphic g;
    g.Bitmap = QImage(w, h, QImage::Format_RGB888);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            g.Bitmap.setPixel(x, y, qRgb(x * 255 / qMax(1, w - 1), y * 255 / qMax(1, h - 1), 90));
    return g;
}

// A postcard whose whole paper is printable.
TBackImage postcard()
{
    // The paper is in 0.1 mm and the visible rectangle in pixels at 96 dpi: 100 mm / 25.4 * 96 =
    // 378 and 148 mm / 25.4 * 96 = 559.
    TBackImage back;
    back.SetPaperSize({1000, 1480});
    back.SetVisibleRect({0, 0, 378, 559});
    return back;
}

} // namespace

TEST(PageBackground, WhiteColourDrawsAndPrintsNothing)
{
    TScopedPrinter printer(600);
    TBackImage back = postcard();
    back.SetMode(BackColor);
    back.SetColor(0xFFFFFF);
    back.UpdateImage(false);
    EXPECT_TRUE(back.IsEmpty());
    back.PreparePrint({});
    {
        std::unique_ptr<TPrintJob> job = printer.Printer()->BeginJob("back");
        back.Print(job->Painter(), 0, 0);
        ASSERT_TRUE(job->Finish());
    }
    // A page must exist even though nothing was drawn on it; white is left to the paper.
    EXPECT_TRUE(printer.Printer()->Pages().back()->IsEmpty());

    back.SetColor(0x00FF00);
    back.UpdateImage(false);
    ASSERT_FALSE(back.IsEmpty());
    EXPECT_EQ(back.RenderBitmap().size(), QSize(378, 559));
    EXPECT_EQ(back.RenderBitmap().pixelColor(10, 10), QColor(Qt::green));
}

TEST(PageBackground, CentredPictureAtItsPhysicalSizeOnThePrinter)
{
    TScopedPrinter printer(600);
    TBackImage back;
    back.SetPaperSize({2540, 1700}); // 6000 x 4016 printer pixels
    // The size is given upright, 170 x 254 mm, and landscape turns it to the 254 x 170 mm set as
    // paper size above.
    printer.Printer()->SetPaper(QPageSize(QSizeF(170, 254), QPageSize::Millimeter), QPageLayout::Landscape);
    const TGraphic graphic = bitmapGraphic(720, 480);
    // The picture goes in before mode and dpi, because SetGraphic sets the dpi to 72 and can
    // change the mode; in the other order those settings could be lost.
    back.SetGraphic(&graphic);
    back.SetMode(BackCentred);
    back.SetDpi(72);
    back.PreparePrint({});
    EXPECT_EQ(back.PrintRect(), (TRect{0, 0, 6000, 4016}));
    // 720 pixels at 72 dpi are 10 inches, 6000 printer pixels at 600 dpi; 480 pixels give 4000.
    EXPECT_EQ(back.PrintPictureSize(), QSize(6000, 4000));
    std::unique_ptr<TPrintJob> job = printer.Printer()->BeginJob("back");
    back.Print(job->Painter(), 0, 0);
    ASSERT_TRUE(job->Finish());
    const auto& items = printer.Printer()->Pages().back()->Items();
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].kind, TDisplayItem::Image);
    // The height left over is shared equally: (4016 - 4000) / 2 = 8 above the picture, and nothing
    // at the sides.
    EXPECT_EQ(items[0].target, QRectF(0, 8, 6000, 4000));

    // Tiled, the columns and rows cover the rectangle.
    back.SetMode(BackTiled);
    back.SetDpi(300);
    // Print sizes are worked out in PreparePrint, so it runs again after the new mode and dpi. At
    // 300 dpi the picture is 720 / 300 * 600 = 1440 wide; 6000 / 1440 = 4.2 needs 5 columns, and
    // 4016 / 960 = 4.2 needs 5 rows.
    back.PreparePrint({});
    EXPECT_EQ(back.PrintPictureSize(), QSize(1440, 960));
    EXPECT_EQ(back.TileCount(), QSize(5, 5));
}

TEST(PageBackground, ANewPictureChoosesItsMode)
{
    const TGraphic graphic = bitmapGraphic(4, 4);
    struct Case
    {
        quint8 before, after;
    };
    // Modes that show no picture change to fitted, while a mode that already shows one is kept.
    for (const Case c :
         {Case{BackNone, BackFitted}, Case{BackColor, BackFitted}, Case{BackGradient, BackFitted},
          Case{BackTiled, BackTiled}, Case{BackCentred, BackCentred}}) {
        TBackImage back;
        back.SetMode(c.before);
        // A value other than 72, so that the check below proves the new picture resets it.
        back.SetDpi(300);
        back.SetGraphic(&graphic);
        EXPECT_EQ(back.Mode(), c.after) << int(c.before);
        EXPECT_EQ(back.Dpi(), 72);
    }
}

TEST(PageBackground, UpsideDownBmpThroughSaveAndLoad)
{
    const TGraphic graphic = bitmapGraphic(6, 4);
    TBackImage back = postcard();
    back.SetUpsideDown(true);
    back.SetGraphic(&graphic);
    const QImage shown = back.Picture();
    EXPECT_EQ(shown, RotateBitmap(graphic.Bitmap.convertToFormat(QImage::Format_RGB888), 2));
    TBackImage again;
    TFrameReader reader(saved(back));
    again.LoadFromStream(reader);
    EXPECT_EQ(reader.Remaining(), 0);
    EXPECT_TRUE(again.UpsideDown());
    // A load that turned the picture once too often would give the upright one, since two half
    // turns cancel out.
    EXPECT_EQ(again.Picture(), shown);
}

TEST(PageBackground, RecordsOfEveryMode)
{
    TBackImage gradient;
    gradient.SetMode(BackGradient);
    gradient.SetColor(0x112233);
    gradient.SetColor2(0x445566);
    gradient.SetGradientAngle(135);
    TBackImage again;
    TFrameReader reader(saved(gradient));
    again.LoadFromStream(reader);
    EXPECT_EQ(again.Mode(), BackGradient);
    EXPECT_EQ(again.Color2(), 0x445566u);
    EXPECT_EQ(again.GradientAngle(), 135);

    // After Clear a picture's extension leaves only the mode byte and the upside-down byte.
    TBackImage cleared;
    const TGraphic graphic = bitmapGraphic(3, 3);
    cleared.SetGraphic(&graphic);
    cleared.Clear();
    // The length is passed because a zero byte would otherwise end the literal.
    EXPECT_EQ(saved(cleared), QByteArray("\0\0", 2));

    // Version 300 has no upside-down byte.
    QByteArray old;
    TFrameWriter w(old);
    w.WriteByte(BackColor);
    w.WriteUInt32(0x0000FF);
    // This scope lasts to the end of the test, so the damaged record below is read as version 300
    // too.
    VersionScope v(300);
    TBackImage colour;
    TFrameReader r(old);
    colour.LoadFromStream(r);
    EXPECT_EQ(r.Remaining(), 0);
    EXPECT_EQ(colour.Color(), 0x0000FFu);

    // A damaged picture keeps the background as it was.
    QByteArray damaged;
    TFrameWriter d(damaged);
    d.WriteByte(BackFitted);
    WriteInvertedString("jpg", d);
    // The length matches the four bytes that follow, which only begin a JPEG. The failure
    // therefore comes from the picture itself, not from a short record.
    d.WriteInt32(4);
    d.WriteBytes("\xFF\xD8\xFF\xE0");
    TFrameReader bad(damaged);
    EXPECT_THROW(colour.LoadFromStream(bad), EFrameStreamError);
    // The mode byte of the damaged record said fitted, so the load may take over nothing until the
    // picture has decoded.
    EXPECT_EQ(colour.Mode(), BackColor);
}
