// The print-time places of frames: the sender's band shared line by line when its name has joint names.
#include "designers/PrintArrangement.h"

#include "designers/BandSpans.h"
#include "designers/CardArrangement.h"
#include "designers/LabelArrangement.h"
#include "designers/LabelDocument.h"
#include "designers/LabelPrint.h"
#include "designers/LayoutDocument.h"
#include "layoutobjects/BarcodeRect.h"
#include "layoutobjects/CorpRect.h"
#include "layoutobjects/FrameStream.h"
#include "layoutobjects/NameRect.h"
#include "layoutobjects/PosRect.h"
#include "platform/Printers.h"

#include <QDataStream>
#include <QHash>
#include <QLineF>

#include <algorithm>
#include <cmath>
#include <deque>
#include <mutex>
#include <numeric>

namespace {

// The recipient's addressee reads at least this much larger than any other recipient text but its postal
// code.
constexpr double NameLead = 1.1;
// A sender's band keeps this far from the paper's edges and from the frames beside it, in design pixels.
constexpr qint32 PaperMargin = 19;
constexpr qint32 BandGap = 8;
// The least size ratio of a sender's company lines to its name where the block is arranged.
constexpr double LeastCompanyRatio = 0.8;
// How often the name's share grows to read as large as the lines beside it.
constexpr int MaxNameRounds = 4;
// How large a text that its frame drops reads to the arrangement: smaller than any text that draws.
constexpr double DroppedMm = 0.1;
// The sender's name size level new layouts have.
constexpr int DefaultNameLevel = 3;
// A length along no frame's text fills, in design pixels (about 32 cm).
constexpr qint32 AmpleLength = 1200;
// The text across a line a frame is measured at, in design pixels: about the size of lines as designed.
constexpr double ProbeLinePx = 9;

// How much larger than the sender's lines its names are to read: a name size level above the default asks
// for names larger by the ratio of the levels' sizes, as far as the face has room.
double senderNameLead(const TNameRect& name)
{
    const int level = name.Level();
    if (level <= DefaultNameLevel)
        return 1;
    return double(LevelHeight(FontHeightTable.nameSender, level)) /
           LevelHeight(FontHeightTable.nameSender, DefaultNameLevel);
}

// Text heights across: n lines of a name, c lines of an address and one line of the others, with the gaps
// their layouts leave between lines.
double nameUnits(int lines)
{
    return lines + (lines - 1) / 8.0;
}

// A name frame's text heights across: a person's name with its joint names, or a company's lines at their
// ratios (a part each where a full-width space may break it) above the name.
double nameFrameUnits(const TNameRect& name)
{
    if (name.NameKind() != NameKindCompany)
        return nameUnits(1 + name.GetJointCount());
    double units = name.Name().isEmpty() ? 0 : 1;
    const QString title = name.GetCorpLine(2);
    const std::pair<QString, double> items[] = {
        {name.Company(), name.CompanyRatio()},
        {name.GetCorpLine(0), name.DepartmentRatio()},
        {name.GetCorpLine(1), name.DepartmentRatio()},
        // A short title stands on the name's line.
        {SplitCharacters(title).size() > 6 ? title : QString(), name.TitleRatio()}};
    for (const auto& [text, ratio] : items)
        if (!text.isEmpty())
            units += ratio * (text.contains(QChar(0x3000)) ? 2 : 1) + 1 / 8.0;
    return units;
}

// An address's lines with their gaps. In vertical writing a number of two to four digits stands across its
// column, which is then as wide as the number (a room number 1205 two ems): counted where the line has a
// frame of its own (the automatic set's lines fill their length first, the measured sizes tell).
double addressUnits(const TAddressRect& address, bool ownFrame)
{
    const bool across = ownFrame && !address.Horizontal() && !address.VerticalDigits();
    double units = 0;
    for (int i = 0; i < 3; ++i) {
        const QString line = address.GetLine(i);
        if (line.isEmpty())
            continue;
        double width = 1;
        int run = 0;
        for (qsizetype at = 0; across && at <= line.size(); ++at) {
            if (at < line.size() && line[at] >= QChar(0xFF10) && line[at] <= QChar(0xFF19)) {
                ++run;
                continue;
            }
            if (run <= 4)
                width = std::max(width, run / 2.0);
            run = 0;
        }
        units += width * 1.1;
    }
    return units;
}

// The lines a one-line frame wants so that its text reads at a little above the floor, at most four.
int wantedLines(const TMetaRect& frame, const QString& text, double floorMm)
{
    if (text.isEmpty())
        return 0;
    const TRect r = frame.GetDesignRect();
    const double along = (frame.Horizontal() ? r.Width() : r.Height()) - 2.0 * FrameMargin;
    const double em = floorMm * 1.2 * 96 / 25.4;
    if (along <= 0)
        return 1;
    return std::clamp(int(std::ceil(SplitCharacters(text).size() * em / along)), 1, 4);
}

// The lines a contact frame wants: none empty, two when its two items are too long for one line at the
// sender's floor and it sets them a line each given room across.
double contactUnits(TAdditionRect& contact)
{
    if (contact.Text().isEmpty() && contact.FollowingText().isEmpty())
        return 0;
    if (contact.Text().isEmpty() || contact.FollowingText().isEmpty())
        return 1;
    const TRect r = contact.GetDesignRect();
    const bool acrossX = !contact.Horizontal();
    const TSpan span = acrossOf(r, acrossX);
    contact.SetDesignRect(withAcross(r, acrossX, {span.from, span.from + 8 * (span.to - span.from)}));
    contact.UpdateImage(false);
    // The lines it set: runs of text whose places across lie more than half an em apart.
    std::vector<std::pair<double, double>> across;
    for (const TDisplayItem& item : contact.Metafile().Items())
        if (item.kind == TDisplayItem::Text) {
            const QPointF at = item.DevicePosition();
            const double px = item.font.pixelSize() > 0
                                  ? item.font.pixelSize()
                                  : item.font.pointSizeF() * contact.Metafile().DpiY() / 72;
            across.push_back({acrossX ? at.x() : at.y(), px});
        }
    std::sort(across.begin(), across.end());
    int lines = across.empty() ? 0 : 1;
    for (size_t i = 1; i < across.size(); ++i)
        lines += across[i].first - across[i - 1].first > across[i].second / 2 ? 1 : 0;
    contact.SetDesignRect(r);
    return lines > 1 ? 2 : 1;
}

// Whether a frame takes part in the print: shown, in the stacking list and with a place.
bool placedOn(TLayoutDocument& document, const TDrawRect* frame)
{
    return frame->Visible() && document.StackingIndex(frame) >= 0 && !frame->GetDesignRect().IsEmpty();
}

// The recipient's address and company lines of the shown frame set.
std::vector<TMetaRect*> recipientLines(TLayoutDocument& document)
{
    if (!document.DetailedSet)
        return {document.Simple().Address};
    std::vector<TMetaRect*> lines(document.Detailed().Address.begin(), document.Detailed().Address.end());
    lines.insert(lines.end(), document.Detailed().Corp.begin(), document.Detailed().Corp.end());
    return lines;
}

// The sender's names (its name frame and, in the detailed set, its company lines) and its lines (address and
// contacts) of the shown frame set.
std::pair<std::vector<TMetaRect*>, std::vector<TMetaRect*>> senderFrames(TLayoutDocument& document)
{
    if (!document.DetailedSet) {
        const TSimpleSet& s = document.Simple();
        return {{s.SenderName}, {s.SenderAddress, s.Contacts[0], s.Contacts[1]}};
    }
    const TDetailedSet& d = document.Detailed();
    std::vector<TMetaRect*> lines{d.SenderAddress[0], d.SenderAddress[1], d.SenderAddress[2]};
    lines.insert(lines.end(), d.Contacts.begin(), d.Contacts.end());
    return {{d.SenderName, d.SenderCorp[0], d.SenderCorp[1], d.SenderCorp[2]}, lines};
}

// The least em in mm the placed frames read at, -1 while none draws.
double leastPlacedEmMm(TLayoutDocument& document, const std::vector<TMetaRect*>& frames)
{
    double least = -1;
    for (TMetaRect* frame : frames)
        if (const double em = placedOn(document, frame) ? SmallestEmMm(*frame) : -1; em >= 0)
            least = least < 0 ? em : std::min(least, em);
    return least;
}

// The least em in mm the sender's texts read at, -1 while none draws.
double senderLeastMm(TLayoutDocument& document)
{
    auto [frames, lines] = senderFrames(document);
    frames.insert(frames.end(), lines.begin(), lines.end());
    return leastPlacedEmMm(document, frames);
}

} // namespace

TMetaRect* RecipientAddressee(TLayoutDocument& document)
{
    if (!document.DetailedSet)
        return document.Simple().Name;
    // The merge gives a company line the honorific only where the name frame prints no name.
    for (TCorpRect* line : document.Detailed().Corp)
        if (placedOn(document, line) && !line->Text().isEmpty() && !line->Honorific().isEmpty())
            return line;
    return document.Detailed().Name;
}

void AppendFrames(std::vector<TDrawRect*>& to, const std::vector<TDrawRect*>& frames)
{
    for (TDrawRect* frame : frames)
        if (std::find(to.begin(), to.end(), frame) == to.end())
            to.push_back(frame);
}

bool KeepMovedFrames(std::vector<std::pair<TDrawRect*, TRect>>& designed, size_t before,
                     std::vector<TDrawRect*>& moved)
{
    std::vector<std::pair<TDrawRect*, TRect>> kept;
    for (size_t i = before; i < designed.size(); ++i) {
        if (designed[i].first->GetDesignRect() == designed[i].second)
            continue;
        kept.push_back(designed[i]);
        AppendFrames(moved, {designed[i].first});
    }
    designed.resize(before);
    designed.insert(designed.end(), kept.begin(), kept.end());
    return !kept.empty();
}

double emOf(const TDisplayItem& item, const TDisplayList& list)
{
    const double px =
        item.font.pixelSize() > 0 ? item.font.pixelSize() : item.font.pointSizeF() * list.DpiY() / 72;
    return px * item.transform.map(QLineF(0, 0, 0, 1)).length() * 25.4 / list.DpiY();
}

std::pair<double, double> EmRangeMm(TMetaRect& frame)
{
    if (!frame.Visible() || frame.GetDesignRect().IsEmpty())
        return {-1, -1};
    frame.UpdateImage(false);
    const TDisplayList& list = frame.Metafile();
    double least = -1, most = -1;
    for (const TDisplayItem& item : list.Items()) {
        if (item.kind != TDisplayItem::Text || item.text.trimmed().isEmpty())
            continue;
        const double mm = emOf(item, list);
        least = least < 0 ? mm : std::min(least, mm);
        most = std::max(most, mm);
    }
    return {least, most};
}

// The largest extent up to full at which the frame's text reads no larger than target mm, the frame standing
// in rectOf(extent) while it is measured.
template <typename RectOf>
qint32 LargestExtentWithin(TMetaRect& frame, qint32 full, double target, const RectOf& rectOf)
{
    qint32 low = 2 * FrameMargin + 1, high = full;
    while (low < high) {
        const qint32 middle = (low + high + 1) / 2;
        frame.SetDesignRect(rectOf(middle));
        const double at = EmRangeMm(frame).second;
        if (at > 0 && at > target * 1.001)
            high = middle - 1;
        else
            low = middle;
    }
    return low;
}

double SmallestEmMm(TMetaRect& frame)
{
    return EmRangeMm(frame).first;
}

bool DropsText(TMetaRect& frame)
{
    const TRect r = frame.GetDesignRect();
    frame.SetDesignRect({r.left, r.top, r.left + std::max(AmpleLength, r.Width()),
                         r.top + std::max(AmpleLength, r.Height())});
    frame.UpdateImage(false);
    const bool draws = SmallestEmMm(frame) >= 0;
    frame.SetDesignRect(r);
    frame.UpdateImage(false);
    return draws;
}

std::vector<TMetaRect*> FramesBelowFloor(TLayoutDocument& document)
{
    std::vector<TMetaRect*> below;
    for (TDrawRect* frame : document.Stacking) {
        auto* text = dynamic_cast<TMetaRect*>(frame);
        if (!text || !frame->Visible())
            continue;
        const quint8 kind = frame->GetKind();
        const bool sender = kind == KindSenderPostal || kind == KindSenderAddress || kind == KindSenderName ||
                            kind == KindAddition;
        const double em = SmallestEmMm(*text);
        // A text squeezed out of its frame altogether prints nothing at all.
        if (em >= 0 ? em < FloorMm(sender) - 0.005 : DropsText(*text))
            below.push_back(text);
    }
    return below;
}

std::optional<std::vector<TRect>> ShareBand(const std::vector<TBandFrame>& frames, bool acrossX, int margin)
{
    if (frames.empty())
        return std::nullopt;
    std::vector<size_t> order(frames.size());
    std::iota(order.begin(), order.end(), size_t(0));
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
        return acrossOf(frames[a].Rect, acrossX).from < acrossOf(frames[b].Rect, acrossX).from;
    });
    struct TRow
    {
        TSpan span;
        double units;
        std::vector<size_t> frames;
    };
    std::vector<TRow> rows;
    for (const size_t i : order) {
        const TSpan s = acrossOf(frames[i].Rect, acrossX);
        if (!rows.empty()) {
            TRow& row = rows.back();
            if (sameRow(s, row.span)) {
                row.span = {std::min(row.span.from, s.from), std::max(row.span.to, s.to)};
                row.units = std::max(row.units, frames[i].Units);
                row.frames.push_back(i);
                continue;
            }
        }
        rows.push_back({s, frames[i].Units, {i}});
    }
    const qint32 from = rows.front().span.from;
    const qint32 to = std::max_element(rows.begin(), rows.end(), [](const TRow& a, const TRow& b) {
                          return a.span.to < b.span.to;
                      })->span.to;
    double units = 0;
    int filled = 0;
    for (const TRow& row : rows)
        if (row.units > 0) {
            units += row.units;
            ++filled;
        }
    if (filled == 0)
        return std::nullopt;
    const double height = (double(to - from) - 2.0 * margin * filled) / units;
    if (height <= 0)
        return std::nullopt;
    // Each row its margins and its lines at that height; the pixels rounding leaves go to the row of the
    // most lines, so that the name never reads smaller than the lines beside it.
    std::vector<qint32> extents;
    size_t most = 0;
    qint32 used = 0;
    for (size_t r = 0; r < rows.size(); ++r) {
        extents.push_back(rows[r].units > 0 ? qint32(std::floor(2 * margin + rows[r].units * height)) : 0);
        used += extents.back();
        if (rows[r].units > rows[most].units)
            most = r;
    }
    extents[most] += to - from - used;
    std::vector<TRect> out(frames.size());
    qint32 at = from;
    for (size_t r = 0; r < rows.size(); ++r) {
        for (const size_t i : rows[r].frames)
            out[i] = withAcross(frames[i].Rect, acrossX, {at, at + extents[r]});
        at += extents[r];
    }
    return out;
}

