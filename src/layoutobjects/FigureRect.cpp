// Figure frame: rendering the figure, the gradient fill clipped to the shape, setters and the stream record.
#include "layoutobjects/FigureRect.h"

#include "core/AppSub.h"
#include "layoutobjects/ImageUtils.h"
#include "layoutobjects/PathUtils.h"
#include "platform/Printers.h"

#include <QPainter>

namespace {

// Draws a figure from cached parts: a picture of outline and plain fill recorded in printer
// pixels, and a gradient bitmap with a clip path that is painted beneath it. Setters only mark
// parts as stale; UpdateImage, which Draw and Print call first, rebuilds the marked ones. The
// screen gradient follows the screen rect, while the printer's own gradient and clip path are made
// in CalcPrintRect, which therefore has to run before Print for a gradient to appear on paper. The
// stream methods read and write the fields in one fixed order and leave the caches out.
constexpr double CornerRatios[3] = {0.2, 1.0 / 3, 0.5};
// Gradient bitmaps above this many pixels are not made (a damaged or absurd rectangle).
constexpr qint64 MaxGradientPixels = qint64(1) << 26;

QImage gradientBitmap(int w, int h, int angle, quint32 color1, quint32 color2)
{
    // The product is taken in 64 bits so that large sides can't overflow before the limit is
    // tested. The null image returned here makes Draw and Print leave the gradient out.
    if (w <= 0 || h <= 0 || qint64(w) * h > MaxGradientPixels)
        return {};
    QImage bitmap(w, h, QImage::Format_RGB888);
    if (!bitmap.isNull())
        GradientFillBitmap(bitmap, angle, color1, color2);
    return bitmap;
}

QPainterPath diamond(const TRect& r)
{
    const int w = r.Width(), h = r.Height();
    QPainterPath path;
    path.addPolygon(QPolygon({QPoint(r.left + w / 2, r.top), QPoint(r.right, r.top + h / 2),
                              QPoint(r.left + w / 2, r.bottom), QPoint(r.left, r.top + h / 2)}));
    path.closeSubpath();
    return path;
}

} // namespace

// m_picture starts as an empty list and is only ever replaced by another list here, so Draw and
// Print use it without a null test.
TFigureRect::TFigureRect() : m_picture(std::make_shared<TDisplayList>()) {}

// Stores the value and answers true only if it differs, so that a setter given the present value
// leaves the caches alone.
template <class T> bool TFigureRect::change(T& field, T value)
{
    if (field == value)
        return false;
    field = value;
    return true;
}

// Sets flags and renders nothing; a false argument leaves its flag as it was, so earlier marks
// survive. The printer's gradient and clip path have no flag: after a change of colour or shape
// they stay old until CalcPrintRect runs again.
void TFigureRect::markStale(bool picture, bool gradient, bool region)
{
    if (picture)
        m_pictureCurrent = false;
    if (gradient)
        m_gradientCurrent = false;
    if (region)
        m_regionCurrent = false;
}

void TFigureRect::Assign(const TDrawRect& source)
{
    TDrawRect::Assign(source);
    // A source of another class hands over only what the base class takes.
    const auto* other = dynamic_cast<const TFigureRect*>(&source);
    if (!other)
        return;
    m_fill = other->m_fill;
    m_gradient = other->m_gradient;
    m_outline = other->m_outline;
    m_lineWidth = other->m_lineWidth;
    m_angle = other->m_angle;
    m_lineColor = other->m_lineColor;
    m_fillColor2 = other->m_fillColor2;
    m_fillColor = other->m_fillColor;
    m_kind = other->m_kind;
    m_directions = other->m_directions;
    m_lineType = other->m_lineType;
    m_corners[0] = other->m_corners[0];
    m_corners[1] = other->m_corners[1];
    m_sector = other->m_sector;
    markStale(true, true, true);
}

void TFigureRect::SetZoom(double zoom)
{
    TDrawRect::SetZoom(zoom);
    // The picture is recorded from the design rect in printer pixels, so the zoom alone doesn't
    // outdate it; the gradient bitmap and its clip path are in screen pixels.
    markStale(false, GradientFill(), GradientFill());
}

void TFigureRect::SetDesignRect(const TRect& rect)
{
    TDrawRect::SetDesignRect(rect);
    markStale(true, GradientFill(), GradientFill());
}

