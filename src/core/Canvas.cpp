// Text drawing by cell tops, whole-pixel advances and transforms; vertical writing glyph by glyph.
#include "core/Canvas.h"

#include "core/AppSub.h"
#include "core/FontSub.h"
#include "core/TextAnswers.h"
#include "platform/Cp932.h"
#include "platform/DisplayList.h"
#include "platform/FontMeasures.h"

#include <QGlyphRun>
#include <QPainter>
#include <QRawFont>

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <memory>
#include <vector>

namespace {

// Characters that turn a quarter clockwise in a column about the middle of their cell (brackets keep their
// side: an opening bracket ends up above the text it opens).
const QString TurnInCell = QStringLiteral("（）「」『』【】〔〕［］｛｝〈〉《》＜＞｢｣");
// Lines and dots that turn a quarter clockwise about their ink and then sit in the middle of the cell.
const QString TurnAboutInk = QStringLiteral("ー－―‐—～〜…‥＝｜＿→←↑↓");
// Marks that move from the lower left of the cell to its upper right.
const QString MoveUpRight = QStringLiteral("、。，．");
// Small kana sit a little higher and further right in a column.
const QString SmallKana = QStringLiteral("ぁぃぅぇぉっゃゅょゎァィゥェォッャュョヮヵヶ");

constexpr int SystemColorFlag = 0x80000000;

// Where a character drawn in a column without a vertical form of its own stands: the first of the lists
// above that holds it, all of one code unit.
enum class TColumnPlace : quint8 { AsItIs, TurnInCell, TurnAboutInk, MoveUpRight, SmallKana };

TColumnPlace columnPlace(const QString& ch)
{
    // The lists' code units sorted, and the high bytes they start with, looked up at every character of a
    // column: most characters' high byte is none of the lists'.
    struct TPlaces
    {
        std::vector<std::pair<char16_t, TColumnPlace>> Sorted;
        std::array<bool, 256> HighBytes{};
    };
    static const TPlaces places = [] {
        TPlaces all;
        for (const auto& [list, place] : {std::pair{&TurnInCell, TColumnPlace::TurnInCell},
                                          {&TurnAboutInk, TColumnPlace::TurnAboutInk},
                                          {&MoveUpRight, TColumnPlace::MoveUpRight},
                                          {&SmallKana, TColumnPlace::SmallKana}})
            for (const QChar c : *list)
                if (std::none_of(all.Sorted.begin(), all.Sorted.end(),
                                 [c](const auto& p) { return p.first == c.unicode(); })) {
                    all.Sorted.emplace_back(c.unicode(), place);
                    all.HighBytes[c.unicode() >> 8] = true;
                }
        std::sort(all.Sorted.begin(), all.Sorted.end(),
                  [](const auto& a, const auto& b) { return a.first < b.first; });
        return all;
    }();
    if (ch.size() != 1 || !places.HighBytes[ch[0].unicode() >> 8])
        return TColumnPlace::AsItIs;
    const char16_t c = ch[0].unicode();
    const auto found = std::lower_bound(places.Sorted.begin(), places.Sorted.end(), c,
                                        [](const auto& p, char16_t code) { return p.first < code; });
    return found != places.Sorted.end() && found->first == c ? found->second : TColumnPlace::AsItIs;
}

} // namespace

QColor ColorRefToQColor(quint32 colorRef)
{
    if (colorRef & SystemColorFlag) {
        // System colours: the window background and the highlight are light; everything else draws as text.
        switch (colorRef & 0xFF) {
        case 5:  // window
        case 15: // button face
            return Qt::white;
        default:
            return Qt::black;
        }
    }
    return QColor(int(colorRef & 0xFF), int((colorRef >> 8) & 0xFF), int((colorRef >> 16) & 0xFF));
}

quint32 QColorToColorRef(const QColor& color)
{
    return quint32(color.red()) | (quint32(color.green()) << 8) | (quint32(color.blue()) << 16);
}

