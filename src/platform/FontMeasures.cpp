// The measures of the fonts in use, kept most recently used first and dropped when the system's fonts change.
#include "platform/FontMeasures.h"

#include "platform/FontDesign.h"
#include "platform/VerticalForms.h"

#include <QCache>
#include <QCoreApplication>
#include <QGlyphRun>
#include <QGuiApplication>
#include <QTextLayout>

#include <atomic>
#include <limits>

namespace {

std::atomic<int> fontsGeneration{0};

// Each thread keeps its own (Qt's fonts are per thread).
struct TKept
{
    // QFont's hash and equality take every attribute that picks its faces and shapes.
    QCache<QFont, std::shared_ptr<TFontMeasures>> fonts{TFontMeasures::MaxKept};
    // By the font at one pixel size: every size of a font shares its faces.
    QHash<QFont, std::shared_ptr<TFontMeasures::TFaces>> faces;
    int generation = -1;
};

constexpr int FacesKept = 256;

TKept& kept()
{
    thread_local TKept k;
    return k;
}

// Qt tells of added and removed faces; the fonts kept then may stand for faces that are gone. The kept fonts
// go before the application does, while Qt's font caches still stand.
void watchFonts()
{
    static bool watching = false;
    if (watching || !qGuiApp)
        return;
    watching = true;
    QObject::connect(qGuiApp, &QGuiApplication::fontDatabaseChanged, [] { ++fontsGeneration; });
    qAddPostRoutine([] {
        ++fontsGeneration;
        kept().fonts.clear();
        kept().faces.clear();
    });
}

template <typename K, typename T> void keepBounded(QHash<K, T>& hash, const K& key, const T& value)
{
    if (hash.size() >= TFontMeasures::MaxTexts)
        hash.clear();
    hash.insert(key, value);
}

// Room for a print's characters at once rather than grown from none.
template <typename T> void keepBounded(std::unordered_map<char32_t, T>& map, char32_t key, const T& value)
{
    if (map.size() >= size_t(TFontMeasures::MaxTexts))
        map.clear();
    if (map.empty())
        map.reserve(64);
    map.insert_or_assign(key, value);
}

} // namespace

std::shared_ptr<TFontMeasures> TFontMeasures::Of(const QFont& font)
{
    watchFonts();
    TKept& k = kept();
    if (k.generation != fontsGeneration) {
        k.fonts.clear();
        k.faces.clear();
        k.generation = fontsGeneration;
    }
    // A size in points measures by the device it is drawn on, which QFont's equality leaves out.
    if (font.pixelSize() <= 0)
        return std::make_shared<TFontMeasures>(font);
    if (const std::shared_ptr<TFontMeasures>* found = k.fonts.object(font))
        return *found;
    auto measures = std::make_shared<TFontMeasures>(font);
    k.fonts.insert(font, new std::shared_ptr<TFontMeasures>(measures));
    return measures;
}

int TFontMeasures::Kept()
{
    return int(kept().fonts.size());
}

int TFontMeasures::FontsGeneration()
{
    watchFonts();
    return fontsGeneration;
}

struct TFontMeasures::TFaces
{
    // A character's glyph in the face Qt takes it from; face -1 where the font itself measures it (no one
    // glyph, or a glyph its shaping does not take from the face's character map).
    struct TGlyph
    {
        int Face = -1;
        quint32 Glyph = 0;
        // The advance in the face's units where it scales as Qt measures the glyph, -1 where not.
        int Units = -1;
        // Where the outline's box scales as Qt bounds the glyph.
        bool Outlined = false;
        TFontDesign::TOutline Outline;
    };

    explicit TFaces(const QFont& font) : Font(font)
    {
        const QRawFont first = QRawFont::fromFont(font);
        if (first.isValid())
            Faces.push_back(first);
        Designs.resize(Faces.size());
    }

    TGlyph Of(char32_t ch)
    {
        const auto it = Glyphs.constFind(ch);
        if (it != Glyphs.cend())
            return *it;
        TGlyph glyph;
        const QString text = QString::fromUcs4(&ch, 1);
        QTextLayout layout(text, Font);
        layout.beginLayout();
        layout.createLine();
        layout.endLayout();
        const QList<QGlyphRun> runs = layout.glyphRuns();
        if (runs.size() == 1 && runs.front().glyphIndexes().size() == 1) {
            const QRawFont face = runs.front().rawFont();
            const QList<quint32> mapped = face.isValid() ? face.glyphIndexesForString(text) : QList<quint32>();
            if (mapped.size() == 1 && mapped.front() != 0 && mapped.front() == runs.front().glyphIndexes().front()) {
                auto found = std::find(Faces.begin(), Faces.end(), face);
                if (found == Faces.end()) {
                    found = Faces.insert(Faces.end(), face);
                    Designs.resize(Faces.size());
                }
                glyph = {int(found - Faces.begin()), mapped.front()};
                designed(glyph);
            }
        }
        keepBounded(Glyphs, ch, glyph);
        return glyph;
    }