void TFigureRect::SetScreenRect(const TRect& rect)
{
    TDrawRect::SetScreenRect(rect);
    markStale(true, GradientFill(), GradientFill());
}

void TFigureRect::SetClipSide(quint8 side)
{
    // The comparison has to come before the base setter, after which the old side is gone.
    if (side != ClipSide())
        markStale(true, false, false);
    TDrawRect::SetClipSide(side);
}

void TFigureRect::SetClipPos(qint32 pos)
{
    if (pos != ClipPos())
        markStale(true, false, false);
    TDrawRect::SetClipPos(pos);
}

void TFigureRect::SetFigureKind(quint8 kind)
{
    // The range test stands first because change already stores the value; a kind out of range
    // never reaches the field.
    if (kind > FigureDiamond || !change(m_kind, kind))
        return;
    // Lines are drawn by the outline pen alone, so the outline is forced on here, and
    // SetFrameVisible refuses to change it while the kind stays.
    if (kind == FigureLines)
        m_outline = true;
    markStale(true, false, true);
}

void TFigureRect::SetLineDirections(quint8 directions)
{
    if (change(m_directions, directions))
        markStale(true, false, false);
}

void TFigureRect::SetCornerSize(int index, quint8 size)
{
    if (index < 0 || index > 1 || size > 2 || !change(m_corners[size_t(index)], size))
        return;
    markStale(true, false, GradientFill());
}

void TFigureRect::SetSectorDirection(quint8 direction)
{
    if (direction > 3 || !change(m_sector, direction))
        return;
    markStale(true, false, GradientFill());
}

void TFigureRect::SetFrameVisible(bool visible)
{
    if (m_kind == FigureLines)
        return;
    if (change(m_outline, visible))
        markStale(true, false, false);
}

void TFigureRect::SetFillVisible(bool visible)
{
    // Switching the fill matters to the bitmap and clip path only if a gradient is chosen;
    // SetGradient mirrors this with m_fill.
    if (change(m_fill, visible))
        markStale(true, m_gradient, m_gradient);
}

void TFigureRect::SetGradient(bool gradient)
{
    if (change(m_gradient, gradient))
        markStale(true, m_fill, m_fill);
}

void TFigureRect::SetLineType(quint8 type)
{
    if (type < 5 && change(m_lineType, type))
        markStale(true, false, false);
}

void TFigureRect::SetLineWidth(qint32 width)
{
    // The width is stored unchecked; RenderFigure bounds it to 0..100000 when it makes the pen.
    if (change(m_lineWidth, width))
        markStale(true, false, false);
}

void TFigureRect::SetLineColor(quint32 color)
{
    if (change(m_lineColor, color))
        markStale(true, false, false);
}

void TFigureRect::SetFillColor(quint32 color)
{
    // Colours and angle change the bitmap but not the shape, so the clip path stays valid.
    if (change(m_fillColor, color))
        markStale(true, GradientFill(), false);
}

void TFigureRect::SetFillColor2(quint32 color)
{
    if (change(m_fillColor2, color))
        markStale(true, GradientFill(), false);
}

void TFigureRect::SetGradientAngle(qint32 angle)
{
    if (change(m_angle, angle))
        markStale(true, GradientFill(), false);
}

// The corner's full extent, as a share of the shorter side: for 100 by 60, sizes 0, 1 and 2 give
// 12, 20 and 30. The mask and qMin keep both array indexes in range whatever is passed or stored.
int TFigureRect::CornerSize(int index, int width, int height) const
{
    const quint8 size = qMin<quint8>(m_corners[size_t(index & 1)], 2);
    return RoundHalfAway32(qMin(width, height) * CornerRatios[size]);
}

// The area the gradient is clipped to, in the coordinates of r. Rectangles and lines give an empty
// path, which Draw and Print take as no clipping, so the bitmap fills the whole frame.
QPainterPath TFigureRect::ShapeRegion(const TRect& r) const
{
    QPainterPath path;
    const int w = r.Width(), h = r.Height();
    switch (m_kind) {
    case FigureRoundRect:
        // Qt wants radii here, hence the halves of the extents that outlinePath passes whole.
        path.addRoundedRect(r.ToQRect(), CornerSize(0, w, h) / 2.0, CornerSize(1, w, h) / 2.0);
        break;
    case FigureEllipse:
        path.addEllipse(r.ToQRect());
        break;
    case FigureSector: {
        // The ellipse is twice the frame's size and centred on one of its corners: bit 0 moves the
        // centre from the right side to the left, bit 1 from the bottom to the top. For sector 0
        // and a frame of 100 by 60 at the origin it spans 200 by 120 around (100, 60). The bitmap
        // covers only the frame, so just one quarter shows.
        const int sx = (m_sector & 1) ? -w : 0, sy = (m_sector & 2) ? -h : 0;
        path.addEllipse(QRect(r.left + sx, r.top + sy, 2 * w, 2 * h));
        break;
    }
    case FigureDiamond:
        path = diamond(r);
        break;
    default:
        break;
    }
    return path;
}