void TPrintArrangement::undo(size_t count)
{
    for (size_t i = m_designed.size(); i-- > count;)
        m_designed[i].first->SetDesignRect(m_designed[i].second);
    m_designed.resize(count);
}

void TPrintArrangement::restoreRatios(const TNameRect* only)
{
    std::erase_if(m_ratios, [&](const auto& designed) {
        if (only && designed.first != only)
            return false;
        designed.first->SetCompanyRatio(designed.second[0]);
        designed.first->SetDepartmentRatio(designed.second[1]);
        designed.first->SetTitleRatio(designed.second[2]);
        return true;
    });
}

std::vector<TDrawRect*> TPrintArrangement::Restore()
{
    // Latest first: a frame moved twice gets its designed rect last.
    std::vector<TDrawRect*> moved;
    for (const auto& [name, ratios] : m_ratios)
        AppendFrames(moved, {name});
    restoreRatios();
    for (TCorpRect* line : m_broken) {
        line->SetCorpBreak(false);
        AppendFrames(moved, {line});
    }
    m_broken.clear();
    for (auto it = m_designed.rbegin(); it != m_designed.rend(); ++it) {
        it->first->SetDesignRect(it->second);
        AppendFrames(moved, {it->first});
    }
    m_designed.clear();
    return moved;
}

bool TPrintArrangement::share(TLayoutDocument& document,
                              const std::vector<std::pair<TDrawRect*, double>>& band,
                              std::vector<TDrawRect*>& moved)
{
    // Lines stand side by side along x in vertical writing.
    const bool acrossX = !static_cast<const TMetaRect*>(band.front().first)->Horizontal();
    std::vector<TBandFrame> frames;
    for (const auto& [frame, units] : band)
        frames.push_back({frame->GetDesignRect(), units});
    const std::optional<std::vector<TRect>> shared = ShareBand(frames, acrossX, FrameMargin);
    if (!shared)
        return false;
    // The band must be these frames' alone: no other frame stands in it, but a text frame with nothing to
    // print for this record.
    TRect whole = frames.front().Rect;
    for (const TBandFrame& f : frames)
        whole = united(whole, f.Rect);
    for (TDrawRect* other : document.Stacking) {
        if (!other->Visible() ||
            std::any_of(band.begin(), band.end(),
                        [&](const auto& member) { return member.first == other; }) ||
            !intersects(other->GetDesignRect(), whole))
            continue;
        if (auto* text = dynamic_cast<TMetaRect*>(other); text && SmallestEmMm(*text) < 0)
            continue;
        return false;
    }
    for (size_t i = 0; i < band.size(); ++i) {
        if ((*shared)[i] == frames[i].Rect)
            continue;
        m_designed.push_back({band[i].first, frames[i].Rect});
        band[i].first->SetDesignRect((*shared)[i]);
        AppendFrames(moved, {band[i].first});
    }
    return true;
}

void TPrintArrangement::shareRecipientLines(TLayoutDocument& document, std::vector<TDrawRect*>& moved)
{
    // The manual set's address and company lines, one frame each: when one would print below the floor,
    // they share their band by the lines each wants, an empty one giving its room up.
    const std::vector<TMetaRect*> lines = recipientLines(document);
    const TMetaRect* addressee = RecipientAddressee(document);
    std::vector<std::pair<TDrawRect*, double>> band;
    // Each frame's lines: as many as it wants at the floor, or one; a line that wraps may read smaller than
    // one that keeps to its length with the room of both.
    std::vector<double> wanted, single;
    // The least em of the lines as designed and as shared, -1 while none drew.
    const auto least = [&] {
        double em = -1;
        for (const auto& [frame, units] : band)
            if (const double e = SmallestEmMm(*static_cast<TMetaRect*>(frame)); e >= 0)
                em = em < 0 ? e : std::min(em, e);
        return em;
    };
    for (TMetaRect* frame : lines) {
        if (!placedOn(document, frame))
            continue;
        QString text;
        double unit = 1;
        if (auto* address = dynamic_cast<TAddressRect*>(frame)) {
            text = address->GetLine(0);
            unit = 1.1;
        } else if (auto* corp = dynamic_cast<TCorpRect*>(frame)) {
            text = corp->Text();
            // The addressee's line leads the lines beside it.
            if (frame == addressee)
                unit = NameLead * 1.02;
        }
        band.push_back({frame, 0});
        wanted.push_back(unit * wantedLines(*frame, text, RecipientFloorMm));
        single.push_back(text.isEmpty() ? 0 : unit);
    }
    const double designed = least();
    if (band.empty() || designed < 0 || designed >= RecipientFloorMm)
        return;
    const size_t before = m_designed.size();
    // The least em the lines read at when they share the band by these lines, -1 where they cannot.
    const auto sharedLeast = [&](const std::vector<double>& units) {
        for (size_t i = 0; i < band.size(); ++i)
            band[i].second = units[i];
        std::vector<TDrawRect*> changed;
        const double em = share(document, band, changed) ? least() : -1;
        undo(before);
        return em;
    };
    // The better of all wanted and all single, then each frame's other choice where that reads larger.
    const double ifWanted = sharedLeast(wanted), ifSingle = sharedLeast(single);
    double best = std::max(ifWanted, ifSingle);
    std::vector<double> chosen = ifWanted >= ifSingle ? wanted : single;
    for (size_t i = 0; i < band.size(); ++i) {
        if (wanted[i] == single[i])
            continue;
        std::vector<double> other = chosen;
        other[i] = chosen[i] == wanted[i] ? single[i] : wanted[i];
        if (const double em = sharedLeast(other); em > best) {
            best = em;
            chosen = other;
        }
    }
    // Kept only when the lines then read larger than as designed.
    if (best <= designed)
        return;
    for (size_t i = 0; i < band.size(); ++i)
        band[i].second = chosen[i];
    share(document, band, moved);
}

void TPrintArrangement::widenIntoName(TLayoutDocument& document, std::vector<TDrawRect*>& moved)
{
    // Address or company lines still below the floor beside a name that reads larger take room from the
    // name's frame, as long as the name stays the largest text.
    TNameRect* name = document.DetailedSet ? document.Detailed().Name : document.Simple().Name;
    const auto placed = [&](const TDrawRect* frame) { return placedOn(document, frame); };
    if (!placed(name))
        return;
    const std::vector<TMetaRect*> all = recipientLines(document);
    const bool acrossX = !name->Horizontal();
    const TRect nameRect = name->GetDesignRect();
    const TSpan nameAcross = acrossOf(nameRect, acrossX);
    // The drawing lines beside the name along, on the side of the smallest.
    std::vector<TMetaRect*> lines;
    double least = -1;
    bool before = false;
    for (TMetaRect* line : all) {
        const TRect r = line->GetDesignRect();
        const double em = placed(line) ? SmallestEmMm(*line) : -1;
        if (em < 0 || overlap(alongOf(r, acrossX), alongOf(nameRect, acrossX)) <= 0)
            continue;
        const TSpan a = acrossOf(r, acrossX);
        if (a.to > nameAcross.from + FrameMargin && a.from < nameAcross.to - FrameMargin)
            return;
        lines.push_back(line);
        if (least < 0 || em < least) {
            least = em;
            before = a.to <= nameAcross.from + FrameMargin;
        }
    }
    if (least < 0 || least >= RecipientFloorMm - 0.005)
        return;
    std::erase_if(lines, [&](TMetaRect* line) {
        return (acrossOf(line->GetDesignRect(), acrossX).to <= nameAcross.from + FrameMargin) != before;
    });
    const auto largest = [&] {
        double most = 0;
        for (TMetaRect* line : lines)
            most = std::max(most, EmRangeMm(*line).second);
        return most;
    };
    const auto smallest = [&] {
        double em = -1;
        for (TMetaRect* line : lines)
            if (const double e = SmallestEmMm(*line); e >= 0)
                em = em < 0 ? e : std::min(em, e);
        return em;
    };
    // The lines' extent across and the frames touching the name's edge.
    TSpan extent = acrossOf(lines.front()->GetDesignRect(), acrossX);
    for (TMetaRect* line : lines) {
        const TSpan a = acrossOf(line->GetDesignRect(), acrossX);
        extent = {std::min(extent.from, a.from), std::max(extent.to, a.to)};
    }
    const qint32 edge = before ? extent.to : extent.from;
    const qint32 full = qint32(std::ceil((extent.to - extent.from) * (RecipientFloorMm / least * 1.05 - 1)));
    for (const qint32 delta : {full, full / 2}) {
        const size_t start = m_designed.size();
        const TSpan shrunk = before ? TSpan{nameAcross.from + delta, nameAcross.to}
                                    : TSpan{nameAcross.from, nameAcross.to - delta};
        if (delta <= 0 || shrunk.to - shrunk.from < 4 * FrameMargin)
            continue;
        m_designed.push_back({name, nameRect});
        name->SetDesignRect(withAcross(nameRect, acrossX, shrunk));
        for (TMetaRect* line : lines) {
            const TRect r = line->GetDesignRect();
            TSpan a = acrossOf(r, acrossX);
            if (before && a.to == edge)
                a.to += delta;
            else if (!before && a.from == edge)
                a.from -= delta;
            else
                continue;
            m_designed.push_back({line, r});
            line->SetDesignRect(withAcross(r, acrossX, a));
        }
        std::vector<TDrawRect*> shared;
        if (document.DetailedSet)
            shareRecipientLines(document, shared);
        const auto [nameLeast, nameMost] = EmRangeMm(*name);
        if (smallest() > least && nameMost >= largest() && nameLeast >= RecipientFloorMm) {
            for (size_t i = start; i < m_designed.size(); ++i)
                AppendFrames(moved, {m_designed[i].first});
            return;
        }
        undo(start);
    }
}

std::optional<TRect> NarrowedAcross(TMetaRect& frame, bool acrossX, double target, double floor)
{
    const TRect r = frame.GetDesignRect();
    const TSpan span = acrossOf(r, acrossX);
    const auto narrowed = [&](qint32 kept) {
        const qint32 from = span.from + (span.to - span.from - kept) / 2;
        return withAcross(r, acrossX, {from, from + kept});
    };
    // The widest extent at which the text reads no larger than the target.
    qint32 low = LargestExtentWithin(frame, span.to - span.from, target, narrowed);
    // Sizes step by whole pixels: where the largest size under the target reads below the floor, or where the
    // text no longer prints, the frame keeps the least extent at which it reads.
    frame.SetDesignRect(narrowed(low));
    if (SmallestEmMm(frame) < floor - 0.005) {
        qint32 up = low, full = span.to - span.from;
        while (up < full) {
            const qint32 middle = (up + full) / 2;
            frame.SetDesignRect(narrowed(middle));
            if (SmallestEmMm(frame) < floor - 0.005)
                up = middle + 1;
            else
                full = middle;
        }
        low = up;
    }
    frame.SetDesignRect(r);
    if (low >= span.to - span.from)
        return std::nullopt;
    return narrowed(low);
}

bool TPrintArrangement::capAcross(TMetaRect& frame, double target, double floor)
{
    const double em = EmRangeMm(frame).second;
    if (em <= 0 || target <= 0 || em <= target * 1.001)
        return false;
    const std::optional<TRect> narrowed = NarrowedAcross(frame, !frame.Horizontal(), target, floor);
    if (!narrowed)
        return false;
    if (std::none_of(m_designed.begin(), m_designed.end(),
                     [&](const auto& designed) { return designed.first == &frame; }))
        m_designed.push_back({&frame, frame.GetDesignRect()});
    frame.SetDesignRect(*narrowed);
    return true;
}

namespace {

// The recipient's additional items on the face: items of the record, neither the sender's contacts nor a
// fixed text of the user's.
std::vector<TAdditionRect*> recipientItems(TLayoutDocument& document)
{
    std::vector<TAdditionRect*> items;
    const auto contact = [&](const TDrawRect* frame) {
        const auto& simple = document.Simple().Contacts;
        const auto& detailed = document.Detailed().Contacts;
        return std::find(simple.begin(), simple.end(), frame) != simple.end() ||
               std::find(detailed.begin(), detailed.end(), frame) != detailed.end();
    };
    for (TDrawRect* frame : document.Stacking)
        if (auto* item = dynamic_cast<TAdditionRect*>(frame);
            item && placedOn(document, item) && !contact(item) && item->ItemKind() != AdditionFixedText &&
            (item->ItemKind() < AdditionSenderContact1 || item->ItemKind() > AdditionSenderContact4))
            items.push_back(item);
    return items;
}

// The largest em of the recipient's texts beside its addressee, 0 while none draws.
double othersMostMm(TLayoutDocument& document)
{
    double most = 0;
    const TMetaRect* addressee = RecipientAddressee(document);
    for (TMetaRect* line : recipientLines(document))
        if (line != addressee && placedOn(document, line))
            most = std::max(most, EmRangeMm(*line).second);
    for (TAdditionRect* item : recipientItems(document))
        most = std::max(most, EmRangeMm(*item).second);
    return most;
}

} // namespace

void TPrintArrangement::capToName(TLayoutDocument& document, std::vector<TDrawRect*>& moved)
{
    // The recipient's name is clearly the largest text: every other recipient text keeps a tenth below it, as
    // far as it stays at its readable size. A business card is its sender's own: its lines keep to the name.
    TMetaRect* name = RecipientAddressee(document);
    if (!name->Visible() || document.StackingIndex(name) < 0)
        return;
    // The bound holds without capAcross's allowance of a thousandth.
    const double nameEm = EmRangeMm(*name).second;
    const double bound = document.IsCardMode() ? nameEm : nameEm / NameLead / 1.001;
    if (bound <= 0)
        return;
    for (TMetaRect* line : recipientLines(document))
        if (line != name && line->Visible() && capAcross(*line, bound, RecipientFloorMm))
            AppendFrames(moved, {line});
    if (document.IsCardMode())
        return;
    for (TAdditionRect* item : recipientItems(document))
        if (capAcross(*item, bound, SenderFloorMm))
            AppendFrames(moved, {item});
}

