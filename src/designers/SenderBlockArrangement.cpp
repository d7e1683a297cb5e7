// The sender block's members re-divided at print time, the block grown into the face's free room where
// needed.
#include "designers/SenderBlockArrangement.h"

#include "designers/BandSpans.h"
#include "designers/DesignDocument.h"
#include "designers/PrintArrangement.h"
#include "layoutobjects/CorpRect.h"
#include "layoutobjects/PosRect.h"
#include "layoutobjects/SenderRect.h"

#include <algorithm>
#include <cmath>
#include <tuple>

namespace {

// A little above the floor, so that a member rounded to pixels still reads at it.
constexpr double Headroom = 1.04;
constexpr int MaxRounds = 12;
// The blank margin of a member on each side, and the least gap between the texts of two members, in design
// pixels.
constexpr int MemberMargin = 4;
constexpr int MemberGap = 2;
// A grown block keeps 5 mm from the paper's edges and 2 mm from the frames beside it.
constexpr qint32 PaperMargin = 19;
constexpr qint32 FrameGap = 8;

// The kinds of member: the company lines in the order of their sizes, the names, and the address and contact
// lines the names are never smaller than.
enum class TRole { Postal, Company, Department, Title, Name, Line };

TRole roleOf(int member)
{
    switch (member) {
    case SimplePostal:
    case DetailedPostal:
        return TRole::Postal;
    case SimpleName:
    case DetailedName:
        return TRole::Name;
    case DetailedCompany:
        return TRole::Company;
    case DetailedDepartment:
    case DetailedSpareCorpLine:
        return TRole::Department;
    case DetailedTitle:
        return TRole::Title;
    default:
        return TRole::Line;
    }
}

bool nameFamily(TRole role)
{
    return role != TRole::Postal && role != TRole::Line;
}

// Whether a member has anything to print for the sender shown.
bool hasText(const TMetaRect* frame)
{
    if (const auto* postal = dynamic_cast<const TPosRect*>(frame))
        return !postal->Text().isEmpty();
    if (const auto* address = dynamic_cast<const TAddressRect*>(frame))
        return !(address->GetLine(0) + address->GetLine(1) + address->GetLine(2)).isEmpty();
    if (const auto* name = dynamic_cast<const TNameRect*>(frame))
        return !(name->Name() + name->Company() + name->GetCorpLine(0) + name->GetCorpLine(1) +
                 name->GetCorpLine(2))
                    .isEmpty();
    if (const auto* corp = dynamic_cast<const TCorpRect*>(frame))
        return !corp->Text().isEmpty();
    if (const auto* item = dynamic_cast<const TAdditionRect*>(frame))
        return !(item->Text() + item->FollowingText()).isEmpty();
    return false;
}

// The text heights a member wants across: each address line, each name with its company lines, one for the
// others.
double wantedUnits(const TMetaRect* frame)
{
    if (const auto* address = dynamic_cast<const TAddressRect*>(frame)) {
        double units = 0;
        for (int i = 0; i < 3; ++i)
            units += address->GetLine(i).isEmpty() ? 0 : 1.1;
        return units;
    }
    if (const auto* name = dynamic_cast<const TNameRect*>(frame)) {
        const bool company = name->NameKind() == NameKindCompany;
        double units = name->Name().isEmpty() ? 0 : 1.125 * (1 + (company ? 0 : name->GetJointCount()));
        if (company)
            for (const QString& line :
                 {name->Company(), name->GetCorpLine(0), name->GetCorpLine(1), name->GetCorpLine(2)})
                units += line.isEmpty() ? 0 : 0.8;
        return units;
    }
    return 1;
}

struct TMember
{
    TMetaRect* frame;
    TRole role;
    double weight = 0;
    double least = -1; // the least em in mm; -1 when it draws nothing
    double most = -1;
    bool fixed = false; // keeps its place: only read
};

void measure(TMember& member)
{
    const auto [least, most] = EmRangeMm(*member.frame);
    member.least = least;
    member.most = most;
}

// How the members read: the least against the floor (1 at or above it), whether every name reads at least as
// large as the lines and the company lines keep their order, and the least itself.
using TScore = std::tuple<double, bool, double>;

TScore score(const std::vector<TMember>& members)
{
    double least = 100;
    double lines = 0;
    double names = 100;
    // The least and the largest em of each company line.
    std::array<std::pair<double, double>, 3> corp{{{100, 0}, {100, 0}, {100, 0}}};
    for (const TMember& m : members) {
        if (m.weight <= 0)
            continue;
        // A text that draws nothing reads at none.
        least = std::min(least, std::max(m.least, 0.0) / SenderFloorMm);
        if (m.least < 0)
            continue;
        if (m.role == TRole::Line)
            lines = std::max(lines, m.most);
        else if (nameFamily(m.role))
            names = std::min(names, m.least);
        if (m.role == TRole::Company || m.role == TRole::Department || m.role == TRole::Title) {
            auto& [low, high] = corp[size_t(int(m.role) - int(TRole::Company))];
            low = std::min(low, m.least);
            high = std::max(high, m.most);
        }
    }
    bool order = names + 0.001 >= lines;
    for (size_t i = 1; i < corp.size(); ++i)
        for (size_t j = 0; j < i; ++j)
            order = order &&
                    (corp[i].second == 0 || corp[j].first == 100 || corp[j].first + 0.001 >= corp[i].second);
    return {std::min(least, 1.0), order, least};
}

// The room the members share and the along extent of the members beside a postal code that keeps its place.
struct TRoom
{
    TSpan across;
    TSpan along;
};

class TDivision
{
public:
    TDivision(TSenderRect& block, bool acrossX) : m_block(block), m_acrossX(acrossX) {}

