// Postal code and address frames: their layouts on the rendering canvas and the address record.
#include "layoutobjects/PosRect.h"

#include "core/AppSub.h"
#include "core/FontSub.h"
#include "layoutobjects/KeyStream.h"
#include "layoutobjects/NameRect.h"
#include "platform/Printers.h"

#include <QPainter>

#include <algorithm>
#include <functional>
#include <numeric>
#include <utility>
#include <vector>

namespace {

const QString One = QStringLiteral("一");
// The most breaks a long address takes before it shrinks instead.
constexpr int MaxAddressBreaks = 6;

int characterCount(const QString& text)
{
    return int(CharacterCount(text));
}

// The 4-design-pixel margin of the address layouts, in canvas pixels.
QPoint addressMargins(const TCanvas& canvas)
{
    return {int(RoundHalfAway(4 * canvas.DpiX() / 96.0)), int(RoundHalfAway(4 * canvas.DpiY() / 96.0))};
}

// A piece of a column: upright text, or a short number set across the column.
struct Block
{
    bool across = false;
    QString text;
};

using BlockList = std::vector<Block>;

void append(QString& to, const QString& from)
{
    to = JoinAddressLines(to, from);
}

// A blank block keeps a number ending one line apart from what starts the next, as in horizontal writing.
void append(BlockList& to, const BlockList& from)
{
    if (!to.empty() && !from.empty() && KeepAddressLinesApart(to.back().text, from.front().text))
        to.push_back({false, QStringLiteral("　")});
    to.insert(to.end(), from.begin(), from.end());
}

// A care-of line (佐々木　正人様方, 北斗ホテル気付) names whom the mail goes through: it begins a line of its
// own and never runs on into the line after it, though a long one wraps as any address line does.
bool isCareOf(const QString& text)
{
    const QString t = text.trimmed();
    return t.endsWith(QStringLiteral("様方")) || t.endsWith(QStringLiteral("気付"));
}

QString textOf(const BlockList& list)
{
    QString text;
    for (const Block& b : list)
        text += b.text;
    return text;
}

bool isCareOf(const BlockList& list)
{
    return isCareOf(textOf(list));
}

bool isAddressBlank(QChar c)
{
    return c == u' ' || c == QChar(0x3000);
}

// Where the care-of words of a line ending in 様方/気付 begin: after the last blank before them, else at the
// start. A host's name written with a blank (高橋　誠様方) starts at the surname, a short word with no
// number; a firm's written with a blank after its legal form at the field's start
// (社会福祉法人　みちのく気付, 医療法人社団　ひまわり気付) at that form.
qsizetype careOfStart(const QString& line)
{
    const auto lastBlank = [&](qsizetype before) {
        for (qsizetype i = before - 1; i >= 0; --i)
            if (isAddressBlank(line[i]))
                return i;
        return qsizetype(-1);
    };
    qsizetype blank = lastBlank(line.size() - 2);
    if (blank < 0)
        return 0;
    const qsizetype before = lastBlank(blank);
    const QString word = line.mid(before + 1, blank - before - 1);
    static const QString forms[] = {QStringLiteral("会社"), QStringLiteral("法人"), QStringLiteral("社団"),
                                    QStringLiteral("財団")};
    if (before < 0 &&
        std::any_of(std::begin(forms), std::end(forms), [&](const QString& f) { return word.endsWith(f); }))
        return 0;
    if (line.endsWith(QStringLiteral("様方"))) {
        static const QString places = QStringLiteral("階号室棟館");
        const bool name = !word.isEmpty() && characterCount(word) <= 4 &&
                          std::none_of(word.begin(), word.end(), [](QChar c) { return c.isDigit(); }) &&
                          !places.contains(word.back());
        if (name)
            blank = before;
    }
    return blank + 1;
}

// Where the first care-of mark of a line (様方 or 気付 at its end or before a blank) ends; -1 where it has
// none. A mark inside a word (気付け) is not one.
qsizetype careOfEnd(const QString& line)
{
    // Where the first of a mark's places that ends the mark ends; scanned by hand, as every try of a wrap
    // asks it of its lines.
    const auto markEnd = [&line](char16_t first, char16_t second) -> qsizetype {
        for (qsizetype at = 0; at + 1 < line.size(); ++at)
            if (line[at] == first && line[at + 1] == second) {
                const qsizetype end = at + 2;
                if (end == line.size() || isAddressBlank(line[end]))
                    return end;
            }
        return -1;
    };
    qsizetype first = -1;
    for (const qsizetype end : {markEnd(u'様', u'方'), markEnd(u'気', u'付')})
        if (end >= 0 && (first < 0 || end < first))
            first = end;
    return first;
}

} // namespace

// The care-of words of a line begin a line after the address text before them; the rest of their field
// (a section after 「総務部気付」) goes on after them.
QStringList SplitCareOf(const QStringList& lines)
{
    QStringList out;
    for (const QString& line : lines) {
        const QString t = line.trimmed();
        const qsizetype end = careOfEnd(t);
        if (end < 0) {
            out << line;
            continue;
        }
        const qsizetype start = careOfStart(t.left(end));
        const QString before = t.left(start).trimmed();
        if (!before.isEmpty())
            out << before;
        out << t.mid(start);
    }
    return out;
}