namespace {

// The last code point of a text that holds one; a lone surrogate reads as no character.
char32_t lastCodePoint(QStringView text)
{
    const QChar last = text.back();
    if (last.isLowSurrogate() && text.size() > 1 && text[text.size() - 2].isHighSurrogate())
        return QChar::surrogateToUcs4(text[text.size() - 2], last);
    return last.isSurrogate() ? char32_t(QChar::ReplacementCharacter) : char32_t(last.unicode());
}

// Calls each with every character of the text as SplitCharacters cuts them, without copying them out: text
// is measured far more often than it is kept.
template <typename Each> void forEachCharacter(const QString& text, const Each& each)
{
    // The length in code units of the code point at i, and the code point.
    const auto at = [&text](qsizetype i) -> std::pair<qsizetype, char32_t> {
        if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate())
            return {2, QChar::surrogateToUcs4(text[i], text[i + 1])};
        return {1,
                text[i].isSurrogate() ? char32_t(QChar::ReplacementCharacter) : char32_t(text[i].unicode())};
    };
    for (qsizetype i = 0; i < text.size();) {
        qsizetype n = at(i).first;
        // A variation selector picks the form of the character before it and is drawn with it.
        while (i + n < text.size()) {
            const auto [length, code] = at(i + n);
            if (!IsVariationSelector(code))
                break;
            n += length;
        }
        each(QStringView(text).mid(i, n));
        i += n;
    }
}

} // namespace

QStringList SplitCharacters(const QString& text)
{
    thread_local TTextAnswers<QString, QStringList> kept;
    return kept.Get(text, [&] {
        QStringList chars;
        chars.reserve(text.size());
        forEachCharacter(text, [&chars](QStringView ch) { chars << ch.toString(); });
        return chars;
    });
}

qsizetype CharacterCount(const QString& text)
{
    qsizetype count = 0;
    forEachCharacter(text, [&count](QStringView) { ++count; });
    return count;
}

namespace {

bool fullWidth(const QString& ch)
{
    bool ok = true;
    const QByteArray bytes = Cp932::fromUnicode(ch, &ok);
    if (ok)
        return bytes.size() >= 2;
    const char32_t c = ch.toUcs4().value(0);
    return c >= 0x1100 && !(c >= 0xFF61 && c <= 0xFF9F);
}

bool isFullWidth(QStringView ch)
{
    // Asked of every character drawn or measured in a column; the answers of the basic plane are kept.
    if (ch.size() != 1)
        return fullWidth(ch.toString());
    // 0 not asked yet, 1 no, 2 yes: every thread finds the same answer.
    static std::atomic<quint8> known[0x10000];
    std::atomic<quint8>& answer = known[ch[0].unicode()];
    quint8 found = answer.load(std::memory_order_relaxed);
    if (found == 0) {
        found = fullWidth(ch.toString()) ? 2 : 1;
        answer.store(found, std::memory_order_relaxed);
    }
    return found == 2;
}

} // namespace

bool IsFullWidthCharacter(const QString& ch)
{
    return isFullWidth(ch);
}

TCanvas::TCanvas(QPainter* painter, int dpiX, int dpiY) : m_painter(painter), m_dpiX(dpiX), m_dpiY(dpiY)
{
    SetFont(m_font);
}

TCanvas::TCanvas(TTextEms& ems, int dpiX, int dpiY) : TCanvas(nullptr, dpiX, dpiY)
{
    m_ems = &ems;
}

void TCanvas::SetFont(const TFontSpec& font)
{
    m_font = font;
    m_vertical = font.name.startsWith(u'@');
    m_height = -int(RoundHalfAway(font.size * double(m_dpiY) / 72.0));
    m_dirty = true;
}

void TCanvas::SetFontKeepHeight(const TFontSpec& font)
{
    m_font = font;
    m_vertical = font.name.startsWith(u'@');
    m_dirty = true;
}

void TCanvas::SetFontHeight(int height)
{
    if (height != m_height) {
        m_height = height;
        m_dirty = true;
    }
}

