// Sender block: members, their placement in the unit space, whole-block and item modes, and the record.
#include "layoutobjects/SenderRect.h"

#include "core/AppSub.h"
#include "platform/Printers.h"

#include <QPainter>

#include <algorithm>

namespace {

// Takes plain minima and maxima, with no special case for an empty rectangle: {0, 0, 10, 10} and
// {5, 5, 20, 8} give {0, 0, 20, 10}, and a rectangle of no extent still pulls the result to its
// position.
TRect unite(const TRect& a, const TRect& b)
{
    return {qMin(a.left, b.left), qMin(a.top, b.top), qMax(a.right, b.right), qMax(a.bottom, b.bottom)};
}

// True for exactly the members makeMembers builds as TAdditionRect. The last test relies on the
// contacts being the final members, so a new member placed after them would be cast to the wrong
// type in ReadFields.
bool isAddition(int member)
{
    return member == SimpleAddition1 || member == SimpleAddition2 || member >= DetailedContact1;
}

} // namespace

// One row for each member, in the order of the member indexes, as left, top, right, bottom in
// block units. Column 0 is the vertical placement and column 1 the horizontal one, as resetMember
// picks them.
const std::array<std::array<TRect, 2>, SenderMemberCount> SenderItemDefaultRects = {{
    {{{107, 0, 205, 20}, {0, 0, 86, 20}}},
    {{{136, 23, 200, 193}, {14, 23, 200, 79}}},
    {{{56, 43, 131, 205}, {43, 80, 205, 149}}},
    {{{24, 61, 52, 205}, {47, 153, 205, 181}}},
    {{{0, 61, 28, 205}, {47, 177, 205, 205}}},
    {{{107, 0, 205, 20}, {0, 0, 70, 15}}},
    {{{181, 23, 205, 200}, {15, 15, 192, 37}}},
    {{{164, 47, 186, 200}, {39, 33, 192, 55}}},
    {{{147, 47, 169, 200}, {39, 48, 192, 70}}},
    {{{126, 30, 150, 192}, {25, 65, 187, 87}}},
    {{{110, 41, 131, 195}, {36, 83, 190, 105}}},
    {{{94, 41, 115, 195}, {36, 98, 190, 120}}},
    {{{69, 25, 91, 50}, {13, 120, 38, 142}}},
    {{{63, 54, 97, 205}, {42, 115, 192, 147}}},
    {{{42, 61, 62, 205}, {48, 147, 192, 166}}},
    {{{28, 61, 48, 205}, {48, 160, 192, 179}}},
    {{{14, 61, 34, 205}, {48, 174, 192, 193}}},
    {{{0, 61, 20, 205}, {48, 186, 192, 205}}},
}};

// The members must exist before rebuildShown, which reads their visibility. The item rectangles
// start from the vertical column.
TSenderRect::TSenderRect()
{
    makeMembers();
    for (int i = 0; i < SenderMemberCount; ++i)
        m_itemRects[size_t(i)] = SenderItemDefaultRects[size_t(i)][0];
    rebuildShown();
    // The callback only marks the layout stale; the members get their new places at the next
    // layOut.
    m_frame.SetCallbacks([this] { m_laidOut = false; }, {});
}

// The callback captures this, so the copy installs its own after copyFrom; it has to clear the
// copy's m_laidOut and not that of the source.
TSenderRect::TSenderRect(const TSenderRect& other) : TFrameClass(other)
{
    copyFrom(other);
    m_frame.SetCallbacks([this] { m_laidOut = false; }, {});
}

TSenderRect& TSenderRect::operator=(const TSenderRect& other)
{
    if (this != &other) {
        TFrameClass::operator=(other);
        copyFrom(other);
    }
    return *this;
}

// Deep copy: each member is cloned, so the two blocks share none. m_shown and m_selected hold
// member indexes rather than pointers, so they stay valid for the clones, and m_laidOut is carried
// over along with the members' places.
void TSenderRect::copyFrom(const TSenderRect& other)
{
    m_senderTitle = other.m_senderTitle;
    m_wholeBlock = other.m_wholeBlock;
    m_itemRects = other.m_itemRects;
    m_laidOut = other.m_laidOut;
    for (size_t i = 0; i < m_members.size(); ++i)
        m_members[i].reset(static_cast<TMetaRect*>(other.m_members[i]->Clone().release()));
    m_shown = other.m_shown;
    m_selected = other.m_selected;
    m_frame = other.m_frame;
    m_simpleLayout = other.m_simpleLayout;
}

