// Page background: rendering for the screen, preparing and printing through a clip, the stream record.
#include "layoutobjects/BackImage.h"

#include "core/AppSub.h"
#include "platform/Printers.h"

#include <QPainter>

#include <cmath>

namespace {

// The backgrounds this large are not rendered (a damaged paper size).
constexpr qint64 MaxRenderPixels = qint64(1) << 28;

// The largest size of the picture's proportions that fits w by h, enlarging small pictures as
// well. A 200 x 100 picture in 100 x 100 has the ratios 1 and 0.5; the smaller gives 100 x 50. A
// null picture gives 0 x 0 without a division by zero.
QSize fitted(const QImage& picture, int w, int h)
{
    const double ratio = qMin(double(h) / qMax(1, picture.height()), double(w) / qMax(1, picture.width()));
    return QSize(RoundHalfAway32(picture.width() * ratio), RoundHalfAway32(picture.height() * ratio));
}

// The printable page of the current printer in its pixels.
QSize printablePage(int pw, int ph)
{
    const TPrinter* printer = TPrinterList::Instance().Current();
    // Without a printer the whole paper counts as printable.
    if (!printer)
        return QSize(pw, ph);
    const QSize sheet = printer->PhysicalSize();
    const QPoint offset = printer->PhysicalOffset();
    // Only the left and top offsets are known, so the opposite margins are taken as equally wide:
    // a sheet of 4960 with an offset of 100 leaves 4760.
    return QSize(sheet.width() - 2 * offset.x(), sheet.height() - 2 * offset.y());
}

} // namespace

void TBackImage::Clear()
{
    // Paper size, zoom, colours and the upside-down flag survive; only the picture, its render and
    // the mode go.
    m_picture = {};
    m_render = QImage();
    m_mode = BackNone;
    stale();
}

void TBackImage::Assign(const TBackImage& other)
{
    m_paper = other.m_paper;
    m_zoom = other.m_zoom;
    m_visible = other.m_visible;
    // The mode has to be copied before the branches below, which depend on it. They copy just the
    // fields this mode uses, so the colours or the dpi of the other modes keep this object's own
    // values.
    m_mode = other.m_mode;
    if (hasPictureMode()) {
        m_picture.SetExtension(other.m_picture.extension);
        m_picture.bitmap = other.m_picture.bitmap;
        if (other.m_picture.IsJpegExtension())
            m_picture.jpeg = other.m_picture.jpeg;
        m_picture.transform = other.m_picture.transform;
        m_dpi = other.m_dpi;
    } else {
        m_picture = {};
        m_color = other.m_color;
        if (m_mode == BackGradient) {
            m_color2 = other.m_color2;
            m_angle = other.m_angle;
        }
    }
    m_upsideDown = other.m_upsideDown;
    stale();
}

void TBackImage::SetPaperSize(QSize paper)
{
    m_paper = paper;
    stale();
}

void TBackImage::SetVisibleRect(const TRect& rect)
{
    m_visible = rect;
    stale();
}

void TBackImage::SetZoom(double zoom)
{
    if (zoom == m_zoom)
        return;
    m_zoom = zoom;
    stale();
}

void TBackImage::SetMode(quint8 mode)
{
    // BackGradient is the highest mode; anything above it is ignored, while readFields throws for
    // it.
    if (mode == m_mode || mode > BackGradient)
        return;
    m_mode = mode;
    stale();
}

void TBackImage::SetDpi(qint32 dpi)
{
    if (dpi == m_dpi)
        return;
    m_dpi = dpi;
    stale();
}

void TBackImage::SetColor(quint32 color)
{
    if (color == m_color)
        return;
    m_color = color;
    stale();
}

void TBackImage::SetColor2(quint32 color)
{
    if (color == m_color2)
        return;
    m_color2 = color;
    stale();
}

void TBackImage::SetGradientAngle(qint32 angle)
{
    if (angle == m_angle)
        return;
    m_angle = angle;
    stale();
}

void TBackImage::SetExtension(const QString& text)
{
    m_picture.SetExtension(text);
    stale();
}