namespace {

// The Qt font a canvas draws a font with, before its size: no hinting, so that measures do not depend on
// the device; the width factor is the canvas's own transform.
QFont unsizedFont(const TFontSpec& font)
{
    TFontSpec spec = font;
    spec.width = 0;
    QFont qfont = ToQFont(spec);
    qfont.setHintingPreference(QFont::PreferNoHinting);
    qfont.setKerning(false);
    return qfont;
}

int pixelSizeOf(const QFont& unsized, int height, int dpiY)
{
    qint64 pixels;
    if (height < 0) {
        pixels = -qint64(height);
    } else if (height > 0) {
        QFont font = unsized;
        font.setPixelSize(1000);
        const std::shared_ptr<TFontMeasures> unit = TFontMeasures::Of(font);
        const double cell = unit->Ascent() + unit->Descent();
        pixels = qint64(RoundHalfAway(height * 1000.0 / (cell > 0 ? cell : 1000.0)));
    } else {
        pixels = qint64(RoundHalfAway(12 * double(dpiY) / 72.0));
    }
    return int(std::clamp<qint64>(pixels, 1, 32767));
}

// What a canvas's font and height came to, kept for those a thread's canvases set: fitting text sets the same
// sizes again and again, in many frames and rooms, each time a new Qt font to look up. The measures are only
// watched: those the kept fonts let go (the system's fonts changed, or the program ends) are looked up again.
struct TRefreshedKey
{
    TFontSpec Font;
    int Height = 0;
    int DpiY = 0;
    bool operator==(const TRefreshedKey&) const = default;
    // A thread sets few faces: the name's length tells them apart enough, and is not read character by
    // character at every size.
    friend size_t qHash(const TRefreshedKey& key, size_t seed = 0)
    {
        return qHashMulti(seed, key.Font.name.size(), key.Font.charset, key.Font.size, key.Font.style,
                          key.Font.escapement, key.Font.orientation, key.Font.width, key.Height, key.DpiY);
    }
};

struct TRefreshed
{
    std::weak_ptr<TFontMeasures> Measures;
    double WidthScale = 1.0;
};

// As many as the measures kept; all go at once past that.
constexpr qsizetype RefreshedKept = TFontMeasures::MaxKept;

struct TRefreshedFonts
{
    int Generation = 0;
    QHash<TRefreshedKey, TRefreshed> Fonts;
};

TRefreshedFonts& refreshedFonts()
{
    thread_local TRefreshedFonts kept;
    return kept;
}

} // namespace

int TCanvas::PixelSize(const TFontSpec& font, int height, int dpiY)
{
    // Only a cell height asks the face.
    return pixelSizeOf(height > 0 ? unsizedFont(font) : QFont(), height, dpiY);
}

void TCanvas::refreshAnew() const
{
    const int generation = TFontMeasures::FontsGeneration();
    for (const TRecentFont& recent : m_recent)
        if (recent.Measures && recent.Height == m_height && recent.Generation == generation &&
            recent.Font == m_font) {
            m_measures = recent.Measures;
            m_qfont = m_measures->Font();
            m_widthScale = recent.WidthScale;
            m_dirty = false;
            measured();
            return;
        }
    refreshKept(generation);
    m_recent[m_nextRecent] = {m_font, m_height, generation, m_measures, m_widthScale};
    m_nextRecent = (m_nextRecent + 1) % m_recent.size();
}

void TCanvas::refreshKept(int generation) const
{
    TRefreshedFonts& kept = refreshedFonts();
    if (kept.Generation != generation) {
        kept.Fonts.clear();
        kept.Generation = generation;
    }
    TRefreshedKey key{m_font, m_height, m_dpiY};
    if (const auto found = kept.Fonts.constFind(key); found != kept.Fonts.cend())
        if (std::shared_ptr<TFontMeasures> measures = found->Measures.lock()) {
            m_measures = std::move(measures);
            m_qfont = m_measures->Font();
            m_widthScale = found->WidthScale;
            m_dirty = false;
            measured();
            return;
        }
    m_qfont = unsizedFont(m_font);
    m_qfont.setPixelSize(pixelSizeOf(m_qfont, m_height, m_dpiY));
    // Fitting text tries the same few sizes again and again: their measures are kept, and drawing with the
    // kept font finds its faces loaded.
    m_measures = TFontMeasures::Of(m_qfont);
    m_qfont = m_measures->Font();
    m_widthScale = 1.0;
    m_dirty = false;
    measured();
    if (m_font.width > 0) {
        const double natural = m_measures->AverageCharWidth();
        if (natural > 0)
            m_widthScale = m_font.width / natural;
    }
    if (kept.Fonts.size() >= RefreshedKept && !kept.Fonts.contains(key))
        kept.Fonts.clear();
    kept.Fonts.insert(std::move(key), {m_measures, m_widthScale});
}

