// The postal code frame (one digit per printed box, or one string) and the address frame (up to three lines,
// horizontal or in vertical columns, joined and shrunk until they fit).
#pragma once

#include "layoutobjects/MetaRect.h"

#include <QHash>

#include <array>
#include <optional>
#include <utility>
#include <vector>

constexpr quint8 KindRecipientPostal = 0;
constexpr quint8 KindRecipientAddress = 1;
constexpr quint8 KindSenderPostal = 4;
constexpr quint8 KindSenderAddress = 5;

class TPosRect : public TFrameClass<TPosRect, TMetaRect>
{
public:
    TPosRect();

    quint8 GetKind() const override { return m_sender ? KindSenderPostal : KindRecipientPostal; }
    void RenderContent(TCanvas& canvas, int width, int height) override;
    void Clear() override;
    void UpdateFontHeight() override;

    QString Text() const { return m_text; }
    void SetText(const QString& text);
    bool Sender() const { return m_sender; }
    void SetSender(bool sender)
    {
        m_sender = sender;
        Restamp();
    }
    bool InBlock() const { return m_inBlock; }
    void SetInBlock(bool inBlock)
    {
        m_inBlock = inBlock;
        Restamp();
    }

protected:
    bool WriteRenderContent(TKeyStream& out, QPoint dpi) const override;

private:
    void renderBoxes(TCanvas& canvas, const QString& text, int w, int h);

    QString m_text;
    bool m_sender = false;
    bool m_inBlock = false;
};

// An address frame's lines as its layouts take them: the care-of words of a field (up to 様方 or 気付) begin
// a line of their own, whatever follows them in the field going on after them.
QStringList SplitCareOf(const QStringList& lines);

class TAddressRect : public TFrameClass<TAddressRect, TMetaRect>
{
public:
    TAddressRect();

    quint8 GetKind() const override { return m_sender ? KindSenderAddress : KindRecipientAddress; }
    void RenderContent(TCanvas& canvas, int width, int height) override;
    void Clear() override;
    void UpdateFontHeight() override;
    void Assign(const TDrawRect& source) override;
    void SaveToStream(TFrameWriter& stream) const override;

    QString GetLine(int index) const;
    void SetLine(int index, const QString& text);
    bool VerticalDigits() const { return m_verticalDigits; }
    void SetVerticalDigits(bool verticalDigits);
    bool Sender() const { return m_sender; }
    void SetSender(bool sender)
    {
        m_sender = sender;
        Restamp();
    }
    int Level() const { return m_level; }
    void SetLevel(int level)
    {
        m_level = level;
        Restamp();
    }
    bool InBlock() const { return m_inBlock; }
    void SetInBlock(bool inBlock)
    {
        m_inBlock = inBlock;
        Restamp();
    }
    // Frames that show one line each of the same address: every shown line takes the size of the line that
    // fits smallest in its own frame, so one address prints at one size.
    void SetLineGroup(std::vector<TAddressRect*> group);
    const std::vector<TAddressRect*>& LineGroup() const { return m_group; }
    void SetDesignRect(const TRect& rect) override;
    void UpdateImage(bool force) override;

protected:
    bool WriteRenderContent(TKeyStream& out, QPoint dpi) const override;
    bool WriteOwnFields(TKeyStream& out) const override;
    qint64 RenderAside(QPoint dpi) const override;
    void ReadFields(TFrameReader& stream) override;

private:
    struct TWrappedLine
    {
        QString text;
        bool continued; // the second part of a broken line
    };
    static std::vector<TWrappedLine> wrapLongest(const std::vector<TWrappedLine>& lines, bool words,
                                                 bool careOfWhole = false);
    void renderStacked(TCanvas& canvas, QPoint margins, int W, int H, const std::vector<TWrappedLine>& lines);
    // The rendering height the frame's lines take in a w × h area, 0 when nothing would be drawn.
    int measuredHeight(TCanvas& canvas, int w, int h);
    // measuredHeight in the frame's own rect, kept by what it reads (the frame's own lines, size, font and
    // the resolution, not its place, clip or group); measured on canvas, or on a canvas of its own if none.
    int keptMeasuredHeight(TCanvas* canvas, QPoint dpi);
    // The rendering height the group caps its lines at (its smallest shown member's) at the resolution dpi,
    // 0 none.
    int groupCap(TCanvas* canvas, QPoint dpi) const;
    // What the frame's own lines render by, beside the base's part of the key.
    void writeOwnLines(TKeyStream& out) const;
    void markGroupStale();
    void capHeight(TCanvas& canvas) const;
    // Measures the lines stacked (m_measured) where they may read larger than toBeat (a height, 0 none);
    // true where the fit across the rows already read no larger, so that more rows read no larger either.
    bool measureStacked(TCanvas& canvas, QPoint margins, int W, int H, const std::vector<TWrappedLine>& lines,
                        int toBeat);
    bool beatenAcross(const TCanvas& canvas);
    void renderHorizontal(TCanvas& canvas, QPoint margins, int W, int H, const QStringList& lines);
    void renderVertical(TCanvas& canvas, QPoint margins, int L, int Wd, const QStringList& lines);

