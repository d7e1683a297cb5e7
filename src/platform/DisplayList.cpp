// The recording paint device and its engine.
#include "platform/DisplayList.h"

#include "platform/FontMeasures.h"
#include "platform/PdfTextMap.h"
#include "platform/VerticalForms.h"

#include <QPaintEngine>
#include <QPainter>
#include <QPixmap>
#include <QRawFont>
#include <QTextLayout>

#include <cmath>
#include <optional>

// Records what a QPainter draws as a list of items and draws that list again on another painter.
// The painter first passes changed state to updateState, then each drawing call has add() append
// an item carrying a copy of that state. On replay, prepareReplay turns text into glyph runs sized
// for the target and keeps them for the next replay at the same scale and turn; other items go
// through drawItem. When the target is itself a recording, the items are passed on one by one
// instead. DrawText can append a single plain character directly, bypassing QPainter's text
// shaping.
class TRecordingEngine : public QPaintEngine
{
public:
    explicit TRecordingEngine(TDisplayList* list) : QPaintEngine(AllFeatures), m_list(list) {}

    bool begin(QPaintDevice*) override
    {
        m_transform = QTransform();
        m_pen = QPen();
        m_brush = QBrush();
        m_clipped = false;
        m_clipEnabled = true;
        m_clip = QPainterPath();
        m_opacity = 1.0;
        return true;
    }
    bool end() override { return true; }
    Type type() const override { return User; }

    void updateState(const QPaintEngineState& state) override
    {
        // Only the parts flagged dirty are valid to take over. The transform comes before the
        // clips because applyClip maps through m_transform, and the enabled flag comes last
        // because applyClip switches clipping on.
        const DirtyFlags dirty = state.state();
        if (dirty & DirtyTransform)
            m_transform = state.transform();
        if (dirty & DirtyPen)
            m_pen = state.pen();
        if (dirty & DirtyBrush)
            m_brush = state.brush();
        if (dirty & DirtyOpacity)
            m_opacity = state.opacity();
        if (dirty & DirtyClipPath)
            applyClip(state.clipOperation(), state.clipPath());
        if (dirty & DirtyClipRegion) {
            QPainterPath path;
            path.addRegion(state.clipRegion());
            applyClip(state.clipOperation(), path);
        }
        if (dirty & DirtyClipEnabled)
            m_clipEnabled = state.isClipEnabled();
    }

    void drawPath(const QPainterPath& path) override
    {
        TDisplayItem& item = add(TDisplayItem::Path);
        item.path = path;
    }

    void drawPolygon(const QPointF* points, int count, PolygonDrawMode mode) override
    {
        QPainterPath path;
        if (count <= 0)
            return;
        path.moveTo(points[0]);
        for (int i = 1; i < count; ++i)
            path.lineTo(points[i]);
        if (mode != PolylineMode)
            path.closeSubpath();
        path.setFillRule(mode == WindingMode ? Qt::WindingFill : Qt::OddEvenFill);
        TDisplayItem& item = add(TDisplayItem::Path);
        item.path = path;
        // An open polyline has no inside, so the current brush must not fill it on replay.
        if (mode == PolylineMode)
            item.brush = Qt::NoBrush;
    }

    void drawPixmap(const QRectF& r, const QPixmap& pm, const QRectF& sr) override
    {
        // Pixmaps are stored as images, so the list has one kind of picture item to replay.
        drawImage(r, pm.toImage(), sr, Qt::AutoColor);
    }

    void drawImage(const QRectF& r, const QImage& image, const QRectF& sr, Qt::ImageConversionFlags) override
    {
        TDisplayItem& item = add(TDisplayItem::Image);
        item.image = image;
        item.target = r;
        item.source = sr;
    }

