// A label's record re-divided over the label where its frames cannot hold the text at a readable size: the
// text blocks in their designed order take the label's free room, each at a readable size where it fits.
#pragma once

#include "core/Canvas.h"

#include <utility>
#include <vector>

class TDrawRect;
class TLayoutDocument;
class TMetaRect;

// The least distance of a re-divided block's text to the label's edges, in design pixels (2 mm); the frames'
// blank margins may reach into it.
constexpr int LabelEdgeMargin = 8;

// The text frames of the document's current set that show and have a place, in stacking order.
std::vector<TMetaRect*> SetTextFrames(const TLayoutDocument& document);

// The room of a label's text: the label less its margins, less the across extent of every other placed frame
// the text frames' blocks would meet (the barcode with its quiet zone, illustrations). acrossX: blocks stand
// side by side along x (vertical writing).
TRect LabelTextRoom(TLayoutDocument& document, const std::vector<TMetaRect*>& textFrames, bool acrossX);

// Where a text frame of a label sheet's record prints below its readable size (2 mm for the recipient's text,
// 1.5 mm for the additional items), its frames re-divide the label's text room in the design's reading order:
// an empty frame gives its room up, every other takes the room's whole length (a postal code keeps its
// boxes') and its share across by the lines its text needs, the name the largest. Kept only when the least
// text then reads larger than as designed. Every frame moved is added to designed with its rect before, and
// to moved; false when nothing moved. larger: re-divided where the design reads and leads too, kept where
// its least text then reads larger than as designed (a face without the barcode that must read no smaller
// than with it). careOf: a label whose address sets care-of words apart on a line of their own (the frame
// then runs its other lines on to hold them) re-divided as larger does. Re-divided to read larger, such a
// label keeps its addressee as designed: the other blocks share the room it leaves, at the largest least
// size they all read at there, unless that costs the least more than the addressee gains. leadFirst: a
// share in which the addressee leads, or would once the lines beside it step down to their floor, comes
// before one in which more reads at its floor. fieldsTrade: where given, whether the least the fields' share
// reads at may be traded for the addressee (Fields), and set where it was (Taken); likewise the label's own
// least without the barcode (Least, LeastTaken).
struct TLabelFieldsTrade
{
    bool Fields = true;
    bool Taken = false;
    bool Least = true;
    bool LeastTaken = false;
};
bool ArrangeLabel(TLayoutDocument& document, std::vector<std::pair<TDrawRect*, TRect>>& designed,
                  std::vector<TDrawRect*>& moved, bool larger = false, bool careOf = false,
                  bool leadFirst = false, TLabelFieldsTrade* fieldsTrade = nullptr);
// A label's addressee held to the length a frame of the other writing (the postal code's boxes) leaves beside
// it takes instead the free room across beside that frame, at the room's whole length, where it reads larger
// there, its least no smaller. Its rect before is added to designed; false when it did not move.
bool PlaceLabelAddresseeBeside(TLayoutDocument& document, TMetaRect& addressee,
                               std::vector<std::pair<TDrawRect*, TRect>>& designed);
