// A smaller barcode, or none, never reads smaller than a larger one: the face arranged at every larger size.
#include "designers/PrintArrangement.h"

#include "designers/BandSpans.h"
#include "designers/LabelArrangement.h"
#include "designers/LayoutDocument.h"
#include "designers/LayoutPrint.h"
#include "designers/PrintArrangementShared.h"
#include "layoutobjects/BarcodeRect.h"
#include "layoutobjects/CorpRect.h"
#include "layoutobjects/NameRect.h"
#include "layoutobjects/PosRect.h"

#include <algorithm>
#include <deque>
#include <optional>

using namespace PrintRooms;

namespace {

// How much smaller a text may read and still count as reading as large, in mm.
constexpr double SizeTolerance = 0.005;
// How much larger the recipient's least times its addressee reads where the addressee gives room to it.
constexpr double TradeGain = 1.01;

// The least em in mm of the sender's texts (a label's additional items with them) and of the recipient's,
// postal codes aside, as the face stands; -1 where none draws.
struct TFaceLeast
{
    double Sender = -1;
    double Recipient = -1;
    // Every text frame's least em, and the addressee's largest (its name, the honorific aside).
    std::vector<std::pair<TMetaRect*, double>> Frames;
    double Addressee = -1;
    // The postal codes' boxes' least em.
    std::vector<std::pair<TMetaRect*, double>> Boxes;
};

TFaceLeast faceLeast(TLayoutDocument& document)
{
    TFaceLeast least;
    for (TDrawRect* frame : document.Stacking) {
        auto* text = frame->AsText();
        if (!text || !frame->Visible())
            continue;
        const double em = SmallestEmMm(*text);
        if (em < 0)
            continue;
        if (dynamic_cast<TPosRect*>(frame)) {
            least.Boxes.push_back({text, em});
            continue;
        }
        least.Frames.push_back({text, em});
        const quint8 kind = frame->GetKind();
        double& at = kind == KindSenderAddress || kind == KindSenderName || kind == KindAddition
                         ? least.Sender
                         : least.Recipient;
        at = at < 0 ? em : std::min(at, em);
    }
    if (TMetaRect* addressee = RecipientAddressee(document); addressee && addressee->Visible())
        least.Addressee = EmRangeMm(*addressee).second;
    return least;
}

// Whether a face reads no smaller anywhere than another: every text the other draws it draws, as large.
bool readsAsLarge(const TFaceLeast& a, const TFaceLeast& b)
{
    for (const auto& theirs : b.Frames) {
        const auto mine = std::find_if(a.Frames.begin(), a.Frames.end(),
                                       [&](const auto& own) { return own.first == theirs.first; });
        if (mine == a.Frames.end() || mine->second < theirs.second - SizeTolerance)
            return false;
    }
    return true;
}

// Whether a face reads smaller than another: one of its least texts below the other's, or dropped.
bool readsSmaller(const TFaceLeast& a, const TFaceLeast& b)
{
    const auto below = [](double mine, double theirs) {
        return theirs >= 0 && (mine < 0 || mine < theirs - SizeTolerance);
    };
    return below(a.Sender, b.Sender) || below(a.Recipient, b.Recipient);
}

// Whether a face reads no text larger than another and one smaller, the postal codes' boxes and the
// addressee's largest em counted too: where their least ties, the other still reads larger.
bool readsBelow(const TFaceLeast& a, const TFaceLeast& b)
{
    bool below = b.Addressee >= 0 && a.Addressee < b.Addressee - SizeTolerance;
    if (a.Addressee > b.Addressee + SizeTolerance)
        return false;
    using TEms = std::vector<std::pair<TMetaRect*, double>> TFaceLeast::*;
    for (const TEms list : {&TFaceLeast::Frames, &TFaceLeast::Boxes}) {
        if ((a.*list).size() != (b.*list).size())
            return false;
        for (const auto& mine : a.*list) {
            const auto theirs = std::find_if((b.*list).begin(), (b.*list).end(),
                                             [&](const auto& other) { return other.first == mine.first; });
            if (theirs == (b.*list).end() || mine.second > theirs->second + SizeTolerance)
                return false;
            below = below || mine.second < theirs->second - SizeTolerance;
        }
    }
    return below;
}

// A face as an arrangement left it: what puts the design back (the rects before the first move, the
// company ratios as designed, the lines it broke) and where it put the frames.
struct TArrangedFace
{
    std::vector<std::pair<TDrawRect*, TRect>> Designed;
    std::vector<std::pair<TNameRect*, TRatios>> DesignedRatios;
    std::vector<TMetaRect*> Broken;
    std::vector<std::pair<TMetaRect*, double>> Wrapped;
    std::vector<std::pair<TDrawRect*, TRect>> Places;
    std::vector<std::pair<TNameRect*, TRatios>> Ratios;
    TFaceLeast Least;
    // Whether a label traded its own least for the addressee.
    bool LeastTraded = false;
};

} // namespace