const QFont& TCanvas::QtFont() const
{
    refresh();
    return m_qfont;
}

double TCanvas::widthScale() const
{
    refresh();
    return m_widthScale;
}

void TCanvas::measured() const
{
    m_ascent = int(RoundHalfAway(m_measures->Ascent()));
    m_cellHeight = m_ascent + int(RoundHalfAway(m_measures->Descent()));
}

int TCanvas::Ascent() const
{
    refresh();
    return m_ascent;
}

int TCanvas::TextHeight() const
{
    refresh();
    return m_cellHeight;
}

int TCanvas::Advance(const QString& ch) const
{
    return advance(ch);
}

int TCanvas::advance(QStringView ch) const
{
    refresh();
    // A width factor stretches the run along its baseline, down the column in vertical writing.
    const bool vertical = IsVertical();
    if (vertical && isFullWidth(ch))
        return m_widthScale == 1.0 ? TextHeight() : int(RoundHalfAway(TextHeight() * m_widthScale));
    return int(RoundHalfAway(m_measures->Advance(ch) * m_widthScale));
}

namespace {

// What a text's width reads: its measures (which give the cell height too), the width factor and the
// direction.
struct TWidthKey
{
    const TFontMeasures* Measures = nullptr;
    double WidthScale = 1.0;
    bool Vertical = false;
    QString Text;
    bool operator==(const TWidthKey&) const = default;
    friend size_t qHash(const TWidthKey& key, size_t seed = 0)
    {
        return qHashMulti(seed, quintptr(key.Measures), key.WidthScale, key.Vertical, key.Text);
    }
};

} // namespace

int TCanvas::TextWidth(const QString& text) const
{
    refresh();
    // Fitting measures the same texts again and again at the same few sizes, in many frames and rooms: every
    // answer is kept by all an advance reads, its measures held so that no other measures take their place,
    // and all go at once past a bound.
    constexpr qsizetype KeptTexts = 16384, HeldMeasures = 256;
    thread_local QHash<TWidthKey, int> widths;
    thread_local QHash<const TFontMeasures*, std::shared_ptr<TFontMeasures>> held;
    TWidthKey key{m_measures.get(), m_widthScale, m_vertical, text};
    int width = 0;
    if (const auto found = widths.constFind(key); found != widths.cend()) {
        width = *found;
    } else {
        forEachCharacter(text, [&](QStringView ch) { width += advance(ch); });
        if (widths.size() >= KeptTexts || (held.size() >= HeldMeasures && !held.contains(key.Measures))) {
            widths.clear();
            held.clear();
        }
        held.insert(key.Measures, m_measures);
        widths.insert(std::move(key), width);
    }
    return width;
}

int TCanvas::CharactersThatFit(const QString& text, int maxExtent) const
{
    int width = 0;
    int count = 0;
    forEachCharacter(text, [&](QStringView ch) {
        if (width > maxExtent)
            return;
        width += advance(ch);
        if (width <= maxExtent)
            count += ch.size();
    });
    return count;
}

void TCanvas::TextOut(int x, int y, const QString& text)
{
    const QStringList chars = SplitCharacters(text);
    QList<int> positions;
    positions.reserve(chars.size());
    int pos = 0;
    for (const QString& ch : chars) {
        positions << pos;
        pos += Advance(ch);
    }
    drawRun(x, y, chars, positions);
}

void TCanvas::ExtTextOut(int x, int y, const QString& text, const QList<int>& advances,
                         const std::optional<QRect>& clip)
{
    if (!m_painter && !m_ems)
        return;
    // A clipped run takes QPainter's own way into a recording.
    if (!m_painter && clip) {
        m_ems->Unread = true;
        return;
    }
    const QStringList chars = SplitCharacters(text);
    QList<int> positions;
    positions.reserve(chars.size());
    int pos = 0;
    for (qsizetype i = 0; i < chars.size(); ++i) {
        positions << pos;
        pos += advances.value(i);
    }
    if (clip) {
        m_painter->save();
        m_painter->setClipRect(*clip, Qt::IntersectClip);
    }
    drawRun(x, y, chars, positions);
    if (clip)
        m_painter->restore();
}