// Fixes the concrete type behind each index. The typed getters and the record code use static_cast
// on the strength of this table, so a change of type here must be matched there.
void TSenderRect::makeMembers()
{
    // The sender and in-block settings are made before UpdateFontHeight, so that the height is
    // worked out with both in force. The address, name and company builders keep the same order.
    auto postal = [] {
        auto f = std::make_unique<TPosRect>();
        f->SetSender(true);
        f->SetInBlock(true);
        f->UpdateFontHeight();
        return f;
    };
    auto address = [] {
        auto f = std::make_unique<TAddressRect>();
        f->SetSender(true);
        f->SetInBlock(true);
        f->UpdateFontHeight();
        return f;
    };
    auto name = [] {
        auto f = std::make_unique<TNameRect>();
        f->SetSender(true);
        f->SetInBlock(true);
        f->UpdateFontHeight();
        return f;
    };
    auto corp = [] {
        auto f = std::make_unique<TCorpRect>();
        f->SetSender(true);
        f->SetInBlock(true);
        f->UpdateFontHeight();
        return f;
    };
    auto addition = [](quint8 kind) {
        auto f = std::make_unique<TAdditionRect>();
        f->SetItemKind(kind);
        return f;
    };
    m_members[SimplePostal] = postal();
    m_members[SimpleAddress] = address();
    m_members[SimpleName] = name();
    m_members[SimpleAddition1] = addition(AdditionFixedText);
    m_members[SimpleAddition2] = addition(AdditionFixedText);
    m_members[DetailedPostal] = postal();
    for (int i = DetailedAddress1; i <= DetailedAddress3; ++i)
        m_members[size_t(i)] = address();
    m_members[DetailedName] = name();
    for (int i = DetailedCompany; i <= DetailedTitle; ++i)
        m_members[size_t(i)] = corp();
    // The four contacts take consecutive kinds, so contact i always starts with kind
    // AdditionSenderContact1 + i.
    for (int i = 0; i < 4; ++i)
        m_members[size_t(DetailedContact1 + i)] = addition(quint8(AdditionSenderContact1 + i));
}

// ---- members ----

TMetaRect* TSenderRect::Member(int member) const
{
    return member >= 0 && member < SenderMemberCount ? m_members[size_t(member)].get() : nullptr;
}

TPosRect* TSenderRect::GetPostal(bool simple) const
{
    return static_cast<TPosRect*>(Member(simple ? SimplePostal : DetailedPostal));
}

TNameRect* TSenderRect::GetName(bool simple) const
{
    return static_cast<TNameRect*>(Member(simple ? SimpleName : DetailedName));
}

TAddressRect* TSenderRect::GetSimpleAddress() const
{
    return static_cast<TAddressRect*>(Member(SimpleAddress));
}

TAdditionRect* TSenderRect::GetSimpleAddition(int index) const
{
    return index >= 0 && index < 2 ? static_cast<TAdditionRect*>(Member(SimpleAddition1 + index)) : nullptr;
}

TAddressRect* TSenderRect::GetAddressLine(int index) const
{
    return index >= 0 && index < 3 ? static_cast<TAddressRect*>(Member(DetailedAddress1 + index)) : nullptr;
}

TCorpRect* TSenderRect::GetCompany() const
{
    return static_cast<TCorpRect*>(Member(DetailedCompany));
}

TCorpRect* TSenderRect::GetCorpLine(int index) const
{
    return index >= 0 && index < 2 ? static_cast<TCorpRect*>(Member(DetailedDepartment + index)) : nullptr;
}

TCorpRect* TSenderRect::GetTitle() const
{
    return static_cast<TCorpRect*>(Member(DetailedTitle));
}

TAdditionRect* TSenderRect::GetContact(int index) const
{
    return index >= 0 && index < 4 ? static_cast<TAdditionRect*>(Member(DetailedContact1 + index)) : nullptr;
}

bool TSenderRect::GetAddressLineVisible(int index) const
{
    return index >= 0 && index < 3 && memberVisible(DetailedAddress1 + index);
}

void TSenderRect::SetAddressLineVisible(int index, bool visible)
{
    if (index >= 0 && index < 3)
        setMemberVisible(DetailedAddress1 + index, visible);
}

