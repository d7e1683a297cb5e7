// A TrueType face's design read from its tables.
#include "platform/FontDesign.h"

#include <QFont>
#include <QRawFont>

#include <limits>
#include <vector>

namespace {

quint32 bigEndian16(const QByteArray& table, qsizetype at)
{
    return at >= 0 && at + 2 <= table.size() ? quint32(uchar(table[at])) << 8 | uchar(table[at + 1]) : 0;
}

quint32 bigEndian32(const QByteArray& table, qsizetype at)
{
    return bigEndian16(table, at) << 16 | bigEndian16(table, at + 2);
}

int signed16(const QByteArray& table, qsizetype at)
{
    return int(qint16(quint16(bigEndian16(table, at))));
}

// The sizes the design answers at.
constexpr int MaxPixels = 32767;

// FreeType's scale of a face's units to 16.16 at a whole pixel size asked in 26.6 at 72 dpi (FT_DivFix).
qint64 emScale(int pixels, quint32 perEm)
{
    return ((qint64(pixels) << 22) + qint64(perEm >> 1)) / qint64(perEm);
}

// FreeType's FT_MulFix, rounding as it does.
qint64 mulFix(qint64 a, qint64 b)
{
    const qint64 ab = a * b;
    return (ab + 0x8000 - (ab < 0 ? 1 : 0)) >> 16;
}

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
    if (tables.Head.size() < 54 || tables.Hhea.size() < 36 || bigEndian32(tables.Maxp, 0) != 0x00010000)
        return std::nullopt;
    TFontDesign design;
    design.m_perEm = bigEndian16(tables.Head, 18);
    design.m_metrics = int(bigEndian16(tables.Hhea, 34));
    design.m_glyphs = int(bigEndian16(tables.Maxp, 4));
    design.m_longOffsets = signed16(tables.Head, 50) == 1;
    if (design.m_perEm == 0 || design.m_metrics <= 0 || tables.Hmtx.size() < 4 * qsizetype(design.m_metrics))
        return std::nullopt;
    design.m_tables = std::move(tables);
    return design;
}

std::optional<quint32> TFontDesign::Advance(quint32 glyph) const
{
    return bigEndian16(m_tables.Hmtx, 4 * qsizetype(std::min(glyph, quint32(m_metrics - 1))));
}

std::optional<int> TFontDesign::bearing(quint32 glyph) const
{
    if (glyph < quint32(m_metrics))
        return signed16(m_tables.Hmtx, 4 * qsizetype(glyph) + 2);
    return signed16(m_tables.Hmtx, 4 * qsizetype(m_metrics) + 2 * qsizetype(glyph - quint32(m_metrics)));
}

std::optional<std::pair<qsizetype, qsizetype>> TFontDesign::glyphData(quint32 glyph) const
{
    const QByteArray& loca = m_tables.Loca;
    const qsizetype at = qsizetype(glyph);
    const qsizetype start =
        m_longOffsets ? qsizetype(bigEndian32(loca, 4 * at)) : 2 * qsizetype(bigEndian16(loca, 2 * at));
    const qsizetype end = m_longOffsets ? qsizetype(bigEndian32(loca, 4 * at + 4))
                                        : 2 * qsizetype(bigEndian16(loca, 2 * at + 2));
    const qsizetype entries = loca.size() / (m_longOffsets ? 4 : 2);
    if (at + 1 >= entries || end < start || end > m_tables.Glyf.size())
        return std::nullopt;
    return std::pair{start, end};
}

std::optional<TFontDesign::TOutline> TFontDesign::Outline(quint32 glyph) const
{
    const auto data = glyphData(glyph);
    if (!data)
        return std::nullopt;
    const qsizetype start = data->first, end = data->second;
    if (start == end)
        return TOutline{};
    const QByteArray& g = m_tables.Glyf;
    if (end - start < 10)
        return std::nullopt;
    const int contours = signed16(g, start);
    if (contours <= 0)
        return std::nullopt;
    TOutline outline;
    outline.Origin = signed16(g, start + 2) - *bearing(glyph);
    qsizetype at = start + 10;
    const int points = int(bigEndian16(g, at + 2 * (contours - 1))) + 1;
    at += 2 * contours;
    at += 2 + qsizetype(bigEndian16(g, at));
    if (at > end)
        return std::nullopt;
    std::vector<uchar> flags;
    flags.reserve(size_t(points));
    while (int(flags.size()) < points) {
        if (at >= end)
            return std::nullopt;
        const uchar flag = uchar(g[at++]);
        int repeat = 1;
        if (flag & 0x08) {
            if (at >= end)
                return std::nullopt;
            repeat += uchar(g[at++]);
        }
        for (; repeat > 0 && int(flags.size()) < points; --repeat)
            flags.push_back(flag);
    }
    // Each axis's coordinates in turn: a byte with its sign in the flag, or the same as before, or a word.
    const auto extremes = [&](uchar shortBit, uchar sameBit, int& least, int& most) {
        int value = 0;
        least = std::numeric_limits<int>::max();
        most = std::numeric_limits<int>::min();
        for (const uchar flag : flags) {
            if (flag & shortBit) {
                if (at + 1 > end)
                    return false;
                const int delta = uchar(g[at++]);
                value += flag & sameBit ? delta : -delta;
            } else if (!(flag & sameBit)) {
                if (at + 2 > end)
                    return false;
                value += signed16(g, at);
                at += 2;
            }
            least = std::min(least, value);
            most = std::max(most, value);
        }
        return true;
    };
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
    const quint64 linear = (quint64(units) * scale + 32) / 64;
    if ((linear >> 10) > quint64(std::numeric_limits<int>::max()))
        return std::nullopt;
    return double(linear >> 10) / 64.0;
}

std::optional<QRectF> TFontDesign::InkBox(const TOutline& outline, int pixels) const
{
    const qint64 scale = emScale(pixels, m_perEm);
    const qint64 origin = mulFix(outline.Origin, scale);
    const qint64 left = (mulFix(outline.XMin, scale) - origin) & -64;
    const qint64 right = (mulFix(outline.XMax, scale) - origin + 63) & -64;
    const qint64 top = (mulFix(outline.YMax, scale) + 63) & -64;
    const qint64 bottom = mulFix(outline.YMin, scale) & -64;
    return QRectF(double(left >> 6), double(-(top >> 6)), double((right - left) >> 6),
                  double((top - bottom) >> 6));
}
