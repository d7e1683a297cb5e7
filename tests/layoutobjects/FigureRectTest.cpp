// Figure frame: the new line figure, corner sizes, the diamond's fill, the gradient at screen and printer
// sizes, the setters' rules and the stream records of every version.
#include "layoutobjects/FigureRect.h"

#include "support/DrawingFixture.h"
#include "support/FrameRecords.h"

#include <QPainter>

#include <gtest/gtest.h>

namespace {

// The frame as drawn on a white screen at zoom 1.
QImage drawn(TFigureRect& frame, QSize size)
{
    QImage canvas(size, QImage::Format_RGB32);
    // A new QImage has undefined pixels; the white fill lets the tests recognise places the frame
    // left undrawn.
    canvas.fill(Qt::white);
    QPainter painter(&canvas);
    frame.Draw(painter, 0, 0);
    return canvas;
}

} // namespace

TEST(FigureFrame, ANewFigureIsAHorizontalBlackLine)
{
    TScopedPrinter noPrinter(0);
    TFigureRect frame;
    EXPECT_EQ(frame.FigureKind(), FigureLines);
    EXPECT_TRUE(frame.FrameVisible());
    EXPECT_EQ(frame.LineWidth(), 5);
    EXPECT_EQ(frame.LineDirections(), LineHorizontal);
    frame.SetDesignRect({0, 0, 100, 40});
    const QImage canvas = drawn(frame, {100, 40});
    // The line runs along the middle of the 40 high frame, at y 20. Being 5 wide it reaches about
    // two pixels either way, so y 16 is still white.
    EXPECT_EQ(canvas.pixelColor(50, 20), QColor(Qt::black));
    EXPECT_EQ(canvas.pixelColor(50, 16), QColor(Qt::white));
    EXPECT_EQ(canvas.pixelColor(50, 5), QColor(Qt::white));

    // The outline of lines cannot be turned off; choosing lines turns it on.
    frame.SetFrameVisible(false);
    EXPECT_TRUE(frame.FrameVisible());
    // An ellipse may lose its outline, so the flag really is false when the kind goes back to
    // lines, and it is SetFigureKind that has to set it again.
    frame.SetFigureKind(FigureEllipse);
    frame.SetFrameVisible(false);
    EXPECT_FALSE(frame.FrameVisible());
    frame.SetFigureKind(FigureLines);
    EXPECT_TRUE(frame.FrameVisible());
}

TEST(FigureFrame, CornerSizes)
{
    TFigureRect frame;
    // The codes are fractions of the shorter side, here 100 of 300 x 100, for both directions:
    // code 1 gives a third (33), code 0 a fifth (20) and code 2 a half (50). Taken from the width,
    // a third would be 100.
    frame.SetCornerSize(0, 1);
    frame.SetCornerSize(1, 1);
    EXPECT_EQ(frame.CornerSize(0, 300, 100), 33);
    EXPECT_EQ(frame.CornerSize(1, 300, 100), 33);
    frame.SetCornerSize(0, 0);
    frame.SetCornerSize(1, 2);
    EXPECT_EQ(frame.CornerSize(0, 300, 100), 20);
    EXPECT_EQ(frame.CornerSize(1, 300, 100), 50);
    frame.SetCornerSize(1, 3); // out of range: ignored
    EXPECT_EQ(frame.GetCornerSize(1), 2);
}