bool TSenderRect::GetCorpLineVisible(int index) const
{
    return index >= 0 && index < 2 && memberVisible(DetailedDepartment + index);
}

void TSenderRect::SetCorpLineVisible(int index, bool visible)
{
    if (index >= 0 && index < 2)
        setMemberVisible(DetailedDepartment + index, visible);
}

void TSenderRect::SetSimpleAdditionVisible(int index, bool visible)
{
    if (index >= 0 && index < 2)
        setMemberVisible(SimpleAddition1 + index, visible);
}

bool TSenderRect::GetContactVisible(int index) const
{
    return index >= 0 && index < 4 && memberVisible(DetailedContact1 + index);
}

void TSenderRect::SetContactVisible(int index, bool visible)
{
    if (index >= 0 && index < 4)
        setMemberVisible(DetailedContact1 + index, visible);
}

// Expects a valid member index, since the frame is used without a null check; the public setters
// test their ranges first. It keeps m_shown and m_selected in step with the visibility flag.
void TSenderRect::setMemberVisible(int member, bool visible)
{
    TMetaRect* frame = Member(member);
    if (frame->Visible() == visible)
        return;
    frame->SetVisible(visible);
    auto at = std::find(m_shown.begin(), m_shown.end(), member);
    if (visible) {
        // The member's own set, whichever set is shown.
        resetMember(member);
        // A member of the other set is left out of m_shown; rebuildShown picks it up when
        // SetSimpleLayout switches to that set.
        if (at == m_shown.end() && inCurrentSet(member))
            m_shown.push_back(member);
    } else {
        if (at != m_shown.end())
            m_shown.erase(at);
        // A hidden member can't stay selected, or the rectangle setters would go on moving
        // something that isn't drawn.
        if (m_selected == member)
            m_selected = -1;
    }
    m_laidOut = false;
}

bool TSenderRect::laidOutMember(int member) const
{
    // The simple set's postal code, address and name always show.
    if (member < SimpleAddition1)
        return true;
    return memberVisible(member);
}

// Lists the current set in index order, which drops the order that clicks have built up in
// ContainsPoint. Call it after any change of m_simpleLayout or of the flags made directly on the
// members.
void TSenderRect::rebuildShown()
{
    m_shown.clear();
    for (int i = setStart(); i < setEnd(); ++i) {
        if (laidOutMember(i))
            m_shown.push_back(i);
    }
}

// ---- whole-block settings ----

void TSenderRect::SetWholeBlock(bool whole)
{
    m_wholeBlock = whole;
    if (whole)
        m_selected = -1;
}

void TSenderRect::SetSimpleLayout(bool simple)
{
    if (simple == m_simpleLayout)
        return;
    m_simpleLayout = simple;
    // m_selected is an index over both sets, so an old selection would point into the set that is
    // no longer shown.
    m_selected = -1;
    rebuildShown();
    m_laidOut = false;
}

void TSenderRect::ClearItems()
{
    for (auto& member : m_members)
        member->Clear();
}

void TSenderRect::UpdateFontHeights()
{
    for (auto& member : m_members)
        member->UpdateFontHeight();
}

// Reading one member is enough because SetFont gives the same font and color to all of them, in
// both sets.
TFontSpec TSenderRect::GetFont() const
{
    return Member(SimplePostal)->Font();
}

void TSenderRect::SetFont(const TFontSpec& font, quint32 color)
{
    for (auto& member : m_members)
        member->SetFont(font, color);
}

bool TSenderRect::GetHorizontal() const
{
    return Member(SimpleAddress)->Horizontal();
}

// Turns the members' text only. The item rectangles stay as they are; ResetItemRect(-1) afterwards
// brings in the defaults for the new direction.
void TSenderRect::SetHorizontal(bool horizontal)
{
    for (auto& member : m_members)
        member->SetHorizontal(horizontal);
}

bool TSenderRect::GetUpsideDown() const
{
    return Member(SimplePostal)->UpsideDown();
}

void TSenderRect::SetUpsideDown(bool upsideDown)
{
    // The turn below is its own inverse, so repeating a call with the same value would put the
    // rectangles back while the members stayed turned.
    if (upsideDown == GetUpsideDown())
        return;
    for (auto& member : m_members)
        member->SetUpsideDown(upsideDown);
    // Half a turn about the middle of the unit square: each edge is measured from the opposite
    // side, and left and right, top and bottom trade places. With S for SenderUnits, {107, 0, 205,
    // 20} becomes {S - 205, S - 20, S - 107, S}.
    for (TRect& r : m_itemRects)
        r = {SenderUnits - r.right, SenderUnits - r.bottom, SenderUnits - r.left, SenderUnits - r.top};
    m_laidOut = false;
}

