// Company-line and additional-item frames: their one- and two-line layouts and their records.
#include "layoutobjects/CorpRect.h"

#include "core/AppSub.h"
#include "layoutobjects/KeyStream.h"

#include <QHash>
#include <QRegularExpression>

namespace {

const QString One = QStringLiteral("一");

// A text parted at its blanks into 2 to most lines, or where it has none between its words, the words of each
// line kept in order, the longest line as short as it can be for each count of lines.
std::vector<QStringList> BlankBreaks(const QString& text, int most)
{
    static const QRegularExpression blank(QStringLiteral("[ \u3000]+"));
    QStringList words = text.split(blank, Qt::SkipEmptyParts);
    const bool blanks = words.size() > 1;
    if (!blanks)
        words = WordParts(text);
    const QString joint = blanks ? QStringLiteral("\u3000") : QString();
    const qsizetype n = words.size();
    // The characters of the first i words.
    std::vector<qsizetype> before(size_t(n + 1), 0);
    for (qsizetype i = 0; i < n; ++i)
        before[size_t(i + 1)] = before[size_t(i)] + CharacterCount(words[i]);
    const auto length = [&](qsizetype from, qsizetype to) {
        return before[size_t(to)] - before[size_t(from)] + (blanks ? to - from - 1 : 0);
    };
    std::vector<QStringList> out;
    for (int lines = 2; lines <= std::min<qsizetype>(most, n); ++lines) {
        // The ends of each line but the last, tried in order: few words, so every way is tried.
        std::vector<qsizetype> ends(size_t(lines - 1)), bestEnds;
        qsizetype bestLongest = 0;
        const auto tryFrom = [&](auto& self, size_t line, qsizetype from) -> void {
            if (line + 1 == size_t(lines)) {
                qsizetype longest = length(from, n), at = 0;
                for (const qsizetype end : ends) {
                    longest = std::max(longest, length(at, end));
                    at = end;
                }
                if (bestEnds.empty() || longest < bestLongest) {
                    bestEnds = ends;
                    bestLongest = longest;
                }
                return;
            }
            for (qsizetype end = from + 1; end <= n - qsizetype(lines - 1 - line); ++end) {
                ends[line] = end;
                self(self, line + 1, end);
            }
        };
        tryFrom(tryFrom, 0, 0);
        QStringList parts;
        qsizetype at = 0;
        bestEnds.push_back(n);
        for (const qsizetype end : bestEnds) {
            parts << words.mid(at, end - at).join(joint);
            at = end;
        }
        out.push_back(parts);
    }
    return out;
}

// The most lines a long company line breaks over before it shrinks instead.
constexpr int MaxCorpLines = 4;

// The last item kind of the old numbering (it becomes 22).
constexpr quint8 OldLastItemKind = 11;

} // namespace

// ---- company line ----

TCorpRect::TCorpRect()
{
    TCorpRect::UpdateFontHeight();
}

void TCorpRect::SetText(const QString& text)
{
    if (text != m_text) {
        m_text = text;
        MarkStale();
    }
}

void TCorpRect::SetHonorific(const QString& text)
{
    if (text != m_honorific) {
        m_honorific = text;
        MarkStale();
    }
}

void TCorpRect::SetCorpBreak(bool corpBreak)
{
    if (corpBreak != m_corpBreak) {
        m_corpBreak = corpBreak;
        MarkStale();
    }
}

void TCorpRect::SetWrapBelowMm(double mm)
{
    if (mm != m_wrapBelowMm) {
        m_wrapBelowMm = mm;
        MarkStale();
    }
}

void TCorpRect::Clear()
{
    TMetaRect::Clear();
    m_text.clear();
    m_honorific.clear();
}

void TCorpRect::UpdateFontHeight()
{
    const auto& row = m_sender && !m_inBlock ? FontHeightTable.nameSender : FontHeightTable.nameRecipient;
    SetBaseHeight(LevelHeight(row, m_level));
    TMetaRect::UpdateFontHeight();
}

void TCorpRect::Assign(const TDrawRect& source)
{
    TMetaRect::Assign(source);
    if (const auto* corp = dynamic_cast<const TCorpRect*>(&source))
        m_level = corp->m_level;
}