void TBackImage::SetGraphic(const TGraphic* graphic)
{
    m_picture.SetGraphic(graphic);
    // An upside-down page holds its bitmap already turned, so a new picture is turned on arrival.
    // If turning fails, the picture is kept as it came.
    if (m_upsideDown && !m_picture.bitmap.isNull()) {
        const QImage turned = RotateBitmap(m_picture.bitmap, 2);
        if (!turned.isNull())
            m_picture.bitmap = turned;
    }
    // A new picture resets the dpi and the transform, so SetDpi has to follow SetGraphic to have
    // an effect. A picture mode already chosen stays; any other mode becomes BackFitted.
    m_dpi = 72;
    if (!hasPictureMode())
        m_mode = BackFitted;
    m_picture.transform = {};
    m_render = QImage();
    stale();
}

void TBackImage::Flip(quint8 horizontal)
{
    if (m_picture.Flip(horizontal))
        stale();
}

void TBackImage::Rotate(int kind)
{
    if (m_picture.Rotate(kind))
        stale();
}

void TBackImage::render()
{
    // Set before the early returns below, so a background that cannot be rendered is not tried
    // again at every Draw. A null m_render then means there is nothing to paint.
    m_current = true;
    m_render = QImage();
    // Paper sizes are in tenths of a millimetre, 254 to the inch, at 96 pixels per inch. They are
    // rounded to whole pixels first and again after the zoom: 1000 gives 378, and at zoom 0.5 that
    // is 189.
    const int pw = qMax(0, RoundHalfAway32(RoundHalfAway32(m_paper.width() / 254.0 * 96) * m_zoom));
    const int ph = qMax(0, RoundHalfAway32(RoundHalfAway32(m_paper.height() / 254.0 * 96) * m_zoom));
    // Left and top are rounded up, right and bottom down, so the render does not reach outside the
    // visible part: at zoom 1.5 the span 5 to 25 becomes 8 to 37.
    TRect part{RoundHalfAway32(std::ceil(m_visible.left * m_zoom)),
               RoundHalfAway32(std::ceil(m_visible.top * m_zoom)),
               RoundHalfAway32(std::trunc(m_visible.right * m_zoom)),
               RoundHalfAway32(std::trunc(m_visible.bottom * m_zoom))};
    if (part.IsEmpty())
        part = {};
    part.left = qMax(0, part.left);
    part.top = qMax(0, part.top);
    // Limits the width to that of the paper, counted from the left edge of the part. The sum is
    // made in 64 bits so that a far-off edge cannot overflow.
    part.right = qMin<qint64>(part.right, qint64(part.left) + pw);
    part.bottom = qMin<qint64>(part.bottom, qint64(part.top) + ph);
    // Draw adds this origin to its position, since the bitmap covers just the visible part and not
    // the whole paper.
    m_origin = QPoint(part.left, part.top);
    const int w = part.Width(), h = part.Height();
    if (w <= 0 || h <= 0 || qint64(w) * h > MaxRenderPixels)
        return;
    const QImage& picture = m_picture.bitmap;
    if (m_mode == BackNone || (hasPictureMode() && picture.isNull()))
        return;
    // Plain white is left unrendered; Draw then paints nothing and what lies below shows through.
    if (m_mode == BackColor && m_color == 0xFFFFFF)
        return;
    if (m_mode == BackGradient && m_color == 0xFFFFFF && m_color2 == 0xFFFFFF)
        return;
    QImage bitmap(w, h, QImage::Format_RGB888);
    // QImage is null when its memory cannot be had; the background is then left out.
    if (bitmap.isNull())
        return;
    bitmap.fill(Qt::white);
    switch (m_mode) {
    case BackFitted: {
        const QSize size = fitted(picture, w, h);
        QPainter painter(&bitmap);
        // Centres the picture: 100 x 50 in 100 x 100 starts at y = 25, with the white fill above
        // and below it.
        StretchDrawDIB(painter, picture,
                       QRect((w - size.width()) / 2, (h - size.height()) / 2, size.width(), size.height()));
        break;
    }
    case BackCentred:
        CenterBitmap(picture, m_dpi, bitmap, m_zoom);
        break;
    case BackTiled:
        TileBitmap(picture, m_dpi, bitmap, m_upsideDown ? 1 : 0, m_zoom);
        break;
    case BackColor:
        bitmap.fill(ColorRefToQColor(m_color));
        break;
    // BackGradient is what remains here, as BackNone returned above.
    default:
        GradientFillBitmap(bitmap, m_angle, m_color, m_color2);
        break;
    }
    m_render = bitmap;
}

void TBackImage::UpdateImage(bool force)
{
    if (force || !m_current)
        render();
}