TPrintArrangement::TGrowth TPrintArrangement::growBand(TLayoutDocument& document,
                                                       const std::vector<std::pair<TDrawRect*, double>>& band,
                                                       bool acrossX, double factor, int scale)
{
    const auto inBand = [&](const TDrawRect* frame) {
        return std::any_of(band.begin(), band.end(),
                           [&](const auto& member) { return member.first == frame; });
    };
    TRect whole = band.front().first->GetDesignRect();
    int rows = 0;
    for (const auto& [frame, units] : band) {
        whole = united(whole, frame->GetDesignRect());
        rows += units > 0 ? 1 : 0;
    }
    const TSpan across = acrossOf(whole, acrossX);
    const TSpan along = alongOf(whole, acrossX);
    // The room between the paper's margins and the nearest frame that draws beside the band, a gap from it;
    // a text frame with nothing to print for this record gives its room up.
    const qint32 extent = acrossX ? document.DesignSize.width() : document.DesignSize.height();
    qint32 low = std::min(across.from, PaperMargin), high = std::max(across.to, extent - PaperMargin);
    for (const TDrawRect* other : document.Stacking) {
        if (!other->Visible() || inBand(other) || other->GetDesignRect().IsEmpty())
            continue;
        if (auto* text = dynamic_cast<TMetaRect*>(const_cast<TDrawRect*>(other));
            text && SmallestEmMm(*text) < 0)
            continue;
        // A barcode keeps its quiet zone: the band grows up to it, and not towards it where it reaches in
        // already (the band gives way there once placed, clearBarcode).
        const auto* barcode = dynamic_cast<const TBarcodeRect*>(other);
        const TRect r = barcode ? barcode->ClearRect() : other->GetDesignRect();
        if (overlap(alongOf(r, acrossX), along) <= 0)
            continue;
        const TSpan o = acrossOf(r, acrossX);
        if (o.to <= across.from)
            low = std::max(low, o.to + (barcode ? 0 : BandGap));
        else if (o.from >= across.to)
            high = std::min(high, o.from - (barcode ? 0 : BandGap));
        else if (!barcode)
            return TGrowth::None;
        else if (o.from + o.to < across.from + across.to)
            low = std::max(low, o.to);
        else
            high = std::min(high, o.from);
    }
    // The lines' part of the band grows by the factor, scale times over (fitting rounds each line's size
    // down); the margins stay.
    const qint32 margins = 2 * FrameMargin * rows;
    const qint32 wanted = scale * qint32(std::ceil((across.to - across.from - margins) * (factor - 1)));
    const qint32 room = std::max(0, across.from - low) + std::max(0, high - across.to);
    if (wanted <= 0 || room <= 0)
        return TGrowth::None;
    const qint32 grow = std::min(wanted, room);
    qint32 before = std::min(std::max(0, across.from - low), grow / 2);
    const qint32 after = std::min(std::max(0, high - across.to), grow - before);
    before = std::min(std::max(0, across.from - low), grow - after);
    const TSpan grown{across.from - before, across.to + after};
    for (const auto& member : band) {
        TDrawRect* frame = member.first;
        const TRect r = frame->GetDesignRect();
        TSpan span = acrossOf(r, acrossX);
        if (span.from == across.from)
            span.from = grown.from;
        if (span.to == across.to)
            span.to = grown.to;
        if (span.from == acrossOf(r, acrossX).from && span.to == acrossOf(r, acrossX).to)
            continue;
        m_designed.push_back({frame, r});
        frame->SetDesignRect(withAcross(r, acrossX, span));
    }
    return grow == room ? TGrowth::AllRoom : TGrowth::Grown;
}

std::vector<TDrawRect*> TPrintArrangement::Arrange(TLayoutDocument& document)
{
    std::vector<TDrawRect*> moved = Restore();
    // A label re-divides its own room where its frames cannot hold the record; else the lines share their
    // band.
    if (!ArrangeLabel(document, m_designed, moved) && !ArrangeCard(document, m_designed, moved) &&
        document.DetailedSet)
        shareRecipientLines(document, moved);
    // The barcode's quiet zone takes its room first, so that the lines kept below the name keep below the
    // name it leaves.
    if (!document.LabelMode) {
        clearBarcode(document, moved);
        widenIntoName(document, moved);
        growName(document, moved);
    } else if (document.LabelMode == LabelModeLabel) {
        // A label's addressee that its share leaves short of its lead takes the free room beside it too.
        growName(document, moved);
    }
    capToName(document, moved);
    // The sender's band shares what the quiet zone leaves it; what it grows into gives way again.
    if (!document.LabelMode) {
        arrangeSender(document, moved);
        clearBarcode(document, moved);
    }
    return moved;
}

void TPrintArrangement::growName(TLayoutDocument& document, std::vector<TDrawRect*>& moved)
{
    // A name whose lines read below the floor, or not clearly larger than the texts beside it, takes free
    // room of the face beside it before it shrinks or they step down.
    TMetaRect* name = RecipientAddressee(document);
    if (!placedOn(document, name))
        return;
    auto [least, most] = EmRangeMm(*name);
    const double others = othersMostMm(document);
    double wanted = std::max(RecipientFloorMm / least, others * NameLead / most);
    if (least < 0 || wanted <= 1.0)
        return;
    // A line that its length holds back (a department with 御中 in a frame made for it) reads larger only
    // with more length: the empty frames after it in its row give theirs first.
    if (lengthenName(document, *name)) {
        AppendFrames(moved, {name});
        std::tie(least, most) = EmRangeMm(*name);
        wanted = std::max(RecipientFloorMm / least, others * NameLead / most);
        if (wanted <= 1.0)
            return;
    }
    // How far the name is from what it wants, 0 once it is there.
    const auto shortOf = [&] {
        const auto [l, m] = EmRangeMm(*name);
        // The lead holds in full: a name a rounding short of it reads as not leading.
        return std::max({0.0, RecipientFloorMm - 0.005 - l, others * NameLead - m});
    };
    // Widens the name across by the scale that takes it nearest to what it wants; true when it did.
    const auto growAcross = [&](double wants) {
        const size_t before = m_designed.size();
        const double factor = wants * 1.02;
        double best = shortOf();
        int bestScale = 0;
        // Sizes step by whole pixels: a name just short of its lead may need many times the room its
        // shortfall asks for before it reads a step larger.
        for (const int scale : {1, 2, 4, 8, 16}) {
            const TGrowth growth = growNameAcross(document, *name, factor, scale);
            const double now = shortOf();
            undo(before);
            if (growth == TGrowth::None)
                break;
            // A step that takes the name to its lead counts however small the shortfall was.
            if (now < best - 0.005 || (now <= 0 && best > 0)) {
                best = now;
                bestScale = scale;
            }
            if (best <= 0 || growth == TGrowth::AllRoom)
                break;
        }
        return bestScale > 0 && growNameAcross(document, *name, factor, bestScale) != TGrowth::None;
    };
    if (growAcross(wanted))
        AppendFrames(moved, {name});
    // A company line with 御中 that its length still holds back breaks at its full-width space, though its
    // frame would keep it whole, where it then reads larger with the room across that two lines take.
    auto* corp = dynamic_cast<TCorpRect*>(name);
    const double whole = shortOf();
    if (!corp || corp->CorpBreak() || whole <= 0 || !corp->Text().contains(QChar(0x3000)))
        return;
    const size_t kept = m_designed.size();
    corp->SetCorpBreak(true);
    const auto [brokenLeast, brokenMost] = EmRangeMm(*corp);
    growAcross(brokenLeast > 0 ? std::max(RecipientFloorMm / brokenLeast, others * NameLead / brokenMost)
                               : 2.0);
    if (const double now = shortOf(); now < whole - 0.005 || now <= 0) {
        m_broken.push_back(corp);
        AppendFrames(moved, {name});
        return;
    }
    undo(kept);
    corp->SetCorpBreak(false);
}

TPrintArrangement::TGrowth TPrintArrangement::growNameAcross(TLayoutDocument& document, TMetaRect& name,
                                                             double factor, int scale)
{
    const bool acrossX = !name.Horizontal();
    const TRect r = name.GetDesignRect();
    const TSpan across = acrossOf(r, acrossX);
    const TSpan along = alongOf(r, acrossX);
    // The room between the paper's margins and the nearest frame that draws beside the name. A text frame
    // keeps its glyphs within its margins, so the name may grow up to it; other frames keep a gap, the
    // barcode its quiet zone.
    const qint32 extent = acrossX ? document.DesignSize.width() : document.DesignSize.height();
    qint32 low = std::min(across.from, PaperMargin), high = std::max(across.to, extent - PaperMargin);
    for (TDrawRect* other : document.Stacking) {
        if (other == &name || !other->Visible() || other->GetDesignRect().IsEmpty())
            continue;
        auto* text = dynamic_cast<TMetaRect*>(other);
        if (text && SmallestEmMm(*text) < 0)
            continue;
        const auto* barcode = dynamic_cast<const TBarcodeRect*>(other);
        const TRect o = barcode ? barcode->ClearRect() : other->GetDesignRect();
        if (overlap(alongOf(o, acrossX), along) <= 0)
            continue;
        const qint32 gap = text || barcode ? 0 : BandGap;
        const TSpan a = acrossOf(o, acrossX);
        if (a.to <= across.from)
            low = std::max(low, a.to + gap);
        else if (a.from >= across.to)
            high = std::min(high, a.from - gap);
        else if (!barcode)
            return TGrowth::None;
    }
    const qint32 wanted =
        scale * qint32(std::ceil((across.to - across.from - 2 * FrameMargin) * (factor - 1)));
    const qint32 roomBefore = std::max(0, across.from - low), roomAfter = std::max(0, high - across.to);
    if (wanted <= 0 || roomBefore + roomAfter <= 0)
        return TGrowth::None;
    const qint32 grow = std::min(wanted, roomBefore + roomAfter);
    // Evenly on both sides where there is room, so that the name keeps its middle.
    qint32 before = std::min(roomBefore, grow / 2);
    const qint32 after = std::min(roomAfter, grow - before);
    before = std::min(roomBefore, grow - after);
    m_designed.push_back({&name, r});
    name.SetDesignRect(withAcross(r, acrossX, {across.from - before, across.to + after}));
    return grow == roomBefore + roomAfter ? TGrowth::AllRoom : TGrowth::Grown;
}

bool TPrintArrangement::lengthenName(TLayoutDocument& document, TMetaRect& name)
{
    const bool acrossX = !name.Horizontal();
    const TRect r = name.GetDesignRect();
    const TSpan across = acrossOf(r, acrossX);
    TSpan along = alongOf(r, acrossX);
    // The text frames that print nothing for this record, in the name's row; the ones that adjoin its length
    // (or adjoin one that does) lengthen it.
    std::vector<TSpan> empty;
    for (TDrawRect* other : document.Stacking) {
        auto* text = dynamic_cast<TMetaRect*>(other);
        if (!text || text == &name || !placedOn(document, other) || SmallestEmMm(*text) >= 0 ||
            !sameRow(acrossOf(other->GetDesignRect(), acrossX), across))
            continue;
        empty.push_back(alongOf(other->GetDesignRect(), acrossX));
    }
    for (bool grew = true; grew;) {
        grew = false;
        for (const TSpan& e : empty) {
            if (e.from <= along.to + FrameMargin && e.to > along.to) {
                along.to = e.to;
                grew = true;
            } else if (e.to >= along.from - FrameMargin && e.from < along.from) {
                along.from = e.from;
                grew = true;
            }
        }
    }
    const TRect lengthened = rectOf(acrossX, across, along);
    if (lengthened == r)
        return false;
    // Nothing that prints, nor the barcode's quiet zone, may stand in the length it takes.
    for (TDrawRect* other : document.Stacking) {
        if (other == &name || !placedOn(document, other))
            continue;
        auto* text = dynamic_cast<TMetaRect*>(other);
        if (text && SmallestEmMm(*text) < 0)
            continue;
        const auto* barcode = dynamic_cast<const TBarcodeRect*>(other);
        if (intersects(barcode ? barcode->ClearRect() : other->GetDesignRect(), lengthened))
            return false;
    }
    const double was = EmRangeMm(name).second;
    name.SetDesignRect(lengthened);
    if (EmRangeMm(name).second <= was + 0.005) {
        name.SetDesignRect(r);
        return false;
    }
    m_designed.push_back({&name, r});
    return true;
}

void TPrintArrangement::clearBarcode(TLayoutDocument& document, std::vector<TDrawRect*>& moved,
                                     bool senderOnly)
{
    TBarcodeRect* barcode = document.DetailedSet ? document.Detailed().Barcode : document.Simple().Barcode;
    if (!barcode || !placedOn(document, barcode))
        return;
    const TRect clear = barcode->ClearRect();
    const std::vector<TMetaRect*> sender =
        senderOnly ? SenderBandFrames(document) : std::vector<TMetaRect*>{};
    for (TDrawRect* frame : document.Stacking) {
        auto* text = dynamic_cast<TMetaRect*>(frame);
        if (!text || !placedOn(document, frame) || SmallestEmMm(*text) < 0 ||
            (senderOnly && std::find(sender.begin(), sender.end(), text) == sender.end()))
            continue;
        // A frame's glyphs may reach into its blank margin: the whole frame keeps out of the zone.
        const TRect r = frame->GetDesignRect();
        if (!intersects(r, clear))
            continue;
        // The part beside the zone on each side; the one where the text reads largest, and of those the
        // largest, is kept.
        const TRect parts[] = {{r.left, r.top, std::min(r.right, clear.left), r.bottom},
                               {std::max(r.left, clear.right), r.top, r.right, r.bottom},
                               {r.left, r.top, r.right, std::min(r.bottom, clear.top)},
                               {r.left, std::max(r.top, clear.bottom), r.right, r.bottom}};
        std::optional<TRect> best;
        double bestEm = -1;
        const auto area = [](const TRect& a) { return qint64(a.Width()) * a.Height(); };
        for (const TRect& part : parts) {
            if (part.Width() <= 2 * FrameMargin || part.Height() <= 2 * FrameMargin)
                continue;
            frame->SetDesignRect(part);
            const double em = SmallestEmMm(*text);
            if (!best || em > bestEm + 0.005 || (em > bestEm - 0.005 && area(part) > area(*best))) {
                best = part;
                bestEm = std::max(em, bestEm);
            }
        }
        frame->SetDesignRect(r);
        if (!best)
            continue;
        m_designed.push_back({frame, r});
        frame->SetDesignRect(*best);
        AppendFrames(moved, {frame});
    }
}

