// Illustration frame: the picture's JPEG bytes and their mirror and turn bytes through save and load, older
// records, cut-out versus transparent colour, the cut-out through resizes, the print copy, the shipped
// cut-out shapes and the masked draws.
#include "layoutobjects/IllustRect.h"
#include "layoutobjects/ImageFiles.h"

#include "support/DrawingFixture.h"
#include "support/FrameRecords.h"

#include <QPainter>
#include <QtEndian>

#include <gtest/gtest.h>

namespace {

// A picture whose every pixel differs from its mirror images and turns.
QImage asymmetric(int w, int h)
{
    QImage image(w, h, QImage::Format_RGB888);
    // Red grows with x, green with y, and blue drops from 200 to 20 after the first third. The
    // qMax calls keep a picture one pixel wide or high from dividing by zero.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            image.setPixel(x, y,
                           qRgb(x * 255 / qMax(1, w - 1), y * 255 / qMax(1, h - 1), x < w / 3 ? 200 : 20));
    return image;
}

TGraphic jpegGraphic(int w, int h)
{
    TGraphic g;
    g.Jpeg = EncodeJpeg(asymmetric(w, h));
    // The bitmap is decoded from the JPEG bytes, not taken from the source image. JPEG is lossy,
    // so only a bitmap made from these same bytes can equal the one a loaded frame decodes.
    g.Bitmap = DecodeJpeg(g.Jpeg);
    return g;
}

// Also checks that the loader took the record to its last byte, so a field missing from the
// reading side fails here.
void load(TDrawRect& frame, const QByteArray& bytes)
{
    TFrameReader reader(bytes);
    frame.LoadFromStream(reader);
    EXPECT_EQ(reader.Remaining(), 0);
}

// A record with no picture in the form of an older version.
QByteArray oldRecord(int version, const TRect& design, qint32 frameIndex, quint32 color)
{
    QByteArray bytes;
    TFrameWriter w(bytes);
    for (qint32 v : {design.left, design.top, design.right, design.bottom})
        w.WriteInt32(v);
    // Fields came in with later versions: this byte and the picture's rectangle after 200, the
    // closing byte after 300. The order has to be the one the loader reads, or everything behind a
    // wrong field shifts.
    if (version > 200)
        w.WriteByte(1);
    WriteInvertedString({}, w);
    w.WriteInt32(0);
    w.WriteInt32(frameIndex);
    // These differ from the design rectangles the tests pass, so it can be told which of the two
    // the picture's rectangle came from.
    if (version > 200)
        for (qint32 v : {1, 2, 3, 4})
            w.WriteInt32(v);
    w.WriteUInt32(color);
    TRectFrame().SaveToStream(w);
    if (version > 300)
        w.WriteByte(0);
    return bytes;
}

class ShippedMasks : public ::testing::Test
{
protected:
    // The list of shape files is shared by the whole process and a shape's index is its place in
    // it. Clearing first keeps names left by something else from shifting the slots.
    void SetUp() override
    {
        ClearFrameMetafileNames();
        AddStandardFrameMetafileNames(TOVAREL_PROGRAM_DIR);
    }
    // Empties the shared list again, so later tests do not find shapes they did not add.
    void TearDown() override { ClearFrameMetafileNames(); }
};

} // namespace

TEST(IllustFrame, JpegBytesAndTheirTransformSurviveSaveAndLoad)
{
    const TGraphic graphic = jpegGraphic(12, 7);
    TIllustRect frame;
    frame.SetDesignRect({10, 10, 110, 70});
    frame.SetGraphic(&graphic);
    EXPECT_EQ(frame.Extension(), "jpg");
    // A mirror followed by a quarter turn: the bytes record both, and the 12 x 7 picture is shown
    // as 7 x 12.
    frame.Flip(1);
    frame.Rotate(1);
    EXPECT_EQ(frame.Transform().flipVertical, 0);
    EXPECT_EQ(frame.Transform().flipHorizontal, 1);
    EXPECT_EQ(frame.Transform().turn, TurnRight);
    const QImage shown = frame.GetBitmap();
    EXPECT_EQ(shown.size(), QSize(7, 12));

    TIllustRect again;
    // The frame saves the untouched JPEG with the mirror and turn bytes beside it. Loading decodes
    // the JPEG and replays those bytes, so the source bytes match exactly and the picture suffers
    // no second encoding.
    load(again, saved(frame));
    EXPECT_EQ(again.JpegSource(), graphic.Jpeg);
    EXPECT_EQ(again.GetBitmap(), shown);
    EXPECT_EQ(again.Transform().flipHorizontal, 1);
    EXPECT_EQ(again.Transform().turn, TurnRight);
}

