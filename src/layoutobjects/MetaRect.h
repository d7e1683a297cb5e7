// Text frames: the frame renders its text once, at the current printer's resolution, into a display list
// that the screen stretches and the printer replays; the tables of text heights and point sizes.
#pragma once

#include "layoutobjects/DrawRect.h"
#include "platform/DisplayList.h"

#include <QByteArray>
#include <QHash>

#include <array>
#include <memory>
#include <optional>
#include <utility>

// Text heights (negative: character height in design pixels) by frame kind, side and size level 1-5, the
// line widths of decorative frames and the postal-code box geometry (0.1 mm).
struct TFontHeightTable
{
    int postalRecipient;
    int postalSender;
    std::array<int, 5> addressRecipient;
    std::array<int, 5> addressSender;
    std::array<int, 5> nameRecipient;
    std::array<int, 5> nameSender;
    std::array<int, 5> addition;
    std::array<int, 3> frameLineWidths;
    std::array<int, 7> postalPitchRecipient;
    std::array<int, 7> postalPitchSender;
    std::array<int, 2> postalBoxWidth; // recipient, sender
};

extern const TFontHeightTable FontHeightTable;

constexpr int DefaultSizeLevel = 3;
constexpr int MaxFixedSizeIndex = 27;
// Points of a fixed size index: 0 is 0 (fit the frame), 1-24 are 7-30, 25 36, 26 48, 27 72.
int FixedPointSize(int index);
// The level's entry of a five-level row; levels outside 1-5 take the nearest.
int LevelHeight(const std::array<int, 5>& row, int level);

class TKeyStream;

// The em in mm of a text item of a rendering.
double EmOfItemMm(const TDisplayItem& item, const TDisplayList& list);

class TMetaRect : public TDrawRect
{
public:
    TMetaRect();

    virtual void RenderContent(TCanvas& canvas, int width, int height) = 0;
    virtual void SetFont(const TFontSpec& font, quint32 color);
    virtual void SetHorizontal(bool horizontal);
    virtual void SetPageSize(int paperLongSide);
    virtual void Clear();
    virtual void UpdateFontHeight();

    void Assign(const TDrawRect& source) override;
    void SetDesignRect(const TRect& rect) override;
    void SetScreenRect(const TRect& rect) override;
    void SetClipSide(quint8 side) override;
    void SetClipPos(qint32 pos) override;
    void Draw(QPainter& painter, int dx, int dy) override;
    void Print(QPainter& painter, int dx, int dy) override;
    void UpdateImage(bool force) override;
    void SaveToStream(TFrameWriter& stream) const override;

    void SetFixedFontSize(int index);
    void SetUpsideDown(bool upsideDown);
    void RenderMetafile();
    // Scales the canvas font height by available / needed; see the layouts for when it may grow.
    static bool FitFontHeight(TCanvas& canvas, double available, double needed, bool mayGrow);

    // Everything the rendering reads, none where the frame keeps no renderings. The frame's place is not
    // part of it: a rendering is drawn from the frame's top left.
    std::optional<QByteArray> RenderKey() const;
    // The same written on out; false, with what it wrote, where the frame keeps no renderings.
    bool WriteRenderKey(TKeyStream& out) const;
    // How many renderings the frame keeps at most: a frame arranged record after record renders the same
    // text at the same few places each time.
    static constexpr int KeptRenderings = 256;
    // The least and the largest em in mm of the text the frame draws where it stands; -1 where it draws none.
    // Kept by the rendering's key beside the renderings, many more of them, so that an arrangement trying a
    // frame at many places measures each place once.
    std::pair<double, double> EmRangeMm()
    {
        if (GetDesignRect().IsEmpty())
            return {-1, -1};
        // Most asks find the frame as last measured: answered here, without a key.
        if (m_measure && (m_valid || m_measureKept))
            return m_measure->Em;
        return measure(false).Em;
    }
    // The largest em in mm the frame's text can print at, whatever its rect and wherever it stands; none
    // where the renderer answers no bound.
    virtual std::optional<double> LargestEmMm() const { return std::nullopt; }
    static constexpr int KeptEmRanges = 4096;
    // The most the least em in mm of the text the frame draws (EmRangeMm's first) can read wherever it stands
    // at the current printer's resolution, as its renderer bounds it; none where it answers no bound.
    virtual std::optional<double> LeastEmCapMm() const { return std::nullopt; }
    // The same, the frame's length along its lines kept as it stands and its extent across them any.
    virtual std::optional<double> LeastEmCapAcrossMm() const { return LeastEmCapMm(); }
    // The box of the text runs the frame draws where it stands (ascent to descent, pen start to advance), in
    // whole design pixels from the frame's top left that hold it; none where it draws no text. Kept beside
    // the em range.
    std::optional<TRect> TextBox();
    // The box of the glyphs' ink the frame draws where it stands (a run in its vertical forms by its line
    // box), as TextBox.
    std::optional<TRect> InkBox();

