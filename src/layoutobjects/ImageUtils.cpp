// The image toolbox of the frames: loading with the resolution, mirroring and turning, background fills,
// transfers to printers, transparent-colour draws in strips, mask regions and the fixed-point resampler.
#include "layoutobjects/ImageUtils.h"

#include "core/AppSub.h"
#include "layoutobjects/ImageFiles.h"
#include "platform/RegularFile.h"

#include <QFile>
#include <QFileInfo>
#include <QPainter>
#include <QSvgRenderer>

#include <cmath>
#include <cstring>
#include <vector>

// Loads pictures and then mirrors, turns, fills, masks and resamples them. Loading filters by file
// extension, but the first bytes of the content choose the decoder. DrawTransparent and
// DrawMaskedByMetafile build ARGB strips of bounded size and blend them, while their clipped
// counterparts turn a 1-bit mask into a region through BitmapToRegion and draw the picture once
// through that clip. Resampling enters at StretchBitmapRect, which checks the arguments, brings
// images to RGB888 and hands one TScale to the filter the mode asks for. Colours given as quint32
// carry red in the lowest byte.
int GetImageFileType(const QString& fileName)
{
    const QString ext = QFileInfo(fileName).suffix().toUpper();
    if (ext == QLatin1String("BMP"))
        return 1;
    if (ext == QLatin1String("JPG") || ext == QLatin1String("JPEG"))
        return 2;
    return -1;
}

// Has three outcomes: a picture, nullopt for an unknown extension or content that does not decode,
// and an EImageFileError when the file cannot be opened. dpi is left untouched for an unknown
// extension; after that it is 72 until a header says otherwise.
std::optional<TGraphic> LoadImageWithDpi(const QString& fileName, int& dpi)
{
    if (GetImageFileType(fileName) < 0)
        return std::nullopt;
    dpi = 72;
    QFile file;
    RegularFile::TKind kind = RegularFile::TKind::Regular;
    if (!RegularFile::OpenFollowing(fileName, file, &kind))
        throw EImageFileError(QStringLiteral("%1 を開けません: %2")
                                  .arg(fileName, RegularFile::WhyNotOpened(kind, errno))
                                  .toStdString());
    const QByteArray bytes = file.readAll();
    TGraphic graphic;
    // The signature decides, not the extension, so JPEG data in a file named .bmp is still decoded
    // as JPEG.
    if (bytes.startsWith("BM")) {
        dpi = BmpDpi(bytes);
        graphic.Bitmap = ReadBmp(bytes);
    } else if (bytes.startsWith("\xFF\xD8")) {
        dpi = JfifDpi(bytes);
        graphic.Bitmap = DecodeJpeg(bytes);
        // The original JPEG bytes are kept beside the pixels only when they decoded.
        if (!graphic.Bitmap.isNull())
            graphic.Jpeg = bytes;
    }
    if (graphic.Bitmap.isNull() || graphic.Bitmap.width() == 0 || graphic.Bitmap.height() == 0)
        return std::nullopt;
    return graphic;
}

namespace {

// Bytes per pixel of the formats moved byte-wise; 0 for 1-bit, -1 for unsupported.
int pixelBytes(const QImage& image)
{
    switch (image.depth()) {
    case 1:
        return 0;
    case 8:
    case 16:
    case 24:
    case 32:
        return image.depth() / 8;
    default:
        return -1;
    }
}

// Moves every pixel of the source to the place the mapping gives in the target.
template <typename Map>
QImage movePixels(const QImage& source, int targetWidth, int targetHeight, Map map)
{
    // 1-bit pixels share bytes and must go through setPixel; the other supported depths are copied
    // as whole bytes. Deeper formats give a null image.
    const int bytes = pixelBytes(source);
    if (bytes < 0 || source.isNull())
        return {};
    // The new image's memory is not initialised, so the mapping must hit each target pixel exactly
    // once and stay inside the target, as the mirrors and turns below do.
    QImage target(targetWidth, targetHeight, source.format());
    if (target.isNull())
        return {};
    // Pixel indices are moved unchanged, so indexed images need the same colour table to keep
    // their colours.
    target.setColorTable(source.colorTable());
    target.setDotsPerMeterX(source.dotsPerMeterX());
    target.setDotsPerMeterY(source.dotsPerMeterY());
    for (int y = 0; y < source.height(); ++y) {
        const uchar* src = source.constScanLine(y);
        for (int x = 0; x < source.width(); ++x) {
            const QPoint to = map(x, y);
            if (bytes == 0)
                target.setPixel(to, source.pixelIndex(x, y));
            else
                std::memcpy(target.scanLine(to.y()) + to.x() * bytes, src + x * bytes, size_t(bytes));
        }
    }
    return target;
}

struct TChannels
{
    int r, g, b;
};

// Splits a colour with red in the low byte: 0x0000FF gives (255, 0, 0) and 0xFF0000 gives (0, 0,
// 255).
TChannels channelsOf(quint32 color)
{
    return {int(color & 0xFF), int((color >> 8) & 0xFF), int((color >> 16) & 0xFF)};
}

// Converts in place, so the caller's own image changes its format.
void ensure24(QImage& image)
{
    if (image.format() != QImage::Format_RGB888)
        image = image.convertToFormat(QImage::Format_RGB888);
}

// The size of the source at its physical size on the zoomed 96-dpi screen.
QSize physicalSize(const QImage& source, int dpi, double zoom)
{
    // A missing resolution counts as 96 dpi, one pixel per screen pixel. Otherwise 300 pixels at
    // 150 dpi are 2 inches, 192 screen pixels, and 288 at zoom 1.5.
    const double d = dpi > 0 ? dpi : 96;
    return QSize(int(RoundHalfAway(zoom * (source.width() / d * 96))),
                 int(RoundHalfAway(source.height() / d * 96 * zoom)));
}

} // namespace

