// Paper view model: zoom and layout, grid, selection, drag outlines, drops, arrow keys and the half turn.
#include "designers/PaperEditing.h"

#include "core/AppSub.h"
#include "designers/LayoutDocument.h"
#include "designers/PrintArrangement.h"
#include "designers/UndoList.h"
#include "layoutobjects/BarcodeRect.h"
#include "layoutobjects/FigureRect.h"
#include "layoutobjects/IllustRect.h"
#include "layoutobjects/MetaRect.h"
#include "layoutobjects/QRCodeRect.h"
#include "layoutobjects/SenderRect.h"

#include <algorithm>
#include <cmath>

namespace {

qint32 round32(double value)
{
    return qint32(RoundHalfAway(value));
}

// Turns a position and a size into the edge form of TRect, whose right and bottom are exclusive:
// left 10 with width 5 gives right 15.
TRect bounds(qint32 left, qint32 top, qint32 width, qint32 height)
{
    return {left, top, left + width, top + height};
}

} // namespace

QString ZoomCaption(int index)
{
    // The fit entry and every index outside the table share this caption, so the table lookup
    // below only sees valid indexes.
    if (index <= ZoomFit || index >= ZoomEntryCount)
        return QStringLiteral("用紙全体");
    return QStringLiteral("%1%").arg(qRound(ZoomFactors[size_t(index)] * 100));
}

QString ZoomStatusText(double zoom)
{
    // The zoom is rounded to a whole percentage; a fitted zoom of 0.456 shows as 46%.
    return QStringLiteral("  表示： %1%").arg(RoundHalfAway(zoom * 100));
}

TViewSize ComputeViewSize(double factor, QSize available, QSize page)
{
    TViewSize size;
    // A page without extent counts as one unit, since both sizes are used as divisors below.
    const int pw = qMax(1, page.width()), ph = qMax(1, page.height());
    size.zoom = factor;
    // Factor 0 is the fit entry. The tighter axis decides: a 1000 x 1000 page in a 540 x 440 box
    // leaves 500 x 400 pixels inside the margins, so the zoom is min(0.5, 0.4) = 0.4 and the
    // spacer becomes 440 x 440.
    if (factor == 0) {
        size.zoom = qMin(double(available.width() - 2 * PaperMargin) / pw,
                         double(available.height() - 2 * PaperMargin) / ph);
        // A box smaller than the margins still shows a dot of paper.
        if (size.zoom <= 0)
            size.zoom = 1.0 / qMax(pw, ph);
    }
    // Only the paper is scaled; the margins keep their pixel width at every zoom. The panel's
    // preview painting rounds the page in the same way, so both must change together or the page
    // no longer fills the panel.
    size.width = int(std::nearbyint(pw * size.zoom)) + 2 * PaperMargin;
    size.height = int(std::nearbyint(ph * size.zoom)) + 2 * PaperMargin;
    return size;
}

int GridPitch(int gridSize)
{
    // Pitch 0 means no grid, and the snapping functions and the dot painting all treat it so.
    // Sizes outside 0-3 fall back to it.
    static constexpr std::array<int, 4> pitches{0, 15, 25, 35};
    return gridSize < 0 || gridSize > 3 ? 0 : pitches[size_t(gridSize)];
}

int SnapToPitch(int v, int pitch)
{
    // With pitch 25, 37 goes to 25 (1.48 rounds to 1) and 38 goes to 50 (1.52 rounds to 2). A
    // pitch of 0 or less returns the value as it is.
    return pitch <= 0 ? v : int(RoundHalfAway(double(v) / pitch)) * pitch;
}

int ArrowGridEdge(int edge, int pitch, bool decrease)
{
    if (pitch <= 0)
        return edge;
    // Going left or up, the tolerance keeps an edge just past a line from stopping at that same
    // line: with pitch 25, both 50 and 52 go to 25, while 53 goes to 50.
    if (decrease)
        return (int(std::ceil(double(edge - 2) / pitch)) - 1) * pitch;
    // Going right or down, the tolerance lies before the line: with pitch 25, both 48 and 50 go to
    // 75, while 47 goes to 50.
    return (int(std::trunc(double(edge + 2) / pitch)) + 1) * pitch;
}

