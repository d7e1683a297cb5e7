// The addressee's lead, kept after the passes: a short addressee takes the free room of the face, breaks at
// its blank, and the lines beside it step down to their floor.
#include "designers/PrintArrangement.h"

#include "designers/LabelArrangement.h"
#include "designers/LabelDocument.h"
#include "designers/LayoutDocument.h"
#include "designers/PrintArrangementShared.h"
#include "layoutobjects/BarcodeRect.h"
#include "layoutobjects/CorpRect.h"
#include "layoutobjects/NameRect.h"

#include <algorithm>
#include <cmath>
#include <functional>

using namespace PrintRooms;

namespace {

// The largest em of the recipient's address and company lines beside the addressee, 0 while none draws.
double besideMostMm(TLayoutDocument& document, const TMetaRect* addressee)
{
    double most = 0;
    for (TMetaRect* line : recipientLines(document))
        if (line != addressee && placedOn(document, line))
            most = std::max(most, EmRangeMm(*line).second);
    return most;
}

// The largest em of the sender's names and lines, 0 while none draws (a label has none).
double senderMostMm(TLayoutDocument& document)
{
    auto [frames, lines] = senderFrames(document);
    frames.insert(frames.end(), lines.begin(), lines.end());
    double most = 0;
    for (TMetaRect* frame : frames)
        if (frame && placedOn(document, frame))
            most = std::max(most, EmRangeMm(*frame).second);
    return most;
}

// Whether the addressee's text can break at its full-width space for the print: a company line, or a name
// frame that prints a firm's line in place of a name, not broken yet.
bool breakable(TMetaRect& addressee)
{
    if (auto* corp = dynamic_cast<TCorpRect*>(&addressee))
        return !corp->CorpBreak() && corp->Text().contains(QChar(0x3000));
    if (auto* name = dynamic_cast<TNameRect*>(&addressee))
        return !name->CorpBreak() && name->NameKind() == NameKindCompany && name->IgnoreName() &&
               name->Name().contains(QChar(0x3000));
    return false;
}

// Whether the addressee's text can break over further lines between its words: a company line, or a name
// frame that prints a firm's line in place of a name.
bool wrappable(TMetaRect& addressee)
{
    if (dynamic_cast<TCorpRect*>(&addressee))
        return true;
    const auto* name = dynamic_cast<TNameRect*>(&addressee);
    return name && name->NameKind() == NameKindCompany && name->IgnoreName();
}

} // namespace

TPrintArrangement::TGrowth TPrintArrangement::growNameAlong(TLayoutDocument& document, TMetaRect& name,
                                                            double factor, int scale)
{
    const bool acrossX = !name.Horizontal();
    const TRect r = name.GetDesignRect();
    const TSpan across = acrossOf(r, acrossX);
    const TSpan along = alongOf(r, acrossX);
    // The room between the face's margins and the nearest frame that draws in the name's row. A text frame
    // keeps its glyphs within its margins, so rows that meet by their margins stand apart and the name may
    // grow up to the frame; other frames keep a gap, the barcode its quiet zone. A column keeps the stamp's
    // corner free.
    const qint32 margin = document.LabelMode ? qint32(LabelEdgeMargin) : FaceMargin;
    const qint32 extent = acrossX ? document.DesignSize.height() : document.DesignSize.width();
    qint32 low = std::min(along.from, margin), high = std::max(along.to, extent - margin);
    if (acrossX && !document.LabelMode)
        low = std::max(low, std::min(along.from, stampFoot(document, along.from)));
    for (const auto& [o, text, barcode] : drawnBeside(document, name)) {
        if (overlap(acrossOf(o, acrossX), across) <= (text ? 2 * FrameMargin : 0))
            continue;
        const qint32 gap = text || barcode ? 0 : BandGap;
        const TSpan a = alongOf(o, acrossX);
        // A frame the name reaches into already keeps the name from growing on its side.
        if (a.from + a.to < along.from + along.to)
            low = std::max(low, std::min(along.from, a.to + gap));
        else
            high = std::min(high, std::max(along.to, a.from - gap));
    }
    const qint32 wanted = scale * qint32(std::ceil((along.to - along.from - 2 * FrameMargin) * (factor - 1)));
    const qint32 roomBefore = along.from - low, roomAfter = high - along.to;
    if (wanted <= 0 || roomBefore + roomAfter <= 0)
        return TGrowth::None;
    const auto [grown, allRoom] = growEvenly(along, roomBefore, roomAfter, wanted);
    m_designed.push_back({&name, r});
    name.SetDesignRect(rectOf(acrossX, across, grown));
    return allRoom ? TGrowth::AllRoom : TGrowth::Grown;
}