void TSenderRect::SetPageSize(int paperLongSide)
{
    for (auto& member : m_members)
        member->SetPageSize(paperLongSide);
}

// Picks the column by the current direction, so SetHorizontal has to come first when both change,
// as in ReadFields.
void TSenderRect::resetMember(int member)
{
    m_itemRects[size_t(member)] = SenderItemDefaultRects[size_t(member)][GetHorizontal() ? 1 : 0];
}

// -1 resets the members of both sets. Any other index counts from the start of the shown set, and
// one outside that set changes no rectangle.
void TSenderRect::ResetItemRect(int index)
{
    if (index == -1) {
        for (int i = 0; i < SenderMemberCount; ++i)
            resetMember(i);
    } else if (index >= 0 && index < setEnd() - setStart()) {
        resetMember(setStart() + index);
    }
    m_laidOut = false;
}

// ---- geometry ----

TRect TSenderRect::contentRect() const
{
    // Asks the base class by name: the override answers the selected member's rectangle in item
    // mode, and the layout needs the block's.
    const TRect block = TDrawRect::GetDesignRect();
    return m_frame.FrameVisible() ? m_frame.GetInnerRect(block, 1) : block;
}

// Leaves a margin of 10 inside the content on each side: content {0, 0, 420, 220} gives room {10,
// 10, 410, 210}. fitToMembers adds the same 10 back, so the two figures must change together.
TRect TSenderRect::MemberRoom() const
{
    const TRect c = contentRect();
    return {c.left + 10, c.top + 10, c.right - 10, c.bottom - 10};
}

// Moves the block itself in either mode, whereas SetDesignRect moves the selected member when
// items are being edited.
void TSenderRect::SetBlockDesignRect(const TRect& rect)
{
    TDrawRect::SetDesignRect(rect);
    m_laidOut = false;
}

// Places the members only when m_laidOut is false, so setters just clear the flag and the work is
// done once, at the next use. The images of the shown members are updated on every call, with
// force passed on.
void TSenderRect::layOut(bool force)
{
    if (!m_laidOut) {
        const TRect c = MemberRoom();
        const double fx = c.Width() / double(SenderUnits);
        const double fy = c.Height() / double(SenderUnits);
        for (int i = setStart(); i < setEnd(); ++i) {
            if (!laidOutMember(i))
                continue;
            const TRect& r = m_itemRects[size_t(i)];
            const int left = c.left + RoundHalfAway32(r.left * fx);
            const int top = c.top + RoundHalfAway32(r.top * fy);
            // Width and height are rounded from the unit size and not from the two placed edges,
            // so members of equal unit size come out equal wherever they stand. With fx 2 and fy
            // 1, {107, 0, 205, 20} lands 214 right of the room's left edge, 196 wide and 20 high.
            Member(i)->SetDesignRect({left, top, left + RoundHalfAway32((r.right - r.left) * fx),
                                      top + RoundHalfAway32((r.bottom - r.top) * fy)});
        }
        m_laidOut = true;
    }
    for (int member : m_shown)
        Member(member)->UpdateImage(force);
}

// The reverse of layOut, run after one member was moved or resized: the shown members' bounds
// become the new unit square, and the block is resized around them. With nothing shown there are
// no bounds, and the block stays as it was.
void TSenderRect::fitToMembers()
{
    if (m_shown.empty())
        return;
    TRect u = Member(m_shown.front())->GetDesignRect();
    for (int member : m_shown)
        u = unite(u, Member(member)->GetDesignRect());
    // Members of no extent give no scale: the item rectangles stay as they are.
    if (u.Width() > 0 && u.Height() > 0) {
        const double sx = double(SenderUnits) / u.Width();
        const double sy = double(SenderUnits) / u.Height();
        for (int i = setStart(); i < setEnd(); ++i) {
            const TRect d = Member(i)->GetDesignRect();
            // Distances from the bounds are scaled so that the bounds span 0 to SenderUnits. With
            // bounds from 100 to 300 across, an edge at 100 becomes 0, one at 200 half of
            // SenderUnits and one at 300 SenderUnits.
            m_itemRects[size_t(i)] = {
                RoundHalfAway32((d.left - u.left) * sx), RoundHalfAway32((d.top - u.top) * sy),
                RoundHalfAway32((d.right - u.left) * sx), RoundHalfAway32((d.bottom - u.top) * sy)};
        }
    }
    // Bounds {100, 50, 300, 150} grow to {90, 40, 310, 160}. Without a frame that is the block,
    // and MemberRoom then gives the bounds back; with one, its outer rectangle is taken.
    const TRect grown{u.left - 10, u.top - 10, u.right + 10, u.bottom + 10};
    TDrawRect::SetDesignRect(m_frame.FrameVisible() ? m_frame.GetOuterRect(grown) : grown);
    m_laidOut = false;
}