    // The face's design, where its glyphs' advances scale from it.
    const TFontDesign* Design(int face) const
    {
        const std::optional<std::optional<TFontDesign>>& design = Designs[size_t(face)];
        return design && *design ? &**design : nullptr;
    }

    // At the size it was first asked.
    QFont Font;
    // The font's first face (as QRawFont::fromFont takes it), then the others characters were found in.
    std::vector<QRawFont> Faces;
    // Each face's design, read when a glyph of it is first found.
    std::vector<std::optional<std::optional<TFontDesign>>> Designs;
    QHash<char32_t, TGlyph> Glyphs;

private:
    // The glyph's advance and outline box by its face's design, each kept where it scales as Qt measures the
    // glyph at the size first asked.
    void designed(TGlyph& glyph)
    {
        const QRawFont& face = Faces[size_t(glyph.Face)];
        std::optional<std::optional<TFontDesign>>& design = Designs[size_t(glyph.Face)];
        if (!design)
            design = TFontDesign::Of(face, Font);
        const int pixels = int(face.pixelSize());
        if (!*design || pixels != face.pixelSize())
            return;
        const TFontDesign& d = **design;
        if (const std::optional<quint32> units = d.Advance(glyph.Glyph)) {
            QPointF asked;
            face.advancesForGlyphIndexes(&glyph.Glyph, &asked, 1);
            if (asked == QPointF(d.Scaled(*units, pixels).value_or(-1), 0))
                glyph.Units = int(*units);
        }
        // A face made bold or slanted by Qt bounds its glyphs otherwise.
        if (Font.bold() || Font.style() != QFont::StyleNormal)
            return;
        if (const std::optional<TFontDesign::TOutline> outline = d.Outline(glyph.Glyph)) {
            glyph.Outline = *outline;
            glyph.Outlined = d.InkBox(*outline, pixels) == face.boundingRect(glyph.Glyph);
        }
    }
};

namespace {

std::shared_ptr<TFontMeasures::TFaces> facesOf(const QFont& font)
{
    TKept& k = kept();
    QFont key = font;
    key.setPixelSize(1);
    if (const auto found = k.faces.constFind(key); found != k.faces.cend())
        return *found;
    if (k.faces.size() >= FacesKept)
        k.faces.clear();
    auto faces = std::make_shared<TFontMeasures::TFaces>(font);
    if (faces->Faces.empty())
        faces = nullptr;
    k.faces.insert(key, faces);
    return faces;
}

} // namespace

TFontMeasures::TFontMeasures(const QFont& font) : m_font(font)
{
    // A face cloned at this size measures as Qt's own face at it, without Qt's set-up of a face anew.
    if (font.pixelSize() > 0) {
        watchFonts();
        if (kept().generation == fontsGeneration)
            m_faces = facesOf(font);
    }
    if (const QRawFont* first = m_faces ? sizedFace(0) : nullptr) {
        m_ascent = first->ascent();
        m_descent = first->descent();
    } else {
        m_ascent = metrics().ascent();
        m_descent = metrics().descent();
    }
}

TFontMeasures::~TFontMeasures() = default;

const QFontMetricsF& TFontMeasures::metrics()
{
    if (!m_metrics)
        m_metrics.emplace(m_font);
    return *m_metrics;
}

const QRawFont* TFontMeasures::sizedFace(int face)
{
    if (m_sizedFaces.size() <= size_t(face))
        m_sizedFaces.resize(m_faces->Faces.size());
    std::optional<QRawFont>& sized = m_sizedFaces[size_t(face)];
    if (!sized) {
        sized = m_faces->Faces[size_t(face)];
        sized->setPixelSize(m_font.pixelSize());
    }
    return sized->isValid() && sized->pixelSize() == m_font.pixelSize() ? &*sized : nullptr;
}

double TFontMeasures::AverageCharWidth()
{
    if (!m_averageCharWidth)
        m_averageCharWidth = metrics().averageCharWidth();
    return *m_averageCharWidth;
}