// Nonzero swaps left and right, zero swaps top and bottom. In a row of 10 pixels, x = 0 goes to 9.
QImage FlipBitmap(const QImage& bitmap, quint8 horizontal)
{
    const int w = bitmap.width(), h = bitmap.height();
    if (horizontal)
        return movePixels(bitmap, w, h, [w](int x, int y) { return QPoint(w - 1 - x, y); });
    return movePixels(bitmap, w, h, [h](int x, int y) { return QPoint(x, h - 1 - y); });
}

// Kind 0 is a quarter turn to the left: the top right pixel (w - 1, 0) lands on (0, 0). Kind 1 is
// a quarter turn to the right: (0, 0) lands on (h - 1, 0). Both swap width and height. Kind 2 is a
// half turn, and any other kind gives a null image.
QImage RotateBitmap(const QImage& bitmap, int kind)
{
    const int w = bitmap.width(), h = bitmap.height();
    switch (kind) {
    case 0:
        return movePixels(bitmap, h, w, [w](int x, int y) { return QPoint(y, w - 1 - x); });
    case 1:
        return movePixels(bitmap, h, w, [h](int x, int y) { return QPoint(h - 1 - y, x); });
    case 2:
        return movePixels(bitmap, w, h, [w, h](int x, int y) { return QPoint(w - 1 - x, h - 1 - y); });
    default:
        return {};
    }
}

// Draws over the middle of the target and leaves the rest as it was, so the background has to be
// filled beforehand. A picture larger than the target gets a negative origin and loses the same
// amount on both sides: 300 wide in 100 starts at -100.
void CenterBitmap(const QImage& source, int dpi, QImage& target, double zoom)
{
    const QSize size = physicalSize(source, dpi, zoom);
    QPainter painter(&target);
    StretchDrawDIB(painter,
                   source,
                   QRect((target.width() - size.width()) / 2, (target.height() - size.height()) / 2,
                         size.width(), size.height()));
}

void TileBitmap(const QImage& source, int dpi, QImage& target, quint8 fromBottomRight, double zoom)
{
    QSize tile = physicalSize(source, dpi, zoom);
    // A tiny picture or a small zoom can round to 0, which would divide by zero below.
    tile = tile.expandedTo(QSize(1, 1));
    // Rounds up so that a cut tile still covers the rest: a 100-pixel target with 30-pixel tiles
    // needs (100 + 29) / 30 = 4 columns.
    const int columns = (target.width() + tile.width() - 1) / tile.width();
    const int rows = (target.height() + tile.height() - 1) / tile.height();
    QPainter painter(&target);
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns; ++c) {
            // From the bottom right, the first tile is flush with that corner and the cut tiles
            // fall at the left and top edges.
            const QPoint at = fromBottomRight ? QPoint(target.width() - (c + 1) * tile.width(),
                                                       target.height() - (r + 1) * tile.height())
                                              : QPoint(c * tile.width(), r * tile.height());
            StretchDrawDIB(painter, source, QRect(at, tile));
        }
}