namespace {

// Whether a line begins with care-of words (a section may go on after them).
bool beginsCareOf(const QString& text)
{
    const QString t = text.trimmed();
    const qsizetype end = careOfEnd(t);
    return end > 0 && careOfStart(t.left(end)) == 0;
}

bool beginsCareOf(const BlockList& list)
{
    return beginsCareOf(textOf(list));
}

template <class Line> bool mayJoin(const Line& first, const Line& second)
{
    return !isCareOf(first) && !isCareOf(second) && !beginsCareOf(second);
}

// Joining the lines of a three- or two-line layout: the second onto the first ("first"), or the third onto
// the second ("last").
template <class Line> void joinFirst(std::vector<Line>& lines)
{
    append(lines[0], lines[1]);
    lines.erase(lines.begin() + 1);
}

template <class Line> void joinLast(std::vector<Line>& lines)
{
    append(lines[1], lines[2]);
    lines.pop_back();
}

// Of three line extents: 1 or 2 for the larger of the last two (the second on a tie) when it is at least the
// first's, else 0.
int widestIndex(int e0, int e1, int e2)
{
    return qMax(e1, e2) >= e0 ? (e2 > e1 ? 2 : 1) : 0;
}

// The join a three-line layout falls back to, from the three extents; where a care-of line forbids it, the
// other join. False when neither may be made.
template <class Line> bool joinThree(std::vector<Line>& lines, int e0, int e1, int e2)
{
    const bool first = mayJoin(lines[0], lines[1]), last = mayJoin(lines[1], lines[2]);
    if (!first && !last)
        return false;
    if (!last || (first && widestIndex(e0, e1, e2) != 0 && e2 >= e0))
        joinFirst(lines);
    else
        joinLast(lines);
    return true;
}

} // namespace

// ---- postal code ----

TPosRect::TPosRect()
{
    TPosRect::UpdateFontHeight();
}

void TPosRect::SetText(const QString& text)
{
    if (text != m_text) {
        m_text = text;
        MarkStale();
    }
}

void TPosRect::Clear()
{
    TMetaRect::Clear();
    m_text.clear();
}

void TPosRect::UpdateFontHeight()
{
    SetBaseHeight(m_sender && !m_inBlock ? FontHeightTable.postalSender : FontHeightTable.postalRecipient);
    TMetaRect::UpdateFontHeight();
}

bool TPosRect::WriteRenderContent(TKeyStream& out, QPoint) const
{
    out << m_text << m_sender << m_inBlock;
    return true;
}

void TPosRect::RenderContent(TCanvas& canvas, int w, int h)
{
    const QString text = ShiftJisForm(m_text);
    if (text.isEmpty())
        return;
    PrepareFont(canvas, false);
    const bool stringMode = text.startsWith(u'〒') || (text.size() > 3 && text[3] == u'-');
    if (!stringMode) {
        renderBoxes(canvas, text, w, h);
        return;
    }
    if (!FitFontHeight(canvas, w, canvas.TextWidth(text), false))
        return;
    if (!FitFontHeight(canvas, h, canvas.TextHeight(), false))
        return;
    PlaceText(canvas, (w - canvas.TextWidth(text)) / 2, (h - canvas.TextHeight()) / 2, text);
}

void TPosRect::renderBoxes(TCanvas& canvas, const QString& text, int w, int h)
{
    const double dpi = canvas.DpiX();
    const auto& pitches = m_sender ? FontHeightTable.postalPitchSender : FontHeightTable.postalPitchRecipient;
    const double boxWidth = FontHeightTable.postalBoxWidth[m_sender ? 1 : 0];
    std::array<int, 7> pitch;
    int total = 0;
    for (size_t i = 0; i < pitch.size(); ++i) {
        pitch[i] = int(RoundHalfAway(pitches[i] / 254.0 * dpi));
        total += pitch[i];
    }
    const double scale = double(w) / total;
    const QStringList chars = SplitCharacters(text);
    QList<int> advances;
    for (qsizetype i = 0; i < chars.size(); ++i)
        advances << (i < 7 ? int(RoundHalfAway(pitch[size_t(i)] * scale)) : 0);

    // The digit fills its box less 1.8 mm.
    const double digitWidth = RoundHalfAway((boxWidth - 18) / 254.0 * dpi * scale);
    if (!FitFontHeight(canvas, digitWidth, canvas.Advance(chars[0]), true))
        return;
    if (!FitFontHeight(canvas, h, canvas.TextHeight(), false))
        return;
    const int first = canvas.Advance(chars[0]);
    const int x = (w - int(RoundHalfAway(total * scale))) / 2 +
                  (int(RoundHalfAway(boxWidth / 254.0 * dpi * scale)) - first) / 2;
    const int y = (h - canvas.TextHeight()) / 2;
    PlaceTextWithAdvances(canvas, x, y, text, advances);
}

// ---- address ----

TAddressRect::TAddressRect()
{
    TAddressRect::UpdateFontHeight();
}

QString TAddressRect::GetLine(int index) const
{
    return index >= 0 && index < 3 ? m_lines[size_t(index)] : QString();
}