namespace {

// The frames of a band that hold text, and the least rect holding them.
TRect contentOf(const std::vector<std::pair<TDrawRect*, double>>& band)
{
    std::optional<TRect> whole;
    for (const auto& [frame, units] : band)
        if (units > 0)
            whole = whole ? united(*whole, frame->GetDesignRect()) : frame->GetDesignRect();
    return whole.value_or(band.front().first->GetDesignRect());
}

// The frames that draw beside a band on the face, with the barcode's quiet zone in place of its frame.
std::vector<TRect> othersBeside(TLayoutDocument& document,
                                const std::vector<std::pair<TDrawRect*, double>>& band)
{
    std::vector<TRect> others;
    for (TDrawRect* other : document.Stacking) {
        if (!placedOn(document, other) ||
            std::any_of(band.begin(), band.end(), [&](const auto& member) { return member.first == other; }))
            continue;
        if (auto* text = dynamic_cast<TMetaRect*>(other); text && SmallestEmMm(*text) < 0)
            continue;
        const auto* barcode = dynamic_cast<const TBarcodeRect*>(other);
        others.push_back(barcode ? barcode->ClearRect() : other->GetDesignRect());
    }
    return others;
}

// The parts of a band's length beside the frames that stand across from it: before each such frame and after
// it, a gap from it; each at least a fifth of the band's length.
std::vector<TSpan> bandCuts(TLayoutDocument& document, const std::vector<std::pair<TDrawRect*, double>>& band,
                            bool acrossX)
{
    const TSpan along = alongOf(contentOf(band), acrossX);
    const qint32 least = std::max<qint32>(10 * BandGap, (along.to - along.from) / 5);
    std::vector<TSpan> cuts;
    const auto add = [&](TSpan cut) {
        if (cut.to - cut.from >= least && std::none_of(cuts.begin(), cuts.end(), [&](const TSpan& c) {
                return c.from == cut.from && c.to == cut.to;
            }))
            cuts.push_back(cut);
    };
    for (const TRect& other : othersBeside(document, band)) {
        const TSpan a = alongOf(other, acrossX);
        if (overlap(a, along) <= 0)
            continue;
        add({along.from, std::min(along.to, a.from - BandGap)});
        add({std::max(along.from, a.to + BandGap), along.to});
    }
    // Those where the lines start as designed first.
    std::stable_sort(cuts.begin(), cuts.end(), [&](const TSpan& a, const TSpan& b) {
        const bool aStarts = a.from == along.from, bStarts = b.from == along.from;
        return aStarts != bStarts ? aStarts : a.to - a.from > b.to - b.from;
    });
    constexpr size_t MaxCuts = 8;
    if (cuts.size() > MaxCuts)
        cuts.resize(MaxCuts);
    return cuts;
}

// How high a vertical band starting at top may reach up the face: to the paper's margin, but the stamp takes
// the corner above the customer barcode's designed place, shown or not. Every size the paper offers stands
// centred on that place below the stamp, so the largest bounds the corner whatever size the layout has now;
// the place is taken at the smallest size first, from which a size change grows and back to which it returns
// exactly, so that a size chosen and left again moves nothing.
qint32 stampFoot(TLayoutDocument& document, qint32 top)
{
    const TBarcodeRect* barcode =
        document.DetailedSet ? document.Detailed().Barcode : document.Simple().Barcode;
    const qint32 margin = std::min(top, PaperMargin);
    if (!barcode || barcode->GetDesignRect().IsEmpty())
        return margin;
    const auto sized = [&](const TRect& r, int index) {
        const int length = BarcodeLength(index), height = BarcodeHeight(index);
        return barcode->Horizontal() ? CentredRect(r, length, height) : CentredRect(r, height, length);
    };
    const int largest = std::clamp(document.MaxBarcodeSize, 0, int(BarcodeSizes.size()) - 1);
    return std::max(margin, std::min(top, sized(sized(barcode->GetDesignRect(), 0), largest).top));
}

// A place within one span at the same share of its length within another.
qint32 drawnInto(qint32 at, TSpan from, TSpan into)
{
    return into.from +
           qint32(std::lround(double(at - from.from) * (into.to - into.from) / (from.to - from.from)));
}

// A span divided in turn by what each part needs; the last part ends where the span ends.
std::vector<TSpan> sharedAlong(TSpan along, const std::vector<double>& needs)
{
    const double total = std::accumulate(needs.begin(), needs.end(), 0.0);
    std::vector<TSpan> spans;
    double at = along.from;
    for (size_t i = 0; i < needs.size(); ++i) {
        const qint32 from = qint32(std::lround(at));
        at += needs[i] / total * (along.to - along.from);
        spans.push_back({from, i + 1 == needs.size() ? along.to : qint32(std::lround(at))});
    }
    return spans;
}

// Whether no other frame that draws stands where the band's text frames stand.
bool bandStandsAlone(TLayoutDocument& document, const std::vector<std::pair<TDrawRect*, double>>& band)
{
    const std::vector<TRect> others = othersBeside(document, band);
    for (const auto& member : band) {
        const TRect r = member.first->GetDesignRect();
        if (member.second > 0 && std::any_of(others.begin(), others.end(),
                                             [&](const TRect& other) { return intersects(other, r); }))
            return false;
    }
    return true;
}

} // namespace

TPrintArrangement::TGrowth
TPrintArrangement::growBandAlong(TLayoutDocument& document,
                                 const std::vector<std::pair<TDrawRect*, double>>& band, double factor,
                                 int scale)
{
    // Only lines standing side by side along x have their free room along: a horizontal band grows across.
    constexpr bool acrossX = true;
    TRect whole = band.front().first->GetDesignRect();
    for (const auto& member : band)
        whole = united(whole, member.first->GetDesignRect());
    const TSpan across = acrossOf(contentOf(band), acrossX);
    const TSpan along = alongOf(whole, acrossX);
    qint32 low = stampFoot(document, along.from);
    qint32 high = std::max(along.to, document.DesignSize.height() - PaperMargin);
    for (const TRect& other : othersBeside(document, band)) {
        if (overlap(acrossOf(other, acrossX), across) <= 0)
            continue;
        const TSpan o = alongOf(other, acrossX);
        if (o.to <= along.from)
            low = std::max(low, o.to + BandGap);
        else if (o.from >= along.to)
            high = std::min(high, o.from - BandGap);
        else
            return TGrowth::None;
    }
    const qint32 length = along.to - along.from;
    const qint32 wanted = scale * qint32(std::ceil((length - 2 * FrameMargin) * (factor - 1)));
    const qint32 roomBefore = std::max(0, along.from - low), roomAfter = std::max(0, high - along.to);
    if (wanted <= 0 || length <= 0 || roomBefore + roomAfter <= 0)
        return TGrowth::None;
    // Into the room before the band first: below it the sender's postal code waits.
    const qint32 before = std::min(roomBefore, wanted);
    const qint32 after = std::min(roomAfter, wanted - before);
    const TSpan grown{along.from - before, along.to + after};
    const auto stretched = [&](qint32 at) {
        return grown.from + qint32(std::lround(double(at - along.from) * (grown.to - grown.from) / length));
    };
    for (const auto& member : band) {
        TDrawRect* frame = member.first;
        const TRect r = frame->GetDesignRect();
        const TSpan a = alongOf(r, acrossX);
        m_designed.push_back({frame, r});
        frame->SetDesignRect(rectOf(acrossX, acrossOf(r, acrossX), {stretched(a.from), stretched(a.to)}));
    }
    return before + after == roomBefore + roomAfter ? TGrowth::AllRoom : TGrowth::Grown;
}

void TPrintArrangement::stackBand(TLayoutDocument& document, std::vector<std::pair<TDrawRect*, double>>& band,
                                  bool acrossX, qint32 alongFrom, qint32 alongTo)
{
    // Reading order: the address, the company lines, the name, the contacts; a row each, over the part of the
    // band's length given (right to left in vertical writing). The rows take the room across their lines
    // need at a little above the sender's floor, as far as the face beside them is free.
    const TSpan designed = acrossOf(contentOf(band), acrossX);
    double total = 0;
    int rows = 0;
    for (const auto& [frame, units] : band) {
        total += units;
        rows += units > 0 ? 1 : 0;
    }
    qint32 low = std::min(designed.from, PaperMargin);
    qint32 high = std::max(
        designed.to, (acrossX ? document.DesignSize.width() : document.DesignSize.height()) - PaperMargin);
    for (const TRect& other : othersBeside(document, band)) {
        if (overlap(alongOf(other, acrossX), {alongFrom, alongTo}) <= 0)
            continue;
        const TSpan o = acrossOf(other, acrossX);
        if (o.to <= designed.from)
            low = std::max(low, o.to + BandGap);
        else if (o.from >= designed.to)
            high = std::min(high, o.from - BandGap);
    }
    const qint32 needed = 2 * FrameMargin * rows + qint32(std::ceil(total * SenderFloorMm * 1.2 * 96 / 25.4));
    const qint32 grow = std::max(0, std::min(needed, high - low) - (designed.to - designed.from));
    qint32 before = std::min(std::max(0, designed.from - low), grow / 2);
    const qint32 after = std::min(std::max(0, high - designed.to), grow - before);
    before = std::min(std::max(0, designed.from - low), grow - after);
    const TSpan across{designed.from - before, designed.to + after};
    const auto rank = [](const TDrawRect* frame) {
        if (dynamic_cast<const TAddressRect*>(frame))
            return 0;
        if (dynamic_cast<const TCorpRect*>(frame))
            return 1;
        return dynamic_cast<const TNameRect*>(frame) ? 2 : 3;
    };
    std::vector<size_t> order(band.size());
    std::iota(order.begin(), order.end(), size_t(0));
    std::stable_sort(order.begin(), order.end(),
                     [&](size_t a, size_t b) { return rank(band[a].first) < rank(band[b].first); });
    double at = 0;
    for (const size_t i : order) {
        TDrawRect* frame = band[i].first;
        const TRect r = frame->GetDesignRect();
        // An empty frame keeps no room: it stands at the band's far end.
        const double extent = total > 0 ? band[i].second / total * (across.to - across.from) : 0;
        TSpan row{across.from + qint32(std::lround(at)), across.from + qint32(std::lround(at + extent))};
        at += extent;
        if (acrossX)
            row = {across.to - (row.to - across.from), across.to - (row.from - across.from)};
        if (band[i].second <= 0)
            row = acrossX ? TSpan{across.from, across.from} : TSpan{across.to, across.to};
        const TRect moved = acrossX ? TRect{row.from, alongFrom, row.to, alongTo}
                                    : TRect{alongFrom, row.from, alongTo, row.to};
        m_designed.push_back({frame, r});
        frame->SetDesignRect(moved);
    }
    // The lines a frame wants follow its length.
    for (auto& [frame, units] : band) {
        if (units <= 0)
            continue;
        if (auto* corp = dynamic_cast<TCorpRect*>(frame))
            units = wantedLines(*corp, corp->Text(), SenderFloorMm);
        else if (auto* contact = dynamic_cast<TAdditionRect*>(frame))
            units = contactUnits(*contact);
    }
}