    void drawTextItem(const QPointF& p, const QTextItem& textItem) override
    {
        TDisplayItem& item = add(TDisplayItem::Text);
        item.font = textItem.font();
        item.text = textItem.text();
        item.position = p;
    }

private:
    void applyClip(Qt::ClipOperation op, const QPainterPath& logical)
    {
        // The clip is kept in device coordinates, since the transform may change between setting
        // the clip and drawing under it. replay therefore sets it under the base transform alone,
        // without the item's own.
        const QPainterPath device = m_transform.map(logical);
        switch (op) {
        case Qt::NoClip:
            m_clipped = false;
            m_clip = QPainterPath();
            return;
        case Qt::ReplaceClip:
            m_clip = device;
            break;
        case Qt::IntersectClip:
            // With no clip in force there is nothing to intersect, and m_clip is an empty path
            // that would cut everything away, so the new path is taken whole.
            m_clip = m_clipped ? m_clip.intersected(device) : device;
            break;
        }
        m_clipped = true;
        m_clipEnabled = true;
    }

    TDisplayItem& add(TDisplayItem::Kind kind)
    {
        // The returned reference points into the vector and holds only until the next item is
        // appended; callers fill in their fields at once.
        TDisplayItem& item = m_list->m_items.emplace_back();
        item.kind = kind;
        item.transform = m_transform;
        item.pen = m_pen;
        item.brush = m_brush;
        // A clip that is set but disabled stays in m_clip for a later enabling, while the item is
        // recorded as unclipped.
        item.clipped = m_clipped && m_clipEnabled;
        if (item.clipped)
            item.clip = m_clip;
        item.opacity = m_opacity;
        return item;
    }

    TDisplayList* m_list;
    QTransform m_transform;
    QPen m_pen;
    QBrush m_brush;
    bool m_clipped = false;
    bool m_clipEnabled = true;
    QPainterPath m_clip;
    double m_opacity = 1.0;
};

// The engine holds a plain pointer to this list and appends to its m_items, so the list must stay
// at one address as long as the engine lives.
TDisplayList::TDisplayList(QSize size, int dpiX, int dpiY)
    : m_size(size), m_dpiX(dpiX), m_dpiY(dpiY), m_engine(std::make_unique<TRecordingEngine>(this))
{
}

TDisplayList::~TDisplayList() = default;

void TDisplayList::Reset(QSize size, int dpiX, int dpiY)
{
    m_size = size;
    m_dpiX = dpiX;
    m_dpiY = dpiY;
    m_items.clear();
    // The plan must go with the items: prepareReplay recognises it by scale, turn and item count,
    // and a new recording with the same count would otherwise be drawn with the old glyphs.
    m_replay.reset();
}

QPaintEngine* TDisplayList::paintEngine() const
{
    return m_engine.get();
}

int TDisplayList::metric(PaintDeviceMetric metric) const
{
    switch (metric) {
    case PdmWidth:
        return m_size.width();
    case PdmHeight:
        return m_size.height();
    case PdmWidthMM:
        // Pixels over dots per inch give inches, and an inch is 25.4 mm: 960 pixels at 96 dpi
        // report 254 mm.
        return qRound(m_size.width() * 25.4 / m_dpiX);
    case PdmHeightMM:
        return qRound(m_size.height() * 25.4 / m_dpiY);
    case PdmNumColors:
        return INT_MAX;
    case PdmDepth:
        return 32;
    case PdmDpiX:
    case PdmPhysicalDpiX:
        return m_dpiX;
    case PdmDpiY:
    case PdmPhysicalDpiY:
        return m_dpiY;
    case PdmDevicePixelRatio:
        return 1;
    case PdmDevicePixelRatioScaled:
        return int(devicePixelRatioFScale());
    default:
        return QPaintDevice::metric(metric);
    }
}

