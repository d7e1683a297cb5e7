// Text maps for characters beyond the BMP in PDF files written by Qt: its writer maps glyphs back to BMP
// code points only, so 𠮷 and kin would print but not come back as text.
#pragma once

#include <QByteArray>
#include <QHash>
#include <QRawFont>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

// The glyphs drawn into a document, face by face, in the order each glyph was first drawn, with the
// text each stands for (empty when unknown). Every face starts with glyph 0, as the writer's subsets do.
class TGlyphUse
{
public:
    struct Face
    {
        QRawFont font;
        QList<quint32> glyphs{0};
        QStringList texts{QString()};
        QHash<quint32, qsizetype> order{{0, 0}};
    };

    void Note(const QRawFont& font, quint32 glyph, const QString& text);
    const std::vector<Face>& Faces() const { return m_faces; }
    bool IsEmpty() const { return m_faces.empty(); }

private:
    std::vector<Face> m_faces;
    QHash<QString, size_t> m_byKey;
    QRawFont m_lastFont;
    std::optional<size_t> m_last;
};

// The PostScript name of a face (name 6 of its naming table), empty when it has none.
QString PostScriptName(const QRawFont& font);

// One embedded font of a PDF as its writer left it: what its text map says and how many glyphs it holds.
struct TPdfFontMap
{
    int toUnicodeObject = 0;
    QByteArray baseFont;
    int glyphCount = -1;            // -1: unknown
    QHash<quint32, QString> mapped; // glyph (CID) to text
};

// Reads the embedded fonts of a PDF written by Qt (classic cross-reference table, Type0 fonts).
std::vector<TPdfFontMap> ReadPdfFontMaps(const QByteArray& pdf);

// Appends an incremental update to the PDF that gives every glyph beyond the BMP its text, where the
// glyph order of a font agrees with the use in every glyph its map names. Returns the number of glyphs
// given a text; the PDF is left as it is when nothing needs adding or nothing can be matched safely.
int AddTextBeyondBmp(QByteArray& pdf, const TGlyphUse& use);
// The same for a PDF file, read piece by piece and completed by appending the update, so that the file of a
// long run is never held whole; a file that cannot be completed safely keeps its bytes.
int AddTextBeyondBmpToFile(const QString& path, const TGlyphUse& use);