bool TPrintArrangement::foldBand(TLayoutDocument& document,
                                 const std::vector<std::pair<TDrawRect*, double>>& band, double largestMm,
                                 std::vector<TDrawRect*>& moved)
{
    constexpr bool acrossX = true;
    // The title reads directly before the name: above it in its column, or in the column before it.
    enum TGroup { Address, Company, Title, Name, Contact };
    // Each text frame's text across and along at the size it reads at given its lines' units across and
    // ample length; both grow with the size.
    struct TItem
    {
        TMetaRect* frame;
        TGroup group;
        double em;
        double across;
        double along;
    };
    std::vector<TItem> items;
    for (const auto& [frame, units] : band) {
        if (units <= 0)
            continue;
        const TGroup group = dynamic_cast<TAddressRect*>(frame)           ? Address
                             : frame == document.Detailed().SenderCorp[2] ? Title
                             : dynamic_cast<TCorpRect*>(frame)            ? Company
                             : dynamic_cast<TNameRect*>(frame)            ? Name
                                                                          : Contact;
        items.push_back({static_cast<TMetaRect*>(frame), group, 0, std::ceil(units * ProbeLinePx), 0});
    }
    if (items.empty())
        return false;
    std::stable_sort(items.begin(), items.end(),
                     [](const TItem& a, const TItem& b) { return a.group < b.group; });
    for (TItem& item : items) {
        const TRect r = item.frame->GetDesignRect();
        const auto probe = [&](qint32 length) {
            item.frame->SetDesignRect(rectOf(
                acrossX, {r.left, r.left + 2 * FrameMargin + qint32(item.across)}, {r.top, r.top + length}));
            return SmallestEmMm(*item.frame);
        };
        item.em = probe(AmpleLength);
        // The shortest length at which it still reads that large.
        qint32 low = 2 * FrameMargin + 1, high = AmpleLength;
        while (item.em > 0 && low < high) {
            const qint32 middle = (low + high) / 2;
            if (probe(middle) >= item.em * 0.995)
                high = middle;
            else
                low = middle + 1;
        }
        item.along = low - 2 * FrameMargin;
        item.frame->SetDesignRect(r);
        item.frame->UpdateImage(false);
        if (item.em <= 0)
            return false;
    }
    const auto width = [&](const TItem& item, double em, int lines) {
        return 2 * FrameMargin +
               qint32(std::ceil(item.across * em / item.em * lines * (lines > 1 ? 1.12 : 1)));
    };
    const auto need = [&](const TItem& item, double em, int lines) {
        return 2 * FrameMargin + qint32(std::ceil(item.along * em / item.em / lines * (lines > 1 ? 1.1 : 1)));
    };

    const TRect content = contentOf(band);
    const TSpan along = alongOf(content, acrossX);
    const qint32 right = acrossOf(content, acrossX).to, foot = along.to;
    const qint32 head = stampFoot(document, along.from);
    const std::vector<TRect> others = othersBeside(document, band);
    const auto topOver = [&](TSpan across) {
        qint32 top = head;
        for (const TRect& other : others)
            if (overlap(acrossOf(other, acrossX), across) > 0 && alongOf(other, acrossX).from < foot)
                top = std::max(top, alongOf(other, acrossX).to + BandGap);
        return top;
    };
    struct TColumn
    {
        TSpan across;
        qint32 top;
        std::vector<size_t> items;
        int lines;
    };
    const auto fit = [&](double em) -> std::optional<std::vector<TColumn>> {
        std::vector<TColumn> columns;
        qint32 x = right;
        for (size_t i = 0; i < items.size();) {
            TColumn column{{}, 0, {i}, 1};
            qint32 w = width(items[i], em, 1), length = need(items[i], em, 1), top = topOver({x - w, x});
            size_t j = i + 1;
            const bool stacks = items[i].group != Address && items[i].group != Name;
            const auto joins = [&](TGroup next) {
                return next == items[i].group || (items[i].group == Title && next == Name);
            };
            for (; stacks && j < items.size() && joins(items[j].group); ++j) {
                const qint32 wider = std::max(w, width(items[j], em, 1));
                const qint32 below = topOver({x - wider, x});
                if (length + need(items[j], em, 1) > foot - below)
                    break;
                length += need(items[j], em, 1);
                w = wider;
                top = below;
                column.items.push_back(j);
            }
            // A company line standing alone breaks onto more lines.
            while (length > foot - top) {
                if (column.items.size() > 1 || (items[i].group != Company && items[i].group != Title) ||
                    column.lines == 4)
                    return std::nullopt;
                ++column.lines;
                w = width(items[i], em, column.lines);
                length = need(items[i], em, column.lines);
                top = topOver({x - w, x});
            }
            column.across = {x - w, x};
            column.top = top;
            // Side by side, the columns' margins overlap, keeping their texts a margin apart.
            x -= w - FrameMargin;
            if (x < PaperMargin + FrameMargin)
                return std::nullopt;
            columns.push_back(column);
            i = j;
        }
        return columns;
    };
    double low = 0.3, high = std::max(largestMm, SenderFloorMm);
    if (!fit(low))
        return false;
    for (int step = 0; step < 12; ++step) {
        const double middle = (low + high) / 2;
        (fit(middle) ? low : high) = middle;
    }
    const std::vector<TColumn> columns = *fit(low);
    // The columns start where the longest needs to, or lower where the frames above them stand.
    const auto lengthOf = [&](const TColumn& column) {
        qint32 length = 0;
        for (const size_t i : column.items)
            length += need(items[i], low, column.lines);
        return length;
    };
    qint32 longest = 0;
    for (const TColumn& column : columns)
        longest = std::max(longest, std::min(foot - column.top, lengthOf(column)));
    const auto place = [&](TDrawRect* frame, const TRect& rect) {
        m_designed.push_back({frame, frame->GetDesignRect()});
        frame->SetDesignRect(rect);
        AppendFrames(moved, {frame});
    };
    for (const TColumn& column : columns) {
        const qint32 top = std::max(column.top, foot - longest);
        const double total = lengthOf(column);
        double at = top;
        for (size_t k = 0; k < column.items.size(); ++k) {
            const qint32 from = qint32(std::lround(at));
            at += (foot - top) * need(items[column.items[k]], low, column.lines) / total;
            const qint32 to = k + 1 == column.items.size() ? foot : qint32(std::lround(at));
            place(items[column.items[k]].frame, rectOf(acrossX, column.across, {from, to}));
        }
    }
    // A frame with nothing to print keeps no room.
    const qint32 end = columns.back().across.from;
    for (const auto& [frame, units] : band)
        if (units <= 0)
            place(frame, rectOf(acrossX, {end, end}, {foot - longest, foot}));
    return true;
}

void TPrintArrangement::shareCompanyColumn(const std::vector<std::pair<TDrawRect*, double>>& band,
                                           size_t nameCount)
{
    // The company lines standing one after another in one column divide its length by what their texts
    // need at a little above the sender's floor, so that a lengthened column sets each on as few lines as
    // it can.
    std::vector<TCorpRect*> column;
    for (size_t i = 0; i < nameCount; ++i)
        if (auto* corp = dynamic_cast<TCorpRect*>(band[i].first); corp && band[i].second > 0)
            column.push_back(corp);
    if (column.size() < 2)
        return;
    const bool acrossX = !column.front()->Horizontal();
    const TSpan across = acrossOf(column.front()->GetDesignRect(), acrossX);
    if (std::any_of(column.begin(), column.end(), [&](const TCorpRect* corp) {
            const TSpan a = acrossOf(corp->GetDesignRect(), acrossX);
            return a.from != across.from || a.to != across.to;
        }))
        return;
    std::sort(column.begin(), column.end(), [&](const TCorpRect* a, const TCorpRect* b) {
        return alongOf(a->GetDesignRect(), acrossX).from < alongOf(b->GetDesignRect(), acrossX).from;
    });
    const TSpan along{alongOf(column.front()->GetDesignRect(), acrossX).from,
                      alongOf(column.back()->GetDesignRect(), acrossX).to};
    const double em = SenderFloorMm * 1.2 * 96 / 25.4;
    std::vector<double> needs;
    for (const TCorpRect* corp : column)
        needs.push_back(2 * FrameMargin + em * double(SplitCharacters(corp->Text()).size()));
    const std::vector<TSpan> spans = sharedAlong(along, needs);
    for (size_t i = 0; i < column.size(); ++i) {
        const TRect r = column[i]->GetDesignRect();
        if (alongOf(r, acrossX).from == spans[i].from && alongOf(r, acrossX).to == spans[i].to)
            continue;
        m_designed.push_back({column[i], r});
        column[i]->SetDesignRect(rectOf(acrossX, across, spans[i]));
    }
}

double TPrintArrangement::clearedSenderLeast(TLayoutDocument& document, std::vector<TDrawRect*>& moved)
{
    const size_t at = m_designed.size();
    clearBarcode(document, moved);
    const double least = senderLeastMm(document);
    undo(at);
    return least;
}

double TPrintArrangement::searchSenderBand(TLayoutDocument& document, std::vector<TDrawRect*>& moved)
{
    // A band beside the barcode's quiet zone may read larger standing wholly beside the zone, or with the
    // frames clear of it standing where they are (below or above the zone, where the band reaches past
    // it), or set anew in columns around it: the one where the sender reads larger, each as it reads once
    // the zone is cleared again.
    const size_t base = m_designed.size();
    const auto cleared = [&] { return clearedSenderLeast(document, moved); };
    const bool besideMoved = shareSenderBand(document, moved, TZoneKeeping::Cut);
    const auto redo = [&](TZoneKeeping keeping) {
        undo(base);
        restoreRatios(document.DetailedSet ? document.Detailed().SenderName : document.Simple().SenderName);
        shareSenderBand(document, moved, keeping);
    };
    TZoneKeeping best = TZoneKeeping::Cut, last = TZoneKeeping::Cut;
    double bestLeast = cleared();
    std::vector<TZoneKeeping> keepings;
    if (besideMoved)
        keepings = {TZoneKeeping::DrawnIn, TZoneKeeping::Past, TZoneKeeping::Reaching};
    // Still below the floor with the barcode shown, its lines may be set anew around the zone.
    keepings.push_back(TZoneKeeping::Folded);
    for (const TZoneKeeping keeping : keepings) {
        if (keeping == TZoneKeeping::Folded && (bestLeast < 0 || bestLeast >= SenderFloorMm - 0.005))
            break;
        redo(keeping);
        last = keeping;
        if (const double least = cleared();
            least > bestLeast + 0.005 || (keeping == TZoneKeeping::Reaching && least > bestLeast - 0.005)) {
            best = keeping;
            bestLeast = least;
        }
    }
    if (best != last)
        redo(best);
    return bestLeast;
}

namespace {

// How many pairs of a sender frame and another frame that draws meet where they stand.
int senderCrossings(TLayoutDocument& document)
{
    const std::vector<TMetaRect*> sender = SenderBandFrames(document);
    const auto draws = [&](TDrawRect* frame) {
        auto* text = dynamic_cast<TMetaRect*>(frame);
        return placedOn(document, frame) && (!text || SmallestEmMm(*text) >= 0);
    };
    std::vector<TRect> senderRects, otherRects;
    for (TDrawRect* frame : document.Stacking)
        if (draws(frame))
            (std::find(sender.begin(), sender.end(), frame) != sender.end() ? senderRects : otherRects)
                .push_back(frame->GetDesignRect());
    int crossings = 0;
    for (const TRect& a : senderRects)
        for (const TRect& b : otherRects)
            crossings += intersects(a, b) ? 1 : 0;
    return crossings;
}

} // namespace

void TPrintArrangement::searchBesideBarcode(TLayoutDocument& document, std::vector<TDrawRect*>& moved)
{
    // A larger size the paper offers stands about the same centre, its quiet zone holding this one's: the
    // band's places searched beside it are clear of this zone too, and may read larger where that zone sets
    // the band anew. Smaller bars then never squeeze the sender more than larger ones: of the places
    // searched at this size and at each larger one, those where the sender reads largest at this size and
    // meets no frame it did not meet already.
    const size_t base = m_designed.size();
    double best = searchSenderBand(document, moved);
    TBarcodeRect* barcode = document.DetailedSet ? document.Detailed().Barcode : document.Simple().Barcode;
    if (!barcode || !placedOn(document, barcode) || best < 0)
        return;
    TNameRect* name = document.DetailedSet ? document.Detailed().SenderName : document.Simple().SenderName;
    const int size = barcode->SizeIndex();
    const TRect place = barcode->GetDesignRect();
    const int largest = std::clamp(document.MaxBarcodeSize, 0, int(BarcodeSizes.size()) - 1);
    if (size >= largest)
        return;
    const int crossings = senderCrossings(document);
    // Answers false, with nothing searched, where the sender stands at that size as it does at this one. A
    // larger size's places are kept by their own key, so that every size below it shares them.
    const auto searchAt = [&](int index) {
        undo(base);
        restoreRatios(name);
        barcode->SetSizeIndex(index);
        // As the sender stands at that size: its designed places cut by that zone alone, as a print at that
        // size starts from, before the search; cut by this zone first, it would start elsewhere and may
        // settle smaller than that size does.
        if (index != size)
            for (TMetaRect* frame : SenderBandFrames(document)) {
                const auto first = std::find_if(m_designed.begin(), m_designed.end(),
                                                [frame](const auto& d) { return d.first == frame; });
                if (first == m_designed.end() || first->second == frame->GetDesignRect())
                    continue;
                m_designed.push_back({frame, frame->GetDesignRect()});
                frame->SetDesignRect(first->second);
            }
        clearBarcode(document, moved, true);
        const bool differs = index == size || m_designed.size() > base;
        if (index == size) {
            searchSenderBand(document, moved);
        } else if (differs) {
            const QByteArray key = SenderBandKey(document);
            if (!replaySenderBand(document, key, moved)) {
                std::vector<TRect> started;
                for (const TDrawRect* frame : document.CurrentSet())
                    started.push_back(frame->GetDesignRect());
                searchBesideBarcode(document, moved);
                keepSenderBand(document, key, started);
            }
        }
        // Back to this size exactly where it stood.
        barcode->SetSizeIndex(size);
        barcode->SetDesignRect(place);
        return differs;
    };
    // The size whose places stand now, none after a search left out.
    int bestSize = size, last = size;
    for (int larger = size + 1; larger <= largest; ++larger) {
        last = searchAt(larger) ? larger : -1;
        if (last < 0)
            continue;
        if (const double least = clearedSenderLeast(document, moved);
            least > best + 0.005 && senderCrossings(document) <= crossings) {
            best = least;
            bestSize = larger;
        }
    }
    if (bestSize != last)
        searchAt(bestSize);
}

void TPrintArrangement::arrangeSender(TLayoutDocument& document, std::vector<TDrawRect*>& moved)
{
    // The band's places depend on the sender, the face, the barcode and the frames beside the band, never on
    // the rest of the record: searched once for what they depend on, then replayed.
    const QByteArray key = SenderBandKey(document);
    if (!replaySenderBand(document, key, moved)) {
        std::vector<TRect> started;
        for (const TDrawRect* frame : document.CurrentSet())
            started.push_back(frame->GetDesignRect());
        searchBesideBarcode(document, moved);
        keepSenderBand(document, key, started);
    }
    // No sender text reads as large as the recipient's: the lines, then the names (no smaller than the lines
    // then), keep clearly below the recipient's name and below an address that reads at all; the postal
    // code no larger than the name.
    TMetaRect* recipient = RecipientAddressee(document);
    const double nameEm = placedOn(document, recipient) ? EmRangeMm(*recipient).second : -1;
    if (nameEm <= 0)
        return;
    double ceiling = nameEm * 0.85;
    for (TMetaRect* line : recipientLines(document))
        if (const double em = placedOn(document, line) ? SmallestEmMm(*line) : -1;
            em >= RecipientFloorMm && dynamic_cast<TAddressRect*>(line))
            ceiling = std::min(ceiling, em * 0.97);
    // The bound holds without capAcross's allowance of a thousandth.
    ceiling /= 1.001;
    const auto [names, lines] = senderFrames(document);
    for (TMetaRect* frame : names)
        if (placedOn(document, frame) && capAcross(*frame, ceiling, SenderFloorMm))
            AppendFrames(moved, {frame});
    orderCompanyLines(document, moved);
    const double least = leastPlacedEmMm(document, names);
    for (TMetaRect* line : lines)
        if (placedOn(document, line) &&
            capAcross(*line, least > 0 ? std::min(ceiling, least) : ceiling, SenderFloorMm))
            AppendFrames(moved, {line});
    // The address reads no smaller than the contacts below it; where it reads below its floor, as only
    // where the notice tells, the contacts come down to it.
    std::vector<TMetaRect*> addresses, contacts;
    if (document.DetailedSet) {
        addresses.assign(document.Detailed().SenderAddress.begin(), document.Detailed().SenderAddress.end());
        contacts.assign(document.Detailed().Contacts.begin(), document.Detailed().Contacts.end());
    } else {
        addresses = {document.Simple().SenderAddress};
        contacts.assign(document.Simple().Contacts.begin(), document.Simple().Contacts.end());
    }
    const double address = leastPlacedEmMm(document, addresses);
    for (TMetaRect* contact : contacts) {
        if (address <= 0 || !placedOn(document, contact))
            continue;
        const double floor = std::min(SenderFloorMm, address);
        // Sizes across step by whole pixels of the frame's width; its length steps finer.
        const bool narrowed = capAcross(*contact, address, floor);
        if (capAlong(*contact, address, floor) || narrowed)
            AppendFrames(moved, {contact});
    }
    TPosRect* postal =
        document.DetailedSet ? document.Detailed().SenderPostal : document.Simple().SenderPostal;
    if (placedOn(document, postal) && capAcross(*postal, nameEm, SenderFloorMm))
        AppendFrames(moved, {postal});
    titleOntoNameLine(document, moved);
    closeTitleOnName(document, moved);
}