namespace {

// The uniform scale of an affine transform, 0 when it scales unevenly, shears or is projective.
double uniformScale(const QTransform& t)
{
    if (!t.isAffine())
        return 0;
    // The rows of the matrix are the images of the two unit axes. They must be equally long and at
    // right angles, within a tolerance that grows with the scale. A quarter turn at double size
    // gives 2; scaling by 2 across and 3 down gives 0.
    const double scale = std::hypot(t.m11(), t.m12());
    const bool uniform = std::abs(scale - std::hypot(t.m21(), t.m22())) < 1e-9 * qMax(1.0, scale) &&
                         std::abs(t.m11() * t.m21() + t.m12() * t.m22()) < 1e-9 * qMax(1.0, scale * scale);
    return uniform ? scale : 0;
}

// Leaves the translation out, so glyphs prepared for one place also serve a replay shifted
// elsewhere. The comparison is exact: the slightest change of scale counts as different.
bool sameLinear(const QTransform& a, const QTransform& b)
{
    return a.m11() == b.m11() && a.m12() == b.m12() && a.m21() == b.m21() && a.m22() == b.m22();
}

} // namespace

namespace {

bool isVariationSelector(char32_t c)
{
    // A selector changes the look of the character before it, so it must stay attached to that
    // character when glyphs are looked up.
    return (c >= 0xFE00 && c <= 0xFE0F) || (c >= 0xE0100 && c <= 0xE01EF);
}

// The characters of a text: a code point with the variation selectors that follow it.
QStringList characters(const QString& text)
{
    QStringList out;
    for (qsizetype i = 0; i < text.size();) {
        // Only a complete surrogate pair takes two units; a lone half counts as a character of its
        // own.
        const qsizetype n =
            text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate() ? 2 : 1;
        const QString ch = text.mid(i, n);
        if (!out.isEmpty() && isVariationSelector(ch.toUcs4().value(0)))
            out.last() += ch;
        else
            out << ch;
        i += n;
    }
    return out;
}

// Glyphs of one face gathered for a run.
struct RunBuilder
{
    QRawFont raw;
    // The three lists run in parallel, one entry per glyph. A text entry is empty where no single
    // character can be assigned to the glyph.
    QList<quint32> glyphs;
    QList<QPointF> positions;
    QStringList texts;
};

// The hinted first face a text font draws with, at a pixel size. Loading a face asks the system's font
// configuration (a few million instructions each time); sizing a loaded face does not. So each face is loaded
// once, at one size, and every size is cut from it; the faces and sizes a print uses are few. Unhinted glyphs
// would keep the recorded advances too, but the glyph cache serves hinted glyphs far faster. Drawing is
// GUI-thread only.
QRawFont drawingFace(const QFont& font, double pixelSize)
{
    struct TKept
    {
        QHash<QString, QRawFont> faces;
        QHash<QString, QRawFont> sizes;
        int generation = -1;
    };
    static TKept kept;
    // Kept faces are valid for one state of the installed fonts; a changed generation number
    // discards both caches before any lookup.
    if (kept.generation != TFontMeasures::FontsGeneration()) {
        kept.faces.clear();
        kept.sizes.clear();
        kept.generation = TFontMeasures::FontsGeneration();
    }
    // Lines drawn with the text do not pick the face.
    QFont face = font;
    face.setHintingPreference(QFont::PreferDefaultHinting);
    // A face made bolder or slanted than it is drawn keeps the strength of the size it was loaded at: such a
    // face is loaded at the recorded size.
    const bool synthesized = font.weight() != QFont::Normal || font.style() != QFont::StyleNormal;
    face.setPixelSize(synthesized ? font.pixelSize() : 100);
    face.setUnderline(false);
    face.setOverline(false);
    face.setStrikeOut(false);
    const QString faceKey = face.families().join(u'|') + u'/' + face.key();
    // 17 significant digits tell any two doubles apart, so sizes that differ slightly do not share
    // an entry.
    const QString key = faceKey + u'/' + QString::number(pixelSize, 'g', 17);
    if (const auto sized = kept.sizes.constFind(key); sized != kept.sizes.cend())
        return *sized;
    auto loaded = kept.faces.constFind(faceKey);
    if (loaded == kept.faces.cend()) {
        // The cache is emptied when full, which bounds memory without tracking use. The insert
        // below supplies a new iterator, as clearing makes the old one useless.
        if (kept.faces.size() >= 64)
            kept.faces.clear();
        loaded = kept.faces.insert(faceKey, QRawFont::fromFont(face));
    }
    // QRawFont shares its data until changed, so resizing this copy leaves the kept face at the
    // size it was loaded with.
    QRawFont sized = *loaded;
    sized.setPixelSize(pixelSize);
    if (kept.sizes.size() >= 256)
        kept.sizes.clear();
    kept.sizes.insert(key, sized);
    return sized;
}

} // namespace