    // What EmRangeMm, TextBox and InkBox read of the frame where it stands.
    struct TTextMeasure
    {
        std::pair<double, double> Em{-1, -1};
        std::optional<TRect> Box;
        std::optional<TRect> Ink;
        // Whether Box and Ink were read: a search mostly asks the em alone, and they are read when first
        // asked.
        bool Boxed = false;
        bool operator==(const TTextMeasure& other) const
        {
            return Em == other.Em && Box == other.Box && Ink == other.Ink;
        }
    };
    // The measures of the frame as it stands where they are known without measuring; none else.
    std::optional<TTextMeasure> KnownMeasure() const
    {
        return (m_valid || m_measureKept) && m_measure ? m_measure : std::nullopt;
    }
    // Takes the measures read of the frame where it stood as it stands now, by the same rendering (a kept
    // answer that put it here), instead of looking them up again; the rendering is made when it is drawn.
    void TakeMeasure(const TTextMeasure& measure)
    {
        if (m_valid)
            return;
        m_measure = measure;
        m_measureKept = true;
    }

    bool IsValid() const { return m_valid; }
    // Another number after every change of what the frame renders by of its own (its size and fields): two
    // reads of the same number read the frame alike.
    quint64 Stamp() const { return m_stamp; }
    // A digest of the fields the frame's fields stamp stands for (its font, colour and heights and what its
    // own rendering reads beyond its size, clip, resolution and RenderAside), written once while the stamp
    // stands: fields set again as they were read alike by it. None where the frame keeps no renderings.
    std::optional<QByteArray> FieldsDigest() const;
    const TDisplayList& Metafile() const { return *m_metafile; }
    // The rendering itself, kept alive by a holder after the frame renders anew.
    std::shared_ptr<const TDisplayList> SharedMetafile() const { return m_metafile; }
    // Draws a rendering of the frame made at another design rect where that rect stands on the screen.
    void DrawRendering(QPainter& painter, const TDisplayList& rendering, const TRect& design) const;
    const TFontSpec& Font() const { return m_font; }
    quint32 FontColor() const { return m_color; }
    int BaseHeight() const { return m_baseHeight; }
    int ScaledHeight() const { return m_scaledHeight; }
    bool Horizontal() const { return m_horizontal; }
    bool UpsideDown() const { return m_upsideDown; }
    int FixedSizeIndex() const { return m_fixedSizeIndex; }

protected:
    const TMetaRect* asText() const override { return this; }
    TMetaRect(const TMetaRect&) = default;
    TMetaRect& operator=(const TMetaRect&) = default;

