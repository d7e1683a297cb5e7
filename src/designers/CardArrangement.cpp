// A business card's text frames sharing the card's text room.
#include "designers/CardArrangement.h"

#include "designers/LabelArrangement.h"
#include "designers/LabelDocument.h"
#include "designers/LayoutDocument.h"
#include "designers/PrintArrangement.h"
#include "designers/PrintArrangementShared.h"
#include "designers/TextDivision.h"
#include "layoutobjects/CorpRect.h"
#include "layoutobjects/PosRect.h"

#include <algorithm>

bool ArrangeCard(TLayoutDocument& document, std::vector<std::pair<TDrawRect*, TRect>>& designed,
                 std::vector<TDrawRect*>& moved)
{
    if (document.LabelMode != LabelModeCard)
        return false;
    const TNameRect* name = document.DetailedSet ? document.Detailed().Name : document.Simple().Name;
    if (!name->Visible())
        return false;
    const bool acrossX = !name->Horizontal();
    const auto roleOf = [&](const TDrawRect* frame) {
        if (frame == name)
            return TTextRole::Name;
        if (document.DetailedSet) {
            const auto& corp = document.Detailed().Corp;
            const TTextRole roles[] = {TTextRole::Company, TTextRole::Department, TTextRole::Title};
            for (size_t i = 0; i < corp.size(); ++i)
                if (frame == corp[i])
                    return roles[i];
        }
        if (dynamic_cast<const TPosRect*>(frame))
            return TTextRole::Postal;
        return frame->GetKind() == KindAddition ? TTextRole::Contact : TTextRole::Line;
    };
    std::vector<TDividedText> all, shared, fixed;
    const std::vector<TMetaRect*> texts = SetTextFrames(document);
    for (TMetaRect* text : texts) {
        const TDividedText divided{text, roleOf(text), FloorMm(text->GetKind() == KindAddition)};
        all.push_back(divided);
        // A postal code's boxes, and a frame written the other way, keep their places.
        if (divided.Role == TTextRole::Postal || text->Horizontal() != name->Horizontal()) {
            if (HasText(text))
                fixed.push_back(divided);
        } else {
            shared.push_back(divided);
        }
    }
    const TTextScore asDesigned = ScoreTexts(all);
    if (shared.empty() || TextsRead(asDesigned))
        return false;

    TRect room = LabelTextRoom(document, texts, acrossX);
    for (const TDividedText& text : fixed)
        room = RoomBeside(room, text.Frame->GetDesignRect(), acrossX);
    const size_t before = designed.size();
    for (const TDividedText& text : shared)
        designed.push_back({text.Frame, text.Frame->GetDesignRect()});
    const auto putBack = [&] {
        for (size_t i = designed.size(); i-- > before;)
            designed[i].first->SetDesignRect(designed[i].second);
    };
    // How far the name frame's largest text leads the largest of the other texts, the postal code's boxes
    // aside; the lead itself where no other text draws, 0 where the name draws none.
    const auto nameLead = [&] {
        double own = 0, others = 0;
        for (const TDividedText& text : all) {
            const double most = HasText(text.Frame) && !text.Frame->GetDesignRect().IsEmpty()
                                     ? EmRangeMm(*text.Frame).second
                                     : -1;
            if (text.Frame == name)
                own = most;
            else if (text.Role != TTextRole::Postal)
                others = std::max(others, most);
        }
        return own <= 0 ? 0.0 : others <= 0 ? PrintRooms::AddresseeLead : own / others;
    };
    // The texts kept in place, narrowed to their order, and shared over the room. A frame given the room's
    // whole length may set its lines anew smaller (an address that runs its lines on), so the share does not
    // always read better: kept in place where that reads better and the name leads as far as in the share,
    // up to an addressee's lead.
    const TTextScore inPlace = KeepTextsInOrder(acrossX, shared, fixed);
    const double inPlaceLead = nameLead();
    std::vector<TRect> kept;
    for (const TDividedText& text : shared)
        kept.push_back(text.Frame->GetDesignRect());
    putBack();
    TTextScore best = room.IsEmpty() ? TTextScore{-1, false, -1} : DivideTexts(room, acrossX, shared, fixed);
    if (inPlace > best && inPlaceLead >= std::min(nameLead(), PrintRooms::AddresseeLead) - 0.001) {
        for (size_t i = 0; i < shared.size(); ++i)
            shared[i].Frame->SetDesignRect(kept[i]);
        best = inPlace;
    }
    if (best <= asDesigned) {
        putBack();
        designed.resize(before);
        return false;
    }
    // Only the frames that moved stay to be put back.
    return KeepMovedFrames(designed, before, moved);
}