void TAddressRect::SetLine(int index, const QString& text)
{
    if (index < 0 || index >= 3 || m_lines[size_t(index)] == text)
        return;
    m_lines[size_t(index)] = text;
    MarkStale();
    markGroupStale();
}

void TAddressRect::SetLineGroup(std::vector<TAddressRect*> group)
{
    m_group = std::move(group);
    MarkStale();
}

void TAddressRect::SetDesignRect(const TRect& rect)
{
    const TRect before = GetDesignRect();
    TMetaRect::SetDesignRect(rect);
    if (before.Width() != rect.Width() || before.Height() != rect.Height())
        markGroupStale();
}

void TAddressRect::markGroupStale()
{
    // A member reads the others through its cap alone.
    for (TAddressRect* member : m_group)
        if (member != this)
            member->MarkResized();
}

int TAddressRect::measuredHeight(TCanvas& canvas, int w, int h)
{
    m_measuring = true;
    m_measured = 0;
    RenderContent(canvas, w, h);
    m_measuring = false;
    return m_measured;
}

TAddressRect::TMeasureText TAddressRect::measureText(QPoint dpi) const
{
    return {m_lines, Font(), dpi, m_level, Horizontal(), UpsideDown(), m_sender, m_inBlock, m_verticalDigits};
}

namespace {

// The kept text is mostly a copy sharing the frame's own: the same characters need no compare.
bool sameText(const QString& a, const QString& b)
{
    return a.size() == b.size() && (a.constData() == b.constData() || a == b);
}

} // namespace

bool TAddressRect::readsText(const TMeasureText& text, QPoint dpi) const
{
    // measureText(dpi) == text, compared in place: the flags first, the lines last.
    const TFontSpec& font = Font();
    return m_level == text.Level && Horizontal() == text.Horizontal && UpsideDown() == text.UpsideDown &&
           m_sender == text.Sender && m_inBlock == text.InBlock && m_verticalDigits == text.VerticalDigits &&
           dpi == text.Dpi && font.charset == text.Font.charset && font.size == text.Font.size &&
           font.style == text.Font.style && font.escapement == text.Font.escapement &&
           font.orientation == text.Font.orientation && font.width == text.Font.width &&
           sameText(font.name, text.Font.name) && sameText(m_lines[0], text.Lines[0]) &&
           sameText(m_lines[1], text.Lines[1]) && sameText(m_lines[2], text.Lines[2]);
}

TAddressRect::TMeasureSize TAddressRect::measureSize() const
{
    const TRect r = GetDesignRect();
    return {r.Width(), r.Height(), BaseHeight(), ScaledHeight(), FixedSizeIndex()};
}

int TAddressRect::keptMeasuredHeight(TCanvas* canvas, QPoint dpi)
{
    // The lines of a band are measured for each other line of the group as it is measured, at sizes a
    // search tries again and again: the text is compared with the last one measured, and its sizes looked up.
    auto& texts = m_keptHeights.Texts;
    const std::pair<quint64, QPoint> read{FieldsStamp(), dpi};
    if (m_keptHeights.FrontRead != read && (texts.empty() || !readsText(texts.front().Text, dpi))) {
        const auto found = std::find_if(texts.begin(), texts.end(), [&](const TKeptHeights::TByText& kept) {
            return readsText(kept.Text, dpi);
        });
        if (found != texts.end()) {
            std::rotate(texts.begin(), found, found + 1);
        } else {
            if (texts.size() >= KeptTexts) {
                m_keptHeights.Count -= texts.back().Heights.size();
                texts.pop_back();
            }
            texts.insert(texts.begin(), {measureText(dpi), {}, std::nullopt});
        }
    }
    m_keptHeights.FrontRead = read;
    TKeptHeights::TByText& kept = texts.front();
    const TMeasureSize size = measureSize();
    if (kept.Last && kept.Last->first == size)
        return kept.Last->second;
    if (const auto found = kept.Heights.constFind(size); found != kept.Heights.cend()) {
        kept.Last = {size, *found};
        return *found;
    }
    const auto measure = [&](TCanvas& on) {
        return measuredHeight(on, int(RoundHalfAway(size.Width * on.DpiX() / 96.0)),
                              int(RoundHalfAway(size.Height * on.DpiY() / 96.0)));
    };
    int height = 0;
    if (canvas) {
        height = measure(*canvas);
    } else {
        // Measuring draws nothing; the canvas measures alike on any device of the resolution.
        TDisplayList list(QSize(1, 1), dpi.x(), dpi.y());
        QPainter painter(&list);
        TCanvas own(&painter, dpi.x(), dpi.y());
        height = measure(own);
    }
    if (m_keptHeights.Count >= KeptHeights) {
        for (TKeptHeights::TByText& each : texts) {
            each.Heights.clear();
            each.Last.reset();
        }
        m_keptHeights.Count = 0;
    }
    kept.Heights.insert(size, height);
    ++m_keptHeights.Count;
    kept.Last = {size, height};
    return height;
}