// Runs from color1 to color2 in the direction of the angle: 0 goes top to bottom, 90 left to
// right, 180 bottom to top and 270 right to left. Other angles go from one corner to the opposite
// one. The bitmap is turned into RGB888 and overwritten completely.
void GradientFillBitmap(QImage& bitmap, int angle, quint32 color1, quint32 color2)
{
    ensure24(bitmap);
    const int w = bitmap.width(), h = bitmap.height();
    if (w == 0 || h == 0)
        return;
    const TChannels c1 = channelsOf(color1), c2 = channelsOf(color2);
    const auto put = [&](int x, int y, int r, int g, int b) {
        uchar* p = bitmap.scanLine(y) + x * 3;
        p[0] = uchar(r);
        p[1] = uchar(g);
        p[2] = uchar(b);
    };
    if (color1 == color2) {
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                put(x, y, c1.r, c1.g, c1.b);
        return;
    }
    // The remainder keeps the sign of the angle, so -90 has to be lifted to 270 before the
    // comparisons below.
    angle %= 360;
    if (angle < 0)
        angle += 360;
    // The change per pixel for each channel over n pixels; it is subtracted from color1. From 255
    // to 0 over 11 rows, n is 10 and the step 25.5, so row 10 reaches 0. A length below 1, an
    // image one pixel thick, gets step 0 instead of a division by zero.
    const auto steps = [&](double n) {
        return std::array<double, 3>{n < 1 ? 0 : (c1.r - c2.r) / n, n < 1 ? 0 : (c1.g - c2.g) / n,
                                     n < 1 ? 0 : (c1.b - c2.b) / n};
    };
    if (angle == 0 || angle == 180) {
        const auto s = steps(h - 1);
        for (int d = 0; d < h; ++d) {
            const int y = angle == 0 ? d : h - 1 - d;
            for (int x = 0; x < w; ++x)
                put(x, y, int(c1.r - d * s[0]), int(c1.g - d * s[1]), int(c1.b - d * s[2]));
        }
        return;
    }
    if (angle == 90 || angle == 270) {
        const auto s = steps(w - 1);
        for (int i = 0; i < w; ++i)
            put(angle == 90 ? i : w - 1 - i, 0, int(c1.r - i * s[0]), int(c1.g - i * s[1]), int(c1.b - i * s[2]));
        // The columns are the same in each row, so the first row is computed and then copied down.
        for (int y = 1; y < h; ++y)
            std::memcpy(bitmap.scanLine(y), bitmap.constScanLine(0), size_t(w) * 3);
        return;
    }
    // Multiples of 90 have returned above, so the tangent is neither zero nor unbounded and the
    // divisions by it are sound.
    const double t = std::tan((angle % 90) * M_PI / 180.0);
    const int q = angle / 90;
    double d, e;
    if (q == 0 || q == 2) {
        // d and e are the lengths over which the full colour change would take place along a row
        // and along a column. A pixel adds its share of both. At 45 degrees in a 100 × 100 image
        // both are about 199, so the far corner gets 99 / 199 twice, nearly all of the change.
        d = std::trunc(std::fabs(h / t)) + w - 1;
        e = std::trunc(std::fabs(w * t)) + h - 1;
    } else {
        d = std::trunc(std::fabs(h * t)) + w - 1;
        e = std::trunc(std::fabs(w / t)) + h - 1;
    }
    const auto hs = steps(d), vs = steps(e);
    const int c1v[3] = {c1.r, c1.g, c1.b};
    for (int row = 0; row < h; ++row) {
        // The row counts distance from the corner where color1 starts: the top for angles below 90
        // or above 270, else the bottom. The column below does the same, from the left up to 179
        // and from the right after that.
        const int y = angle < 90 || angle > 270 ? row : h - 1 - row;
        uchar* p = bitmap.scanLine(y);
        for (int i = 0; i < w; ++i) {
            const int x = angle <= 179 ? i : w - 1 - i;
            for (int c = 0; c < 3; ++c)
                p[i * 3 + c] = uchar(std::clamp(int(c1v[c] - row * vs[c] - x * hs[c]), 0, 255));
        }
    }
}

// Stretches by nearest pixel, without smoothing. The save and restore keep the changed hint from
// reaching the caller's later draws.
void StretchDrawDIB(QPainter& painter, const QImage& bitmap, const QRect& rect)
{
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    painter.drawImage(rect, bitmap);
    painter.restore();
}

namespace {

// The bound in bytes for the work rows of one strip; a wide target is split into more strips
// instead of taking more memory.
constexpr qint64 StripLimit = 8388608;

// The rows of one strip of ARGB work rows.
qint64 stripRows(int width, int height)
{
    // At 1000 pixels a row takes 4000 bytes, so a strip has 2097 rows. The lower bound of 1 keeps
    // the drawing loops moving when a single row exceeds the limit.
    return std::clamp<qint64>(StripLimit / qMax<qint64>(qint64(width) * 4, 1), 1, qMax(height, 1));
}

// The rows of one strip of ARGB work rows and their coverage (5 bytes a pixel).
qint64 maskedStripRows(int width, int height)
{
    // The fifth byte is the coverage value, so 1000 pixels take 5000 bytes a row and a strip has
    // 1677 rows.
    return std::clamp<qint64>(StripLimit / qMax<qint64>(qint64(width) * 5, 1), 1, qMax(height, 1));
}

// qRgb sets alpha to 255, which is what the pixels are brought to before they are compared with
// this value.
QRgb rgbOf(quint32 color)
{
    const TChannels c = channelsOf(color);
    return qRgb(c.r, c.g, c.b);
}

// Rows y ... y + rows - 1 of the image stretched to w × h, nearest pixel, as ARGB with the transparent colour
// cleared.
QImage transparentStrip(const QImage& image, QRgb transparent, int w, int h, int y, int rows)
{
    QImage strip(w, rows, QImage::Format_ARGB32);
    for (int r = 0; r < rows; ++r) {
        // Takes the row from its place in the whole target, not in the strip, so neighbouring
        // strips join without a seam. A 10-row image stretched to 25 rows shows source row 7 * 10
        // / 25 = 2 at row 7. The product is 64-bit against overflow.
        const int sy = int(qint64(y + r) * image.height() / h);
        QRgb* out = reinterpret_cast<QRgb*>(strip.scanLine(r));
        for (int x = 0; x < w; ++x) {
            // The source's own alpha is overwritten, so only the colour is compared and each pixel
            // that does not match becomes opaque.
            const QRgb c = image.pixel(int(qint64(x) * image.width() / w), sy) | 0xFF000000u;
            out[x] = c == transparent ? 0 : c;
        }
    }
    return strip;
}

} // namespace

