// The shapes a sender's band takes beyond its share: lengthened, stacked a row each, folded into columns.
#include "designers/PrintArrangement.h"

#include "designers/LayoutDocument.h"
#include "designers/PrintArrangementShared.h"
#include "layoutobjects/BarcodeRect.h"
#include "layoutobjects/CorpRect.h"
#include "layoutobjects/NameRect.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <optional>

using namespace PrintRooms;

namespace PrintRooms {

// The frames of a band that hold text, and the least rect holding them.
TRect contentOf(const std::vector<std::pair<TDrawRect*, double>>& band)
{
    std::optional<TRect> whole;
    for (const auto& [frame, units] : band)
        if (units > 0)
            whole = whole ? united(*whole, frame->GetDesignRect()) : frame->GetDesignRect();
    return whole.value_or(band.front().first->GetDesignRect());
}

// The frames that draw beside a band on the face, with the barcode's quiet zone in place of its frame; those
// in stood read at the rects given there instead of where they stand.
std::vector<TRect> othersBeside(TLayoutDocument& document,
                                const std::vector<std::pair<TDrawRect*, double>>& band,
                                const std::vector<std::pair<TDrawRect*, TRect>>& stood)
{
    std::vector<TRect> others;
    others.reserve(document.Stacking.size());
    for (TDrawRect* other : document.Stacking) {
        if (!placedOn(document, other) ||
            std::any_of(band.begin(), band.end(), [&](const auto& member) { return member.first == other; }))
            continue;
        if (auto* text = other->AsText(); text && SmallestEmMm(*text) < 0)
            continue;
        const auto was =
            std::find_if(stood.begin(), stood.end(), [&](const auto& entry) { return entry.first == other; });
        const auto* barcode = other->AsBarcode();
        others.push_back(was != stood.end() ? was->second
                         : barcode          ? barcode->ClearRect()
                                            : other->GetDesignRect());
    }
    return others;
}

std::optional<TSpan> freeAcross(const std::vector<TRect>& others, bool acrossX, TSpan across, TSpan along,
                                TSpan bounds)
{
    for (const TRect& other : others) {
        if (overlap(alongOf(other, acrossX), along) <= 0)
            continue;
        const TSpan o = acrossOf(other, acrossX);
        if (o.to <= across.from)
            bounds.from = std::max(bounds.from, o.to + BandGap);
        else if (o.from >= across.to)
            bounds.to = std::min(bounds.to, o.from - BandGap);
        else
            return std::nullopt;
    }
    return bounds;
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
    const qint32 margin = std::min(top, FaceMargin);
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

// The room across each frame of a band takes, stacked in rows over a width: shared by what each wants,
// and no row with text narrower than one line at the sender's floor where the width holds that for all.
std::vector<double> rowExtents(const std::vector<std::pair<TDrawRect*, double>>& band, qint32 width)
{
    const double least = 2 * FrameMargin + std::ceil(SenderFloorMm * 96 / 25.4);
    std::vector<double> extents(band.size(), 0.0);
    std::vector<bool> held(band.size(), false);
    size_t rows = 0;
    for (const auto& member : band)
        rows += member.second > 0 ? 1 : 0;
    const bool fits = rows * least <= width;
    // Rows shared below the least take it; the others share what is left, until none falls below.
    for (bool again = true; again;) {
        again = false;
        double total = 0, left = width;
        for (size_t i = 0; i < band.size(); ++i) {
            if (held[i])
                left -= least;
            else if (band[i].second > 0)
                total += band[i].second;
        }
        for (size_t i = 0; i < band.size(); ++i) {
            if (band[i].second <= 0)
                continue;
            extents[i] = held[i] ? least : total > 0 ? band[i].second / total * left : 0;
            if (fits && !held[i] && extents[i] < least) {
                held[i] = true;
                again = true;
            }
        }
    }
    return extents;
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

} // namespace PrintRooms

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
    // The room along is the room across of the band read the other way.
    const std::optional<TSpan> free = freeAcross(
        othersBeside(document, band), !acrossX, along, across,
        {stampFoot(document, along.from), std::max(along.to, document.DesignSize.height() - FaceMargin)});
    if (!free)
        return TGrowth::None;
    const qint32 low = free->from, high = free->to;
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
                                  bool acrossX, qint32 alongFrom, qint32 alongTo, double linesMm)
{
    // Reading order: the address, the company lines, the name, the contacts; a row each, over the part of the
    // band's length given (right to left in vertical writing). The rows take the room across their lines
    // need at a little above the size they were designed at (at least the sender's floor), as far as the
    // face beside them is free: stacked at the floor's room, they would read smaller than the band did.
    const TSpan designed = acrossOf(contentOf(band), acrossX);
    double total = 0;
    int rows = 0;
    for (const auto& [frame, units] : band) {
        total += units;
        rows += units > 0 ? 1 : 0;
    }
    qint32 low = std::min(designed.from, FaceMargin);
    qint32 high = std::max(
        designed.to, (acrossX ? document.DesignSize.width() : document.DesignSize.height()) - FaceMargin);
    for (const TRect& other : othersBeside(document, band)) {
        if (overlap(alongOf(other, acrossX), {alongFrom, alongTo}) <= 0)
            continue;
        const TSpan o = acrossOf(other, acrossX);
        if (o.to <= designed.from)
            low = std::max(low, o.to + BandGap);
        else if (o.from >= designed.to)
            high = std::min(high, o.from - BandGap);
    }
    const qint32 needed = 2 * FrameMargin * rows + qint32(std::ceil(total * std::max(linesMm, SenderFloorMm) * 1.2 * 96 / 25.4));
    const qint32 grow = std::max(0, std::min(needed, high - low) - (designed.to - designed.from));
    qint32 before = std::min(std::max(0, designed.from - low), grow / 2);
    const qint32 after = std::min(std::max(0, high - designed.to), grow - before);
    before = std::min(std::max(0, designed.from - low), grow - after);
    const TSpan across{designed.from - before, designed.to + after};
    const auto rank = [](const TDrawRect* frame) {
        // The sender's frames tell their class by their kind, but for its names and company lines.
        if (frame->GetKind() == KindSenderAddress)
            return 0;
        if (frame->GetKind() == KindAddition)
            return 3;
        if (frame->As<TAddressRect>())
            return 0;
        if (frame->As<TCorpRect>())
            return 1;
        return frame->As<TNameRect>() ? 2 : 3;
    };
    std::vector<size_t> order(band.size());
    std::iota(order.begin(), order.end(), size_t(0));
    std::vector<int> ranks;
    ranks.reserve(band.size());
    for (const auto& member : band)
        ranks.push_back(rank(member.first));
    // Ties keep the band's order, as a stable sort keeps it, without its buffer.
    std::sort(order.begin(), order.end(),
              [&](size_t a, size_t b) { return ranks[a] != ranks[b] ? ranks[a] < ranks[b] : a < b; });
    const std::vector<double> extents = rowExtents(band, across.to - across.from);
    double at = 0;
    for (const size_t i : order) {
        TDrawRect* frame = band[i].first;
        const TRect r = frame->GetDesignRect();
        // An empty frame keeps no room: it stands at the band's far end.
        const double extent = extents[i];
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
        if (auto* corp = frame->As<TCorpRect>())
            units = wantedLines(*corp, corp->Text(), SenderFloorMm);
        else if (auto* contact = frame->As<TAdditionRect>())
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
        const qint32 shortest =
            item.em > 0 ? LeastHolding(2 * FrameMargin + 1, AmpleLength,
                                       [&](qint32 middle) { return probe(middle) >= item.em * 0.995; })
                        : 2 * FrameMargin + 1;
        item.along = shortest - 2 * FrameMargin;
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
            if (x < FaceMargin + FrameMargin)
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
        needs.push_back(2 * FrameMargin + em * double(CharacterCount(corp->Text())));
    const std::vector<TSpan> spans = sharedAlong(along, needs);
    for (size_t i = 0; i < column.size(); ++i) {
        const TRect r = column[i]->GetDesignRect();
        if (alongOf(r, acrossX).from == spans[i].from && alongOf(r, acrossX).to == spans[i].to)
            continue;
        m_designed.push_back({column[i], r});
        column[i]->SetDesignRect(rectOf(acrossX, across, spans[i]));
    }
}