TEST(IllustFrame, MirrorAndTurnBytes)
{
    struct Step
    {
        char op; // 'f' flip, 'r' rotate
        int arg;
        quint8 v, h, turn;
    };
    // Turn 3 is none, 2 a half turn, and 0 and 1 are the opposite quarter turns. Mirroring both
    // ways equals a half turn, so with v at 1, flip 1 clears v and gives turn 2. The bytes mean
    // mirror first, then turn; a mirror added after a quarter turn therefore reverses that turn:
    // from turn 1, flip 1 gives h 1 and turn 0. Rotate 0 and 1 undo each other, and 2 adds a half
    // turn, taking turn 0 to 1.
    const std::vector<Step> steps = {
        {'f', 0, 1, 0, 3}, {'f', 1, 0, 0, 2}, {'f', 0, 1, 0, 2}, {'f', 1, 0, 0, 3}, // both ways twice
        {'r', 0, 0, 0, 0}, {'r', 0, 0, 0, 2}, {'r', 1, 0, 0, 0}, {'r', 2, 0, 0, 1},
        {'f', 1, 0, 1, 0}, {'r', 1, 0, 1, 3}, {'f', 0, 0, 0, 2}, // a quarter turn swaps
    };
    const TGraphic graphic = jpegGraphic(6, 4);
    TIllustRect frame;
    frame.SetGraphic(&graphic);
    // The steps run on one frame and each starts from the state the last one left, so the row
    // number in the message tells where the chain first went wrong.
    for (size_t i = 0; i < steps.size(); ++i) {
        const Step& s = steps[i];
        if (s.op == 'f')
            frame.Flip(quint8(s.arg));
        else
            frame.Rotate(s.arg);
        const TPictureTransform& t = frame.Transform();
        EXPECT_EQ(std::tuple(t.flipVertical, t.flipHorizontal, t.turn), std::tuple(s.v, s.h, s.turn)) << i;
    }
    // Whatever the steps, the bytes replayed on the JPEG give the picture shown.
    TIllustRect again;
    load(again, saved(frame));
    EXPECT_EQ(again.GetBitmap(), frame.GetBitmap());

    // Without a picture, flipping and turning change nothing; otherwise the bytes would be applied
    // to a picture set later.
    TIllustRect empty;
    empty.Flip(0);
    empty.Rotate(1);
    EXPECT_TRUE(empty.GetBitmap().isNull());
    EXPECT_EQ(empty.Transform().turn, TurnNone);
}

TEST(IllustFrame, OlderRecords)
{
    const TRect design{20, 30, 220, 130};
    {
        VersionScope v(200);
        TIllustRect frame;
        // A version 200 record holds no rectangle for the picture, so it falls back to the design
        // rectangle. Its shape numbers are one lower than the present ones: stored 2 loads as 3.
        load(frame, oldRecord(200, design, 2, NoTransparentColor));
        EXPECT_EQ(frame.ImageRect(), design);
        EXPECT_FALSE(frame.UpsideDown());
        EXPECT_EQ(frame.FrameIndex(), 3);
    }
    {
        VersionScope v(250);
        TIllustRect frame;
        // Version 250 still needs the shift, 3 to 4, but already stores the picture's rectangle,
        // which is used as it stands.
        load(frame, oldRecord(250, design, 3, NoTransparentColor));
        EXPECT_EQ(frame.FrameIndex(), 4);
        EXPECT_EQ(frame.ImageRect(), (TRect{1, 2, 3, 4}));
    }
    {
        VersionScope v(300);
        TIllustRect frame;
        // From version 300 the stored index is taken unchanged.
        load(frame, oldRecord(300, design, 3, NoTransparentColor));
        EXPECT_EQ(frame.FrameIndex(), 3);
    }
    // A stored colour wins over a stored cut-out.
    TIllustRect frame;
    // The record has both a shape and a colour, which a frame cannot have together; the colour is
    // kept and the index becomes -1.
    load(frame, oldRecord(600, design, 5, 0x00FF00));
    EXPECT_EQ(frame.FrameIndex(), -1);
    EXPECT_EQ(frame.TransparentColor(), 0x00FF00u);
}

