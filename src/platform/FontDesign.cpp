// A TrueType face's design read from its tables: every read checked against the table it reads.
#include "platform/FontDesign.h"

#include <QFont>
#include <QRawFont>

#include <limits>
#include <vector>

namespace {

// The length is taken from the size instead of added to the offset, so a huge offset cannot
// overflow the sum. In a table of 10 bytes, two bytes at 8 pass and at 9 fail; an empty table
// fails for any nonzero length.
bool holds(const QByteArray& table, qint64 at, qint64 bytes)
{
    return at >= 0 && bytes >= 0 && at <= qint64(table.size()) - bytes;
}

// Only where holds() said so.
quint32 u16At(const QByteArray& table, qint64 at)
{
    // The uchar casts matter where char is signed: a byte of 0xFF would otherwise widen to a
    // negative number and spoil the upper bits.
    return quint32(uchar(table[qsizetype(at)])) << 8 | uchar(table[qsizetype(at + 1)]);
}

quint32 u32At(const QByteArray& table, qint64 at)
{
    return u16At(table, at) << 16 | u16At(table, at + 2);
}

int s16At(const QByteArray& table, qint64 at)
{
    // Narrowing to 16 bits first lets the top bit become the sign: 0xFFFE reads as -2, not 65534.
    return int(qint16(quint16(u16At(table, at))));
}

// FreeType's scale of a face's units to 16.16 at a whole pixel size asked in 26.6 at 72 dpi (FT_DivFix).
qint64 emScale(int pixels, quint32 perEm)
{
    // The shift by 22 is 6 bits for 26.6 and 16 for 16.16; half the divisor rounds to nearest. 16
    // pixels at 2048 units per em give 32768, that is half a 26.6 step per unit. Read refuses a
    // perEm of zero.
    return ((qint64(pixels) << 22) + qint64(perEm >> 1)) / qint64(perEm);
}

// FreeType's FT_MulFix, rounding as it does.
qint64 mulFix(qint64 a, qint64 b)
{
    const qint64 ab = a * b;
    // Taking one off a negative product sends ties away from zero: 0.5 becomes 1 and -0.5 becomes
    // -1.
    return (ab + 0x8000 - (ab < 0 ? 1 : 0)) >> 16;
}

// With at least 16 units per em this keeps emScale below 2^33, so its product with a coordinate
// from Outline fits in 64 bits.
constexpr int MaxPixels = 32767;

} // namespace

std::optional<TFontDesign> TFontDesign::Of(const QRawFont& face, const QFont& font)
{
    const int stretch = font.stretch();
    if (font.hintingPreference() != QFont::PreferNoHinting || (stretch != 0 && stretch != 100))
        return std::nullopt;
    for (const char* other : {"fvar", "EBLC", "CBLC", "sbix", "bloc"})
        if (!face.fontTable(other).isEmpty())
            return std::nullopt;
    return Read({face.fontTable("head"), face.fontTable("hhea"), face.fontTable("maxp"),
                 face.fontTable("hmtx"), face.fontTable("loca"), face.fontTable("glyf")});
}

std::optional<TFontDesign> TFontDesign::Read(TTables tables)
{
    // These lengths cover every fixed field read below, which is why those reads have no checks of
    // their own.
    if (!holds(tables.Head, 0, 54) || !holds(tables.Hhea, 0, 36) || !holds(tables.Maxp, 0, 32) ||
        u32At(tables.Maxp, 0) != 0x00010000)
        return std::nullopt;
    TFontDesign design;
    design.m_perEm = u16At(tables.Head, 18);
    const int locaFormat = s16At(tables.Head, 50);
    design.m_longOffsets = locaFormat == 1;
    // The check below wants four bytes in hmtx for each of these, so Advance can read any of them
    // unchecked.
    design.m_metrics = int(u16At(tables.Hhea, 34));
    design.m_glyphs = int(u16At(tables.Maxp, 4));
    // The units per em a face may have, and the two forms of loca.
    if (design.m_perEm < 16 || design.m_perEm > 16384 || (locaFormat != 0 && locaFormat != 1) ||
        design.m_metrics <= 0 || design.m_glyphs <= 0 || !holds(tables.Hmtx, 0, 4 * qint64(design.m_metrics)))
        return std::nullopt;
    // Loca and glyf are not checked here but glyph by glyph in glyphData, so a face with a bad
    // outline still gives its advances.
    design.m_tables = std::move(tables);
    return design;
}