TRect TSenderRect::GetDesignRect() const
{
    if (!m_wholeBlock && selected())
        return selected()->GetDesignRect();
    return TDrawRect::GetDesignRect();
}

// In item mode the selected member takes the rectangle and the block follows it through
// fitToMembers. With nothing selected the call does nothing.
void TSenderRect::SetDesignRect(const TRect& rect)
{
    if (m_wholeBlock) {
        TDrawRect::SetDesignRect(rect);
        m_laidOut = false;
    } else if (TMetaRect* member = selected()) {
        member->SetDesignRect(rect);
        fitToMembers();
    }
}

TRect TSenderRect::GetScreenRect() const
{
    if (!m_wholeBlock && selected())
        return selected()->GetScreenRect();
    return TDrawRect::GetScreenRect();
}

void TSenderRect::SetScreenRect(const TRect& rect)
{
    if (m_wholeBlock) {
        TDrawRect::SetScreenRect(rect);
        m_laidOut = false;
    } else if (TMetaRect* member = selected()) {
        member->SetScreenRect(rect);
        fitToMembers();
    }
}

// Goes to the members of both sets, hidden ones included, so a later switch of set or visibility
// needs no catching up. The layout stays valid because it is worked out in design coordinates.
void TSenderRect::SetZoom(double zoom)
{
    TDrawRect::SetZoom(zoom);
    for (auto& member : m_members)
        member->SetZoom(zoom);
}

void TSenderRect::SetClipSide(quint8 side)
{
    TDrawRect::SetClipSide(side);
    for (auto& member : m_members)
        member->SetClipSide(side);
}

void TSenderRect::SetClipPos(qint32 pos)
{
    TDrawRect::SetClipPos(pos);
    for (auto& member : m_members)
        member->SetClipPos(pos);
}

void TSenderRect::UpdateImage(bool force)
{
    if (!contentRect().IsEmpty())
        layOut(force);
}

void TSenderRect::Draw(QPainter& painter, int dx, int dy)
{
    if (TDrawRect::GetDesignRect().IsEmpty())
        return;
    // The frame is drawn before the content test, so a block too small for any content still shows
    // its frame, and the members paint over it.
    m_frame.Draw(painter, TDrawRect::GetScreenRect().Moved(dx, dy), Zoom());
    if (contentRect().IsEmpty())
        return;
    layOut(false);
    for (int member : m_shown)
        Member(member)->Draw(painter, dx, dy);
}

void TSenderRect::CalcPrintRect(QPoint offset, bool keepPhysicalOffset)
{
    TDrawRect::CalcPrintRect(offset, keepPhysicalOffset);
    // The members' printer rects follow their places in the block.
    if (!m_laidOut && !contentRect().IsEmpty())
        layOut(false);
    for (int member : m_shown)
        Member(member)->CalcPrintRect(offset, keepPhysicalOffset);
}

// Does no layout of its own: the members print at the rectangles CalcPrintRect gave them, so that
// call must come first.
void TSenderRect::Print(QPainter& painter, int dx, int dy)
{
    const TRect printer = GetPrinterRect();
    if (printer.IsEmpty())
        return;
    // The frame's scale is the printer's resolution against 96 dots per inch, for example 6.25 at
    // 600.
    const TRect inner = m_frame.Draw(painter, printer.Moved(dx, dy), CurrentPrinterDpi().y() / 96.0);
    if (inner.IsEmpty())
        return;
    for (int member : m_shown)
        Member(member)->Print(painter, dx, dy);
}

