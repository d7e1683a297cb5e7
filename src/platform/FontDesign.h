// What a TrueType face's glyphs measure in its design (head, hhea, maxp, hmtx, loca, glyf), scaled as
// FreeType scales them unhinted, so that a glyph's advance and ink box at a new size need not load the glyph
// there.
#pragma once

#include <QByteArray>
#include <QRectF>

#include <optional>

class QFont;
class QRawFont;

class TFontDesign
{
public:
    // The face's tables the design is read from, as they stand in the font file.
    struct TTables
    {
        QByteArray Head, Hhea, Maxp, Hmtx, Loca, Glyf;
    };

    // A simple glyph's outline in the face's units: the extremes of its points (control points too) and its
    // origin, which its left side bearing sets.
    struct TOutline
    {
        int Origin = 0, XMin = 0, YMin = 0, XMax = 0, YMax = 0;
    };

    // The design of a face FreeType measures by it for Qt: TrueType outlines (maxp 1.0), no variations, no
    // bitmaps of its own, asked unhinted and unstretched; nullopt for any other face.
    static std::optional<TFontDesign> Of(const QRawFont& face, const QFont& font);
    // The design the tables give; nullopt where one of them is short or holds what no face holds.
    static std::optional<TFontDesign> Read(TTables tables);

    quint32 PerEm() const { return m_perEm; }
    int Glyphs() const { return m_glyphs; }
    // The glyph's advance in the face's units: the last long metric's for every glyph after them.
    std::optional<quint32> Advance(quint32 glyph) const;
    // The glyph's outline; nullopt for a composite glyph or one that cannot be read. A glyph without contours
    // is an empty box at the origin.
    std::optional<TOutline> Outline(quint32 glyph) const;

    // The advance as FreeType scales it unhinted at a whole pixel size (its scale FT_DivFix of the size in
    // 26.6 by the units per em, the advance FT_MulDiv by the scale over 64, in 16.16) and Qt keeps it (in
    // 26.6); nullopt past what that holds.
    std::optional<double> Scaled(quint32 units, int pixels) const;
    // The outline's box in whole pixels at a size, as Qt bounds the outline FreeType scales (its points
    // scaled, then moved by the scaled origin); nullopt past the sizes Scaled answers.
    std::optional<QRectF> InkBox(const TOutline& outline, int pixels) const;

private:
    TFontDesign() = default;
    // The glyph's left side bearing: the bearings of the glyphs after the long metrics follow them.
    std::optional<int> bearing(quint32 glyph) const;
    // Where the glyph's data stands in glyf: [start, end).
    std::optional<std::pair<qsizetype, qsizetype>> glyphData(quint32 glyph) const;

    quint32 m_perEm = 0;
    int m_glyphs = 0;
    int m_metrics = 0; // the long horizontal metrics
    bool m_longOffsets = false;
    TTables m_tables;
};
