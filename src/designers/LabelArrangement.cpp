// A label's text blocks re-divided over the label's free room when its frames would print below a readable
// size.
#include "designers/LabelArrangement.h"

#include "designers/BandSpans.h"
#include "designers/LabelDocument.h"
#include "designers/LayoutDocument.h"
#include "designers/PrintArrangement.h"
#include "designers/PrintArrangementShared.h"
#include "layoutobjects/BarcodeRect.h"
#include "layoutobjects/CorpRect.h"
#include "layoutobjects/NameRect.h"
#include "layoutobjects/PaperFormat.h"
#include "layoutobjects/PosRect.h"

#include <algorithm>
#include <cmath>
#include <tuple>

namespace {

// A little above the floor, so that a block rounded to pixels still reads at it.
constexpr double Headroom = 1.04;
// The name reads this much larger than the largest line beside it where the label has the room.
constexpr double NameLead = 1.1;
constexpr int MaxRounds = 10;
// Steps of the search for a larger least size once the floor is cleared, each this much larger at least.
constexpr int MaxSteps = 6;
constexpr double SizeStep = 1.02;
// Steps below the least tried for a larger addressee, and how much larger the least times the addressee's
// em must then read.
constexpr int MaxTradeSteps = 4;
constexpr double TradeGain = 1.01;
// A least this many times its floor reads with room to spare: the trade may take it up to two steps below the
// least the sharing gives, not below this, where the sharing counted care-of words as a line more than the
// fields hold (the room that line gives the address may read larger as the addressee's).
constexpr double AmpleLeast = 1.5;
constexpr int AmpleTradeSteps = 2;
// A text's rendering rounds to the printer's pixels (600 dpi): an addressee given more room may set its
// least line (a company line beside the name) a pixel smaller, as the extents alternate.
constexpr double PrinterPixelMm = 25.4 / 600;

// Whether an address frame sets care-of words apart on a line of their own, a line more than its fields.
bool setsCareOfApart(const TMetaRect* frame)
{
    const auto* address = dynamic_cast<const TAddressRect*>(frame);
    if (!address)
        return false;
    QStringList fields;
    for (int i = 0; i < 3; ++i)
        if (!address->GetLine(i).isEmpty())
            fields << address->GetLine(i);
    return SplitCareOf(fields).size() > fields.size();
}

double floorOf(const TDrawRect& frame)
{
    return FloorMm(frame.GetKind() == KindAddition);
}

// A frame re-divided with the label: its share across and what it reads at there.
struct TBlock
{
    TMetaRect* frame;
    double weight = 0;
    double least = -1; // the least em in mm, scaled to the recipient's floor; -1 when it draws nothing
    double most = -1;  // the largest em in mm
    bool name = false;
    bool postal = false; // a postal code's boxes, not a line of text

    // The addressee's block, where it draws.
    bool named() const { return name && weight > 0; }
};

// How many times the addressee's em the largest line beside it is, the lead itself while no line draws.
double leadOf(double addressee, double others)
{
    return others > 0 ? addressee / others : NameLead;
}

void measure(TBlock& block)
{
    const auto [least, most] = EmRangeMm(*block.frame);
    block.least = least < 0 ? -1 : least / floorOf(*block.frame) * RecipientFloorMm;
    block.most = most;
}

// What the block reads by itself where it stands, measured only where it is asked: an address line read
// without its group renders once more.
double ownOf(const TBlock& block)
{
    auto* address = dynamic_cast<TAddressRect*>(block.frame);
    if (!address || address->LineGroup().size() < 2 || block.least < 0)
        return block.least;
    const std::vector<TAddressRect*> group = address->LineGroup();
    address->SetLineGroup({});
    const double own = EmRangeMm(*address).first;
    address->SetLineGroup(group);
    return own > 0 ? own / floorOf(*block.frame) * RecipientFloorMm : block.least;
}

// How far across the block's own text reaches (design pixels, as ownOf reads it: an address line without its
// group), 0 where it draws none.
qint32 ownTextExtent(TBlock& block, bool acrossX)
{
    auto* address = dynamic_cast<TAddressRect*>(block.frame);
    std::vector<TAddressRect*> group;
    if (address)
        group = address->LineGroup();
    if (group.size() >= 2)
        address->SetLineGroup({});
    const std::optional<TRect> box = block.frame->TextBox();
    if (group.size() >= 2)
        address->SetLineGroup(group);
    return !box ? 0 : acrossX ? box->Width() : box->Height();
}

// Whether the block's largest em can grow: false where it prints at the largest its renderer answers.
bool canReadLarger(const TBlock& block)
{
    const std::optional<double> largest = block.frame->LargestEmMm();
    // Kept only where it reads larger by more than 0.005 mm; a hair less for a turned run's em.
    return !largest || block.most < 0 || *largest > block.most + 0.005 - 1e-6;
}

// The text heights a frame's text wants a little above the floor across a length (design pixels): each line
// of an address, each company line, a name with its joint names and its company lines, the name larger; 0
// for a frame without text (one whose text does not fit its designed rect at all still wants its room).
double wantedUnits(TMetaRect* frame, qint32 length, bool careOfLines = true)
{
    const double em = RecipientFloorMm * Headroom * 96 / 25.4;
    const auto lines = [&](const QString& text) {
        const qsizetype n = CharacterCount(text);
        return n == 0 ? 0.0 : std::max(1.0, std::ceil(n * em / std::max(1, length - 2 * FrameMargin)));
    };
    if (auto* postal = dynamic_cast<TPosRect*>(frame))
        return postal->Text().isEmpty() ? 0 : 1;
    if (auto* address = dynamic_cast<TAddressRect*>(frame)) {
        // Care-of words take a line of their own (careOfLines: counted apart).
        double units = 0;
        for (int i = 0; i < 3; ++i)
            for (const QString& line :
                 careOfLines ? SplitCareOf({address->GetLine(i)}) : QStringList{address->GetLine(i)})
                units += lines(line) * 1.1;
        return units;
    }
    if (auto* corp = dynamic_cast<TCorpRect*>(frame))
        return lines(corp->Text());
    if (auto* name = dynamic_cast<TNameRect*>(frame)) {
        if (name->Name().isEmpty() && name->Company().isEmpty() && name->GetCorpLine(0).isEmpty() &&
            name->GetCorpLine(1).isEmpty() && name->GetCorpLine(2).isEmpty())
            return 0;
        const int joints = name->NameKind() == NameKindCompany ? 0 : name->GetJointCount();
        double units = (1 + joints) * 1.125 + lines(name->Company()) * 0.9;
        for (int i = 0; i < 3; ++i)
            units += lines(name->GetCorpLine(i)) * 0.8;
        return units * NameLead;
    }
    if (auto* item = dynamic_cast<TAdditionRect*>(frame))
        return item->Text().isEmpty() && item->Heading().isEmpty() && item->FollowingText().isEmpty() ? 0 : 1;
    return 1;
}

} // namespace

std::vector<TMetaRect*> SetTextFrames(const TLayoutDocument& document)
{
    const std::vector<TDrawRect*>& set = document.CurrentSet();
    std::vector<TMetaRect*> texts;
    for (TDrawRect* frame : document.Stacking) {
        auto* text = frame->AsText();
        if (text && frame->Visible() && !frame->GetDesignRect().IsEmpty() &&
            std::find(set.begin(), set.end(), frame) != set.end())
            texts.push_back(text);
    }
    return texts;
}

TRect LabelTextRoom(TLayoutDocument& document, const std::vector<TMetaRect*>& textFrames, bool acrossX)
{
    const QSize size = document.DesignSize;
    TRect room{LabelEdgeMargin, LabelEdgeMargin, size.width() - LabelEdgeMargin,
               size.height() - LabelEdgeMargin};
    if (textFrames.empty())
        return room;
    TRect text = textFrames.front()->GetDesignRect();
    for (const TDrawRect* frame : textFrames)
        text = united(text, frame->GetDesignRect());
    const TSpan middle = acrossOf(text, acrossX);
    const qint32 centre = (middle.from + middle.to) / 2;
    TSpan across = acrossOf(room, acrossX);
    for (TDrawRect* other : document.Stacking) {
        if (!other->Visible() || other->GetDesignRect().IsEmpty() ||
            std::find(textFrames.begin(), textFrames.end(), other) != textFrames.end())
            continue;
        // A barcode keeps its quiet zone clear.
        const auto* barcode = other->AsBarcode();
        const TRect r = barcode ? barcode->ClearRect() : other->GetDesignRect();
        if (!intersects(r, room))
            continue;
        // The other frame's side of the text keeps it: the room ends before it, the text frames' margins
        // included.
        const TSpan s = acrossOf(r, acrossX);
        if ((s.from + s.to) / 2 >= centre)
            across.to = std::min(across.to, s.from - 2 * FrameMargin);
        else
            across.from = std::max(across.from, s.to + 2 * FrameMargin);
    }
    const TSpan along = alongOf(room, acrossX);
    return rectOf(acrossX, across, along);
}