// The work memory of one strip in DrawMaskedByMetafile, worked out from the same row count that
// the drawing uses; the two must stay in step.
qint64 MaskedStripBytes(int width, int height)
{
    return maskedStripRows(width, height) * qint64(width) * 5;
}

// The same figure for DrawTransparent, with 4 bytes a pixel since it keeps no separate coverage.
qint64 TransparentStripBytes(int width, int height)
{
    return stripRows(width, height) * qint64(width) * 4;
}

// Blends the picture strip by strip, so what lies under the transparent colour stays visible. An
// empty target or a null image draws nothing.
void DrawTransparent(QPainter& painter, const QImage& image, quint32 transparentColor, const TRect& target)
{
    const int w = target.Width(), h = target.Height();
    if (w <= 0 || h <= 0 || image.isNull())
        return;
    const qint64 rows = stripRows(w, h);
    const QRgb transparent = rgbOf(transparentColor);
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    // The last strip takes just the rows that are left. y is 64-bit so that adding a strip cannot
    // overflow near the end.
    for (qint64 y = 0; y < h; y += rows) {
        const int n = int(qMin<qint64>(rows, h - y));
        painter.drawImage(QPoint(target.left, int(target.top + y)),
                          transparentStrip(image, transparent, w, h, int(y), n));
    }
    painter.restore();
}

// Gives the result of DrawTransparent through a clip region instead of alpha, so the painter
// receives one plain image draw. The price is a mask for the whole target and a region that grows
// with the number of colour changes.
void DrawTransparentClipped(QPainter& painter, const QImage& image, quint32 transparentColor, const TRect& target)
{
    const int w = target.Width(), h = target.Height();
    if (w <= 0 || h <= 0 || image.isNull())
        return;
    // The mask at the image's own resolution, stretched over the target.
    const QRgb transparent = rgbOf(transparentColor);
    // Compares each source pixel once, one bit per pixel, so enlarging does not repeat the colour
    // test for each target pixel.
    std::vector<bool> clear(size_t(image.width()) * size_t(image.height()));
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            clear[size_t(y) * size_t(image.width()) + size_t(x)] = (image.pixel(x, y) | 0xFF000000u) == transparent;
    QImage scaled(w, h, QImage::Format_Mono);
    scaled.setColorTable({qRgb(0, 0, 0), qRgb(255, 255, 255)});
    for (int y = 0; y < h; ++y) {
        const qint64 sy = qint64(y) * image.height() / h;
        // Index 1 means transparent and 0 means shown, because BitmapToRegion collects the pixels
        // with index 0.
        for (int x = 0; x < w; ++x)
            scaled.setPixel(x, y, clear[size_t(sy * image.width() + qint64(x) * image.width() / w)] ? 1 : 0);
    }
    const QRegion region = BitmapToRegion(scaled).translated(target.left, target.top);
    painter.save();
    // A clip the caller has already set must still hold, so the region is intersected with it.
    // Without one there is nothing to intersect and the region becomes the clip.
    painter.setClipRegion(region, painter.hasClipping() ? Qt::IntersectClip : Qt::ReplaceClip);
    StretchDrawDIB(painter, image, target.ToQRect());
    painter.restore();
}

// Collects the pixels with index 0 as one-pixel-high runs: a row 0, 0, 1, 0 gives a run of 2 at x
// = 0 and a run of 1 at x = 3. The region is in the mask's own coordinates, so callers translate
// it to the target.
QRegion BitmapToRegion(const QImage& mask)
{
    QRegion region;
    std::vector<QRect> batch;
    batch.reserve(4000);
    const auto flush = [&] {
        QRegion part;
        // setRects needs rectangles sorted by row and then column that neither overlap nor touch
        // within a row. The scan order and the nonzero pixel between two runs provide that.
        part.setRects(batch.data(), int(batch.size()));
        region += part;
        batch.clear();
    };
    for (int y = 0; y < mask.height(); ++y) {
        int x = 0;
        while (x < mask.width()) {
            if (mask.pixelIndex(x, y) != 0) {
                ++x;
                continue;
            }
            const int a = x;
            while (x < mask.width() && mask.pixelIndex(x, y) == 0)
                ++x;
            batch.emplace_back(a, y, x - a, 1);
            // Joining runs in batches is cheaper than adding them to the region one at a time, and
            // it bounds the batch.
            if (batch.size() == 4000)
                flush();
        }
    }
    if (!batch.empty())
        flush();
    return region;
}

// A file that cannot be read and one that does not decode both give a null image, with no
// exception as in LoadImageWithDpi.
QImage LoadPictureFile(const QString& fileName)
{
    QByteArray bytes;
    return RegularFile::ReadWhole(fileName, bytes) ? QImage::fromData(bytes) : QImage();
}

TMaskPicture TMaskPicture::FromFile(const QString& fileName)
{
    QFile file;
    if (!RegularFile::OpenWhole(fileName, file))
        return {};
    return FromData(file.readAll());
}

// Parses the SVG once as a test and keeps the bytes only when it is valid. Anything else gives the
// same picture as a default-constructed one, which the drawing functions skip through IsNull.
TMaskPicture TMaskPicture::FromData(const QByteArray& svg)
{
    TMaskPicture picture;
    if (QSvgRenderer(svg).isValid())
        picture.m_svg = svg;
    return picture;
}