TRect NormalizedRect(const TRect& r)
{
    // A rubber band or a resize dragged past its opposite edge arrives with swapped sides; width
    // and height are not negative after this.
    return {qMin(r.left, r.right), qMin(r.top, r.bottom), qMax(r.left, r.right), qMax(r.top, r.bottom)};
}

bool RectsIntersect(const TRect& a, const TRect& b)
{
    // The comparisons are strict, so rectangles that merely share an edge do not meet, and a band
    // without width or height meets nothing.
    return qMax(a.left, b.left) < qMin(a.right, b.right) && qMax(a.top, b.top) < qMin(a.bottom, b.bottom);
}

TRect UnionRect(const TRect& a, const TRect& b)
{
    // An empty rectangle is not skipped but stretches the result to its position, so a running
    // union has to start from a real frame and not from a default TRect.
    return {qMin(a.left, b.left), qMin(a.top, b.top), qMax(a.right, b.right), qMax(a.bottom, b.bottom)};
}

TRect BringInsidePaper(const TRect& design, QSize paper)
{
    TRect r = design;
    const int w = r.Width(), h = r.Height();
    // Each axis is handled on its own, and the size never changes. Right and bottom are exclusive,
    // so a right edge of 0 is already outside and the frame moves to left 0. On a paper 1000 wide,
    // a frame at 1010-1110 goes to 900-1000, but one at 1010-2110 is wider than the paper and goes
    // to 0-1100, which keeps its left edge reachable.
    if (r.right <= 0)
        r = r.Moved(-r.left, 0);
    else if (r.left >= paper.width())
        r = r.Moved(w > paper.width() ? -r.left : paper.width() - r.right, 0);
    if (r.bottom <= 0)
        r = r.Moved(0, -r.top);
    else if (r.top >= paper.height())
        r = r.Moved(0, h > paper.height() ? -r.top : paper.height() - r.bottom);
    return r;
}

TRect RotatedRect(const TRect& d, QSize paper)
{
    const int w = paper.width(), h = paper.height();
    // Opposite edges trade places, so left stays below right. On a 1000 x 1480 paper, (100, 200,
    // 300, 250) becomes (700, 1230, 900, 1280), and a second turn gives the first rectangle back.
    return {w - d.right, h - d.bottom, w - d.left, h - d.top};
}

