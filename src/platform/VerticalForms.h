// The vertical forms of a face's characters, as its GSUB 'vert' feature substitutes them for vertical
// writing.
#pragma once

#include <QRawFont>
#include <QString>

// The glyph of the character's vertical form in the face, or 0 where the face has none of its own.
quint32 VerticalGlyph(const QRawFont& font, char32_t ch);
// The glyphs of a text for a column: each character's vertical form where the face has one, else its glyph;
// empty where the face lacks a character.
QList<quint32> VerticalGlyphs(const QRawFont& font, const QString& text);