// Text items drawn one after another with the same font, pen and turn become glyph runs with their glyphs
// sized for the target, so a replay neither shapes text nor scales glyph outlines. A character the face
// lacks takes its glyphs from the face Qt's own fall-back picks for it, as drawing the text would.
void TDisplayList::prepareReplay(const QTransform& linear) const
{
    // The plan depends on the linear part of the target transform and on the items. Items are
    // appended while recording, so a differing count shows that the plan is out of date.
    if (m_replay && sameLinear(m_replay->linear, linear) && m_replay->itemCount == m_items.size())
        return;
    m_replay = std::make_unique<TReplayPlan>();
    m_replay->linear = linear;
    m_replay->itemCount = m_items.size();
    size_t i = 0;
    while (i < m_items.size()) {
        const TDisplayItem& first = m_items[i];
        const QTransform t = first.transform * linear;
        if (first.kind != TDisplayItem::Text || first.font.pixelSize() <= 0 || !t.isAffine() ||
            !t.isInvertible()) {
            // An op without runs tells replay to draw the item through drawItem under its full
            // transform.
            m_replay->ops.push_back({i, {}, {}, {}});
            ++i;
            continue;
        }
        // A turn that keeps the glyphs' shape sizes them for the target; any other sets them at their own
        // size under the whole transform.
        double scale = uniformScale(t);
        if (scale <= 0)
            scale = 1;
        // The scale moves out of the transform and into the font size: a 10 pixel font under a
        // doubling is set at 20 pixels, and unit becomes the identity. With the fallback scale of
        // 1 the font keeps its size and unit carries the whole distortion.
        const double pixelSize = first.font.pixelSize() * scale;
        const QRawFont raw = drawingFace(first.font, pixelSize);
        const QTransform unit(t.m11() / scale, t.m12() / scale, t.m21() / scale, t.m22() / scale, 0, 0);
        const QTransform toUnit = unit.inverted();
        std::vector<RunBuilder> builders{{raw, {}, {}, {}}};
        QHash<QString, size_t> fallbacks;
        // Finds or creates the builder for a fallback face. The hash stores indexes because
        // growing the vector moves its elements; for the same reason the returned reference must
        // not be held across another call.
        const auto builderFor = [&](const QRawFont& font) -> RunBuilder& {
            const QString faceKey = font.familyName() + u'/' + font.styleName() + u'/' +
                                    QString::number(font.weight()) + u'/' +
                                    QString::number(int(font.style()));
            auto it = fallbacks.find(faceKey);
            if (it == fallbacks.end()) {
                QRawFont sized = font;
                sized.setPixelSize(pixelSize);
                builders.push_back({sized, {}, {}, {}});
                it = fallbacks.insert(faceKey, builders.size() - 1);
            }
            return builders[*it];
        };
        size_t j = i;
        for (; j < m_items.size(); ++j) {
            const TDisplayItem& item = m_items[j];
            // A clipped item may start a run but not join one, since replay applies the clip of
            // the op's first item to the whole op. The brush is not compared, as glyphs are drawn
            // with the pen.
            if (j > i && (item.kind != TDisplayItem::Text || item.clipped || item.font != first.font ||
                          item.pen != first.pen || item.opacity != first.opacity))
                break;
            const QTransform tj = item.transform * linear;
            if (!sameLinear(tj, t))
                break;
            // Positions are in the space of unit, with each item's translation already included,
            // so items placed by different translations can share a run. Under a plain doubling,
            // an item at (3, 4) lands at (6, 8).
            QPointF pos = toUnit.map(tj.map(item.position));
            const QList<quint32> vertical =
                item.verticalForms ? VerticalGlyphs(raw, item.text) : QList<quint32>();
            const QList<quint32> indexes =
                !vertical.isEmpty() ? vertical : raw.glyphIndexesForString(item.text);
            // Glyph index 0 is a font's mark for a missing character; one of them sends the item
            // through the character-by-character branch.
            if (!indexes.contains(0u)) {
                // Only a glyph another follows in the item moves the pen: a lone glyph's advance is not read.
                const QList<QPointF> advances =
                    indexes.size() > 1 ? raw.advancesForGlyphIndexes(indexes) : QList<QPointF>();
                const QStringList chars = characters(item.text);
                RunBuilder& main = builders.front();
                for (qsizetype g = 0; g < indexes.size(); ++g) {
                    main.glyphs << indexes[g];
                    main.positions << pos;
                    // With as many glyphs as characters they are paired in order, and a lone glyph
                    // gets the whole text. Otherwise the match is unknown and the entry stays
                    // empty.
                    main.texts << (chars.size() == indexes.size() ? chars[g]
                                   : indexes.size() == 1          ? item.text
                                                                  : QString());
                    // value() gives a zero point past the end of the list, which covers the empty
                    // list of a single glyph.
                    pos += advances.value(g);
                }
            } else {
                for (const QString& ch : characters(item.text)) {
                    const QList<quint32> own = raw.glyphIndexesForString(ch);
                    if (!own.isEmpty() && !own.contains(0u)) {
                        const QList<QPointF> advances = raw.advancesForGlyphIndexes(own);
                        RunBuilder& main = builders.front();
                        for (qsizetype g = 0; g < own.size(); ++g) {
                            main.glyphs << own[g];
                            main.positions << pos;
                            // When one character yields several glyphs, the first carries its text
                            // and the others stay empty, so the character is not counted twice.
                            main.texts << (g == 0 ? ch : QString());
                            pos += advances.value(g);
                        }
                        continue;
                    }
                    // Laid out at the recorded size as drawing the text would; positions scale to the target.
                    QTextLayout layout(ch, item.font);
                    layout.beginLayout();
                    QTextLine line = layout.createLine();
                    layout.endLayout();
                    if (!line.isValid())
                        continue;
                    const QList<QGlyphRun> runs = layout.glyphRuns();
                    qsizetype total = 0;
                    for (const QGlyphRun& run : runs)
                        total += run.glyphIndexes().size();
                    for (const QGlyphRun& run : runs) {
                        RunBuilder& builder = builderFor(run.rawFont());
                        const QList<quint32> glyphs = run.glyphIndexes();
                        const QList<QPointF> positions = run.positions();
                        for (qsizetype g = 0; g < glyphs.size(); ++g) {
                            builder.glyphs << glyphs[g];
                            // Layout positions count from the top of the line, while pos lies on
                            // the baseline, so the ascent is taken off first: with an ascent of 8,
                            // a glyph at y 8 gets no vertical offset.
                            builder.positions
                                << pos + (positions.value(g) - QPointF(0, line.ascent())) * scale;
                            builder.texts << (total == 1 ? ch : QString());
                        }
                    }
                    pos += QPointF(line.horizontalAdvance() * scale, 0);
                }
            }
            // A clipped item forms an op of its own, so its clip does not reach the text after it.
            if (item.clipped) {
                ++j;
                break;
            }
        }
        TReplayOp op{i, {}, {}, unit};
        for (const RunBuilder& builder : builders) {
            if (builder.glyphs.isEmpty())
                continue;
            QGlyphRun run;
            run.setRawFont(builder.raw);
            run.setGlyphIndexes(builder.glyphs);
            run.setPositions(builder.positions);
            op.runs << run;
            op.texts << builder.texts;
        }
        m_replay->ops.push_back(std::move(op));
        i = j;
    }
}