namespace {

// The resized union for a pointer delta: the handle's edges move, snapped to the grid, and with Shift the
// other axis follows the union's aspect ratio.
TRect resizedUnion(const TRect& u, QPoint delta, const TDragMode& mode, bool shift, int pitch)
{
    const auto snap = [pitch](int v) { return pitch > 0 ? SnapToPitch(v, pitch) : v; };
    // Only the edges named by the handle's zones move; a centre zone leaves its axis alone, and
    // with no zone at all the union comes back unchanged.
    TRect n = u;
    if (mode.hzone == ZoneLeft)
        n.left = snap(u.left + delta.x());
    else if (mode.hzone == ZoneRight)
        n.right = snap(u.right + delta.x());
    if (mode.vzone == ZoneTop)
        n.top = snap(u.top + delta.y());
    else if (mode.vzone == ZoneBottom)
        n.bottom = snap(u.bottom + delta.y());
    // A union without width or height has no ratio to keep.
    if (!shift || u.Width() == 0 || u.Height() == 0)
        return n;

    // From here on the axis that was scaled more leads, and the other axis is computed from it
    // through this width to height ratio.
    const double a = double(u.Width()) / u.Height();
    int dx = 0, dy = 0;
    // An axis the handle does not move keeps scale 0, so the other one leads when a side handle is
    // dragged.
    double sx = 0, sy = 0;
    if (mode.hzone == ZoneLeft || mode.hzone == ZoneRight) {
        dx = mode.hzone == ZoneLeft ? n.left - u.left : n.right - u.right;
        sx = double(n.Width()) / u.Width();
    }
    if (mode.vzone == ZoneTop || mode.vzone == ZoneBottom) {
        dy = mode.vzone == ZoneTop ? n.top - u.top : n.bottom - u.bottom;
        sy = double(n.Height()) / u.Height();
    }
    // Moving the left or top edge outwards is a negative change, moving the right or bottom edge
    // outwards a positive one. Top left and bottom right therefore need equal signs, and the other
    // two corners opposite ones.
    const bool topLeft = mode.hzone == ZoneLeft && mode.vzone == ZoneTop;
    if (std::abs(sx) >= std::abs(sy)) {
        // The width leads. For a 200 x 100 union the ratio is 2: pulling the bottom left corner
        // out by dx = -40 gives -20, which is negated to 20 so that the bottom moves down. A plain
        // left handle needs the same change of sign, because the centre case below expects a
        // positive value for growth.
        dy = round32(dx / a);
        if ((mode.hzone == ZoneRight && mode.vzone == ZoneTop) || (mode.hzone == ZoneLeft && !topLeft))
            dy = -dy;
    } else {
        // The height leads. Pulling the top handle of a 200 x 100 union up by 20 gives dx = -40,
        // negated to 40, and the centre case then spreads it over both sides.
        dx = round32(dy * a);
        if ((mode.vzone == ZoneTop && !topLeft) || (mode.hzone == ZoneLeft && mode.vzone == ZoneBottom))
            dx = -dx;
    }
    // The edges are set again from the original union, because the following axis may already hold
    // its own snapped value. Only the leading edge stays on the grid.
    n = u;
    if (mode.hzone == ZoneLeft)
        n.left = u.left + dx;
    else if (mode.hzone == ZoneRight)
        n.right = u.right + dx;
    else if (mode.hzone == ZoneCentre) {
        // A side handle grows the other axis evenly about its middle. The integer halves drop an
        // odd pixel, so dx = 5 adds 2 on each side.
        n.left = u.left - dx / 2;
        n.right = u.right + dx / 2;
    }
    if (mode.vzone == ZoneTop)
        n.top = u.top + dy;
    else if (mode.vzone == ZoneBottom)
        n.bottom = u.bottom + dy;
    else if (mode.vzone == ZoneCentre) {
        n.top = u.top - dy / 2;
        n.bottom = u.bottom + dy / 2;
    }
    return n;
}

} // namespace

// Works only on copies of the screen rects; the frames themselves change when the result is handed
// to TPaperEditor::Drop. The outlines keep the order of the frames, and a resize past the opposite
// edge can leave them with swapped sides.
std::vector<TRect> DragOutlines(const std::vector<TRect>& frames, const TRect& focused, QPoint delta,
                                const TDragMode& mode, bool shift, int pitch)
{
    std::vector<TRect> outlines = frames;
    if (frames.empty())
        return outlines;
    if (!mode.resize) {
        int dx = delta.x(), dy = delta.y();
        // Only the focused frame lands on the grid; the others take the same shift and keep their
        // distances to it. With pitch 25, a focused left of 30 and a pointer delta of 12 give 42,
        // which snaps to 50, so every frame moves by 20.
        if (pitch > 0) {
            const TRect moved = focused.Moved(dx, dy);
            dx = SnapToPitch(moved.left, pitch) - focused.left;
            dy = SnapToPitch(moved.top, pitch) - focused.top;
        }
        // Shift keeps the longer of the two distances, compared after snapping; on a tie the
        // vertical move stays.
        if (shift) {
            if (std::abs(dx) <= std::abs(dy))
                dx = 0;
            else
                dy = 0;
        }
        for (TRect& r : outlines)
            r = r.Moved(dx, dy);
        return outlines;
    }
    TRect u = frames.front();
    for (const TRect& f : frames)
        u = UnionRect(u, f);
    const TRect n = resizedUnion(u, delta, mode, shift, pitch);
    // Along an axis without extent every frame takes the new union's side.
    const double sx = u.Width() ? double(n.Width()) / u.Width() : 1.0;
    // Scale 1 stands in for an axis without extent, where the division is impossible.
    const double sy = u.Height() ? double(n.Height()) / u.Height() : 1.0;
    for (size_t i = 0; i < frames.size(); ++i) {
        const TRect& f = frames[i];
        // Each frame keeps its relative place in the union. If a union at 100-300 grows to
        // 100-400, the scale is 1.5, and a frame at 150 with width 50 goes to 175 with width 75.
        outlines[i] = bounds(n.left + round32((f.left - u.left) * sx), n.top + round32((f.top - u.top) * sy),
                             u.Width() ? round32(f.Width() * sx) : n.Width(),
                             u.Height() ? round32(f.Height() * sy) : n.Height());
    }
    return outlines;
}