int TAddressRect::groupCap(TCanvas* canvas, QPoint dpi) const
{
    // Every member's key reads the cap: the group's first member keeps it while no member changed.
    TKeptCap* kept = m_group.empty() ? nullptr : &m_group.front()->m_keptCap;
    const auto stands = [&] {
        if (!kept->Read || kept->Dpi != dpi || kept->Members.size() != m_group.size())
            return false;
        for (size_t i = 0; i < m_group.size(); ++i)
            if (kept->Members[i].first != m_group[i] || kept->Members[i].second != m_group[i]->Stamp() ||
                kept->Shown[i] != m_group[i]->Visible())
                return false;
        return true;
    };
    if (kept && stands())
        return kept->Cap;
    int cap = 0;
    for (TAddressRect* member : m_group) {
        if (!member->Visible())
            continue;
        const int height = member->keptMeasuredHeight(canvas, dpi);
        if (height < 0)
            cap = cap == 0 ? height : qMax(cap, height);
    }
    if (kept) {
        kept->Members.clear();
        kept->Shown.clear();
        for (const TAddressRect* member : m_group) {
            kept->Members.push_back({member, member->Stamp()});
            kept->Shown.push_back(member->Visible());
        }
        kept->Dpi = dpi;
        kept->Cap = cap;
        kept->Read = true;
    }
    return cap;
}

void TAddressRect::UpdateImage(bool force)
{
    // Forced where something the keys cannot tell changed: the group's measures go with the renderings.
    if (force) {
        m_keptHeights.Forget();
        for (TAddressRect* member : m_group) {
            member->m_keptHeights.Forget();
            member->Restamp();
        }
    }
    TMetaRect::UpdateImage(force);
}

void TAddressRect::capHeight(TCanvas& canvas) const
{
    if (m_cap < 0 && canvas.FontHeight() < m_cap)
        canvas.SetFontHeight(m_cap);
}

void TAddressRect::SetVerticalDigits(bool verticalDigits)
{
    if (verticalDigits != m_verticalDigits) {
        m_verticalDigits = verticalDigits;
        MarkStale();
    }
}

void TAddressRect::Clear()
{
    TMetaRect::Clear();
    m_lines = {};
    Restamp();
}

void TAddressRect::UpdateFontHeight()
{
    const auto& row =
        m_sender && !m_inBlock ? FontHeightTable.addressSender : FontHeightTable.addressRecipient;
    SetBaseHeight(LevelHeight(row, m_level));
    TMetaRect::UpdateFontHeight();
}

void TAddressRect::Assign(const TDrawRect& source)
{
    TMetaRect::Assign(source);
    if (const auto* address = dynamic_cast<const TAddressRect*>(&source))
        m_level = address->m_level;
    Restamp();
}

void TAddressRect::ReadFields(TFrameReader& stream)
{
    TMetaRect::ReadFields(stream);
    m_level = LoadedFileVersion >= 500 ? stream.ReadInt32() : DefaultSizeLevel;
    Restamp();
    // An address frame is always fitted to its rectangle.
    SetFixedFontSize(0);
}

void TAddressRect::SaveToStream(TFrameWriter& stream) const
{
    TMetaRect::SaveToStream(stream);
    stream.WriteInt32(m_level);
}

void TAddressRect::writeOwnLines(TKeyStream& out) const
{
    out << m_lines[0] << m_lines[1] << m_lines[2] << m_sender << m_level << m_inBlock << m_verticalDigits;
}

qint64 TAddressRect::RenderAside(QPoint dpi) const
{
    return groupCap(nullptr, dpi);
}

bool TAddressRect::WriteRenderContent(TKeyStream& out, QPoint dpi) const
{
    writeOwnLines(out);
    // The group's lines set the size this one prints at, through the cap alone.
    out << groupCap(nullptr, dpi);
    return true;
}

bool TAddressRect::WriteOwnFields(TKeyStream& out) const
{
    writeOwnLines(out);
    return true;
}