// A cut-out index names one of the shapes or none: any other is a damaged record, refused before the older
// files' shift could overflow it, and the frame stays as it was.
TEST(IllustFrame, CutOutIndexOutsideTheShapesIsRefused)
{
    const TRect design{20, 30, 220, 130};
    struct Case
    {
        int version;
        qint32 index;
        int loaded; // -2: refused
    };
    // Under version 250 the highest index allowed is FrameMetafileCount - 2, because the shift
    // makes it the last shape; one more would land past the end. The -1 for no shape is not
    // shifted, or it would turn into shape 0. Version 600 has no shift, so there the limit is the
    // last shape itself.
    const Case cases[] = {
        {250, -1, -1},
        {250, 0, 0},
        {250, FrameMetafileCount - 2, FrameMetafileCount - 1},
        {250, FrameMetafileCount - 1, -2},
        {250, 0x7FFFFFFF, -2},
        {250, -2, -2},
        {600, FrameMetafileCount - 1, FrameMetafileCount - 1},
        {600, FrameMetafileCount, -2},
        {600, 0x7FFFFFFF, -2},
        {600, -2, -2},
        {600, qint32(0x80000000), -2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.version << " " << c.index);
        VersionScope v(c.version);
        TIllustRect frame;
        // Differs from the record's rectangle, so a load that stored the rectangle before refusing
        // the index would show in the comparison of saved bytes.
        frame.SetDesignRect({1, 1, 9, 9});
        const QByteArray before = saved(frame);
        TFrameReader reader(oldRecord(c.version, design, c.index, NoTransparentColor));
        if (c.loaded == -2) {
            EXPECT_THROW(frame.LoadFromStream(reader), EFrameStreamError);
            EXPECT_EQ(saved(frame), before);
        } else {
            frame.LoadFromStream(reader);
            EXPECT_EQ(frame.FrameIndex(), c.loaded);
        }
    }
    // The fuzzer's picture frame: index 0x7FFFFFFF in a file of version 103 (its first byte chose it).
    const QByteArray found =
        QByteArray::fromBase64("AGE+AGE+AAAmBfr+////BQoAAAAA/v///////38AAAAAAAEAAAA=").mid(1);
    VersionScope v(103);
    TIllustRect frame;
    TFrameReader reader(found);
    EXPECT_THROW(frame.LoadFromStream(reader), EFrameStreamError);
}

TEST(IllustFrame, DamagedPictureIsRefusedAndTheFrameKept)
{
    const TGraphic graphic = jpegGraphic(8, 8);
    TIllustRect frame;
    frame.SetDesignRect({0, 0, 50, 50});
    frame.SetGraphic(&graphic);
    const QByteArray good = saved(frame);
    // The JPEG lies unchanged within the record, so searching for it gives its offset. The edits
    // below are placed by that offset, hence the ASSERT.
    const qsizetype jpegAt = good.indexOf(graphic.Jpeg);
    ASSERT_GT(jpegAt, 0);

    QByteArray truncated = good.left(jpegAt + graphic.Jpeg.size() / 2);
    QByteArray garbled = good;
    // Overwrites the start of the JPEG, including the marker a decoder looks for first, while the
    // record keeps its length.
    garbled.replace(jpegAt, 16, QByteArray(16, '\x55'));
    // A BMP whose header claims more than the record holds.
    TIllustRect bmpFrame;
    TGraphic bmp;
    bmp.Bitmap = asymmetric(5, 3);
    bmpFrame.SetGraphic(&bmp);
    QByteArray longBmp = saved(bmpFrame);
    // "BM" opens a BMP file header, and the file size follows it at offset 2 as a little-endian
    // 32-bit number.
    const qsizetype bmAt = longBmp.indexOf("BM");
    qToLittleEndian<quint32>(0x7FFFFFF0, longBmp.data() + bmAt + 2);

    for (const QByteArray& bad : {truncated, garbled, longBmp}) {
        TIllustRect target;
        // The target already has a picture, so the comparison afterwards shows that a failed load
        // keeps it and does not clear the frame.
        target.SetGraphic(&bmp);
        const QByteArray before = saved(target);
        TFrameReader reader(bad);
        // The message is checked as well as the type, so the exception is caught by hand; if none
        // is thrown, ADD_FAILURE reports it.
        try {
            target.LoadFromStream(reader);
            ADD_FAILURE() << "loaded a damaged picture";
        } catch (const EFrameStreamError& e) {
            EXPECT_EQ(QString::fromUtf8(e.what()), QString::fromUtf8(ImageLoadErrorText));
        }
        EXPECT_EQ(saved(target), before);
    }
}