// Renders rows top to top + h - 1 of the shape into a w × h alpha image. rect places the shape in
// the coordinates of the whole target, so successive strips pass the same rect and change only
// top. With hard the edges are not smoothed. The SVG is parsed anew on each call.
QImage TMaskPicture::Coverage(int w, int h, int top, const QRectF& rect, bool hard, bool halfTurn) const
{
    QImage coverage(w, h, QImage::Format_Alpha8);
    if (coverage.isNull())
        return coverage;
    // The image starts with undefined memory, and the renderer writes only where the shape is.
    coverage.fill(0);
    if (IsNull())
        return coverage;
    QSvgRenderer renderer(m_svg);
    renderer.setAspectRatioMode(Qt::IgnoreAspectRatio);
    QPainter painter(&coverage);
    painter.setRenderHint(QPainter::Antialiasing, !hard);
    painter.translate(0, -top);
    // A half turn about the middle of rect: x becomes left + right - x, so with edges 10 and 30 a
    // point at 12 goes to 28. It is combined with the strip offset set above, which must come
    // first so that the turn works in target coordinates.
    if (halfTurn)
        painter.setTransform(QTransform(-1, 0, 0, -1, rect.left() + rect.right(), rect.top() + rect.bottom()),
                             true);
    renderer.render(&painter, rect);
    return coverage;
}

// Cuts the picture to the shape with soft edges, one strip at a time. maskRect is relative to the
// target's top left corner, since the strips start at 0 and are moved to the target only when they
// are painted.
void DrawMaskedByMetafile(QPainter& painter, const QImage& source, const TMaskPicture& mask,
                          const TRect& maskRect, const TRect& target)
{
    const int w = target.Width(), h = target.Height();
    if (w <= 0 || h <= 0 || source.isNull() || mask.IsNull())
        return;
    const qint64 rows = maskedStripRows(w, h);
    const QRectF shape = maskRect.ToQRect();
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    for (qint64 y = 0; y < h; y += rows) {
        const int n = int(qMin<qint64>(rows, h - y));
        QImage strip(w, n, QImage::Format_ARGB32_Premultiplied);
        if (strip.isNull())
            break;
        {
            QPainter p(&strip);
            // Source mode replaces the strip's undefined memory instead of blending with it. The
            // picture is drawn at its full height, shifted up by y, so the strip catches just its
            // own rows.
            p.setCompositionMode(QPainter::CompositionMode_Source);
            StretchDrawDIB(p, source, QRect(0, int(-y), w, h));
            // Multiplies what is already in the strip by the coverage's alpha; pixels outside the
            // shape become fully transparent.
            p.setCompositionMode(QPainter::CompositionMode_DestinationIn);
            p.drawImage(0, 0, mask.Coverage(w, n, int(y), shape, false));
        }
        // The inner painter has ended with its block by now, as it must before the strip is drawn
        // elsewhere.
        painter.drawImage(QPoint(target.left, int(target.top + y)), strip);
    }
    painter.restore();
}

// The counterpart of DrawMaskedByMetafile with hard edges: each pixel is either shown or not, and
// the picture is drawn once through a clip region.
void DrawClippedByMetafile(QPainter& painter, const QImage& source, const TMaskPicture& mask,
                           const TRect& maskRect, const TRect& target)
{
    const int w = target.Width(), h = target.Height();
    if (w <= 0 || h <= 0 || source.isNull() || mask.IsNull())
        return;
    // A 1-bit mask of the whole target (0 where the picture shows), its coverage made in strips.
    QImage bits(w, h, QImage::Format_Mono);
    if (bits.isNull())
        return;
    bits.setColorTable({qRgb(0, 0, 0), qRgb(255, 255, 255)});
    // Starts with everything hidden; the strips then set the shown pixels to 0.
    bits.fill(1);
    const qint64 rows = stripRows(w, h);
    const QRectF shape = maskRect.ToQRect();
    for (qint64 y = 0; y < h; y += rows) {
        const int n = int(qMin<qint64>(rows, h - y));
        const QImage coverage = mask.Coverage(w, n, int(y), shape, true);
        for (int r = 0; r < n; ++r) {
            const uchar* in = coverage.constScanLine(r);
            // Half coverage or more counts as inside, which turns the alpha values into a yes or
            // no.
            for (int x = 0; x < w; ++x)
                if (in[x] >= 128)
                    bits.setPixel(x, int(y) + r, 0);
        }
    }
    const QRegion region = BitmapToRegion(bits).translated(target.left, target.top);
    painter.save();
    painter.setClipRegion(region, painter.hasClipping() ? Qt::IntersectClip : Qt::ReplaceClip);
    StretchDrawDIB(painter, source, target.ToQRect());
    painter.restore();
}

std::array<qint32, 4> BicubicWeights(double scale, double x)
{
    const auto k = [](double t) {
        t = std::fabs(t);
        if (t <= 1)
            return 1 - 2 * t * t + t * t * t;
        if (t <= 2)
            return 4 - 8 * t + 5 * t * t - t * t * t;
        return 0.0;
    };
    const double taps[4] = {k(x), k(x - 1), k(2 - x), k(3 - x)};
    std::array<qint32, 4> w{};
    for (int i = 0; i < 4; ++i)
        w[i] = qint32(std::trunc(taps[i] * scale + 0.5));
    return w;
}