void TCorpRect::ReadFields(TFrameReader& stream)
{
    TMetaRect::ReadFields(stream);
    m_level = LoadedFileVersion >= 500 ? stream.ReadInt32() : DefaultSizeLevel;
    SetFixedFontSize(0);
}

void TCorpRect::SaveToStream(TFrameWriter& stream) const
{
    TMetaRect::SaveToStream(stream);
    stream.WriteInt32(m_level);
}

bool TCorpRect::WriteRenderContent(TKeyStream& out, QPoint) const
{
    out << m_text << m_honorific << m_corpBreak << m_sender << m_level << m_inBlock << m_wrapBelowMm;
    return true;
}

std::optional<double> TCorpRect::LargestEmMm() const
{
    // Every line and the honorific print in the prepared font, or in one that FitFontHeight shrank from it
    // (never to nothing); the lines wrapped below the floor take the largest such height.
    return printedEmMm();
}

void TCorpRect::RenderContent(TCanvas& canvas, int w, int h)
{
    const QString text = m_text;
    const TLineArea area(canvas, w, h, !Horizontal());
    if (text.isEmpty() || area.IsEmpty())
        return;
    const int s = area.s;
    const int l = area.l;
    const QString honorific = m_honorific;
    PrepareFont(canvas, area.vertical);
    const int prepared = canvas.FontHeight();
    auto honorificPart = [&] {
        return honorific.isEmpty()
                   ? 0
                   : RoundHalfAway32(canvas.TextWidth(One) / 3.0) + MeasuredWidth(canvas, honorific);
    };

    QString first = text;
    QString second;
    if (m_corpBreak && s < MeasuredWidth(canvas, text) + honorificPart() - 2 * canvas.TextWidth(One)) {
        if (const auto parts = BreakAtFullWidthSpace(text)) {
            first = parts->first;
            second = parts->second;
            if (FitFontHeight(canvas, l, 2 * canvas.TextHeight(), false)) {
                if (MeasuredWidth(canvas, first) + MeasuredWidth(canvas, second) - canvas.TextWidth(One) +
                        honorificPart() <
                    s) {
                    first = text;
                    second.clear();
                    canvas.SetFontHeight(prepared);
                }
            } else {
                first = text;
                second.clear();
            }
        }
    }
    if (!FitFontHeight(canvas, l, canvas.TextHeight(), false))
        return;
    const bool two = !second.isEmpty();
    const int b =
        (two ? qMax(MeasuredWidth(canvas, first), MeasuredWidth(canvas, second)) + canvas.TextWidth(One)
             : MeasuredWidth(canvas, first)) +
        honorificPart();
    if (b > s && !FitFontHeight(canvas, s, b, false))
        return;
    QStringList parts{first};
    if (two)
        parts << second;

    // A line that would print below a readable size (or below the size it is to lead at) breaks over further
    // lines, the longest part first, as long as that reads larger.
    const double floorMm = std::max(FloorMm(m_sender && !m_inBlock), m_wrapBelowMm);
    if (-canvas.FontHeight() < floorMm * canvas.DpiY() / 25.4) {
        const int plain = canvas.FontHeight();
        int best = plain;
        QStringList chosen = parts;
        // The font height a set of lines reads at; none where they do not fit.
        const auto fitted = [&](const QStringList& lines) -> std::optional<int> {
            canvas.SetFontHeight(prepared);
            if (!FitFontHeight(canvas, l, int(lines.size()) * canvas.TextHeight(), false))
                return std::nullopt;
            int widest = 0;
            for (const QString& part : lines)
                widest = qMax(widest, MeasuredWidth(canvas, part));
            const int along = widest + canvas.TextWidth(One) + honorificPart();
            if (along > s && !FitFontHeight(canvas, s, along, false))
                return std::nullopt;
            return canvas.FontHeight();
        };
        // Broken at its blanks only (or, without blanks, between its words), the line keeps its words whole:
        // taken where it reads at the floor so, and the words are then not cut for a larger size.
        const double floorPx = floorMm * canvas.DpiY() / 25.4;
        bool atBlanks = false;
        for (const QStringList& candidate : BlankBreaks(text, MaxCorpLines))
            if (const std::optional<int> height = fitted(candidate);
                height && -*height >= floorPx && (!atBlanks || *height < best)) {
                best = *height;
                chosen = candidate;
                atBlanks = true;
            }
        QStringList wrapped{text};
        for (int lines = 2; !atBlanks && lines <= MaxCorpLines; ++lines) {
            qsizetype longest = 0;
            for (qsizetype i = 1; i < wrapped.size(); ++i)
                if (CharacterCount(wrapped[i]) > CharacterCount(wrapped[longest]))
                    longest = i;
            const auto broken = BreakNearMiddle(wrapped[longest], true);
            if (!broken)
                break;
            wrapped[longest] = broken->first;
            wrapped.insert(longest + 1, broken->second);
            // Halving the longest part can leave one part long; parts of even length may read larger.
            const std::optional<QStringList> even = BreakEvenly(text, lines, true);
            bool fits = false;
            for (const QStringList* candidate :
                 {static_cast<const QStringList*>(&wrapped), even ? &*even : nullptr}) {
                const std::optional<int> height = candidate ? fitted(*candidate) : std::nullopt;
                fits = fits || height;
                if (height && *height < best) {
                    best = *height;
                    chosen = *candidate;
                }
            }
            if (!fits)
                break;
        }
        canvas.SetFontHeight(best);
        parts = chosen;
    }

    // The lines centred across; every line but the last from the start, the last flush with the far end
    // with the honorific after it.
    const int TH = canvas.TextHeight();
    const int k = int(parts.size());
    const int across = area.vertical ? area.mx + (l + k * TH) / 2 : (l - k * TH) / 2 + area.my;
    const int step = area.vertical ? -TH : TH;
    auto place = [&](int along, int acrossPos, const QString& part) {
        const QPoint at = area.At(along, acrossPos);
        PlaceText(canvas, at.x(), at.y(), part);
    };
    for (int i = 0; i < k - 1; ++i)
        place(0, across + i * step, parts[i]);
    const int last = across + (k - 1) * step;
    if (k > 1) {
        place(s - MeasuredWidth(canvas, parts.back()) - honorificPart(), last, parts.back());
        if (!honorific.isEmpty())
            place(s - MeasuredWidth(canvas, honorific), last, honorific);
    } else {
        place(0, last, parts.back());
        if (!honorific.isEmpty())
            place(MeasuredWidth(canvas, parts.back()) + RoundHalfAway32(canvas.TextWidth(One) / 3.0), last,
                  honorific);
    }
}