// The model owns nothing: its pointers and functions all refer to the document, which must outlive
// the model and every view or editor using it.
TPaperModel PaperModelOf(TLayoutDocument& document)
{
    TPaperModel m;
    m.Stacking = &document.Stacking;
    m.Selection = &document.Selection;
    m.FocusIndex = &document.FocusIndex;
    m.Zoom = &document.Zoom;
    m.DesignSize = &document.DesignSize;
    m.PrintArea = &document.PrintArea;
    m.Background = &document.Background;
    m.Undo = &document.Undo;
    m.Modified = &document.Modified;
    m.DocumentOpen = &document.DocumentOpen;
    TLayoutDocument* d = &document;
    m.ShowBackground = [d] { return !(d->Paper.Kind == PaperEnvelope && d->SenderDisplayMode == 2); };
    m.FixedIndex = [d](const TDrawRect* frame) {
        // The set is looked up again on every call, so the index follows the document when its
        // current set changes.
        const auto& set = d->CurrentSet();
        const auto it = std::find(set.begin(), set.end(), frame);
        return it == set.end() ? -1 : int(it - set.begin());
    };
    // The frames are moved to their print places only for the length of this call. Their rects and
    // renderings must be collected between Arrange and Restore, since afterwards the frames stand
    // in their designed places again.
    m.PrintedPlaces = [d] {
        std::vector<TPrintedPlace> places;
        TPrintArrangement arrangement;
        for (TDrawRect* frame : arrangement.Arrange(*d))
            if (auto* text = dynamic_cast<TMetaRect*>(frame)) {
                text->UpdateImage(false);
                places.push_back({text, text->GetDesignRect(), text->SharedMetafile()});
            }
        arrangement.Restore();
        // The frames were rendered at their print places above, so their images are brought up to
        // date once more now that they are back.
        for (TDrawRect* frame : d->Stacking)
            frame->UpdateImage(false);
        return places;
    };
    return m;
}

namespace {

// Gives -1 for a frame that is not in the stacking.
int stackingIndex(const TPaperModel& model, const TDrawRect* frame)
{
    const auto& s = *model.Stacking;
    const auto it = std::find(s.begin(), s.end(), frame);
    return it == s.end() ? -1 : int(it - s.begin());
}

} // namespace

// Call it with side 0 before the frames or the selection change and with side 1 afterwards. Frames
// are stored as stacking positions and not as pointers, so an index only has meaning for the
// stacking order of that moment.
void StoreUndoSelection(TUndoDatas& action, const TPaperModel& model, quint8 side)
{
    const auto& selection = *model.Selection;
    action.SetSelectionCount(side, int(selection.size()));
    for (size_t i = 0; i < selection.size(); ++i)
        action.SetSelection(side, int(i), stackingIndex(model, selection[i]));
    action.SetFocused(side, *model.FocusIndex);
}

TDrawRect* TPaperEditor::Focused() const
{
    const auto& selection = *m_model.Selection;
    const int focus = *m_model.FocusIndex;
    // An index beyond the selection counts as no focus, so callers only need to test for null.
    return focus >= 0 && focus < int(selection.size()) ? selection[size_t(focus)] : nullptr;
}

int TPaperEditor::HitTest(int x, int y) const
{
    const auto& stacking = *m_model.Stacking;
    // Entry 0 is on top, so the first frame that contains the point is the one the user sees
    // there.
    for (size_t i = 0; i < stacking.size(); ++i)
        if (stacking[i]->ContainsPoint(x, y))
            return int(i);
    return -1;
}