void TAddressRect::RenderContent(TCanvas& canvas, int w, int h)
{
    m_cap = m_measuring ? 0 : groupCap(&canvas, CurrentPrinterDpi());
    const QPoint margins = addressMargins(canvas);
    if (w - 2 * margins.x() <= 0 || h - 2 * margins.y() <= 0)
        return;
    QStringList fields;
    for (const QString& line : m_lines) {
        if (!line.isEmpty())
            fields << ShiftJisForm(line);
    }
    QStringList lines = SplitCareOf(fields);
    const bool setApart = lines.size() > fields.size();
    const QStringList apart = lines;
    // More than three lines (text before two care-of lines): the address text runs on where it may.
    for (qsizetype i = 0; lines.size() > 3 && i + 1 < lines.size();) {
        if (mayJoin(lines[i], lines[i + 1])) {
            lines[i] = JoinAddressLines(lines[i], lines[i + 1]);
            lines.removeAt(i + 1);
        } else {
            ++i;
        }
    }
    const int W = w - 2 * margins.x(), H = h - 2 * margins.y();
    auto render = [&](const QStringList& set) {
        if (Horizontal())
            renderHorizontal(canvas, margins, W, H, set);
        else
            renderVertical(canvas, margins, H, W, set);
    };
    // A line that would set the address below a readable size breaks onto further lines, the longest line
    // first, as long as that reads larger; a line of a group does so in its own frame, and the group takes
    // the size its smallest member reads at that way.
    const double floorMm = FloorMm(m_sender && !m_inBlock);
    const bool measuringOnly = m_measuring;
    m_measuring = true;
    m_measured = 0;
    std::vector<TWrappedLine> wrapped;
    for (const QString& line : lines)
        wrapped.push_back({line, false});
    std::vector<TWrappedLine> chosen;
    if (lines.size() <= 3) {
        render(lines);
    } else {
        renderStacked(canvas, margins, W, H, wrapped);
        chosen = wrapped;
    }
    int best = m_measured;
    // Stacks these lines one below the other, care-of lines at the end of their line, and keeps them where
    // they read larger than the best so far.
    const auto tryStacked = [&](const QStringList& rows) {
        std::vector<TWrappedLine> stacked;
        for (qsizetype i = 0; i < rows.size(); ++i)
            stacked.push_back({rows[i], i > 0 && beginsCareOf(rows[i])});
        measureStacked(canvas, margins, W, H, stacked, best);
        if (m_measured < best) {
            best = m_measured;
            chosen = stacked;
        }
        return stacked;
    };
    // Care-of words set apart: the lines as they stand may also stack without the indent the two- and
    // three-line layouts keep beside a long line.
    if (setApart && lines.size() <= 3)
        tryStacked(lines);
    // Lines run on to make three may make the longest line longer (a short first field run onto a long
    // second): the lines as they stood before, stacked, may read larger, and the wrap rounds start from them
    // too.
    std::vector<std::vector<TWrappedLine>> starts{wrapped};
    if (apart.size() > lines.size())
        starts.push_back(tryStacked(apart));
    const auto belowFloor = [&](int height) { return -height < floorMm * canvas.DpiY() / 25.4; };
    // Care-of words set apart from the text before them (setApart) add a line the address may read larger
    // without: then the text wraps further wherever that reads larger, not only below the floor. A line
    // breaks between its words, though a cut inside a word might read larger; only where the words' breaks
    // leave the address below the floor and cutting a line that has no place between its words (nearest its
    // middle) lifts it to the floor does a word go cut.
    // Care-of words wrap only where one line cannot hold them at the size the address takes: the rounds run
    // with them whole first, and breaking them is kept only where that reads larger.
    const bool careOfLines =
        std::any_of(lines.begin(), lines.end(), [](const QString& line) { return beginsCareOf(line); });
    if (best < 0 && (setApart || belowFloor(best))) {
        for (const bool words : {true, false}) {
            if (!words && !belowFloor(best))
                break;
            for (const bool careOfWhole : {true, false}) {
                if (careOfWhole && !careOfLines)
                    continue;
                for (const std::vector<TWrappedLine>& unbroken : starts) {
                    wrapped = unbroken;
                    for (int round = 0; round < MaxAddressBreaks; ++round) {
                        wrapped = wrapLongest(wrapped, words, careOfWhole);
                        if (wrapped.empty())
                            break;
                        const bool beatenAcross = measureStacked(canvas, margins, W, H, wrapped, best);
                        if (m_measured < best && (words || !belowFloor(m_measured))) {
                            best = m_measured;
                            chosen = wrapped;
                        }
                        // Each round adds a row, which reads no larger across the rows.
                        if (beatenAcross)
                            break;
                    }
                }
            }
        }
    }
    m_measuring = measuringOnly;
    if (measuringOnly) {
        m_measured = best;
        return;
    }
    if (!chosen.empty())
        renderStacked(canvas, margins, W, H, chosen);
    else
        render(lines);
}

// The lines with the longest one (in characters) broken at a blank or between its words nearest its middle;
// where it has no such place and words may go cut (not words), nearest its middle, where no number is cut
// and the second part starts with no small kana or long mark. Empty when it cannot break so. careOfWhole:
// the longest of the lines that do not begin with care-of words.
std::vector<TAddressRect::TWrappedLine> TAddressRect::wrapLongest(const std::vector<TWrappedLine>& lines,
                                                                  bool words, bool careOfWhole)
{
    int longest = -1;
    qsizetype most = 0;
    for (int i = 0; i < int(lines.size()); ++i) {
        if (careOfWhole && beginsCareOf(lines[size_t(i)].text))
            continue;
        const qsizetype n = CharacterCount(lines[size_t(i)].text);
        if (n > most) {
            most = n;
            longest = i;
        }
    }
    std::optional<std::pair<QString, QString>> parts;
    if (longest >= 0)
        parts = BreakAddressLine(lines[size_t(longest)].text);
    if (longest >= 0 && !parts && !words)
        parts = BreakNearMiddle(lines[size_t(longest)].text);
    if (!parts)
        return {};
    std::vector<TWrappedLine> out;
    for (int i = 0; i < int(lines.size()); ++i) {
        if (i != longest) {
            out.push_back(lines[size_t(i)]);
            continue;
        }
        out.push_back({parts->first, lines[size_t(i)].continued});
        out.push_back({parts->second, true});
    }
    return out;
}

