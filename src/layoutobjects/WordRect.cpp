// Free text layout (fit and wrap rounds, fixed sizes, alignment grid) and the decorative frame's drawing,
// geometry and record.
#include "layoutobjects/WordRect.h"

#include "core/AppSub.h"
#include "layoutobjects/NameRect.h"

#include <QPainter>

#include <cmath>

namespace {

const QString One = QStringLiteral("一");

// A negative by grows the rectangle instead, which is how GetOuterRect uses it.
TRect shrunk(const TRect& r, int by)
{
    return {r.left + by, r.top + by, r.right - by, r.bottom - by};
}

// A GDI figure drawn with an inside-frame pen of width pen: the pen lies within rect; corner is the diameter
// of the corner ellipse (0 square).
void drawFigure(QPainter& painter, const TRect& rect, int pen, int corner)
{
    // The pen is centred on the path, so the path moves in by half its width. With rect 0 to 100
    // and pen 4 the path runs from 2 to 98 and the stroke covers exactly 0 to 100.
    const double half = pen / 2.0;
    const QRectF path(rect.left + half, rect.top + half, rect.Width() - pen, rect.Height() - pen);
    if (corner > 0) {
        // The radius belongs to the middle of the pen: corner 20 with pen 4 gives 10 - 2 = 8. A
        // pen thicker than the corner would turn it negative, hence the floor of 0.
        const double radius = qMax(0.0, corner / 2.0 - half);
        painter.drawRoundedRect(path, radius, radius);
    } else {
        painter.drawRect(path);
    }
}

// Gap between lines by line spacing: none, none, a quarter, a third, a half, a whole line.
int lineGap(int textHeight, quint8 spacing)
{
    static const double factors[] = {0, 0, 0.25, 1.0 / 3, 0.5, 1.0};
    // The fraction is dropped: height 20 with spacing 3 gives 6. A spacing above 5 counts as no
    // gap and never reads past the table.
    return int(textHeight * factors[spacing <= 5 ? spacing : 0]);
}

// Upper limit on the fitting rounds in layoutLines; when they run out, no text is laid out.
constexpr int MaxWrapRounds = 4096;

} // namespace

// ---- decorative frame ----

TRectFrame::TRectFrame(const TRectFrame& other)
    : m_frameOn(other.m_frameOn), m_doubleLine(other.m_doubleLine), m_roundCorner(other.m_roundCorner),
      m_widthIndex(other.m_widthIndex), m_lineColor(other.m_lineColor), m_fillOn(other.m_fillOn),
      m_fillColor(other.m_fillColor)
{
}

// Runs no callback, so a caller that needs the change noticed has to compare the settings before
// copying, as Assign does.
TRectFrame& TRectFrame::operator=(const TRectFrame& other)
{
    m_frameOn = other.m_frameOn;
    m_doubleLine = other.m_doubleLine;
    m_roundCorner = other.m_roundCorner;
    m_widthIndex = other.m_widthIndex;
    m_lineColor = other.m_lineColor;
    m_fillOn = other.m_fillOn;
    m_fillColor = other.m_fillColor;
    return *this;
}

void TRectFrame::SetCallbacks(TCallback frameChanged, TCallback fillChanged)
{
    m_frameChanged = std::move(frameChanged);
    m_fillChanged = std::move(fillChanged);
}

void TRectFrame::frameChanged() const
{
    // A frame without an owner has empty callbacks, and calling an empty std::function throws.
    if (m_frameChanged)
        m_frameChanged();
}

void TRectFrame::fillChanged() const
{
    if (m_fillChanged)
        m_fillChanged();
}

// Like the setters below, it reports a real change only, so setting the same value again does not
// make the owner redraw. Border settings report through frameChanged, background settings through
// fillChanged.
void TRectFrame::SetFrameVisible(bool on)
{
    if (on != m_frameOn) {
        m_frameOn = on;
        frameChanged();
    }
}

void TRectFrame::SetDoubleLine(bool on)
{
    if (on != m_doubleLine) {
        m_doubleLine = on;
        frameChanged();
    }
}

void TRectFrame::SetRoundCorner(bool on)
{
    if (on != m_roundCorner) {
        m_roundCorner = on;
        frameChanged();
    }
}