// The outline from (0, 0) in printer pixels; Draw and Print place it by moving the finished
// picture.
QPainterPath TFigureRect::outlinePath(int w, int h) const
{
    QPainterPath path;
    switch (m_kind) {
    case FigureLines:
        if (m_directions & LineHorizontal) {
            path.moveTo(0, h / 2);
            path.lineTo(w, h / 2);
        }
        if (m_directions & LineVertical) {
            path.moveTo(w / 2, 0);
            path.lineTo(w / 2, h);
        }
        if (m_directions & LineFalling) {
            path.moveTo(0, 0);
            path.lineTo(w, h);
        }
        if (m_directions & LineRising) {
            path.moveTo(w, 0);
            path.lineTo(0, h);
        }
        break;
    case FigureRectangle:
        RectanglePath(path, 0, 0, w, h);
        break;
    case FigureRoundRect:
        RoundRectPath(path, 0, 0, w, h, CornerSize(0, w, h), CornerSize(1, w, h));
        break;
    case FigureEllipse:
        EllipsePath(path, 0, 0, w, h);
        break;
    case FigureSector:
        // The boxes are the doubled ellipses of ShapeRegion, here relative to the frame's corner;
        // the two must agree or the outline would part from the gradient.
        switch (m_sector) {
        case 0:
            PiePath(path, 0, 0, 2 * w, 2 * h, w - 1, 0, 0, h - 1);
            break;
        case 1:
            PiePath(path, -w, 0, w, 2 * h, w, h - 1, 0, 0);
            break;
        case 2:
            PiePath(path, 0, -h, 2 * w, h, 0, 0, w - 1, h);
            break;
        default:
            PiePath(path, -w, -h, w, h, 0, h, w, 0);
            break;
        }
        break;
    default:
        path = diamond({0, 0, w, h});
        break;
    }
    return path;
}

