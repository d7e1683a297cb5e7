// Text frames re-divided over a room at print time where they would read below their readable sizes or out of
// their order: each takes a share across by the lines its text needs, the names and company lines at least as
// large as the address and contact lines, each company line no larger than the one before it.
#pragma once

#include "core/Canvas.h"

#include <tuple>
#include <vector>

class TMetaRect;

// What a text is to the order of sizes: the company lines in their order, the names, and the address and
// contact lines the names are never smaller than; a postal code is only read. A card's contacts (Contact) read
// a little below its address (Line) too.
enum class TTextRole { Postal, Company, Department, Title, Name, Line, Contact };

struct TDividedText
{
    TMetaRect* Frame;
    TTextRole Role;
    double FloorMm;
};

// How texts read: the least em against its floor (1 at or above it), whether the order of sizes holds, and
// that least itself; a larger score reads better.
using TTextScore = std::tuple<double, bool, double>;

// Whether the texts read at their floors and in their order as they stand.
bool TextsRead(const TTextScore& score);

// The score of texts as they stand; a text without content does not count.
TTextScore ScoreTexts(const std::vector<TDividedText>& texts);

// Whether a text frame has anything to print.
bool HasText(const TMetaRect* frame);

// The room left beside a frame that keeps its place in it (a postal code's boxes): after its row, or along
// after it where acrossX, on the side of the room away from it.
TRect RoomBeside(const TRect& room, const TRect& kept, bool acrossX);

// Gives texts their shares across the room in their designed order (down it, or from right to left where
// acrossX, the lines standing side by side along x), each along the room's whole length; a text without
// content gives its room up (its rect emptied). Lines that still read larger than the names, and company
// lines larger than the ones before them, are narrowed about their middle. fixed texts keep their places and
// only count in the score. Answers the score the texts are left at.
TTextScore DivideTexts(const TRect& room, bool acrossX, const std::vector<TDividedText>& texts,
                       const std::vector<TDividedText>& fixed = {});

// The texts kept in their designed places, each narrowed across about its middle to the order of sizes as
// DivideTexts keeps it. Answers the score the texts are left at.
TTextScore KeepTextsInOrder(bool acrossX, const std::vector<TDividedText>& texts,
                            const std::vector<TDividedText>& fixed = {});