// Takes any index; lineWidth limits it to the table when the width is looked up.
void TRectFrame::SetWidthIndex(quint8 index)
{
    if (index != m_widthIndex) {
        m_widthIndex = index;
        frameChanged();
    }
}

void TRectFrame::SetLineColor(quint32 color)
{
    if (color != m_lineColor) {
        m_lineColor = color;
        frameChanged();
    }
}

void TRectFrame::SetFillVisible(bool on)
{
    if (on != m_fillOn) {
        m_fillOn = on;
        fillChanged();
    }
}

void TRectFrame::SetFillColor(quint32 color)
{
    if (color != m_fillColor) {
        m_fillColor = color;
        fillChanged();
    }
}

void TRectFrame::Assign(const TRectFrame& source)
{
    // Both comparisons must come before the copy, since afterwards the two frames are equal. Each
    // callback then runs at most once, however many settings differ.
    const bool frameDiffers = m_frameOn != source.m_frameOn || m_doubleLine != source.m_doubleLine ||
                              m_roundCorner != source.m_roundCorner || m_widthIndex != source.m_widthIndex ||
                              m_lineColor != source.m_lineColor;
    const bool fillDiffers = m_fillOn != source.m_fillOn || m_fillColor != source.m_fillColor;
    *this = source;
    if (frameDiffers)
        frameChanged();
    if (fillDiffers)
        fillChanged();
}

void TRectFrame::Reset()
{
    *this = TRectFrame();
}

int TRectFrame::lineWidth() const
{
    // A damaged record may hold any index: take the nearest width.
    return FontHeightTable.frameLineWidths[qMin<size_t>(m_widthIndex, 2)];
}

TRect TRectFrame::Draw(QPainter& painter, const TRect& rect, double scale) const
{
    // Without a border the background covers the whole rectangle and the contents lose no room to
    // it.
    if (!m_frameOn) {
        if (m_fillOn)
            painter.fillRect(rect.ToQRect(), ColorRefToQColor(m_fillColor));
        return rect;
    }
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setBrush(m_fillOn ? QBrush(ColorRefToQColor(m_fillColor)) : QBrush(Qt::NoBrush));
    // At least one pixel, so that a thin border does not vanish at a small scale.
    int a = qMax(1, RoundHalfAway32(lineWidth() * scale));
    QPen pen(ColorRefToQColor(m_lineColor));
    pen.setJoinStyle(Qt::MiterJoin);
    pen.setWidth(a);
    painter.setPen(pen);
    TRect r = rect;
    // The corner diameter is a fifth of the shorter side: 200 x 100 gives 20.
    int corner = m_roundCorner ? RoundHalfAway32(qMin(r.Width(), r.Height()) / 5.0) : 0;
    drawFigure(painter, r, a, corner);
    if (m_doubleLine) {
        const int b = qMax(1, a / 2);
        pen.setWidth(b);
        painter.setPen(pen);
        // The second line is half as wide as the first. With a = 4 and b = 2 it starts 6 pixels
        // in, leaving a gap of 2; for width index 0 it starts at 2 * a, leaving a gap as wide as
        // the outer line.
        r = shrunk(r, m_widthIndex != 0 ? a + b : 2 * a);
        // In a small rectangle no room may be left for the second line, and then just the outer
        // one is drawn.
        if (!r.IsEmpty()) {
            if (m_roundCorner)
                corner = RoundHalfAway32(qMin(r.Width(), r.Height()) / (m_widthIndex != 0 ? 6.0 : 5.0));
            drawFigure(painter, r, b, corner);
        }
        // From here r is the rectangle of the inner line, so the remaining inset must use the
        // inner line's width.
        a = b;
    }
    painter.restore();
    // Round corners reach into the contents, so half the distance from the line width to the
    // corner radius is added. Corner 20 with a = 4 gives (10 - 4) / 2 = 3, an inset of 7 in all.
    const int k = m_roundCorner ? RoundHalfAway32(std::abs(corner / 2.0 - a) / 2) : 0;
    return shrunk(r, a + k);
}