TEST(IllustFrame, PixelsUnderAJpegNameWithoutBytesStillReadBack)
{
    TGraphic bmp;
    bmp.Bitmap = asymmetric(9, 9);
    TIllustRect frame;
    frame.SetGraphic(&bmp);
    // The name says JPEG but the frame holds just pixels, so saving has to encode them; that is
    // why the loaded frame has a JPEG source.
    frame.SetExtension("JPEG");
    EXPECT_EQ(frame.Extension(), "jpeg");
    TIllustRect again;
    load(again, saved(frame));
    // Only the size is compared, because the encoding may change the pixels slightly.
    EXPECT_EQ(again.GetBitmap().size(), QSize(9, 9));
    EXPECT_FALSE(again.JpegSource().isEmpty());

    // A picture mode without pixels saves no extension.
    TIllustRect named;
    named.SetExtension("bmp");
    TIllustRect back;
    load(back, saved(named));
    EXPECT_TRUE(back.Extension().isEmpty());
}

TEST_F(ShippedMasks, CutOutAndTransparentColourExcludeEachOther)
{
    TIllustRect frame;
    // Picking a shape loads its picture, and picking a colour drops both shape and index. Either
    // one needs a screen mask, so HasScreenMask stays true across the change.
    frame.SetFrameIndex(3);
    EXPECT_FALSE(frame.FramePicture().IsNull());
    EXPECT_TRUE(frame.HasScreenMask());
    frame.SetTransparentColor(0xFFFFFF);
    EXPECT_EQ(frame.FrameIndex(), -1);
    EXPECT_TRUE(frame.FramePicture().IsNull());
    EXPECT_TRUE(frame.HasScreenMask());
    // The other direction: choosing a shape, even index 0, puts the colour back to none.
    frame.SetFrameIndex(0);
    EXPECT_EQ(frame.TransparentColor(), NoTransparentColor);
    frame.SetFrameIndex(-1);
    EXPECT_FALSE(frame.HasScreenMask());
    // An index the list does not hold keeps the index without a picture.
    frame.SetFrameIndex(40);
    // The setter is more lenient than loading here: LoadFromStream refuses an index beyond the
    // shapes.
    EXPECT_EQ(frame.FrameIndex(), 40);
    EXPECT_TRUE(frame.FramePicture().IsNull());
}

TEST_F(ShippedMasks, ThirteenShapesInTheirSlots)
{
    // The loop below indexes the list up to this count, so a shorter list has to stop the test.
    ASSERT_EQ(FrameMetafileNames().size(), FrameMetafileCount);
    for (int i = 0; i < FrameMetafileCount; ++i) {
        // File numbers start at 1 and have two digits, so slot 0 is Itm01.svg. Saved records store
        // the slot, so the order of the list must not change.
        EXPECT_TRUE(FrameMetafileNames()[i].endsWith(
            QStringLiteral("Common/Mask/Itm%1.svg").arg(i + 1, 2, 10, QChar(u'0'))));
        const TMaskPicture mask = TMaskPicture::FromFile(FrameMetafileNames()[i]);
        ASSERT_FALSE(mask.IsNull()) << i;
        // Every shape covers the centre and leaves a corner out.
        const QImage c = mask.Coverage(100, 100, 0, QRectF(0, 0, 100, 100), true);
        EXPECT_EQ(c.pixelColor(50, 55).alpha(), 255) << i;
        EXPECT_EQ(c.pixelColor(1, 1).alpha(), 0) << i;
    }
}