// ---- additional item ----

TAdditionRect::TAdditionRect()
{
    TAdditionRect::UpdateFontHeight();
}

void TAdditionRect::SetText(const QString& text)
{
    if (text != m_text) {
        m_text = text;
        MarkStale();
    }
}

void TAdditionRect::SetHeading(const QString& text)
{
    if (text != m_heading) {
        m_heading = text;
        MarkStale();
    }
}

void TAdditionRect::SetFollowing(const QString& heading, const QString& text)
{
    if (heading != m_followingHeading || text != m_followingText) {
        m_followingHeading = heading;
        m_followingText = text;
        MarkStale();
    }
}

void TAdditionRect::SetBreaksLong(bool breaks)
{
    if (breaks != m_breaksLong) {
        m_breaksLong = breaks;
        MarkStale();
    }
}

void TAdditionRect::Clear()
{
    TMetaRect::Clear();
    m_followingHeading.clear();
    m_followingText.clear();
    // A fixed text is the user's own, not a merged one.
    if (m_itemKind != AdditionFixedText) {
        m_text.clear();
        m_heading.clear();
    }
}

void TAdditionRect::UpdateFontHeight()
{
    SetBaseHeight(LevelHeight(FontHeightTable.addition, m_level));
    TMetaRect::UpdateFontHeight();
}

void TAdditionRect::Assign(const TDrawRect& source)
{
    TMetaRect::Assign(source);
    if (const auto* addition = dynamic_cast<const TAdditionRect*>(&source)) {
        m_itemKind = addition->m_itemKind;
        if (m_itemKind == AdditionFixedText)
            m_text = addition->m_text;
        m_level = addition->m_level;
    }
}

void TAdditionRect::ReadKind(TFrameReader& stream, quint8 highest)
{
    m_itemKind = stream.ReadByteIn(highest);
    if (m_itemKind == AdditionFixedText)
        m_text = ToWide(ReadInvertedString(stream));
}