// Works out the content rectangle without painting. It does not look at m_frameOn, so the border's
// room is taken off even while the border is hidden.
TRect TRectFrame::GetInnerRect(const TRect& rect, double scale) const
{
    const int a = RoundHalfAway32(lineWidth() * scale);
    int uw = rect.Width();
    int uh = rect.Height();
    int d = a;
    // q is twice the divisor of the corner diameter, so that dividing the shorter side by it gives
    // the corner radius: 10 for a fifth, 12 for a sixth.
    int q = 10;
    if (m_doubleLine) {
        if (m_widthIndex != 0) {
            uw -= 3 * (a / 2);
            uh -= 3 * (a / 2);
            // Outer line, gap and inner line together: with a = 4 that is 4 + 2 + 2 = 8.
            d = 2 * a;
            q = 12;
        } else {
            uw -= 2 * a;
            uh -= 2 * a;
            d = 5 * (a / 2);
        }
    }
    // The floor of 0 keeps a small rectangle with a thick line from getting an inset below the
    // line width itself.
    const int k = m_roundCorner ? qMax(0, RoundHalfAway32((double(qMin(uw, uh)) / q - a) / 2)) : 0;
    return shrunk(rect, d + k);
}

// Grows rect by the border width plus an allowance for round corners, in unscaled widths. A single
// round border of width 4 around a shorter side of 108 adds 4 + (112 / 16 - 2) = 9 on each side.
TRect TRectFrame::GetOuterRect(const TRect& rect) const
{
    const int width = lineWidth();
    int a = width;
    int q = 16;
    if (m_doubleLine) {
        a = m_widthIndex != 0 ? 2 * width : 5 * (width / 2);
        q = m_widthIndex != 0 ? 20 : 16;
    }
    const int k = m_roundCorner
                      ? RoundHalfAway32(double(qMin(rect.Width(), rect.Height()) + width) / q - width / 2.0)
                      : 0;
    return shrunk(rect, -(a + k));
}

void TRectFrame::LoadFromStream(TFrameReader& stream)
{
    // The record is taken as one block of RectFrameRecordSize bytes: five single bytes and two
    // 4-byte colors. The fields are set directly, so no callback runs while loading.
    const QByteArray b = stream.ReadBytes(RectFrameRecordSize);
    TFrameReader record(b);
    m_frameOn = record.ReadByte() != 0;
    m_fillOn = record.ReadByte() != 0;
    m_doubleLine = record.ReadByte() != 0;
    m_roundCorner = record.ReadByte() != 0;
    m_widthIndex = record.ReadByteIn(MaxFrameWidthIndex);
    m_lineColor = record.ReadUInt32();
    m_fillColor = record.ReadUInt32();
}

// The order and sizes must match LoadFromStream, and their sum must stay RectFrameRecordSize.
void TRectFrame::SaveToStream(TFrameWriter& stream) const
{
    stream.WriteByte(m_frameOn ? 1 : 0);
    stream.WriteByte(m_fillOn ? 1 : 0);
    stream.WriteByte(m_doubleLine ? 1 : 0);
    stream.WriteByte(m_roundCorner ? 1 : 0);
    stream.WriteByte(m_widthIndex);
    stream.WriteUInt32(m_lineColor);
    stream.WriteUInt32(m_fillColor);
}

// ---- free text ----

double AspectWidthFactor(int aspect, bool horizontal)
{
    if (aspect <= 0)
        return 1.0;
    // The factor scales the text along its line, so vertical writing takes the reciprocal: 80
    // percent gives 0.8 horizontally and 1.25 vertically.
    return horizontal ? aspect / 100.0 : 100.0 / aspect;
}

TWordRect::TWordRect()
{
    installCallbacks();
}

TWordRect::TWordRect(const TWordRect& other)
    : TFrameClass(other), m_lines(other.m_lines), m_alignment(other.m_alignment), m_wrap(other.m_wrap),
      m_frame(other.m_frame), m_spacing(other.m_spacing), m_aspect(other.m_aspect)
{
    // The copied frame comes without callbacks; without this call, changes to it would not mark
    // the new object stale.
    installCallbacks();
}

void TWordRect::installCallbacks()
{
    // The lambdas hold this object's address, so they must never be handed on to another object's
    // frame.
    m_frame.SetCallbacks([this] { MarkStale(); }, [this] { MarkStale(); });
}

// A negative count becomes 0. Growing adds empty lines at the end, shrinking drops the last ones.
void TWordRect::SetLineCount(int count)
{
    count = qMax(0, count);
    if (count == m_lines.size())
        return;
    m_lines.resize(count);
    MarkStale();
}