std::optional<quint32> TFontDesign::Advance(quint32 glyph) const
{
    if (glyph >= quint32(m_glyphs))
        return std::nullopt;
    // With 3 long metrics, glyph 7 reads the entry of glyph 2, at byte 8.
    return u16At(m_tables.Hmtx, 4 * qint64(std::min(glyph, quint32(m_metrics - 1))));
}

std::optional<int> TFontDesign::bearing(quint32 glyph) const
{
    if (glyph >= quint32(m_glyphs))
        return std::nullopt;
    // A long metric is an advance and then a bearing, two bytes each. With 3 of them, glyph 1's
    // bearing is at 6 and glyph 5's at 12 + 2 * 2 = 16.
    const qint64 at = glyph < quint32(m_metrics) ? 4 * qint64(glyph) + 2
                                                 : 4 * qint64(m_metrics) + 2 * (qint64(glyph) - m_metrics);
    if (!holds(m_tables.Hmtx, at, 2))
        return std::nullopt;
    return s16At(m_tables.Hmtx, at);
}

std::optional<std::pair<qsizetype, qsizetype>> TFontDesign::glyphData(quint32 glyph) const
{
    if (glyph >= quint32(m_glyphs))
        return std::nullopt;
    const qint64 entry = m_longOffsets ? 4 : 2;
    const qint64 at = entry * qint64(glyph);
    // Two entries are needed, since a glyph ends where the next one starts; loca has one entry
    // more than there are glyphs.
    if (!holds(m_tables.Loca, at, 2 * entry))
        return std::nullopt;
    // The short form stores half the offset: an entry of 150 means byte 300.
    const qint64 start =
        m_longOffsets ? qint64(u32At(m_tables.Loca, at)) : 2 * qint64(u16At(m_tables.Loca, at));
    const qint64 end = m_longOffsets ? qint64(u32At(m_tables.Loca, at + entry))
                                     : 2 * qint64(u16At(m_tables.Loca, at + entry));
    if (end < start || end > m_tables.Glyf.size())
        return std::nullopt;
    return std::pair{qsizetype(start), qsizetype(end)};
}

