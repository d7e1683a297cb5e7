// Frame base: coordinates, handle zones, the base record and the shared text routines.
#include "layoutobjects/DrawRect.h"

#include "core/AppSub.h"
#include "platform/Printers.h"

// Keeps the position of a layout frame in design, screen and printer coordinates and answers hit
// tests on it. The design rectangle, in units of 1/96 inch, is the one that is saved; the screen
// rectangle is derived from it by the zoom, and CalcPrintRect works out the printer rectangle on
// request. SetScreenRect goes the other way, from screen to design. The two variables here are
// shared by the whole program: ReadFields consults LoadedFileVersion, so it must match the file
// before frames are read.
int LoadedFileVersion = CurrentFileVersion;
int PaperLongSide = PostcardLongSide;

namespace {

// A value beyond 32 bits stops at the nearest limit instead of wrapping round to the opposite
// sign.
qint32 saturated(qint64 value)
{
    return qint32(std::clamp<qint64>(value, INT32_MIN, INT32_MAX));
}

} // namespace

Qt::CursorShape CursorShapeFor(qint16 cursor)
{
    switch (cursor) {
    case CursorSizeNESW:
        return Qt::SizeBDiagCursor;
    case CursorSizeNS:
        return Qt::SizeVerCursor;
    case CursorSizeNWSE:
        return Qt::SizeFDiagCursor;
    case CursorSizeWE:
        return Qt::SizeHorCursor;
    case CursorSizeAll:
        return Qt::SizeAllCursor;
    default:
        return Qt::ArrowCursor;
    }
}

// The zoom is not copied. SetDesignRect works out the screen rectangle again at this frame's own
// zoom, so frames shown at different zooms can be assigned to each other.
void TDrawRect::Assign(const TDrawRect& source)
{
    SetDesignRect(source.m_designRect);
    m_visible = source.m_visible;
}

void TDrawRect::SetZoom(double zoom)
{
    m_zoom = zoom;
    // The design rectangle stays and the screen rectangle follows. Naming the class bypasses any
    // override of SetDesignRect. With zoom 0 the screen rectangle keeps its last value.
    if (zoom != 0)
        TDrawRect::SetDesignRect(m_designRect);
}

void TDrawRect::SetDesignRect(const TRect& rect)
{
    m_designRect = rect;
    // Unzoomed, as the arrangements move frames again and again: every corner rounds to itself.
    if (m_zoom == 1) {
        m_screenRect = rect;
        return;
    }
    // Each edge is rounded by itself, so frames that share an edge still share it on the screen,
    // while a width may vary by a pixel. At zoom 1.5 the edges 1 and 4 become 2 and 6, a width of
    // 4 for an exact 4.5.
    m_screenRect = {RoundHalfAway32(rect.left * m_zoom), RoundHalfAway32(rect.top * m_zoom),
                    RoundHalfAway32(rect.right * m_zoom), RoundHalfAway32(rect.bottom * m_zoom)};
}

// The screen rectangle is kept exactly as given while the design one is rounded, so the two may
// differ slightly. At zoom 1.5 a left edge of 100 becomes 67 in the design, which would give 101
// on the way back.
void TDrawRect::SetScreenRect(const TRect& rect)
{
    m_screenRect = rect;
    if (m_zoom == 0)
        return;
    m_designRect = {RoundHalfAway32(rect.left / m_zoom), RoundHalfAway32(rect.top / m_zoom),
                    RoundHalfAway32(rect.right / m_zoom), RoundHalfAway32(rect.bottom / m_zoom)};
}

// Only the left and top of the rectangle count; its size is ignored. The shift is converted to
// design units and the design size is kept, so repeated moves cannot change the size through
// rounding. At zoom 2 a shift of 10 pixels moves the frame by 5.
void TDrawRect::MoveWithScreenRect(const TRect& rect)
{
    if (m_zoom == 0)
        return;
    const qint64 dx = RoundHalfAway((qint64(rect.left) - m_screenRect.left) / m_zoom);
    const qint64 dy = RoundHalfAway((qint64(rect.top) - m_screenRect.top) / m_zoom);
    const TRect& d = m_designRect;
    TDrawRect::SetDesignRect(SizedRect(saturated(d.left + dx), saturated(d.top + dy), d.Width(), d.Height()));
}

void TDrawRect::SetClipSide(quint8 side)
{
    if (side != m_clipSide)
        m_clipSide = side;
}

void TDrawRect::SetClipPos(qint32 pos)
{
    if (pos != m_clipPos)
        m_clipPos = pos;
}

void TDrawRect::CalcPrintRect(QPoint offset, bool keepPhysicalOffset)
{
    const QPoint dpi = CurrentPrinterDpi();
    const double dx = dpi.x();
    const double dy = dpi.y();
    // The offset is in tenths of a millimetre, 254 to the inch: 100 at 600 dpi gives 236 dots.
    const qint32 px = RoundHalfAway32(offset.x() / 254.0 * dx);
    const qint32 py = RoundHalfAway32(offset.y() / 254.0 * dy);
    const TRect& d = m_designRect;
    const qint32 left = RoundHalfAway32(d.left * dx / 96) + px;
    const qint32 top = RoundHalfAway32(d.top * dy / 96) + py;
    // The size is rounded apart from the position, so frames of equal size print equally large
    // wherever they stand. A width of 48 at 600 dpi is 300 dots.
    m_printerRect = {left, top, left + RoundHalfAway32(d.Width() * dx / 96),
                     top + RoundHalfAway32(d.Height() * dy / 96)};
    if (!keepPhysicalOffset) {
        const QPoint physical = CurrentPrinterOffset();
        m_printerRect = m_printerRect.Moved(-physical.x(), -physical.y());
    }
}