void TPrintArrangement::keepAddresseeLead(TLayoutDocument& document, std::vector<TDrawRect*>& moved)
{
    // A business card is its sender's own: its name need not lead.
    if (document.IsCardMode())
        return;
    TMetaRect* addressee = RecipientAddressee(document);
    if (!placedOn(document, addressee))
        return;
    // How far the addressee is short of its lead, 0 once it leads within a thousandth (as `addresseeLeads`
    // reads it): a lead of exactly 1.1 reads a rounding short.
    const auto shortOf = [&] {
        const double most = EmRangeMm(*addressee).second, beside = besideMostMm(document, addressee);
        return most <= 0 || beside <= 0 ? 0.0 : std::max(0.0, beside * AddresseeLead - most * 1.001);
    };
    if (shortOf() <= 0)
        return;
    const size_t start = m_designed.size();

    // More room for the addressee first. One way of growing by the scale that takes it nearest its lead;
    // true when it grew.
    const auto growBy = [&](const std::function<TGrowth(double, int)>& grow) {
        const double most = EmRangeMm(*addressee).second;
        if (most <= 0)
            return false;
        const double factor = besideMostMm(document, addressee) * AddresseeLead / most * 1.02;
        return growByBestScale([&](int scale) { return grow(factor, scale); }, shortOf);
    };
    // Along its line and across it, again while either grows it. A label whose addressee set its lines anew
    // (broken, wrapped) is re-divided for them first.
    const auto growRoom = [&](bool anew) {
        if (anew && document.LabelMode == LabelModeLabel)
            ArrangeLabel(document, m_designed, moved);
        for (int round = 0; round < 2 && shortOf() > 0; ++round) {
            const bool along = growBy(
                [&](double factor, int scale) { return growNameAlong(document, *addressee, factor, scale); });
            const bool across = shortOf() > 0 && growBy([&](double factor, int scale) {
                                    return growNameAcross(document, *addressee, factor, scale);
                                });
            if (!along && !across)
                break;
        }
    };
    growRoom(false);
    // A long firm line broken at its blank, where it then reads larger with the room it takes.
    if (shortOf() > 0 && breakable(*addressee)) {
        const double whole = EmRangeMm(*addressee).second;
        undo(start);
        setBreak(*addressee, true);
        growRoom(true);
        if (EmRangeMm(*addressee).second > whole + 0.005) {
            m_broken.push_back(addressee);
            AppendFrames(moved, {addressee});
        } else {
            undo(start);
            setBreak(*addressee, false);
            growRoom(false);
        }
    }

    // Then the lines beside it step down, none below its floor; the address no further than the sender's
    // band, capped below it, still reads below it.
    // crowded: a line the face already sets below its floor (a crowded label the wizard tells of) steps down
    // too, to about the lead and no further than the smaller floor of the sender's and the additional items'
    // text; only where nothing else let the addressee lead.
    const auto stepDown = [&](bool crowded) {
        if (shortOf() <= 0)
            return;
        const double target = EmRangeMm(*addressee).second / AddresseeLead / 1.001;
        const double belowSender = senderMostMm(document) / 0.97 * 1.001;
        for (TMetaRect* line : recipientLines(document)) {
            if (line == addressee || !placedOn(document, line))
                continue;
            const double least = SmallestEmMm(*line);
            const double own = crowded && least >= 0 && least < RecipientFloorMm - 0.005
                                   ? std::max(SenderFloorMm, target * 0.95)
                                   : RecipientFloorMm;
            const double floor = dynamic_cast<TAddressRect*>(line) ? std::max(own, belowSender) : own;
            // Sizes across step by whole pixels of the frame's width; its length steps finer.
            bool capped = capAcross(*line, target, floor);
            if (EmRangeMm(*line).second > target * 1.001)
                capped = capAlong(*line, target, floor) || capped;
            if (capped)
                AppendFrames(moved, {line});
        }
    };
    // Where stepping down leaves a firm's line short, it breaks over further lines between its words instead,
    // where it then reads larger with the room they take.
    std::vector<std::pair<TMetaRect*, TRect>> beside;
    for (TMetaRect* line : recipientLines(document))
        beside.push_back({line, line->GetDesignRect()});
    stepDown(false);
    if (shortOf() > 0 && wrappable(*addressee)) {
        for (const auto& [line, rect] : beside)
            line->SetDesignRect(rect);
        const double was = EmRangeMm(*addressee).second;
        const size_t kept = m_designed.size();
        setWrap(*addressee, besideMostMm(document, addressee) * AddresseeLead * 1.01);
        growRoom(true);
        // The room it took may let the lines beside it read larger (a label divided anew): it wraps for them.
        for (int round = 0; round < 3 && shortOf() > 0; ++round) {
            const double wanted = besideMostMm(document, addressee) * AddresseeLead * 1.01;
            if (wanted <= wrapOf(*addressee) + 0.005)
                break;
            setWrap(*addressee, wanted);
            growRoom(true);
        }
        if (EmRangeMm(*addressee).second > was + 0.005) {
            m_wrapped.push_back(addressee);
            AppendFrames(moved, {addressee});
        } else {
            undo(kept);
            setWrap(*addressee, 0);
        }
        stepDown(false);
    }
    stepDown(true);
    KeepMovedFrames(m_designed, start, moved);
}