// W and H: the area inside the margins.
void TAddressRect::renderHorizontal(TCanvas& canvas, QPoint margins, int W, int H, const QStringList& lines)
{
    const int mx = margins.x();
    const int my = margins.y();
    std::vector<QString> l(lines.begin(), lines.end());
    auto width = [&](const QString& text) { return canvas.TextWidth(text); };
    auto chooseJoin = [&] { return joinThree(l, width(l[0]), width(l[1]), width(l[2])); };
    struct Placed
    {
        int x;
        int y;
        QString text;
    };
    std::vector<Placed> placed;
    for (;;) {
        PrepareFont(canvas, false);
        capHeight(canvas);
        const size_t c = l.size();
        if (c == 0)
            return;
        const int TH = canvas.TextHeight();
        if (c == 1) {
            if (!FitFontHeight(canvas, H, TH + TH / 10, false) ||
                !FitFontHeight(canvas, W, width(l[0]), false))
                return;
            placed.push_back({mx, (H - canvas.TextHeight()) / 2 + my, l[0]});
            break;
        }
        if (c == 2) {
            const bool joinable = mayJoin(l[0], l[1]);
            if (joinable && characterCount(l[0]) < 5) {
                joinFirst(l);
                continue;
            }
            if (!FitFontHeight(canvas, H, 2 * (TH + TH / 10), false)) {
                if (!joinable)
                    return;
                joinFirst(l);
                continue;
            }
            const QString& longer = width(l[1]) > width(l[0]) ? l[1] : l[0];
            if (!FitFontHeight(canvas, W, width(longer + One), false))
                return;
            if (joinable && width(JoinAddressLines(l[0], l[1])) - width(One) < W) {
                joinFirst(l);
                continue;
            }
            const int th = canvas.TextHeight();
            placed.push_back({mx, H / 2 + my - th / 10 - th, l[0]});
            placed.push_back({mx + W - width(l[1]), H / 2 + my, l[1]});
            break;
        }
        // Three lines.
        if (characterCount(l[0]) <= 4 && mayJoin(l[0], l[1])) {
            joinFirst(l);
            continue;
        }
        if (!FitFontHeight(canvas, H, 3 * (TH + TH / 10), false)) {
            if (!chooseJoin())
                return;
            continue;
        }
        const int k = widestIndex(width(l[0]), width(l[1]), width(l[2]));
        if (!FitFontHeight(canvas, W, width(l[size_t(k)] + One + One), false))
            return;
        if (width(JoinAddressLines(l[0], l[1])) - width(One) < W && chooseJoin())
            continue;
        if (!mayJoin(l[1], l[2]) || width(JoinAddressLines(l[1], l[2]) + One) >= W) {
            const int th = canvas.TextHeight();
            const int gap = th / 10;
            const int y1 = (H - th) / 2 + my;
            placed.push_back({mx, y1 - gap - th, l[0]});
            placed.push_back({mx + W - width(l[1] + One), y1, l[1]});
            placed.push_back({mx + W - width(l[2]), y1 + gap + th, l[2]});
            break;
        }
        joinLast(l);
    }
    if (m_measuring) {
        m_measured = canvas.FontHeight();
        return;
    }
    for (const Placed& p : placed)
        PlaceText(canvas, p.x, p.y, p.text);
}

namespace {

bool isFullWidthDigit(QChar c)
{
    return c >= QChar(0xFF10) && c <= QChar(0xFF19);
}

BlockList splitLineAnew(const QString& line)
{
    BlockList blocks;
    qsizetype i = 0;
    while (i < line.size()) {
        const bool digits = isFullWidthDigit(line[i]);
        qsizetype j = i;
        while (j < line.size() && isFullWidthDigit(line[j]) == digits)
            ++j;
        const QString run = line.mid(i, j - i);
        if (digits && run.size() <= 4)
            blocks.push_back({true, ToHalfWidthW(run)});
        else if (!blocks.empty() && !blocks.back().across)
            blocks.back().text += run;
        else
            blocks.push_back({false, run});
        i = j;
    }
    return blocks;
}

BlockList splitLine(const QString& line, bool verticalDigits)
{
    if (verticalDigits)
        return {{false, line}};
    // Every try of a wrap and every size a frame is tried at splits the same lines again: their blocks are
    // kept by the line, all going at once past a bound.
    constexpr qsizetype KeptLines = 4096;
    thread_local QHash<QString, BlockList> kept;
    if (const auto found = kept.constFind(line); found != kept.cend())
        return *found;
    if (kept.size() >= KeptLines)
        kept.clear();
    return *kept.insert(line, splitLineAnew(line));
}

struct ColumnForms
{
    TFontSpec vertical;
    TFontSpec horizontal;
    int acrossTW; // the width of a full-width character, across
};

// Draws a column's blocks down from y: upright runs in the vertical form, numbers across at the column's
// size, centred on the upright characters' middle (refX is their right edge).
void drawColumn(TCanvas& canvas, int refX, int y, const BlockList& blocks, const ColumnForms& forms,
                const std::function<void(int, int, const QString&)>& place)
{
    for (const Block& b : blocks) {
        if (b.across) {
            canvas.SetFontKeepHeight(forms.horizontal);
            place(refX - canvas.TextWidth(b.text) / 2 - forms.acrossTW / 2, y, b.text);
            y += canvas.TextHeight();
        } else {
            canvas.SetFontKeepHeight(forms.vertical);
            place(refX, y, b.text);
            y += canvas.TextWidth(b.text);
        }
    }
}

// The width of a column: its widest block, a number across at its text width in the horizontal form.
int columnWidth(TCanvas& canvas, const BlockList& list, const TFontSpec& vertical,
                const TFontSpec& horizontal)
{
    int widest = 0;
    for (const Block& b : list) {
        if (!b.across) {
            widest = qMax(widest, canvas.TextHeight());
            continue;
        }
        canvas.SetFontKeepHeight(horizontal);
        widest = qMax(widest, canvas.TextWidth(b.text));
        canvas.SetFontKeepHeight(vertical);
    }
    return widest;
}

int shiftJisBytes(const BlockList& list)
{
    int bytes = 0;
    for (const Block& b : list)
        bytes += int(ToAnsi(b.text).size());
    return bytes;
}

} // namespace