void TFigureRect::RenderFigure()
{
    // A new list replaces the old one instead of being drawn over it, so any other holder of the
    // shared pointer keeps its picture unchanged.
    auto picture = std::make_shared<TDisplayList>();
    m_picture = picture;
    // Set before the empty test, so that an empty frame keeps its empty list and isn't rendered
    // again at every paint.
    m_pictureCurrent = true;
    const TRect d = GetDesignRect();
    if (d.IsEmpty())
        return;
    const QPoint dpi = CurrentPrinterDpi();
    // Design units are 1/96 inch: a width of 96 at 600 dpi becomes 600 pixels.
    const int w = RoundHalfAway32(d.Width() * dpi.x() / 96.0);
    const int h = RoundHalfAway32(d.Height() * dpi.y() / 96.0);
    const int side = qMax(w, h);
    // The canvas is a square of the larger side, matching the square target in Draw, so the figure
    // keeps its proportions.
    picture->Reset(QSize(side, side), dpi.x(), dpi.y());
    QPainter painter(picture.get());
    switch (ClipSide()) {
    case ClipLeftOf:
        // The clip starts one side before the origin and ends at the clip position: position 150
        // with left 100 at 600 dpi gives 312.5, rounded to 313. The margin on the unclipped sides
        // leaves room for the part of the pen that lies outside the frame. The 64-bit difference
        // can't overflow for extreme positions.
        painter.setClipRect(QRect(
            -side, -side, side + RoundHalfAway32((qint64(ClipPos()) - d.left) * dpi.x() / 96.0), 3 * side));
        break;
    case ClipAbove:
        painter.setClipRect(QRect(-side, -side, 3 * side,
                                  side + RoundHalfAway32((qint64(ClipPos()) - d.top) * dpi.y() / 96.0)));
        break;
    case ClipRightOf: {
        const int x = RoundHalfAway32((qint64(ClipPos()) - d.left) * dpi.x() / 96.0);
        painter.setClipRect(QRect(x, -side, 2 * side - x, 3 * side));
        break;
    }
    case ClipBelow: {
        const int y = RoundHalfAway32((qint64(ClipPos()) - d.top) * dpi.y() / 96.0);
        painter.setClipRect(QRect(-side, y, 3 * side, 2 * side - y));
        break;
    }
    default:
        break;
    }
    const bool singleFill = m_fill && !m_gradient;
    const QBrush brush = singleFill ? QBrush(ColorRefToQColor(m_fillColor)) : QBrush(Qt::NoBrush);
    const int penWidth = RoundHalfAway32(qBound(0, m_lineWidth, 100000) * dpi.y() / 96.0);
    const QColor lineColor = ColorRefToQColor(m_lineColor);
    const QPainterPath shape = outlinePath(w, h);
    if (m_lineType == 0) {
        QPen pen(lineColor, penWidth, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
        painter.setPen(m_outline ? pen : QPen(Qt::NoPen));
        if (m_kind == FigureLines) {
            // Separate lines enclose no area, so the fill covers the frame's rectangle and the
            // path itself gets no brush.
            if (singleFill)
                painter.fillRect(QRect(0, 0, w, h), brush);
            painter.setBrush(Qt::NoBrush);
        } else {
            painter.setBrush(brush);
        }
        painter.drawPath(shape);
        return;
    }
    // Dashed types draw the outline by themselves, so the fill is laid down first and the dashes
    // go on top.
    if (singleFill) {
        if (m_kind == FigureLines || m_kind == FigureRectangle)
            painter.fillRect(QRect(0, 0, w, h), brush);
        else
            painter.fillPath(shape, brush);
    }
    if (m_outline) {
        TPath path;
        path.ReadPath(shape);
        path.DrawDashed(painter, lineColor, true, DashPatternOfLineType(m_lineType), penWidth);
    }
}

void TFigureRect::UpdateImage(bool force)
{
    // force concerns the picture only. A new printer resolution sets no flag here, so a picture
    // recorded for the old one needs force to be made anew.
    if (force || !m_pictureCurrent)
        RenderFigure();
    const TRect screen = GetScreenRect();
    if (!m_gradientCurrent) {
        m_screenGradient = GradientFill() ? gradientBitmap(screen.Width(), screen.Height(), m_angle,
                                                           m_fillColor, m_fillColor2)
                                          : QImage();
        // Set even if the bitmap came out null, so an oversized frame isn't tried again at each
        // paint.
        m_gradientCurrent = true;
    }
    if (!m_regionCurrent) {
        m_screenRegion = GradientFill() ? ShapeRegion(screen) : QPainterPath();
        m_regionCurrent = true;
    }
}

void TFigureRect::Draw(QPainter& painter, int dx, int dy)
{
    UpdateImage(false);
    const TRect screen = GetScreenRect().Moved(dx, dy);
    if (GradientFill() && !m_screenGradient.isNull()) {
        painter.save();
        // The bitmap and clip path are cached at the unmoved screen rect and shifted while
        // painting, so scrolling rebuilds nothing. A clip already on the painter is narrowed, not
        // replaced, and restore brings it back.
        if (!m_screenRegion.isEmpty())
            painter.setClipPath(m_screenRegion.translated(dx, dy),
                                painter.hasClipping() ? Qt::IntersectClip : Qt::ReplaceClip);
        painter.drawImage(QPoint(screen.left, screen.top), m_screenGradient);
        painter.restore();
    }
    // The picture comes after the gradient, so that the outline lies over it.
    const int side = qMax(screen.Width(), screen.Height());
    if (!m_picture->IsEmpty())
        m_picture->ReplayInto(painter, QRectF(screen.left, screen.top, side, side));
}

void TFigureRect::CalcPrintRect(QPoint offset, bool keepPhysicalOffset)
{
    // The base call comes first because it sets the printer rect read below.
    TDrawRect::CalcPrintRect(offset, keepPhysicalOffset);
    if (!GradientFill())
        return;
    const QPoint dpi = CurrentPrinterDpi();
    const TRect printer = GetPrinterRect();
    // The bitmap is made coarser than the paper and stretched in Print. Up to 200 dpi it has 96
    // dpi; above, 0.48 of the printer's pixels, so 1000 pixels become 480. The two rules meet at
    // 200, where 96 / 200 is 0.48. The clip path keeps full resolution, so the edges aren't
    // coarsened.
    const bool reduced = dpi.y() > 200;
    const int w =
        reduced ? RoundHalfAway32(printer.Width() * 0.48) : RoundHalfAway32(96.0 / dpi.x() * printer.Width());
    const int h = reduced ? RoundHalfAway32(printer.Height() * 0.48)
                          : RoundHalfAway32(96.0 / dpi.y() * printer.Height());
    m_printGradient = gradientBitmap(w, h, m_angle, m_fillColor, m_fillColor2);
    m_printRegion = ShapeRegion(printer);
}

void TFigureRect::FreePrintCache()
{
    if (!GradientFill())
        return;
    // After this Print leaves the gradient out until CalcPrintRect makes it again.
    m_printGradient = QImage();
    m_printRegion = QPainterPath();
}

void TFigureRect::Print(QPainter& painter, int dx, int dy)
{
    UpdateImage(false);
    const TRect printer = GetPrinterRect().Moved(dx, dy);
    if (GradientFill() && !m_printGradient.isNull()) {
        painter.save();
        if (!m_printRegion.isEmpty())
            painter.setClipPath(m_printRegion.translated(dx, dy),
                                painter.hasClipping() ? Qt::IntersectClip : Qt::ReplaceClip);
        StretchDrawDIB(painter, m_printGradient, printer.ToQRect());
        painter.restore();
    }
    if (m_picture->IsEmpty())
        return;
    painter.save();
    // The picture is already in printer pixels, so it is only moved, not scaled as in Draw.
    painter.translate(printer.left, printer.top);
    m_picture->Replay(painter);
    painter.restore();
}

// Reads in the order SaveToStream writes; a change to one needs the same change in the other. An
// exception may leave this object with some fields already replaced.
void TFigureRect::ReadFields(TFrameReader& stream)
{
    TDrawRect::ReadFields(stream);
    const auto flag = [&stream] {
        const quint8 b = stream.ReadByte();
        if (b > 1)
            throw EFrameStreamError("figure flag out of range");
        return b != 0;
    };
    m_outline = flag();
    m_fill = flag();
    m_gradient = flag();
    const quint8 kind = stream.ReadByte();
    if (kind > FigureDiamond)
        throw EFrameStreamError("figure kind out of range");
    m_kind = kind;
    // Not checked: outlinePath tests single bits and ignores the others.
    m_directions = stream.ReadByte();
    for (quint8& corner : m_corners)
        corner = stream.ReadByte();
    if (m_corners[0] > 2 || m_corners[1] > 2)
        throw EFrameStreamError("figure corner size out of range");
    // Records before version 300 hold no sector byte; reading one would shift every later field,
    // so m_sector keeps its value.
    if (LoadedFileVersion >= 300) {
        m_sector = stream.ReadByte();
        if (m_sector > 3)
            throw EFrameStreamError("figure sector out of range");
    }
    m_lineType = stream.ReadByte();
    if (m_lineType > 4)
        throw EFrameStreamError("figure line type out of range");
    m_lineWidth = stream.ReadInt32();
    m_lineColor = stream.ReadUInt32();
    m_fillColor = stream.ReadUInt32();
    m_fillColor2 = stream.ReadUInt32();
    m_angle = stream.ReadInt32();
    // The caches aren't part of the record and still show the former figure.
    markStale(true, true, true);
}

void TFigureRect::SaveToStream(TFrameWriter& stream) const
{
    TDrawRect::SaveToStream(stream);
    stream.WriteByte(m_outline);
    stream.WriteByte(m_fill);
    stream.WriteByte(m_gradient);
    stream.WriteByte(m_kind);
    stream.WriteByte(m_directions);
    for (const quint8 corner : m_corners)
        stream.WriteByte(corner);
    // Written without a version test, since the version written, 600, is above the 300 that
    // ReadFields asks for.
    stream.WriteByte(m_sector);
    stream.WriteByte(m_lineType);
    stream.WriteInt32(m_lineWidth);
    stream.WriteUInt32(m_lineColor);
    stream.WriteUInt32(m_fillColor);
    stream.WriteUInt32(m_fillColor2);
    stream.WriteInt32(m_angle);
}
