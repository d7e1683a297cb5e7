// The vertical forms of a face's characters, as its GSUB 'vert' feature substitutes them for vertical
// writing.
#pragma once

#include <QHash>
#include <QRawFont>
#include <QString>

#include <memory>

struct hb_face_t;
struct hb_font_t;

// One face's vertical forms, each character shaped once for top-to-bottom writing.
class TVerticalForms
{
public:
    // The forms of the raw font's face, shared by all its sizes; null for an invalid font. The faces met
    // last are kept; all are dropped when the fonts on the system change.
    static std::shared_ptr<TVerticalForms> Of(const QRawFont& font);

    explicit TVerticalForms(const QRawFont& face);
    TVerticalForms(const TVerticalForms&) = delete;
    TVerticalForms& operator=(const TVerticalForms&) = delete;
    ~TVerticalForms();

    // The glyph of the character's vertical form, or 0 where the face has none of its own.
    quint32 Glyph(char32_t ch);

private:
    QRawFont m_font; // read by HarfBuzz's table callback
    hb_face_t* m_face = nullptr;
    hb_font_t* m_hbFont = nullptr;
    QHash<char32_t, quint32> m_forms;
};

// The glyph of the character's vertical form in the face, or 0 where the face has none of its own.
quint32 VerticalGlyph(const QRawFont& font, char32_t ch);
// The glyphs of a text for a column: each character's vertical form where the face has one, else its glyph;
// empty where the face lacks a character.
QList<quint32> VerticalGlyphs(const QRawFont& font, const QString& text);