void TAdditionRect::WriteKind(TFrameWriter& stream) const
{
    stream.WriteByte(m_itemKind);
    if (m_itemKind == AdditionFixedText)
        WriteInvertedString(ToAnsi(m_text), stream);
}

void TAdditionRect::ReadFields(TFrameReader& stream)
{
    TMetaRect::ReadFields(stream);
    if (LoadedFileVersion <= 200)
        SetVisible(stream.ReadByte() != 0);
    if (LoadedFileVersion >= 103) {
        // The old item numbering had no address-book items between 3 and 10 nor between 16 and 18.
        const bool older = LoadedFileVersion <= 200;
        ReadKind(stream, older ? OldLastItemKind : AdditionSenderContact4);
        if (older && m_itemKind > 2) {
            m_itemKind = quint8(m_itemKind + 8);
            if (m_itemKind > 15)
                m_itemKind = quint8(m_itemKind + 3);
        }
    } else {
        m_itemKind = AdditionSenderContact1;
    }
    m_level = LoadedFileVersion >= 500 ? stream.ReadInt32() : DefaultSizeLevel;
    SetFixedFontSize(0);
}

void TAdditionRect::SaveToStream(TFrameWriter& stream) const
{
    TMetaRect::SaveToStream(stream);
    WriteKind(stream);
    stream.WriteInt32(m_level);
}

bool TAdditionRect::WriteRenderContent(TKeyStream& out, QPoint) const
{
    out << m_text << m_heading << m_followingHeading << m_followingText << m_itemKind << m_level
        << m_breaksLong;
    return true;
}

namespace {

// The most times a long e-mail address or URL breaks onto a further line.
constexpr int MaxContactBreaks = 6;

// Where a long e-mail address or URL breaks: after a "/" or before an "@" or "." (never at either end), the
// place whose two parts are most even; -1 where it has none.
qsizetype contactBreak(const QString& text)
{
    qsizetype best = -1;
    for (qsizetype c = 1; c + 1 < text.size(); ++c) {
        const bool at = text[c] == u'@' || text[c] == u'.' || (text[c - 1] == u'/' && text[c] != u'/');
        if (at && (best < 0 || qAbs(2 * c - text.size()) < qAbs(2 * best - text.size())))
            best = c;
    }
    return best;
}

// A printed line: its text, after the room of lead when it continues the item above it.
struct Line
{
    QString lead;
    QString text;
};

// The items a contact prints, each after its heading.
std::vector<Line> contactItems(const QString& heading, const QString& text, const QString& followingHeading,
                               const QString& followingText)
{
    std::vector<Line> items;
    for (const auto& [head, body] : {std::pair(heading, text), std::pair(followingHeading, followingText)}) {
        const QString shown = ShiftJisForm(body);
        if (!shown.isEmpty())
            items.push_back({head.isEmpty() ? QString() : ShiftJisForm(head) + QStringLiteral("  "), shown});
    }
    return items;
}

// Two items on one line, a wide space apart.
Line joinedItems(const std::vector<Line>& items)
{
    return {QString(),
            items[0].lead + items[0].text + QStringLiteral("　　") + items[1].lead + items[1].text};
}

} // namespace