void TBackImage::Draw(QPainter& painter, int x, int y)
{
    if (m_mode == BackNone)
        return;
    // Setters leave rendering to this point, so several changes in a row cost one render.
    UpdateImage(false);
    if (!m_render.isNull())
        painter.drawImage(QPoint(x + m_origin.x(), y + m_origin.y()), m_render);
}

void TBackImage::PreparePrint(QPoint offset)
{
    // Works out in printer pixels what Print draws: the clip rect, the picture size, the tile
    // counts and the gradient. It has to run before Print, and again when the printer, the paper
    // or the background changes.
    FreePrintCache();
    const QPoint dpi = CurrentPrinterDpi();
    const int pw = RoundHalfAway32(m_paper.width() / 254.0 * dpi.x());
    const int ph = RoundHalfAway32(m_paper.height() / 254.0 * dpi.y());
    const QPoint physical = CurrentPrinterOffset();
    const QSize page = printablePage(pw, ph);
    // The rect starts at 0, so the paper loses the printer's offset from its extent and is then
    // capped at the printable page: 1000 tenths at 600 dpi are 2362 pixels, and with an offset of
    // 100 there remain 2262.
    m_printRect = {0, 0, qMin(pw - physical.x(), page.width()), qMin(ph - physical.y(), page.height())};
    m_printPictureSize = {};
    m_tiles = {};
    if (m_printRect.IsEmpty()) {
        m_printRect = {};
        return;
    }
    // Moved after the size is settled, so the offset shifts the background without making it
    // smaller.
    m_printRect = m_printRect.Moved(RoundHalfAway32(offset.x() / 254.0 * dpi.x()),
                                    RoundHalfAway32(offset.y() / 254.0 * dpi.y()));
    const QImage& picture = m_picture.bitmap;
    const int w = m_printRect.Width(), h = m_printRect.Height();
    if (hasPictureMode() && !picture.isNull()) {
        if (m_mode == BackFitted) {
            m_printPictureSize = fitted(picture, w, h);
        } else {
            // SetDpi takes any value, so zero or less falls back to 72 before the division.
            const int dpiPicture = m_dpi > 0 ? m_dpi : 72;
            // Scales by printed size: 144 pixels at 72 dpi are two inches, or 1200 pixels at 600
            // dpi. The least of 1 keeps the tile counts below from dividing by zero.
            m_printPictureSize =
                QSize(qMax(1, RoundHalfAway32(double(picture.width()) / dpiPicture * dpi.x())),
                      qMax(1, RoundHalfAway32(double(picture.height()) / dpiPicture * dpi.y())));
            // Rounded up so that a partly visible tile still covers the edge: 2262 / 1200 gives 2
            // columns, and the clip in Print cuts the second.
            if (m_mode == BackTiled)
                m_tiles = QSize(int(std::ceil(double(w) / m_printPictureSize.width())),
                                int(std::ceil(double(h) / m_printPictureSize.height())));
        }
    }
    if (m_mode == BackGradient && !(m_color == 0xFFFFFF && m_color2 == 0xFFFFFF)) {
        // The gradient is computed at 96 dpi and stretched when printed, which keeps the image
        // small: 2262 pixels at 600 dpi need just 362.
        const int gw = RoundHalfAway32(96.0 / dpi.x() * w), gh = RoundHalfAway32(96.0 / dpi.y() * h);
        if (gw > 0 && gh > 0 && qint64(gw) * gh <= MaxRenderPixels) {
            m_printGradient = QImage(gw, gh, QImage::Format_RGB888);
            if (!m_printGradient.isNull())
                GradientFillBitmap(m_printGradient, m_angle, m_color, m_color2);
        }
    }
}

