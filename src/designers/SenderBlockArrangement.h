// The print-time places of the message side's sender block: where a member would print below the sender's
// readable size, or the names smaller than the block's own lines, the members re-divide the block, and the
// block takes free room of the face where its own room is too small. Never stored.
#pragma once

#include "core/Canvas.h"

#include <vector>

class TDesignDocument;
class TMetaRect;
class TSenderRect;

class TSenderBlockArrangement
{
public:
    TSenderBlockArrangement() = default;
    TSenderBlockArrangement(const TSenderBlockArrangement&) = delete;
    TSenderBlockArrangement& operator=(const TSenderBlockArrangement&) = delete;
    ~TSenderBlockArrangement() { Restore(); }

    // Arranges the document's sender block as it prints; false when it prints as designed.
    bool Arrange(TDesignDocument& document);
    // Lays the block out as designed again.
    void Restore();

private:
    TSenderRect* m_block = nullptr;
    TRect m_designed;
};

// The text frames of the design that print: the free text frames and the sender block's shown members.
std::vector<TMetaRect*> DesignTextFrames(const TDesignDocument& document);

// Whether a text of the design would print below its readable size (the sender's 1.5 mm; the message side has
// no recipient), the sender block arranged as the print arranges it.
bool DesignPrintsBelowFloor(TDesignDocument& document);