bool ArrangeLabel(TLayoutDocument& document, std::vector<std::pair<TDrawRect*, TRect>>& designed,
                  std::vector<TDrawRect*>& moved, bool larger, bool careOf, bool leadFirst,
                  TLabelFieldsTrade* fieldsTrade)
{
    if (document.LabelMode != LabelModeLabel || document.Paper.Kind != PaperLabel)
        return false;
    const TNameRect* name = document.DetailedSet ? document.Detailed().Name : document.Simple().Name;
    const std::vector<TMetaRect*> texts = SetTextFrames(document);
    if (texts.empty() || !name->Visible())
        return false;
    const bool acrossX = !name->Horizontal();
    // The postal code's boxes always run across the label: above columns it keeps its place, and the
    // columns beside it along begin after it.
    const auto crosses = [&](const TMetaRect* text) {
        return text->Horizontal() != name->Horizontal() || (acrossX && dynamic_cast<const TPosRect*>(text));
    };
    std::vector<TMetaRect*> blocksOf;
    for (TMetaRect* text : texts)
        if (!crosses(text))
            blocksOf.push_back(text);

    // As designed: the least text against its floor, and how far the addressee leads the lines beside it.
    // A company addressed on its own line (御中) sets it in a frame made for a department, so its label is
    // re-divided for the lead too.
    TMetaRect* addressee = RecipientAddressee(document);
    double designedLeast = -1, addresseeMost = 0, othersMost = 0;
    for (TMetaRect* text : texts) {
        const auto [least, most] = EmRangeMm(*text);
        if (least < 0)
            continue;
        const double ratio = least / floorOf(*text);
        designedLeast = designedLeast < 0 ? ratio : std::min(designedLeast, ratio);
        if (text == addressee)
            addresseeMost = most;
        else if (!dynamic_cast<TPosRect*>(text))
            othersMost = std::max(othersMost, most);
    }
    const double designedLead = leadOf(addresseeMost, othersMost);
    // Re-divided to read larger, a label that sets care-of words apart keeps its addressee as designed.
    const bool careOfApart = std::any_of(texts.begin(), texts.end(), setsCareOfApart);
    if (careOf && !careOfApart)
        return false;
    careOf = careOf || (larger && careOfApart);
    const std::pair<double, double> addresseeDesigned =
        careOf && addressee ? EmRangeMm(*addressee) : std::pair{-1.0, -1.0};
    larger = larger || careOf;
    const auto addresseeReadsAsDesigned = [&] {
        const auto [least, most] = EmRangeMm(*addressee);
        return least >= addresseeDesigned.first - 0.005 && most >= addresseeDesigned.second - 0.005;
    };
    if (designedLeast < 0 || (!larger && designedLeast >= 1.0 - 0.0025 && designedLead >= NameLead - 0.001))
        return false;
    // Every text's least em against its floor, smallest first; one that draws nothing reads at none.
    const auto sortedLeasts = [&] {
        std::vector<double> ems;
        for (TMetaRect* text : texts)
            ems.push_back(std::max(SmallestEmMm(*text), 0.0) / floorOf(*text));
        std::ranges::sort(ems);
        return ems;
    };
    const std::vector<double> designedLeasts = sortedLeasts();

    TRect room = LabelTextRoom(document, texts, acrossX);
    TSpan along = alongOf(room, acrossX);
    for (TMetaRect* text : texts) {
        if (!crosses(text))
            continue;
        const TRect r = text->GetDesignRect();
        const TSpan s = alongOf(r, acrossX);
        if ((s.from + s.to) / 2 < (along.from + along.to) / 2)
            along.from = std::max(along.from, s.to + FrameMargin);
        else
            along.to = std::min(along.to, s.from - FrameMargin);
    }
    const TSpan across = acrossOf(room, acrossX);
    if (along.to - along.from <= 2 * FrameMargin || across.to - across.from <= 2 * FrameMargin)
        return false;

    // Each frame a block of its own, in the design's reading order: across the label (down in horizontal
    // writing, right to left in vertical writing), frames side by side in a row from its start.
    std::vector<TMetaRect*> byAcross = blocksOf;
    std::stable_sort(byAcross.begin(), byAcross.end(), [&](const TMetaRect* a, const TMetaRect* b) {
        const TSpan sa = acrossOf(a->GetDesignRect(), acrossX), sb = acrossOf(b->GetDesignRect(), acrossX);
        return acrossX ? sa.from + sa.to > sb.from + sb.to : sa.from + sa.to < sb.from + sb.to;
    });
    std::vector<std::pair<TSpan, std::vector<TMetaRect*>>> rows;
    for (TMetaRect* frame : byAcross) {
        const TSpan s = acrossOf(frame->GetDesignRect(), acrossX);
        if (!rows.empty()) {
            auto& [span, members] = rows.back();
            if (sameRow(s, span)) {
                span = {std::min(span.from, s.from), std::max(span.to, s.to)};
                members.push_back(frame);
                continue;
            }
        }
        rows.push_back({s, {frame}});
    }
    std::vector<TMetaRect*> order;
    for (auto& [span, members] : rows) {
        std::stable_sort(members.begin(), members.end(), [&](const TMetaRect* a, const TMetaRect* b) {
            return alongOf(a->GetDesignRect(), acrossX).from < alongOf(b->GetDesignRect(), acrossX).from;
        });
        order.insert(order.end(), members.begin(), members.end());
    }
    // The addressee leads: the name, or a company's line that carries the honorific.
    std::vector<TBlock> blocks;
    for (TMetaRect* frame : order)
        blocks.push_back({frame, 0, -1, -1, frame == addressee, dynamic_cast<TPosRect*>(frame) != nullptr});
    if (blocks.empty())
        return false;
    // A block beside a frame of the other writing (not across from it) takes the room's whole length.
    std::vector<TRect> crossing;
    for (TMetaRect* text : texts)
        if (crosses(text))
            crossing.push_back(text->GetDesignRect());
    const TSpan fullAlong = alongOf(room, acrossX);
    const auto alongFor = [&](TSpan span) {
        for (const TRect& r : crossing)
            if (overlap(acrossOf(r, acrossX), span) > 0)
                return along;
        return fullAlong;
    };

    // A block's frame set about its text's span across.
    const auto placeText = [&](TMetaRect& frame, TSpan text) {
        const TSpan span{text.from - FrameMargin, text.to + FrameMargin};
        // A postal code keeps its boxes' length.
        const TSpan own =
            dynamic_cast<TPosRect*>(&frame) ? alongOf(frame.GetDesignRect(), acrossX) : alongFor(span);
        frame.SetDesignRect(rectOf(acrossX, span, own));
    };
    const size_t before = designed.size();
    for (TMetaRect* frame : blocksOf)
        designed.push_back({frame, frame->GetDesignRect()});
    // Shares the room across by the blocks' weights: rows of one text height, an empty block none.
    // A frame's margins are blank: the blocks' rects overlap by them, their text a small gap apart.
    const auto apply = [&] {
        double units = 0;
        int filled = 0;
        for (const TBlock& block : blocks)
            if (block.weight > 0) {
                units += block.weight;
                ++filled;
            }
        if (units <= 0)
            return;
        const double height = (double(across.to - across.from) - double(TextGap) * (filled - 1)) / units;
        qint32 at = acrossX ? across.to : across.from;
        int placed = 0;
        for (TBlock& block : blocks) {
            if (block.weight <= 0) {
                block.frame->SetDesignRect(TRect{});
                continue;
            }
            // The last block takes the pixels rounding leaves.
            qint32 extent = qint32(std::floor(block.weight * height));
            if (++placed == filled)
                extent = acrossX ? at - across.from : across.to - at;
            const TSpan text = acrossX ? TSpan{at - extent, at} : TSpan{at, at + extent};
            at = acrossX ? text.from - TextGap : text.to + TextGap;
            placeText(*block.frame, text);
        }
        for (TBlock& block : blocks)
            measure(block);
    };
    // The rounds start from the text heights the blocks want, care-of words on a line of their own
    // (careOfLines) or as the fields hold them.
    const auto startWeights = [&](bool careOfLines) {
        std::vector<double> weights;
        for (TBlock& block : blocks) {
            weights.push_back(wantedUnits(block.frame, along.to - along.from, careOfLines));
            if (block.name && block.frame != name)
                weights.back() *= NameLead;
        }
        return weights;
    };
    const std::vector<double> careOfStart = startWeights(true), fieldStart = startWeights(false);
    for (size_t b = 0; b < blocks.size(); ++b) {
        measure(blocks[b]);
        blocks[b].weight = careOfStart[b];
    }
    // The largest em of the blocks beside the addressee; the postal code's boxes are not a line of text.
    const auto othersOf = [&] {
        double others = 0;
        for (const TBlock& block : blocks)
            if (!block.name && block.weight > 0 && !block.postal)
                others = std::max(others, block.most);
        return others;
    };
    // The least of the blocks against their floors, and how far the addressee leads, up to its lead.
    const auto score = [&] {
        double least = 100, names = 0;
        for (const TBlock& block : blocks) {
            if (block.weight <= 0)
                continue;
            // A text that draws nothing reads at none.
            least = std::min(least, std::max(block.least, 0.0) / RecipientFloorMm);
            if (block.name)
                names = block.most;
        }
        return std::pair{larger ? least : std::min(least, 1.0),
                         std::min(leadOf(names, othersOf()), NameLead)};
    };
    // The least of the blocks as they read, past the floor too; without the postal code's boxes where
    // postalHeld (they keep their size), unless nothing else reads.
    const auto readingOf = [&](bool postalHeld) {
        double least = 100, all = 100;
        for (const TBlock& block : blocks)
            if (block.weight > 0) {
                const double em = std::max(block.least, 0.0) / RecipientFloorMm;
                all = std::min(all, em);
                if (!(postalHeld && block.postal))
                    least = std::min(least, em);
            }
        return least < 100 ? least : all;
    };
    const auto reading = [&] { return readingOf(false); };
    // Whether the addressee leads the lines beside it, or would once they step down as the lead is kept
    // after the label is shared: to the floor, a line already below it (a crowded label) to the sender's.
    // A share that leaves the addressee below that never leads.
    const auto leadable = [&] {
        const auto named = std::ranges::find_if(blocks, &TBlock::named);
        if (named == blocks.end())
            return true;
        const double target = named->most / NameLead / 1.001;
        return std::all_of(blocks.begin(), blocks.end(), [&](const TBlock& block) {
            if (block.name || block.weight <= 0 || block.most <= target * 1.001 ||
                block.postal)
                return true;
            const bool crowded = block.least >= 0 && block.least < RecipientFloorMm - 0.005;
            return target >= (crowded ? SenderFloorMm : RecipientFloorMm);
        });
    };
    std::vector<double> bestWeights;
    // The best weights kept from the blocks, and the blocks given them back.
    const auto keepWeights = [&] {
        for (size_t b = 0; b < bestWeights.size(); ++b)
            bestWeights[b] = blocks[b].weight;
    };
    const auto takeWeights = [&] {
        for (size_t b = 0; b < bestWeights.size(); ++b)
            blocks[b].weight = bestWeights[b];
    };
    std::pair<double, double> best{-1, 0};
    bool bestLeadable = false;
    // A try's weights kept as the best where it holds; else the best weights given back.
    const auto settle = [&](bool kept) {
        if (!kept) {
            takeWeights();
            apply();
            return false;
        }
        best = score();
        keepWeights();
        return true;
    };
    // Where a block's text of an extent would stand: the first and the last at the room's ends, the others
    // from where their text begins now (in the order the blocks are shared across).
    const auto textAt = [&](const TBlock& block, qint32 extent) {
        const auto filled = [](const TBlock& b) { return b.weight > 0; };
        const bool first = &*std::find_if(blocks.begin(), blocks.end(), filled) == &block;
        const bool last = &*std::find_if(blocks.rbegin(), blocks.rend(), filled) == &block;
        const TSpan now = acrossOf(block.frame->GetDesignRect(), acrossX);
        // The sharing runs from across.to down in vertical writing, from across.from up in horizontal.
        const qint32 start = first  ? (acrossX ? across.to : across.from)
                             : last ? (acrossX ? across.from + extent : across.to - extent)
                                    : (acrossX ? now.to - FrameMargin : now.from + FrameMargin);
        return acrossX ? TSpan{start - extent, start} : TSpan{start, start + extent};
    };
    // The least extent across (design pixels of text) at which a block reads as reads() asks, -1 where the
    // room's whole extent does not.
    const auto readsAt = [&](TBlock& block, qint32 extent, const auto& reads) {
        placeText(*block.frame, textAt(block, extent));
        measure(block);
        return reads();
    };
    // within: an extent to ask first, the room's whole extent where the block does not read so there.
    const auto leastExtent = [&](TBlock& block, const auto& reads, qint32 within = 0) -> qint32 {
        const TRect designedRect = block.frame->GetDesignRect();
        qint32 low = 1, high = across.to - across.from;
        if (within > 0 && within < high && readsAt(block, within, reads))
            high = within;
        else if (!readsAt(block, high, reads))
            low = high = -1;
        low =
            PrintRooms::LeastHolding(low, high, [&](qint32 middle) { return readsAt(block, middle, reads); });
        block.frame->SetDesignRect(designedRect);
        measure(block);
        return low;
    };
    // leastExtent where the extent found is the one the block prints at (the addressee takes the room the
    // others leave as it is). A text may read smaller with a little more room (a line that wraps anew) and
    // larger again, so the halving can stop above a smaller extent that reads: where the text there takes
    // less across than its extent by more than a gap, the extents from what it takes up are tried. A frame
    // centres its text, and the room it leaves would stand between its lines and the next block's.
    const auto printedExtent = [&](TBlock& block, const auto& reads, qint32 within = 0) -> qint32 {
        qint32 least = leastExtent(block, reads, within);
        if (least <= 0)
            return least;
        const TRect designedRect = block.frame->GetDesignRect();
        if (readsAt(block, least, reads)) {
            const qint32 used = ownTextExtent(block, acrossX);
            for (qint32 extent = std::max(used, 1); used > 0 && least - used > 2 * TextGap && extent < least;
                 ++extent)
                if (readsAt(block, extent, reads)) {
                    least = extent;
                    break;
                }
        }
        block.frame->SetDesignRect(designedRect);
        measure(block);
        return least;
    };
    // Whether a block reads as reads() asks at the room's whole extent, as leastExtent() first asks it, or at
    // an extent given.
    const auto readsWhole = [&](TBlock& block, const auto& reads, qint32 extent = 0) {
        const TRect designedRect = block.frame->GetDesignRect();
        const bool whole = readsAt(block, extent > 0 ? extent : across.to - across.from, reads);
        block.frame->SetDesignRect(designedRect);
        measure(block);
        return whole;
    };
    // The addressee's lines: the addressee, and the title printed before the name.
    const TMetaRect* title = document.DetailedSet ? document.Detailed().Corp[2] : nullptr;
    const auto addresseeLine = [&](const TBlock& block) { return block.name || block.frame == title; };
    // One step of the search: each block takes the least extent at which it reads at target (mm at the
    // recipient's floor's scale; 0: as large as it reads now), the addressee's lines no smaller than now;
    // toAddressee: the addressee takes the room the others leave, else the room left is shared as the
    // extents share it. Kept where the least reads larger (toAddressee: as large, the addressee larger), the
    // addressee leading as far and its lines no smaller; true when kept.
    const auto stepTo = [&](double target, bool toAddressee) {
        const double least = reading(), lead = score().second;
        std::vector<std::pair<double, double>> now;
        // The extent across each block's text stands at.
        std::vector<qint32> standing;
        for (const TBlock& block : blocks) {
            now.push_back({block.least, block.most});
            const TSpan placed = acrossOf(block.frame->GetDesignRect(), acrossX);
            standing.push_back(std::max(placed.to - placed.from - 2 * FrameMargin, 0));
        }
        // Each block that is searched reads as it is asked (target mm at the recipient's floor's scale, the
        // addressee's lines and every block at target 0 also no smaller than now).
        const auto readsFor = [&](size_t b) {
            return [&, b] {
                const TBlock& block = blocks[b];
                if (addresseeLine(block) || target <= 0)
                    return block.least >= std::max(target, now[b].first) - 0.005 &&
                           block.most >= now[b].second - 0.005;
                // A line of an address prints at the least size of its group: the line that sets that size is
                // told apart from those that would read larger by what it reads by itself.
                return ownOf(block) >= target - 0.005;
            };
        };
        const auto searched = [&](const TBlock& block) {
            return block.weight > 0 && !(toAddressee && block.name);
        };
        // The step is not taken where a block that is searched cannot read as asked with the whole room, or
        // where no addressee takes the room left: asked of every block before any is searched, since each
        // such block's search would end the step there.
        if (toAddressee && std::ranges::none_of(blocks, &TBlock::named))
            return false;
        // Nor where the addressee already reads at the largest its renderer prints it: it is kept only where
        // it reads larger.
        for (const TBlock& block : blocks)
            if (toAddressee && block.named() && !canReadLarger(block))
                return false;
        // The addressee's lines read as large as now where they stand: one that does not with the whole room
        // (beside the postal code's boxes, where more room across sets it beside them at a shorter length) is
        // searched within the extent it stands at.
        std::vector<qint32> within(blocks.size(), 0);
        for (size_t b = 0; b < blocks.size(); ++b) {
            if (!searched(blocks[b]) || readsWhole(blocks[b], readsFor(b)))
                continue;
            const TSpan placed = acrossOf(blocks[b].frame->GetDesignRect(), acrossX);
            within[b] = placed.to - placed.from - 2 * FrameMargin;
            if (!addresseeLine(blocks[b]) || within[b] <= 0 || !readsWhole(blocks[b], readsFor(b), within[b]))
                return false;
        }
        std::vector<double> extents(blocks.size(), 0);
        qint32 total = 0, rest = across.to - across.from;
        size_t addresseeAt = blocks.size();
        // The room left only shrinks and the extents only add up: once they pass it, the step is not taken.
        for (size_t b = 0; b < blocks.size() && total >= 0 && total <= rest; ++b) {
            TBlock& block = blocks[b];
            if (block.weight <= 0)
                continue;
            if (b > 0)
                rest -= TextGap;
            if (toAddressee && block.name) {
                addresseeAt = b;
                continue;
            }
            // The addressee takes the room the others leave, so each keeps the extent found: the one it prints
            // at, not one the halving stopped at above its text (a frame centres its text).
            const qint32 extent = toAddressee ? printedExtent(block, readsFor(b), within[b])
                                              : leastExtent(block, readsFor(b), within[b]);
            extents[b] = extent;
            total = extent < 0 ? -1 : total + extent;
        }
        if (total < 0 || total > rest || (toAddressee && (addresseeAt == blocks.size() || total == rest)))
            return false;
        // The extents found, and the addressee's as it stands.
        const std::vector<double> found = extents;
        qint32 addresseeNow = 0;
        if (toAddressee) {
            // The addressee's lines may set anew with more room (a company line beside the name): it takes
            // the most of the room left at which they read no smaller (but for a printer's pixel, above the
            // label's least), the others the rest as they share it.
            TBlock& block = blocks[addresseeAt];
            const std::pair<double, double> was = now[addresseeAt];
            const TRect designedRect = block.frame->GetDesignRect();
            const TSpan placed = acrossOf(designedRect, acrossX);
            addresseeNow = std::clamp(placed.to - placed.from - 2 * FrameMargin, 1, rest - total);
            const qint32 low =
                PrintRooms::LargestHolding(addresseeNow, rest - total, [&](qint32 middle) {
                    placeText(*block.frame, textAt(block, middle));
                    measure(block);
                    return block.least >=
                               std::max(was.first - PrinterPixelMm, least * RecipientFloorMm) - 0.005 &&
                           block.most >= was.second - 0.005;
                });
            block.frame->SetDesignRect(designedRect);
            measure(block);
            extents[addresseeAt] = low;
            for (size_t b = 0; b < blocks.size(); ++b)
                if (b != addresseeAt && total > 0)
                    extents[b] *= double(rest - low) / total;
        }
        for (size_t b = 0; b < blocks.size(); ++b)
            if (blocks[b].weight > 0)
                blocks[b].weight = extents[b];
        apply();
        const auto keeps = [&] {
            bool kept = score().second >= lead - 0.001 &&
                        (toAddressee ? reading() >= least - 0.0025 : reading() > least + 0.0025);
            for (size_t b = 0; b < blocks.size(); ++b)
                if (blocks[b].weight > 0 && addresseeLine(blocks[b])) {
                    const bool grows = toAddressee && blocks[b].name;
                    kept = kept && blocks[b].least >= now[b].first - (grows ? PrinterPixelMm : 0) - 0.005 &&
                           blocks[b].most >= now[b].second - 0.005;
                    if (grows)
                        kept = kept && blocks[b].most > now[b].second + 0.005;
                }
            return kept;
        };
        bool kept = keeps();
        // An addressee's line that reads smaller with its part of the room left (reaching beside the postal
        // code's boxes, at a shorter length) keeps the extent it reads at; the other blocks share the rest.
        if (!kept && !toAddressee) {
            qint32 held = 0;
            for (size_t b = 0; b < blocks.size(); ++b)
                if (blocks[b].weight > 0 && addresseeLine(blocks[b]))
                    held += qint32(extents[b]);
            if (held > 0 && held < total) {
                for (size_t b = 0; b < blocks.size(); ++b)
                    if (blocks[b].weight > 0 && !addresseeLine(blocks[b]))
                        blocks[b].weight = extents[b] * double(rest - held) / (total - held);
                apply();
                kept = keeps();
            }
            // Else the other blocks keep the extents found or, where larger, those they stand at, and the
            // addressee's lines take the room left as their extents share it. Kept where no block reads
            // smaller than before and none of those that read the least then read it before the step (a block
            // held at its size that the lines only rise to).
            qint32 others = 0;
            std::vector<double> keep(blocks.size(), 0);
            for (size_t b = 0; !kept && b < blocks.size(); ++b)
                if (blocks[b].weight > 0 && !addresseeLine(blocks[b]))
                    others += qint32(keep[b] = std::max(qint32(found[b]), standing[b]));
            if (!kept && held > 0 && others < rest) {
                for (size_t b = 0; b < blocks.size(); ++b)
                    if (blocks[b].weight > 0)
                        blocks[b].weight =
                            addresseeLine(blocks[b]) ? found[b] * double(rest - others) / held : keep[b];
                apply();
                kept = keeps();
                const double reads = reading();
                for (size_t b = 0; kept && b < blocks.size(); ++b) {
                    const TBlock& block = blocks[b];
                    if (block.weight > 0)
                        kept = block.least >= now[b].first - 0.005 && block.most >= now[b].second - 0.005 &&
                               !(block.least / RecipientFloorMm < reads + 0.0025 &&
                                 std::abs(block.least - now[b].first) <= 0.005);
                }
            }
        }
        // A block the others' extents set further across may come beside a frame of the other writing (the
        // postal code's boxes) and read smaller there, at a shorter length, than where its extent was found:
        // the addressee then takes the most of the room left at which the step keeps, every other block
        // (target 0) reading as large as now, the others sharing the rest as they do. A block's size steps by
        // printer pixels as it moves, so each extent is tried, the largest first.
        if (!kept && toAddressee && total > 0) {
            const auto shareWith = [&](qint32 extent) {
                for (size_t b = 0; b < blocks.size(); ++b)
                    if (blocks[b].weight > 0)
                        blocks[b].weight =
                            b == addresseeAt ? extent : found[b] * double(rest - extent) / total;
                apply();
                bool holds = keeps();
                for (size_t b = 0; target <= 0 && b < blocks.size(); ++b)
                    if (b != addresseeAt && blocks[b].weight > 0)
                        holds = holds && blocks[b].least >= now[b].first - 0.005 &&
                                blocks[b].most >= now[b].second - 0.005;
                return holds;
            };
            for (qint32 extent = qint32(extents[addresseeAt]) - 1; !kept && extent > addresseeNow; --extent)
                kept = shareWith(extent);
        }
        return settle(kept);
    };
    // The least times the addressee's em, 0 where no addressee draws.
    const auto product = [&] {
        for (const TBlock& block : blocks)
            if (block.named())
                return reading() * std::max(block.most, 0.0);
        return 0.0;
    };
    // The extent across each block's text stands at, 0 for an empty block.
    const auto standingExtents = [&] {
        std::vector<qint32> extents;
        for (const TBlock& block : blocks) {
            const TSpan placed = acrossOf(block.frame->GetDesignRect(), acrossX);
            extents.push_back(block.weight > 0 ? std::max(placed.to - placed.from - 2 * FrameMargin, 0) : 0);
        }
        return extents;
    };
    // The blocks takes(b) picks take the extents to[b] where that is more than they stand at, the addressee
    // giving up the room they take and every other block standing as it is; false where none takes more or
    // the addressee has not that room.
    const auto addresseeGivesRoom = [&](const std::vector<qint32>& to, const auto& takes) {
        const auto named = std::ranges::find_if(blocks, &TBlock::named);
        if (named == blocks.end())
            return false;
        const size_t at = size_t(named - blocks.begin());
        std::vector<qint32> extents = standingExtents();
        qint32 more = 0;
        for (size_t b = 0; b < blocks.size(); ++b)
            if (b != at && blocks[b].weight > 0 && takes(b) && to[b] > extents[b]) {
                more += to[b] - extents[b];
                extents[b] = to[b];
            }
        if (more <= 0 || extents[at] <= more)
            return false;
        extents[at] -= more;
        for (size_t b = 0; b < blocks.size(); ++b)
            if (blocks[b].weight > 0)
                blocks[b].weight = extents[b];
        apply();
        return true;
    };
    // The share of the rounds that reads the largest least of those that score as well as the one kept.
    struct TRoundsShare
    {
        double least = 0;
        std::vector<qint32> extents;
    } roundsLargest;
    // The rounds from the blocks' weights: the first share that scores best is kept.
    const auto runRounds = [&] {
        for (int round = 0; round < MaxRounds; ++round) {
            apply();
            const auto now = score();
            // Reading larger, the addressee first leads as far as the design has it; leadFirst, a share it
            // can lead in comes before one more reads at its floor in.
            const bool leads = leadFirst && leadable();
            const bool beats = larger ? std::pair{now.second, now.first} > std::pair{best.second, best.first}
                                      : std::pair{leads, now} > std::pair{bestLeadable, best};
            if (beats) {
                best = now;
                bestLeadable = leads;
                bestWeights.clear();
                for (const TBlock& block : blocks)
                    bestWeights.push_back(block.weight);
                roundsLargest = {reading(), standingExtents()};
            } else if (!larger && std::pair{leads, now} == std::pair{bestLeadable, best} &&
                       reading() > roundsLargest.least) {
                roundsLargest = {reading(), standingExtents()};
            }
            const double others = othersOf();
            // A block reads about in proportion to its share (a line that breaks anew steps): those below
            // their floor or, the name, below the lines beside it grow, those above shrink.
            bool settled = true;
            for (TBlock& block : blocks) {
                if (block.weight <= 0)
                    continue;
                double need = block.least > 0 ? RecipientFloorMm * Headroom / block.least : 2.0;
                if (block.name)
                    need = std::max(need, block.most > 0 ? others * NameLead / block.most : 2.0);
                const double factor = std::clamp(need, 0.6, 1.8);
                if (factor > 1.0 || factor < 0.95) {
                    block.weight *= factor;
                    settled = false;
                }
            }
            if (settled)
                break;
        }
    };
    runRounds();
    // Whether the share kept started from care-of words counted as a line more than the fields hold.
    bool careOfShare = fieldStart != careOfStart;
    const TBarcodeRect* barcode =
        document.DetailedSet ? document.Detailed().Barcode : document.Simple().Barcode;
    const bool barcodePrints = barcode && PrintRooms::placedOn(document, barcode);
    // Each round after the first share that scores best shrinks every block past its floor alike: the room
    // a care-of line's count gives the address while both clear their floor and the lead stays the
    // address's. Where the care-of words count apart, the rounds from the fields as they hold them are run
    // too. In an address frame of all its fields (the automatic set) they replace the share where they score
    // better, or as well with the least times the addressee's em larger by more than a rounding, or within a
    // rounding of it with the addressee larger by more than a step (the addressee leads where the two read
    // alike), or no smaller with the least larger by more than a step. In the manual set, whose address lines
    // are frames of their own, the fields' share is weighed only where the barcode prints (the label then
    // keeps the least its share reads at; without it the trade weighs the fields' least), once the addressee
    // has taken its room in each.
    // fieldsLeast: the least the fields' share reads at, and its lines' least with the postal code's boxes
    // held, where it reads the least times the addressee's em larger than the care-of share by more than a
    // rounding (the line more cost the addressee more than the least gained); -1: not.
    std::pair<double, double> fieldsLeast{-1, -1};
    // The manual set's fields' share with the barcode, weighed once the addressee has its room.
    struct TShare
    {
        std::vector<double> weights;
        std::pair<double, double> score;
        bool leadable = false;
        TRoundsShare rounds;
    } fieldsShare;
    if (fieldStart != careOfStart && !bestWeights.empty()) {
        const std::pair<double, double> careOfBest = best;
        const bool careOfLeadable = bestLeadable;
        const std::vector<double> careOfWeights = bestWeights;
        const TRoundsShare careOfRounds = roundsLargest;
        for (size_t b = 0; b < blocks.size(); ++b)
            blocks[b].weight = careOfWeights[b];
        apply();
        const double careOfProduct = product();
        const auto addresseeEm = [&] {
            for (const TBlock& block : blocks)
                if (block.named())
                    return block.most;
            return 0.0;
        };
        const double careOfAddressee = addresseeEm(), careOfReading = reading();
        best = {-1, 0};
        bestLeadable = false;
        bestWeights.clear();
        for (size_t b = 0; b < blocks.size(); ++b)
            blocks[b].weight = fieldStart[b];
        runRounds();
        bool fields = !bestWeights.empty();
        if (fields) {
            for (size_t b = 0; b < blocks.size(); ++b)
                blocks[b].weight = bestWeights[b];
            apply();
            if (product() > careOfProduct * TradeGain)
                fieldsLeast = {reading(), readingOf(true)};
            if (!document.DetailedSet) {
                // As the rounds weigh a share.
                const auto key = [&](bool leadable, std::pair<double, double> share) {
                    return larger ? std::pair{false, std::pair{share.second, share.first}}
                                  : std::pair{leadable, share};
                };
                const bool gains =
                    product() > careOfProduct * TradeGain ||
                    (product() * TradeGain >= careOfProduct && addresseeEm() > careOfAddressee * SizeStep) ||
                    (product() >= careOfProduct && reading() > careOfReading * SizeStep);
                fields = key(bestLeadable, best) > key(careOfLeadable, careOfBest) ||
                         (key(bestLeadable, best) == key(careOfLeadable, careOfBest) && gains);
            } else {
                if (barcodePrints)
                    fieldsShare = {bestWeights, best, bestLeadable, roundsLargest};
                // A care-of share that leaves a block below its floor gives way to a fields' share that
                // reads a larger least: the steps that weigh the fields' share run only once it is cleared.
                fields = careOfBest.first < 1.0 - 0.0025 && best.first > careOfBest.first + 0.0025 &&
                         (larger || std::pair{bestLeadable, best} > std::pair{careOfLeadable, careOfBest});
            }
        }
        if (!fields) {
            best = careOfBest;
            bestLeadable = careOfLeadable;
            bestWeights = careOfWeights;
            roundsLargest = careOfRounds;
        }
        careOfShare = !fields;
    }
    takeWeights();
    apply();
    // The search raises the least a step at a time before the addressee takes the room left, and a step
    // that sets a block on a line more may cost the addressee more than the least gains. The least as it
    // reads (every block above it down to it) and a few steps smaller are tried with the addressee taking the
    // room the others then leave: kept where the least times the addressee's em grows by more than a
    // rounding (the addressee gains more than the least loses), the addressee leading as far and its lines
    // no smaller. postalHeld: the postal code's boxes read below the lines; they keep their size and the
    // least is the lines' (a line would come down to the boxes unweighed). lowest: the least below which no
    // step is traded; floor: a least tried past the steps where it is lower still (0: none); floorAlone:
    // that least alone. boxes: the postal code's boxes across the label where they read the face's least
    // (-1: none); the least weighed against the addressee is then the face's, theirs or the lines' below.
    const auto tradeLeastForAddressee = [&](double lowest, double floor, bool postalHeld, bool lowestAlone,
                                            bool floorAlone = false, double boxes = -1) {
        const auto named = std::ranges::find_if(blocks, &TBlock::named);
        if (named == blocks.end() || !canReadLarger(*named))
            return;
        const size_t at = size_t(named - blocks.begin());
        const double least = readingOf(postalHeld), lead = score().second;
        const auto faceLeast = [&](double lines) { return boxes > 0 ? std::min(lines, boxes) : lines; };
        std::vector<double> targets;
        for (int probe = 0; probe <= MaxTradeSteps && least / std::pow(SizeStep, probe) >= lowest - 0.0025;
             ++probe)
            targets.push_back(least / std::pow(SizeStep, probe));
        if (targets.empty())
            return;
        // lowestAlone: the lowest least alone, where it falls between two steps (the steps pass over it).
        if (lowestAlone) {
            if (int(targets.size()) > MaxTradeSteps || lowest >= targets.back() - 0.0025)
                return;
            targets = {lowest};
        }
        // A share that lifted a least just short of its floor far past it may give the addressee its room
        // back: the floor is tried too where it is more than a step below the steps, and kept only where the
        // lines' least (the postal code's boxes apart) reads more than a step below them too: lines that read
        // by printer pixels may read at the floor only a pixel below the steps, a step past the least they
        // keep to, the room coming from the postal code's boxes.
        double belowSteps = -1;
        if (floor > 0 && floor < targets.back() / SizeStep - 0.0025) {
            belowSteps = targets.back() / SizeStep;
            targets.push_back(floor);
            lowest = floor;
        }
        if (floorAlone) {
            if (floor <= 0 || floor >= least - 0.0025)
                return;
            targets = {floor};
            lowest = floor;
        }
        std::vector<std::pair<double, double>> now;
        for (const TBlock& block : blocks)
            now.push_back({block.least, block.most});
        // What the addressee can read at most bounds what a probe can gain: its largest em, what it reads
        // with the room's whole extent, and then what it reads beside the others at the lowest least probed
        // (the most room they leave). Probes whose loss it cannot make up are not made.
        const double original = faceLeast(least) * now[at].second;
        double product = original, keptLeast = least;
        if (const std::optional<double> largest = named->frame->LargestEmMm();
            largest && faceLeast(least) * *largest <= product * TradeGain)
            return;
        const TRect placedRect = named->frame->GetDesignRect();
        placeText(*named->frame, textAt(*named, across.to - across.from));
        measure(*named);
        const double wholeMost = named->most;
        named->frame->SetDesignRect(placedRect);
        std::tie(named->least, named->most) = now[at];
        if (faceLeast(least) * wholeMost <= product * TradeGain)
            return;
        std::rotate(targets.rbegin(), targets.rbegin() + 1, targets.rend());
        bool applied = false;
        for (const double target : targets) {
            std::vector<double> extents(blocks.size(), 0);
            qint32 total = 0, rest = across.to - across.from;
            int filled = 0;
            for (size_t b = 0; b < blocks.size() && total <= rest; ++b) {
                TBlock& block = blocks[b];
                if (block.weight <= 0)
                    continue;
                if (filled++ > 0)
                    rest -= TextGap;
                if (b == at)
                    continue;
                const TSpan placed = acrossOf(block.frame->GetDesignRect(), acrossX);
                const qint32 extent = printedExtent(
                    block,
                    [&] {
                        if (addresseeLine(block) || (postalHeld && block.postal))
                            return block.least >= now[b].first - 0.005 && block.most >= now[b].second - 0.005;
                        return ownOf(block) >= target * RecipientFloorMm - 0.005;
                    },
                    placed.to - placed.from - 2 * FrameMargin);
                if (extent < 0) {
                    total = rest + 1;
                    break;
                }
                extents[b] = extent;
                total += extent;
            }
            if (total >= rest)
                continue;
            extents[at] = rest - total;
            for (size_t b = 0; b < blocks.size(); ++b)
                if (blocks[b].weight > 0)
                    blocks[b].weight = extents[b];
            apply();
            applied = true;
            // A probe after one kept replaces it where it gains more by a rounding, or reads a larger least
            // and gains no less: a least taken lower must buy the addressee more.
            const double gain = faceLeast(readingOf(postalHeld)) * named->most;
            bool kept =
                readingOf(postalHeld) >= lowest - 0.0025 &&
                (target != floor || belowSteps < 0 || readingOf(true) < belowSteps - 0.0025) &&
                score().second >= lead - 0.001 && gain > original * TradeGain &&
                (gain > product * TradeGain ||
                 (readingOf(postalHeld) > keptLeast + 0.0025 && gain >= product)) &&
                named->least >= std::max(now[at].first - PrinterPixelMm, least * RecipientFloorMm) - 0.005 &&
                named->most > now[at].second + 0.005;
            for (size_t b = 0; b < blocks.size(); ++b)
                if (b != at && blocks[b].weight > 0 && addresseeLine(blocks[b]))
                    kept = kept && blocks[b].least >= now[b].first - 0.005 &&
                           blocks[b].most >= now[b].second - 0.005;
            // The lowest least leaves the addressee the most room: where it cannot make up the loss there, no
            // other probe can.
            if (!kept && target == targets.front() && faceLeast(least) * named->most <= original * TradeGain)
                break;
            if (kept) {
                product = gain;
                keptLeast = readingOf(postalHeld);
                best = score();
                keepWeights();
                if (!canReadLarger(*named))
                    return;
            }
        }
        if (!applied)
            return;
        takeWeights();
        apply();
    };
    // The title printed before the name takes from the room the name took, a pixel at a time, where it then
    // reads larger and the name still reads larger than before (nameBefore), the least and the lead as they
    // are: the addressee's least line first.
    const auto titleTakesFromName = [&](double nameBefore) {
        const auto find = [&](const auto& is) {
            return size_t(std::ranges::find_if(blocks, is) - blocks.begin());
        };
        const size_t n = find(&TBlock::named);
        const size_t t =
            find([&](const TBlock& block) { return block.frame == title && !block.name && block.weight > 0; });
        if (n == blocks.size() || t == blocks.size() || blocks[n].most <= nameBefore + 0.005)
            return;
        const double least = reading(), lead = score().second;
        double titleLeast = blocks[t].least;
        while (blocks[n].weight > 1) {
            blocks[t].weight += 1;
            blocks[n].weight -= 1;
            apply();
            if (blocks[n].most <= nameBefore + 0.005 || reading() < least - 0.0025 ||
                score().second < lead - 0.001)
                break;
            if (blocks[t].least > titleLeast + 0.005) {
                titleLeast = blocks[t].least;
                best = score();
                keepWeights();
            }
        }
        takeWeights();
        apply();
    };
    // Whether the addressee's own lines read the least of the label.
    const auto addresseeReadsLeast = [&] {
        size_t at = blocks.size();
        for (size_t b = 0; b < blocks.size(); ++b)
            if (blocks[b].weight > 0 && (at == blocks.size() || blocks[b].least < blocks[at].least))
                at = b;
        return at < blocks.size() && addresseeLine(blocks[at]);
    };
    // The postal code's boxes across the label: their least em against the recipient's floor (-1: none).
    const auto crossingBoxes = [&] {
        double boxes = -1;
        for (TMetaRect* text : texts)
            if (dynamic_cast<TPosRect*>(text) && crosses(text) && SmallestEmMm(*text) > 0)
                boxes = SmallestEmMm(*text) / RecipientFloorMm;
        return boxes;
    };
    // The weighing aims at the floor. Once every block clears it, a label without the barcode searches its
    // room for a larger least size, a step at a time while one reads larger (with the barcode, the least it
    // weighed is what the smaller sizes keep: a larger one bought with the addressee's lines would hold them
    // to it; where the addressee's own lines read the least, the steps raise them, and where another block
    // reads it, the least a share of the rounds read it at, no block smaller). Then the room no line
    // reads larger with goes to the addressee: first where every other block reads as large as now, else
    // where each reads no smaller than the label's least, its title then taking what the name reads no
    // larger with; and a least a few steps smaller where the addressee gains more than the least loses.
    if (!bestWeights.empty() && reading() >= 1.0 - 0.0025) {
        // The trade takes no least below what the sharing gives it (the floor at least), but an ample one
        // a little where the sharing counted care-of words as a line more (shared from the fields as they
        // hold them, the least already weighs the addressee's room); the floor itself is tried once where the
        // design read less than a step short of it and the sharing lifted it past the floor short of ample
        // (with the addressee's room), and the label sets no care-of words apart (one that does, re-divided
        // to read larger, keeps the addressee this leaves and shares only the rest among its other lines).
        const bool postalHeld = reading() < readingOf(true) - 0.0025;
        const double shared = std::max(readingOf(postalHeld), 1.0);
        const bool hairShort = !careOfApart && shared < AmpleLeast &&
                               designedLeast >= 1.0 / SizeStep - 0.0025 && designedLeast < 1.0 - 0.0025;
        const double twoSteps = shared / std::pow(SizeStep, AmpleTradeSteps);
        // Whether the stop at ample holds the trade: the steps below an ample least reach below ample.
        const bool ampleHolds = shared >= AmpleLeast && careOfShare && twoSteps < AmpleLeast;
        const double lowest = shared < AmpleLeast || !careOfShare ? shared : std::max(AmpleLeast, twoSteps);
        // Whether the postal code's boxes across the label read below a least (mm at the floor's scale).
        const auto postalBelow = [&](double least) {
            return std::any_of(texts.begin(), texts.end(), [&](TMetaRect* text) {
                const double em = dynamic_cast<TPosRect*>(text) && crosses(text) ? SmallestEmMm(*text) : -1;
                return em > 0 && em < least * RecipientFloorMm - 0.005;
            });
        };
        // The room goes to the addressee after the steps; nameBefore: the name as the steps leave it.
        const auto toAddressee = [&] {
            const auto named = std::ranges::find_if(blocks, &TBlock::named);
            const double nameBefore = named == blocks.end() ? -1 : named->most;
            if (!stepTo(0, true))
                stepTo(reading() * RecipientFloorMm, true);
            titleTakesFromName(nameBefore);
        };
        // Each block's least and most as they stand.
        const auto blockLines = [&] {
            std::vector<std::pair<double, double>> lines;
            for (const TBlock& block : blocks)
                lines.push_back({block.least, block.most});
            return lines;
        };
        // Whether one arrangement (its least, its blocks' lines) reads another's least and the addressee's
        // lines no smaller, and one of them larger.
        const auto readsLarger = [&](double least, const std::vector<std::pair<double, double>>& lines,
                                     double otherLeast, const std::vector<std::pair<double, double>>& other) {
            bool kept = least >= otherLeast - 0.0025, gains = least > otherLeast + 0.0025;
            for (size_t b = 0; b < blocks.size(); ++b)
                if (blocks[b].weight > 0 && addresseeLine(blocks[b])) {
                    kept = kept && lines[b].first >= other[b].first - 0.005 &&
                           lines[b].second >= other[b].second - 0.005;
                    gains = gains || lines[b].first > other[b].first + 0.005 ||
                            lines[b].second > other[b].second + 0.005;
                }
            return kept && gains;
        };
        // Where a share of the rounds that scored as well read the least larger by more than a step, the
        // blocks that read the least take the extents they had there, the addressee giving up the room they
        // take and every other block standing as it is: kept where the least reads larger, no block smaller
        // and the addressee leading as far; true when kept.
        const auto takeRoundsLeast = [&] {
            const auto named = std::ranges::find_if(blocks, &TBlock::named);
            if (named == blocks.end() || roundsLargest.extents.size() != blocks.size() ||
                roundsLargest.least <= reading() * SizeStep + 0.0025)
                return false;
            const double least = reading(), lead = score().second;
            const std::vector<std::pair<double, double>> now = blockLines();
            if (!addresseeGivesRoom(roundsLargest.extents, [&](size_t b) {
                    return blocks[b].least / RecipientFloorMm < least + 0.0025;
                }))
                return false;
            bool kept = reading() > least + 0.0025 && score().second >= lead - 0.001;
            for (size_t b = 0; b < blocks.size(); ++b)
                if (blocks[b].weight > 0)
                    kept = kept && blocks[b].least >= now[b].first - 0.005 &&
                           blocks[b].most >= now[b].second - 0.005;
            return settle(kept);
        };
        // The steps, then the room to the addressee.
        const auto stepThenGive = [&] {
            // With the barcode, the steps' larger least is kept only where the addressee's lines then read no
            // smaller than without them; at the same least, where they read larger.
            const bool weighSteps = barcodePrints && addresseeReadsLeast();
            const std::vector<double> unstepped = bestWeights;
            const std::pair<double, double> unsteppedBest = best;
            // Where another block reads the least, the least a share of the rounds read it at instead,
            // weighed as the steps are and kept only where every block then reads no smaller than without it.
            const bool fromRounds = barcodePrints && !weighSteps && takeRoundsLeast();
            for (int step = 0; !fromRounds && step < MaxSteps && (!barcodePrints || addresseeReadsLeast());
                 ++step)
                if (!stepTo(reading() * RecipientFloorMm * SizeStep, false))
                    break;
            if ((weighSteps || fromRounds) && bestWeights != unstepped) {
                toAddressee();
                const std::vector<double> stepped = bestWeights;
                const std::pair<double, double> steppedBest = best;
                const double steppedLeast = reading();
                const std::vector<std::pair<double, double>> lines = blockLines();
                bestWeights = unstepped;
                best = unsteppedBest;
                takeWeights();
                apply();
                toAddressee();
                // Where both read the same least (the steps' lines down to where the addressee's were), the
                // addressee's lines reading larger tell them apart.
                const std::vector<std::pair<double, double>> without = blockLines();
                bool kept = readsLarger(steppedLeast, lines, reading(), without);
                for (size_t b = 0; fromRounds && b < blocks.size(); ++b)
                    if (blocks[b].weight > 0)
                        kept = kept && lines[b].first >= without[b].first - 0.005 &&
                               lines[b].second >= without[b].second - 0.005;
                if (kept) {
                    bestWeights = stepped;
                    best = steppedBest;
                    takeWeights();
                    apply();
                }
            } else {
                toAddressee();
            }
        };
        stepThenGive();
        // The manual set's share from the fields as they hold them, with the barcode, taken through the same
        // steps: kept where it then reads the least and the addressee's lines no smaller, one of them larger,
        // or the least larger and every other block no smaller, the addressee leading as far and by an ample
        // lead (AmpleLeast times its own) still. Both shares are the rounds': the room the addressee gives up
        // to the least there is room it reads with to spare.
        if (!fieldsShare.weights.empty()) {
            const std::vector<double> careOfWeights = bestWeights;
            const std::pair<double, double> careOfBest = best;
            const bool careOfLeadable = bestLeadable;
            const double careOfReading = reading(), careOfLead = score().second;
            const std::vector<std::pair<double, double>> careOfLines = blockLines();
            const std::vector<qint32> careOfExtents = standingExtents();
            bestWeights = fieldsShare.weights;
            best = fieldsShare.score;
            bestLeadable = fieldsShare.leadable;
            roundsLargest = fieldsShare.rounds;
            takeWeights();
            apply();
            stepThenGive();
            const auto takesFields = [&] {
                if (score().second < careOfLead - 0.001)
                    return false;
                const std::vector<std::pair<double, double>> lines = blockLines();
                if (readsLarger(reading(), lines, careOfReading, careOfLines))
                    return true;
                const auto named = std::ranges::find_if(blocks, &TBlock::named);
                bool kept =
                    reading() > careOfReading + 0.0025 &&
                    (named == blocks.end() || named->most >= othersOf() * NameLead * AmpleLeast - 0.005);
                for (size_t b = 0; kept && b < blocks.size(); ++b)
                    if (blocks[b].weight > 0 && !addresseeLine(blocks[b]))
                        kept = lines[b].first >= careOfLines[b].first - 0.005 &&
                               lines[b].second >= careOfLines[b].second - 0.005;
                return kept;
            };
            // Where it is not kept, the blocks that read its least and read larger in the care-of share take
            // the extents they stand at there, the addressee giving up the room they take, and it is weighed
            // again.
            const auto takeCareOfExtents = [&] {
                const double least = reading();
                return addresseeGivesRoom(careOfExtents, [&](size_t b) {
                    return !addresseeLine(blocks[b]) && blocks[b].least / RecipientFloorMm < least + 0.0025 &&
                           careOfLines[b].first > blocks[b].least + 0.005;
                });
            };
            if (takesFields() || (takeCareOfExtents() && takesFields())) {
                best = score();
                keepWeights();
                careOfShare = false;
            } else {
                bestWeights = careOfWeights;
                best = careOfBest;
                bestLeadable = careOfLeadable;
                takeWeights();
                apply();
            }
        }
        if (!barcodePrints && !larger && (!fieldsTrade || fieldsTrade->Least)) {
            const std::vector<double> untraded = bestWeights;
            tradeLeastForAddressee(lowest, hairShort ? 1.0 : 0.0, postalHeld, false);
            // Where no step gains, the sharing's least that the steps pass over is tried: a step may read the
            // lines as they read, and the next one below the least the sharing gives.
            if (bestWeights == untraded)
                tradeLeastForAddressee(lowest, 0.0, postalHeld, true);
            // Where the postal code's boxes across the label read below ample, the stop at ample keeps no
            // least of the face (the boxes read it): the trade goes on from where it stopped, to its steps
            // below the sharing's least and not below the boxes, weighing the face's least.
            if (const double boxes = crossingBoxes(); ampleHolds && boxes > 0 && boxes < AmpleLeast - 0.0025)
                tradeLeastForAddressee(std::max(boxes, twoSteps), 0.0, postalHeld, false, false, boxes);
            if (fieldsTrade && bestWeights != untraded)
                fieldsTrade->LeastTaken = true;
        } else if (barcodePrints && !larger && postalBelow(lowest)) {
            // With the barcode, the trade runs where the postal code's boxes across the label read below the
            // least it may take: the label's least text stays theirs.
            tradeLeastForAddressee(lowest, 0.0, postalHeld, false);
        }
        // Where the share kept counted care-of words as a line more, its least is ample and the share from
        // the fields as they hold them read the least times the addressee's em larger, the least that share
        // reads at (not below the floor) is tried once where it is lower, with the barcode too: the room the
        // line gave the address goes back to the addressee where the least times its em then grows by more
        // than a rounding against the face as the trade leaves it.
        const double fields = std::max(postalHeld ? fieldsLeast.second : fieldsLeast.first, 1.0);
        if (!larger && careOfShare && shared >= AmpleLeast && fieldsLeast.first > 0 &&
            (!fieldsTrade || fieldsTrade->Fields)) {
            const std::vector<double> untraded = bestWeights;
            tradeLeastForAddressee(fields, fields, postalHeld, false, true);
            if (fieldsTrade && bestWeights != untraded)
                fieldsTrade->Taken = true;
        }
    }
    // A label that sets care-of words apart keeps its addressee as designed: where the search took room from
    // it, the other blocks share the room the addressee as designed leaves, at the largest least size they
    // all read at there (the addressee takes what they leave), or a step smaller where the addressee gains
    // more than the least loses. Where keeping it costs a least short of ample more than the addressee gains
    // (the search's share reads a larger least, the least times the addressee's em larger by more than a
    // step, the addressee no more than the trade's steps below as designed), the search's share stays. An
    // ample least is not given up for it to one short of ample past the trade's steps below the search's: the
    // search's share is traded down to those steps instead, the addressee taking the room the others leave.
    bool searchedKept = false;
    if (careOf && !bestWeights.empty() && addressee && !addresseeReadsAsDesigned()) {
        const auto named = std::ranges::find_if(blocks, &TBlock::named);
        const std::vector<double> searched = bestWeights;
        const std::pair<double, double> searchedBest = best;
        const double searchedLeast = reading(), searchedProduct = product(),
                     searchedAddressee = named == blocks.end() ? -1 : named->most;
        std::vector<double> extents(blocks.size(), 0);
        // Whether every block reads at target (mm at the recipient's floor's scale) beside the addressee as
        // designed; extents: the room each then takes.
        const auto fits = [&](double target) {
            qint32 total = 0, rest = across.to - across.from;
            int filled = 0;
            for (size_t b = 0; b < blocks.size(); ++b) {
                TBlock& block = blocks[b];
                extents[b] = 0;
                if (block.weight <= 0)
                    continue;
                if (filled++ > 0)
                    rest -= TextGap;
                const qint32 extent = printedExtent(block, [&] {
                    return block.name ? addresseeReadsAsDesigned() : ownOf(block) >= target - 0.005;
                });
                if (extent < 0)
                    return false;
                extents[b] = extent;
                total += extent;
            }
            if (total > rest)
                return false;
            extents[size_t(named - blocks.begin())] += rest - total;
            return true;
        };
        double low = designedLeast * RecipientFloorMm, high = reading() * RecipientFloorMm;
        if (named != blocks.end() && low < high && fits(low)) {
            while (high > low * 1.005) {
                const double middle = (low + high) / 2;
                if (fits(middle))
                    low = middle;
                else
                    high = middle;
            }
            const auto shareAt = [&](double target) {
                if (!fits(target))
                    return false;
                for (size_t b = 0; b < blocks.size(); ++b)
                    if (blocks[b].weight > 0)
                        blocks[b].weight = extents[b];
                apply();
                return addresseeReadsAsDesigned() && reading() > designedLeast + 0.005 &&
                       score().second >= std::min(designedLead, NameLead) - 0.001;
            };
            if (shareAt(low)) {
                best = score();
                keepWeights();
                // A least a step smaller, the addressee taking the room the others then leave, is kept where
                // the least times the addressee's em grows by more than a rounding (the addressee's size steps
                // coarser than the lines'), as the trade weighs it without care-of words set apart.
                const double product = reading() * named->most, target = low / SizeStep;
                if (target >= designedLeast * RecipientFloorMm + 0.005 && shareAt(target) &&
                    reading() * named->most > product * TradeGain) {
                    best = score();
                    keepWeights();
                }
            }
            takeWeights();
            apply();
        }
        if (addresseeReadsAsDesigned() && searchedLeast > reading() + 0.0025 && searchedLeast < AmpleLeast &&
            searchedProduct > product() * SizeStep &&
            searchedAddressee >= addresseeDesigned.second / std::pow(SizeStep, MaxTradeSteps) - 0.005 &&
            searchedBest.second >= std::min(designedLead, NameLead) - 0.001) {
            bestWeights = searched;
            best = searchedBest;
            takeWeights();
            apply();
            searchedKept = true;
        } else if (const double traded = searchedLeast / std::pow(SizeStep, MaxTradeSteps);
                   addresseeReadsAsDesigned() && searchedLeast >= AmpleLeast &&
                   reading() < std::min(traded, AmpleLeast) - 0.0025) {
            const std::vector<double> designedWeights = bestWeights;
            const std::pair<double, double> designedBest = best;
            bestWeights = searched;
            best = searchedBest;
            takeWeights();
            apply();
            tradeLeastForAddressee(traded, 0.0, reading() < readingOf(true) - 0.0025, false);
            // Where the postal code's boxes across the label read below the steps' least, the face's least
            // text stays theirs: the trade goes on from where it stopped, down to them and not below ample.
            const double boxes = crossingBoxes();
            if (bestWeights != searched && boxes > 0 && boxes < traded - 0.0025)
                tradeLeastForAddressee(std::max(boxes, AmpleLeast), 0.0, reading() < readingOf(true) - 0.0025,
                                       false);
            searchedKept = bestWeights != searched;
            if (!searchedKept) {
                bestWeights = designedWeights;
                best = designedBest;
                takeWeights();
                apply();
            }
        }
    }
    // The room across an addressee gave up beside a frame of the other writing (placed: its rect before; the
    // part it keeps stands at the room's end) goes to the blocks before it, shared as they stand, the most of
    // it at which the addressee still leads as far and its lines read no smaller: kept where their least
    // then reads larger. Without the barcode only: with it, the least it weighed is what the smaller sizes
    // keep.
    const auto shareGivenUp = [&](TBlock& named, const TRect& placed) {
        const auto filled = [](const TBlock& b) { return b.weight > 0; };
        const TRect kept = named.frame->GetDesignRect();
        const TSpan was = acrossOf(placed, acrossX), now = acrossOf(kept, acrossX);
        if (&*std::find_if(blocks.rbegin(), blocks.rend(), filled) != &named ||
            (acrossX ? now.from != was.from : now.to != was.to))
            return;
        std::vector<double> extents(blocks.size(), 0);
        double others = 0;
        int count = 0;
        for (size_t b = 0; b < blocks.size(); ++b)
            if (blocks[b].weight > 0) {
                ++count;
                const TSpan s = acrossOf(blocks[b].frame->GetDesignRect(), acrossX);
                extents[b] = std::max(0, s.to - s.from - 2 * FrameMargin);
                if (&blocks[b] != &named)
                    others += extents[b];
            }
        const double rest = double(across.to - across.from) - double(TextGap) * (count - 1);
        const qint32 freed = qint32(rest - extents[size_t(&named - blocks.data())] - others);
        if (others <= 0 || freed <= 0)
            return;
        const double least = reading(), lead = score().second;
        std::vector<std::pair<double, double>> before;
        std::vector<double> weights;
        for (const TBlock& block : blocks) {
            before.push_back({block.least, block.most});
            weights.push_back(block.weight);
        }
        // The blocks before the addressee take `more` of the room it gave up: each as it stands, or
        // (leastOnly) those that read the least alone, the others keeping their extents and no block reading
        // smaller.
        const auto readsLeast = [&](size_t b) {
            return &blocks[b] != &named && before[b].first / RecipientFloorMm < least + 0.0025;
        };
        double leastOthers = 0;
        for (size_t b = 0; b < blocks.size(); ++b)
            if (blocks[b].weight > 0 && readsLeast(b))
                leastOthers += extents[b];
        const auto shareMore = [&](qint32 more, bool leastOnly) {
            for (size_t b = 0; b < blocks.size(); ++b)
                if (blocks[b].weight > 0)
                    blocks[b].weight = &blocks[b] == &named ? rest - (others + more)
                                       : !leastOnly         ? extents[b] * (others + more) / others
                                       : readsLeast(b)      ? extents[b] * (leastOthers + more) / leastOthers
                                                            : extents[b];
            apply();
            named.frame->SetDesignRect(kept);
            measure(named);
            bool leads = score().second >= lead - 0.001;
            for (size_t b = 0; b < blocks.size(); ++b)
                if (blocks[b].weight > 0 && (leastOnly || addresseeLine(blocks[b])))
                    leads = leads && blocks[b].least >= before[b].first - 0.005 &&
                            blocks[b].most >= before[b].second - 0.005;
            return leads;
        };
        for (const bool leastOnly : {false, true}) {
            if (leastOnly && (leastOthers <= 0 || leastOthers >= others))
                break;
            const qint32 low =
                PrintRooms::LargestHolding(0, freed, [&](qint32 more) { return shareMore(more, leastOnly); });
            if (low > 0 && shareMore(low, leastOnly) && reading() > least + 0.0025)
                return;
        }
        for (size_t b = 0; b < blocks.size(); ++b)
            blocks[b].weight = weights[b];
        apply();
        named.frame->SetDesignRect(kept);
        for (TBlock& block : blocks)
            measure(block);
    };
    // An addressee whose room across reaches beside a frame of the other writing (the postal code's boxes) is
    // held to the length left beside that frame; where its text reads larger over the room's whole length
    // (a long line that its share's width cannot help), it gives up the part across beside that frame.
    if (!bestWeights.empty()) {
        const auto whole = [&](TSpan s) { return s.from == fullAlong.from && s.to == fullAlong.to; };
        for (TBlock& block : blocks) {
            const TRect placed = block.frame->GetDesignRect();
            const TSpan span = acrossOf(placed, acrossX);
            if (!block.name || block.weight <= 0 || whole(alongOf(placed, acrossX)))
                continue;
            // One short of its lead takes the free room beside it once the label is shared.
            const double lead = score().second;
            if (lead < NameLead - 0.001)
                continue;
            const auto [least, most] = std::pair{block.least, block.most};
            TRect bestRect = placed;
            double bestMost = most;
            for (const TRect& r : crossing) {
                const TSpan beside = acrossOf(r, acrossX);
                if (overlap(beside, span) <= 0)
                    continue;
                for (const TSpan part : {TSpan{span.from, std::min(span.to, beside.from)},
                                         TSpan{std::max(span.from, beside.to), span.to}}) {
                    if (part.to - part.from <= 2 * FrameMargin + 1 || !whole(alongFor(part)))
                        continue;
                    block.frame->SetDesignRect(rectOf(acrossX, part, fullAlong));
                    measure(block);
                    if (block.least >= least - 0.005 && block.most > bestMost + 0.005 &&
                        score().second >= lead - 0.001) {
                        bestRect = block.frame->GetDesignRect();
                        bestMost = block.most;
                    }
                }
            }
            block.frame->SetDesignRect(bestRect);
            measure(block);
            if (bestRect != placed && !barcodePrints)
                shareGivenUp(block, placed);
        }
        best = score();
    }
    // Kept where more reads at its floor, or as much and the addressee leads further: by more than a
    // rounding, or up to its lead where the design left it just short of it.
    const bool leadsFurther = best.second > designedLead + 0.005 ||
                              (best.second >= NameLead - 0.001 && designedLead < NameLead - 0.001);
    // The addressee reads larger than designed, its least line no smaller than the label's least as designed
    // (a company line beside the name may give its room to the lines the label reads least).
    const auto addresseeLarger = [&] {
        if (!addressee)
            return false;
        const auto [least, most] = EmRangeMm(*addressee);
        return most > addresseeMost + 0.005 && least >= designedLeast * RecipientFloorMm - 0.005;
    };
    const auto addresseeKept = [&] {
        return addresseeDesigned.first < 0 || addresseeReadsAsDesigned() || searchedKept || addresseeLarger();
    };
    // Where the least reads as designed, the texts above it weigh: the first that reads otherwise reads
    // larger, the addressee no smaller.
    const auto restReadsLarger = [&] {
        if (addressee && EmRangeMm(*addressee).second < addresseeMost - 0.005)
            return false;
        const std::vector<double> now = sortedLeasts();
        for (size_t i = 0; i < now.size() && i < designedLeasts.size(); ++i)
            if (std::abs(now[i] - designedLeasts[i]) > 0.0025)
                return now[i] > designedLeasts[i];
        return false;
    };
    const bool better = larger
                            ? (best.first > designedLeast + 0.005 ||
                               (best.first >= designedLeast - 0.0025 && restReadsLarger())) &&
                                  best.second >= std::min(designedLead, NameLead) - 0.001 && addresseeKept()
                            : best.first > designedLeast + 0.005 ||
                                  (best.first >= std::min(designedLeast, 1.0) - 0.0025 && leadsFurther);
    if (bestWeights.empty() || !better) {
        for (size_t i = designed.size(); i-- > before;)
            designed[i].first->SetDesignRect(designed[i].second);
        designed.resize(before);
        return false;
    }
    // Only the frames that moved stay to be put back.
    return KeepMovedFrames(designed, before, moved);
}

