// What a font measures at one size (ascent, descent, advances, ink boxes, vertical forms), kept across
// drawings so that fitting text tries a size once instead of loading the face again each time.
#pragma once

#include <QFont>
#include <QFontMetricsF>
#include <QHash>
#include <QRawFont>
#include <QRectF>
#include <QString>

#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

class TVerticalForms;

// The one code point a text holds (a character of the basic plane or a surrogate pair), 0 for any other text.
inline char32_t OneCodePoint(QStringView text)
{
    if (text.size() == 1 && !text[0].isSurrogate())
        return text[0].unicode();
    if (text.size() == 2 && text[0].isHighSurrogate() && text[1].isLowSurrogate())
        return QChar::surrogateToUcs4(text[0], text[1]);
    return 0;
}

class TFontMeasures
{
public:
    // The measures of the font as it is (faces, size, style, hinting), shared by every drawing that uses it.
    // The most recently used fonts sized in pixels are kept; all are dropped when the fonts on the system
    // change.
    static std::shared_ptr<TFontMeasures> Of(const QFont& font);
    // How many fonts are kept now, and at most. A face's every pixel size a print's arrangements try (a few
    // hundred on a lying envelope) stays kept, each with its loaded face (about 35 KB), so that no size's face
    // is loaded again within a print.
    static int Kept();
    static constexpr int MaxKept = 1024;
    // The texts measured per font: the characters in use are a few thousand at most; past that the font's
    // answers start again.
    static constexpr int MaxTexts = 4096;
    // Counts the changes of the fonts on the system that Qt has told of: what was kept of an older count is
    // stale.
    static int FontsGeneration();

    explicit TFontMeasures(const QFont& font);
    TFontMeasures(const TFontMeasures&) = delete;
    TFontMeasures& operator=(const TFontMeasures&) = delete;
    ~TFontMeasures();

    // The font itself: drawing with this copy finds its faces already loaded.
    const QFont& Font() const { return m_font; }
    double Ascent() const { return m_ascent; }
    double Descent() const { return m_descent; }
    double AverageCharWidth();
    // QFontMetricsF's horizontal advance and tight bounding rectangle of a text.
    double Advance(QStringView text);
    QRectF Ink(const QString& text);
    // The glyph of the character's vertical form in the font's first face, 0 where it has none.
    quint32 VerticalGlyph(char32_t ch);
    // The font's first face at the font's size.
    const QRawFont& Raw();

    // What the font's faces measure a character by at any size: found once per font, its size aside.
    struct TFaces;

private:
    // Qt's measures of the font: loading its faces at a new size costs more than most measuring, so only
    // what the faces found at another size cannot answer asks for them.
    const QFontMetricsF& metrics();
    // The face a character was found in (an index into m_faces' faces), at this font's size.
    const QRawFont* sizedFace(int face);
    // The face at this size that measures the character by its glyph; null where the font itself measures it.
    const QRawFont* glyphFace(char32_t ch);

    QFont m_font;
    std::optional<QFontMetricsF> m_metrics;
    std::shared_ptr<TFaces> m_faces;
    std::vector<std::optional<QRawFont>> m_sizedFaces;
    double m_ascent;
    double m_descent;
    std::optional<double> m_averageCharWidth;
    // What one code point measures, the most asked.
    std::unordered_map<char32_t, double> m_characterAdvances;
    std::unordered_map<char32_t, QRectF> m_characterInks;
    QHash<QString, double> m_advances;
    QHash<QString, QRectF> m_inks;
    std::optional<QRawFont> m_raw;
    std::shared_ptr<TVerticalForms> m_forms;
    bool m_formsLooked = false;
};