void TDisplayList::Replay(QPainter& painter, double sx, double sy, TGlyphUse* use) const
{
    replay(painter, QTransform::fromScale(sx, sy) * painter.transform(), use);
}

void TDisplayList::replay(QPainter& painter, const QTransform& base, TGlyphUse* use) const
{
    if (m_items.empty())
        return;
    // The painter's state is put back by hand: a full save and restore costs more than a small replay.
    const QTransform savedTransform = painter.transform();
    const QPen savedPen = painter.pen();
    const QBrush savedBrush = painter.brush();
    const double savedOpacity = painter.opacity();
    std::optional<QFont> savedFont;
    // The base is split in two: the linear part selects the prepared glyphs, and the shift is
    // applied when drawing them. Moving a replay therefore costs no new plan.
    const QTransform linear(base.m11(), base.m12(), base.m21(), base.m22(), 0, 0);
    const QTransform shift = QTransform::fromTranslate(base.dx(), base.dy());
    const bool outerClip = painter.hasClipping();
    // Another recording takes the text items as they are: a glyph run would reach it without its characters.
    const bool recording = dynamic_cast<const TDisplayList*>(painter.device()) != nullptr;
    if (!recording)
        prepareReplay(linear);
    const size_t count = recording ? m_items.size() : m_replay->ops.size();
    // State is set only when it changes.
    std::optional<QPen> pen;
    std::optional<QBrush> brush;
    // No real opacity is negative, so the first item is sure to set its own.
    double opacity = -1;
    for (size_t n = 0; n < count; ++n) {
        const TReplayOp* op = recording ? nullptr : &m_replay->ops[n];
        const TDisplayItem& item = m_items[op ? op->item : n];
        if (item.clipped) {
            // Saving lets the restore after the item remove this clip again. The item's clip
            // narrows one the painter already had and does not replace it.
            painter.save();
            painter.setTransform(base);
            painter.setClipPath(item.clip, outerClip ? Qt::IntersectClip : Qt::ReplaceClip);
            pen.reset();
            brush.reset();
            opacity = -1;
        }
        if (!pen || *pen != item.pen)
            painter.setPen(*(pen = item.pen));
        if (!brush || *brush != item.brush)
            painter.setBrush(*(brush = item.brush));
        if (opacity != item.opacity)
            painter.setOpacity(opacity = item.opacity);
        if (op && !op->runs.isEmpty()) {
            // Item translations are already in the glyph positions, so just the turn and the
            // base's shift remain to be applied.
            painter.setTransform(op->unit * shift);
            for (qsizetype r = 0; r < op->runs.size(); ++r) {
                const QGlyphRun& run = op->runs[r];
                painter.drawGlyphRun(QPointF(0, 0), run);
                if (use) {
                    const QList<quint32> glyphs = run.glyphIndexes();
                    for (qsizetype g = 0; g < glyphs.size(); ++g)
                        use->Note(run.rawFont(), glyphs[g], op->texts[r].value(g));
                }
            }
        } else {
            painter.setTransform(item.transform * base);
            // Noting the target's item count first limits the vertical mark to what this one call
            // appends.
            const size_t before =
                recording ? static_cast<TDisplayList*>(painter.device())->m_items.size() : 0;
            drawItem(painter, item, savedFont);
            if (recording && item.verticalForms)
                static_cast<TDisplayList*>(painter.device())->MarkVerticalForms(before);
        }
        if (item.clipped) {
            // The restore has put back the pen, brush and opacity from before the item, so the
            // remembered values no longer describe the painter.
            painter.restore();
            pen.reset();
            brush.reset();
            opacity = -1;
        }
    }
    painter.setTransform(savedTransform);
    painter.setPen(savedPen);
    painter.setBrush(savedBrush);
    painter.setOpacity(savedOpacity);
    // Setting the font back is needed only when drawItem changed it; the optional stays empty if
    // no text went that way.
    if (savedFont)
        painter.setFont(*savedFont);
}