namespace {

// A character that neither combines with nor formats another and is no control: the string of it shaped
// measures as its glyph.
bool byGlyph(char32_t ch)
{
    switch (QChar::category(ch)) {
    case QChar::Mark_NonSpacing:
    case QChar::Mark_SpacingCombining:
    case QChar::Mark_Enclosing:
    case QChar::Other_Control:
    case QChar::Other_Format:
    case QChar::Other_Surrogate:
    case QChar::Other_PrivateUse:
    case QChar::Other_NotAssigned:
        return false;
    default:
        return true;
    }
}

// A character measured by its glyph alone measures as the string of it shaped: one of the basic plane.
bool measuredAlone(char32_t ch)
{
    return ch <= 0xFFFF && byGlyph(ch);
}

} // namespace

const QRawFont* TFontMeasures::glyphFace(char32_t ch)
{
    if (!m_faces)
        return nullptr;
    const TFaces::TGlyph glyph = m_faces->Of(ch);
    return glyph.Face < 0 ? nullptr : sizedFace(glyph.Face);
}

double TFontMeasures::Advance(QStringView text)
{
    if (const char32_t ch = OneCodePoint(text)) {
        if (const auto found = m_characterAdvances.find(ch); found != m_characterAdvances.end())
            return found->second;
        // Shaping a string of one character costs several times its glyph's advance looked up.
        double advance;
        if (const QRawFont* face = byGlyph(ch) ? glyphFace(ch) : nullptr) {
            // Loading the glyph at a new size costs more than scaling the advance its face is designed with.
            const TFaces::TGlyph glyph = m_faces->Of(ch);
            const TFontDesign* design = glyph.Units >= 0 ? m_faces->Design(glyph.Face) : nullptr;
            const std::optional<double> scaled =
                design ? design->Scaled(quint32(glyph.Units), m_font.pixelSize()) : std::nullopt;
            if (scaled) {
                advance = *scaled;
            } else {
                QPointF glyphAdvance;
                face->advancesForGlyphIndexes(&glyph.Glyph, &glyphAdvance, 1);
                advance = glyphAdvance.x();
            }
        } else {
            advance = measuredAlone(ch) ? metrics().horizontalAdvance(QChar(char16_t(ch)))
                                        : metrics().horizontalAdvance(text.toString());
        }
        keepBounded(m_characterAdvances, ch, advance);
        return advance;
    }
    const QString whole = text.toString();
    const auto it = m_advances.constFind(whole);
    if (it != m_advances.cend())
        return *it;
    const double advance = metrics().horizontalAdvance(whole);
    keepBounded(m_advances, whole, advance);
    return advance;
}

QRectF TFontMeasures::Ink(const QString& text)
{
    const char32_t ch = OneCodePoint(text);
    if (ch) {
        if (const auto found = m_characterInks.find(ch); found != m_characterInks.end())
            return found->second;
    } else if (const auto it = m_inks.constFind(text); it != m_inks.cend()) {
        return *it;
    }
    // A face made bold by Qt bounds its glyphs otherwise at the size it was loaded at than cloned.
    const QRawFont* face = ch && byGlyph(ch) && !m_font.bold() ? glyphFace(ch) : nullptr;
    QRectF ink;
    if (face) {
        // The outline's box scaled where the design gives it, without loading the glyph at this size.
        const TFaces::TGlyph glyph = m_faces->Of(ch);
        const TFontDesign* design = glyph.Outlined ? m_faces->Design(glyph.Face) : nullptr;
        const std::optional<QRectF> designed =
            design ? design->InkBox(glyph.Outline, m_font.pixelSize()) : std::nullopt;
        const QRectF box = designed ? *designed : face->boundingRect(glyph.Glyph);
        // As Qt bounds a text's glyphs: their right and bottom edges reach at least to the pen's start.
        ink = QRectF(box.x(), box.y(), std::max(0.0, box.x() + box.width()) - box.x(),
                     std::max(0.0, box.y() + box.height()) - box.y());
    } else {
        ink = metrics().tightBoundingRect(text);
    }
    if (ch)
        keepBounded(m_characterInks, ch, ink);
    else
        keepBounded(m_inks, text, ink);
    return ink;
}

const QRawFont& TFontMeasures::Raw()
{
    if (!m_raw)
        m_raw = QRawFont::fromFont(m_font);
    return *m_raw;
}

quint32 TFontMeasures::VerticalGlyph(char32_t ch)
{
    if (!m_formsLooked) {
        const QRawFont* first = m_faces ? sizedFace(0) : nullptr;
        m_forms = TVerticalForms::Of(first ? *first : Raw());
        m_formsLooked = true;
    }
    return m_forms ? m_forms->Glyph(ch) : 0;
}
