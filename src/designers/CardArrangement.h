// A business card's text re-divided over the card where its frames would print a text below its readable size
// or the firm's lines smaller than the address and contacts: the card's text frames share its text room in
// their designed order.
#pragma once

#include "core/Canvas.h"

#include <utility>
#include <vector>

class TDrawRect;
class TLayoutDocument;

// Where a card's text frames (the name, the company, department and title lines, the address and the contacts;
// a postal code keeps its place) print a text below its readable size (2 mm for the name, company and address
// frames, 1.5 mm for the contacts) or out of the order of sizes (the firm's lines at least as large as the
// address and contacts, each company line no larger than the one before it), they share the card's text room.
// Kept only when the card then reads better than designed. Every frame moved is added to designed with its rect
// before, and to moved; false when nothing moved.
bool ArrangeCard(TLayoutDocument& document, std::vector<std::pair<TDrawRect*, TRect>>& designed,
                 std::vector<TDrawRect*>& moved);
