// The print-time places of frames: measures the passes share, bands shared line by line, the passes' order.
#include "designers/PrintArrangement.h"

#include "designers/CardArrangement.h"
#include "designers/LabelArrangement.h"
#include "designers/LabelDocument.h"
#include "designers/LayoutDocument.h"
#include "designers/PrintArrangementShared.h"
#include "layoutobjects/BarcodeRect.h"
#include "layoutobjects/CorpRect.h"
#include "layoutobjects/NameRect.h"

#include <QLineF>

#include <algorithm>
#include <cmath>
#include <numeric>

using namespace PrintRooms;

namespace PrintRooms {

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
    return std::clamp(int(std::ceil(CharacterCount(text) * em / along)), 1, 4);
}

// The lines a contact frame wants: none empty, two when its two items are too long for one line at the
// sender's floor and it sets them a line each given room across.
int SetLines(TMetaRect& frame, bool blankRuns)
{
    frame.UpdateImage(false);
    const bool acrossX = !frame.Horizontal();
    std::vector<std::pair<double, double>> across;
    across.reserve(frame.Metafile().Items().size());
    for (const TDisplayItem& item : frame.Metafile().Items())
        if (item.kind == TDisplayItem::Text && (blankRuns || !item.text.trimmed().isEmpty())) {
            const QPointF at = item.DevicePosition();
            const double px = item.font.pixelSize() > 0
                                  ? item.font.pixelSize()
                                  : item.font.pointSizeF() * frame.Metafile().DpiY() / 72;
            across.push_back({acrossX ? at.x() : at.y(), px});
        }
    std::sort(across.begin(), across.end());
    int lines = across.empty() ? 0 : 1;
    for (size_t i = 1; i < across.size(); ++i)
        lines += across[i].first - across[i - 1].first > across[i].second / 2 ? 1 : 0;
    return lines;
}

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
    const int lines = SetLines(contact, true);
    contact.SetDesignRect(r);
    return lines > 1 ? 2 : 1;
}

bool lyingEnvelope(const TLayoutDocument& document)
{
    return document.Paper.Kind == PaperEnvelope && document.Paper.Direction >= 2;
}

double contactLinesAtFloor(TAdditionRect& contact)
{
    if (contact.Text().isEmpty())
        return 0;
    const TRect r = contact.GetDesignRect();
    const bool acrossX = !contact.Horizontal();
    const TSpan span = acrossOf(r, acrossX);
    const qint32 line = qint32(std::ceil(SenderFloorMm * 1.25 * 96 / 25.4));
    int lines = 1;
    for (int k = 1; k <= 4; ++k) {
        contact.SetDesignRect(withAcross(r, acrossX, {span.from, span.from + 2 * FrameMargin + k * line}));
        if (SmallestEmMm(contact) >= SenderFloorMm - 0.005) {
            lines = k;
            break;
        }
    }
    contact.SetDesignRect(r);
    return lines;
}

// Whether a frame takes part in the print: shown, in the stacking list and with a place.
bool placedOn(TLayoutDocument& document, const TDrawRect* frame)
{
    return frame->Visible() && document.StackingIndex(frame) >= 0 && !frame->GetDesignRect().IsEmpty();
}

bool drawsOnFace(TLayoutDocument& document, TDrawRect* frame)
{
    auto* text = frame->AsText();
    return placedOn(document, frame) && (!text || SmallestEmMm(*text) >= 0);
}

// The recipient's address and company lines of the shown frame set.
std::vector<TMetaRect*> recipientLines(TLayoutDocument& document)
{
    if (!document.DetailedSet)
        return {document.Simple().Address};
    const TDetailedSet& d = document.Detailed();
    std::vector<TMetaRect*> lines;
    lines.reserve(d.Address.size() + d.Corp.size());
    lines.insert(lines.end(), d.Address.begin(), d.Address.end());
    lines.insert(lines.end(), d.Corp.begin(), d.Corp.end());
    return lines;
}

namespace {

// The sender's frames of the shown frame set in senderFrames' order, each with whether it is one of the
// names, with no list built for them.
template <typename Take> void forSenderFrames(TLayoutDocument& document, const Take& take)
{
    if (!document.DetailedSet) {
        const TSimpleSet& s = document.Simple();
        take(s.SenderName, true);
        take(s.SenderAddress, false);
        take(s.Contacts[0], false);
        take(s.Contacts[1], false);
        return;
    }
    const TDetailedSet& d = document.Detailed();
    take(d.SenderName, true);
    for (TCorpRect* corp : d.SenderCorp)
        take(corp, true);
    for (TAddressRect* line : d.SenderAddress)
        take(line, false);
    for (TAdditionRect* contact : d.Contacts)
        take(contact, false);
}

} // namespace

