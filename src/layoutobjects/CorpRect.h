// The company-line frame (one line of company information, broken in two when long) and the additional-item
// frame (one item of the record behind an optional heading).
#pragma once

#include "layoutobjects/NameRect.h"

constexpr quint8 KindAddition = 8;

// Item kinds of the additional-item frame.
constexpr quint8 AdditionFixedText = 0;
constexpr quint8 AdditionSenderContact1 = 19;
constexpr quint8 AdditionSenderContact4 = 22;

class TCorpRect : public TFrameClass<TCorpRect, TMetaRect>
{
public:
    TCorpRect();

    quint8 GetKind() const override { return m_sender ? KindSenderName : KindRecipientName; }
    void RenderContent(TCanvas& canvas, int width, int height) override;
    void Clear() override;
    void UpdateFontHeight() override;
    void Assign(const TDrawRect& source) override;
    void SaveToStream(TFrameWriter& stream) const override;
    std::optional<double> LargestEmMm() const override;

    QString Text() const { return m_text; }
    void SetText(const QString& text);
    QString Honorific() const { return m_honorific; }
    void SetHonorific(const QString& text);
    bool CorpBreak() const { return m_corpBreak; }
    void SetCorpBreak(bool corpBreak);
    // The size in mm below which the line breaks over further lines, where above its readable size: a firm's
    // line that must lead the lines beside it; 0 for the readable size. Merged data, never stored.
    double WrapBelowMm() const { return m_wrapBelowMm; }
    void SetWrapBelowMm(double mm);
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

protected:
    bool WriteRenderContent(TKeyStream& out, QPoint dpi) const override;
    void ReadFields(TFrameReader& stream) override;

private:
    bool m_corpBreak = false;
    double m_wrapBelowMm = 0;
    QString m_honorific;
    QString m_text;
    bool m_sender = false;
    int m_level = DefaultSizeLevel;
    bool m_inBlock = false;
};

class TAdditionRect : public TFrameClass<TAdditionRect, TMetaRect>
{
public:
    TAdditionRect();

    quint8 GetKind() const override { return KindAddition; }
    void RenderContent(TCanvas& canvas, int width, int height) override;
    void Clear() override;
    void UpdateFontHeight() override;
    void Assign(const TDrawRect& source) override;
    void SaveToStream(TFrameWriter& stream) const override;

    QString Text() const { return m_text; }
    void SetText(const QString& text);
    QString Heading() const { return m_heading; }
    void SetHeading(const QString& text);
    // A second item printed after the first on the same line (a line that carries two sender contacts);
    // merged data, never stored.
    QString FollowingHeading() const { return m_followingHeading; }
    QString FollowingText() const { return m_followingText; }
    void SetFollowing(const QString& heading, const QString& text);
    // Whether a long e-mail address or URL may break onto further lines where one would read below the
    // floor; off while the arrangement weighs how much room the band needs, so that it grows as for a line.
    // Arrangement state, never stored.
    bool BreaksLong() const { return m_breaksLong; }
    void SetBreaksLong(bool breaks);
    quint8 ItemKind() const { return m_itemKind; }
    void SetItemKind(quint8 kind)
    {
        m_itemKind = kind;
        Restamp();
    }
    int Level() const { return m_level; }
    void SetLevel(int level)
    {
        m_level = level;
        Restamp();
    }
    // Reads an item kind and its fixed text as the frame and the sender block store them; a kind above
    // highest is a damaged record.
    void ReadKind(TFrameReader& stream, quint8 highest = AdditionSenderContact4);
    void WriteKind(TFrameWriter& stream) const;
    // Bounded where the item may break too: it breaks only where its lines read below the floor unbroken.
    std::optional<double> LeastEmCapAcrossMm() const override;

protected:
    bool WriteRenderContent(TKeyStream& out, QPoint dpi) const override;
    void ReadFields(TFrameReader& stream) override;

private:
    QString m_text;
    QString m_heading;
    QString m_followingHeading;
    QString m_followingText;
    quint8 m_itemKind = 0;
    int m_level = DefaultSizeLevel;
    bool m_breaksLong = true;
};