// An index outside the present lines is ignored, so SetLineCount has to make room first.
void TWordRect::SetLine(int index, const QString& text)
{
    if (index < 0 || index >= m_lines.size())
        return;
    m_lines[index] = text;
    MarkStale();
}

void TWordRect::SetAlignment(int alignment)
{
    if (alignment != m_alignment) {
        m_alignment = alignment;
        MarkStale();
    }
}

void TWordRect::SetAutoWrap(bool wrap)
{
    if (wrap != m_wrap) {
        m_wrap = wrap;
        MarkStale();
    }
}

void TWordRect::SetAspectRatio(int aspect)
{
    if (aspect != m_aspect) {
        m_aspect = aspect;
        MarkStale();
    }
}

void TWordRect::SetLineSpacing(quint8 spacing)
{
    if (spacing != m_spacing) {
        m_spacing = spacing;
        MarkStale();
    }
}

void TWordRect::Clear()
{
    TMetaRect::Clear();
    m_lines.clear();
}

void TWordRect::Assign(const TDrawRect& source)
{
    TMetaRect::Assign(source);
    // A source of another kind passes on just what TMetaRect::Assign takes from it.
    if (const auto* word = dynamic_cast<const TWordRect*>(&source)) {
        m_lines = word->m_lines;
        SetFixedFontSize(word->FixedSizeIndex());
        m_aspect = word->m_aspect;
        m_alignment = word->m_alignment;
        m_spacing = word->m_spacing;
        m_wrap = word->m_wrap;
        // Assign rather than = is used here so that the frame's own callbacks report the
        // differences.
        m_frame.Assign(word->m_frame);
    }
}

// The fields must be read in the order they were stored; the version of the loaded file decides
// which of them exist and in what form.
void TWordRect::ReadFields(TFrameReader& stream)
{
    TMetaRect::ReadFields(stream);
    const qint32 count = stream.ReadInt32();
    // Every line takes at least its 4-byte length.
    if (count < 0 || count > stream.Remaining() / 4)
        throw EFrameStreamError("free text line count exceeds the record");
    m_lines.clear();
    // Up to version 500 the lines are stored as narrow strings and are converted; later versions
    // store wide ones.
    for (qint32 i = 0; i < count; ++i)
        m_lines << (LoadedFileVersion <= 500 ? ToWide(ReadInvertedString(stream))
                                             : ReadInvertedWideString(stream));
    // The fixed size index sits at this place just in versions 200 to 599. Reading it in any other
    // version would shift all the fields after it.
    if (LoadedFileVersion >= 200 && LoadedFileVersion < 600) {
        SetFixedFontSize(stream.ReadInt32In(0, MaxFixedSizeIndex));
    } else if (LoadedFileVersion < 200) {
        SetFixedFontSize(0);
    }
    m_aspect = LoadedFileVersion >= 400 ? stream.ReadInt32() : 100;
    m_alignment = stream.ReadInt32In(0, MaxTextAlignment);
    m_wrap = stream.ReadByte() != 0;
    // Files before version 200 have no spacing byte and get 3, a gap of a third of a line.
    m_spacing = LoadedFileVersion >= 200 ? stream.ReadByteIn(MaxLineSpacing) : 3;
    m_frame.LoadFromStream(stream);
}

// Writes the newest form only: wide strings and no fixed size index between the lines and the
// aspect ratio. A change here needs a matching version branch in ReadFields.
void TWordRect::SaveToStream(TFrameWriter& stream) const
{
    TMetaRect::SaveToStream(stream);
    stream.WriteInt32(qint32(m_lines.size()));
    for (const QString& line : m_lines)
        WriteInvertedWideString(line, stream);
    stream.WriteInt32(m_aspect);
    stream.WriteInt32(m_alignment);
    stream.WriteByte(m_wrap ? 1 : 0);
    stream.WriteByte(m_spacing);
    m_frame.SaveToStream(stream);
}