// The sender's names (its name frame and, in the detailed set, its company lines) and its lines (address and
// contacts) of the shown frame set.
std::pair<std::vector<TMetaRect*>, std::vector<TMetaRect*>> senderFrames(TLayoutDocument& document)
{
    std::pair<std::vector<TMetaRect*>, std::vector<TMetaRect*>> frames;
    forSenderFrames(document, [&](TMetaRect* frame, bool name) {
        (name ? frames.first : frames.second).push_back(frame);
    });
    return frames;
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
    // Asked after most steps: the frames are read where they stand, with no list built for them.
    double least = -1;
    forSenderFrames(document, [&](TMetaRect* frame, bool) {
        if (const double em = placedOn(document, frame) ? SmallestEmMm(*frame) : -1; em >= 0)
            least = least < 0 ? em : std::min(least, em);
    });
    return least;
}

std::vector<TDrawnFrame> drawnBeside(TLayoutDocument& document, const TDrawRect& except)
{
    std::vector<TDrawnFrame> drawn;
    drawn.reserve(document.Stacking.size());
    for (TDrawRect* other : document.Stacking) {
        if (other == &except || !other->Visible() || other->GetDesignRect().IsEmpty())
            continue;
        auto* text = other->AsText();
        if (text && SmallestEmMm(*text) < 0)
            continue;
        const auto* barcode = other->AsBarcode();
        drawn.push_back(
            {barcode ? barcode->ClearRect() : other->GetDesignRect(), text != nullptr, barcode != nullptr});
    }
    return drawn;
}

std::pair<TSpan, bool> growEvenly(TSpan span, qint32 roomBefore, qint32 roomAfter, qint32 wanted)
{
    const qint32 grow = std::min(wanted, roomBefore + roomAfter);
    qint32 before = std::min(roomBefore, grow / 2);
    const qint32 after = std::min(roomAfter, grow - before);
    before = std::min(roomBefore, grow - after);
    return {{span.from - before, span.to + after}, grow == roomBefore + roomAfter};
}

void setBreak(TMetaRect& addressee, bool broken)
{
    if (auto* corp = dynamic_cast<TCorpRect*>(&addressee))
        corp->SetCorpBreak(broken);
    else if (auto* name = dynamic_cast<TNameRect*>(&addressee))
        name->SetCorpBreak(broken);
}

void setWrap(TMetaRect& addressee, double mm)
{
    if (auto* corp = dynamic_cast<TCorpRect*>(&addressee))
        corp->SetWrapBelowMm(mm);
    else if (auto* name = dynamic_cast<TNameRect*>(&addressee))
        name->SetWrapBelowMm(mm);
}

TRatios ratiosOf(const TNameRect& name)
{
    return {name.CompanyRatio(), name.DepartmentRatio(), name.TitleRatio()};
}

void setRatios(TNameRect& name, const TRatios& ratios)
{
    name.SetCompanyRatio(ratios[0]);
    name.SetDepartmentRatio(ratios[1]);
    name.SetTitleRatio(ratios[2]);
}

double wrapOf(const TMetaRect& addressee)
{
    if (const auto* corp = dynamic_cast<const TCorpRect*>(&addressee))
        return corp->WrapBelowMm();
    if (const auto* name = dynamic_cast<const TNameRect*>(&addressee))
        return name->WrapBelowMm();
    return 0;
}

} // namespace PrintRooms

namespace {

template <typename Frames> void appendFrames(std::vector<TDrawRect*>& to, const Frames& frames)
{
    for (TDrawRect* frame : frames)
        if (std::find(to.begin(), to.end(), frame) == to.end())
            to.push_back(frame);
}

} // namespace

void AppendFrames(std::vector<TDrawRect*>& to, const std::vector<TDrawRect*>& frames)
{
    appendFrames(to, frames);
}

// A frame or two named in place, with no list built for them.
void AppendFrames(std::vector<TDrawRect*>& to, std::initializer_list<TDrawRect*> frames)
{
    appendFrames(to, frames);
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
    return EmOfItemMm(item, list);
}

std::pair<double, double> EmRangeMm(TMetaRect& frame)
{
    if (!frame.Visible())
        return {-1, -1};
    return frame.EmRangeMm();
}