void TPaperEditor::Click(int x, int y, bool ctrl)
{
    // In item mode a click inside the block picks an item (or none) and keeps the selection; a click
    // outside returns the block to whole-block mode and selects as usual.
    if (TSenderRect* block = itemModeBlock()) {
        if (block->GetBlockScreenRect().Contains(x, y)) {
            // Called for its effect on the block, which picks the item under the point; the result
            // is not needed.
            block->ContainsPoint(x, y);
            return;
        }
        block->SetWholeBlock(true);
    }
    auto& selection = *m_model.Selection;
    int& focus = *m_model.FocusIndex;
    int oldFocus = focus;
    // From here on, -1 means that the click has not settled the focus; the last step decides what
    // that leads to.
    focus = -1;
    const int hit = HitTest(x, y);
    if (hit >= 0) {
        TDrawRect* frame = (*m_model.Stacking)[size_t(hit)];
        const auto it = std::find(selection.begin(), selection.end(), frame);
        if (it == selection.end()) {
            if (!ctrl)
                selection.clear();
            selection.push_back(frame);
            focus = int(selection.size()) - 1;
        } else if (!ctrl) {
            // A plain click on a selected frame only moves the focus and keeps the others
            // selected, so that a group can be dragged by any of its frames.
            focus = int(it - selection.begin());
        } else {
            const int removed = int(it - selection.begin());
            selection.erase(it);
            // The focus is an index, so it shifts when an entry at or before it goes. With focus
            // 2, removing entry 0 leaves focus 1 on the same frame, and removing entry 2 itself
            // passes the focus to entry 1. Removing a focused entry 0 gives -1, no focus.
            if (oldFocus >= removed)
                --oldFocus;
        }
    }
    // Reached by a click on bare paper and by a Ctrl click that deselected a frame. Without Ctrl
    // everything is deselected; with Ctrl the adjusted old focus is put back.
    if (focus < 0) {
        if (!ctrl)
            selection.clear();
        else
            focus = oldFocus;
    }
}

void TPaperEditor::SelectInBand(const TRect& band, bool ctrl)
{
    const TRect b = NormalizedRect(band);
    auto& selection = *m_model.Selection;
    const auto& stacking = *m_model.Stacking;
    // Runs from the bottom frame to the top one, so the topmost new frame is added last and ends
    // up focused.
    for (auto it = stacking.rbegin(); it != stacking.rend(); ++it) {
        if (!RectsIntersect((*it)->GetScreenRect(), b))
            continue;
        // A frame must stand in the selection only once: a second entry would be moved twice by an
        // arrow key.
        if (std::find(selection.begin(), selection.end(), *it) != selection.end())
            continue;
        selection.push_back(*it);
        *m_model.FocusIndex = int(selection.size()) - 1;
    }
}

TDragMode TPaperEditor::ResizeModeAt(int x, int y) const
{
    TDragMode mode;
    mode.resize = true;
    for (const TDrawRect* frame : *m_model.Selection) {
        const quint16 zone = frame->GetHandleZone(x, y);
        // The zone packs two values: the horizontal zone in the low byte and the vertical one in
        // the high byte. Both must be set for the point to be on a handle.
        const quint8 h = zone & 0xFF, v = zone >> 8;
        if (h != ZoneNone && v != ZoneNone) {
            mode.hzone = h;
            mode.vzone = v;
            break;
        }
    }
    return mode;
}

// The outlines follow the order of the selection, and Drop matches them to the frames by that
// index. Without a focused frame an empty rect stands in, which matters only for snapping a move.
std::vector<TRect> TPaperEditor::Outlines(QPoint delta, const TDragMode& mode, bool shift, int pitch) const
{
    std::vector<TRect> frames;
    for (const TDrawRect* frame : *m_model.Selection)
        frames.push_back(frame->GetScreenRect());
    const TDrawRect* focused = Focused();
    return DragOutlines(frames, focused ? focused->GetScreenRect() : TRect{}, delta, mode, shift, pitch);
}