// s is the room along a line, l the room across the lines; m_lines must not be empty. A fixed size
// keeps its font and drops what does not fit, otherwise the font is fitted to the text. The chosen
// font stays set on the canvas, and RenderContent measures with it.
QStringList TWordRect::layoutLines(TCanvas& canvas, int s, int l) const
{
    const bool horizontal = Horizontal();
    const int n = int(m_lines.size());
    // A damaged aspect ratio draws at the natural width.
    const int aspect = m_aspect > 0 ? m_aspect : 100;
    auto applyAspect = [&] {
        if (aspect != 100)
            SetCanvasWidthFactor(canvas, AspectWidthFactor(aspect, horizontal));
    };
    // The head of text that fits s; at least one character, so that cutting always moves on.
    auto cut = [&](QString& text) {
        QString rest = FitTextToWidth(canvas, text, s);
        if (text.isEmpty() && !rest.isEmpty()) {
            // A surrogate pair counts as one character; taking half of it would leave two broken
            // strings.
            const qsizetype one = rest[0].isHighSurrogate() && rest.size() > 1 ? 2 : 1;
            text = rest.left(one);
            rest = rest.mid(one);
        }
        return rest;
    };
    QStringList out;

    if (FixedSizeIndex() > 0) {
        canvas.SetFontHeight(RenderHeight(canvas));
        const int TH = canvas.TextHeight();
        const int gap = lineGap(TH, m_spacing);
        // m is the number of rows that stay strictly below l. With TH 20, gap 5 and l 80, three
        // rows take 70 and four would take 95, so m is 3. The 64-bit products cannot overflow.
        int m = TH < l ? 1 : 0;
        while (m > 0 && qint64(TH) * (m + 1) + qint64(gap) * m < l)
            ++m;
        if (m == 0)
            return {};
        applyAspect();
        for (const QString& line : m_lines) {
            if (out.size() >= m)
                break;
            QString text = line;
            // Without wrapping each line keeps one row, and its part beyond s is cut off.
            if (!m_wrap) {
                FitTextToWidth(canvas, text, s);
                out << text;
                continue;
            }
            // The loop below would skip an empty line; it has to be added here to keep its blank
            // row.
            if (text.isEmpty()) {
                out << text;
                continue;
            }
            while (!text.isEmpty() && out.size() < m) {
                QString head = text;
                text = FitTextToWidth(canvas, head, s);
                if (head.isEmpty())
                    break; // not even one character fits: the rest is dropped
                out << head;
            }
        }
        return out.mid(0, m);
    }

    // Fits the font so that k rows with k - 1 gaps go into l: four rows of 100 with spacing 2 need
    // 400 + 75.
    auto fitLines = [&](int k) {
        const int TH = canvas.TextHeight();
        return FitFontHeight(canvas, l, TH * k + lineGap(TH, m_spacing) * (k - 1), true);
    };
    if (!fitLines(n))
        return {};

    if (!m_wrap) {
        // The widest line is measured before the width factor is applied, so needed has to include
        // it: 200 at 80 percent becomes 160 horizontally and 250 vertically. If all lines are
        // empty there is no width to fit.
        int d = 0;
        for (const QString& line : m_lines)
            d = qMax(d, GetTextWidthW(canvas, line));
        if (d > 0) {
            const double needed = horizontal ? std::ceil(d * aspect / 100.0) : std::ceil(100.0 / aspect * d);
            if (!FitFontHeight(canvas, s, needed, false))
                return {};
        }
        applyAspect();
        return m_lines;
    }

    // How often each source line may be cut. The counts only grow; every round lays the text out
    // afresh with them at the current font size.
    std::vector<int> breaks(size_t(n), 0);
    for (int round = 0; round < MaxWrapRounds; ++round) {
        applyAspect();
        out.clear();
        int worst = -1;
        int d = 0;
        bool worstCanBreak = false;
        for (int i = 0; i < n; ++i) {
            out << m_lines[i];
            for (int b = 0; b < breaks[size_t(i)] && !out.back().isEmpty(); ++b) {
                QString head = out.back();
                const QString rest = cut(head);
                if (rest.isEmpty())
                    break;
                out.back() = head;
                out << rest;
            }
            // Earlier pieces were already cut to s, so just the last piece of a line can stick
            // out.
            const int excess = GetTextWidthW(canvas, out.back()) - s;
            if (excess > d) {
                d = excess;
                worst = i;
                worstCanBreak = CharacterCount(out.back()) > 1;
            }
        }
        if (d <= 0)
            return out;
        const int k = int(out.size());
        const int TH = canvas.TextHeight();
        const int more = TH * (k + 1) + k * lineGap(TH, m_spacing);
        const double shrinkRatio = double(s) / (s + d);
        const double moreRatio = double(l) / more;
        // Both ratios tell how far the font would have to shrink, and the larger one wins. With s
        // 100 and d 60 shrinking gives 0.625; with l 80 and 90 needed for one more row, breaking
        // gives 0.89, so the worst line gets another break. A single character cannot be broken
        // and forces shrinking.
        if (shrinkRatio >= moreRatio || !worstCanBreak) {
            if (!FitFontHeight(canvas, s, s + d, false))
                return {};
        } else {
            if (!FitFontHeight(canvas, l, more, false))
                return {};
            ++breaks[size_t(worst)];
        }
    }
    return {};
}