namespace {

// The fixed-point geometry shared by the filters.
struct TScale
{
    int srcW, srcH, width, height;
    qint64 stepX, stepY, offX, offY;

    TScale(int sw, int sh, int w, int h) : srcW(sw), srcH(sh), width(w), height(h)
    {
        const double sx = double(sw) / w, sy = double(sh) / h;
        // Positions are in 65536ths of a source pixel. The offset lines up pixel centres:
        // shrinking 200 to 100 gives a step of 131072 and an offset of 32768, so target 0 reads at
        // 0.5, midway between source pixels 0 and 1.
        stepX = qint64(std::trunc(sx * 65536 + 0.5));
        stepY = qint64(std::trunc(sy * 65536 + 0.5));
        offX = qint64(std::trunc((sx * 0.5 - 0.5) * 65536 + 0.5));
        offY = qint64(std::trunc((sy * 0.5 - 0.5) * 65536 + 0.5));
    }
};

// The source index each target position reads in the bilinear filter, or -1 for an inner position.
std::vector<int> linearEdges(int count, int sourceCount, qint64 step, qint64 off)
{
    // Counts the positions at each end that have no neighbour on both sides: at or before source
    // pixel 0 on the left, at or past the last one on the right. Enlarging 100 to 200 gives one on
    // each side.
    int left = 0, right = 0;
    while (left < count && left * step + off < 1)
        ++left;
    while (right < count && ((count - 1 - right) * step + off) >> 16 >= sourceCount - 1)
        ++right;
    // Both ends get the wider of the two margins. The left end is filled last, so index 0 wins
    // where the margins overlap on a very small target.
    const int n = qMax(left, right);
    std::vector<int> edge(size_t(count), -1);
    for (int i = count - n; i < count; ++i)
        edge[size_t(i)] = sourceCount - 1;
    for (int i = 0; i < n && i < count; ++i)
        edge[size_t(i)] = 0;
    return edge;
}

// Blends a and b with f in 65536ths, and 32768 rounds to nearest: 10 and 20 at f = 16384 give
// 12.5, so 13.
inline int lerp(int a, int b, qint64 f)
{
    return int((a * (65536 - f) + b * f + 32768) >> 16);
}

// Computes just the target pixels in rect, which is in coordinates of the full scaled picture, and
// writes them at offset in dst. Positions come from the full size, so a part matches the same area
// of a whole stretch. Each target row blends two source rows that horizontal has already scaled
// across.
void stretchLinear(const QImage& src, QImage& dst, const TScale& s, const TRect& rect, const QPoint& offset)
{
    const std::vector<int> colEdge = linearEdges(s.width, s.srcW, s.stepX, s.offX);
    const std::vector<int> rowEdge = linearEdges(s.height, s.srcH, s.stepY, s.offY);
    std::vector<int> upper(size_t(rect.Width()) * 3), lower(upper.size());
    const auto horizontal = [&](const uchar* row, std::vector<int>& out) {
        for (int x = rect.left; x < rect.right; ++x) {
            int* o = &out[size_t(x - rect.left) * 3];
            const int edge = colEdge[size_t(x)];
            if (edge >= 0) {
                for (int c = 0; c < 3; ++c)
                    o[c] = row[edge * 3 + c];
                continue;
            }
            // linearEdges has taken out the ends, so the pixel to the right, a[c + 3], still lies
            // in the row.
            const qint64 pos = x * s.stepX + s.offX;
            const uchar* a = row + (pos >> 16) * 3;
            for (int c = 0; c < 3; ++c)
                o[c] = lerp(a[c], a[c + 3], pos & 0xFFFF);
        }
    };
    for (int y = rect.top; y < rect.bottom; ++y) {
        uchar* out = dst.scanLine(offset.y() + y - rect.top) + offset.x() * 3;
        const int edge = rowEdge[size_t(y)];
        // An edge row comes from one source row, without vertical blending.
        if (edge >= 0) {
            horizontal(src.constScanLine(edge), upper);
            for (size_t i = 0; i < upper.size(); ++i)
                out[i] = uchar(upper[i]);
            continue;
        }
        const qint64 pos = y * s.stepY + s.offY;
        horizontal(src.constScanLine(int(pos >> 16)), upper);
        horizontal(src.constScanLine(int(pos >> 16) + 1), lower);
        for (size_t i = 0; i < upper.size(); ++i)
            out[i] = uchar(lerp(upper[i], lower[i], pos & 0xFFFF));
    }
}

// Negative weights let the sum fall below 0 or rise above 255 next to sharp edges, so it is
// clamped at both ends.
inline uchar cubicByte(qint32 sum)
{
    return sum < 0 ? 0 : uchar(qMin(255, (sum + 32768) >> 16));
}

// The taps and weights of one target position. At the edges a copy is a single tap of weight 65536, which
// gives the same byte.
struct TTaps
{
    int at[4];
    qint32 weight[4];
};

TTaps cubicTaps(qint64 pos, int sourceCount, const std::vector<std::array<qint32, 4>>& table)
{
    const qint64 p = pos >> 16;
    // At or outside the outer source pixels there is nothing to interpolate, and the edge pixel is
    // copied.
    if (pos <= 0 || p >= sourceCount - 1) {
        const int edge = pos <= 0 ? 0 : sourceCount - 1;
        return {{edge, edge, edge, edge}, {0, 65536, 0, 0}};
    }
    TTaps t;
    // The top 8 bits of the fraction pick one of the 256 weight sets. Position 2.5 is 0x28000: p
    // is 2, the set is 128, and the taps are pixels 1, 2, 3 and 4.
    const std::array<qint32, 4>& w = table[size_t((pos >> 8) & 255)];
    for (int i = 0; i < 4; ++i) {
        // Next to an edge the outer taps would leave the source, so they repeat the edge pixel.
        t.at[i] = int(std::clamp<qint64>(p - 1 + i, 0, sourceCount - 1));
        t.weight[i] = w[size_t(i)];
    }
    return t;
}

void stretchBicubic(const QImage& src, QImage& dst, const TScale& s, const TRect& rect, const QPoint& offset)
{
    std::vector<std::array<qint32, 4>> table(256);
    // The fraction is added to 1 because BicubicWeights measures from the first tap, one pixel
    // before the position.
    for (int k = 0; k < 256; ++k)
        table[size_t(k)] = BicubicWeights(65536, 1 + k / 256.0);
    std::vector<TTaps> cols(size_t(rect.Width()));
    for (int x = rect.left; x < rect.right; ++x) {
        TTaps& t = cols[size_t(x - rect.left)];
        t = cubicTaps(x * s.stepX + s.offX, s.srcW, table);
        // Turns pixel indices into byte offsets once, so the inner loop adds the channel alone.
        for (int& at : t.at)
            at *= 3;
    }
    // The source columns the taps of this rect can reach: one pixel to the left of the first
    // position and two to the right of the last. The vertical pass fills only these, and the rest
    // of buffer is never read.
    const int spanFrom = int(qMax<qint64>(0, (s.offX + rect.left * s.stepX - 65536) >> 16));
    const int spanTo = int(qMin<qint64>(s.srcW - 1, (rect.right * s.stepX + s.offX + 0x20000) >> 16));
    std::vector<uchar> buffer(size_t(s.srcW) * 3);
    for (int y = rect.top; y < rect.bottom; ++y) {
        const qint64 pos = y * s.stepY + s.offY;
        const uchar* row;
        // An edge row is used straight from the source. Other rows are first blended vertically
        // into buffer, and then the columns are worked out from that.
        if (pos <= 0 || (pos >> 16) >= s.srcH - 1) {
            row = src.constScanLine(pos <= 0 ? 0 : s.srcH - 1);
        } else {
            const TTaps rt = cubicTaps(pos, s.srcH, table);
            const uchar *r0 = src.constScanLine(rt.at[0]), *r1 = src.constScanLine(rt.at[1]),
                        *r2 = src.constScanLine(rt.at[2]), *r3 = src.constScanLine(rt.at[3]);
            for (int i = spanFrom * 3; i <= spanTo * 3 + 2; ++i)
                buffer[size_t(i)] = cubicByte(rt.weight[0] * r0[i] + rt.weight[1] * r1[i] + rt.weight[2] * r2[i] +
                                              rt.weight[3] * r3[i]);
            row = buffer.data();
        }
        uchar* out = dst.scanLine(offset.y() + y - rect.top) + offset.x() * 3;
        for (const TTaps& t : cols) {
            const uchar *a = row + t.at[0], *b = row + t.at[1], *c = row + t.at[2], *d = row + t.at[3];
            for (int ch = 0; ch < 3; ++ch)
                out[ch] = cubicByte(t.weight[0] * a[ch] + t.weight[1] * b[ch] + t.weight[2] * c[ch] +
                                    t.weight[3] * d[ch]);
            out += 3;
        }
    }
}

// One target span over the source: the first index and its weight, the last index and its weight
// (0: not counted).
struct TSpan
{
    qint64 first, last;
    int firstWeight, lastWeight;
};

// Covers the source from one target edge to the next, with weights in 256ths. With a step of 2.5,
// target 1 runs from 2.5 to 5: first is 2 with weight 128, pixels 3 and 4 count in full, and last
// is 5 with weight 0. Indices past the source get weight 0.
TSpan areaSpan(qint64 from, qint64 step, int sourceCount)
{
    const qint64 to = from + step;
    TSpan s{from >> 16, to >> 16, int(256 - ((from >> 8) & 255)), int((to >> 8) & 255)};
    if (s.first >= sourceCount)
        s.firstWeight = 0;
    if (s.last >= sourceCount)
        s.lastWeight = 0;
    return s;
}

// Averages all source pixels under each target pixel, with partly covered ones by their share.
// Spans start at pixel edges, so the centring offsets of TScale are not used here. horizontal sums
// one source row into rowSum, and the rows are then added up in total with their own weights.
void stretchAreaAverage(const QImage& src, QImage& dst, const TScale& s, const TRect& rect, const QPoint& offset)
{
    const double sx = double(s.srcW) / s.width, sy = double(s.srcH) / s.height;
    const qint64 invX = qint64(std::trunc(65536 / sx + 0.5)), invY = qint64(std::trunc(65536 / sy + 0.5));
    std::vector<TSpan> cols(size_t(rect.Width()));
    for (int x = rect.left; x < rect.right; ++x)
        cols[size_t(x - rect.left)] = areaSpan(x * s.stepX, s.stepX, s.srcW);
    std::vector<qint64> rowSum(cols.size() * 3), total(cols.size() * 3);
    const auto horizontal = [&](const uchar* row) {
        for (size_t i = 0; i < cols.size(); ++i) {
            const TSpan& span = cols[i];
            for (int c = 0; c < 3; ++c) {
                qint64 sum = 0;
                if (span.first < s.srcW)
                    sum += (span.firstWeight * row[span.first * 3 + c] + 128) >> 8;
                for (qint64 k = span.first + 1; k < span.last && k < s.srcW; ++k)
                    sum += row[k * 3 + c];
                // A nonzero last weight also means that the index is inside the source, so the
                // read is in range.
                if (span.lastWeight && span.last > span.first)
                    sum += (span.lastWeight * row[span.last * 3 + c] + 128) >> 8;
                rowSum[i * 3 + c] = sum;
            }
        }
    };
    for (int y = rect.top; y < rect.bottom; ++y) {
        const TSpan rows = areaSpan(y * s.stepY, s.stepY, s.srcH);
        std::fill(total.begin(), total.end(), 0);
        for (qint64 r = rows.first; r <= rows.last && r < s.srcH; ++r) {
            const bool first = r == rows.first, last = r == rows.last && r != rows.first;
            // A span that ends exactly on a row boundary does not touch the next row.
            if (last && !rows.lastWeight)
                break;
            horizontal(src.constScanLine(int(r)));
            const int weight = first ? rows.firstWeight : last ? rows.lastWeight : 256;
            for (size_t i = 0; i < total.size(); ++i)
                total[i] += weight == 256 ? rowSum[i] : (weight * rowSum[i] + 128) >> 8;
        }
        uchar* out = dst.scanLine(offset.y() + y - rect.top) + offset.x() * 3;
        for (size_t i = 0; i < total.size(); ++i) {
            // Divides the sum by the covered area, once per direction. Halving four pixels of 100
            // gives a total of 400, then 200, then 100. The rounding steps can end just above 255,
            // hence the limit below.
            const qint64 t = (total[i] * invX + 32768) >> 16;
            out[i] = uchar(qMin<qint64>(255, (t * invY + 32768) >> 16));
        }
    }
}

} // namespace