void TPaperEditor::Drop(const std::vector<TRect>& outlines)
{
    auto& selection = *m_model.Selection;
    // Outlines and frames are paired by index, so a selection whose size has changed since the
    // outlines were made cannot be applied.
    if (outlines.size() != selection.size() || selection.empty())
        return;
    TSenderRect* block = itemModeBlock();
    // In item mode the picked item is what moves; without one there is nothing to apply or to
    // record.
    if (block && block->SelectedMember() < 0)
        return;
    auto action = std::make_unique<TUndoDatas>(block ? UndoChange : UndoMove);
    StoreUndoSelection(*action, m_model, 0);
    const double zoom = *m_model.Zoom;
    // No frame is dropped smaller than 10 design units a side, here in screen pixels: 5 pixels at
    // zoom 0.5.
    const int minimum = round32(zoom * 10);
    for (size_t i = 0; i < selection.size(); ++i) {
        TDrawRect* frame = selection[i];
        TRect r = NormalizedRect(outlines[i]);
        if (r.Width() < minimum)
            r.right = r.left + minimum;
        if (r.Height() < minimum)
            r.bottom = r.top + minimum;
        const TRect before = frame->GetDesignRect();
        recordBefore(*action, *frame, block);
        const TRect screen = frame->GetScreenRect();
        // An unchanged size means a plain move. The design rect is then shifted by the distance
        // divided by the zoom, 30 pixels at zoom 0.5 being 60 units, so its size is not rounded
        // again through the screen. Only a real resize goes through the screen rect.
        if (r.Width() == screen.Width() && r.Height() == screen.Height()) {
            if (zoom != 0)
                frame->SetDesignRect(before.Moved(round32((r.left - screen.left) / zoom),
                                                  round32((r.top - screen.top) / zoom)));
        } else {
            frame->SetScreenRect(r);
        }
        const TRect inside = BringInsidePaper(frame->GetDesignRect(), *m_model.DesignSize);
        if (!(inside == frame->GetDesignRect()))
            frame->SetDesignRect(inside);
        // Must follow recordBefore for the same frame, because it completes the record added last.
        recordAfter(*action, *frame, block);
    }
    StoreUndoSelection(*action, m_model, 1);
    pushAction(std::move(action));
    if (block && m_model.ItemDropped)
        m_model.ItemDropped();
}

// The focused frame alone determines the distance, and every selected frame then moves or grows by
// that same amount in design units.
bool TPaperEditor::ArrowKey(int key, bool ctrl, bool shift, int pitch)
{
    const TDrawRect* focused = Focused();
    // Qt numbers Left, Up, Right and Down consecutively, so this range test admits just the four
    // arrows.
    if (!focused || key < Qt::Key_Left || key > Qt::Key_Down)
        return false;
    const bool horizontal = key == Qt::Key_Left || key == Qt::Key_Right;
    const bool decrease = key == Qt::Key_Left || key == Qt::Key_Up;
    int dx = 0, dy = 0;
    if (pitch > 0) {
        const TRect s = focused->GetScreenRect();
        // With Ctrl the key moves the right or bottom edge and so resizes; without it the left or
        // top edge leads the move.
        const int edge = horizontal ? (ctrl ? s.right : s.left) : (ctrl ? s.bottom : s.top);
        const double zoom = *m_model.Zoom;
        // The grid lies in screen pixels while frames are stored in design units. At zoom 0.5 with
        // pitch 25, an edge at 50 going right aims for 75, and those 25 pixels become 50 units.
        const int delta = zoom == 0 ? 0 : round32((ArrowGridEdge(edge, pitch, decrease) - edge) / zoom);
        (horizontal ? dx : dy) = delta;
    } else {
        const int step = shift ? 10 : 1;
        (horizontal ? dx : dy) = decrease ? -step : step;
    }

    TSenderRect* block = itemModeBlock();
    if (block && block->SelectedMember() < 0)
        return false;
    auto action = std::make_unique<TUndoDatas>(block ? UndoChange : UndoMove);
    StoreUndoSelection(*action, m_model, 0);
    for (TDrawRect* frame : *m_model.Selection) {
        const TRect d = frame->GetDesignRect();
        recordBefore(*action, *frame, block);
        TRect r;
        if (ctrl) {
            // Shrinking past the left or top edge swaps the sides, so the rect is put in order
            // first and then held to at least 10 units each way.
            r = NormalizedRect({d.left, d.top, d.right + dx, d.bottom + dy});
            if (r.Width() < 10)
                r.right = r.left + 10;
            if (r.Height() < 10)
                r.bottom = r.top + 10;
        } else {
            r = d.Moved(dx, dy);
        }
        frame->SetDesignRect(BringInsidePaper(r, *m_model.DesignSize));
        recordAfter(*action, *frame, block);
    }
    StoreUndoSelection(*action, m_model, 1);
    pushAction(std::move(action));
    return true;
}