void TPrintArrangement::titleOntoNameLine(TLayoutDocument& document, std::vector<TDrawRect*>& moved)
{
    if (!document.DetailedSet)
        return;
    TNameRect* name = document.Detailed().SenderName;
    TCorpRect* title = document.Detailed().SenderCorp[2];
    if (!placedOn(document, name) || !placedOn(document, title) || name->Name().isEmpty())
        return;
    const bool acrossX = !name->Horizontal();
    const TRect t = title->GetDesignRect(), n = name->GetDesignRect();
    const TSpan titleAcross = acrossOf(t, acrossX), nameAcross = acrossOf(n, acrossX);
    const TSpan nameAlong = alongOf(n, acrossX);
    // The line before the name's, the column to its right in vertical writing, the row above in horizontal,
    // with no other sender text between them.
    const qint32 gap = acrossX ? titleAcross.from - nameAcross.to : nameAcross.from - titleAcross.to;
    if (sameRow(titleAcross, nameAcross) || gap < -2 * FrameMargin ||
        overlap(alongOf(t, acrossX), nameAlong) <= 0)
        return;
    const TSpan between =
        acrossX ? TSpan{nameAcross.to, titleAcross.from} : TSpan{titleAcross.to, nameAcross.from};
    for (TMetaRect* frame : SenderBandFrames(document))
        if (frame != title && frame != name && placedOn(document, frame) &&
            overlap(acrossOf(frame->GetDesignRect(), acrossX), between) > FrameMargin &&
            overlap(alongOf(frame->GetDesignRect(), acrossX), nameAlong) > 0 && EmRangeMm(*frame).second > 0)
            return;
    const auto [titleLeast, titleMost] = EmRangeMm(*title);
    const auto [nameLeast, nameMost] = EmRangeMm(*name);
    if (titleLeast <= 0 || nameLeast <= 0)
        return;
    // The shortest length of the name's line at which a frame there still reads as large as it does now; none
    // where it does not even over the whole line.
    const auto shortest = [&](TMetaRect& frame, const TRect& kept, double least) -> std::optional<qint32> {
        const auto at = [&](qint32 length) {
            frame.SetDesignRect(rectOf(acrossX, nameAcross, {nameAlong.from, nameAlong.from + length}));
            return SmallestEmMm(frame) >= least - 0.005;
        };
        qint32 low = 2 * FrameMargin + 1, high = nameAlong.to - nameAlong.from;
        const bool holds = at(high);
        while (holds && low < high) {
            const qint32 middle = (low + high) / 2;
            if (at(middle))
                high = middle;
            else
                low = middle + 1;
        }
        frame.SetDesignRect(kept);
        return holds ? std::optional(high) : std::nullopt;
    };
    const std::optional<qint32> titleLength = shortest(*title, t, titleLeast);
    const std::optional<qint32> nameLength = shortest(*name, n, nameLeast);
    // Side by side their frames' margins overlap.
    if (!titleLength || !nameLength ||
        *titleLength + *nameLength - FrameMargin > nameAlong.to - nameAlong.from)
        return;
    const qint32 cut = nameAlong.from + *titleLength;
    title->SetDesignRect(rectOf(acrossX, nameAcross, {nameAlong.from, cut}));
    name->SetDesignRect(rectOf(acrossX, nameAcross, {cut - FrameMargin, nameAlong.to}));
    if (SmallestEmMm(*title) < titleLeast - 0.005 || EmRangeMm(*name).first < nameLeast - 0.005 ||
        EmRangeMm(*name).second > nameMost + 0.005) {
        title->SetDesignRect(t);
        name->SetDesignRect(n);
        return;
    }
    for (const std::pair<TDrawRect*, TRect>& kept : {std::pair<TDrawRect*, TRect>{title, t}, {name, n}})
        if (std::none_of(m_designed.begin(), m_designed.end(),
                         [&kept](const auto& designed) { return designed.first == kept.first; }))
            m_designed.push_back(kept);
    AppendFrames(moved, {title, name});
    // In a wider line the title reads no larger than it did, below the company lines.
    capAcross(*title, titleMost);
}

void TPrintArrangement::closeTitleOnName(TLayoutDocument& document, std::vector<TDrawRect*>& moved)
{
    // A title before the name in its line ends where its text does, and the name follows it there, their
    // frames' margins overlapping so that the two read as one line.
    if (!document.DetailedSet)
        return;
    TNameRect* name = document.Detailed().SenderName;
    TCorpRect* title = document.Detailed().SenderCorp[2];
    if (!placedOn(document, name) || !placedOn(document, title))
        return;
    const bool acrossX = !name->Horizontal();
    const TRect t = title->GetDesignRect(), n = name->GetDesignRect();
    const TSpan titleAlong = alongOf(t, acrossX), nameAlong = alongOf(n, acrossX);
    const double em = EmRangeMm(*title).first;
    if (em <= 0 || !sameRow(acrossOf(t, acrossX), acrossOf(n, acrossX)) ||
        titleAlong.from >= nameAlong.from || titleAlong.to > nameAlong.from + FrameMargin)
        return;
    // The shortest length at which the title still reads as large.
    const auto shortened = [&](qint32 length) {
        return rectOf(acrossX, acrossOf(t, acrossX), {titleAlong.from, titleAlong.from + length});
    };
    qint32 low = 2 * FrameMargin + 1, high = titleAlong.to - titleAlong.from;
    while (low < high) {
        const qint32 middle = (low + high) / 2;
        title->SetDesignRect(shortened(middle));
        if (SmallestEmMm(*title) >= em - 0.005)
            high = middle;
        else
            low = middle + 1;
    }
    title->SetDesignRect(t);
    const qint32 cut = titleAlong.from + high;
    if (cut - FrameMargin >= nameAlong.from)
        return;
    const std::pair<TDrawRect*, TRect> places[] = {
        {title, shortened(high)},
        {name, rectOf(acrossX, acrossOf(n, acrossX), {cut - FrameMargin, nameAlong.to})}};
    for (const auto& place : places) {
        TDrawRect* frame = place.first;
        if (std::none_of(m_designed.begin(), m_designed.end(),
                         [frame](const auto& designed) { return designed.first == frame; }))
            m_designed.push_back({frame, frame->GetDesignRect()});
        frame->SetDesignRect(place.second);
        AppendFrames(moved, {frame});
    }
}

bool TPrintArrangement::replaySenderBand(TLayoutDocument& document, const QByteArray& key,
                                         std::vector<TDrawRect*>& moved)
{
    const std::optional<TSenderBandPlaces> places = FindSenderBand(key);
    if (!places)
        return false;
    const std::vector<TDrawRect*>& set = document.CurrentSet();
    for (const auto& [index, rect] : places->Rects) {
        TDrawRect* frame = set[index];
        m_designed.push_back({frame, frame->GetDesignRect()});
        frame->SetDesignRect(rect);
        AppendFrames(moved, {frame});
    }
    if (places->Ratios) {
        TNameRect* name =
            document.DetailedSet ? document.Detailed().SenderName : document.Simple().SenderName;
        m_ratios.push_back({name, {name->CompanyRatio(), name->DepartmentRatio(), name->TitleRatio()}});
        name->SetCompanyRatio((*places->Ratios)[0]);
        name->SetDepartmentRatio((*places->Ratios)[1]);
        name->SetTitleRatio((*places->Ratios)[2]);
        AppendFrames(moved, {name});
    }
    return true;
}

void TPrintArrangement::keepSenderBand(TLayoutDocument& document, const QByteArray& key,
                                       const std::vector<TRect>& started)
{
    TSenderBandPlaces places;
    const std::vector<TDrawRect*>& set = document.CurrentSet();
    for (size_t i = 0; i < set.size() && i < started.size(); ++i)
        if (set[i]->GetDesignRect() != started[i])
            places.Rects.push_back({i, set[i]->GetDesignRect()});
    TNameRect* name = document.DetailedSet ? document.Detailed().SenderName : document.Simple().SenderName;
    if (std::any_of(m_ratios.begin(), m_ratios.end(), [&](const auto& kept) { return kept.first == name; }))
        places.Ratios =
            std::array<double, 3>{name->CompanyRatio(), name->DepartmentRatio(), name->TitleRatio()};
    KeepSenderBand(key, std::move(places));
}

void TPrintArrangement::orderCompanyLines(TLayoutDocument& document, std::vector<TDrawRect*>& moved)
{
    // The company lines of the manual set, each in its own frame, keep the order of their ratios: the
    // department no larger than the company, the title no larger than the line above it, while they read.
    if (!document.DetailedSet)
        return;
    double above = -1;
    for (TCorpRect* line : document.Detailed().SenderCorp) {
        if (!placedOn(document, line) || EmRangeMm(*line).second <= 0)
            continue;
        if (above > 0 && capAcross(*line, above, SenderFloorMm))
            AppendFrames(moved, {line});
        // Sizes across step by whole pixels of the frame's height; its length steps finer where the line
        // fills it.
        if (above > 0 && capAlong(*line, above, SenderFloorMm))
            AppendFrames(moved, {line});
        above = EmRangeMm(*line).second;
    }
}

void TPrintArrangement::titleBeforeName(TLayoutDocument& document, std::vector<TDrawRect*>& moved)
{
    const TDetailedSet& d = document.Detailed();
    TNameRect* name = d.SenderName;
    TCorpRect* title = d.SenderCorp[2];
    if (!placedOn(document, name) || name->Name().isEmpty())
        return;
    const bool acrossX = !name->Horizontal();
    const auto place = [&](TDrawRect* frame, const TRect& rect) {
        if (frame->GetDesignRect() == rect)
            return;
        m_designed.push_back({frame, frame->GetDesignRect()});
        frame->SetDesignRect(rect);
        AppendFrames(moved, {frame});
    };
    const TRect n = name->GetDesignRect();
    const TSpan nameAcross = acrossOf(n, acrossX), nameAlong = alongOf(n, acrossX);
    const bool titled = placedOn(document, title) && !title->Text().isEmpty();
    const TSpan titleAcross = acrossOf(title->GetDesignRect(), acrossX);
    const TSpan titleAlong = alongOf(title->GetDesignRect(), acrossX);
    // Already before it: directly before it in its line, or alone in the line before it (the column to the
    // right in vertical writing, the row above in horizontal) from where the name starts.
    const bool lineBefore = acrossX ? titleAcross.from >= nameAcross.to - 2 * FrameMargin &&
                                          titleAcross.from <= nameAcross.to + BandGap
                                    : titleAcross.to <= nameAcross.from + 2 * FrameMargin &&
                                          titleAcross.to >= nameAcross.from - BandGap;
    const bool before = !titled ||
                        (sameRow(titleAcross, nameAcross) && titleAlong.to <= nameAlong.from + FrameMargin &&
                         titleAlong.to >= nameAlong.from - 2 * FrameMargin) ||
                        (lineBefore && std::abs(titleAlong.from - nameAlong.from) <= 2 * FrameMargin);
    if (before || nameAlong.to - nameAlong.from <= 4 * FrameMargin + 2)
        return;
    // The company lines of the title's column take its room there, each by its text.
    std::vector<TCorpRect*> column;
    for (TCorpRect* corp : {d.SenderCorp[0], d.SenderCorp[1]})
        if (placedOn(document, corp) && !corp->Text().isEmpty() &&
            sameRow(acrossOf(corp->GetDesignRect(), acrossX), titleAcross))
            column.push_back(corp);
    std::sort(column.begin(), column.end(), [&](const TCorpRect* a, const TCorpRect* b) {
        return alongOf(a->GetDesignRect(), acrossX).from < alongOf(b->GetDesignRect(), acrossX).from;
    });
    TSpan along = titleAlong;
    std::vector<double> needs;
    for (const TCorpRect* corp : column) {
        const TSpan a = alongOf(corp->GetDesignRect(), acrossX);
        along = {std::min(along.from, a.from), std::max(along.to, a.to)};
        needs.push_back(double(SplitCharacters(corp->Text()).size()));
    }
    const std::vector<TSpan> spans = sharedAlong(along, needs);
    for (size_t i = 0; i < column.size(); ++i)
        place(column[i], rectOf(acrossX, acrossOf(column[i]->GetDesignRect(), acrossX), spans[i]));
    // The title takes what its line needs at the column's width, as long as the name keeps as much; else the
    // two share the column by their characters, the name's counting a quarter more so that it leads.
    const double em = std::max(1, nameAcross.to - nameAcross.from - 2 * FrameMargin);
    const double titleChars = double(SplitCharacters(title->Text()).size());
    const double nameChars = double(SplitCharacters(name->Name()).size());
    const qint32 length = nameAlong.to - nameAlong.from;
    const double titleNeed = 2 * FrameMargin + titleChars * em, nameNeed = 2 * FrameMargin + nameChars * em;
    const qint32 titleLength =
        titleNeed + nameNeed <= length
            ? qint32(std::ceil(titleNeed))
            : qint32(std::lround(length * titleChars / (titleChars + 1.25 * nameChars)));
    const qint32 cut =
        nameAlong.from + std::clamp(titleLength, 2 * FrameMargin + 1, length - 2 * FrameMargin - 1);
    place(title, rectOf(acrossX, nameAcross, {nameAlong.from, cut}));
    place(name, rectOf(acrossX, nameAcross, {cut, nameAlong.to}));
}

