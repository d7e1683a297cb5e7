// A recording paint device: what a painter draws on it is kept as a list of items (text runs, paths, images,
// each with its transform, pen, brush and clip) that replays onto any painter at any scale and that tests
// read.
#pragma once

#include <QBrush>
#include <QFont>
#include <QGlyphRun>
#include <QImage>
#include <QPaintDevice>
#include <QPainterPath>
#include <QPen>
#include <QSize>
#include <QTransform>

#include <memory>
#include <optional>
#include <vector>

class TGlyphUse;
class TRecordingEngine;
struct TReplayPlan;

struct TDisplayItem
{
    enum Kind { Text, Path, Image };
    Kind kind = Path;
    QTransform transform; // logical to device pixels of the recording
    QPen pen;
    QBrush brush;
    bool clipped = false;
    QPainterPath clip; // in device pixels of the recording
    // Text: the run drawn with its baseline start at position.
    QFont font;
    QString text;
    QPointF position;
    bool verticalForms = false; // the characters in their faces' vertical forms (GSUB 'vert')
    // Path: filled with the brush and outlined with the pen.
    QPainterPath path;
    // Image: source part drawn into target (logical coordinates).
    QImage image;
    QRectF target;
    QRectF source;
    double opacity = 1.0;

    // Moved, not copied, as a list grows (a brush's copy does not throw).
    TDisplayItem() = default;
    // A text run, its painter's state taken as it stands.
    TDisplayItem(const QTransform& transform, const QPen& pen, const QBrush& brush, double opacity,
                 const QFont& font, const QString& text, const QPointF& position)
        : kind(Text), transform(transform), pen(pen), brush(brush), font(font), text(text),
          position(position), opacity(opacity)
    {
    }
    TDisplayItem(const TDisplayItem&) = default;
    TDisplayItem(TDisplayItem&&) noexcept = default;
    TDisplayItem& operator=(const TDisplayItem&) = default;
    TDisplayItem& operator=(TDisplayItem&&) noexcept = default;
    ~TDisplayItem() = default;

    // The run's baseline start in device pixels of the recording.
    QPointF DevicePosition() const { return transform.map(position); }
};

class TDisplayList : public QPaintDevice
{
public:
    // size in device pixels, dpi the resolution the contents are laid out for.
    explicit TDisplayList(QSize size = {}, int dpiX = 96, int dpiY = 96);
    ~TDisplayList() override;
    TDisplayList(const TDisplayList&) = delete;
    TDisplayList& operator=(const TDisplayList&) = delete;

    QSize Size() const { return m_size; }
    int DpiX() const { return m_dpiX; }
    int DpiY() const { return m_dpiY; }
    bool IsEmpty() const { return m_items.empty(); }
    const std::vector<TDisplayItem>& Items() const { return m_items; }
    // Room for count items before the list grows.
    void Reserve(size_t count) { m_items.reserve(count); }
    // Empties the list and sets a new size; no painter may be active on it.
    void Reset(QSize size, int dpiX, int dpiY);

    // Draws the contents with the recording's origin at the painter's current origin, scaled by (sx, sy).
    // With use, the glyphs set are noted there, face by face.
    void Replay(QPainter& painter, double sx = 1.0, double sy = 1.0, TGlyphUse* use = nullptr) const;
    // Stretches the whole recording into target (logical coordinates of the painter).
    void ReplayInto(QPainter& painter, const QRectF& target) const;
    // The texts of the runs, in drawing order, joined without separator.
    QString AllText() const;
    // Marks the text items from index from on as drawn in their vertical forms.
    void MarkVerticalForms(size_t from);
    // Draws text as QPainter::drawText(position, text) does. Into a recording, one plain character is kept
    // as the painter would hand it on, without laying it out.
    static void DrawText(QPainter& painter, const QPointF& position, const QString& text);
    // Whether DrawText keeps text drawn with a font at a position as it stands, one item, where the painter
    // draws with a pen, without a clip or an opaque background.
    static bool KeepsAsItStands(const QFont& font, const QPointF& position, const QString& text);
    // KeepsAsItStands split: the font's part, and the rest for a font that passes it.
    static bool PlainFont(const QFont& font);
    static bool KeepsAsItStandsInPlainFont(const QPointF& position, const QString& text);

    QPaintEngine* paintEngine() const override;

protected:
    int metric(PaintDeviceMetric metric) const override;

private:
    friend class TRecordingEngine;
    void prepareReplay(const QTransform& linear) const;
    void replay(QPainter& painter, const QTransform& base, TGlyphUse* use = nullptr) const;
    static void drawItem(QPainter& painter, const TDisplayItem& item, std::optional<QFont>& savedFont);
    static bool recordText(QPainter& painter, const QPointF& position, const QString& text);
    // One code point that QPainter would hand on as it is.
    static bool plainCharacter(const QString& text);
    // A font without decorations, a position within QPainter's reach.
    static bool plainRun(const QFont& font, const QPointF& position);
    static bool plainPosition(const QPointF& position);
    QSize m_size;
    int m_dpiX;
    int m_dpiY;
    std::vector<TDisplayItem> m_items;
    std::unique_ptr<TRecordingEngine> m_engine;
    // How the items were last prepared for replay (for one scale and turn of the target).
    mutable std::unique_ptr<TReplayPlan> m_replay;
};

// The em in mm of a text run drawn with a font through a transform on a device of a vertical resolution.
double EmOfRunMm(const QFont& font, const QTransform& transform, int dpiY);
// The same for a font of pixels (FontPixels) in size.
double EmOfRunMm(double pixels, const QTransform& transform, int dpiY);
// A font's size in pixels on a device of a vertical resolution.
double FontPixels(const QFont& font, int dpiY);

struct TReplayOp
{
    size_t item;              // the item, or the first of the text items the runs hold
    QList<QGlyphRun> runs;    // one per face; none: draw the item itself
    QList<QStringList> texts; // per run, the text each glyph stands for (empty when unknown)
    QTransform unit;          // the runs' turn, in target pixels
};

struct TReplayPlan
{
    QTransform linear;
    size_t itemCount = 0;
    std::vector<TReplayOp> ops;
};