// In item mode this also selects, although it is const: the first shown member under the point
// becomes m_selected, and a miss clears the selection. GetCursorAt, GetHandleZone and the
// rectangle methods then work on that member.
bool TSenderRect::ContainsPoint(int x, int y) const
{
    if (m_wholeBlock)
        return TDrawRect::ContainsPoint(x, y);
    m_selected = -1;
    for (auto it = m_shown.begin(); it != m_shown.end(); ++it) {
        if (Member(*it)->ContainsPoint(x, y)) {
            m_selected = *it;
            // The hit member moves to the front and is tested first next time: {5, 6, 10} with a
            // hit on 10 becomes {10, 5, 6}. The erase invalidates the iterator, hence the index
            // saved before it and the return straight after.
            m_shown.erase(it);
            m_shown.insert(m_shown.begin(), m_selected);
            return true;
        }
    }
    return false;
}

qint16 TSenderRect::GetCursorAt(int x, int y) const
{
    if (m_wholeBlock)
        return TDrawRect::GetCursorAt(x, y);
    return selected() ? selected()->GetCursorAt(x, y) : CursorDefault;
}

quint16 TSenderRect::GetHandleZone(int x, int y) const
{
    if (m_wholeBlock)
        return TDrawRect::GetHandleZone(x, y);
    return selected() ? selected()->GetHandleZone(x, y) : quint16(ZoneNone | (ZoneNone << 8));
}

// ---- copies and records ----

void TSenderRect::Assign(const TDrawRect& source)
{
    const auto* block = dynamic_cast<const TSenderRect*>(&source);
    if (!block) {
        TDrawRect::Assign(source);
        return;
    }
    // The block's own rectangle, whatever mode either side is in.
    TDrawRect::SetDesignRect(block->TDrawRect::GetDesignRect());
    SetVisible(block->Visible());
    m_senderTitle = block->m_senderTitle;
    // Additions are assigned whole. The other detailed members take just their visibility here,
    // and the simple postal code, address and name nothing, so their contents stay.
    for (int i = SimpleAddition1; i <= SimpleAddition2; ++i)
        Member(i)->Assign(*block->Member(i));
    for (int i = DetailedPostal; i < SenderMemberCount; ++i) {
        if (isAddition(i))
            Member(i)->Assign(*block->Member(i));
        else
            Member(i)->SetVisible(block->Member(i)->Visible());
    }
    m_simpleLayout = block->m_simpleLayout;
    // Has to follow both the visibility flags and m_simpleLayout, since the list is built from
    // them.
    rebuildShown();
    m_selected = -1;
    m_itemRects = block->m_itemRects;
    SetFont(block->GetFont(), block->Member(SimplePostal)->FontColor());
    SetHorizontal(block->GetHorizontal());
    // Set member by member because the copied item rectangles are already turned; SetUpsideDown
    // would turn them again.
    for (auto& member : m_members)
        member->SetUpsideDown(block->GetUpsideDown());
    m_frame.Assign(block->m_frame);
    m_laidOut = false;
}

