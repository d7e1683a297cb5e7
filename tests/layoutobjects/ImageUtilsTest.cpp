// Image toolbox: file types and resolutions, the BMP and JPEG codecs on damaged data, mirrors and turns,
// gradients, the fixed-point resampler, transparent draws and mask regions.
#include "layoutobjects/ImageFiles.h"
#include "layoutobjects/ImageUtils.h"

#include <QFile>
#include <QPainter>
#include <QTemporaryDir>
#include <QtEndian>

#include <gtest/gtest.h>

namespace {

// A byte literal with its embedded zeros, without the terminating one.
template <size_t N>
QByteArray bytesOf(const char (&s)[N])
{
    // N counts the terminator, so "\xFF\xD8\xFF" has N = 4 and gives 3 bytes. Without the explicit
    // length, QByteArray would stop at the first zero.
    return QByteArray(s, N - 1);
}

// The greys are taken row by row from the top left. The iterator is not checked against its end,
// so the list must hold at least w × h values.
QImage rgbImage(int w, int h, std::initializer_list<int> greys)
{
    QImage image(w, h, QImage::Format_RGB888);
    auto it = greys.begin();
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x, ++it)
            image.setPixel(x, y, qRgb(*it, *it, *it));
    return image;
}

// Reads the red channel alone. That is enough for greys, and also for gradients in which only red
// matters.
std::vector<int> greysOf(const QImage& image)
{
    std::vector<int> out;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            out.push_back(qRed(image.pixel(x, y)));
    return out;
}

// Each channel depends on the position differently, so a swapped row, column or channel shows up
// in a comparison: pixel (2, 1) is (80, 70, 55).
QImage pattern(int w, int h)
{
    QImage image(w, h, QImage::Format_RGB888);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            image.setPixel(x, y, qRgb(x * 40 % 256, y * 70 % 256, (x * 13 + y * 29) % 256));
    return image;
}

// A 1 × 1 BMP with a 12-byte core header.
QByteArray coreHeaderBmp()
{
    // File header, core header, and one row: three bytes of pixel padded to the multiple of four
    // that BMP rows need.
    QByteArray b(14 + 12 + 4, '\0');
    b[0] = 'B';
    b[1] = 'M';
    qToLittleEndian<quint32>(quint32(b.size()), b.data() + 2);
    // The pixels start right after both headers, 14 + 12 = 26.
    qToLittleEndian<quint32>(26, b.data() + 10);
    qToLittleEndian<quint32>(12, b.data() + 14);
    // The core header holds width, height, planes and bits as 16-bit values and has no resolution
    // field, which is why 72 dpi is expected for this file.
    qToLittleEndian<quint16>(1, b.data() + 18);
    qToLittleEndian<quint16>(1, b.data() + 20);
    qToLittleEndian<quint16>(1, b.data() + 22);
    qToLittleEndian<quint16>(24, b.data() + 24);
    b[26] = char(0x30); // blue
    b[27] = char(0x20);
    b[28] = char(0x10);
    return b;
}

// A JPEG whose JFIF segment says the density and unit.
QByteArray jfifJpeg(int density, int unit)
{
    QByteArray jpeg = EncodeJpeg(pattern(16, 8));
    // The offsets patched below are right only if the JFIF segment comes first: identifier at 6,
    // version at 11, unit at 13, horizontal density at 14. ASSERT cannot be used in a function
    // that returns a value.
    EXPECT_EQ(jpeg.mid(6, 5), bytesOf("JFIF\0"));
    jpeg[13] = char(unit);
    // JPEG numbers are big-endian, unlike BMP's: 300 is stored as 01 2C. Only the horizontal
    // density is changed.
    qToBigEndian<quint16>(quint16(density), jpeg.data() + 14);
    return jpeg;
}

class ImageFolder : public ::testing::Test
{
protected:
    QString write(const QString& name, const QByteArray& bytes)
    {
        const QString path = m_dir.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        // The file object closes on return, so the bytes are on disk before the caller opens the
        // path.
        return path;
    }
    QTemporaryDir m_dir;
};

} // namespace

