// The measures of the fonts in use, kept most recently used first and dropped when the system's fonts change.
#include "platform/FontMeasures.h"

#include "platform/VerticalForms.h"

#include <QCache>
#include <QCoreApplication>
#include <QGuiApplication>

#include <atomic>

namespace {

std::atomic<int> fontsGeneration{0};

// Each thread keeps its own (Qt's fonts are per thread).
struct TKept
{
    // QFont's hash and equality take every attribute that picks its faces and shapes.
    QCache<QFont, std::shared_ptr<TFontMeasures>> fonts{TFontMeasures::MaxKept};
    int generation = -1;
};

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
    });
}

template <typename K, typename T> void keepBounded(QHash<K, T>& hash, const K& key, const T& value)
{
    if (hash.size() >= TFontMeasures::MaxTexts)
        hash.clear();
    hash.insert(key, value);
}

} // namespace

std::shared_ptr<TFontMeasures> TFontMeasures::Of(const QFont& font)
{
    watchFonts();
    TKept& k = kept();
    if (k.generation != fontsGeneration) {
        k.fonts.clear();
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

TFontMeasures::TFontMeasures(const QFont& font)
    : m_font(font), m_metrics(m_font), m_ascent(m_metrics.ascent()), m_descent(m_metrics.descent())
{
}

TFontMeasures::~TFontMeasures() = default;

double TFontMeasures::AverageCharWidth()
{
    if (!m_averageCharWidth)
        m_averageCharWidth = m_metrics.averageCharWidth();
    return *m_averageCharWidth;
}

namespace {

// A character measured by its glyph alone measures as the string of it shaped: one of the basic plane that
// neither combines with nor formats another and is no control.
bool measuredAlone(char32_t ch)
{
    if (ch > 0xFFFF)
        return false;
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

} // namespace

double TFontMeasures::Advance(QStringView text)
{
    if (const char32_t ch = OneCodePoint(text)) {
        const auto it = m_characterAdvances.constFind(ch);
        if (it != m_characterAdvances.cend())
            return *it;
        // Shaping a string of one character costs several times its glyph's advance looked up.
        const double advance = measuredAlone(ch) ? m_metrics.horizontalAdvance(QChar(char16_t(ch)))
                                                 : m_metrics.horizontalAdvance(text.toString());
        keepBounded(m_characterAdvances, ch, advance);
        return advance;
    }
    const QString whole = text.toString();
    const auto it = m_advances.constFind(whole);
    if (it != m_advances.cend())
        return *it;
    const double advance = m_metrics.horizontalAdvance(whole);
    keepBounded(m_advances, whole, advance);
    return advance;
}

QRectF TFontMeasures::Ink(const QString& text)
{
    const auto it = m_inks.constFind(text);
    if (it != m_inks.cend())
        return *it;
    const QRectF ink = m_metrics.tightBoundingRect(text);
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
        m_forms = TVerticalForms::Of(Raw());
        m_formsLooked = true;
    }
    return m_forms ? m_forms->Glyph(ch) : 0;
}