    // Re-divides the block's member room as it now stands; the best score reached, the members left at it.
    TScore Divide()
    {
        collect();
        if (m_members.empty())
            return {0, false, 0};
        TScore best{-1, false, -1};
        std::vector<double> bestWeights;
        for (int round = 0; round < MaxRounds; ++round) {
            apply();
            const TScore now = scored();
            if (now > best) {
                best = now;
                bestWeights.clear();
                for (const TMember& m : m_members)
                    bestWeights.push_back(m.weight);
            }
            if (!adjustWeights())
                break;
        }
        for (size_t i = 0; i < m_members.size(); ++i)
            m_members[i].weight = bestWeights[i];
        apply();
        keepOrder();
        return scored();
    }

private:
    TScore scored() const
    {
        std::vector<TMember> all = m_members;
        all.insert(all.end(), m_fixed.begin(), m_fixed.end());
        return score(all);
    }

    void collect()
    {
        m_members.clear();
        m_fixed.clear();
        const TRect room = m_block.MemberRoom();
        m_room = {acrossOf(room, m_acrossX), alongOf(room, m_acrossX)};
        std::vector<TMember> found;
        for (const int index : m_block.ShownMembers()) {
            TMetaRect* frame = m_block.Member(index);
            if (frame->GetDesignRect().IsEmpty())
                continue;
            const TRole role = roleOf(index);
            if (role == TRole::Postal) {
                // The postal code's boxes keep their place; the members beside it begin after it.
                if (!hasText(frame))
                    continue;
                const TRect r = frame->GetDesignRect();
                TSpan& side = m_acrossX ? m_room.along : m_room.across;
                const TSpan own = m_acrossX ? alongOf(r, m_acrossX) : acrossOf(r, m_acrossX);
                if ((own.from + own.to) / 2 < (side.from + side.to) / 2)
                    side.from = std::max(side.from, own.to);
                else
                    side.to = std::min(side.to, own.from);
                // It reads as the block's size sets it.
                TMember postal{frame, role, 1, -1, -1, true};
                measure(postal);
                m_fixed.push_back(postal);
                continue;
            }
            found.push_back({frame, role, hasText(frame) ? wantedUnits(frame) : 0});
        }
        // In the designed order across: down the block, or from right to left in vertical writing; members
        // side by side along each take a line of their own.
        std::stable_sort(found.begin(), found.end(), [&](const TMember& a, const TMember& b) {
            const TSpan sa = acrossOf(a.frame->GetDesignRect(), m_acrossX);
            const TSpan sb = acrossOf(b.frame->GetDesignRect(), m_acrossX);
            return m_acrossX ? sa.from + sa.to > sb.from + sb.to : sa.from + sa.to < sb.from + sb.to;
        });
        m_members = std::move(found);
    }