namespace {

// A run's characters drawn by a painter.
class TPainterRun
{
public:
    explicit TPainterRun(QPainter& painter) : m_painter(painter) {}
    QTransform transform() const { return m_painter.transform(); }
    void setTransform(const QTransform& transform) { m_painter.setTransform(transform); }
    void translate(const QPointF& by) { m_painter.translate(by); }
    void rotate(double degrees) { m_painter.rotate(degrees); }
    void setFont(const QFont& font) { m_painter.setFont(font); }
    void text(const QPointF& at, const QString& ch) { TDisplayList::DrawText(m_painter, at, ch); }
    // The character's own vertical form, the glyph of the measures' face.
    void verticalForm(const QPointF& at, const QString& ch, TFontMeasures& measures, quint32 glyph)
    {
        // A recording keeps the character and notes its form, so that the printed text still reads as it.
        if (auto* list = dynamic_cast<TDisplayList*>(m_painter.device())) {
            const size_t before = list->Items().size();
            TDisplayList::DrawText(m_painter, at, ch);
            list->MarkVerticalForms(before);
            return;
        }
        QGlyphRun run;
        run.setRawFont(measures.Raw());
        run.setGlyphIndexes({glyph});
        run.setPositions({QPointF(0, 0)});
        m_painter.drawGlyphRun(at, run);
    }

private:
    QPainter& m_painter;
};

// A run's characters read as a recording of them would read, with nothing drawn: the transforms are the
// ones a painter of a recording's own takes (from none), set by the same steps.
class TEmRun
{
public:
    TEmRun(TTextEms& ems, const QFont& font, int dpiY)
        : m_ems(ems), m_dpiY(dpiY), m_plainFont(TDisplayList::PlainFont(font)),
          m_pixels(FontPixels(font, dpiY))
    {
        // A size in points reads as the recording's device resolves it.
        if (font.pixelSize() <= 0)
            m_ems.Unread = true;
    }
    QTransform transform() const { return m_world; }
    void setTransform(const QTransform& transform) { m_world = transform; }
    void translate(const QPointF& by) { m_world.translate(by.x(), by.y()); }
    void rotate(double degrees) { m_world.rotate(degrees); }
    // Only a character with a variation selector takes another font, and it takes QPainter's own way.
    void setFont(const QFont&) { m_ems.Unread = true; }
    void text(const QPointF& at, const QString& ch)
    {
        if (m_ems.Unread)
            return;
        if (!m_plainFont || !TDisplayList::KeepsAsItStandsInPlainFont(at, ch)) {
            m_ems.Unread = true;
            return;
        }
        if (std::all_of(ch.cbegin(), ch.cend(), [](QChar c) { return c.isSpace(); }))
            return;
        const double mm = EmOfRunMm(m_pixels, m_world, m_dpiY);
        auto& [least, most] = m_ems.Em;
        least = least < 0 ? mm : std::min(least, mm);
        most = std::max(most, mm);
    }
    void verticalForm(const QPointF& at, const QString& ch, TFontMeasures&, quint32) { text(at, ch); }

private:
    TTextEms& m_ems;
    int m_dpiY;
    // What the run's font reads alike at every character.
    bool m_plainFont;
    double m_pixels;
    QTransform m_world;
};

} // namespace

void TCanvas::drawRun(int x, int y, const QStringList& chars, const QList<int>& positions)
{
    if ((!m_painter && !m_ems) || chars.isEmpty())
        return;
    refresh();
    const int escapement = IsVertical() ? m_font.escapement - 2700 : m_font.escapement;
    if (!m_painter) {
        TEmRun run(*m_ems, m_qfont, m_dpiY);
        run.translate(QPointF(x, y));
        if (escapement % 3600 != 0)
            run.rotate(-escapement / 10.0);
        setRun(run, chars, positions);
        return;
    }
    QPainter& p = *m_painter;
    p.save();
    p.setFont(m_qfont);
    p.setPen(m_color);
    p.setBrush(Qt::NoBrush);
    p.translate(x, y);
    if (escapement % 3600 != 0)
        p.rotate(-escapement / 10.0);
    TPainterRun run(p);
    setRun(run, chars, positions);
    p.restore();
}