void TPrintArrangement::keepSizes(TLayoutDocument& document, std::vector<TDrawRect*>& moved)
{
    if (m_atLargerSize)
        return;
    TBarcodeRect* barcode = document.DetailedSet ? document.Detailed().Barcode : document.Simple().Barcode;
    if (!barcode)
        return;
    const bool shown = placedOn(document, barcode);
    const int size = barcode->SizeIndex();
    // The face as an arrangement left it; first moved first, so that the designed rect comes first.
    const auto taken = [&](const TPrintArrangement& a, std::vector<std::pair<TDrawRect*, TRect>> cut) {
        TArrangedFace face;
        face.Designed = std::move(cut);
        face.Designed.insert(face.Designed.end(), a.m_designed.begin(), a.m_designed.end());
        for (const auto& designed : face.Designed)
            if (std::none_of(face.Places.begin(), face.Places.end(),
                             [&](const auto& place) { return place.first == designed.first; }))
                face.Places.push_back({designed.first, designed.first->GetDesignRect()});
        face.DesignedRatios = a.m_ratios;
        for (const auto& designed : a.m_ratios)
            if (std::none_of(face.Ratios.begin(), face.Ratios.end(),
                             [&](const auto& kept) { return kept.first == designed.first; }))
                face.Ratios.push_back({designed.first, ratiosOf(*designed.first)});
        face.Broken = a.m_broken;
        for (TMetaRect* line : a.m_wrapped)
            face.Wrapped.push_back({line, wrapOf(*line)});
        face.Least = faceLeast(document);
        face.LeastTraded = a.m_labelFieldsTrade.LeastTaken;
        return face;
    };
    // The sizes the paper offers above the one printed; every one of them where the barcode does not print.
    std::vector<int> larger;
    for (int index = shown ? size + 1 : 0; index < int(BarcodeSizes.size()); ++index)
        if (PaperBarcodeOffer(document, index) == TBarcodeOffer::Offered)
            larger.push_back(index);
    if (larger.empty())
        return;

    const TArrangedFace here = taken(*this, {});
    AppendFrames(moved, Restore());
    // The face arranged again as it stands (labelLarger: a label re-divided over its own room to read larger;
    // fieldsTrade: its fields' share may trade their least for the addressee; leastTrade: the label its own).
    const auto arrangedAgain = [&](bool labelLarger, bool fieldsTrade, bool leastTrade,
                                   std::vector<std::pair<TDrawRect*, TRect>> cut) {
        TPrintArrangement again;
        again.m_atLargerSize = true;
        again.m_labelLarger = labelLarger;
        again.m_labelFieldsTrade.Fields = fieldsTrade;
        again.m_labelFieldsTrade.Least = leastTrade;
        again.Arrange(document);
        TArrangedFace face = taken(again, std::move(cut));
        again.Restore();
        return face;
    };

    // The face arranged at each larger size as a print at that size arranges it, from the design: the bars
    // centred where they stand, a label's frames giving up that size's quiet zone as its design would.
    const TRect place = barcode->GetDesignRect();
    const bool visible = barcode->Visible(), stacked = document.StackingIndex(barcode) >= 0;
    const bool label = document.LabelMode == LabelModeLabel && document.Paper.Kind == PaperLabel;
    // The face at a size (labelLarger: a label re-divided over its own room to read larger).
    const auto arrangedAt = [&](int index, bool labelLarger) {
        barcode->SetSizeIndex(index);
        barcode->SetVisible(true);
        if (document.StackingIndex(barcode) < 0)
            document.InsertIntoStacking(barcode, false);
        std::vector<std::pair<TDrawRect*, TRect>> cut;
        if (label)
            document.MakeRoomForBarcode([&cut](TDrawRect& frame) {
                cut.push_back({&frame, frame.GetDesignRect()});
            });
        TArrangedFace face = arrangedAgain(labelLarger, true, true, cut);
        for (auto it = cut.rbegin(); it != cut.rend(); ++it)
            it->first->SetDesignRect(it->second);
        barcode->SetSizeIndex(size);
        barcode->SetDesignRect(place);
        barcode->SetVisible(visible);
        if (!stacked)
            document.RemoveFromStacking(barcode);
        return face;
    };
    // Stable addresses: a label's re-divided faces are added as the sizes are weighed.
    std::deque<TArrangedFace> faces;
    for (const int index : larger)
        faces.push_back(arrangedAt(index, false));

    // What a print at each larger size keeps, from the largest down, as that print weighs it: its own face
    // where that reads no smaller than what every size above it keeps, else what the size above keeps or, a
    // label, its own room re-divided to read larger where that reads no smaller than it. This face then
    // keeps its own on the same terms.
    std::vector<const TArrangedFace*> kept(larger.size());
    // Whether a face's addressee reads smaller than one a size above it keeps.
    const auto addresseeBelow = [&](const TArrangedFace& face, size_t from) {
        return face.Least.Addressee >= 0 &&
               std::any_of(kept.begin() + std::ptrdiff_t(from), kept.end(), [&](const TArrangedFace* above) {
                   return above->Least.Addressee > face.Least.Addressee + SizeTolerance;
               });
    };
    // A label re-divided to read larger, kept where every text reads as large as on its own face and the
    // addressee larger.
    const auto largerThan = [](const TArrangedFace& reDivided, const TArrangedFace& face) {
        return readsAsLarge(reDivided.Least, face.Least) &&
               reDivided.Least.Addressee > face.Least.Addressee + SizeTolerance;
    };
    // A label's face that reads no text larger than another and one smaller (their least tying) reads
    // smaller than it too: against the next size's face, and the faces of its own weighed against the one
    // taken.
    const auto readsLess = [&](const TFaceLeast& least, const TFaceLeast& other) {
        return readsSmaller(least, other) || (label && readsBelow(least, other));
    };
    for (size_t i = larger.size(); i-- > 0;) {
        kept[i] = &faces[i];
        bool smaller = false;
        for (size_t j = i + 1; !smaller && j < larger.size(); ++j)
            smaller = readsSmaller(faces[i].Least, kept[j]->Least);
        // A tie: the size's print takes its own room re-divided only where that reads the addressee no
        // smaller than the face above too (as it weighs it against that face grown back).
        const bool tie = !smaller && i + 1 < larger.size() && readsLess(faces[i].Least, kept[i + 1]->Least);
        if (smaller || tie) {
            kept[i] = kept[i + 1];
            if (label) {
                faces.push_back(arrangedAt(larger[i], true));
                if (!readsLess(faces.back().Least, kept[i]->Least) &&
                    (!tie || faces.back().Least.Addressee >= kept[i]->Least.Addressee - SizeTolerance))
                    kept[i] = &faces.back();
            }
        }
        if (kept[i] == &faces[i] && label && addresseeBelow(faces[i], i + 1)) {
            faces.push_back(arrangedAt(larger[i], true));
            if (largerThan(faces.back(), faces[i]))
                kept[i] = &faces.back();
        }
    }
    const TArrangedFace* chosen = readsLess(here.Least, kept.front()->Least) ? kept.front() : &here;
    for (const TArrangedFace* face : kept)
        if (readsSmaller(here.Least, face->Least)) {
            chosen = kept.front();
            break;
        }
    // A face that takes a larger size's face for its least texts keeps its own addressee: the name grows back
    // into the room the absent barcode, or its smaller quiet zone, leaves, where nothing then reads smaller
    // than on the larger size's face. A label's frames that print the barcode stay as the larger size cut
    // them.
    const auto regrowName = [&](const TArrangedFace& face) {
        TMetaRect* name = RecipientAddressee(document);
        if ((shown && document.LabelMode) || here.Least.Addressee <= face.Least.Addressee + SizeTolerance ||
            !placedOn(document, name))
            return;
        const TRect before = name->GetDesignRect();
        const auto shortOf = [&] { return std::max(0.0, here.Least.Addressee - EmRangeMm(*name).second); };
        const double wants = here.Least.Addressee / face.Least.Addressee;
        // A label's addressee first takes the free room beside a frame of the other writing (the postal
        // code's boxes) at the label's whole length, as the label's own face may set it.
        bool grown = label && PlaceLabelAddresseeBeside(document, *name, m_designed);
        if (shortOf() > 0)
            grown = growByBestScale(
                        [&](int scale) { return growNameAcross(document, *name, wants * 1.02, scale); },
                        shortOf) ||
                    grown;
        if (shortOf() > 0)
            grown = growByBestScale(
                        [&](int scale) { return growNameAlong(document, *name, wants * 1.02, scale); },
                        shortOf) ||
                    grown;
        if (!grown)
            return;
        const TFaceLeast least = faceLeast(document);
        if (readsAsLarge(least, face.Least) && least.Addressee > face.Least.Addressee + SizeTolerance)
            AppendFrames(moved, {name});
        else
            name->SetDesignRect(before);
    };
    const auto put = [&](const TArrangedFace& face) {
        for (const auto& [frame, rect] : face.Places) {
            frame->SetDesignRect(rect);
            AppendFrames(moved, {frame});
        }
        for (const auto& [name, ratios] : face.Ratios) {
            setRatios(*name, ratios);
            AppendFrames(moved, {name});
        }
        for (TMetaRect* line : face.Broken) {
            setBreak(*line, true);
            AppendFrames(moved, {line});
        }
        m_wrapped.clear();
        for (const auto& [line, mm] : face.Wrapped) {
            setWrap(*line, mm);
            m_wrapped.push_back(line);
            AppendFrames(moved, {line});
        }
        m_designed = face.Designed;
        m_ratios = face.DesignedRatios;
        m_broken = face.Broken;
    };
    // A label's face as it prints where kept for a larger size's: its addressee grown back.
    const auto grownLeast = [&](const TArrangedFace& face) {
        put(face);
        regrowName(face);
        const TFaceLeast least = faceLeast(document);
        AppendFrames(moved, Restore());
        return least;
    };
    // A label keeps a face of its own over a larger size's only where it reads no smaller than that face
    // grown back, its addressee included.
    const TArrangedFace* largerFace = chosen;
    std::optional<TFaceLeast> largerGrown;
    const auto asLargeAsGrown = [&](const TFaceLeast& least) {
        if (!largerGrown)
            largerGrown = grownLeast(*largerFace);
        return !readsSmaller(least, *largerGrown) &&
               least.Addressee >= largerGrown->Addressee - SizeTolerance;
    };
    // A label that traded the least its fields' share reads at for the addressee and then reads smaller than
    // a larger size's face is arranged again without that trade, and then, where it traded its own least
    // too, without either; it keeps the first such face that reads no smaller, as its own.
    TArrangedFace untraded;
    const auto keepsUntraded = [&] {
        return !readsLess(untraded.Least, chosen->Least) && asLargeAsGrown(untraded.Least);
    };
    if (chosen != &here && label && m_labelFieldsTrade.Taken) {
        untraded = arrangedAgain(m_labelLarger, false, true, {});
        if (keepsUntraded())
            chosen = &untraded;
    }
    if (chosen != &here && chosen != &untraded && label &&
        (here.LeastTraded || (m_labelFieldsTrade.Taken && untraded.LeastTraded))) {
        untraded = arrangedAgain(m_labelLarger, false, false, {});
        if (keepsUntraded())
            chosen = &untraded;
    }
    const bool ownFace = chosen == &here || chosen == &untraded;
    // A label's room that a larger size's quiet zone cuts short reads smaller than its own: where its design
    // reads smaller than a larger size's face, it is first re-divided over its own room to read larger, and
    // keeps that where it reads no smaller than the larger size's, each grown back. A label that keeps its
    // own face with its addressee smaller than a larger size's (the design read and led, the larger size's
    // re-divided) is re-divided too, as each larger size's print weighs its own.
    TArrangedFace own;
    if (!ownFace && label) {
        own = arrangedAgain(true, true, true, {});
        if (!readsLess(own.Least, chosen->Least) && asLargeAsGrown(grownLeast(own)))
            chosen = &own;
    } else if (chosen == &here && label && !m_labelLarger && addresseeBelow(here, 0)) {
        own = arrangedAgain(true, true, true, {});
        if (largerThan(own, here))
            chosen = &own;
        // Else the face a larger size keeps where it reads every text as large and the addressee larger,
        // the smallest such size's.
        for (size_t i = 0; chosen == &here && i < kept.size(); ++i)
            if (largerThan(*kept[i], here))
                chosen = kept[i];
    }

    put(*chosen);
    // The larger zone holds this one; a frame its rounding leaves a pixel inside gives way.
    if (chosen != &here && shown && !document.LabelMode)
        clearBarcode(document, moved);
    if (chosen != &here && !document.LabelMode)
        keepOwnSenderBand(document, here.Places, here.Designed, here.Ratios, here.DesignedRatios, moved);
    // A face without the barcode then keeps its own recipient where that reads as large as the face so grown
    // and larger somewhere; one that prints the barcode keeps the rest of the larger size's face as it
    // stands, as the smaller sizes weighed it.
    if (ownFace)
        return;
    regrowName(*chosen);
    if (!shown && !document.LabelMode)
        keepOwnRecipient(document,
                         {here.Places, here.Designed, here.Ratios, here.DesignedRatios, here.Broken, here.Wrapped,
                          chosen->Least.Addressee},
                         moved);
}