TEST(IllustFrame, ResizeKeepsTheCutOutsPlace)
{
    TIllustRect frame;
    frame.SetDesignRect({100, 100, 300, 200});
    EXPECT_EQ(frame.ImageRect(), (TRect{100, 100, 300, 200}));
    // Within the 200 wide frame the picture now runs from a quarter to three quarters of the
    // width. At a width of 400 that becomes 100 + 100 = 200 and 100 + 300 = 400; the height is
    // unchanged, and so are 120 and 180.
    frame.SetImageScreenRect({150, 120, 250, 180});
    frame.SetDesignRect({100, 100, 500, 200});
    EXPECT_EQ(frame.ImageRect(), (TRect{200, 120, 400, 180}));
    // Same size, new place: the picture moves with the frame by -100 both ways.
    frame.SetDesignRect({0, 0, 400, 100});
    EXPECT_EQ(frame.ImageRect(), (TRect{100, 20, 300, 80}));
    // Through the screen at zoom 2.
    frame.SetZoom(2);
    EXPECT_EQ(frame.ImageScreenRect(), (TRect{200, 40, 600, 160}));
    // At zoom 2 this screen rectangle is 200 x 200 in design units. The width halves, so 100 and
    // 300 become 50 and 150; the height doubles, so 20 and 80 become 40 and 160.
    frame.SetScreenRect({0, 0, 400, 400});
    EXPECT_EQ(frame.ImageRect(), (TRect{50, 40, 150, 160}));
}

TEST(IllustFrame, WhenAPrintCopyIsMade)
{
    // At 96 dots to the inch a design unit is one printer pixel, so the rectangles below compare
    // directly with the 200 x 100 picture.
    TScopedPrinter printer(96);
    TGraphic bmp;
    bmp.Bitmap = asymmetric(200, 100);
    struct Case
    {
        TRect design;
        quint32 transparent;
        bool copy;
    };
    // A copy is made when the picture shrinks in both directions, as at 150 x 80. An equal width
    // (200) or an equal height (100) is enough to do without, and so is a transparent colour.
    const Case cases[] = {{{0, 0, 150, 80}, NoTransparentColor, true},
                          {{0, 0, 200, 80}, NoTransparentColor, false},
                          {{0, 0, 150, 100}, NoTransparentColor, false},
                          {{0, 0, 150, 80}, 0xFFFFFF, false}};
    for (const Case& c : cases) {
        TIllustRect frame;
        frame.SetDesignRect(c.design);
        frame.SetGraphic(&bmp);
        frame.SetTransparentColor(c.transparent);
        frame.CalcPrintRect({}, true);
        EXPECT_EQ(!frame.PrintCopy().isNull(), c.copy) << c.design.right << " " << c.design.bottom;
        if (c.copy)
            EXPECT_EQ(frame.PrintCopy().size(), QSize(c.design.Width(), c.design.Height()));
        frame.FreePrintCache();
        EXPECT_TRUE(frame.PrintCopy().isNull());
    }
}

TEST(IllustFrame, AssignCopiesAllButSmoothingAndPrintCopy)
{
    const TGraphic graphic = jpegGraphic(10, 10);
    TIllustRect source;
    source.SetDesignRect({0, 0, 90, 90});
    source.SetGraphic(&graphic);
    source.Rotate(2);
    // These are set away from a new frame's values, so that a field Assign leaves out shows up in
    // the copy.
    source.SetResolution(300);
    source.SetFrameIndex(2);
    source.SetSmoothScaling(true);
    source.SetLimitedPrinter(true);
    source.Frame().SetFrameVisible(true);
    TIllustRect copy;
    copy.Assign(source);
    EXPECT_EQ(copy.JpegSource(), graphic.Jpeg);
    EXPECT_EQ(copy.GetBitmap(), source.GetBitmap());
    EXPECT_EQ(copy.Transform().turn, TurnHalf);
    EXPECT_EQ(copy.Resolution(), 300);
    EXPECT_EQ(copy.FrameIndex(), 2);
    EXPECT_TRUE(copy.LimitedPrinter());
    EXPECT_TRUE(copy.Frame().FrameVisible());
    // The source has smoothing on, so false here means the copy kept its own setting.
    EXPECT_FALSE(copy.SmoothScaling());
}