void TDrawRect::LoadFromStream(TFrameReader& stream)
{
    // Read into a copy so that a damaged record leaves this frame untouched.
    std::unique_ptr<TDrawRect> loaded = Clone();
    loaded->ReadFields(stream);
    // Reached only when ReadFields has returned normally.
    CopyAllFrom(*loaded);
}

void TDrawRect::ReadFields(TFrameReader& stream)
{
    TRect rect;
    rect.left = stream.ReadInt32();
    rect.top = stream.ReadInt32();
    rect.right = stream.ReadInt32();
    rect.bottom = stream.ReadInt32();
    // Up to version 200 the record has no visibility byte. Reading one would take the first byte
    // of whatever follows, so the frame simply counts as visible.
    m_visible = LoadedFileVersion > 200 ? stream.ReadByte() : 1;
    SetDesignRect(rect);
}

// The order must stay that of ReadFields. The visibility byte is always written, so the result can
// only be read back as a version above 200.
void TDrawRect::SaveToStream(TFrameWriter& stream) const
{
    stream.WriteInt32(m_designRect.left);
    stream.WriteInt32(m_designRect.top);
    stream.WriteInt32(m_designRect.right);
    stream.WriteInt32(m_designRect.bottom);
    stream.WriteByte(m_visible);
}

bool TDrawRect::ContainsPoint(int x, int y) const
{
    return m_screenRect.Contains(x, y);
}

// The low byte tells the horizontal zone and the high byte the vertical one. Right and bottom lie
// one past the last pixel, so their zones are shifted by one: with edges 0 and 100 the zones are
// -3 to 3, 47 to 53 and 96 to 102. In a small frame zones overlap and the first test wins, left
// before centre before right.
quint16 HandleZoneOf(const TRect& r, int x, int y)
{
    const int c = r.left + (r.right - r.left) / 2;
    const int m = r.top + (r.bottom - r.top) / 2;
    quint8 h = ZoneNone;
    if (x >= r.left - 3 && x <= r.left + 3)
        h = ZoneLeft;
    else if (x >= c - 3 && x <= c + 3)
        h = ZoneCentre;
    else if (x >= r.right - 4 && x <= r.right + 2)
        h = ZoneRight;
    quint8 v = ZoneNone;
    if (y >= r.top - 3 && y <= r.top + 3)
        v = ZoneTop;
    else if (y >= m - 3 && y <= m + 3)
        v = ZoneCentre;
    else if (y >= r.bottom - 4 && y <= r.bottom + 2)
        v = ZoneBottom;
    return quint16(h | (v << 8));
}

qint16 CursorOfZone(quint16 zone, bool inside)
{
    const quint8 h = zone & 0xFF;
    const quint8 v = zone >> 8;
    if (h == ZoneLeft || h == ZoneRight) {
        if (v == ZoneTop)
            return h == ZoneLeft ? CursorSizeNWSE : CursorSizeNESW;
        if (v == ZoneBottom)
            return h == ZoneLeft ? CursorSizeNESW : CursorSizeNWSE;
        if (v == ZoneCentre)
            return CursorSizeWE;
    } else if (h == ZoneCentre && (v == ZoneTop || v == ZoneBottom)) {
        return CursorSizeNS;
    }
    // Reached between the handles and in the very middle, where both zones are ZoneCentre; inside
    // the frame that means moving it.
    return inside ? CursorSizeAll : CursorDefault;
}

quint16 TDrawRect::GetHandleZone(int x, int y) const
{
    return HandleZoneOf(m_screenRect, x, y);
}

qint16 TDrawRect::GetCursorAt(int x, int y) const
{
    return CursorOfZone(GetHandleZone(x, y), ContainsPoint(x, y));
}

// Splits the text at its first space and joins both parts with exactly one ordinary space,
// swallowing further spaces of either width at that place. Later runs of spaces are not collapsed.
// A text without a space gets one in front, so "AB" becomes " AB".
QString NormalizeNameSpacing(const QString& text)
{
    if (text.isEmpty())
        return text;
    QString t = text;
    const qsizetype wide = t.indexOf(QChar(0x3000));
    if (wide >= 0)
        t[wide] = u' ';
    const qsizetype space = t.indexOf(u' ');
    const qsizetype p = qMax<qsizetype>(0, space);
    qsizetype rest = space < 0 ? 0 : space + 1;
    while (rest < t.size() && (t[rest] == u' ' || t[rest] == QChar(0x3000)))
        ++rest;
    return t.left(p) + u' ' + t.mid(rest);
}

// Leaves in text what fits the width and returns the remainder. If not even one character fits,
// text ends up empty and everything is returned, so a loop over the remainder needs its own way to
// stop.
QString FitTextToWidth(const TCanvas& canvas, QString& text, int width)
{
    if (text.isEmpty())
        return {};
    const int fit = canvas.CharactersThatFit(text, width);
    QString rest = text.mid(fit);
    text.truncate(fit);
    return rest;
}

int GetTextWidthW(const TCanvas& canvas, const QString& text)
{
    return canvas.TextWidth(text);
}

// The sums are formed in 64 bits and clamped, so near the 32-bit limit the rectangle comes out
// smaller than asked instead of turning inside out.
TRect SizedRect(qint32 left, qint32 top, qint32 width, qint32 height)
{
    return {left, top, saturated(qint64(left) + width), saturated(qint64(top) + height)};
}

// A size larger than the surroundings sticks out evenly on both sides: a width of 120 around 0 to
// 100 starts at -10 and ends at 110.
TRect CentredRect(const TRect& around, qint32 width, qint32 height)
{
    return SizedRect(saturated(around.left + (qint64(around.Width()) - width) / 2),
                     saturated(around.top + (qint64(around.Height()) - height) / 2), width, height);
}