bool PlaceLabelAddresseeBeside(TLayoutDocument& document, TMetaRect& addressee,
                               std::vector<std::pair<TDrawRect*, TRect>>& designed)
{
    if (document.LabelMode != LabelModeLabel || document.Paper.Kind != PaperLabel)
        return false;
    const std::vector<TMetaRect*> texts = SetTextFrames(document);
    if (std::find(texts.begin(), texts.end(), &addressee) == texts.end())
        return false;
    const bool acrossX = !addressee.Horizontal();
    const TRect room = LabelTextRoom(document, texts, acrossX);
    const TSpan fullAlong = alongOf(room, acrossX);
    const TRect placed = addressee.GetDesignRect();
    const TSpan span = acrossOf(placed, acrossX);
    // The free room across: the label's text room, up to the texts beside the addressee along the room's
    // length (their margins overlapping as the re-divided blocks' do), less the frames of the other writing.
    TSpan free{acrossOf(room, acrossX).from - FrameMargin, acrossOf(room, acrossX).to + FrameMargin};
    std::vector<TSpan> crossing;
    for (TMetaRect* text : texts) {
        const TRect r = text->GetDesignRect();
        if (text == &addressee || SmallestEmMm(*text) < 0 || overlap(alongOf(r, acrossX), fullAlong) <= 0)
            continue;
        const TSpan s = acrossOf(r, acrossX);
        if (text->Horizontal() != addressee.Horizontal() || (acrossX && dynamic_cast<TPosRect*>(text))) {
            crossing.push_back(s);
            continue;
        }
        if (s.from + s.to < span.from + span.to)
            free.from = std::max(free.from, s.to - (2 * FrameMargin - TextGap));
        else
            free.to = std::min(free.to, s.from + (2 * FrameMargin - TextGap));
    }
    free = {std::min(free.from, span.from), std::max(free.to, span.to)};
    // The parts of the free room clear of those frames across, each at the room's whole length.
    std::vector<TSpan> parts{free};
    for (const TSpan& c : crossing) {
        std::vector<TSpan> left;
        for (const TSpan& p : parts)
            for (const TSpan q : {TSpan{p.from, std::min(p.to, c.from)}, TSpan{std::max(p.from, c.to), p.to}})
                if (q.to - q.from > 2 * FrameMargin + 1)
                    left.push_back(q);
        parts = left;
    }
    const auto [least, most] = EmRangeMm(addressee);
    TRect bestRect = placed;
    double bestMost = most;
    for (const TSpan& part : parts) {
        const TRect r = rectOf(acrossX, part, fullAlong);
        if (r == placed)
            continue;
        addressee.SetDesignRect(r);
        const auto [l, m] = EmRangeMm(addressee);
        if (l >= least - 0.005 && m > bestMost + 0.005) {
            bestRect = r;
            bestMost = m;
        }
    }
    addressee.SetDesignRect(bestRect);
    if (bestRect == placed)
        return false;
    designed.push_back({&addressee, placed});
    return true;
}