TEST(IllustFrame, MaskHandleZonesAndCursors)
{
    TIllustRect frame;
    frame.SetDesignRect({0, 0, 200, 200});
    frame.SetImageScreenRect({10, 10, 110, 60});
    // The horizontal zone is in the low byte and the vertical zone in the high byte; the shift
    // binds tighter than the or.
    EXPECT_EQ(frame.GetMaskHandleZone(10, 10), quint16(ZoneLeft | ZoneTop << 8));
    EXPECT_EQ(frame.GetMaskCursorAt(10, 10), CursorSizeNWSE);
    // The right edge is exclusive: the picture ends at 110, so its last column is 109, and
    // likewise its last row is 59.
    EXPECT_EQ(frame.GetMaskCursorAt(109, 10), CursorSizeNESW);
    EXPECT_EQ(frame.GetMaskCursorAt(60, 59), CursorSizeNS);
    EXPECT_EQ(frame.GetMaskCursorAt(10, 35), CursorSizeWE);
    EXPECT_EQ(frame.GetMaskCursorAt(40, 25), CursorSizeAll);
    // This point is inside the frame but outside the picture, so it gets the ordinary cursor.
    EXPECT_EQ(frame.GetMaskCursorAt(150, 150), CursorDefault);
}

TEST_F(ShippedMasks, MaskedDrawsShowThePictureInsideTheShapeOnly)
{
    const TMaskPicture circle = TMaskPicture::FromFile(FrameMetafileNames()[0]);
    QImage red(40, 40, QImage::Format_RGB888);
    red.fill(Qt::red);
    const TRect target{10, 10, 110, 110};
    // The shape's rectangle starts at 0,0 while the target starts at 10,10, so a draw that mixes
    // up the two is off by 10 pixels.
    const TRect maskRect{0, 0, 100, 100};
    // Both ways of drawing have to agree at the three points checked: the middle, a corner inside
    // the target but outside the circle, and a point left of the target.
    for (const bool clipped : {false, true}) {
        QImage canvas(120, 120, QImage::Format_RGB32);
        canvas.fill(Qt::white);
        {
            // The block ends the painter before the canvas is read.
            QPainter painter(&canvas);
            if (clipped)
                DrawClippedByMetafile(painter, red, circle, maskRect, target);
            else
                DrawMaskedByMetafile(painter, red, circle, maskRect, target);
        }
        EXPECT_EQ(canvas.pixelColor(60, 60), QColor(Qt::red)) << clipped;
        EXPECT_EQ(canvas.pixelColor(14, 14), QColor(Qt::white)) << clipped;
        EXPECT_EQ(canvas.pixelColor(5, 60), QColor(Qt::white)) << clipped;
    }
    // A missing cut-out picture hides the whole picture.
    QImage canvas(120, 120, QImage::Format_RGB32);
    canvas.fill(Qt::white);
    {
        QPainter painter(&canvas);
        DrawMaskedByMetafile(painter, red, TMaskPicture(), maskRect, target);
    }
    EXPECT_EQ(canvas.pixelColor(60, 60), QColor(Qt::white));
}

TEST_F(ShippedMasks, ScreenDrawOfACutOut)
{
    TGraphic bmp;
    bmp.Bitmap = QImage(20, 20, QImage::Format_RGB888);
    bmp.Bitmap.fill(Qt::blue);
    TIllustRect frame;
    frame.SetDesignRect({0, 0, 100, 100});
    frame.SetGraphic(&bmp);
    frame.SetFrameIndex(0);
    QImage canvas(100, 100, QImage::Format_RGB32);
    canvas.fill(Qt::white);
    {
        QPainter painter(&canvas);
        // The first draw fills the screen cache, which the check below expects to find.
        frame.Draw(painter, 0, 0);
    }
    EXPECT_EQ(canvas.pixelColor(50, 50), QColor(Qt::blue));
    EXPECT_EQ(canvas.pixelColor(2, 2), QColor(Qt::white));
    EXPECT_FALSE(frame.ScreenCache().isNull());
    frame.SetTransparentColor(0xFF0000); // blue as a stored colour value
    // The cached image still shows the shape cut from the blue picture, so changing the colour has
    // to discard it; the next draw then builds a new one.
    EXPECT_TRUE(frame.ScreenCache().isNull());
    // Without this, the blue of the first draw would still be there and the last check could not
    // tell whether the second draw painted anything.
    canvas.fill(Qt::white);
    {
        QPainter painter(&canvas);
        frame.Draw(painter, 0, 0);
    }
    // The whole picture has the transparent colour and the shape is gone, so nothing of it is
    // painted and the white stays.
    EXPECT_EQ(canvas.pixelColor(50, 50), QColor(Qt::white));
}