TEST(FigureFrame, AWideDiamondIsFilledInside)
{
    TScopedPrinter noPrinter(0);
    TFigureRect frame;
    frame.SetDesignRect({0, 0, 300, 100});
    frame.SetFigureKind(FigureDiamond);
    frame.SetLineWidth(2);
    frame.SetFillVisible(true);
    frame.SetFillColor(0x0000FF); // red
    for (const quint8 lineType : {0, 1}) {
        frame.SetLineType(lineType);
        // The diamond's corners are (150,0), (300,50), (150,100) and (0,50). The point (60,50)
        // lies well inside it, while (10,10) and (290,90) are inside the frame's rectangle but
        // beyond the slanted sides.
        const QImage canvas = drawn(frame, {300, 300});
        EXPECT_EQ(canvas.pixelColor(150, 50), QColor(Qt::red)) << int(lineType);
        EXPECT_EQ(canvas.pixelColor(60, 50), QColor(Qt::red)) << int(lineType);
        EXPECT_EQ(canvas.pixelColor(10, 10), QColor(Qt::white)) << int(lineType);
        EXPECT_EQ(canvas.pixelColor(290, 90), QColor(Qt::white)) << int(lineType);
    }
}

TEST(FigureFrame, SectorCentreCorners)
{
    TScopedPrinter noPrinter(0);
    TFigureRect frame;
    frame.SetDesignRect({0, 0, 100, 100});
    frame.SetFigureKind(FigureSector);
    frame.SetFillVisible(true);
    frame.SetFillColor(0x00FF00);
    // The filled corner is the one where the centre lies; the opposite corner stays white.
    const QPoint near[4] = {{95, 95}, {5, 95}, {95, 5}, {5, 5}};
    const QPoint far[4] = {{3, 3}, {97, 3}, {3, 97}, {97, 97}};
    // Directions 0 to 3 put the centre at the bottom right, bottom left, top right and top left,
    // and both point arrays are indexed in that order.
    for (quint8 s = 0; s < 4; ++s) {
        frame.SetSectorDirection(s);
        const QImage canvas = drawn(frame, {100, 100});
        EXPECT_EQ(canvas.pixelColor(near[s]), QColor(Qt::green)) << int(s);
        EXPECT_EQ(canvas.pixelColor(far[s]), QColor(Qt::white)) << int(s);
    }
}

TEST(FigureFrame, GradientAtScreenAndPrinterSizes)
{
    TFigureRect frame;
    frame.SetDesignRect({0, 0, 200, 100});
    frame.SetFigureKind(FigureEllipse);
    frame.SetFillVisible(true);
    frame.SetGradient(true);
    // Stored colours hold red in the lowest byte and blue in the third, so this gradient goes from
    // red to blue.
    frame.SetFillColor(0x0000FF);
    frame.SetFillColor2(0xFF0000);
    frame.UpdateImage(false);
    EXPECT_EQ(frame.ScreenGradient().size(), QSize(200, 100));
    EXPECT_FALSE(frame.ScreenRegion().isEmpty());
    {
        // The braces end this printer object before the next is made, so the two resolutions do
        // not overlap.
        TScopedPrinter printer(200);
        frame.CalcPrintRect({}, true);
        EXPECT_EQ(frame.PrintGradient().size(), QSize(200, 100));
    }
    {
        TScopedPrinter printer(600);
        frame.CalcPrintRect({}, true);
        // Design units are 96 to the inch: 200 * 600 / 96 = 1250 printer pixels. The gradient
        // image stays smaller than that, 600 x 300, which is three times the design size.
        EXPECT_EQ(frame.GetPrinterRect().Width(), 1250);
        EXPECT_EQ(frame.PrintGradient().size(), QSize(600, 300));
        // The region is in printer pixels: (625,312) is about the middle of the 1250 x 625
        // rectangle, and (5,5) is in its corner, outside the ellipse.
        EXPECT_TRUE(frame.PrintRegion().contains(QPointF(625, 312)));
        EXPECT_FALSE(frame.PrintRegion().contains(QPointF(5, 5)));
        frame.FreePrintCache();
        EXPECT_TRUE(frame.PrintGradient().isNull());
    }
    // The gradient shows inside the ellipse only.
    const QImage canvas = drawn(frame, {200, 100});
    EXPECT_EQ(canvas.pixelColor(2, 2), QColor(Qt::white));
    EXPECT_NE(canvas.pixelColor(100, 50), QColor(Qt::white));
    // Switching the gradient off has to release the image at the next UpdateImage, or a stale one
    // would stay behind.
    frame.SetGradient(false);
    frame.UpdateImage(false);
    EXPECT_TRUE(frame.ScreenGradient().isNull());
}