void TWordRect::RenderContent(TCanvas& canvas, int w, int h)
{
    // The frame is drawn before the check for lines, so a text without lines still shows its
    // border and background. Line widths are meant for 96 dpi.
    const TRect inner = m_frame.Draw(*canvas.Painter(), {0, 0, w, h}, canvas.DpiY() / 96.0);
    // The margin is 4 pixels at 96 dpi, 8 at 192, or the border's inset if that is larger. The
    // inset is equal on all sides, so left and top are enough.
    const int mx = qMax(RoundHalfAway32(4 * canvas.DpiX() / 96.0), inner.left);
    const int my = qMax(RoundHalfAway32(4 * canvas.DpiY() / 96.0), inner.top);
    if (m_lines.isEmpty())
        return;
    const bool vertical = !Horizontal();
    // The directions swap for vertical writing: 200 x 100 with margins of 4 gives s 192 and l 92
    // horizontally, s 92 and l 192 vertically.
    const int s = vertical ? h - 2 * my : w - 2 * mx;
    const int l = vertical ? w - 2 * mx : h - 2 * my;
    if (s <= 0 || l <= 0)
        return;
    canvas.SetFontKeepHeight(FontForm(vertical));
    // A very large starting size, which layoutLines then fits down to the room; it has to be set
    // before the call.
    canvas.SetFontHeight(-4096);
    const QStringList lines = layoutLines(canvas, s, l);
    const int k = int(lines.size());
    if (k == 0)
        return;

    const int TH = canvas.TextHeight();
    // Spacing 0 spreads the rows over the whole of l: three rows of 20 in 100 get gaps of (100 -
    // 60) / 2 = 20. A single row needs no gap.
    int c = 0;
    if (m_spacing != 0)
        c = lineGap(TH, m_spacing);
    else if (k > 1)
        c = (l - TH * k) / (k - 1);
    const int alignment = m_alignment >= 0 && m_alignment <= 8 ? m_alignment : 0;
    // Horizontal index 0 is right, 1 centre, 2 left; vertical index 0 is top, 1 middle, 2 bottom.
    // Alignment 5 gives 2 and 1: left, middle.
    const int hIndex = alignment % 3;
    const int vIndex = alignment / 3;
    const int block = TH * k + (k - 1) * c;

    for (int i = 0; i < k; ++i) {
        const QString& text = lines[i];
        const int width = canvas.TextWidth(text);
        int x;
        int y;
        if (!vertical) {
            x = hIndex == 0 ? mx + s - width : hIndex == 1 ? mx + s / 2 - width / 2 : mx;
            if (vIndex == 0)
                y = my + i * (TH + c);
            else if (vIndex == 1)
                y = l / 2 + my - block / 2 + i * (TH + c);
            else
                y = my + l - TH - (k - 1 - i) * (TH + c);
        } else {
            // Columns run from right to left and x is a column's right edge. With mx 4, l 192, TH
            // 20 and c 5 the right-aligned columns start at 196, 171 and 146.
            if (hIndex == 0)
                x = mx + l - i * (TH + c);
            else if (hIndex == 1)
                x = block / 2 + l / 2 + mx - i * (TH + c);
            else
                x = mx + TH + (k - 1 - i) * (TH + c);
            // In vertical writing width is the length of the column, so it decides the position
            // from top to bottom.
            y = vIndex == 0 ? my : vIndex == 1 ? s / 2 + my - width / 2 : my + s - width;
        }
        PlaceText(canvas, x, y, text);
    }
}