namespace {

bool takes(const std::vector<std::pair<TDrawRect*, TRect>>& frames, const TDrawRect* frame)
{
    return std::any_of(frames.begin(), frames.end(), [&](const auto& entry) { return entry.first == frame; });
}

} // namespace

TPrintArrangement::TOwnFrames
TPrintArrangement::ownFrames(const std::vector<TDrawRect*>& frames,
                             const std::vector<std::pair<TNameRect*, TRatios>>& ratios) const
{
    TOwnFrames own;
    for (TDrawRect* frame : frames)
        own.Taken.push_back({frame, frame->GetDesignRect()});
    // This face's ratios, else as designed.
    using TNameRatios = std::vector<std::pair<TNameRect*, TRatios>>;
    for (const TNameRatios* list : std::initializer_list<const TNameRatios*>{&ratios, &m_ratios})
        for (const auto& entry : *list)
            if (takes(own.Taken, entry.first) &&
                std::none_of(own.OwnRatios.begin(), own.OwnRatios.end(),
                             [&](const auto& r) { return r.first == entry.first; })) {
                own.TakenRatios.push_back({entry.first, ratiosOf(*entry.first)});
                own.OwnRatios.push_back(entry);
            }
    return own;
}

void TPrintArrangement::setOwn(const TOwnFrames& frames,
                               const std::vector<std::pair<TDrawRect*, TRect>>& places) const
{
    for (const auto& taken : frames.Taken) {
        TDrawRect* frame = taken.first;
        const auto own =
            std::find_if(places.begin(), places.end(), [&](const auto& p) { return p.first == frame; });
        if (own != places.end())
            frame->SetDesignRect(own->second);
        else if (const std::optional<TRect> first = rectBeforeMoves(frame))
            frame->SetDesignRect(*first);
    }
    for (const auto& [name, ratios] : frames.OwnRatios)
        setRatios(*name, ratios);
}