TEST(FigureFrame, PictureRenderedAtPrinterResolution)
{
    TScopedPrinter printer(600);
    TFigureRect frame;
    frame.SetDesignRect({0, 0, 96, 48});
    frame.UpdateImage(false);
    EXPECT_EQ(frame.Picture().Size(), QSize(600, 600));
    EXPECT_TRUE(frame.PictureCurrent());
    // A setter just marks the picture as out of date; it takes UpdateImage to render it again.
    frame.SetLineColor(0x0000FF);
    EXPECT_FALSE(frame.PictureCurrent());
    // A frame of no width has nothing to render, so UpdateImage leaves an empty picture instead of
    // the previous one.
    frame.SetDesignRect({0, 0, 0, 48});
    frame.UpdateImage(false);
    EXPECT_TRUE(frame.Picture().IsEmpty());
}

TEST(FigureFrame, StreamRecords)
{
    TFigureRect frame;
    frame.SetDesignRect({1, 2, 301, 102});
    frame.SetFigureKind(FigureSector);
    frame.SetSectorDirection(3);
    frame.SetCornerSize(0, 2);
    frame.SetLineType(4);
    frame.SetLineWidth(9);
    frame.SetLineColor(0x123456);
    frame.SetFillVisible(true);
    frame.SetGradient(true);
    frame.SetFillColor(0x010203);
    frame.SetFillColor2(0x040506);
    frame.SetGradientAngle(-200);
    // The loaded figure is saved again and the bytes are compared, so a field that is written but
    // not read back shows as a difference. The setters above move the fields away from a new
    // figure's values for that reason.
    const QByteArray bytes = saved(frame);
    TFigureRect again;
    TFrameReader reader(bytes);
    again.LoadFromStream(reader);
    EXPECT_EQ(reader.Remaining(), 0);
    EXPECT_EQ(saved(again), bytes);
    // The rendered picture is not part of the record, so a loaded figure still has to be rendered.
    EXPECT_FALSE(again.PictureCurrent());

    // Version 200: no visible byte, no sector byte.
    QByteArray old;
    TFrameWriter w(old);
    for (qint32 v : {0, 0, 50, 50})
        w.WriteInt32(v);
    // The fourth byte is the kind, 4 for the sector, and the last one is the line type, 2. The
    // gradient angle, 45, closes the record after the colours.
    for (quint8 b : {1, 0, 0, 4, 1, 1, 1, 0, 0, 2})
        w.WriteByte(b);
    for (qint32 v : {3, 0, 0, 0, 45})
        w.WriteInt32(v);
    {
        // The record itself carries no version; the loader takes it from the scope, which
        // therefore has to exist before LoadFromStream runs.
        VersionScope v(200);
        TFigureRect figure;
        TFrameReader r(old);
        figure.LoadFromStream(r);
        EXPECT_EQ(r.Remaining(), 0);
        EXPECT_EQ(figure.FigureKind(), FigureSector);
        EXPECT_EQ(figure.SectorDirection(), 0);
        EXPECT_EQ(figure.LineType(), 2);
        EXPECT_EQ(figure.GradientAngle(), 45);
    }
    // Values no figure has are refused.
    QByteArray bad = bytes;
    // The design rectangle takes bytes 0 to 15 and the visible byte is 16, so the figure's own
    // bytes start at 17 and the kind is the fourth of them.
    bad[17 + 3] = 9; // kind
    TFigureRect target;
    TFrameReader r(bad);
    EXPECT_THROW(target.LoadFromStream(r), EFrameStreamError);
    // A refused record must not leave its kind behind: the target still has the kind of a new
    // figure.
    EXPECT_EQ(target.FigureKind(), FigureLines);
}