    TRect make(TSpan across, TSpan along) const
    {
        return m_acrossX ? TRect{across.from, along.from, across.to, along.to}
                         : TRect{along.from, across.from, along.to, across.to};
    }

    // Shares the room across by the weights: lines of one text height, an empty member none. A member's
    // margins are blank: the rects overlap by them, their text a small gap apart.
    void apply()
    {
        double units = 0;
        int filled = 0;
        for (const TMember& m : m_members)
            if (m.weight > 0) {
                units += m.weight;
                ++filled;
            }
        if (units <= 0)
            return;
        const TSpan across = m_room.across;
        const double height = (double(across.to - across.from) - double(MemberGap) * (filled - 1)) / units;
        qint32 at = m_acrossX ? across.to : across.from;
        int placed = 0;
        for (TMember& m : m_members) {
            if (m.weight <= 0) {
                m.frame->SetDesignRect(TRect{});
                continue;
            }
            // The last member takes the pixels rounding leaves.
            qint32 extent = qint32(std::floor(m.weight * height));
            if (++placed == filled)
                extent = m_acrossX ? at - across.from : across.to - at;
            const TSpan text = m_acrossX ? TSpan{at - extent, at} : TSpan{at, at + extent};
            at = m_acrossX ? text.from - MemberGap : text.to + MemberGap;
            m.frame->SetDesignRect(make({text.from - MemberMargin, text.to + MemberMargin}, m_room.along));
        }
        for (TMember& m : m_members)
            measure(m);
    }

    // A member reads about in proportion to its share: those below the floor, and names and company lines
    // below what they must lead, grow; the others give room up. False when every member is settled.
    bool adjustWeights()
    {
        double lines = 0;
        std::array<double, 3> corp{};
        for (const TMember& m : m_members) {
            if (m.weight <= 0 || m.least < 0)
                continue;
            if (m.role == TRole::Line)
                lines = std::max(lines, m.most);
            if (m.role == TRole::Company || m.role == TRole::Department || m.role == TRole::Title)
                corp[size_t(int(m.role) - int(TRole::Company))] =
                    std::max(corp[size_t(int(m.role) - int(TRole::Company))], m.most);
        }
        bool settled = true;
        for (TMember& m : m_members) {
            if (m.weight <= 0)
                continue;
            double need = m.least > 0 ? SenderFloorMm * Headroom / m.least : 2.0;
            if (m.least > 0 && nameFamily(m.role)) {
                need = std::max(need, lines * 1.01 / m.least);
                // A company line leads the lines after it.
                for (int after = int(m.role) + 1; after <= int(TRole::Title); ++after)
                    need = std::max(need, corp[size_t(after - int(TRole::Company))] * 1.01 / m.least);
            }
            const double factor = std::clamp(need, 0.6, 1.8);
            if (factor > 1.0 || factor < 0.95) {
                m.weight *= factor;
                settled = false;
            }
        }
        return !settled;
    }

    // Narrows a member across, about its middle, so that it reads no larger than target, yet not below the
    // floor.
    void narrowTo(TMember& m, double target)
    {
        if (m.most <= target * 1.001)
            return;
        const TRect r = m.frame->GetDesignRect();
        const TSpan span = acrossOf(r, m_acrossX);
        const auto narrowed = [&](qint32 kept) {
            const qint32 from = span.from + (span.to - span.from - kept) / 2;
            return make({from, from + kept}, alongOf(r, m_acrossX));
        };
        const auto mostAt = [&](qint32 kept) {
            m.frame->SetDesignRect(narrowed(kept));
            return EmRangeMm(*m.frame).second;
        };
        // The widest extent at which it reads no larger than the target; then the least at which it reads.
        qint32 low = 2 * MemberMargin + 1, high = span.to - span.from;
        while (low < high) {
            const qint32 middle = (low + high + 1) / 2;
            if (mostAt(middle) <= target * 1.001)
                low = middle;
            else
                high = middle - 1;
        }
        m.frame->SetDesignRect(narrowed(low));
        if (SmallestEmMm(*m.frame) < SenderFloorMm - 0.005) {
            qint32 up = low, full = span.to - span.from;
            while (up < full) {
                const qint32 middle = (up + full) / 2;
                m.frame->SetDesignRect(narrowed(middle));
                if (SmallestEmMm(*m.frame) < SenderFloorMm - 0.005)
                    up = middle + 1;
                else
                    full = middle;
            }
            m.frame->SetDesignRect(narrowed(up));
        }
        measure(m);
    }