TEST(ImageUtils, FileTypeByExtensionInAnyCase)
{
    // Only the exact extensions count: ".jpe" is refused, and "bmp" without a dot is a bare name.
    // Type 1 is BMP, 2 is JPEG and -1 anything else.
    const std::pair<const char*, int> cases[] = {{"a.jpeg", 2}, {"a.JPG", 2}, {"a.Jpeg", 2}, {"a.Bmp", 1},
                                                 {"a.bmp", 1},  {"a.gif", -1}, {"a.jpe", -1}, {"bmp", -1}};
    for (const auto& [name, type] : cases)
        EXPECT_EQ(GetImageFileType(QString::fromLatin1(name)), type) << name;
}

TEST_F(ImageFolder, LoadImageWithDpi)
{
    QByteArray bmp96 = WriteBmp(pattern(3, 2), 96);
    // BMP stores pixels per metre: 96 / 0.0254 = 3779.5, rounded up to 3780. Offset 38 is the
    // horizontal value.
    ASSERT_EQ(qFromLittleEndian<quint32>(bmp96.constData() + 38), 3780u);
    const QByteArray jfif300 = jfifJpeg(300, 1);
    // A first segment whose length is 0 or 1 ends the scan; the image itself then fails to decode.
    const QByteArray badLength0 = bytesOf("\xFF\xD8\xFF\xE1\x00\x00\xFF\xE0"), badLength1 = bytesOf("\xFF\xD8\xFF\xE1\x00\x01");
    struct Case
    {
        const char* name;
        QByteArray bytes;
        bool loads;
        // The resolution is set even when the picture fails to load: the truncated JPEG still has
        // its whole header and reports 300. Where no density is found the value is 72.
        int dpi;
        bool jpeg;
    };
    // The contents decide the decoder once the extension is accepted, so a BMP named .jpg loads
    // and is not marked as JPEG. 118 per centimetre × 2.54 = 299.7, rounded to 300.
    const Case cases[] = {
        {"core.bmp", coreHeaderBmp(), true, 72, false},
        {"info.BMP", bmp96, true, 96, false},
        {"dens.jpeg", jfif300, true, 300, true},
        {"per-cm.jpg", jfifJpeg(118, 2), true, 300, true},
        {"aspect-only.jpg", jfifJpeg(1, 0), true, 96, true},
        {"bmp-inside.jpg", bmp96, true, 96, false},
        {"length0.jpg", badLength0, false, 72, false},
        {"length1.jpg", badLength1, false, 72, false},
        {"truncated.jpg", jfif300.left(jfif300.size() - 40), false, 300, false},
        {"text.bmp", QByteArray("hello"), false, 72, false},
    };
    for (const Case& c : cases) {
        // No case expects -5, so a matching value proves that the call has set it.
        int dpi = -5;
        const auto graphic = LoadImageWithDpi(write(QString::fromLatin1(c.name), c.bytes), dpi);
        EXPECT_EQ(graphic.has_value(), c.loads) << c.name;
        EXPECT_EQ(dpi, c.dpi) << c.name;
        if (graphic) {
            EXPECT_EQ(graphic->IsJpeg(), c.jpeg) << c.name;
            EXPECT_EQ(graphic->Bitmap.format(), QImage::Format_RGB888) << c.name;
        }
    }
    int dpi = -5;
    const auto jpeg = LoadImageWithDpi(write("keep.jpg", jfif300), dpi);
    ASSERT_TRUE(jpeg);
    EXPECT_EQ(jpeg->Jpeg, jfif300); // the source bytes as they were
    EXPECT_EQ(jpeg->Bitmap.size(), QSize(16, 8));
    // A picture whose density gives only its aspect shows at its own pixels, centred and tiled alike.
    const auto aspectOnly = LoadImageWithDpi(write("aspect.jpg", jfifJpeg(1, 0)), dpi);
    ASSERT_TRUE(aspectOnly);
    // Both draws take the 96 that the last load left in dpi, not the 300 of the file before it.
    for (const bool tiled : {false, true}) {
        QImage target(40, 20, QImage::Format_RGB888);
        target.fill(Qt::white);
        if (tiled)
            TileBitmap(aspectOnly->Bitmap, dpi, target, 0, 1.0);
        else
            CenterBitmap(aspectOnly->Bitmap, dpi, target, 1.0);
        // Centring a 16 × 8 picture in 40 × 20 leaves (40 - 16) / 2 = 12 and (20 - 8) / 2 = 6. The
        // picture's last pixel must be painted and the one diagonally past it still white; tiling
        // would paint that one too.
        const int left = tiled ? 0 : 12, top = tiled ? 0 : 6;
        EXPECT_NE(target.pixel(left + 15, top + 7), qRgb(255, 255, 255)) << tiled;
        if (!tiled)
            EXPECT_EQ(target.pixel(left + 16, top + 8), qRgb(255, 255, 255));
    }
    int core = 0;
    // The core header picture stores its bytes as blue, green, red, so 30 20 10 must come back as
    // red 0x10, green 0x20, blue 0x30.
    EXPECT_EQ(LoadImageWithDpi(write("c.bmp", coreHeaderBmp()), core)->Bitmap.pixel(0, 0), qRgb(0x10, 0x20, 0x30));

    // A .gif is never opened, so a missing one is no error; a missing .bmp is.
    dpi = -5;
    EXPECT_FALSE(LoadImageWithDpi(m_dir.filePath("missing.gif"), dpi));
    EXPECT_EQ(dpi, -5);
    // The bytes are a valid BMP, yet the extension alone rules the file out.
    write("real.gif", bmp96);
    EXPECT_FALSE(LoadImageWithDpi(m_dir.filePath("real.gif"), dpi));
    EXPECT_THROW(LoadImageWithDpi(m_dir.filePath("missing.bmp"), dpi), EImageFileError);
}

