// The barcode's quiet zone: text frames give it up; the sender's band is searched beside every larger zone.
#include "designers/PrintArrangement.h"

#include "designers/LayoutDocument.h"
#include "designers/PrintArrangementShared.h"
#include "layoutobjects/BarcodeRect.h"
#include "layoutobjects/CorpRect.h"
#include "layoutobjects/NameRect.h"

#include <algorithm>
#include <optional>

using namespace PrintRooms;

std::optional<size_t> LargestPart(const std::vector<TRect>& parts, const std::function<double(size_t)>& emOf,
                                  std::optional<double> cap)
{
    const auto area = [](const TRect& a) { return qint64(a.Width()) * a.Height(); };
    std::vector<std::optional<double>> ems(parts.size());
    const auto measure = [&](size_t k) {
        if (!ems[k])
            ems[k] = emOf(k);
    };
    // The parts in their order, each taking the place where it reads larger than the one kept, or about as
    // large with more room. A part not measured reads between none (-1) and the cap: where that range
    // leaves a comparison open, the choice is open.
    const auto choose = [&]() -> std::optional<std::optional<size_t>> {
        std::optional<size_t> best;
        double low = -1, high = -1;
        for (size_t k = 0; k < parts.size(); ++k) {
            const double emLow = ems[k] ? *ems[k] : -1, emHigh = ems[k] ? *ems[k] : *cap;
            if (!best) {
                best = k;
                low = emLow;
                high = emHigh;
                continue;
            }
            const bool roomier = area(parts[k]) > area(parts[*best]);
            const bool takes = emLow > high + 0.005 || (roomier && emLow > high - 0.005);
            const bool leaves = emHigh <= low + 0.005 && (!roomier || emHigh <= low - 0.005);
            if (!takes && !leaves)
                return std::nullopt;
            if (takes) {
                best = k;
                low = std::max(emLow, low);
                high = std::max(emHigh, high);
            }
        }
        return best;
    };
    // The roomiest part mostly reads largest: measured first, the others only where it leaves the choice open.
    if (cap && !parts.empty()) {
        measure(size_t(std::max_element(parts.begin(), parts.end(),
                                        [&](const TRect& a, const TRect& b) { return area(a) < area(b); }) -
                       parts.begin()));
        if (const auto chosen = choose())
            return *chosen;
    }
    for (size_t k = 0; k < parts.size(); ++k)
        measure(k);
    return *choose();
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
        auto* text = frame->AsText();
        if (!text || !placedOn(document, frame) || SmallestEmMm(*text) < 0 ||
            (senderOnly && std::find(sender.begin(), sender.end(), text) == sender.end()))
            continue;
        // A frame's glyphs may reach into its blank margin: the whole frame keeps out of the zone.
        const TRect r = frame->GetDesignRect();
        if (!intersects(r, clear))
            continue;
        // The part beside the zone on each side; the one where the text reads largest, and of those the
        // largest, is kept.
        const TRect sides[] = {{r.left, r.top, std::min(r.right, clear.left), r.bottom},
                               {std::max(r.left, clear.right), r.top, r.right, r.bottom},
                               {r.left, r.top, r.right, std::min(r.bottom, clear.top)},
                               {r.left, std::max(r.top, clear.bottom), r.right, r.bottom}};
        std::vector<TRect> parts;
        for (const TRect& part : sides)
            if (part.Width() > 2 * FrameMargin && part.Height() > 2 * FrameMargin)
                parts.push_back(part);
        const std::optional<size_t> kept = LargestPart(
            parts,
            [&](size_t k) {
                frame->SetDesignRect(parts[k]);
                return SmallestEmMm(*text);
            },
            text->LeastEmCapMm());
        const std::optional<TRect> best = kept ? std::optional<TRect>(parts[*kept]) : std::nullopt;
        frame->SetDesignRect(r);
        if (!best)
            continue;
        m_designed.push_back({frame, r});
        frame->SetDesignRect(*best);
        AppendFrames(moved, {frame});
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

namespace {

// How many pairs of a sender frame and another frame that draws meet where they stand.
int senderCrossings(TLayoutDocument& document)
{
    const std::vector<TMetaRect*> sender = SenderBandFrames(document);
    std::vector<TRect> senderRects, otherRects;
    for (TDrawRect* frame : document.Stacking)
        if (drawsOnFace(document, frame))
            (std::find(sender.begin(), sender.end(), frame) != sender.end() ? senderRects : otherRects)
                .push_back(frame->GetDesignRect());
    int crossings = 0;
    for (const TRect& a : senderRects)
        for (const TRect& b : otherRects)
            crossings += intersects(a, b) ? 1 : 0;
    return crossings;
}

} // namespace

std::optional<TPrintArrangement::TBandStart::TRatios>
TPrintArrangement::TBandStart::ratiosOf(const TNameRect* name)
{
    if (!name)
        return std::nullopt;
    return PrintRooms::ratiosOf(*name);
}

TPrintArrangement::TBandStart TPrintArrangement::bandStart(TLayoutDocument& document,
                                                           const TNameRect* name) const
{
    TBandStart start;
    start.Places.reserve(document.CurrentSet().size());
    for (TDrawRect* frame : document.CurrentSet()) {
        start.Places.push_back({frame, frame->GetDesignRect()});
        if (const auto* contact = frame->As<TAdditionRect>())
            start.Breaks.push_back(contact->BreaksLong());
    }
    start.Ratios = m_ratios;
    start.NameRatios = TBandStart::ratiosOf(name);
    const TBarcodeRect* barcode =
        document.DetailedSet ? document.Detailed().Barcode : document.Simple().Barcode;
    start.BarcodeSize = barcode ? barcode->SizeIndex() : -1;
    start.Designed = m_designed.size();
    start.Broken = m_broken.size();
    start.Wrapped = m_wrapped.size();
    return start;
}

TPrintArrangement::TBandLeft TPrintArrangement::bandLeft(TLayoutDocument& document, const TNameRect* name,
                                                         size_t base) const
{
    TBandLeft left;
    left.Moves.assign(m_designed.begin() + qsizetype(base), m_designed.end());
    left.Places.reserve(document.CurrentSet().size());
    for (TDrawRect* frame : document.CurrentSet())
        left.Places.push_back({frame, frame->GetDesignRect()});
    left.Ratios = m_ratios;
    left.NameRatios = TBandStart::ratiosOf(name);
    return left;
}

void TPrintArrangement::putBandBack(const TBandLeft& left, TNameRect* name, std::vector<TDrawRect*>& moved)
{
    m_designed.insert(m_designed.end(), left.Moves.begin(), left.Moves.end());
    for (const auto& [frame, rect] : left.Places)
        if (frame->GetDesignRect() != rect) {
            frame->SetDesignRect(rect);
            AppendFrames(moved, {frame});
        }
    m_ratios = left.Ratios;
    if (left.NameRatios && TBandStart::ratiosOf(name) != left.NameRatios) {
        setRatios(*name, *left.NameRatios);
        AppendFrames(moved, {name});
    }
}

void TPrintArrangement::searchBesideBarcode(TLayoutDocument& document, std::vector<TDrawRect*>& moved)
{
    // A larger size the paper offers stands about the same centre, its quiet zone holding this one's: the
    // band's places searched beside it are clear of this zone too, and may read larger where that zone sets
    // the band anew. Smaller bars then never squeeze the sender more than larger ones: of the places
    // searched at this size and at each larger one, those where the sender reads largest at this size and
    // meets no frame it did not meet already.
    const size_t base = m_designed.size();
    TNameRect* name = document.DetailedSet ? document.Detailed().SenderName : document.Simple().SenderName;
    // What the search at this size reads beyond the frames' places and where it leaves them: searched again
    // from the same, it leaves them the same, so that its places are put back instead.
    const auto started = [&] { return bandStart(document, name); };
    const TBandStart ownStart = started();
    double best = searchSenderBand(document, moved);
    TBarcodeRect* barcode = document.DetailedSet ? document.Detailed().Barcode : document.Simple().Barcode;
    if (!barcode || !placedOn(document, barcode) || best < 0)
        return;
    const int size = barcode->SizeIndex();
    const TRect place = barcode->GetDesignRect();
    const int largest = std::clamp(document.MaxBarcodeSize, 0, int(BarcodeSizes.size()) - 1);
    if (size >= largest)
        return;
    const TBandLeft own = bandLeft(document, name, base);
    const int crossings = senderCrossings(document);
    // A larger size's zone bounds the search as well as its start: the band is searched there even where
    // its designed places meet neither zone. A larger size's places are kept by their own key, so that
    // every size below it shares them.
    const auto searchAt = [&](int index) {
        undo(base);
        restoreRatios(name);
        barcode->SetSizeIndex(index);
        // As the sender stands at that size: its designed places cut by that zone alone, as a print at that
        // size starts from, before the search; cut by this zone first, it would start elsewhere and may
        // settle smaller than that size does.
        if (index != size)
            for (TMetaRect* frame : SenderBandFrames(document)) {
                const std::optional<TRect> designed = rectBeforeMoves(frame);
                if (!designed || *designed == frame->GetDesignRect())
                    continue;
                m_designed.push_back({frame, frame->GetDesignRect()});
                frame->SetDesignRect(*designed);
            }
        clearBarcode(document, moved, true);
        if (index == size) {
            if (OwnSearchesPutBack() && started() == ownStart) {
                CountOwnSearchPutBack();
                putBandBack(own, name, moved);
            } else {
                searchSenderBand(document, moved);
            }
        } else {
            placeSenderBand(document, moved);
        }
        // Back to this size exactly where it stood.
        barcode->SetSizeIndex(size);
        barcode->SetDesignRect(place);
    };
    // The size whose places stand now.
    int bestSize = size, last = size;
    for (int larger = size + 1; larger <= largest; ++larger) {
        searchAt(larger);
        last = larger;
        if (const double least = clearedSenderLeast(document, moved);
            least > best + 0.005 && senderCrossings(document) <= crossings) {
            best = least;
            bestSize = larger;
        }
    }
    if (bestSize != last)
        searchAt(bestSize);
}