bool TPrintArrangement::capAlong(TMetaRect& frame, double target, double floor)
{
    if (EmRangeMm(frame).second <= target * 1.001)
        return false;
    const TRect r = frame.GetDesignRect();
    const bool acrossX = !frame.Horizontal();
    const TSpan span = alongOf(r, acrossX);
    const auto shortened = [&](qint32 kept) {
        return acrossX ? TRect{r.left, span.from, r.right, span.from + kept}
                       : TRect{span.from, r.top, span.from + kept, r.bottom};
    };
    // The longest length, its start kept, at which the text reads no larger than the target.
    const qint32 low = LargestExtentWithin(frame, span.to - span.from, target, shortened);
    frame.SetDesignRect(shortened(low));
    const double least = SmallestEmMm(frame);
    frame.SetDesignRect(r);
    if (low >= span.to - span.from || least < floor - 0.005)
        return false;
    if (std::none_of(m_designed.begin(), m_designed.end(),
                     [&](const auto& designed) { return designed.first == &frame; }))
        m_designed.push_back({&frame, r});
    frame.SetDesignRect(shortened(low));
    return true;
}

bool TPrintArrangement::shareSenderBand(TLayoutDocument& document, std::vector<TDrawRect*>& moved,
                                        TZoneKeeping keeping)
{
    TNameRect* name;
    // The sender's names: its name frame and, in the detailed set, its company lines; then its lines.
    std::vector<std::pair<TDrawRect*, double>> names, members;
    if (document.DetailedSet) {
        titleBeforeName(document, moved);
        const TDetailedSet& d = document.Detailed();
        name = d.SenderName;
        for (TAddressRect* line : d.SenderAddress)
            members.push_back({line, addressUnits(*line, true)});
        for (TCorpRect* corp : d.SenderCorp)
            names.push_back({corp, wantedLines(*corp, corp->Text(), SenderFloorMm)});
        for (TAdditionRect* contact : d.Contacts)
            members.push_back({contact, contact->Text().isEmpty() ? 0.0 : 1.0});
    } else {
        const TSimpleSet& s = document.Simple();
        name = s.SenderName;
        members.push_back({s.SenderAddress, addressUnits(*s.SenderAddress, false)});
        for (TAdditionRect* contact : s.Contacts)
            members.push_back({contact, contactUnits(*contact)});
    }
    const auto placed = [&](const TDrawRect* frame) { return placedOn(document, frame); };
    if (!placed(name) || (name->Name().isEmpty() && name->NameKind() != NameKindCompany))
        return false;
    const bool acrossX = !name->Horizontal();
    std::vector<std::pair<TDrawRect*, double>> band{{name, nameFrameUnits(*name)}};
    TSpan nameAlong = alongOf(name->GetDesignRect(), acrossX);
    for (const auto& member : names)
        if (placed(member.first) && SmallestEmMm(*static_cast<TMetaRect*>(member.first)) >= 0) {
            band.push_back(member);
            const TSpan a = alongOf(member.first->GetDesignRect(), acrossX);
            nameAlong = {std::min(nameAlong.from, a.from), std::max(nameAlong.to, a.to)};
        }
    const size_t nameCount = band.size();
    // Frames beside the names along belong to their band; those elsewhere on the face keep their places.
    const auto beside = [&](const TDrawRect* frame) {
        return placed(frame) && overlap(alongOf(frame->GetDesignRect(), acrossX), nameAlong) > 0;
    };
    for (const auto& member : members)
        if (beside(member.first))
            band.push_back(member);
    // The band stands beside the barcode's quiet zone: its frames that reach into the zone, and with
    // besideZone all its frames (those with nothing to print too) where the zone stands beside it, keep to
    // the room beside it; what it shares and grows into is then the room the zone leaves it. Answers
    // whether besideZone moved a frame that reached not into the zone.
    bool besideMoved = false, besideBarcode = false, withBarcode = false;
    if (const TBarcodeRect* barcode =
            document.DetailedSet ? document.Detailed().Barcode : document.Simple().Barcode;
        barcode && placed(barcode)) {
        withBarcode = true;
        const TRect clear = barcode->ClearRect();
        TRect whole = band.front().first->GetDesignRect();
        for (const auto& member : band)
            whole = united(whole, member.first->GetDesignRect());
        const TSpan zone = acrossOf(clear, acrossX), zoneAlong = alongOf(clear, acrossX),
                    bandAlong = alongOf(whole, acrossX);
        const bool spanned = overlap(zoneAlong, bandAlong) > 0;
        besideBarcode = spanned;
        const bool besideZone = keeping != TZoneKeeping::Reaching && keeping != TZoneKeeping::Folded;
        // Drawn in, the band's frames keep their places relative to one another in the room beside the zone,
        // on the side where most of the band stands.
        const TSpan wholeAcross = acrossOf(whole, acrossX);
        std::optional<TSpan> drawnIn;
        if (keeping == TZoneKeeping::DrawnIn && spanned && overlap(zone, wholeAcross) > 0) {
            const TSpan room = zone.from + zone.to < wholeAcross.from + wholeAcross.to
                                   ? TSpan{std::max(wholeAcross.from, zone.to), wholeAcross.to}
                                   : TSpan{wholeAcross.from, std::min(wholeAcross.to, zone.from)};
            if (room.to - room.from > (wholeAcross.to - wholeAcross.from) / 2)
                drawnIn = room;
        }
        // Past the zone, the band's frames keep their places relative to one another in the band's length
        // beyond it, and the band may then grow across into the room the zone took.
        std::optional<TSpan> past;
        if (keeping == TZoneKeeping::Past && spanned && overlap(zone, wholeAcross) > 0) {
            const TSpan length =
                zoneAlong.from + zoneAlong.to < bandAlong.from + bandAlong.to
                    ? TSpan{std::max(bandAlong.from, zoneAlong.to + BandGap), bandAlong.to}
                    : TSpan{bandAlong.from, std::min(bandAlong.to, zoneAlong.from - BandGap)};
            if (length.to - length.from > (bandAlong.to - bandAlong.from) / 2)
                past = length;
        }
        for (const auto& member : band) {
            // Folded, the band is set anew from its place as designed.
            if (keeping == TZoneKeeping::Folded)
                break;
            const TRect r = member.first->GetDesignRect();
            const bool reaches = intersects(r, clear);
            if (past) {
                const auto drawn = [&](qint32 at) { return drawnInto(at, bandAlong, *past); };
                const TSpan a = alongOf(r, acrossX);
                if (drawn(a.from) == a.from && drawn(a.to) == a.to)
                    continue;
                besideMoved = besideMoved || !reaches;
                m_designed.push_back({member.first, r});
                member.first->SetDesignRect(
                    rectOf(acrossX, acrossOf(r, acrossX), {drawn(a.from), drawn(a.to)}));
                AppendFrames(moved, {member.first});
                continue;
            }
            if (!reaches && !(besideZone && spanned))
                continue;
            TSpan a = acrossOf(r, acrossX);
            if (drawnIn) {
                a = {drawnInto(a.from, wholeAcross, *drawnIn), drawnInto(a.to, wholeAcross, *drawnIn)};
                if (a.from == acrossOf(r, acrossX).from && a.to == acrossOf(r, acrossX).to)
                    continue;
            } else if (a.from < zone.to && a.to > zone.to)
                a.from = zone.to;
            else if (a.to > zone.from && a.from < zone.from)
                a.to = zone.from;
            else
                continue;
            besideMoved = besideMoved || !reaches;
            m_designed.push_back({member.first, r});
            member.first->SetDesignRect(withAcross(r, acrossX, a));
            AppendFrames(moved, {member.first});
        }
    }
    if (keeping == TZoneKeeping::Folded && !(withBarcode && acrossX && document.DetailedSet))
        return false;
    const auto emOfBand = [&](size_t i) { return EmRangeMm(*static_cast<TMetaRect*>(band[i].first)); };
    // A frame with lines to print that draws none reads smaller than any that draws: no share may drop it.
    const auto leastOfBand = [&](size_t i) {
        const double em = emOfBand(i).first;
        return em < 0 && band[i].second > 0 ? DroppedMm : em;
    };
    const auto bandLeast = [&] {
        double least = -1;
        for (size_t i = 0; i < band.size(); ++i)
            if (const double em = leastOfBand(i); em >= 0)
                least = least < 0 ? em : std::min(least, em);
        return least;
    };
    // The least em of the names and the largest of the lines, -1 and 0 while none draws.
    const auto namesLeast = [&] {
        double least = -1;
        for (size_t i = 0; i < nameCount; ++i)
            if (const double em = leastOfBand(i); em >= 0)
                least = least < 0 ? em : std::min(least, em);
        return least;
    };
    const auto linesMost = [&] {
        double most = 0;
        for (size_t i = nameCount; i < band.size(); ++i)
            most = std::max(most, emOfBand(i).second);
        return most;
    };
    // A person's name with joint names needs more lines than its frame was drawn for; any other band is
    // shared only when a line of it would print below the floor or the names read smaller than the lines.
    const double designedBand = bandLeast();
    const double designedNames = namesLeast();
    const bool ordered = designedNames < 0 || designedNames >= linesMost() - 0.005;
    const double wantedLead = senderNameLead(*name);
    if (name->GetJointCount() == 0 && (designedBand < 0 || designedBand >= SenderFloorMm - 0.005) &&
        ordered && wantedLead <= 1)
        return besideMoved;
    // How much larger than the lines the names read: the slider's lead once the band has room for it.
    double lead = 1;
    // A company's lines in the name frame read at least at the share of the name the lines need beside it,
    // each keeping its place in the order of the ratios.
    if (name->NameKind() == NameKindCompany && !document.DetailedSet) {
        const std::array<double, 3> ratios{name->CompanyRatio(), name->DepartmentRatio(), name->TitleRatio()};
        m_ratios.push_back({name, ratios});
        name->SetCompanyRatio(std::max(ratios[0], LeastCompanyRatio));
        name->SetDepartmentRatio(std::max(ratios[1], LeastCompanyRatio));
        name->SetTitleRatio(std::max(ratios[2], LeastCompanyRatio));
        band.front().second = nameFrameUnits(*name);
    }
    // The lines get one text height; names that read smaller at that height than the address or the
    // contacts take a larger share until they read at least as large as they do.
    // The names read no larger than the largest of the lines beside them as designed.
    std::vector<double> designed(nameCount, 0.0), designedLeast(nameCount, 0.0), weights;
    double designedLines = 0;
    for (size_t i = nameCount; i < band.size(); ++i) {
        const auto [least, most] = emOfBand(i);
        designed.push_back(most);
        designedLeast.push_back(least < 0 ? 0 : least);
        designedLines = std::max(designedLines, most);
    }
    for (size_t i = 0; i < nameCount; ++i)
        weights.push_back(band[i].second);
    const size_t before = m_designed.size();
    // The least em each line keeps while the names' share grows.
    std::vector<double> kept(band.size(), 0.0);
    for (size_t i = nameCount; i < band.size(); ++i)
        kept[i] = std::min(SenderFloorMm, designedLeast[i]);
    // The manual set's lines, a frame each, read at one size: in vertical writing a line that reads smaller
    // than the others at its share (an address whose numbers stand across its column needs more room than its
    // lines count) takes a larger one, as long as the least line gains by it.
    const auto balanceLines = [&](size_t base) {
        std::vector<double> units, bestUnits;
        for (size_t i = nameCount; i < band.size(); ++i)
            units.push_back(band[i].second);
        bestUnits = units;
        // The least line and how far the largest reads above it; sizes step by pixels, so the lines meet
        // about their middle.
        double bestLeast = -1, bestSpread = 0;
        for (int round = 0; round <= MaxNameRounds && share(document, band, moved); ++round) {
            std::vector<double> leasts;
            double least = -1, most = 0;
            for (size_t i = nameCount; i < band.size(); ++i) {
                leasts.push_back(leastOfBand(i));
                if (leasts.back() >= 0) {
                    least = least < 0 ? leasts.back() : std::min(least, leasts.back());
                    most = std::max(most, leasts.back());
                }
            }
            undo(base);
            if (least < 0 || least < bestLeast - 0.005 ||
                (least < bestLeast + 0.005 && most - least > bestSpread - 0.005))
                break;
            bestLeast = least;
            bestSpread = most - least;
            bestUnits = units;
            if (least >= most * 0.98)
                break;
            for (size_t i = 0; i < units.size(); ++i)
                if (leasts[i] > 0)
                    units[i] *= (least + most) / 2 / leasts[i];
            for (size_t i = nameCount; i < band.size(); ++i)
                band[i].second = units[i - nameCount];
        }
        for (size_t i = nameCount; i < band.size(); ++i)
            band[i].second = bestUnits[i - nameCount];
    };
    // Shares the band as its frames stand now, after the first base designed rects.
    const auto shareRounds = [&](size_t base) {
        // The names' share grows only while every line keeps the sender's readable size (or the size it had);
        // a line already below it keeps what the whole band read before the step, so that names reading
        // smallest may still take room from lines reading larger.
        double before = -1;
        const auto starved = [&] {
            for (size_t i = nameCount; i < band.size(); ++i) {
                const double least = leastOfBand(i);
                if (least >= 0 && least < kept[i] - 0.005 && least < before - 0.005)
                    return true;
            }
            return false;
        };
        for (size_t i = 0; i < nameCount; ++i)
            band[i].second = weights[i];
        if (document.DetailedSet && acrossX)
            balanceLines(base);
        std::vector<double> last = weights;
        for (int round = 0; share(document, band, moved); ++round) {
            if (round > 0 && starved()) {
                // A step too far may have a part of it that starves none.
                std::vector<double> tried(nameCount);
                for (size_t i = 0; i < nameCount; ++i)
                    tried[i] = band[i].second;
                bool fed = false;
                for (int half = 0; half < 2 && !fed; ++half) {
                    undo(base);
                    for (size_t i = 0; i < nameCount; ++i)
                        band[i].second = tried[i] = std::sqrt(tried[i] * last[i]);
                    fed = share(document, band, moved) && !starved() && bandLeast() > before + 0.005;
                }
                if (fed)
                    break;
                undo(base);
                for (size_t i = 0; i < nameCount; ++i)
                    band[i].second = last[i];
                share(document, band, moved);
                break;
            }
            for (size_t i = 0; i < nameCount; ++i)
                last[i] = band[i].second;
            before = bandLeast();
            const double least = namesLeast(), lines = linesMost() * lead;
            if (least <= 0 || least >= lines || round == MaxNameRounds)
                break;
            std::vector<double> leasts;
            for (size_t i = 0; i < nameCount; ++i)
                leasts.push_back(leastOfBand(i));
            undo(base);
            for (size_t i = 0; i < nameCount; ++i)
                if (leasts[i] > 0 && leasts[i] < lines)
                    band[i].second *= lines / leasts[i] * 1.02;
        }
    };
    // Shares the band as its frames stand after the first base designed rects; still below the floor, the
    // band takes free room of the face beside it, as much as its lines need. Answers the least em it reads.
    const auto growAcross = [&](size_t base) {
        shareRounds(base);
        const double shared = bandLeast();
        if (shared < 0 || shared >= SenderFloorMm - 0.005)
            return shared;
        double best = shared;
        int bestScale = 0;
        for (int scale = 1; scale <= 16; scale *= 2) {
            undo(base);
            const TGrowth growth = growBand(document, band, acrossX, SenderFloorMm / shared, scale);
            if (growth == TGrowth::None)
                break;
            shareRounds(m_designed.size());
            if (const double now = bandLeast(); now > best + 0.001) {
                best = now;
                bestScale = scale;
            }
            if (best >= SenderFloorMm - 0.005 || growth == TGrowth::AllRoom)
                break;
        }
        undo(base);
        if (bestScale > 0) {
            growBand(document, band, acrossX, SenderFloorMm / shared, bestScale);
            shareRounds(m_designed.size());
        } else {
            shareRounds(base);
        }
        return bandLeast();
    };
    // The same; a vertical band still below the floor then also takes the free room along its lines, above it
    // on the face, as much as they need.
    const auto growFrom = [&](size_t base) {
        const double grown = growAcross(base);
        if (!acrossX || grown < 0 || grown >= SenderFloorMm - 0.005)
            return grown;
        // Longer, the company lines may want fewer lines: beside the barcode, where the band has no room
        // across, they share their column by their texts and are counted again at their new length where
        // that reads larger.
        const std::vector<double> unlengthened = weights;
        const auto lengthen = [&](int scale, bool recount) {
            const TGrowth growth = growBandAlong(document, band, SenderFloorMm / grown, scale);
            if (growth == TGrowth::None || !recount)
                return growth;
            shareCompanyColumn(band, nameCount);
            for (size_t i = 0; i < nameCount; ++i)
                if (auto* corp = dynamic_cast<TCorpRect*>(band[i].first); corp && weights[i] > 0)
                    weights[i] = wantedLines(*corp, corp->Text(), SenderFloorMm);
            return growth;
        };
        double best = grown;
        int bestScale = 0;
        bool bestRecount = false;
        for (int scale = 1; scale <= 8; scale *= 2) {
            TGrowth growth = TGrowth::None;
            for (const bool recount : {false, true}) {
                if (recount && !besideBarcode)
                    break;
                undo(base);
                weights = unlengthened;
                growth = lengthen(scale, recount);
                if (growth == TGrowth::None)
                    break;
                if (const double now = growAcross(m_designed.size()); now > best + 0.005) {
                    best = now;
                    bestScale = scale;
                    bestRecount = recount;
                }
            }
            if (growth == TGrowth::None || best >= SenderFloorMm - 0.005 || growth == TGrowth::AllRoom)
                break;
        }
        undo(base);
        weights = unlengthened;
        if (bestScale == 0)
            return growAcross(base);
        lengthen(bestScale, bestRecount);
        return growAcross(m_designed.size());
    };
    // Where the room beside the band is taken by other frames, the band stacks its lines one under another in
    // a part of its length those frames leave free, and takes the room there.
    if (keeping == TZoneKeeping::Folded) {
        if (!foldBand(document, band, std::max(designedLines, SenderFloorMm), moved))
            return false;
    } else if (const double grown = growFrom(before); grown >= 0 && grown < SenderFloorMm - 0.005) {
        const std::vector<std::pair<TDrawRect*, double>> unstacked = band;
        const std::vector<double> unstackedWeights = weights;
        const auto stack = [&](TSpan cut) {
            undo(before);
            band = unstacked;
            stackBand(document, band, acrossX, cut.from, cut.to);
            for (size_t i = 0; i < nameCount; ++i)
                weights[i] = band[i].second;
        };
        double best = grown;
        std::optional<TSpan> bestCut;
        for (const TSpan& cut : bandCuts(document, band, acrossX)) {
            stack(cut);
            // A stacked band has its part of the length already: it grows across only.
            const double now = growAcross(m_designed.size());
            if (now > best + 0.005 && bandStandsAlone(document, band)) {
                best = now;
                bestCut = cut;
            }
        }
        undo(before);
        band = unstacked;
        weights = unstackedWeights;
        if (bestCut) {
            stack(*bestCut);
            growAcross(m_designed.size());
        } else {
            growFrom(before);
        }
    }
    // Names set to read larger than the lines take free room of the face beside the band; the lines keep
    // what they read, and no text of the face falls below its floor for it.
    if (const double shared = namesLeast();
        wantedLead > 1 && shared > 0 && bandLeast() >= SenderFloorMm - 0.005) {
        const size_t base = m_designed.size();
        const std::vector<TMetaRect*> below = FramesBelowFloor(document);
        for (size_t i = nameCount; i < band.size(); ++i)
            kept[i] = std::max(kept[i], emOfBand(i).first);
        lead = wantedLead;
        if (growBand(document, band, acrossX, lead, 1) != TGrowth::None) {
            shareRounds(m_designed.size());
            bool shrank = namesLeast() < shared + 0.005;
            for (size_t i = nameCount; i < band.size(); ++i)
                shrank = shrank || (kept[i] > 0 && emOfBand(i).first < kept[i] - 0.005);
            if (shrank || FramesBelowFloor(document) != below) {
                undo(base);
                lead = 1;
            }
        } else {
            lead = 1;
        }
    }
    // Not kept where the band then reads below the floor and smaller than designed.
    if (const double now = bandLeast();
        designedBand >= 0 && now < SenderFloorMm - 0.005 && now < designedBand - 0.005) {
        undo(before);
        restoreRatios(name);
        return besideMoved;
    }
    // No line reads larger than it was designed to (the manual set's lines, which read at one size, than
    // the largest of them), nor larger than the names (while they read at all); the names no larger than the
    // largest line as designed. The room they do not need stays free on both sides of them.
    if (m_designed.size() == before)
        return besideMoved;
    const double least = std::max(namesLeast(), SenderFloorMm);
    for (const auto& member : members) {
        TDrawRect* frame = member.first;
        auto* line = static_cast<TMetaRect*>(frame);
        const auto inBand =
            std::find_if(band.begin(), band.end(), [&](const auto& b) { return b.first == frame; });
        const double target =
            inBand == band.end()
                ? least
                : std::min(
                      std::max(document.DetailedSet ? designedLines : designed[size_t(inBand - band.begin())],
                               SenderFloorMm),
                      least);
        if (!placed(frame))
            continue;
        // Kept at the floor only while it stays within a pixel of the names; else the names lead and the
        // notice tells.
        const TRect shared = frame->GetDesignRect();
        if (capAcross(*line, target, SenderFloorMm) && EmRangeMm(*line).second > least / 0.97) {
            frame->SetDesignRect(shared);
            capAcross(*line, target);
        }
        if (frame->GetDesignRect() != shared)
            AppendFrames(moved, {line});
    }
    // Lines raised to the floor raise the names' bound with them. Sizes step by pixels: where the names
    // cannot read just as large as the largest line, they keep the step above it.
    double linesNow = std::max(designedLines, SenderFloorMm);
    for (size_t i = nameCount; i < band.size(); ++i)
        linesNow = std::max(linesNow, emOfBand(i).second);
    double largestLine = SenderFloorMm;
    for (const auto& member : members)
        if (placed(member.first))
            largestLine = std::max(largestLine, EmRangeMm(*static_cast<TMetaRect*>(member.first)).second);
    for (size_t i = 0; i < nameCount; ++i)
        if (capAcross(*static_cast<TMetaRect*>(band[i].first), linesNow * lead, largestLine))
            AppendFrames(moved, {band[i].first});
    // The company lines keep the order of their sizes: a department no larger than the company, a title no
    // larger than the department, as far as they stay as large as the lines.
    if (document.DetailedSet) {
        const auto& corp = document.Detailed().SenderCorp;
        for (size_t i = 1; i < corp.size(); ++i) {
            const double above = EmRangeMm(*corp[i - 1]).second;
            if (placed(corp[i]) && above > 0 &&
                capAcross(*corp[i], std::max(above, largestLine), largestLine))
                AppendFrames(moved, {corp[i]});
        }
    }
    return besideMoved;
}

