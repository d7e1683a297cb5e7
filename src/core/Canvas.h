// Text drawing with the rules the designers' layouts are written for: rectangles with exclusive right and
// bottom edges, fonts sized by character height in device pixels, text placed by the top of its cell, whole
// pixel advances, escapement and width factor as painter transforms, vertical writing glyph by glyph.
#pragma once

#include "core/FontSub.h"

#include <QColor>
#include <QFont>
#include <QFontMetricsF>
#include <QHash>
#include <QList>
#include <QRect>
#include <QString>

#include <algorithm>
#include <array>
#include <memory>
#include <optional>
#include <utility>

class QPainter;
class TFontMeasures;

// Left, top, right, bottom; right and bottom are outside the rectangle.
struct TRect
{
    qint32 left = 0;
    qint32 top = 0;
    qint32 right = 0;
    qint32 bottom = 0;

    // Saturated, so that a rectangle read from a damaged file cannot overflow.
    qint32 Width() const { return saturate(qint64(right) - left); }
    qint32 Height() const { return saturate(qint64(bottom) - top); }
    bool IsEmpty() const { return right <= left || bottom <= top; }
    bool Contains(int x, int y) const { return x >= left && x < right && y >= top && y < bottom; }
    TRect Moved(int dx, int dy) const
    {
        return {saturate(qint64(left) + dx), saturate(qint64(top) + dy), saturate(qint64(right) + dx),
                saturate(qint64(bottom) + dy)};
    }
    QRect ToQRect() const { return QRect(left, top, Width(), Height()); }
    bool operator==(const TRect&) const = default;

private:
    static qint32 saturate(qint64 v) { return qint32(std::clamp<qint64>(v, INT32_MIN, INT32_MAX)); }
};

// A stored colour value: 0x00BBGGRR, or a system colour when the high byte is 0x80.
QColor ColorRefToQColor(quint32 colorRef);
quint32 QColorToColorRef(const QColor& color);

// U+FE00..FE0F and the ideographic variation selectors U+E0100..E01EF.
inline bool IsVariationSelector(char32_t c)
{
    return (c >= 0xFE00 && c <= 0xFE0F) || (c >= 0xE0100 && c <= 0xE01EF);
}
// The characters of a text, a surrogate pair kept whole and a variation selector kept with its character.
QStringList SplitCharacters(const QString& text);
// How many characters SplitCharacters cuts the text into, without cutting them out.
qsizetype CharacterCount(const QString& text);
// True for a character that takes two bytes in CP932 (or, without a CP932 form, a wide East Asian one).
bool IsFullWidthCharacter(const QString& ch);

// What a canvas that draws nothing reads of the text it is given to draw: the least and the largest em in mm
// of its characters as a recording of them reads them (a blank reads nothing); Unread where a character
// would be drawn some way only a recording reads.
struct TTextEms
{
    std::pair<double, double> Em{-1, -1};
    bool Unread = false;
};

// A painter together with the current font the way the layouts see it. The painter may be null: the canvas
// then measures only.
class TCanvas
{
public:
    TCanvas(QPainter* painter, int dpiX, int dpiY);
    // A canvas without a painter that reads the ems of the text drawn on it into ems.
    TCanvas(TTextEms& ems, int dpiX, int dpiY);

    QPainter* Painter() const { return m_painter; }
    int DpiX() const { return m_dpiX; }
    int DpiY() const { return m_dpiY; }

    // Takes the font; its point size gives the height at the canvas's vertical resolution.
    void SetFont(const TFontSpec& font);
    // Takes the font and keeps the current height.
    void SetFontKeepHeight(const TFontSpec& font);
    const TFontSpec& Font() const { return m_font; }
    // Negative: character height in pixels; positive: cell height (ascent + descent); 0: the default size.
    int FontHeight() const { return m_height; }
    void SetFontHeight(int height);
    // The pixel size a canvas of a vertical resolution draws a font at for a height as FontHeight takes it:
    // a character height's own, the size whose ascent and descent make a cell height, 12 pt for none; 1 at
    // least and 32767 at most.
    static int PixelSize(const TFontSpec& font, int height, int dpiY);
    void SetColor(const QColor& color) { m_color = color; }
    QColor Color() const { return m_color; }
    // A face name that begins with "@" lays text out downwards.
    bool IsVertical() const { return m_vertical; }
    // In a column, upright characters narrowed across it about their middle (1: their own width); their
    // height and advance down the column stay.
    void SetUprightWidth(double factor) { m_uprightWidth = factor; }
    double UprightWidth() const { return m_uprightWidth; }

    // The Qt font drawn with: pixel size from the height, no hinting so measures do not depend on the device.
    const QFont& QtFont() const;
    int Ascent() const;
    // Cell height: ascent + descent.
    int TextHeight() const;
    // Whole-pixel advance of one character along the writing direction.
    int Advance(const QString& ch) const;
    // Length of the text along the writing direction (down the column for a vertical font).
    int TextWidth(const QString& text) const;
    // Number of leading characters whose total advance fits in maxExtent.
    int CharactersThatFit(const QString& text, int maxExtent) const;

    // Draws text whose cell's top-left corner (the column's top right for a vertical font) lies at (x, y),
    // turned by the font's escapement about that point.
    void TextOut(int x, int y, const QString& text);
    // Draws character i at the sum of advances[0..i-1] from (x, y) along the escapement; characters without
    // an entry advance by 0. A clip rectangle limits the drawing.
    void ExtTextOut(int x, int y, const QString& text, const QList<int>& advances,
                    const std::optional<QRect>& clip = std::nullopt);

private:
    void drawRun(int x, int y, const QStringList& chars, const QList<int>& positions);
    // Sets the characters on a run: a painter or the ems read.
    template <typename Run> void setRun(Run& run, const QStringList& chars, const QList<int>& positions);
    template <typename Run> void setUpright(Run& run, const QString& ch, int top);
    double widthScale() const;
    int advance(QStringView ch) const;
    // Measured at every character: only a changed font or height looks its measures up.
    void refresh() const
    {
        if (m_dirty)
            refreshAnew();
    }
    void refreshAnew() const;
    // Looks the font and height up in the thread's fonts, or measures them anew.
    void refreshKept(int generation) const;
    void measured() const;

    QPainter* m_painter;
    TTextEms* m_ems = nullptr;
    int m_dpiX;
    int m_dpiY;
    TFontSpec m_font;
    bool m_vertical = false;
    int m_height = 0;
    QColor m_color = Qt::black;

    mutable bool m_dirty = true;
    mutable QFont m_qfont;
    mutable std::shared_ptr<TFontMeasures> m_measures;
    mutable double m_widthScale = 1.0;
    // The measures' ascent and descent rounded.
    mutable int m_ascent = 0;
    mutable int m_cellHeight = 0;
    double m_uprightWidth = 1.0;
    // The fonts and heights the canvas last refreshed to, with what they came to: a layout sets the same few
    // forms and heights again and again, and finds them here without a look-up in the thread's fonts.
    struct TRecentFont
    {
        TFontSpec Font;
        int Height = 0;
        int Generation = 0;
        std::shared_ptr<TFontMeasures> Measures;
        double WidthScale = 1.0;
    };
    mutable std::array<TRecentFont, 4> m_recent;
    mutable size_t m_nextRecent = 0;
};

// ExtTextOutCompat options.
constexpr int EtoOpaque = 2;
constexpr int EtoClipped = 4;

// Text output with a per-character advance array; false when nothing could be drawn.
bool ExtTextOutCompat(TCanvas& canvas, int x, int y, int options, const QRect* clip, const QString& text,
                      int count, const int* advances);