TEST(ImageFiles, JfifScanStopsOnBadLengths)
{
    // A segment length counts its own two bytes, so 0 or 1 could not move the scan forward and
    // ends it with 72, even though the first case has a 300 dpi JFIF segment behind it. An FF DA
    // marker ends it too, while a valid FF E1 segment of length 4 is stepped over and 0x0096 = 150
    // is found.
    const std::pair<QByteArray, int> cases[] = {
        {bytesOf("\xFF\xD8\xFF\xE1\x00\x00\xFF\xE0\x00\x10JFIF\x00\x01\x01\x01\x01\x2C"), 72},
        {bytesOf("\xFF\xD8\xFF\xE1\x00\x01"), 72},
        {bytesOf("\xFF\xD8\xFF\xDA\x00\x04\x00\x00\xFF\xE0"), 72},
        {bytesOf("\xFF\xD8\xFF\xE1\x00\x04\x00\x00\xFF\xE0\x00\x10JFIF\x00\x01\x01\x01\x00\x96"), 150},
        // No unit: the density is only the pixels' aspect, and the picture is placed as on the screen.
        {bytesOf("\xFF\xD8\xFF\xE0\x00\x10JFIF\x00\x01\x01\x00\x00\x01\x00\x01"), 96},
        {bytesOf("\xFF\xD8\xFF\xE0\x00\x10JFIF\x00\x01\x01\x00\x00\x48\x00\x48"), 96},
        {bytesOf("\xFF\xD8\xFF\xE0\x00\x10JFIF\x00\x01\x01\x02\x00\x76\x00\x76"), 300}, // per cm

        {bytesOf("\xFF\xD8\xFF\xE0\x00\x10JFIF\x00\x01\x01\x01\x00\x00"), 72}, // density 0
        {bytesOf("\xFF\xD8\xFF"), 72},
    };
    for (const auto& [bytes, dpi] : cases)
        EXPECT_EQ(JfifDpi(bytes), dpi) << bytes.toHex().constData();
}