void TPrintArrangement::keepOwnDesigned(const TOwnFrames& frames,
                                        const std::vector<std::pair<TDrawRect*, TRect>>& designed,
                                        const std::vector<std::pair<TNameRect*, TRatios>>& designedRatios)
{
    for (const auto& entry : designed)
        if (takes(frames.Taken, entry.first))
            m_designed.push_back(entry);
    for (const auto& entry : designedRatios)
        if (takes(frames.Taken, entry.first) &&
            std::none_of(m_ratios.begin(), m_ratios.end(),
                         [&](const auto& r) { return r.first == entry.first; }))
            m_ratios.push_back(entry);
}

void TPrintArrangement::restoreTaken(const TOwnFrames& frames)
{
    for (const auto& [frame, rect] : frames.Taken)
        frame->SetDesignRect(rect);
    for (const auto& [name, ratios] : frames.TakenRatios)
        setRatios(*name, ratios);
}

void TPrintArrangement::keepOwnSenderBand(TLayoutDocument& document,
                                          const std::vector<std::pair<TDrawRect*, TRect>>& places,
                                          const std::vector<std::pair<TDrawRect*, TRect>>& designed,
                                          const std::vector<std::pair<TNameRect*, std::array<double, 3>>>& ratios,
                                          const std::vector<std::pair<TNameRect*, std::array<double, 3>>>& designedRatios,
                                          std::vector<TDrawRect*>& moved)
{
    std::vector<TDrawRect*> band;
    for (TMetaRect* frame : SenderBandFrames(document))
        if (frame)
            band.push_back(frame);
    const auto inBand = [&](const TDrawRect* frame) {
        return std::find(band.begin(), band.end(), frame) != band.end();
    };
    // The band as the larger size's face set it, to go back to.
    const TOwnFrames own = ownFrames(band, ratios);
    const TFaceLeast larger = faceLeast(document);
    const size_t belowFloor = FramesBelowFloor(document).size();
    const bool parted = SenderBlockParted(document);

    // This face's band: its own places, else as designed.
    setOwn(own, places);

    // It stands clear of every other frame that draws and of the quiet zone, reads no smaller anywhere and
    // larger than the band it replaces, and the face keeps what it kept.
    TBarcodeRect* barcode = document.DetailedSet ? document.Detailed().Barcode : document.Simple().Barcode;
    const bool zone = barcode && placedOn(document, barcode);
    bool clear = true;
    for (TDrawRect* frame : band) {
        if (!clear || !drawsOnFace(document, frame))
            continue;
        if (zone && intersects(frame->GetDesignRect(), barcode->ClearRect()))
            clear = false;
        for (TDrawRect* other : document.Stacking)
            if (clear && !inBand(other) && drawsOnFace(document, other) &&
                intersects(frame->GetDesignRect(), other->GetDesignRect()))
                clear = false;
    }
    const TFaceLeast least = faceLeast(document);
    if (clear && readsAsLarge(least, larger) && least.Sender > larger.Sender + SizeTolerance &&
        FramesBelowFloor(document).size() <= belowFloor && (!SenderBlockParted(document) || parted)) {
        keepOwnDesigned(own, designed, designedRatios);
        AppendFrames(moved, band);
        return;
    }
    restoreTaken(own);
}