// L: the column length inside the margins; Wd: the width the columns share.
void TAddressRect::renderVertical(TCanvas& canvas, QPoint margins, int L, int Wd, const QStringList& lines)
{
    const int mx = margins.x();
    const int my = margins.y();
    std::vector<BlockList> lists;
    for (const QString& line : lines)
        lists.push_back(splitLine(line, m_verticalDigits));
    if (lists.size() >= 2 && shiftJisBytes(lists[0]) < 5 && mayJoin(lists[0], lists[1]))
        joinFirst(lists);
    const TFontSpec verticalForm = FontForm(true);
    const TFontSpec horizontalForm = FontForm(false);

    // Measures with the current height: a block across the column is one cell long.
    auto blockLength = [&](const Block& b) {
        return b.across ? canvas.TextHeight() : canvas.TextWidth(b.text);
    };
    auto length = [&](const BlockList& list) {
        int sum = 0;
        for (const Block& b : list)
            sum += blockLength(b);
        return sum;
    };
    // One size for the whole column: a number set across widens the column rather than being condensed.
    auto width = [&](const BlockList& list) {
        return columnWidth(canvas, list, verticalForm, horizontalForm);
    };
    auto chooseJoin = [&] { return joinThree(lists, length(lists[0]), length(lists[1]), length(lists[2])); };

    struct Column
    {
        int refX;
        int y;
        const BlockList* blocks;
    };
    std::vector<Column> columns;
    for (;;) {
        PrepareFont(canvas, true);
        capHeight(canvas);
        const size_t c = lists.size();
        if (c == 0)
            return;
        const int TH = canvas.TextHeight();
        const int TW = canvas.TextWidth(One);
        if (c == 1) {
            if (!FitFontHeight(canvas, Wd, width(lists[0]) + TH / 10, false) ||
                !FitFontHeight(canvas, L, length(lists[0]), false))
                return;
            // Centred: the upright characters' middle is the column's, whose width a number across may set.
            columns.push_back({mx + (Wd + canvas.TextHeight()) / 2, my, &lists[0]});
            break;
        }
        if (c == 2) {
            const bool joinable = mayJoin(lists[0], lists[1]);
            if (!FitFontHeight(canvas, Wd, width(lists[0]) + width(lists[1]) + 2 * (TH / 10), false)) {
                if (!joinable)
                    return;
                joinFirst(lists);
                continue;
            }
            if (!FitFontHeight(canvas, L, qMax(length(lists[0]), length(lists[1])) + TW, false))
                return;
            const int th = canvas.TextHeight();
            const int tw = canvas.TextWidth(One);
            const int gap = th / 10;
            const int len0 = length(lists[0]);
            const int len1 = length(lists[1]);
            if (joinable && len0 + len1 - tw < L) {
                joinFirst(lists);
                continue;
            }
            const int w0 = width(lists[0]);
            const int w1 = width(lists[1]);
            const int rest = Wd - (w0 + w1 + gap);
            const int x1 = mx + rest / 2;
            const int x0 = x1 + w1 + gap;
            columns.push_back({x0 + (w0 + th) / 2, my, &lists[0]});
            columns.push_back({x1 + (w1 + th) / 2, my + L - len1, &lists[1]});
            break;
        }
        // Three columns.
        if (!FitFontHeight(canvas, Wd, width(lists[0]) + width(lists[1]) + width(lists[2]) + 3 * (TH / 10),
                           false)) {
            if (!chooseJoin())
                return;
            continue;
        }
        const int k = widestIndex(length(lists[0]), length(lists[1]), length(lists[2]));
        if (!FitFontHeight(canvas, L, length(lists[size_t(k)]) + 2 * TW, false))
            return;
        const int th = canvas.TextHeight();
        const int tw = canvas.TextWidth(One);
        const int gap = th / 10;
        const int len0 = length(lists[0]);
        const int len1 = length(lists[1]);
        const int len2 = length(lists[2]);
        if (len0 + len1 - tw < L && chooseJoin())
            continue;
        if (len1 + len2 + tw < L && mayJoin(lists[1], lists[2])) {
            joinLast(lists);
            continue;
        }
        const int w0 = width(lists[0]);
        const int w1 = width(lists[1]);
        const int w2 = width(lists[2]);
        const int rest = Wd - (w0 + w1 + w2 + 2 * gap);
        const int x2 = mx + rest / 2;
        const int x1 = x2 + w2 + gap;
        const int x0 = x1 + w1 + gap;
        const int y0 = my;
        int y1 = my + L - len1 - tw;
        y1 = y1 < my + tw ? my + tw : qMin(y1, y0 + len0 - 2 * tw);
        int y2 = my + L - len2;
        y2 = y2 < my + tw ? my + tw : qMin(y2, y1 + len1 - tw);
        columns.push_back({x0 + (w0 + th) / 2, y0, &lists[0]});
        columns.push_back({x1 + (w1 + th) / 2, y1, &lists[1]});
        columns.push_back({x2 + (w2 + th) / 2, y2, &lists[2]});
        break;
    }

    if (m_measuring) {
        m_measured = canvas.FontHeight();
        return;
    }
    canvas.SetFontKeepHeight(horizontalForm);
    const int acrossTW = canvas.TextWidth(One);
    const auto place = [&](int x, int y, const QString& text) { PlaceText(canvas, x, y, text); };
    for (const Column& column : columns)
        drawColumn(canvas, column.refX, column.y, *column.blocks, {verticalForm, horizontalForm, acrossTW},
                   place);
}