TEST(ImageFiles, BmpRoundTripAndDamage)
{
    const QImage picture = pattern(5, 3);
    const QByteArray bmp = WriteBmp(picture, 300);
    EXPECT_EQ(ReadBmp(bmp), picture);
    // 300 dpi is 11811.02 pixels per metre, kept as a whole number. Converting back gives
    // 299.9994, so the reader has to round, not cut off.
    EXPECT_EQ(BmpDpi(bmp), 300);
    // Bytes after the picture must not count towards its length.
    EXPECT_EQ(BmpFileLength(bmp + "trailing"), bmp.size());

    // Stored top-down: the same picture.
    QByteArray topDown = bmp;
    // A negative height marks rows stored from the top. Only the sign changes here and the rows
    // stay in place, so the picture reads upside down, hence the vertical mirror in the
    // comparison.
    qToLittleEndian<qint32>(-3, topDown.data() + 22);
    EXPECT_EQ(ReadBmp(topDown), picture.mirrored(false, true));

    // Each change is made to a fresh copy of the good file, so a null result comes from that one
    // field alone.
    const auto damaged = [&](auto change) {
        QByteArray b = bmp;
        change(b);
        return ReadBmp(b).isNull();
    };
    EXPECT_TRUE(damaged([](QByteArray& b) { b.chop(1); }));                                       // claims more
    // A width of 32767 at 24 bits needs 98304 bytes a row, far more than the file holds.
    EXPECT_TRUE(damaged([](QByteArray& b) { qToLittleEndian<qint32>(0x7FFF, b.data() + 18); })); // width × bits
    EXPECT_TRUE(damaged([](QByteArray& b) { qToLittleEndian<qint32>(0, b.data() + 22); }));
    EXPECT_TRUE(damaged([](QByteArray& b) { qToLittleEndian<quint16>(7, b.data() + 28); }));  // bits
    EXPECT_TRUE(damaged([](QByteArray& b) { qToLittleEndian<quint32>(1, b.data() + 30); }));  // run lengths
    EXPECT_TRUE(damaged([](QByteArray& b) { qToLittleEndian<quint32>(99, b.data() + 14); })); // header size
    // One byte less than the header claims gives -1, not the shorter length.
    EXPECT_EQ(BmpFileLength(bmp.left(bmp.size() - 1)), -1);

    // A 1-bit picture with its two-colour table.
    QByteArray mono(14 + 40 + 8 + 4, '\0');
    mono[0] = 'B';
    mono[1] = 'M';
    qToLittleEndian<quint32>(quint32(mono.size()), mono.data() + 2);
    // The pixels follow the two headers and two colours of four bytes: 14 + 40 + 8 = 62.
    qToLittleEndian<quint32>(62, mono.data() + 10);
    qToLittleEndian<quint32>(40, mono.data() + 14);
    qToLittleEndian<qint32>(3, mono.data() + 18);
    qToLittleEndian<qint32>(1, mono.data() + 22);
    qToLittleEndian<quint16>(1, mono.data() + 28);
    // The table starts at 54. Colour 0 keeps its zeros and is black, and colour 1 occupies bytes
    // 58 to 61.
    mono[58] = mono[59] = mono[60] = char(0xFF); // colour 1 white
    // 0xA0 is 1010 0000 and the leftmost pixel is the highest bit, so the three pixels are white,
    // black, white.
    mono[62] = char(0xA0);                       // 1 0 1
    EXPECT_EQ(greysOf(ReadBmp(mono)), (std::vector<int>{255, 0, 255}));
}

