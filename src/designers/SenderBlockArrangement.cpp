// The sender block's members re-divided at print time, the block grown into the face's free room where
// needed.
#include "designers/SenderBlockArrangement.h"

#include "designers/BandSpans.h"
#include "designers/DesignDocument.h"
#include "designers/PrintArrangement.h"
#include "designers/TextDivision.h"
#include "layoutobjects/SenderRect.h"

#include <algorithm>
#include <cmath>

namespace {

// A grown block keeps 5 mm from the paper's edges and 2 mm from the frames beside it.
constexpr qint32 BlockPaperMargin = 19;
constexpr qint32 FrameGap = 8;

TTextRole roleOf(int member)
{
    switch (member) {
    case SimplePostal:
    case DetailedPostal:
        return TTextRole::Postal;
    case SimpleName:
    case DetailedName:
        return TTextRole::Name;
    case DetailedCompany:
        return TTextRole::Company;
    case DetailedDepartment:
    case DetailedSpareCorpLine:
        return TTextRole::Department;
    case DetailedTitle:
        return TTextRole::Title;
    default:
        return TTextRole::Line;
    }
}

// The block's shown members as laid out now.
std::vector<TDividedText> blockTexts(const TSenderRect& block)
{
    std::vector<TDividedText> texts;
    for (const int index : block.ShownMembers())
        if (!block.Member(index)->GetDesignRect().IsEmpty())
            texts.push_back({block.Member(index), roleOf(index), SenderFloorMm});
    return texts;
}

// The members share the block's room; the postal code's boxes keep their place and are only read.
TTextScore divideBlock(const TSenderRect& block, bool acrossX)
{
    TRect room = block.MemberRoom();
    std::vector<TDividedText> shared, fixed;
    for (const TDividedText& text : blockTexts(block)) {
        if (text.Role != TTextRole::Postal) {
            shared.push_back(text);
        } else if (HasText(text.Frame)) {
            fixed.push_back(text);
            room = RoomBeside(room, text.Frame->GetDesignRect(), acrossX);
        }
    }
    return DivideTexts(room, acrossX, shared, fixed);
}

// The block's rect grown by the share of the free room about it on the face: up to the paper's margins and
// a gap before the frames beside it; frames it already overlaps as designed stay under or over it.
std::vector<TRect> grownRects(const TDesignDocument& document, const TSenderRect& block)
{
    const TRect b = block.GetBlockDesignRect();
    const QSize paper = document.PaperPixelSize;
    qint32 left = std::min(b.left, BlockPaperMargin), top = std::min(b.top, BlockPaperMargin);
    qint32 right = std::max(b.right, paper.width() - BlockPaperMargin);
    qint32 bottom = std::max(b.bottom, paper.height() - BlockPaperMargin);
    std::vector<TRect> others;
    for (const TDrawRect* other : document.ZOrder) {
        if (other == &block || !other->Visible() || other->GetDesignRect().IsEmpty())
            continue;
        // A text frame with nothing to print gives its room up.
        if (auto* text = const_cast<TDrawRect*>(other)->AsText(); text && SmallestEmMm(*text) < 0)
            continue;
        const TRect r = other->GetDesignRect();
        if (intersects(r, b))
            continue;
        others.push_back(r);
        const bool besideX = overlap({r.top, r.bottom}, {b.top, b.bottom}) > 0;
        const bool besideY = overlap({r.left, r.right}, {b.left, b.right}) > 0;
        if (besideX && r.right <= b.left)
            left = std::max(left, r.right + FrameGap);
        if (besideX && r.left >= b.right)
            right = std::min(right, r.left - FrameGap);
        if (besideY && r.bottom <= b.top)
            top = std::max(top, r.bottom + FrameGap);
        if (besideY && r.top >= b.bottom)
            bottom = std::min(bottom, r.top - FrameGap);
    }
    std::vector<TRect> out;
    for (const double share : {0.0625, 0.125, 0.1875, 0.25, 0.375, 0.5, 0.75, 1.0}) {
        const auto grow = [&](qint32 from, qint32 limit) {
            return from + qint32(std::round((limit - from) * share));
        };
        const TRect g{grow(b.left, std::min(left, b.left)), grow(b.top, std::min(top, b.top)),
                      grow(b.right, std::max(right, b.right)), grow(b.bottom, std::max(bottom, b.bottom))};
        // A frame met across a corner ends the growth.
        if (std::any_of(others.begin(), others.end(), [&](const TRect& r) { return intersects(r, g); }))
            break;
        if (g != b && (out.empty() || out.back() != g))
            out.push_back(g);
    }
    return out;
}

bool placedIn(const TDesignDocument& document, const TDrawRect* frame)
{
    return frame && frame->Visible() && !frame->GetDesignRect().IsEmpty() &&
           std::find(document.ZOrder.begin(), document.ZOrder.end(), frame) != document.ZOrder.end();
}

} // namespace

bool TSenderBlockArrangement::Arrange(TDesignDocument& document)
{
    Restore();
    TSenderRect* block = document.SenderBlock();
    if (!placedIn(document, block) || block->MemberRoom().IsEmpty())
        return false;
    block->UpdateImage(false);
    const TTextScore asDesigned = ScoreTexts(blockTexts(*block));
    if (TextsRead(asDesigned))
        return false;

    m_block = block;
    m_designed = block->GetBlockDesignRect();
    const bool acrossX = !block->GetHorizontal();
    TTextScore best = divideBlock(*block, acrossX);
    TRect bestRect = m_designed;
    // Still below the floor: the block takes free room of the face, the least that holds it.
    if (std::get<0>(best) < 1.0 - 0.0025) {
        for (const TRect& grown : grownRects(document, *block)) {
            block->SetBlockDesignRect(grown);
            block->UpdateImage(false);
            const TTextScore now = divideBlock(*block, acrossX);
            if (now > best) {
                best = now;
                bestRect = grown;
            }
            if (std::get<0>(best) >= 1.0 - 0.0025)
                break;
        }
    }
    if (best <= asDesigned) {
        Restore();
        return false;
    }
    if (block->GetBlockDesignRect() != bestRect) {
        block->SetBlockDesignRect(bestRect);
        block->UpdateImage(false);
        divideBlock(*block, acrossX);
    }
    return true;
}

void TSenderBlockArrangement::Restore()
{
    if (!m_block)
        return;
    m_block->SetBlockDesignRect(m_designed);
    m_block = nullptr;
}

std::vector<TMetaRect*> DesignTextFrames(const TDesignDocument& document)
{
    std::vector<TMetaRect*> frames;
    for (TDrawRect* frame : document.ZOrder) {
        if (!frame->Visible())
            continue;
        if (auto* block = dynamic_cast<TSenderRect*>(frame)) {
            for (const int index : block->ShownMembers())
                frames.push_back(block->Member(index));
        } else if (auto* text = frame->AsText()) {
            frames.push_back(text);
        }
    }
    return frames;
}

bool DesignPrintsBelowFloor(TDesignDocument& document)
{
    TSenderBlockArrangement arrangement;
    arrangement.Arrange(document);
    for (TMetaRect* frame : DesignTextFrames(document)) {
        if (!frame->Visible() || frame->GetDesignRect().IsEmpty())
            continue;
        const double em = SmallestEmMm(*frame);
        // A text squeezed out of its frame altogether prints nothing at all.
        if (em >= 0 ? em < SenderFloorMm - 0.005 : DropsText(*frame))
            return true;
    }
    return false;
}