void RotateFrames(const std::vector<TDrawRect*>& frames, QSize paper)
{
    // Each frame takes the first branch that fits, so a class derived from another one tested here
    // has to come before its base. A frame that fits none is still moved to its turned place.
    for (TDrawRect* frame : frames) {
        if (auto* barcode = dynamic_cast<TBarcodeRect*>(frame)) {
            barcode->Rotate180();
        } else if (auto* illust = dynamic_cast<TIllustRect*>(frame)) {
            illust->Rotate(TurnHalf);
        } else if (auto* figure = dynamic_cast<TFigureRect*>(frame)) {
            // Flipping both low bits swaps 0 with 3 and 1 with 2, so a second turn restores the
            // direction.
            if (figure->FigureKind() == FigureSector)
                figure->SetSectorDirection(figure->SectorDirection() ^ 3);
            if (figure->Gradient()) {
                // Half a turn within the circle: 90 becomes 270 and 270 becomes 90.
                const qint32 a = figure->GradientAngle();
                figure->SetGradientAngle(a < 180 ? a + 180 : a - 180);
            }
        } else if (auto* qr = dynamic_cast<TQRCodeRect*>(frame)) {
            qr->SetUpsideDown(!qr->UpsideDown());
        } else if (auto* text = dynamic_cast<TMetaRect*>(frame)) {
            text->SetUpsideDown(!text->UpsideDown());
        } else if (auto* sender = dynamic_cast<TSenderRect*>(frame)) {
            sender->SetUpsideDown(!sender->GetUpsideDown());
        }
        // The rect is set before the image is updated, so the rendering is made for the frame's
        // new place.
        frame->SetDesignRect(RotatedRect(frame->GetDesignRect(), paper));
        frame->UpdateImage(true);
    }
}

void TPaperEditor::RotateLayout()
{
    RotateFrames(*m_model.Stacking, *m_model.DesignSize);
}

TSenderRect* TPaperEditor::itemModeBlock() const
{
    // A model without this function never has item mode, and calling an unset std::function would
    // throw.
    return m_model.ItemModeBlock ? m_model.ItemModeBlock() : nullptr;
}

// In item mode the block's image, else the frame's design rect.
void TPaperEditor::recordBefore(TUndoDatas& action, const TDrawRect& frame, const TSenderRect* block) const
{
    // The stacking index is stored with the record beside the rect or the block's image.
    const int z = stackingIndex(m_model, &frame);
    if (&frame == block)
        action.AddDrawRect(frame, z, -1, 0);
    else
        action.AddRect(frame.GetDesignRect(), z, m_model.FixedIndex ? m_model.FixedIndex(&frame) : -1, 0);
}

// Writes side 1 of the last record in the action, so it has to be called right after recordBefore
// and the change, before another frame is recorded.
void TPaperEditor::recordAfter(TUndoDatas& action, const TDrawRect& frame, const TSenderRect* block) const
{
    if (&frame == block)
        action.StoreObject(action.Count() - 1, frame, 1);
    else
        action.StoreRect(action.Count() - 1, frame.GetDesignRect(), 1);
}

void TPaperEditor::markModified()
{
    if (m_model.Modified)
        *m_model.Modified = true;
}

// Takes the action over. A model without an undo list drops it here, but the change still marks
// the document as modified.
void TPaperEditor::pushAction(std::unique_ptr<TUndoDatas> action)
{
    if (m_model.Undo)
        m_model.Undo->Push(std::move(action));
    markModified();
}