    void ReadFields(TFrameReader& stream) override;
    void MarkStale()
    {
        MarkResized();
        m_fieldsStamp = m_stamp;
    }
    // A field the frame renders by changed that marks nothing stale.
    void Restamp()
    {
        m_stamp = NextStamp();
        m_fieldsStamp = m_stamp;
    }
    // Only the frame's size, or what it reads beyond its own fields (RenderAside), changed: the measures kept
    // by its fields stay.
    void MarkResized()
    {
        m_valid = false;
        m_measureKept = false;
        m_stamp = NextStamp();
    }
    // Changes with every change of the frame's own fields (not of its size): two reads of the same number
    // read the same fields.
    quint64 FieldsStamp() const { return m_fieldsStamp; }
    // What the frame's rendering reads beyond its own fields, size and clip, where it writes a render key.
    virtual qint64 RenderAside(QPoint /*dpi*/) const { return 0; }
    static quint64 NextStamp();
    // Writes what the frame's own rendering reads beyond the base's fields at the resolution dpi (the
    // current printer's, read once per key); false where it reads more than the frame can write, and the
    // frame keeps no renderings.
    virtual bool WriteRenderContent(TKeyStream&, QPoint /*dpi*/) const { return false; }
    // What WriteRenderContent writes of the frame's own fields, without what it reads beyond them
    // (RenderAside); a frame whose content reads the resolution writes its own.
    virtual bool WriteOwnFields(TKeyStream& out) const { return WriteRenderContent(out, {}); }
    // The base's part of the key: the frame's size and its clip from its top left, font, colour, heights and
    // the resolution dpi; without the clip for what only measures the text.
    void WriteRenderBase(TKeyStream& out, QPoint dpi, bool withClip = true) const;
    void SetBaseHeight(int height)
    {
        m_baseHeight = height;
        Restamp();
    }

    // The frame's font in the vertical or horizontal form, turned when the frame is upside down.
    TFontSpec FontForm(bool vertical) const;
    // Gives the canvas the frame's font in a form at the rendering height.
    void PrepareFont(TCanvas& canvas, bool vertical) const;
    // The rendering height of the frame's font on the canvas.
    int RenderHeight(const TCanvas& canvas) const;
    int RenderHeightAt(int dpiY) const;
    // The em in mm of the frame's font set at a height (as TCanvas::SetFontHeight takes it) on a canvas of
    // a resolution: its pixel size there, whatever width factor or turn it takes. None without a resolution.
    std::optional<double> emMmAt(int height, int dpiY) const;
    // The em in mm at which a text set at height on a canvas of the print's resolution prints, none where
    // the frame's font sets a character width (a vertical column then stretches its em by it); the
    // rendering height where height is none.
    std::optional<double> printedEmMm(std::optional<int> height = std::nullopt) const;
    // Draws text placed for the upright frame, mirrored in the render area when the frame is upside down.
    void PlaceText(TCanvas& canvas, int x, int y, const QString& text) const;
    void PlaceTextWithAdvances(TCanvas& canvas, int x, int y, const QString& text,
                               const QList<int>& advances) const;

private:
    // The em range and the text's boxes where the frame stands, kept by the rendering's key.
    // boxes: Box and Ink read besides the em.
    const TTextMeasure& measure(bool boxes);
    // What a measure reads besides the frame's fields while they stay as they are (m_fieldsStamp): its
    // size, clip and resolution, and what it reads beyond its fields.
    struct TFieldsKey
    {
        quint64 Fields = 0;
        qint32 Width = 0, Height = 0;
        quint8 ClipSide = 0;
        qint64 Clip = 0;
        QPoint Dpi;
        qint64 Aside = 0;
        bool operator==(const TFieldsKey&) const = default;
        // Looked up millions of times a print: mixed by hand, each field once.
        friend size_t qHash(const TFieldsKey& k, size_t seed = 0)
        {
            quint64 h = k.Fields * 0x9E3779B97F4A7C15ULL;
            h ^= (quint64(quint32(k.Width)) << 32 | quint32(k.Height)) * 0xC2B2AE3D27D4EB4FULL;
            h ^= (quint64(k.Clip) ^ quint64(k.ClipSide) << 56) * 0x165667B19E3779F9ULL;
            h ^= (quint64(quint32(k.Dpi.x())) << 32 | quint32(k.Dpi.y())) * 0x27D4EB2F165667C5ULL;
            h ^= quint64(k.Aside) * 0x94D049BB133111EBULL;
            return size_t(h ^ h >> 31) ^ seed;
        }
    };
    TFieldsKey fieldsKey(QPoint dpi) const;
    // The clip's place from the frame's top left, along the side it clips; 0 unclipped.
    qint64 clipFromCorner() const;
    // The font, colour, heights and writing a rendering reads of the frame's own, as render keys write them.
    void writeLook(TKeyStream& out) const;
    // Keeps m_measure under the key, and by the fields' stamp.
    void keepMeasure(const QByteArray& key, const TFieldsKey& fields);
    void keepByFields(const TFieldsKey& fields);
    // A rendering's size in pixels at the resolution dpi.
    QSize renderSize(QPoint dpi) const;
    // The em range of the text the frame draws where it stands, read off its rendering's steps without
    // drawing; none where the rendering alone reads it. Only a frame with a render key draws through its
    // canvas alone.
    std::optional<std::pair<double, double>> undrawnEmRange();
    void forgetMeasure()
    {
        m_measure.reset();
        m_measureKept = false;
    }
    // The renderings by their keys; a copy of the frame starts without any.
    struct TKeptRenderings
    {
        TKeptRenderings() = default;
        TKeptRenderings(const TKeptRenderings&) {}
        TKeptRenderings& operator=(const TKeptRenderings&) { return *this; }
        QHash<QByteArray, std::shared_ptr<TDisplayList>> Lists;
        QHash<QByteArray, TTextMeasure> Measures;
        // The same measures found again without writing the key, while the frame's fields stay.
        QHash<TFieldsKey, TTextMeasure> ByFields;
    };
    // Renders anew, or takes the rendering kept under the key.
    void updateImage(const std::optional<QByteArray>& key);