// The largest extent up to full at which the frame's text reads no larger than target mm, the frame standing
// in rectOf(extent) while it is measured.
template <typename RectOf>
qint32 LargestExtentWithin(TMetaRect& frame, qint32 full, double target, const RectOf& rectOf)
{
    return LargestHolding(2 * FrameMargin + 1, full, [&](qint32 middle) {
        frame.SetDesignRect(rectOf(middle));
        const double at = EmRangeMm(frame).second;
        return !(at > 0 && at > target * 1.001);
    });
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
        auto* text = frame->AsText();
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
    // A search shares its bands many thousand times, a few frames each: the frames are sorted without a
    // buffer (frames at one place keep their order, as stable_sort keeps it) and each row holds the next
    // frames in that order, with no list per row.
    std::vector<size_t> order(frames.size());
    std::iota(order.begin(), order.end(), size_t(0));
    std::sort(order.begin(), order.end(), [&](size_t a, size_t b) {
        const qint32 fromA = acrossOf(frames[a].Rect, acrossX).from,
                     fromB = acrossOf(frames[b].Rect, acrossX).from;
        return fromA != fromB ? fromA < fromB : a < b;
    });
    struct TRow
    {
        TSpan span;
        double units;
        qint32 extent = 0;
        size_t count = 1;
    };
    std::vector<TRow> rows;
    rows.reserve(frames.size());
    for (const size_t i : order) {
        const TSpan s = acrossOf(frames[i].Rect, acrossX);
        if (!rows.empty()) {
            TRow& row = rows.back();
            if (sameRow(s, row.span)) {
                row.span = {std::min(row.span.from, s.from), std::max(row.span.to, s.to)};
                row.units = std::max(row.units, frames[i].Units);
                ++row.count;
                continue;
            }
        }
        rows.push_back({s, frames[i].Units});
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
    size_t most = 0;
    qint32 used = 0;
    for (size_t r = 0; r < rows.size(); ++r) {
        rows[r].extent = rows[r].units > 0 ? qint32(std::floor(2 * margin + rows[r].units * height)) : 0;
        used += rows[r].extent;
        if (rows[r].units > rows[most].units)
            most = r;
    }
    rows[most].extent += to - from - used;
    // Each row starts where the rows before it end.
    std::vector<TRect> out(frames.size());
    qint32 at = from;
    for (TRow& row : rows) {
        row.span.from = at;
        at += row.extent;
    }
    size_t k = 0;
    for (const TRow& row : rows)
        for (size_t n = 0; n < row.count; ++n, ++k) {
            const size_t i = order[k];
            out[i] = withAcross(frames[i].Rect, acrossX, {row.span.from, row.span.from + row.extent});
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
        setRatios(*designed.first, designed.second);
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
    for (TMetaRect* line : m_broken) {
        setBreak(*line, false);
        AppendFrames(moved, {line});
    }
    m_broken.clear();
    for (TMetaRect* line : m_wrapped) {
        setWrap(*line, 0);
        AppendFrames(moved, {line});
    }
    m_wrapped.clear();
    for (auto it = m_designed.rbegin(); it != m_designed.rend(); ++it) {
        it->first->SetDesignRect(it->second);
        AppendFrames(moved, {it->first});
    }
    m_designed.clear();
    return moved;
}

std::optional<std::vector<TRect>>
TPrintArrangement::sharedRects(TLayoutDocument& document,
                               const std::vector<std::pair<TDrawRect*, double>>& band)
{
    // Lines stand side by side along x in vertical writing.
    const bool acrossX = !static_cast<const TMetaRect*>(band.front().first)->Horizontal();
    std::vector<TBandFrame> frames;
    frames.reserve(band.size());
    for (const auto& [frame, units] : band)
        frames.push_back({frame->GetDesignRect(), units});
    std::optional<std::vector<TRect>> shared = ShareBand(frames, acrossX, FrameMargin);
    if (!shared)
        return std::nullopt;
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
        if (auto* text = other->AsText(); text && SmallestEmMm(*text) < 0)
            continue;
        return std::nullopt;
    }
    return shared;
}

bool TPrintArrangement::share(TLayoutDocument& document,
                              const std::vector<std::pair<TDrawRect*, double>>& band,
                              std::vector<TDrawRect*>& moved)
{
    const std::optional<std::vector<TRect>> shared = sharedRects(document, band);
    if (!shared)
        return false;
    for (size_t i = 0; i < band.size(); ++i) {
        const TRect r = band[i].first->GetDesignRect();
        if ((*shared)[i] == r)
            continue;
        m_designed.push_back({band[i].first, r});
        band[i].first->SetDesignRect((*shared)[i]);
        AppendFrames(moved, {band[i].first});
    }
    return true;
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
    redesign(frame, *narrowed);
    return true;
}

void TPrintArrangement::redesign(TDrawRect& frame, const TRect& to)
{
    if (std::none_of(m_designed.begin(), m_designed.end(),
                     [&](const auto& designed) { return designed.first == &frame; }))
        m_designed.push_back({&frame, frame.GetDesignRect()});
    frame.SetDesignRect(to);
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
    redesign(frame, shortened(low));
    return true;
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
    qint32 low = std::min(across.from, FaceMargin), high = std::max(across.to, extent - FaceMargin);
    for (const TDrawRect* other : document.Stacking) {
        if (!other->Visible() || inBand(other) || other->GetDesignRect().IsEmpty())
            continue;
        if (auto* text = const_cast<TDrawRect*>(other)->AsText(); text && SmallestEmMm(*text) < 0)
            continue;
        // A barcode keeps its quiet zone: the band grows up to it, and not towards it where it reaches in
        // already (the band gives way there once placed, clearBarcode).
        const auto* barcode = other->AsBarcode();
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
    const auto [grown, allRoom] =
        growEvenly(across, std::max(0, across.from - low), std::max(0, high - across.to), wanted);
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
    return allRoom ? TGrowth::AllRoom : TGrowth::Grown;
}

std::vector<TDrawRect*> TPrintArrangement::Arrange(TLayoutDocument& document)
{
    std::vector<TDrawRect*> moved = Restore();
    // The print wizard weighs every record before it prints them: each face is arranged once.
    const std::optional<QByteArray> key = m_atLargerSize ? std::nullopt : faceKey(document);
    if (key && replayFace(document, *key, moved))
        return moved;
    arrangeFace(document, moved);
    if (key)
        keepFace(document, *key);
    return moved;
}

void TPrintArrangement::arrangeFace(TLayoutDocument& document, std::vector<TDrawRect*>& moved)
{
    TMetaRect* addressee = RecipientAddressee(document);
    m_addresseeDesigned = placedOn(document, addressee) ? EmRangeMm(*addressee).second : -1;
    m_linesDesigned.clear();
    for (TMetaRect* line : recipientLines(document))
        if (placedOn(document, line))
            m_linesDesigned.push_back({line, SmallestEmMm(*line)});
    const TMark before = mark(document);
    m_roundsTaken = 0;
    m_labelFieldsTrade.Taken = false;
    m_labelFieldsTrade.LeastTaken = false;
    arrangeRecipient(document, moved);
    m_firstPassRead = recipientRead();
    // The sender's band shares what the quiet zone leaves it. The lines beside the addressee take back the
    // room it finds beyond it once the face is weighed, so that the weighing compares the sender's bands alone.
    if (!document.LabelMode) {
        const TMark recipientArranged = mark(document);
        bool pastFar = false;
        const auto arranged = [&] {
            m_shortenPastFar = pastFar && !m_senderHeld;
            arrangeSenderWeighed(document, moved);
            regainLines(document, moved);
            weighRounds(document, before, moved);
            if (document.DetailedSet)
                balanceAddressLines(document, moved);
            m_shortenPastFar = false;
        };
        const auto senderFace = [&] {
            arranged();
            // The lines' later steps may lift the address past what the sender's caps weighed against: the
            // band is arranged again under the address as it then reads, and kept where the sender reads
            // larger, the recipient's texts no smaller and the address no smaller than it was weighed. A
            // sender held below an addressee that grew while the band was weighed, where the cap under the
            // address as it then stood held it as soon as the addressee's was lifted, is arranged again under
            // both as they now read, and kept on the same terms with the addressee no smaller than that.
            const double address = addressLinesLeast(document);
            TMetaRect* addressee = RecipientAddressee(document);
            const double name = placedOn(document, addressee) ? EmRangeMm(*addressee).second : -1;
            const bool belowName =
                !m_senderBelowAddress && m_cappedBelowName > 0 && name > m_cappedBelowName + 0.005;
            if ((m_senderBelowAddress || belowName) && m_cappedBelowAddress > 0 &&
                address > m_cappedBelowAddress + 0.005) {
                const TFaceReading first = faceReading(document);
                std::optional<TRect> firstBand;
                for (TMetaRect* frame : SenderBandFrames(document))
                    if (placedOn(document, frame) && SmallestEmMm(*frame) >= 0)
                        firstBand =
                            firstBand ? united(*firstBand, frame->GetDesignRect()) : frame->GetDesignRect();
                // Arranged again capped under the address (and the name) as they now read, the sender's
                // frames held across within held where there is one.
                const auto redo = [&](const std::optional<TRect>& held) {
                    rollBack(recipientArranged, moved);
                    m_capsAddressEm = address;
                    m_capsNameEm = belowName ? name : -1;
                    m_senderHeld = held;
                    arranged();
                    m_capsAddressEm = -1;
                    m_capsNameEm = -1;
                    m_senderHeld.reset();
                };
                const auto refused = [&](const TFaceReading& again) {
                    return again.Sender <= first.Sender + 0.005 ||
                           again.Recipient < first.Recipient - 0.005 ||
                           again.Addressee < first.Addressee - 0.005 ||
                           addressLinesLeast(document) < address - 0.005 ||
                           (belowName && EmRangeMm(*addressee).second < name - 0.005);
                };
                redo(std::nullopt);
                TFaceReading again = faceReading(document);
                // A redo whose sender reads larger but takes room the recipient's texts had is arranged once
                // more with the sender's frames held across within the band the first arrangement left, and
                // kept on the same terms.
                if (refused(again) && again.Sender > first.Sender + 0.005 && firstBand) {
                    redo(firstBand);
                    again = faceReading(document);
                }
                if (refused(again)) {
                    rollBack(recipientArranged, moved);
                    arranged();
                }
            }
        };
        // A sender line held narrowed by a text far along its row is weighed shortened past it too, kept
        // where the sender then reads larger and none of the recipient's texts smaller: shortened, the line
        // keeps the width across the recipient's texts may take back from it narrowed.
        m_heldByFarFollower = false;
        senderFace();
        if (m_heldByFarFollower) {
            std::vector<TMetaRect*> texts = recipientLines(document);
            texts.push_back(RecipientAddressee(document));
            std::vector<double> ems;
            for (TMetaRect* text : texts)
                ems.push_back(placedOn(document, text) ? SmallestEmMm(*text) : -1);
            const double sender = senderLeastMm(document);
            rollBack(recipientArranged, moved);
            pastFar = true;
            senderFace();
            pastFar = false;
            bool kept = senderLeastMm(document) > sender + 0.005;
            for (size_t i = 0; kept && i < texts.size(); ++i)
                kept =
                    ems[i] < 0 || (placedOn(document, texts[i]) && SmallestEmMm(*texts[i]) > ems[i] - 0.005);
            if (!kept) {
                rollBack(recipientArranged, moved);
                senderFace();
            }
        }
    } else {
        keepFacePromises(document, moved);
        // A label whose addressee the steps after the sharing leave short of its lead is shared again, a share
        // it can lead in first, and kept so where it then leads.
        if (document.LabelMode == LabelModeLabel && !addresseeLeads(document)) {
            const auto arranged = [&](bool leadFirst) {
                rollBack(before, moved);
                m_labelLeadFirst = leadFirst;
                arrangeRecipient(document, moved);
                keepFacePromises(document, moved);
                m_labelLeadFirst = false;
            };
            arranged(true);
            if (!addresseeLeads(document))
                arranged(false);
        }
    }
    // No smaller barcode, or none, reads smaller than a larger one.
    keepSizes(document, moved);
}

void TPrintArrangement::weighRounds(TLayoutDocument& document, const TMark& before,
                                    std::vector<TDrawRect*>& moved)
{
    if (!document.DetailedSet || !lyingEnvelope(document) || m_roundsTaken <= 0 ||
        (!m_senderBelowAddress && !m_roundsMovedAddressee))
        return;
    // The least of the face's texts, the sender's after its caps; the sender's, the recipient's lines' and
    // the addressee apart.
    struct TWeighed
    {
        double Least;
        TFaceReading Reading;
        bool Leads;
    };
    const auto weighed = [&] {
        const TFaceReading r = faceReading(document);
        const double least = r.Sender < 0      ? r.Recipient
                             : r.Recipient < 0 ? r.Sender
                                               : std::min(r.Sender, r.Recipient);
        return TWeighed{least, r, addresseeLeads(document)};
    };
    // Fewer rounds read better where the face's least reads larger, the addressee no smaller. Where the
    // rounds took the addressee's room, the addressee is read first: fewer rounds read better where it reads
    // larger by more than the least loses, the least and the recipient's lines' least each times the
    // addressee larger, and neither the sender nor the lines fall below a floor they read at, nor the
    // addressee short of a lead it had.
    const bool addresseeMoved = m_roundsMovedAddressee;
    const auto better = [&](const TWeighed& now, const TWeighed& best) {
        const TFaceReading& n = now.Reading;
        const TFaceReading& b = best.Reading;
        if (now.Least > best.Least + 0.005)
            return n.Addressee > b.Addressee - 0.005;
        const auto keepsFloor = [](double now, double best, double floor) {
            return now >= floor - 0.005 || best < floor - 0.005;
        };
        return addresseeMoved && n.Addressee > b.Addressee + 0.005 &&
               now.Least * n.Addressee > best.Least * b.Addressee * 1.01 &&
               n.Recipient * n.Addressee > b.Recipient * b.Addressee * 1.01 &&
               keepsFloor(n.Recipient, b.Recipient, RecipientFloorMm) &&
               keepsFloor(n.Sender, b.Sender, SenderFloorMm) && (now.Leads || !best.Leads);
    };
    const auto arranged = [&](int limit) {
        rollBack(before, moved);
        m_roundsLimit = limit;
        arrangeRecipient(document, moved);
        arrangeSenderWeighed(document, moved);
        regainLines(document, moved);
        m_roundsLimit = -1;
    };
    // The face weighed best is put back rather than arranged again. The face as it stands reads as one
    // arranged anew with every round only where the recipient's pass it read is the face's first.
    struct TBest
    {
        TSenderArranged Face;
        TRecipientRead Recipient;
        bool StackedShort = false;
    };
    const auto bestNow = [&] { return TBest{senderArranged(document), recipientRead(), m_stackedShort}; };
    const int taken = m_roundsTaken;
    TWeighed best = weighed();
    std::optional<TBest> bestFace;
    if (recipientRead() == m_firstPassRead)
        bestFace = bestNow();
    int bestLimit = taken, last = taken;
    for (int limit = taken - 1; limit >= 0; --limit) {
        arranged(limit);
        last = limit;
        if (const TWeighed now = weighed(); better(now, best)) {
            best = now;
            bestLimit = limit;
            bestFace = bestNow();
        }
    }
    if (bestLimit == last)
        return;
    if (!bestFace || !WeighedFacesPutBack()) {
        arranged(bestLimit == taken ? -1 : bestLimit);
        return;
    }
    CountWeighedFacePutBack();
    rollBack(before, moved);
    putBack(bestFace->Face, moved);
    m_roundsMovedAddressee = bestFace->Recipient.RoundsMovedAddressee;
    m_nameWidened = bestFace->Recipient.NameWidened;
    m_titleBeforeRounds = bestFace->Recipient.TitleBeforeRounds;
    m_stackedShort = bestFace->StackedShort;
}

TPrintArrangement::TRecipientRead TPrintArrangement::recipientRead() const
{
    return {m_roundsMovedAddressee, m_nameWidened, m_titleBeforeRounds};
}

bool TPrintArrangement::addresseeLeads(TLayoutDocument& document)
{
    TMetaRect* addressee = RecipientAddressee(document);
    if (!placedOn(document, addressee))
        return true;
    double beside = 0;
    for (TMetaRect* line : recipientLines(document))
        if (line != addressee && placedOn(document, line))
            beside = std::max(beside, EmRangeMm(*line).second);
    const double most = EmRangeMm(*addressee).second;
    return most <= 0 || beside <= 0 || most * 1.001 >= beside * AddresseeLead;
}

std::optional<TRect> TPrintArrangement::rectBeforeMoves(const TDrawRect* frame) const
{
    const auto first =
        std::find_if(m_designed.begin(), m_designed.end(), [frame](const auto& d) { return d.first == frame; });
    return first == m_designed.end() ? std::nullopt : std::optional(first->second);
}

TPrintArrangement::TMark TPrintArrangement::mark(TLayoutDocument& document) const
{
    TMark at{{}, m_designed.size(), m_ratios.size(), m_broken.size(), m_wrapped.size()};
    at.Places.reserve(document.CurrentSet().size());
    for (TDrawRect* frame : document.CurrentSet())
        at.Places.push_back({frame, frame->GetDesignRect()});
    return at;
}

TPrintArrangement::TSenderArranged TPrintArrangement::senderArranged(TLayoutDocument& document) const
{
    TSenderArranged at;
    at.Places.reserve(document.CurrentSet().size());
    for (TDrawRect* frame : document.CurrentSet())
        at.Places.push_back({frame, frame->GetDesignRect()});
    at.Designed = m_designed;
    at.Ratios = m_ratios;
    for (const auto& entry : m_ratios)
        at.RatiosSet.push_back({entry.first, ratiosOf(*entry.first)});
    at.Broken = m_broken;
    for (TMetaRect* line : m_wrapped)
        at.Wrapped.push_back({line, wrapOf(*line)});
    at.CappedBelowName = m_cappedBelowName;
    at.CappedBelowAddress = m_cappedBelowAddress;
    at.SenderBelowAddress = m_senderBelowAddress;
    return at;
}

void TPrintArrangement::putBack(const TSenderArranged& arranged, std::vector<TDrawRect*>& moved)
{
    for (const auto& [frame, rect] : arranged.Places)
        if (frame->GetDesignRect() != rect) {
            frame->SetDesignRect(rect);
            AppendFrames(moved, {frame});
        }
    m_designed = arranged.Designed;
    for (const auto& [name, ratios] : arranged.RatiosSet)
        if (ratiosOf(*name) != ratios) {
            setRatios(*name, ratios);
            AppendFrames(moved, {name});
        }
    m_ratios = arranged.Ratios;
    for (TMetaRect* line : arranged.Broken)
        setBreak(*line, true);
    m_broken = arranged.Broken;
    m_wrapped.clear();
    for (const auto& [line, mm] : arranged.Wrapped) {
        setWrap(*line, mm);
        m_wrapped.push_back(line);
    }
    m_cappedBelowName = arranged.CappedBelowName;
    m_cappedBelowAddress = arranged.CappedBelowAddress;
    m_senderBelowAddress = arranged.SenderBelowAddress;
}

bool TPrintArrangement::putBackKept(const TSenderArranged& arranged, std::vector<TDrawRect*>& moved)
{
    if (!WeighedFacesPutBack())
        return false;
    CountWeighedFacePutBack();
    putBack(arranged, moved);
    return true;
}

void TPrintArrangement::rollBack(const TMark& at, std::vector<TDrawRect*>& moved)
{
    undo(at.Designed);
    for (size_t i = m_ratios.size(); i-- > at.Ratios;) {
        setRatios(*m_ratios[i].first, m_ratios[i].second);
        AppendFrames(moved, {m_ratios[i].first});
    }
    m_ratios.resize(at.Ratios);
    for (size_t i = at.Broken; i < m_broken.size(); ++i)
        setBreak(*m_broken[i], false);
    m_broken.resize(at.Broken);
    for (TMetaRect* line : m_broken)
        setBreak(*line, true);
    for (size_t i = at.Wrapped; i < m_wrapped.size(); ++i)
        setWrap(*m_wrapped[i], 0);
    m_wrapped.resize(at.Wrapped);
    // A frame moved before and again since keeps only its first rect in the list.
    for (const auto& [frame, rect] : at.Places)
        if (frame->GetDesignRect() != rect) {
            frame->SetDesignRect(rect);
            AppendFrames(moved, {frame});
        }
}

void TPrintArrangement::arrangeRecipient(TLayoutDocument& document, std::vector<TDrawRect*>& moved)
{
    const TMark before = mark(document);
    const auto pass = [&] {
        m_titleBeforeRounds = -1;
        // A label re-divides its own room where its frames cannot hold the record, and also where its address
        // sets care-of words apart (running its other lines on to hold them) and re-divided reads larger with
        // the addressee no smaller, with the barcode or without: a smaller size then keeps no smaller a face
        // than a larger one, as the sizes are weighed. Else the lines share their band.
        if (!ArrangeLabel(document, m_designed, moved, m_labelLarger, false, m_labelLeadFirst,
                          &m_labelFieldsTrade) &&
            !(!m_labelLarger &&
              ArrangeLabel(document, m_designed, moved, false, true, false, &m_labelFieldsTrade)) &&
            !ArrangeCard(document, m_designed, moved) && document.DetailedSet)
            shareRecipientLines(document, moved);
        // The barcode's quiet zone takes its room first, so that the lines kept below the name keep below the
        // name it leaves.
        if (!document.LabelMode) {
            clearBarcode(document, moved);
            widenIntoName(document, moved);
            growName(document, moved);
            // A title the lines' rounds shrank takes the free room before the name back.
            regainTitle(document, moved);
        } else if (document.LabelMode == LabelModeLabel) {
            // A label's addressee that its share leaves short of its lead takes the free room beside it too.
            growName(document, moved);
        }
        capToName(document, moved);
    };
    m_roundsMovedAddressee = false;
    pass();
    if (!m_roundsMovedAddressee)
        return;
    const TFaceReading shared = faceReading(document);
    rollBack(before, moved);
    m_addresseeOutOfRounds = true;
    pass();
    m_addresseeOutOfRounds = false;
    const TFaceReading apart = faceReading(document);
    // Kept where the lines' least or the addressee reads larger, neither smaller: an addressee out of the
    // rounds may take more free room than they gave it (a school's line broken at its blank, lengthened).
    if (apart.Recipient > shared.Recipient - 0.005 && apart.Addressee > shared.Addressee - 0.005 &&
        (apart.Recipient > shared.Recipient + 0.005 || apart.Addressee > shared.Addressee + 0.005))
        return;
    rollBack(before, moved);
    pass();
}

namespace {

// How far apart, in ems of the larger, two of the sender's block texts that follow one another may stand
// once its stacked rows are grown: three quarters of a line's step, so that the block reads together
// however its glyphs are measured.
constexpr double GrownBlockReach = 1.5;

// Each text of the face that prints and the least em it reads at.
std::vector<std::pair<TMetaRect*, double>> textsRead(TLayoutDocument& document)
{
    std::vector<std::pair<TMetaRect*, double>> texts;
    for (TDrawRect* frame : document.Stacking)
        if (TMetaRect* text = frame->AsText(); text && placedOn(document, frame))
            if (const double em = SmallestEmMm(*text); em > 0)
                texts.push_back({text, em});
    return texts;
}

} // namespace

void TPrintArrangement::arrangeSenderWeighed(TLayoutDocument& document, std::vector<TDrawRect*>& moved)
{
    // The manual set's horizontal band on a lying envelope, stacked at the floor's room where it would read
    // larger grown, is weighed again with its rows grown into the free room across: kept where the sender
    // reads larger, none of its texts smaller, the recipient's texts no smaller, no more texts below their
    // floor, the block's texts no further apart than GrownBlockReach or than they stood, and the block and
    // its contacts reading together where they did.
    const TMark before = mark(document);
    m_stackedShort = false;
    weighContactBreaks(document, moved);
    if (!m_stackedShort || !document.DetailedSet || !lyingEnvelope(document))
        return;
    const TFaceReading stacked = faceReading(document);
    const bool parted = SenderBlockParted(document), apart = SenderContactsApart(document);
    const double spread = SenderBlockSpread(document);
    const size_t below = FramesBelowFloor(document).size();
    std::vector<std::pair<TMetaRect*, double>> texts;
    for (TMetaRect* frame : SenderBandFrames(document))
        if (const double em = placedOn(document, frame) ? SmallestEmMm(*frame) : -1; em > 0)
            texts.push_back({frame, em});
    const TSenderArranged stackedFace = senderArranged(document);
    rollBack(before, moved);
    m_stackedGrown = true;
    weighContactBreaks(document, moved);
    m_stackedGrown = false;
    const TFaceReading grown = faceReading(document);
    const bool noneSmaller = std::all_of(texts.begin(), texts.end(), [&](const auto& text) {
        return placedOn(document, text.first) && SmallestEmMm(*text.first) > text.second - 0.005;
    });
    if (noneSmaller && grown.Sender > stacked.Sender + 0.005 && grown.Recipient > stacked.Recipient - 0.005 &&
        grown.Addressee > stacked.Addressee - 0.005 && (parted || !SenderBlockParted(document)) &&
        SenderBlockSpread(document) < std::max(spread, GrownBlockReach) + 0.01 &&
        (apart || !SenderContactsApart(document)) && FramesBelowFloor(document).size() <= below)
        return;
    rollBack(before, moved);
    if (!putBackKept(stackedFace, moved))
        weighContactBreaks(document, moved);
}

void TPrintArrangement::weighContactBreaks(TLayoutDocument& document, std::vector<TDrawRect*>& moved)
{
    // A long e-mail address or URL broken to read at the floor keeps the band as it stands, where a band
    // grown for the contact on one line may read larger: both are weighed where a contact breaks, and the
    // one kept where the sender reads larger with the recipient's texts no smaller.
    const TMark before = mark(document);
    const auto back = [&] { rollBack(before, moved); };
    const auto arrangedOnce = [&] {
        arrangeSender(document, moved);
        keepFacePromises(document, moved);
    };
    // The sender keeps below the addressee as it reads when the band is placed; the addressee may then take
    // back room the band left free beside it. Where a cap held the sender below an addressee that now reads
    // larger, the band is arranged again under the addressee as it reads now, and kept where the sender then
    // reads larger, the recipient's texts no smaller and the addressee at least as large as it was weighed.
    const auto arranged = [&] {
        arrangedOnce();
        TMetaRect* addressee = RecipientAddressee(document);
        const double weighed = m_cappedBelowName;
        const double now = weighed > 0 && placedOn(document, addressee) ? EmRangeMm(*addressee).second : -1;
        if (now <= weighed + 0.005)
            return;
        const TFaceReading first = faceReading(document);
        const TSenderArranged firstFace = senderArranged(document);
        back();
        const double caps = m_capsNameEm;
        m_capsNameEm = now;
        arrangedOnce();
        m_capsNameEm = caps;
        const TFaceReading again = faceReading(document);
        if (again.Sender > first.Sender + 0.005 && again.Recipient > first.Recipient - 0.005 &&
            again.Addressee > first.Addressee - 0.005 && EmRangeMm(*addressee).second >= now)
            return;
        back();
        if (!putBackKept(firstFace, moved))
            arrangedOnce();
    };
    arranged();
    if (!contactBreaks(document))
        return;
    const TFaceReading asBroken = faceReading(document);
    const TSenderArranged brokenFace = senderArranged(document);
    const std::vector<std::pair<TMetaRect*, double>> brokenTexts = textsRead(document);
    back();
    m_contactsOneLine = true;
    arranged();
    m_contactsOneLine = false;
    const TFaceReading oneLine = faceReading(document);
    // With the least alike (a contact held at the floor either way), the one kept where no text of the face
    // reads smaller and some reads larger.
    const auto largerAlike = [&] {
        bool larger = false;
        for (const auto& [text, em] : brokenTexts) {
            const double now = placedOn(document, text) ? SmallestEmMm(*text) : -1;
            if (now < em - 0.005)
                return false;
            larger = larger || now > em + 0.005;
        }
        return larger;
    };
    if (oneLine.Recipient > asBroken.Recipient - 0.005 && oneLine.Addressee > asBroken.Addressee - 0.005 &&
        (oneLine.Sender > asBroken.Sender + 0.005 ||
         (oneLine.Sender > asBroken.Sender - 0.005 && largerAlike())))
        return;
    back();
    if (!putBackKept(brokenFace, moved))
        arranged();
}

bool TPrintArrangement::contactBreaks(TLayoutDocument& document)
{
    std::vector<TAdditionRect*> contacts;
    if (document.DetailedSet)
        contacts.assign(document.Detailed().Contacts.begin(), document.Detailed().Contacts.end());
    else
        contacts.assign(document.Simple().Contacts.begin(), document.Simple().Contacts.end());
    for (TAdditionRect* contact : contacts) {
        if (!contact || !placedOn(document, contact) || SmallestEmMm(*contact) < 0)
            continue;
        contact->SetBreaksLong(false);
        const double whole = SmallestEmMm(*contact);
        contact->SetBreaksLong(true);
        if (whole >= 0 && whole < SenderFloorMm - 0.005)
            return true;
    }
    return false;
}

double TPrintArrangement::addressLinesLeast(TLayoutDocument& document)
{
    double least = -1;
    for (TMetaRect* line : recipientLines(document))
        if (const double em = placedOn(document, line) ? SmallestEmMm(*line) : -1;
            em >= RecipientFloorMm && dynamic_cast<TAddressRect*>(line))
            least = least < 0 ? em : std::min(least, em);
    return least;
}

TPrintArrangement::TFaceReading TPrintArrangement::faceReading(TLayoutDocument& document)
{
    TFaceReading reading;
    reading.Sender = senderLeastMm(document);
    reading.Recipient = leastPlacedEmMm(document, recipientLines(document));
    TMetaRect* addressee = RecipientAddressee(document);
    reading.Addressee = placedOn(document, addressee) ? SmallestEmMm(*addressee) : -1;
    return reading;
}