bool TPrintArrangement::keepOwnRecipient(TLayoutDocument& document, const TOwnRecipient& own,
                                         std::vector<TDrawRect*>& moved)
{
    const auto recipient = [](const TDrawRect* frame) {
        const quint8 kind = frame->GetKind();
        return kind == KindRecipientPostal || kind == KindRecipientAddress || kind == KindRecipientName;
    };
    // The face as taken, to go back to.
    std::vector<TDrawRect*> frames;
    for (TDrawRect* frame : document.CurrentSet())
        if (recipient(frame))
            frames.push_back(frame);
    const TOwnFrames ownTaken = ownFrames(frames, own.Ratios);
    const auto& before = ownTaken.Taken;
    const std::vector<TMetaRect*> brokenBefore = m_broken;
    std::vector<std::pair<TMetaRect*, double>> wrappedBefore;
    for (TMetaRect* line : m_wrapped)
        wrappedBefore.push_back({line, wrapOf(*line)});
    const TFaceLeast taken = faceLeast(document);
    std::vector<std::pair<TMetaRect*, std::pair<double, double>>> ems;
    for (const auto& [frame, rect] : before)
        if (TMetaRect* text = frame->AsText(); text && drawsOnFace(document, frame))
            ems.push_back({text, EmRangeMm(*text)});
    const size_t belowFloor = FramesBelowFloor(document).size();
    const bool led = addresseeLeads(document);
    const bool parted = SenderBlockParted(document);

    // This face's own recipient: its places, else as designed, its company ratios, broken and wrapped lines.
    setOwn(ownTaken, own.Places);
    const auto setLines = [&](const std::vector<TMetaRect*>& broken,
                              const std::vector<std::pair<TMetaRect*, double>>& wrapped) {
        for (TMetaRect* line : m_broken)
            setBreak(*line, false);
        for (TMetaRect* line : m_wrapped)
            setWrap(*line, 0);
        m_broken = broken;
        for (TMetaRect* line : m_broken)
            setBreak(*line, true);
        m_wrapped.clear();
        for (const auto& [line, mm] : wrapped) {
            setWrap(*line, mm);
            m_wrapped.push_back(line);
        }
    };
    setLines(own.Broken, own.Wrapped);

    // A sender frame grown over the room the larger size's quiet zone left it may reach with the blank end
    // of its line into the recipient's own place: it gives that length up where it then draws the same text
    // as large. Anything else that meets the recipient keeps the face as taken.
    const size_t start = m_designed.size();
    const std::vector<TMetaRect*> band = SenderBandFrames(document);
    const auto drawn = [](TMetaRect& frame) {
        frame.UpdateImage(false);
        QString text;
        for (const TDisplayItem& item : frame.Metafile().Items())
            if (item.kind == TDisplayItem::Text)
                text += item.text;
        return text;
    };
    const auto givesUp = [&](TMetaRect& frame, const TRect& place) {
        if (std::find(band.begin(), band.end(), &frame) == band.end())
            return false;
        const bool acrossX = !frame.Horizontal();
        const TRect r = frame.GetDesignRect();
        TSpan along = alongOf(r, acrossX);
        const TSpan theirs = alongOf(place, acrossX);
        if (theirs.from > along.from)
            along.to = std::min(along.to, theirs.from);
        else if (theirs.to < along.to)
            along.from = std::max(along.from, theirs.to);
        if (along.to - along.from <= 2 * FrameMargin)
            return false;
        const std::pair<double, double> em = EmRangeMm(frame);
        const QString text = drawn(frame);
        m_designed.push_back({&frame, r});
        frame.SetDesignRect(rectOf(acrossX, acrossOf(r, acrossX), along));
        const std::pair<double, double> now = EmRangeMm(frame);
        return now.first >= em.first - SizeTolerance && now.second >= em.second - SizeTolerance &&
               drawn(frame) == text && !intersects(frame.GetDesignRect(), place);
    };
    // An own addressee that reads smaller than on the face taken grows into the room this face leaves it, as
    // far as it read there.
    if (TMetaRect* name = RecipientAddressee(document); name && placedOn(document, name)) {
        const double most = EmRangeMm(*name).second;
        const auto shortOf = [&] { return std::max(0.0, own.TakenAddressee - EmRangeMm(*name).second); };
        if (most > 0 && shortOf() > SizeTolerance) {
            const double wants = own.TakenAddressee / most * 1.02;
            growByBestScale([&](int scale) { return growNameAcross(document, *name, wants, scale); },
                            shortOf);
            if (shortOf() > SizeTolerance)
                growByBestScale([&](int scale) { return growNameAlong(document, *name, wants, scale); },
                                shortOf);
        }
    }
    bool clear = true;
    for (TDrawRect* other : document.Stacking) {
        if (!clear || recipient(other) || !drawsOnFace(document, other))
            continue;
        for (const auto& [frame, rect] : before) {
            if (!drawsOnFace(document, frame))
                continue;
            const TRect place = frame->GetDesignRect();
            const TBarcodeRect* barcode = other->AsBarcode();
            if (!intersects(place, barcode ? barcode->ClearRect() : other->GetDesignRect()))
                continue;
            if (barcode || !other->AsText() || !givesUp(*other->AsText(), place)) {
                clear = false;
                break;
            }
        }
    }
    // Each of the recipient's texts reads no smaller at either end of its sizes, and one larger; or the
    // addressee's largest alone reads smaller, yet no smaller than on the larger size's face, where the
    // recipient's least reads no smaller and gains more than the addressee loses.
    TMetaRect* addressee = RecipientAddressee(document);
    bool larger = false, asLarge = true, addresseeSmaller = false;
    for (const auto& [text, em] : ems) {
        const auto now = drawsOnFace(document, text) ? EmRangeMm(*text) : std::pair(-1.0, -1.0);
        larger = larger || now.first > em.first + SizeTolerance || now.second > em.second + SizeTolerance;
        // Its least, where that is another line than its largest (a firm's line in the name's frame), stays.
        if (text == addressee && now.second < em.second - SizeTolerance &&
            (now.first >= em.first - SizeTolerance || em.first >= em.second - SizeTolerance))
            addresseeSmaller = true;
        else
            asLarge = asLarge && now.first >= em.first - SizeTolerance && now.second >= em.second - SizeTolerance;
    }
    const TFaceLeast least = faceLeast(document);
    const bool traded = !addresseeSmaller ||
                        (least.Addressee >= own.TakenAddressee - SizeTolerance &&
                         least.Recipient >= taken.Recipient - SizeTolerance &&
                         least.Recipient * least.Addressee > taken.Recipient * taken.Addressee * TradeGain);
    // Every other text, the sender's with them, reads as large as it did.
    TFaceLeast others = taken;
    std::erase_if(others.Frames, [&](const auto& frame) { return frame.first == addressee; });
    if (clear && asLarge && larger && traded && readsAsLarge(least, others) &&
        FramesBelowFloor(document).size() <= belowFloor && (addresseeLeads(document) || !led) &&
        (!SenderBlockParted(document) || parted)) {
        keepOwnDesigned(ownTaken, own.Designed, own.DesignedRatios);
        AppendFrames(moved, frames);
        for (const auto& [name, ratios] : ownTaken.OwnRatios)
            AppendFrames(moved, {name});
        for (size_t i = start; i < m_designed.size(); ++i)
            AppendFrames(moved, {m_designed[i].first});
        for (TMetaRect* line : brokenBefore)
            AppendFrames(moved, {line});
        for (const auto& [line, mm] : wrappedBefore)
            AppendFrames(moved, {line});
        return true;
    }
    undo(start);
    restoreTaken(ownTaken);
    setLines(brokenBefore, wrappedBefore);
    return false;
}