// Stretches the whole picture. With a target it is written to its top left corner; without one the
// result replaces source.
void StretchBitmap(QImage& source, QImage* target, int width, int height, int mode)
{
    StretchBitmapRect(source, target, width, height, TRect{0, 0, width, height}, QPoint(0, 0), mode);
}

// width and height are the size of the full scaled picture, rect the part of it wanted and offset
// where that part goes. Arguments out of range, a target that is too small and a result above the
// size limit all return silently with the images unchanged. Mode 0 is bilinear, 1 bicubic and 2
// area averaging.
void StretchBitmapRect(QImage& source, QImage* target, int width, int height, const TRect& rect,
                       const QPoint& offset, int mode)
{
    if (source.isNull() || width <= 0 || height <= 0 || rect.left < 0 || rect.top < 0 || rect.right > width ||
        rect.bottom > height || rect.IsEmpty() || offset.x() < 0 || offset.y() < 0)
        return;
    const qint64 needW = qint64(rect.Width()) + offset.x(), needH = qint64(rect.Height()) + offset.y();
    if (target && (target->width() < needW || target->height() < needH))
        return;
    if (!target && needW * needH * 3 > MaxDecodedImageBytes)
        return;
    // The filters step through 3 bytes a pixel, so both images must be RGB888. This also converts
    // the caller's source when the result goes to a separate target.
    ensure24(source);
    QImage work;
    QImage& dst = target ? *target : work;
    if (target) {
        ensure24(*target);
    } else {
        work = QImage(int(needW), int(needH), QImage::Format_RGB888);
        // Without a target the result includes the margin above and to the left that offset
        // leaves, and it comes out black.
        work.fill(Qt::black);
    }
    const TScale s(source.width(), source.height(), width, height);
    // At equal size the rows are copied unchanged, whatever the mode.
    if (width == source.width() && height == source.height()) {
        for (int y = rect.top; y < rect.bottom; ++y)
            std::memcpy(dst.scanLine(offset.y() + y - rect.top) + offset.x() * 3,
                        source.constScanLine(y) + rect.left * 3, size_t(rect.Width()) * 3);
    } else if (mode == 0) {
        stretchLinear(source, dst, s, rect, offset);
    } else if (mode == 2 && width < source.width() && height < source.height()) {
        stretchAreaAverage(source, dst, s, rect, offset);
    } else if (mode == 1 || mode == 2) {
        stretchBicubic(source, dst, s, rect, offset);
    }
    // The filters read source while they write work, so the replacement has to wait until they are
    // done.
    if (!target)
        source = work;
}