bool TAddressRect::measureStacked(TCanvas& canvas, QPoint margins, int W, int H,
                                  const std::vector<TWrappedLine>& lines, int toBeat)
{
    m_measured = 0;
    m_toBeat = toBeat;
    m_beatenAcross = false;
    renderStacked(canvas, margins, W, H, lines);
    m_toBeat = 0;
    return std::exchange(m_beatenAcross, false);
}

bool TAddressRect::beatenAcross(const TCanvas& canvas)
{
    // The fit along the lines only lowers the height the fit across the rows left: a measuring try already
    // no larger than the one to beat reads that height and stops.
    if (!m_measuring || m_toBeat >= 0 || canvas.FontHeight() < m_toBeat)
        return false;
    m_measured = canvas.FontHeight();
    m_beatenAcross = true;
    return true;
}

// Every line on its own line or column at one size; the second part of a broken line ends at the far side.
void TAddressRect::renderStacked(TCanvas& canvas, QPoint margins, int W, int H,
                                 const std::vector<TWrappedLine>& lines)
{
    const int n = int(lines.size());
    const int mx = margins.x(), my = margins.y();
    if (Horizontal()) {
        PrepareFont(canvas, false);
        capHeight(canvas);
        const int TH = canvas.TextHeight();
        if (!FitFontHeight(canvas, H, n * (TH + TH / 10), false))
            return;
        if (beatenAcross(canvas))
            return;
        auto widest = [&] {
            int most = 0;
            for (const TWrappedLine& line : lines)
                most = qMax(most, canvas.TextWidth(line.text));
            return most;
        };
        if (!FitFontHeight(canvas, W, widest(), false))
            return;
        if (m_measuring) {
            m_measured = canvas.FontHeight();
            return;
        }
        const int th = canvas.TextHeight(), gap = th / 10;
        int y = my + (H - n * th - (n - 1) * gap) / 2;
        for (const TWrappedLine& line : lines) {
            PlaceText(canvas, line.continued ? mx + W - canvas.TextWidth(line.text) : mx, y, line.text);
            y += th + gap;
        }
        return;
    }
    // Columns from the right; W is the width the columns share, H their length.
    const TFontSpec verticalForm = FontForm(true);
    const TFontSpec horizontalForm = FontForm(false);
    std::vector<BlockList> lists;
    for (const TWrappedLine& line : lines)
        lists.push_back(splitLine(line.text, m_verticalDigits));
    auto length = [&](const BlockList& list) {
        int sum = 0;
        for (const Block& b : list)
            sum += b.across ? canvas.TextHeight() : canvas.TextWidth(b.text);
        return sum;
    };
    // The columns side by side, each as wide as its widest block.
    auto widths = [&] {
        std::vector<int> each;
        for (const BlockList& list : lists)
            each.push_back(columnWidth(canvas, list, verticalForm, horizontalForm));
        return each;
    };
    auto across = [&] {
        const std::vector<int> each = widths();
        return std::accumulate(each.begin(), each.end(), 0);
    };
    PrepareFont(canvas, true);
    capHeight(canvas);
    const int TH = canvas.TextHeight();
    if (!FitFontHeight(canvas, W, across() + n * (TH / 10), false))
        return;
    if (beatenAcross(canvas))
        return;
    int longest = 0;
    for (const BlockList& list : lists)
        longest = qMax(longest, length(list));
    if (!FitFontHeight(canvas, H, longest, false))
        return;
    if (m_measuring) {
        m_measured = canvas.FontHeight();
        return;
    }
    const int th = canvas.TextHeight(), gap = th / 10;
    const std::vector<int> each = widths();
    const int rest = W - across() - (n - 1) * gap;
    canvas.SetFontKeepHeight(horizontalForm);
    const int acrossTW = canvas.TextWidth(One);
    const auto place = [&](int x, int y, const QString& text) { PlaceText(canvas, x, y, text); };
    // From the right: the first line's column ends rest / 2 from the right margin.
    int right = mx + W - (rest - rest / 2);
    for (int i = 0; i < n; ++i) {
        const int w = each[size_t(i)];
        const int y = lines[size_t(i)].continued ? my + H - length(lists[size_t(i)]) : my;
        drawColumn(canvas, right - w + (w + th) / 2, y, lists[size_t(i)],
                   {verticalForm, horizontalForm, acrossTW}, place);
        right -= w + gap;
    }
}