    // Where the shares could not set it, the lines keep to the names' size and each company line to the one
    // before it; the room they do not need stays blank about them.
    void keepOrder()
    {
        // The company lines first: a line narrowed to the one before it may read a pixel step below it.
        for (const TRole role : {TRole::Department, TRole::Title}) {
            double before = 100;
            for (const TMember& m : m_members)
                if (m.weight > 0 && m.least > 0 && int(m.role) < int(role) &&
                    int(m.role) >= int(TRole::Company))
                    before = std::min(before, m.least);
            if (before == 100)
                continue;
            for (TMember& m : m_members)
                if (m.weight > 0 && m.least > 0 && m.role == role)
                    narrowTo(m, std::max(before, SenderFloorMm));
        }
        double names = 100;
        for (const TMember& m : m_members)
            if (m.weight > 0 && m.least > 0 && nameFamily(m.role))
                names = std::min(names, m.least);
        if (names == 100)
            return;
        for (TMember& m : m_members)
            if (m.weight > 0 && m.least > 0 && m.role == TRole::Line)
                narrowTo(m, std::max(names, SenderFloorMm));
    }

    TSenderRect& m_block;
    const bool m_acrossX;
    TRoom m_room{};
    std::vector<TMember> m_members;
    std::vector<TMember> m_fixed;
};

// The members of the block as laid out now, measured.
std::vector<TMember> laidOutMembers(TSenderRect& block)
{
    std::vector<TMember> members;
    for (const int index : block.ShownMembers()) {
        TMetaRect* frame = block.Member(index);
        if (frame->GetDesignRect().IsEmpty() || !hasText(frame))
            continue;
        TMember m{frame, roleOf(index), 1};
        measure(m);
        members.push_back(m);
    }
    return members;
}

// The block's rect grown by the share of the free room about it on the face: up to the paper's margins and
// a gap before the frames beside it; frames it already overlaps as designed stay under or over it.
std::vector<TRect> grownRects(const TDesignDocument& document, const TSenderRect& block)
{
    const TRect b = block.GetBlockDesignRect();
    const QSize paper = document.PaperPixelSize;
    qint32 left = std::min(b.left, PaperMargin), top = std::min(b.top, PaperMargin);
    qint32 right = std::max(b.right, paper.width() - PaperMargin);
    qint32 bottom = std::max(b.bottom, paper.height() - PaperMargin);
    std::vector<TRect> others;
    for (const TDrawRect* other : document.ZOrder) {
        if (other == &block || !other->Visible() || other->GetDesignRect().IsEmpty())
            continue;
        // A text frame with nothing to print gives its room up.
        if (auto* text = dynamic_cast<TMetaRect*>(const_cast<TDrawRect*>(other));
            text && SmallestEmMm(*text) < 0)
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
    std::vector<TMember> designed = laidOutMembers(*block);
    if (designed.empty())
        return false;
    const TScore asDesigned = score(designed);
    // A member with text that draws nothing where it stands reads at none.
    if (std::get<0>(asDesigned) >= 1.0 - 0.0025 && std::get<1>(asDesigned))
        return false;

    m_block = block;
    m_designed = block->GetBlockDesignRect();
    const bool acrossX = !block->GetHorizontal();
    TDivision division(*block, acrossX);
    TScore best = division.Divide();
    TRect bestRect = m_designed;
    // Still below the floor: the block takes free room of the face, the least that holds it.
    if (std::get<0>(best) < 1.0 - 0.0025) {
        for (const TRect& grown : grownRects(document, *block)) {
            block->SetBlockDesignRect(grown);
            block->UpdateImage(false);
            const TScore now = division.Divide();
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
        division.Divide();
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
        } else if (auto* text = dynamic_cast<TMetaRect*>(frame)) {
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