    std::array<QString, 3> m_lines;
    bool m_sender = false;
    int m_level = DefaultSizeLevel;
    bool m_inBlock = false;
    bool m_verticalDigits = false;
    std::vector<TAddressRect*> m_group;
    bool m_measuring = false;
    int m_measured = 0;
    // Measuring stacked lines: the height a try must beat (0 none), and whether the last try stopped at the
    // fit across its rows, which more rows only lower.
    int m_toBeat = 0;
    bool m_beatenAcross = false;
    int m_cap = 0; // the group's rendering height, 0 none
    // What measuredHeight reads: the lines and how they are set, compared whole, and the sizes, which a
    // search changes most often, looked up by them.
    struct TMeasureText
    {
        std::array<QString, 3> Lines;
        TFontSpec Font;
        QPoint Dpi;
        int Level = 0;
        bool Horizontal = false, UpsideDown = false, Sender = false, InBlock = false, VerticalDigits = false;
        bool operator==(const TMeasureText&) const = default;
    };
    struct TMeasureSize
    {
        int Width = 0, Height = 0, BaseHeight = 0, ScaledHeight = 0, FixedSize = 0;
        bool operator==(const TMeasureSize&) const = default;
        friend size_t qHash(const TMeasureSize& size, size_t seed = 0)
        {
            return qHashMulti(seed, size.Width, size.Height, size.BaseHeight, size.ScaledHeight,
                              size.FixedSize);
        }
    };
    TMeasureText measureText(QPoint dpi) const;
    bool readsText(const TMeasureText& text, QPoint dpi) const;
    TMeasureSize measureSize() const;
    // keptMeasuredHeight's answers by the text measured, the last text first, each with its last answer
    // apart; a copy of the frame starts without any.
    struct TKeptHeights
    {
        TKeptHeights() = default;
        TKeptHeights(const TKeptHeights&) {}
        TKeptHeights& operator=(const TKeptHeights&) { return *this; }
        struct TByText
        {
            TMeasureText Text;
            QHash<TMeasureSize, int> Heights;
            std::optional<std::pair<TMeasureSize, int>> Last;
        };
        std::vector<TByText> Texts;
        qsizetype Count = 0;
        // The frame's fields' stamp and the resolution at which the first text was last found to be the
        // frame's own: while they stay, it still is.
        std::optional<std::pair<quint64, QPoint>> FrontRead;
        void Forget()
        {
            Texts.clear();
            Count = 0;
            FrontRead.reset();
        }
    };
    TKeptHeights m_keptHeights;
    // The group's cap as last read, kept by its first member for all of them: each member with its stamp and
    // whether it showed, and the resolution. A copy of the frame starts without it.
    struct TKeptCap
    {
        TKeptCap() = default;
        TKeptCap(const TKeptCap&) {}
        TKeptCap& operator=(const TKeptCap&) { return *this; }
        std::vector<std::pair<const TAddressRect*, quint64>> Members;
        std::vector<bool> Shown;
        QPoint Dpi;
        int Cap = 0;
        bool Read = false;
    };
    mutable TKeptCap m_keptCap;
    static constexpr int KeptTexts = 16;
    static constexpr int KeptHeights = 4096;
};