void TSenderRect::ReadFields(TFrameReader& stream)
{
    // The base record sets the block's own rectangle.
    m_wholeBlock = true;
    m_selected = -1;
    TDrawRect::ReadFields(stream);
    m_senderTitle = ReadInvertedString(stream);
    // Later records hold both sets; those up to 200 hold only the simple one, so its additions
    // become visible empty fixed texts and the detailed set gets default places.
    const bool current = LoadedFileVersion > 200;
    if (current) {
        for (int i = SimpleAddition1; i <= SimpleAddition2; ++i)
            Member(i)->SetVisible(stream.ReadByte() != 0);
        for (int i = DetailedPostal; i < SenderMemberCount; ++i)
            Member(i)->SetVisible(stream.ReadByte() != 0);
        for (int i = SimpleAddition1; i <= SimpleAddition2; ++i)
            static_cast<TAdditionRect*>(Member(i))->ReadKind(stream);
        for (int i = DetailedContact1; i <= DetailedContact4; ++i)
            static_cast<TAdditionRect*>(Member(i))->ReadKind(stream);
    } else {
        for (int i = 0; i < SenderMemberCount; ++i) {
            Member(i)->SetVisible(true);
            if (isAddition(i)) {
                auto* addition = static_cast<TAdditionRect*>(Member(i));
                addition->SetItemKind(AdditionFixedText);
                addition->SetText(QString());
            }
        }
    }
    auto readRect = [&] {
        TRect r;
        r.left = stream.ReadInt32();
        r.top = stream.ReadInt32();
        r.right = stream.ReadInt32();
        r.bottom = stream.ReadInt32();
        return r;
    };
    for (int i = 0; i < SimpleMemberCount; ++i)
        m_itemRects[size_t(i)] = readRect();
    if (current) {
        for (int i = DetailedPostal; i < SenderMemberCount; ++i)
            m_itemRects[size_t(i)] = readRect();
    }
    const qint32 charset = stream.ReadInt32();
    const AnsiString face = ReadInvertedString(stream);
    const qint32 size = stream.ReadInt32();
    const qint32 style = stream.ReadInt32();
    const quint32 color = stream.ReadUInt32();
    TFontSpec font;
    SetFontAttributes(&font, charset & 0xFF, ToWide(face), size, style);
    SetFont(font, color);
    SetHorizontal(stream.ReadByte() != 0);
    // Waits until the direction has been read, because the defaults differ between vertical and
    // horizontal.
    if (!current) {
        for (int i = DetailedPostal; i < SenderMemberCount; ++i)
            resetMember(i);
    }
    const bool whole = stream.ReadByte() != 0;
    m_simpleLayout = current ? stream.ReadByte() != 0 : true;
    // Older records keep the index in one signed byte, so 0xFF reads as -1, no selection.
    const int selectedIndex = current ? stream.ReadInt32() : qint8(stream.ReadByte());
    m_frame.LoadFromStream(stream);
    // The flag came in earlier than the detailed set: a record of version 200 has it but no layout
    // byte, and one of 199 has neither and counts as upright.
    const bool upsideDown = LoadedFileVersion >= 200 ? stream.ReadByte() != 0 : false;
    // The rectangles were saved as they stood, turned or not, so only the members' flags are set
    // here.
    for (auto& member : m_members)
        member->SetUpsideDown(upsideDown);
    rebuildShown();
    // The saved mode is held back until now, as the base record had to be read in whole-block
    // mode.
    m_wholeBlock = whole;
    // The index is relative to the saved set, so m_simpleLayout must be known by now. One out of
    // range leaves the -1 set at the start.
    if (selectedIndex >= 0 && selectedIndex < setEnd() - setStart())
        m_selected = setStart() + selectedIndex;
    m_laidOut = false;
}

// Writes the layout that ReadFields expects for versions above 200. The order and width of each
// value must match there, or everything after the difference is misread.
void TSenderRect::SaveToStream(TFrameWriter& stream) const
{
    TDrawRect::SaveToStream(stream);
    WriteInvertedString(m_senderTitle, stream);
    for (int i = SimpleAddition1; i <= SimpleAddition2; ++i)
        stream.WriteByte(memberVisible(i) ? 1 : 0);
    for (int i = DetailedPostal; i < SenderMemberCount; ++i)
        stream.WriteByte(memberVisible(i) ? 1 : 0);
    for (int i = SimpleAddition1; i <= SimpleAddition2; ++i)
        static_cast<const TAdditionRect*>(Member(i))->WriteKind(stream);
    for (int i = DetailedContact1; i <= DetailedContact4; ++i)
        static_cast<const TAdditionRect*>(Member(i))->WriteKind(stream);
    // Goes straight through both sets; the reader takes the simple members first and goes on from
    // DetailedPostal, so the detailed set must follow directly.
    for (const TRect& r : m_itemRects) {
        stream.WriteInt32(r.left);
        stream.WriteInt32(r.top);
        stream.WriteInt32(r.right);
        stream.WriteInt32(r.bottom);
    }
    const TFontSpec font = GetFont();
    stream.WriteInt32(font.charset);
    WriteInvertedString(ToAnsi(font.name), stream);
    stream.WriteInt32(font.size);
    stream.WriteInt32(GetFontStyleBits(font));
    stream.WriteUInt32(Member(SimplePostal)->FontColor());
    stream.WriteByte(GetHorizontal() ? 1 : 0);
    stream.WriteByte(m_wholeBlock ? 1 : 0);
    stream.WriteByte(m_simpleLayout ? 1 : 0);
    // Stored relative to the shown set, with -1 for no selection; ReadFields adds setStart() back.
    stream.WriteInt32(m_selected >= 0 ? m_selected - setStart() : -1);
    m_frame.SaveToStream(stream);
    stream.WriteByte(GetUpsideDown() ? 1 : 0);
}