TEST(ImageFiles, JpegRefusesDamage)
{
    const QByteArray jpeg = EncodeJpeg(pattern(32, 16));
    EXPECT_EQ(DecodeJpeg(jpeg).size(), QSize(32, 16));
    EXPECT_TRUE(DecodeJpeg(jpeg.left(jpeg.size() / 2)).isNull()); // decodes only with a warning
    // The start marker alone is not enough: what follows has to decode, or the result is a null
    // image.
    EXPECT_TRUE(DecodeJpeg(bytesOf("\xFF\xD8garbage")).isNull());
    EXPECT_TRUE(DecodeJpeg(QByteArray()).isNull());
}

TEST(ImageUtils, FlipAndRotate)
{
    const QImage image = pattern(3, 2);
    // Kinds 0 to 2 are the known turns; any other gives a null image rather than the unturned
    // picture.
    EXPECT_TRUE(RotateBitmap(image, 3).isNull());
    for (int kind : {0, 1})
        EXPECT_EQ(RotateBitmap(image, kind).size(), QSize(2, 3));
    // The two quarter turns undo each other exactly, without losing a pixel.
    EXPECT_EQ(RotateBitmap(RotateBitmap(image, 0), 1), image);
    // Kind 0 turns counter-clockwise: the top-right pixel goes to the top-left.
    EXPECT_EQ(RotateBitmap(image, 0).pixel(0, 0), image.pixel(2, 0));
    // Kind 1 is clockwise: the top-left pixel lands at the top right of the 2 × 3 result.
    EXPECT_EQ(RotateBitmap(image, 1).pixel(1, 0), image.pixel(0, 0));
    EXPECT_EQ(RotateBitmap(image, 2), image.mirrored(true, true));
    EXPECT_EQ(FlipBitmap(image, 1), image.mirrored(true, false));
    EXPECT_EQ(FlipBitmap(image, 0), image.mirrored(false, true));

    // Each pixel format moves whole pixels.
    for (QImage::Format format : {QImage::Format_Mono, QImage::Format_Indexed8, QImage::Format_RGB16,
                                  QImage::Format_RGB32}) {
        // Five pixels do not fill a byte in the 1-bit format, so the turn has to move single bits
        // and respect row padding.
        const QImage converted = pattern(5, 3).convertToFormat(format);
        // Both sides are compared as RGB32, so that only the visible colours count and not how a
        // format stores them.
        const auto rgb = [](const QImage& i) { return i.convertToFormat(QImage::Format_RGB32); };
        const QImage turned = RotateBitmap(converted, 1);
        EXPECT_EQ(turned.format(), format);
        EXPECT_EQ(rgb(turned), rgb(converted.transformed(QTransform().rotate(90)))) << format;
        EXPECT_EQ(rgb(FlipBitmap(converted, 1)), rgb(converted.mirrored(true, false))) << format;
    }
    // A format with 64 bits a pixel is not handled and gives a null image.
    EXPECT_TRUE(FlipBitmap(QImage(2, 2, QImage::Format_RGBA64), 1).isNull());
}