void TAdditionRect::RenderContent(TCanvas& canvas, int w, int h)
{
    const std::vector<Line> items = contactItems(m_heading, m_text, m_followingHeading, m_followingText);
    const TLineArea area(canvas, w, h, !Horizontal());
    if (items.empty() || area.IsEmpty())
        return;
    PrepareFont(canvas, area.vertical);
    const int prepared = canvas.FontHeight();
    // The item's heading starts its first line; a continued line starts where the item's text does.
    const auto width = [&](const Line& line, bool continued) {
        return continued ? canvas.TextWidth(line.lead) + canvas.TextWidth(line.text)
                         : canvas.TextWidth(line.lead + line.text);
    };
    const auto fit = [&](const std::vector<std::pair<Line, bool>>& lines) {
        canvas.SetFontHeight(prepared);
        if (!FitFontHeight(canvas, area.l, int(lines.size()) * canvas.TextHeight(), false))
            return false;
        int widest = 0;
        for (const auto& [line, continued] : lines)
            widest = qMax(widest, width(line, continued));
        return FitFontHeight(canvas, area.s, widest, false);
    };
    const auto belowFloor = [&] { return -canvas.FontHeight() < SenderFloorMm * canvas.DpiY() / 25.4; };
    std::vector<std::pair<Line, bool>> lines;
    if (items.size() == 2)
        lines.push_back({joinedItems(items), false});
    else
        lines.push_back({items[0], false});
    if (!fit(lines))
        return;
    // Two items that would print below a readable size on one line take a line each when that reads larger.
    const auto tryLines = [&](const std::vector<std::pair<Line, bool>>& other) {
        const int before = canvas.FontHeight();
        if (fit(other) && canvas.FontHeight() < before) {
            lines = other;
            return;
        }
        fit(lines);
    };
    if (items.size() == 2 && belowFloor())
        tryLines({{items[0], false}, {items[1], false}});
    // An e-mail address or URL that still reads below it breaks onto further lines, its widest line each
    // time, as long as the frame's room lets that read larger.
    for (int round = 0; m_breaksLong && round < MaxContactBreaks && belowFloor(); ++round) {
        size_t widest = lines.size();
        for (size_t i = 0; i < lines.size(); ++i) {
            const Line& line = lines[i].first;
            if (contactBreak(line.text) > 0 &&
                (widest == lines.size() ||
                 width(line, lines[i].second) > width(lines[widest].first, lines[widest].second)))
                widest = i;
        }
        if (widest == lines.size())
            break;
        std::vector<std::pair<Line, bool>> other = lines;
        const Line line = lines[widest].first;
        const qsizetype at = contactBreak(line.text);
        other[widest] = {{line.lead, line.text.left(at)}, lines[widest].second};
        other.insert(other.begin() + qsizetype(widest) + 1,
                     std::pair(Line{line.lead, line.text.mid(at)}, true));
        const int before = canvas.FontHeight();
        tryLines(other);
        if (canvas.FontHeight() == before)
            break;
    }
    const int TH = canvas.TextHeight();
    const int k = int(lines.size());
    for (int i = 0; i < k; ++i) {
        const auto& [line, continued] = lines[size_t(i)];
        const int along = continued ? canvas.TextWidth(line.lead) : 0;
        const QString text = continued ? line.text : line.lead + line.text;
        const QPoint at = area.vertical ? area.At(along, area.mx + (area.l + k * TH) / 2 - i * TH)
                                        : area.At(along, (area.l - k * TH) / 2 + area.my + i * TH);
        PlaceText(canvas, at.x(), at.y(), text);
    }
}