    std::shared_ptr<TDisplayList> m_metafile;
    TKeptRenderings m_kept;
    quint64 m_stamp = NextStamp();
    // Changes with every change of the frame's own fields, not with its size.
    quint64 m_fieldsStamp = m_stamp;
    // FieldsDigest as last written, and the fields stamp it was written at.
    mutable std::optional<QByteArray> m_fieldsDigest;
    mutable quint64 m_digestStamp = 0;
    // The measures of m_metafile, once taken.
    std::optional<TTextMeasure> m_measure;
    bool m_valid = false;
    // m_measure holds the measures of the frame as it stands, found kept, while m_metafile is stale.
    bool m_measureKept = false;
    TFontSpec m_font;
    quint32 m_color = 0;
    int m_baseHeight = 0;
    int m_scaledHeight = 0;
    bool m_horizontal = false;
    bool m_upsideDown = false;
    int m_fixedSizeIndex = 0;
    // The render area of the rendering in progress, for mirroring.
    mutable QSize m_renderArea;
};

// The least em in mm text prints at: the recipient's, and the sender's own and the additional items'.
constexpr double RecipientFloorMm = 2.0;
constexpr double SenderFloorMm = 1.5;
inline double FloorMm(bool sender)
{
    return sender ? SenderFloorMm : RecipientFloorMm;
}

// A text through CP932: characters without a CP932 form become "?".
QString ShiftJisForm(const QString& text);
// Width of a text as the name layouts measure it, on its CP932 form; they draw the text itself.
int MeasuredWidth(const TCanvas& canvas, const QString& text);
// A text broken near its middle: at a full-width space (dropped) when one is near, else where no number is
// cut and the second part starts with no small kana, long mark or closing mark; none for fewer than four
// characters or no such place. words: an organisation's name, which breaks at a space or between its words
// (独立行政法人|国立|伝統|工芸|技術|振興|センター) wherever it has such a place.
std::optional<std::pair<QString, QString>> BreakNearMiddle(const QString& text, bool words = false);
// An address line broken at a blank or between its words (県|市|区, 丁目|, 館|, 棟|, 階|, 号室|, where kanji meet
// katakana, before 気付 and 様方), nearest its middle; a number stays with its unit (十五階, 1501号室,
// 第三十八号棟). None where the line has no such place.
std::optional<std::pair<QString, QString>> BreakAddressLine(const QString& text);
// The places between an address line's characters (SplitCharacters, 0 to their count) that part its words as
// BreakAddressLine reads them; blanks are not among them.
std::vector<bool> AddressWordEdges(const QString& text);
// A text without blanks parted at its words' edges (a word of an organisation's name, where kanji meet
// katakana or Latin letters).
QStringList WordParts(const QString& text);
// The same, near the given share of its characters.
std::optional<std::pair<QString, QString>> BreakNear(const QString& text, double share, bool words = false);
// A text broken by the same rules into parts of about even length; none where a part finds no place.
std::optional<QStringList> BreakEvenly(const QString& text, int parts, bool words = false);