void TDisplayList::drawItem(QPainter& painter, const TDisplayItem& item, std::optional<QFont>& savedFont)
{
    switch (item.kind) {
    case TDisplayItem::Text:
        // Reached when text was not prepared as a run, for instance under a transform that cannot
        // be inverted. A recording target gets the characters instead, and replay marks them
        // afterwards.
        if (item.verticalForms && !dynamic_cast<const TDisplayList*>(painter.device())) {
            const QRawFont raw = QRawFont::fromFont(item.font);
            const QList<quint32> glyphs = VerticalGlyphs(raw, item.text);
            if (!glyphs.isEmpty()) {
                QList<QPointF> positions;
                QPointF pos;
                for (const QPointF& advance : raw.advancesForGlyphIndexes(glyphs)) {
                    positions << pos;
                    pos += advance;
                }
                QGlyphRun run;
                run.setRawFont(raw);
                run.setGlyphIndexes(glyphs);
                run.setPositions(positions);
                painter.drawGlyphRun(item.position, run);
                break;
            }
        }
        // The font is saved before the first change only; later items would overwrite it with a
        // recorded font.
        if (!savedFont)
            savedFont = painter.font();
        painter.setFont(item.font);
        DrawText(painter, item.position, item.text);
        break;
    case TDisplayItem::Path:
        painter.drawPath(item.path);
        break;
    case TDisplayItem::Image:
        painter.drawImage(item.target, item.image, item.source);
        break;
    }
}