TEST(ImageUtils, GradientRows)
{
    QImage plain(4, 3, QImage::Format_RGB888);
    // Colours are 0x00BBGGRR, so 0x332211 is red 0x11. With equal ends the angle must make no
    // difference.
    GradientFillBitmap(plain, 45, 0x00332211, 0x00332211);
    EXPECT_EQ(plain.pixel(3, 2), qRgb(0x11, 0x22, 0x33));

    QImage grey(2, 256, QImage::Format_RGB888);
    // 256 rows have 255 steps, so each row drops by exactly one and rounding cannot hide an error.
    GradientFillBitmap(grey, 0, 0xFFFFFF, 0);
    for (int d = 0; d < 256; ++d)
        ASSERT_EQ(grey.pixel(1, d), qRgb(255 - d, 255 - d, 255 - d)) << d;

    QImage one(5, 1, QImage::Format_RGB32);
    // With a single row there are no steps to divide by; it takes the first colour, which is red.
    GradientFillBitmap(one, 0, 0x0000FF, 0xFF0000);
    EXPECT_EQ(one.pixel(4, 0), qRgb(255, 0, 0));

    QImage upside(1, 3, QImage::Format_RGB888);
    GradientFillBitmap(upside, 180, 0x0000FF, 0);
    // At 180 degrees the first colour is at the bottom. The middle is 127.5, cut to 127.
    EXPECT_EQ(greysOf(upside), (std::vector<int>{0, 127, 255}));

    QImage right(3, 2, QImage::Format_RGB888);
    // At 270 degrees the first colour is on the right: 0xC8 is 200, its half 100, and the left
    // column is 0.
    GradientFillBitmap(right, 270, 0xC8C8C8, 0);
    EXPECT_EQ(greysOf(right), (std::vector<int>{0, 100, 200, 0, 100, 200}));

    // 45°: tan is just below 1, so D = 3 + 3 - 1 but E = 2 + 3 - 1.
    QImage diagonal(3, 3, QImage::Format_RGB888);
    GradientFillBitmap(diagonal, 45, 0xFFFFFF, 0);
    // A step right costs 255 / 5 = 51 and a step down 255 / 4 = 63.75. The last pixel is 255 - 102
    // - 127.5 = 25.5, cut to 25.
    EXPECT_EQ(greysOf(diagonal), (std::vector<int>{255, 204, 153, 191, 140, 89, 127, 76, 25}));
}

TEST(ImageUtils, BicubicWeightsRoundTowardZero)
{
    EXPECT_EQ(BicubicWeights(65536, 1.0), (std::array<qint32, 4>{0, 65536, 0, 0}));
    // Halfway between two pixels the weights add up to 65538, not 65536, so code using them cannot
    // count on a sum of exactly one.
    EXPECT_EQ(BicubicWeights(65536, 1.5), (std::array<qint32, 4>{-8191, 40960, 40960, -8191}));
}

TEST(ImageUtils, ResamplerOnTinyImages)
{
    // Own size: unchanged, whatever the mode.
    const QImage picture = pattern(4, 3);
    for (int mode : {0, 1, 2}) {
        // With a null target the image is stretched in place, so each mode needs its own copy.
        QImage copy = picture;
        StretchBitmap(copy, nullptr, 4, 3, mode);
        EXPECT_EQ(copy, picture) << mode;
    }
    // 1 × 1 and 2 × 2 enlargements: every tap outside falls on the edge pixels.
    for (int mode : {0, 1, 2}) {
        QImage dot = rgbImage(1, 1, {77});
        StretchBitmap(dot, nullptr, 3, 3, mode);
        EXPECT_EQ(greysOf(dot), std::vector<int>(9, 77)) << mode;
    }
    QImage linear = rgbImage(2, 1, {0, 255});
    StretchBitmap(linear, nullptr, 4, 1, 0);
    // The new pixel centres fall at -0.25, 0.25, 0.75 and 1.25 of the source. The outer two take
    // the edge value and the inner ones are 63.75 and 191.25, rounded to the nearest.
    EXPECT_EQ(greysOf(linear), (std::vector<int>{0, 64, 191, 255}));

    QImage square = rgbImage(2, 2, {10, 20, 30, 40});
    QImage bicubic = square, area = square;
    StretchBitmap(bicubic, nullptr, 4, 4, 1);
    StretchBitmap(area, nullptr, 4, 4, 2); // an enlargement in mode 2 is bicubic
    EXPECT_EQ(area, bicubic);
    const std::vector<int> big = greysOf(bicubic);
    EXPECT_EQ(big[0], 10);
    EXPECT_EQ(big[3], 20);
    EXPECT_EQ(big[12], 30);
    EXPECT_EQ(big[15], 40);

    // A hard edge overshoots: the filter clamps instead of wrapping.
    QImage edge = rgbImage(4, 1, {0, 0, 255, 255});
    StretchBitmap(edge, nullptr, 16, 1, 1);
    const std::vector<int> row = greysOf(edge);
    EXPECT_EQ(row.front(), 0);
    EXPECT_EQ(row.back(), 255);
    // A value that wrapped past 0 or 255 would break the rising order, so the sort check covers
    // the whole row and not just its ends.
    EXPECT_TRUE(std::is_sorted(row.begin(), row.end()));

    // Area average of 2 × 2 blocks.
    QImage blocks = rgbImage(4, 2, {10, 20, 100, 100, 30, 40, 100, 100});
    StretchBitmap(blocks, nullptr, 2, 1, 2);
    // The first block is (10 + 20 + 30 + 40) / 4 = 25, and the second is 100 throughout.
    EXPECT_EQ(greysOf(blocks), (std::vector<int>{25, 100}));
}