template <typename Run> void TCanvas::setRun(Run& run, const QStringList& chars, const QList<int>& positions)
{
    const QTransform origin = run.transform();
    const double ascent = Ascent();
    // A character with a variation selector takes its form from the face that holds the variants.
    std::optional<QFont> variantFont;
    // The painter takes a font anew only where it changes: setting one resolves it against the device.
    bool variant = false;
    for (qsizetype i = 0; i < chars.size(); ++i) {
        const QString& ch = chars[i];
        const int pos = positions[i];
        if (const bool selector = !ch.isEmpty() && IsVariationSelector(lastCodePoint(ch)); selector != variant) {
            if (selector && !variantFont) {
                variantFont = m_qfont;
                variantFont->setFamilies(QStringList{VariantFontFace} + m_qfont.families());
            }
            run.setFont(selector ? *variantFont : m_qfont);
            variant = selector;
        }
        if (!IsVertical()) {
            QTransform t = QTransform::fromTranslate(pos, 0);
            if (m_widthScale != 1.0)
                t = QTransform::fromScale(m_widthScale, 1.0) * t;
            run.setTransform(t * origin);
            run.text(QPointF(0, ascent), ch);
        } else if (IsFullWidthCharacter(ch)) {
            // Stretched down the column from the top of its cell, narrowed across about its middle.
            const double across = m_uprightWidth;
            run.setTransform(QTransform(across, 0, 0, m_widthScale, -TextHeight() / 2.0 * (1 - across),
                                        pos * (1 - m_widthScale)) *
                             origin);
            setUpright(run, ch, pos);
        } else {
            // A half-width character lies on its side, its top towards the right edge of the column.
            run.setTransform(QTransform::fromScale(m_widthScale, 1.0) * QTransform().rotate(90) *
                             QTransform::fromTranslate(0, pos) * origin);
            run.text(QPointF(0, ascent), ch);
        }
    }
}

// One full-width character in its cell of a column whose right edge is at x = 0.
template <typename Run> void TCanvas::setUpright(Run& run, const QString& ch, int top)
{
    const double cell = TextHeight();
    const double ascent = Ascent();
    const double advance = m_measures->Advance(ch);
    const QPointF glyphOrigin(-cell + (cell - advance) / 2.0, top + ascent);
    const QPointF cellCentre(-cell / 2.0, top + cell / 2.0);
    // The face's own vertical form stands as it is; only characters without one are turned or moved.
    if (const char32_t code = OneCodePoint(ch); code != 0)
        if (const quint32 glyph = m_measures->VerticalGlyph(code); glyph != 0) {
            run.verticalForm(glyphOrigin, ch, *m_measures, glyph);
            return;
        }
    switch (columnPlace(ch)) {
    case TColumnPlace::TurnInCell:
        run.translate(cellCentre);
        run.rotate(90);
        run.translate(-cellCentre);
        run.text(glyphOrigin, ch);
        break;
    case TColumnPlace::TurnAboutInk: {
        const QPointF ink = glyphOrigin + m_measures->Ink(ch).center();
        run.translate(cellCentre);
        run.rotate(90);
        run.translate(-ink);
        run.text(glyphOrigin, ch);
        break;
    }
    case TColumnPlace::MoveUpRight: {
        // Mirror the ink box through the middle of the cell, without turning the mark.
        const QRectF ink = m_measures->Ink(ch).translated(glyphOrigin);
        const double dx = (-cell - ink.right()) - ink.left();
        const double dy = (2.0 * top + cell - ink.bottom()) - ink.top();
        run.text(glyphOrigin + QPointF(dx, dy), ch);
        break;
    }
    case TColumnPlace::SmallKana:
        run.text(glyphOrigin + QPointF(cell / 10.0, -cell / 10.0), ch);
        break;
    case TColumnPlace::AsItIs:
        run.text(glyphOrigin, ch);
        break;
    }
}

bool ExtTextOutCompat(TCanvas& canvas, int x, int y, int options, const QRect* clip, const QString& text,
                      int count, const int* advances)
{
    if (!canvas.Painter() || count < 0 || count > text.size())
        return false;
    QList<int> list;
    list.reserve(count);
    for (int i = 0; i < count; ++i)
        list << (advances ? advances[i] : 0);
    std::optional<QRect> clipRect;
    if (clip && (options & EtoClipped))
        clipRect = *clip;
    canvas.ExtTextOut(x, y, text.left(count), list, clipRect);
    return true;
}