void TDisplayList::ReplayInto(QPainter& painter, const QRectF& target) const
{
    // An empty size would make the scale below divide by zero.
    if (m_size.isEmpty())
        return;
    // The scale comes first, then the move to the target's corner, then the painter's own
    // transform. For a 200 by 100 recording and a 100 by 50 target at (10, 20), the corner (200,
    // 100) maps to (110, 70).
    replay(painter,
           QTransform::fromScale(target.width() / m_size.width(), target.height() / m_size.height()) *
               QTransform::fromTranslate(target.left(), target.top()) * painter.transform());
}

QString TDisplayList::AllText() const
{
    QString text;
    for (const TDisplayItem& item : m_items) {
        if (item.kind == TDisplayItem::Text)
            text += item.text;
    }
    return text;
}

bool TDisplayList::plainCharacter(const QString& text)
{
    const char32_t c = OneCodePoint(text);
    if (c == 0)
        return false;
    // Marks join onto a neighbour, and separators, controls and unassigned codes need handling by
    // text layout, so these are left to QPainter.
    switch (QChar::category(c)) {
    case QChar::Mark_NonSpacing:
    case QChar::Mark_SpacingCombining:
    case QChar::Mark_Enclosing:
    case QChar::Separator_Line:
    case QChar::Separator_Paragraph:
    case QChar::Other_Control:
    case QChar::Other_Format:
    case QChar::Other_Surrogate:
    case QChar::Other_NotAssigned:
        return false;
    default:
        break;
    }
    // Only left-to-right and neutral directions pass; right-to-left characters need the reordering
    // that QPainter's layout does.
    switch (QChar::direction(c)) {
    case QChar::DirL:
    case QChar::DirEN:
    case QChar::DirES:
    case QChar::DirET:
    case QChar::DirCS:
    case QChar::DirON:
    case QChar::DirWS:
        return true;
    default:
        return false;
    }
}