TEST(ImageUtils, StretchIntoTargetRectangle)
{
    QImage source = rgbImage(2, 2, {50, 50, 50, 50});
    QImage target(5, 5, QImage::Format_RGB888);
    target.fill(Qt::white);
    // The right half of a 4 × 4 scaling, written from (1, 2) on.
    StretchBitmapRect(source, &target, 4, 4, TRect{2, 0, 4, 3}, QPoint(1, 2), 0);
    EXPECT_EQ(qRed(target.pixel(1, 2)), 50);
    EXPECT_EQ(qRed(target.pixel(2, 4)), 50);
    EXPECT_EQ(qRed(target.pixel(0, 2)), 255);
    EXPECT_EQ(qRed(target.pixel(3, 2)), 255);
    // Arguments that do not fit change nothing.
    const QImage before = target;
    // In turn: the rectangle reaches past the scaled width of 4, it would need column 5 of a
    // 5-wide target, and it starts left of 0. None of them is clipped to the part that fits.
    StretchBitmapRect(source, &target, 4, 4, TRect{0, 0, 5, 4}, QPoint(0, 0), 0);
    StretchBitmapRect(source, &target, 4, 4, TRect{0, 0, 4, 4}, QPoint(2, 0), 0);
    StretchBitmapRect(source, &target, 4, 4, TRect{-1, 0, 4, 4}, QPoint(0, 0), 0);
    EXPECT_EQ(target, before);
}

TEST(ImageUtils, TransparentDrawsAndRegions)
{
    QImage mask(5, 2, QImage::Format_Mono);
    // The zeros form the region, so the mask starts all ones and the pixels cleared below are the
    // expected shape.
    mask.fill(1);
    mask.setPixel(1, 0, 0);
    mask.setPixel(2, 0, 0);
    mask.setPixel(4, 1, 0);
    const QRegion region = BitmapToRegion(mask);
    EXPECT_EQ(region, QRegion(1, 0, 2, 1) + QRegion(4, 1, 1, 1));

    // Stretched to 4 × 2, the white pixel covers columns 0 and 1 and the black one columns 2 and
    // 3, so both draws have to scale as well as mask.
    const QImage image = rgbImage(2, 1, {255, 0});
    for (bool clipped : {false, true}) {
        QImage canvas(4, 2, QImage::Format_RGB32);
        canvas.fill(qRgb(9, 9, 9));
        {
            // The inner block ends the painter before the canvas pixels are read.
            QPainter painter(&canvas);
            if (clipped)
                DrawTransparentClipped(painter, image, 0xFFFFFF, TRect{0, 0, 4, 2});
            else
                DrawTransparent(painter, image, 0xFFFFFF, TRect{0, 0, 4, 2});
        }
        EXPECT_EQ(canvas.pixel(1, 1), qRgb(9, 9, 9)) << clipped; // white is transparent
        EXPECT_EQ(canvas.pixel(3, 0), qRgb(0, 0, 0)) << clipped;
    }
    // A 4000 × 3000 picture over an A4 page width at 600 dpi keeps to 8 MB of rows.
    EXPECT_LE(TransparentStripBytes(4800, 3600), 8388608);
    EXPECT_LE(MaskedStripBytes(4800, 3600), 8388608);
}