std::optional<TFontDesign::TOutline> TFontDesign::Outline(quint32 glyph) const
{
    const auto data = glyphData(glyph);
    const std::optional<int> bearing = this->bearing(glyph);
    if (!data || !bearing)
        return std::nullopt;
    const qint64 start = data->first, end = data->second;
    // A glyph without data, such as a space, has no header either, so this must come before the
    // length check.
    if (start == end)
        return TOutline{};
    const QByteArray& g = m_tables.Glyf;
    // The header: the contours (a composite glyph has none), then the box.
    if (end - start < 10)
        return std::nullopt;
    const int contours = s16At(g, start);
    if (contours <= 0)
        return std::nullopt;
    TOutline outline;
    // An xMin of 100 with a bearing of 80 puts the origin at 20.
    outline.Origin = s16At(g, start + 2) - *bearing;
    // Each contour's last point, then the instructions.
    qint64 at = start + 10;
    if (2 * qint64(contours) + 2 > end - at)
        return std::nullopt;
    // Point numbers run on through the contours, so the last contour's end gives the count: ends 3
    // and 7 mean 8 points.
    const int points = int(u16At(g, at + 2 * (qint64(contours) - 1))) + 1;
    at += 2 * qint64(contours);
    // Steps over the instructions' length word and the instructions themselves; the sum may pass
    // the glyph's end, which the next check catches.
    at += 2 + qint64(u16At(g, at));
    if (at > end)
        return std::nullopt;
    std::vector<uchar> flags;
    flags.reserve(size_t(points));
    while (int(flags.size()) < points) {
        if (at >= end)
            return std::nullopt;
        const uchar flag = uchar(g[qsizetype(at++)]);
        int repeat = 1;
        if (flag & 0x08) {
            if (at >= end)
                return std::nullopt;
            // The byte counts further points with the same flag: 3 here stands for four points in
            // all.
            repeat += uchar(g[qsizetype(at++)]);
        }
        for (; repeat > 0 && int(flags.size()) < points; --repeat)
            flags.push_back(flag);
    }
    // Each axis's coordinates in turn: a byte with its sign in the flag, or the same as before, or a word.
    // The points of a face's design stand within its 16-bit units.
    const auto extremes = [&](uchar shortBit, uchar sameBit, int& least, int& most) {
        qint64 value = 0, low = std::numeric_limits<qint64>::max(), high = std::numeric_limits<qint64>::min();
        for (const uchar flag : flags) {
            if (flag & shortBit) {
                if (at + 1 > end)
                    return false;
                const int delta = uchar(g[qsizetype(at++)]);
                value += flag & sameBit ? delta : -delta;
            } else if (!(flag & sameBit)) {
                if (at + 2 > end)
                    return false;
                value += s16At(g, at);
                at += 2;
            }
            low = std::min(low, value);
            high = std::max(high, value);
        }
        // Deltas add up from point to point, so a damaged glyph can leave the 16-bit range though
        // each delta fits.
        if (low < std::numeric_limits<qint16>::min() || high > std::numeric_limits<qint16>::max())
            return false;
        least = int(low);
        most = int(high);
        return true;
    };
    // The order is fixed: both calls advance the same position, and the y coordinates begin where
    // the x coordinates stop.
    if (!extremes(0x02, 0x10, outline.XMin, outline.XMax) ||
        !extremes(0x04, 0x20, outline.YMin, outline.YMax))
        return std::nullopt;
    return outline;
}

std::optional<double> TFontDesign::Scaled(quint32 units, int pixels) const
{
    if (pixels <= 0 || pixels > MaxPixels)
        return std::nullopt;
    const quint64 scale = quint64(emScale(pixels, m_perEm));
    // Rounded to 16.16 here, then cut to 26.6 below. 1229 units at 16 pixels and 2048 per em give
    // 629248, then 614, which is 9.59375 pixels.
    const quint64 linear = (quint64(units) * scale + 32) / 64;
    if ((linear >> 10) > quint64(std::numeric_limits<int>::max()))
        return std::nullopt;
    return double(linear >> 10) / 64.0;
}

std::optional<QRectF> TFontDesign::InkBox(const TOutline& outline, int pixels) const
{
    if (pixels <= 0 || pixels > MaxPixels)
        return std::nullopt;
    const qint64 scale = emScale(pixels, m_perEm);
    const qint64 origin = mulFix(outline.Origin, scale);
    // Masking with -64 rounds down to a whole pixel, below zero too (-10 becomes -64); adding 63
    // first rounds up (70 becomes 128). The box thus grows outwards on each side.
    const qint64 left = (mulFix(outline.XMin, scale) - origin) & -64;
    const qint64 right = (mulFix(outline.XMax, scale) - origin + 63) & -64;
    const qint64 top = (mulFix(outline.YMax, scale) + 63) & -64;
    const qint64 bottom = mulFix(outline.YMin, scale) & -64;
    // The design's y axis points up and Qt's down, so the top edge is negated: 640 in 26.6 becomes
    // a y of -10.
    return QRectF(double(left >> 6), double(-(top >> 6)), double((right - left) >> 6),
                  double((top - bottom) >> 6));
}