bool TDisplayList::plainRun(const QFont& font, const QPointF& position)
{
    return PlainFont(font) && plainPosition(position);
}

bool TDisplayList::plainPosition(const QPointF& position)
{
    // The limit keeps the conversion in recordText within an int: 1e6 times 64 is 64,000,000. The
    // y coordinate is not converted and needs no limit.
    return !(std::abs(position.x()) > 1e6);
}

bool TDisplayList::PlainFont(const QFont& font)
{
    // Lines are drawn in addition to the glyphs, and a capitalization setting changes the
    // characters, so neither can be recorded as the bare text.
    return !font.underline() && !font.overline() && !font.strikeOut() &&
           font.capitalization() == QFont::MixedCase;
}

bool TDisplayList::KeepsAsItStands(const QFont& font, const QPointF& position, const QString& text)
{
    return plainCharacter(text) && plainRun(font, position);
}

// Leaves out the font test, so the caller must already know that PlainFont holds for the font in
// use.
bool TDisplayList::KeepsAsItStandsInPlainFont(const QPointF& position, const QString& text)
{
    return plainCharacter(text) && plainPosition(position);
}

bool TDisplayList::recordText(QPainter& painter, const QPointF& position, const QString& text)
{
    auto* list = dynamic_cast<TDisplayList*>(painter.device());
    // The painter must be drawing through this list's own engine; otherwise an item added directly
    // would bypass wherever its output really goes.
    if (!list || !list->m_engine || painter.paintEngine() != list->m_engine.get())
        return false;
    // One plain character, drawn as it is: QPainter would shape it only to hand the same character on.
    if (!plainCharacter(text))
        return false;
    if (painter.pen().style() == Qt::NoPen)
        return true; // QPainter draws no text without a pen
    // Clips, an opaque background and decorations take QPainter's own way.
    const QFont& font = painter.font();
    if (painter.hasClipping() || painter.backgroundMode() == Qt::OpaqueMode || !plainRun(font, position))
        return false;
    // A rendering mostly draws a text a character at a time: the list grows by many items at once.
    if (list->m_items.capacity() == 0)
        list->m_items.reserve(16);
    // QPainter sets the run's start in 1/64 pixels, cut toward zero.
    list->m_items.emplace_back(painter.combinedTransform(), painter.pen(), painter.brush(), painter.opacity(),
                               font, text, QPointF(int(position.x() * 64) / 64.0, position.y()));
    return true;
}

void TDisplayList::DrawText(QPainter& painter, const QPointF& position, const QString& text)
{
    // A true result means the text is dealt with, including the case where no pen is set and
    // nothing is recorded.
    if (!recordText(painter, position, text))
        painter.drawText(position, text);
}

double FontPixels(const QFont& font, int dpiY)
{
    // A font set in points has no positive pixel size and is converted at 72 points to the inch:
    // 12 points at 96 dpi make 16 pixels.
    return font.pixelSize() > 0 ? font.pixelSize() : font.pointSizeF() * dpiY / 72;
}

double EmOfRunMm(const QFont& font, const QTransform& transform, int dpiY)
{
    return EmOfRunMm(FontPixels(font, dpiY), transform, dpiY);
}

double EmOfRunMm(double pixels, const QTransform& transform, int dpiY)
{
    // The length of the mapped vertical unit line is the transform's scale along the letter
    // height, and it stays the same under a turn. 16 pixels doubled at 96 dpi make about 8.47 mm.
    return pixels * transform.map(QLineF(0, 0, 0, 1)).length() * 25.4 / dpiY;
}

void TDisplayList::MarkVerticalForms(size_t from)
{
    // from is the item count taken before the text was drawn, so earlier items keep their setting;
    // a count equal to the current one marks nothing.
    for (size_t i = from; i < m_items.size(); ++i)
        if (m_items[i].kind == TDisplayItem::Text)
            m_items[i].verticalForms = true;
}