void TBackImage::Print(QPainter& painter, int x, int y)
{
    if (m_mode == BackNone || m_printRect.IsEmpty())
        return;
    const TRect r = m_printRect.Moved(x, y);
    painter.save();
    // A clip the caller has already set is narrowed, not replaced; without one, this rect becomes
    // the clip. The restore at the end brings the caller's state back.
    painter.setClipRect(r.ToQRect(), painter.hasClipping() ? Qt::IntersectClip : Qt::ReplaceClip);
    const QImage& picture = m_picture.bitmap;
    const QSize size = m_printPictureSize;
    switch (m_mode) {
    case BackFitted:
    // The two modes differ only in the size PreparePrint worked out. A centred picture larger than
    // the rect gets a negative margin and is cut evenly on both sides.
    case BackCentred:
        if (!picture.isNull())
            StretchDrawDIB(painter, picture,
                           QRect(r.left + (r.Width() - size.width()) / 2,
                                 r.top + (r.Height() - size.height()) / 2, size.width(), size.height()));
        break;
    case BackTiled:
        if (picture.isNull())
            break;
        for (int row = 0; row < m_tiles.height(); ++row)
            for (int column = 0; column < m_tiles.width(); ++column) {
                // An upside-down page is tiled from the bottom right corner, so the cut tiles fall
                // at the left and top. With the right edge at 2262 and tiles of 1200 the columns
                // start at 1062 and -138.
                const QPoint at =
                    m_upsideDown
                        ? QPoint(r.right - (column + 1) * size.width(), r.bottom - (row + 1) * size.height())
                        : QPoint(r.left + column * size.width(), r.top + row * size.height());
                StretchDrawDIB(painter, picture, QRect(at, size));
            }
        break;
    case BackColor:
        if (m_color != 0xFFFFFF)
            painter.fillRect(r.ToQRect(), ColorRefToQColor(m_color));
        break;
    default:
        // Null when the colours were both white, the size was out of bounds or the memory was
        // short; nothing is painted then.
        if (!m_printGradient.isNull())
            StretchDrawDIB(painter, m_printGradient, r.ToQRect());
        break;
    }
    painter.restore();
}

void TBackImage::FreePrintCache()
{
    m_printGradient = QImage();
}

void TBackImage::LoadFromStream(TFrameReader& stream)
{
    // Reads into a copy, so an exception in the middle of a record leaves this object as it was.
    // The copy also carries over what the record does not hold, such as paper size and zoom.
    TBackImage loaded(*this);
    loaded.readFields(stream);
    *this = loaded;
}

void TBackImage::readFields(TFrameReader& stream)
{
    const quint8 mode = stream.ReadByte();
    if (mode > BackGradient)
        throw EFrameStreamError("background mode out of range");
    m_mode = mode;
    if (hasPictureMode()) {
        m_picture.Read(stream);
        m_dpi = stream.ReadInt32();
        if (m_dpi <= 0)
            m_dpi = 72;
        // Tested after the dpi is read, so that the stream stands at the right place for the flag
        // that follows.
        if (m_picture.extension.isEmpty()) {
            m_picture = {};
            m_mode = BackNone;
        }
    } else {
        m_picture = {};
        if (mode == BackColor) {
            m_color = stream.ReadUInt32();
        } else if (mode == BackGradient) {
            m_color = stream.ReadUInt32();
            m_color2 = stream.ReadUInt32();
            m_angle = stream.ReadInt32();
        }
    }
    // Files up to version 300 have no such byte; reading one there would shift everything after
    // it. LoadedFileVersion must therefore be set before loading.
    m_upsideDown = LoadedFileVersion > 300 ? stream.ReadByte() != 0 : false;
    // Records hold the picture unturned, so it is turned here, after the flag that follows it in
    // the stream is known.
    if (m_upsideDown && !m_picture.bitmap.isNull()) {
        const QImage turned = RotateBitmap(m_picture.bitmap, 2);
        if (!turned.isNull())
            m_picture.bitmap = turned;
    }
    m_render = QImage();
    stale();
}

void TBackImage::SaveToStream(TFrameWriter& stream) const
{
    // The order and widths of the fields must match readFields, which has no markers to find its
    // way by.
    stream.WriteByte(m_mode);
    if (hasPictureMode()) {
        // The picture is stored unturned: a JPEG as it came, a BMP of an upside-down page turned back.
        TStoredPicture stored = m_picture;
        // Turns the local copy, so saving leaves the picture in use as it is.
        if (m_upsideDown && !stored.IsJpegExtension() && !stored.bitmap.isNull())
            stored.bitmap = RotateBitmap(stored.bitmap, 2);
        stored.Write(stream, m_dpi);
        stream.WriteInt32(m_dpi);
    } else if (m_mode == BackColor) {
        stream.WriteUInt32(m_color);
    } else if (m_mode == BackGradient) {
        stream.WriteUInt32(m_color);
        stream.WriteUInt32(m_color2);
        stream.WriteInt32(m_angle);
    }
    // Written whatever the mode, as readFields expects it after each kind of record.
    stream.WriteByte(m_upsideDown ? 1 : 0);
}