std::optional<double> TAdditionRect::LeastEmCapAcrossMm() const
{
    // The rendering fits the prepared height to the room across (the lines' cell heights), then to the length
    // along (the widest line's whole-pixel advances), each only down: the item prints at most at the largest
    // height that fitting reaches from any room across. One item takes one line; two take one line, or a line
    // each where that line reads below the floor and a line each reads larger.
    const QPoint dpi = CurrentPrinterDpi();
    const bool vertical = !Horizontal();
    // A width factor stretches a column's upright characters' em: not bounded.
    if (dpi.x() <= 0 || dpi.y() <= 0 || (vertical && FontForm(true).width != 0))
        return std::nullopt;
    const TRect design = GetDesignRect();
    const int along = int(RoundHalfAway((vertical ? design.Height() : design.Width()) *
                                        double(vertical ? dpi.y() : dpi.x()) / 96));
    // Kept by what the rendering reads but the extent across.
    const TFontSpec& font = Font();
    TKeyStream key;
    key << m_heading << m_text << m_followingHeading << m_followingText << font.name;
    key.Fields(font.charset, font.size, font.style, font.escapement, font.orientation, font.width,
               Horizontal(), UpsideDown(), RenderHeightAt(dpi.y()), m_breaksLong, dpi.x(), dpi.y(), along);
    thread_local QHash<QByteArray, std::optional<double>> kept;
    if (const auto found = kept.constFind(key.View()); found != kept.cend())
        return *found;
    const std::optional<double> cap = [&]() -> std::optional<double> {
        const std::vector<Line> items = contactItems(m_heading, m_text, m_followingHeading, m_followingText);
        if (items.empty())
            return std::nullopt;
        std::vector<std::vector<Line>> layouts;
        if (items.size() == 2)
            layouts = {{joinedItems(items)}, items};
        else
            layouts = {items};
        bool breaks = false;
        for (const auto& lines : layouts)
            for (const Line& line : lines)
                breaks = breaks || (m_breaksLong && contactBreak(line.text) > 0);
        TCanvas canvas(nullptr, dpi.x(), dpi.y());
        PrepareFont(canvas, vertical);
        const int prepared = canvas.FontHeight();
        const TLineArea area(canvas, vertical ? 1 : along, vertical ? along : 1, vertical);
        if (prepared >= 0 || area.s <= 0)
            return std::nullopt;
        // Each layout's widest line at each height, kept whatever the length.
        thread_local QHash<QByteArray, std::vector<int>> widths;
        if (widths.size() >= 1024)
            widths.clear();
        std::vector<QByteArray> keys;
        std::vector<int> needed;
        for (const auto& lines : layouts) {
            const TFontSpec& form = canvas.Font();
            TKeyStream widthsKey;
            widthsKey << form.name;
            widthsKey.Fields(form.charset, form.size, form.style, form.escapement, form.orientation,
                             form.width, prepared, dpi.x(), dpi.y());
            for (const Line& line : lines)
                widthsKey << line.lead << line.text;
            keys.push_back(widthsKey.Bytes());
            widths[keys.back()].resize(size_t(-prepared) + 1, -1);
            canvas.SetFontHeight(prepared);
            needed.push_back(int(lines.size()) * canvas.TextHeight());
        }
        // No key is added past here: each layout's widths stay where they are.
        std::vector<std::vector<int>*> byHeight;
        for (const QByteArray& k : keys)
            byHeight.push_back(&widths[k]);
        // A layout fitted in a room across: the height the first fit reaches and the one printed, 0 where a
        // fit fails.
        const auto fitted = [&](size_t k, int room) -> std::pair<int, int> {
            canvas.SetFontHeight(prepared);
            if (!FitFontHeight(canvas, room, needed[k], false))
                return {0, 0};
            const int first = canvas.FontHeight();
            int& width = (*byHeight[k])[size_t(-first)];
            if (width < 0) {
                width = 0;
                for (const Line& line : layouts[k])
                    width = qMax(width, canvas.TextWidth(line.lead + line.text));
            }
            if (!FitFontHeight(canvas, area.s, width, false))
                return {first, 0};
            return {first, canvas.FontHeight()};
        };
        // An item that may break does so only where it reads below the floor unbroken, onto two lines or
        // more: its first fit then reaches no further than two lines' does in that room, and no further in
        // any smaller room.
        canvas.SetFontHeight(prepared);
        const int twoLines = 2 * canvas.TextHeight();
        const auto twoFirst = [&](int room) {
            canvas.SetFontHeight(prepared);
            return FitFontHeight(canvas, room, twoLines, false) ? -canvas.FontHeight() : 0;
        };
        const double floorPx = SenderFloorMm * dpi.y() / 25.4;
        bool brokenBounded = !breaks;
        // Every room across from the lines' whole height down, as the rendering weighs it; the first fit's
        // heights shrink with the room and the second never grows one, so the search stops where neither
        // layout's first fit reaches above the largest found. Every room wider than the first reads as it.
        int most = 0;
        const int widest = std::max(*std::max_element(needed.begin(), needed.end()), 1);
        for (int room = widest; room >= 1; --room) {
            const auto [oneFirst, one] = fitted(0, room);
            const auto [eachFirst, each] = layouts.size() > 1 ? fitted(1, room) : std::pair(0, 0);
            if (-oneFirst <= most && -eachFirst <= most) {
                if (!brokenBounded)
                    most = std::max(most, twoFirst(room));
                break;
            }
            if (one == 0)
                continue;
            // Two items take a line each where one line reads below the floor and that reads larger.
            const bool below = -one < floorPx;
            const int unbroken = below && each != 0 && each < one ? each : one;
            most = std::max(most, -unbroken);
            if (!brokenBounded && -unbroken < floorPx) {
                most = std::max(most, twoFirst(room == widest ? std::max(widest, twoLines) : room));
                brokenBounded = true;
            }
        }
        if (most == 0)
            return std::nullopt;
        // A run's em is its pixel size wherever it is turned; a hair over it for the turn's rounding.
        return emMmAt(-most, dpi.y()).value_or(0) * (1 + 1e-9);
    }();
    if (kept.size() >= 4096)
        kept.clear();
    kept.insert(key.Bytes(), cap);
    return cap;
}