namespace {

// A print has one sender or a few; a book that names many gets its bands searched again past this many.
constexpr size_t KeptBands = 64;

void writeRect(QDataStream& out, const TRect& r)
{
    out << r.left << r.top << r.right << r.bottom;
}

// A sender frame whole: its place, its design as the layout stores it, and the merged content it draws.
void writeSenderFrame(QDataStream& out, TLayoutDocument& document, TMetaRect& frame)
{
    out << frame.GetKind() << frame.Visible() << document.StackingIndex(&frame);
    writeRect(out, frame.GetDesignRect());
    QByteArray design;
    TFrameWriter writer(design);
    frame.SaveToStream(writer);
    out << design << frame.BaseHeight() << frame.ScaledHeight() << frame.ClipSide() << frame.ClipPos();
    if (const auto* postal = dynamic_cast<const TPosRect*>(&frame)) {
        out << postal->Text() << postal->Sender() << postal->InBlock();
    } else if (const auto* address = dynamic_cast<const TAddressRect*>(&frame)) {
        for (int i = 0; i < 3; ++i)
            out << address->GetLine(i);
        out << address->VerticalDigits() << address->Sender() << address->Level() << address->InBlock();
    } else if (const auto* corp = dynamic_cast<const TCorpRect*>(&frame)) {
        out << corp->Text() << corp->Honorific() << corp->CorpBreak() << corp->Sender() << corp->Level()
            << corp->InBlock();
    } else if (const auto* contact = dynamic_cast<const TAdditionRect*>(&frame)) {
        out << contact->Text() << contact->Heading() << contact->FollowingHeading()
            << contact->FollowingText() << contact->ItemKind() << contact->Level();
    } else if (const auto* name = dynamic_cast<const TNameRect*>(&frame)) {
        out << name->NameKind() << name->Name() << name->Honorific() << name->Note() << name->GetJointCount();
        for (int i = 0; i < name->GetJointCount(); ++i)
            out << name->GetJointName(i) << name->GetJointHonorific(i) << name->GetJointNote(i);
        out << name->NameAlign() << name->IgnoreName() << name->Company();
        for (int i = 0; i < 3; ++i)
            out << name->GetCorpLine(i);
        out << name->CompanyRatio() << name->DepartmentRatio() << name->TitleRatio() << name->WidenSpacing()
            << name->CorpBreak() << name->HonorificPrinted() << name->Sender() << name->Level()
            << name->InBlock();
    }
}

struct TKeptBands
{
    std::mutex Lock;
    QHash<QByteArray, TSenderBandPlaces> Places;
    std::deque<QByteArray> Order; // oldest first
};

TKeptBands& keptBands()
{
    static TKeptBands kept;
    return kept;
}

} // namespace

std::vector<TMetaRect*> SenderBandFrames(TLayoutDocument& document)
{
    if (!document.DetailedSet) {
        const TSimpleSet& s = document.Simple();
        return {s.SenderPostal, s.SenderName, s.SenderAddress, s.Contacts[0], s.Contacts[1]};
    }
    const TDetailedSet& d = document.Detailed();
    std::vector<TMetaRect*> frames{d.SenderPostal, d.SenderName};
    frames.insert(frames.end(), d.SenderCorp.begin(), d.SenderCorp.end());
    frames.insert(frames.end(), d.SenderAddress.begin(), d.SenderAddress.end());
    frames.insert(frames.end(), d.Contacts.begin(), d.Contacts.end());
    return frames;
}

QByteArray SenderBandKey(TLayoutDocument& document)
{
    QByteArray key;
    QDataStream out(&key, QIODevice::WriteOnly);
    out << document.DetailedSet << document.LabelMode << document.DesignSize << CurrentPrinterDpi();
    const std::vector<TMetaRect*> sender = SenderBandFrames(document);
    for (TMetaRect* frame : sender)
        writeSenderFrame(out, document, *frame);
    for (TDrawRect* other : document.Stacking) {
        if (std::find(sender.begin(), sender.end(), other) != sender.end())
            continue;
        out << other->GetKind() << other->Visible();
        writeRect(out, other->GetDesignRect());
        if (!other->Visible() || other->GetDesignRect().IsEmpty())
            continue;
        if (auto* text = dynamic_cast<TMetaRect*>(other))
            out << (SmallestEmMm(*text) < 0);
        else if (const auto* barcode = dynamic_cast<const TBarcodeRect*>(other))
            writeRect(out, barcode->ClearRect());
    }
    // Shown or not, the barcode's designed place bounds the band under the stamp.
    const TBarcodeRect* barcode =
        document.DetailedSet ? document.Detailed().Barcode : document.Simple().Barcode;
    out << (barcode != nullptr);
    if (barcode) {
        out << barcode->Visible() << barcode->SizeIndex();
        writeRect(out, barcode->GetDesignRect());
    }
    return key;
}

std::optional<TSenderBandPlaces> FindSenderBand(const QByteArray& key)
{
    TKeptBands& kept = keptBands();
    const std::lock_guard lock(kept.Lock);
    const auto it = kept.Places.constFind(key);
    if (it == kept.Places.constEnd())
        return std::nullopt;
    return *it;
}

void KeepSenderBand(const QByteArray& key, TSenderBandPlaces places)
{
    TKeptBands& kept = keptBands();
    const std::lock_guard lock(kept.Lock);
    if (kept.Places.contains(key))
        return;
    kept.Places.insert(key, std::move(places));
    kept.Order.push_back(key);
    while (kept.Order.size() > KeptBands) {
        kept.Places.remove(kept.Order.front());
        kept.Order.pop_front();
    }
}

void ForgetSenderBands()
{
    TKeptBands& kept = keptBands();
    const std::lock_guard lock(kept.Lock);
    kept.Places.clear();
    kept.Order.clear();
}
