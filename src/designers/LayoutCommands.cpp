// The designers' editing commands on the address-side document.
#include "designers/LayoutCommands.h"

#include "core/AppSub.h"
#include "designers/DesignerShared.h"
#include "designers/FrameClipboard.h"
#include "layoutobjects/FigureRect.h"
#include "layoutobjects/IllustRect.h"
#include "layoutobjects/QRCodeRect.h"
#include "layoutobjects/WordRect.h"

#include <algorithm>
#include <cmath>

namespace {

qint32 round32(double value)
{
    return qint32(RoundHalfAway(value));
}

TRect sized(qint32 left, qint32 top, qint32 width, qint32 height)
{
    return {left, top, left + width, top + height};
}

// Used in both directions: to remember a chosen figure's look in the prototype, and to spread the
// focused figure's look over the other selected figures.
void takeFigureLook(TFigureRect& target, const TFigureRect& source)
{
    TakeFigurePrototype(target, source);
    target.SetSectorDirection(source.SectorDirection());
}

// The face, character set and style of one font with the size and turn of another.
TFontSpec fontLike(TFontSpec own, const TFontSpec& chosen)
{
    own.name = chosen.name;
    own.charset = chosen.charset;
    own.style = chosen.style;
    return own;
}

} // namespace

// Fits a start rectangle to the paper in two steps: a frame larger than the paper is scaled, place
// included, then moved back from the right and bottom edges. On paper 200 × 400, {50, 50, 300,
// 300} scales by 0.8 to {40, 40, 240, 240} and moves to {0, 40, 200, 240}.
TRect NewFrameRect(const TRect& start, QSize paper)
{
    TRect r = start;
    const int w = r.Width(), h = r.Height();
    // The test for a positive width and height also keeps the divisions below from dividing by
    // zero.
    if (w > 0 && h > 0 && (paper.width() < w || paper.height() < h)) {
        const double s = std::min(double(paper.width()) / w, double(paper.height()) / h);
        r = {round32(r.left * s), round32(r.top * s), round32(r.right * s), round32(r.bottom * s)};
    }
    if (r.right > paper.width())
        r = r.Moved(paper.width() - r.right, 0);
    if (r.bottom > paper.height())
        r = r.Moved(0, paper.height() - r.bottom);
    return r;
}

// Converts pixels to design units of 96 to the inch, then shrinks the result, keeping its
// proportions, to the part of the print area that lies on the paper. 3000 × 2000 pixels at 300 dpi
// give 960 × 640; with 480 × 640 available the factor is 0.5 and the result 480 × 320.
QSize PictureDesignSize(QSize pixels, int dpi, const TRect& printArea, QSize paper)
{
    // A picture without a usable resolution counts as 96 dpi, so one pixel becomes one design
    // unit.
    if (dpi <= 0)
        dpi = 96;
    int w = std::max(1, round32(double(pixels.width()) / dpi * 96));
    int h = std::max(1, round32(double(pixels.height()) / dpi * 96));
    const int availableW = std::min(printArea.right, paper.width()) - std::max(printArea.left, 0);
    const int availableH = std::min(printArea.bottom, paper.height()) - std::max(printArea.top, 0);
    const double s = std::min(double(availableW) / w, double(availableH) / h);
    // Pictures are never enlarged. A factor of zero or less means there is no printable room, and
    // the size then stays unscaled rather than collapsing or turning negative.
    if (s < 1 && s > 0) {
        w = round32(w * s);
        h = round32(h * s);
    }
    return {w, h};
}

// Swaps width and height about the top left corner: {50, 50, 350, 250} becomes {50, 50, 250, 350}.
// AtCorner then brings the result back if it ends left of or above the page.
TRect TurnedRect(const TRect& r)
{
    return AtCorner(r, sized(r.left, r.top, r.Height(), r.Width()));
}

// Puts the new size at the old corner. A frame that would then lie wholly beyond the left or top
// edge is moved to 0: with left -200, a width shrinking from 300 to 150 gives a right side of -50,
// so left becomes 0. A frame that still reaches the page stays where it is.
TRect AtCorner(const TRect& old, const TRect& now)
{
    TRect r = sized(old.left, old.top, now.Width(), now.Height());
    if (r.right < 0)
        r = sized(0, r.top, r.Width(), r.Height());
    if (r.bottom < 0)
        r = sized(r.left, 0, r.Width(), r.Height());
    return r;
}

void SetTextDirection(TWordRect& text, bool horizontal)
{
    // This return is needed for more than speed: turning the rectangle of a text that already has
    // the direction would swap its sides wrongly.
    if (text.Horizontal() == horizontal)
        return;
    text.SetHorizontal(horizontal);
    text.SetDesignRect(TurnedRect(text.GetDesignRect()));
}

void SetTextLines(TWordRect& text, const QStringList& lines)
{
    text.SetLineCount(int(lines.size()));
    for (int i = 0; i < lines.size(); ++i)
        text.SetLine(i, lines[i]);
}

QStringList TextLines(const TWordRect& text)
{
    QStringList lines;
    for (int i = 0; i < text.GetLineCount(); ++i)
        lines << text.GetLine(i);
    return lines;
}

// Remembers the direction for the next new text. Changed is raised only when the direction really
// differs.
void TakeTextDirection(TDefaultRects& prototypes, bool horizontal)
{
    if (prototypes.Text->Horizontal() == horizontal)
        return;
    prototypes.Text->SetHorizontal(horizontal);
    prototypes.Changed = true;
}

// Copies the look but not the words. The direction goes through SetTextDirection, so that the
// target's box is turned along with its text.
void TakeWordLook(TWordRect& target, const TWordRect& source)
{
    SetTextDirection(target, source.Horizontal());
    target.SetFont(source.Font(), source.FontColor());
    target.SetFixedFontSize(source.FixedSizeIndex());
    target.SetLineSpacing(source.LineSpacing());
    target.SetAspectRatio(source.AspectRatio());
    target.SetAlignment(source.Alignment());
    target.SetAutoWrap(source.AutoWrap());
    target.Frame() = source.Frame();
}

void TakeQRCodeLook(TQRCodeRect& target, const TQRCodeRect& source)
{
    target.SetModuleSize(source.ModuleSize());
    target.SetForeColor(source.ForeColor());
    target.SetBackColor(source.BackColor());
}

// Assign replaces the whole frame, its rectangle included, so the old rectangle is read first and
// its corner put back afterwards. With pullBack the frame is also brought back by AtCorner when
// its new size would leave it off the left or top of the page; without it the corner stays exactly
// as it was.
void TakeKeepingCorner(TDrawRect& frame, const TDrawRect& chosen, double zoom, bool pullBack)
{
    const TRect old = frame.GetDesignRect();
    frame.Assign(chosen);
    const TRect now = frame.GetDesignRect();
    frame.SetDesignRect(pullBack ? AtCorner(old, now) : sized(old.left, old.top, now.Width(), now.Height()));
    frame.SetZoom(zoom);
}

// Moves the corner to the grid in screen coordinates and keeps the size. The division is cut
// towards zero: at a pitch of 8, 53 goes to 48 and -5 goes to 0. A pitch of zero or less means no
// grid.
void SnapCorner(TDrawRect& frame, int pitch)
{
    if (pitch <= 0)
        return;
    const TRect s = frame.GetScreenRect();
    const int left = int(std::trunc(double(s.left) / pitch)) * pitch;
    const int top = int(std::trunc(double(s.top) / pitch)) * pitch;
    frame.SetScreenRect(sized(left, top, s.Width(), s.Height()));
}

void PlaceNewFrame(TDrawRect& frame, const TRect& start, QSize paper, double zoom, int pitch)
{
    frame.SetDesignRect(NewFrameRect(start, paper));
    // The grid works on the screen rectangle, so the zoom has to be set before snapping.
    frame.SetZoom(zoom);
    if (pitch > 0) {
        const TRect s = frame.GetScreenRect();
        // The pitch is made a double so that the divisions keep their fraction; with whole numbers
        // ceil would have nothing to round up. The sides move outwards: at a pitch of 8, 50 to 300
        // becomes 48 to 304.
        const double p = pitch;
        frame.SetScreenRect({int(std::trunc(s.left / p)) * pitch, int(std::trunc(s.top / p)) * pitch,
                             int(std::ceil(s.right / p)) * pitch, int(std::ceil(s.bottom / p)) * pitch});
    }
}

std::unique_ptr<TWordRect> NewTextFrame(const QStringList& lines, bool horizontal, TDefaultRects& prototypes,
                                        QSize paper, double zoom, int pitch)
{
    auto text = std::make_unique<TWordRect>();
    SetTextLines(*text, lines);
    // The prototype's look is taken first and the direction set after it, so the requested
    // direction wins over the prototype's. The prototype then learns that direction for the next
    // text.
    TakeTextPrototype(*text, *prototypes.Text);
    text->SetHorizontal(horizontal);
    TakeTextDirection(prototypes, horizontal);
    PlaceNewFrame(*text, horizontal ? TRect{50, 50, 300, 200} : TRect{50, 50, 200, 300}, paper, zoom, pitch);
    return text;
}

std::unique_ptr<TQRCodeRect> NewQRCodeFrame(const TQRCodeRect& chosen, QSize paper, double zoom, int pitch)
{
    auto code = std::make_unique<TQRCodeRect>();
    code->Assign(chosen);
    // The frame sizes itself from its symbol.
    code->SetDesignRect({50, 50, 50, 50});
    code->UpdateImage(true);
    const TRect r = code->GetDesignRect();
    // A symbol that would reach past the right or bottom edge from the usual corner starts at the
    // page's corner instead.
    if (r.right > paper.width() || r.bottom > paper.height())
        code->SetDesignRect({0, 0, 0, 0});
    code->SetZoom(zoom);
    // Only the corner is snapped. Widening the sides to the grid, as PlaceNewFrame does, would
    // change the size the symbol gave the frame.
    SnapCorner(*code, pitch);
    return code;
}

// Moves only frames that lie wholly outside the paper; one that overlaps an edge keeps its place.
// On paper 1000 wide, a frame from 1200 to 1400 moves to 800 to 1000, while one wider than the
// paper starts at 0. Both directions are handled alike and the size never changes.
TRect PastedRect(const TRect& moved, QSize paper)
{
    TRect r = moved;
    if (r.right < 0)
        r = r.Moved(std::abs(r.left), 0);
    else if (r.left > paper.width())
        r = r.Width() > paper.width() ? r.Moved(-r.left, 0) : r.Moved(paper.width() - r.right, 0);
    if (r.bottom < 0)
        r = r.Moved(0, std::abs(r.top));
    else if (r.top > paper.height())
        r = r.Height() > paper.height() ? r.Moved(0, -r.top) : r.Moved(0, paper.height() - r.bottom);
    return r;
}

// Gives the picture its natural size at its present corner, with negative coordinates raised to 0.
// The right and bottom edges are not checked here, as only the size is limited to the available
// area.
TRect NaturalPictureRect(const TIllustRect& illust, const TRect& printArea, QSize paper)
{
    const TRect r = illust.GetDesignRect();
    const QSize size = PictureDesignSize(illust.GetBitmap().size(), illust.Resolution(), printArea, paper);
    return sized(std::max(r.left, 0), std::max(r.top, 0), size.width(), size.height());
}

// The action stores the selection as stacking positions, so the stacking passed in must already be
// in the state that belongs to this side. Positions outside it are dropped.
void RestoreUndoSelection(const TUndoDatas& action, quint8 side, const std::vector<TDrawRect*>& stacking,
                          std::vector<TDrawRect*>& selection, int& focus)
{
    selection.clear();
    for (int i = 0; i < action.GetSelectionCount(side); ++i) {
        const int z = action.GetSelection(side, i);
        if (z >= 0 && z < int(stacking.size()))
            selection.push_back(stacking[size_t(z)]);
    }
    const int focused = action.GetFocused(side);
    // Dropped frames can leave the stored focus past the end; it then falls on the last frame. Two
    // frames left and a stored focus of 2 give 1, and an empty selection gives -1.
    focus = focused < int(selection.size()) ? focused : int(selection.size()) - 1;
}

TLayoutEditor::TLayoutEditor(TLayoutDocument& document, TFixedSetData sets) : d(document), m_sets(sets) {}

// Returns null for a focus of -1 or past the selection. The commands below cast this result, so no
// focus and a focused frame of the wrong kind both end in the same refusal.
TDrawRect* TLayoutEditor::focused() const
{
    if (d.FocusIndex < 0 || d.FocusIndex >= int(d.Selection.size()))
        return nullptr;
    return d.Selection[size_t(d.FocusIndex)];
}

int TLayoutEditor::fixedIndex(const TDrawRect* frame) const
{
    const auto& set = d.CurrentSet();
    const auto it = std::find(set.begin(), set.end(), frame);
    return it == set.end() ? -1 : int(it - set.begin());
}

TDrawRect* TLayoutEditor::fixedAt(int index) const
{
    const auto& set = d.CurrentSet();
    return index >= 0 && index < int(set.size()) ? set[size_t(index)] : nullptr;
}

// Kinds below KindIllust belong to the fixed set and are numbered within it; the others are
// numbered within the free list they belong to.
int TLayoutEditor::listIndex(const TDrawRect* frame) const
{
    return frame->GetKind() < KindIllust ? fixedIndex(frame) : d.FreeIndex(frame);
}

// Side 0 holds the state before a command and side 1 the state after it. Call this with side 0
// before touching the frame, then store the changed frame on side 1 under the same item.
void TLayoutEditor::record(TUndoDatas& action, const TDrawRect& frame, quint8 side) const
{
    action.AddDrawRect(frame, d.StackingIndex(&frame), listIndex(&frame), side);
}

// Ends a command: the selection is stored as it stands now, so all changes to the selection and
// focus must be made before this call. The action's ownership goes to the undo list.
void TLayoutEditor::finish(std::unique_ptr<TUndoDatas> action)
{
    StoreUndoSelection(*action, 1);
    d.Undo.Push(std::move(action));
    d.Modified = true;
}

void TLayoutEditor::selectOnly(TDrawRect* frame)
{
    d.Selection = {frame};
    d.FocusIndex = 0;
}

void TLayoutEditor::placeNew(TDrawRect& frame, const TRect& start)
{
    PlaceNewFrame(frame, start, d.DesignSize, d.Zoom, SnapPitch);
}

TDrawRect* TLayoutEditor::addFree(std::unique_ptr<TDrawRect> frame, TUndoDatas& action)
{
    // The kind is read before the move, which leaves the pointer empty.
    const int kind = frame->GetKind() - KindIllust;
    TDrawRect* added = d.AddFreeFrame(kind, std::move(frame));
    // New frames go in at position 0 of the stacking, and the undo item is recorded with that
    // position and the last index of the frame's list.
    d.Stacking.insert(d.Stacking.begin(), added);
    action.AddDrawRect(*added, 0, int(d.FreeFrames(kind).size()) - 1, 1);
    return added;
}

// Fills the frames again after a barcode or addition has changed. Label documents have their own
// merge; otherwise Count1 of the paper decides between the simple frames and showing record -1.
void TLayoutEditor::remerge()
{
    if (d.LabelMode)
        d.Remerge();
    else if (d.Paper.Count1 < 5)
        d.FillSimpleFrames();
    else
        d.ShowRecordData(-1);
}

// ---- texts, figures, QR codes ----

TWordRect* TLayoutEditor::AddText(const QStringList& lines, int direction)
{
    // An addition has no earlier state of the frame to keep, so addFree records it on side 1
    // alone.
    auto action = std::make_unique<TUndoDatas>(UndoAdd);
    auto text = NewTextFrame(lines, direction == 1, *d.Context.Prototypes, d.DesignSize, d.Zoom, SnapPitch);
    auto* added = static_cast<TWordRect*>(addFree(std::move(text), *action));
    selectOnly(added);
    finish(std::move(action));
    return added;
}

bool TLayoutEditor::EditText(const QStringList& lines, int direction)
{
    auto* text = dynamic_cast<TWordRect*>(focused());
    if (!text)
        return false;
    const bool horizontal = direction == 1;
    auto action = std::make_unique<TUndoDatas>(UndoChange);
    record(*action, *text, 0);
    // Both the frame and the selection are stored on side 0 before the first change below.
    StoreUndoSelection(*action, 0);
    SetTextLines(*text, lines);
    SetTextDirection(*text, horizontal);
    TakeTextDirection(*d.Context.Prototypes, horizontal);
    // The focused text was recorded first, so it is item 0; the other texts follow as later items.
    action->StoreObject(0, *text, 1);
    for (TDrawRect* frame : d.Selection) {
        auto* other = dynamic_cast<TWordRect*>(frame);
        // The other selected texts take only the direction and keep their words. Those that
        // already have it are passed over, so they add no item to the undo action.
        if (!other || other == text || other->Horizontal() == horizontal)
            continue;
        record(*action, *other, 0);
        SetTextDirection(*other, horizontal);
        // The item just recorded is always the last one, hence Count() - 1.
        action->StoreObject(action->Count() - 1, *other, 1);
    }
    finish(std::move(action));
    return true;
}

TFigureRect* TLayoutEditor::AddFigure(const TFigureRect& chosen)
{
    auto action = std::make_unique<TUndoDatas>(UndoAdd);
    auto figure = std::make_unique<TFigureRect>();
    figure->Assign(chosen);
    takeFigureLook(*d.Context.Prototypes->Figure, chosen);
    d.Context.Prototypes->Changed = true;
    // Assign also brought the chosen figure's rectangle; this replaces it with the start place,
    // fitted to the paper and snapped.
    placeNew(*figure, {50, 50, 300, 300});
    auto* added = static_cast<TFigureRect*>(addFree(std::move(figure), *action));
    selectOnly(added);
    finish(std::move(action));
    return added;
}

bool TLayoutEditor::ChangeFigure(const TFigureRect& chosen)
{
    auto* figure = dynamic_cast<TFigureRect*>(focused());
    if (!figure)
        return false;
    auto action = std::make_unique<TUndoDatas>(UndoChange);
    record(*action, *figure, 0);
    StoreUndoSelection(*action, 0);
    // The focused figure takes everything from the chosen one except its corner; the other
    // selected figures further down take the look alone.
    TakeKeepingCorner(*figure, chosen, d.Zoom, false);
    takeFigureLook(*d.Context.Prototypes->Figure, chosen);
    d.Context.Prototypes->Changed = true;
    action->StoreObject(0, *figure, 1);
    for (TDrawRect* frame : d.Selection) {
        auto* other = dynamic_cast<TFigureRect*>(frame);
        if (!other || other == figure)
            continue;
        record(*action, *other, 0);
        takeFigureLook(*other, *figure);
        action->StoreObject(action->Count() - 1, *other, 1);
    }
    finish(std::move(action));
    return true;
}

TQRCodeRect* TLayoutEditor::AddQRCode(const TQRCodeRect& chosen)
{
    auto action = std::make_unique<TUndoDatas>(UndoAdd);
    // The code comes back already placed, zoomed and snapped, so it doesn't go through placeNew,
    // which would give it a fixed start size.
    auto code = NewQRCodeFrame(chosen, d.DesignSize, d.Zoom, SnapPitch);
    auto* added = static_cast<TQRCodeRect*>(addFree(std::move(code), *action));
    selectOnly(added);
    finish(std::move(action));
    return added;
}

bool TLayoutEditor::ChangeQRCode(const TQRCodeRect& chosen)
{
    auto* code = dynamic_cast<TQRCodeRect*>(focused());
    if (!code)
        return false;
    auto action = std::make_unique<TUndoDatas>(UndoChange);
    record(*action, *code, 0);
    StoreUndoSelection(*action, 0);
    TakeKeepingCorner(*code, chosen, d.Zoom, false);
    action->StoreObject(0, *code, 1);
    for (TDrawRect* frame : d.Selection) {
        auto* other = dynamic_cast<TQRCodeRect*>(frame);
        if (!other || other == code)
            continue;
        record(*action, *other, 0);
        // The other codes take module size and colours from the focused one; their contents stay
        // their own.
        TakeQRCodeLook(*other, *code);
        action->StoreObject(action->Count() - 1, *other, 1);
    }
    finish(std::move(action));
    return true;
}

// ---- display settings and fonts ----

bool TLayoutEditor::SetIllustDisplay(const TIllustRect& chosen)
{
    auto* illust = dynamic_cast<TIllustRect*>(focused());
    if (!illust)
        return false;
    auto action = std::make_unique<TUndoDatas>(UndoChange);
    record(*action, *illust, 0);
    StoreUndoSelection(*action, 0);
    // Here the picture is pulled back if its new size would leave it beyond the left or top edge,
    // unlike the figure and QR code changes.
    TakeKeepingCorner(*illust, chosen, d.Zoom, true);
    action->StoreObject(0, *illust, 1);
    for (TDrawRect* frame : d.Selection) {
        if (frame == illust)
            continue;
        auto* otherIllust = dynamic_cast<TIllustRect*>(frame);
        auto* otherText = dynamic_cast<TWordRect*>(frame);
        // Frames that are neither picture nor text are left out before recording, so the undo
        // action holds no unchanged items for them. A text takes just the Frame() settings, a
        // picture the frame index as well.
        if (!otherIllust && !otherText)
            continue;
        record(*action, *frame, 0);
        if (otherIllust) {
            otherIllust->SetFrameIndex(illust->FrameIndex());
            otherIllust->Frame() = illust->Frame();
        } else {
            otherText->Frame() = illust->Frame();
        }
        action->StoreObject(action->Count() - 1, *frame, 1);
    }
    finish(std::move(action));
    return true;
}

bool TLayoutEditor::SetWordDisplay(const TWordRect& chosen)
{
    auto* text = dynamic_cast<TWordRect*>(focused());
    if (!text)
        return false;
    auto action = std::make_unique<TUndoDatas>(UndoChange);
    record(*action, *text, 0);
    StoreUndoSelection(*action, 0);
    TakeKeepingCorner(*text, chosen, d.Zoom, true);
    // The prototype learns from the focused text after its change, so the next new text starts
    // with the same look.
    TakeTextPrototype(*d.Context.Prototypes->Text, *text);
    d.Context.Prototypes->Changed = true;
    action->StoreObject(0, *text, 1);
    for (TDrawRect* frame : d.Selection) {
        if (frame == text)
            continue;
        auto* meta = dynamic_cast<TMetaRect*>(frame);
        auto* illust = dynamic_cast<TIllustRect*>(frame);
        auto* other = dynamic_cast<TWordRect*>(frame);
        // A fixed text is a TMetaRect that is not a TWordRect and whose kind comes before the
        // barcode. It can't take the full word look, only the font's face, character set, style
        // and colour; its size stays.
        const bool fixedText = meta && !other && frame->GetKind() < KindBarcode;
        if (!fixedText && !illust && !other)
            continue;
        record(*action, *frame, 0);
        if (other) {
            TakeWordLook(*other, *text);
        } else if (illust) {
            illust->Frame() = text->Frame();
        } else {
            meta->SetFont(fontLike(meta->Font(), text->Font()), text->FontColor());
        }
        action->StoreObject(action->Count() - 1, *frame, 1);
    }
    finish(std::move(action));
    return true;
}

bool TLayoutEditor::ApplyFont(const TFontSpec& chosen, quint32 color, bool allFrames)
{
    auto* target = dynamic_cast<TMetaRect*>(focused());
    if (!target)
        return false;
    auto action = std::make_unique<TUndoDatas>(UndoChange);
    StoreUndoSelection(*action, 0);
    record(*action, *target, 0);
    // The target keeps its own size and turn, and so do the frames that follow it: frames of 24
    // and 10 points still have 24 and 10 points in the new face.
    target->SetFont(fontLike(target->Font(), chosen), color);
    action->StoreObject(0, *target, 1);
    auto selected = [this](const TDrawRect* frame) {
        return std::find(d.Selection.begin(), d.Selection.end(), frame) != d.Selection.end();
    };
    auto take = [&](TDrawRect* frame) {
        auto* meta = dynamic_cast<TMetaRect*>(frame);
        // The target is already item 0 and must not be recorded twice. Without allFrames the
        // change stays within the selection.
        if (!meta || meta == target || (!allFrames && !selected(frame)))
            return;
        record(*action, *meta, 0);
        meta->SetFont(fontLike(meta->Font(), target->Font()), target->FontColor());
        action->StoreObject(action->Count() - 1, *meta, 1);
    };
    for (TDrawRect* frame : d.CurrentSet())
        take(frame);
    for (const auto& text : d.FreeFrames(FreeText))
        take(text.get());
    finish(std::move(action));
    return true;
}

// ---- sizes and places ----

bool TLayoutEditor::RestorePictureSize()
{
    if (!dynamic_cast<TIllustRect*>(focused()))
        return false;
    std::unique_ptr<TUndoDatas> action;
    for (TDrawRect* frame : d.Selection) {
        auto* illust = dynamic_cast<TIllustRect*>(frame);
        if (!illust)
            continue;
        // The action is created at the first picture, before anything has moved, so side 0 gets
        // the untouched selection.
        if (!action) {
            action = std::make_unique<TUndoDatas>(UndoMove);
            StoreUndoSelection(*action, 0);
        }
        // Only rectangles change here, so the item holds the rectangle and stacking position, with
        // -1 for the list index.
        action->AddRect(illust->GetDesignRect(), d.StackingIndex(illust), -1, 0);
        illust->SetDesignRect(NaturalPictureRect(*illust, d.PrintArea, d.DesignSize));
        action->StoreRect(action->Count() - 1, illust->GetDesignRect(), 1);
    }
    if (!action)
        return false;
    finish(std::move(action));
    return true;
}

// Moves the frames as one undo step. The change is called exactly once per frame, in the order of
// the list, and EqualSpacing relies on that.
template <class Change> bool TLayoutEditor::moveEach(const std::vector<TDrawRect*>& frames, Change change)
{
    std::unique_ptr<TUndoDatas> action;
    for (TDrawRect* frame : frames) {
        if (!action) {
            action = std::make_unique<TUndoDatas>(UndoMove);
            StoreUndoSelection(*action, 0);
        }
        const TRect r = frame->GetDesignRect();
        action->AddRect(r, d.StackingIndex(frame), -1, 0);
        frame->SetDesignRect(change(r));
        // The rectangle is read back from the frame instead of reusing the computed one, so the
        // undo item holds what the frame really has.
        action->StoreRect(action->Count() - 1, frame->GetDesignRect(), 1);
    }
    // Set even for an empty list, although no undo action is pushed then.
    d.Modified = true;
    if (!action)
        return false;
    finish(std::move(action));
    return true;
}

bool TLayoutEditor::CentreOnPaper(TPaperCentre how)
{
    return moveEach(d.Selection, [&](const TRect& r) { return CentredOnPaper(r, how, d.DesignSize); });
}

bool TLayoutEditor::EqualSpacing(TEqualSpacing how)
{
    // All places are worked out before the first frame moves, so that no result depends on a frame
    // already shifted.
    const std::vector<TFramePlacement> placed = EqualSpacingPlacements(d.Selection, how, d.DesignSize);
    if (placed.empty())
        return false;
    std::vector<TDrawRect*> frames;
    for (const TFramePlacement& p : placed)
        frames.push_back(p.Frame);
    // This counter runs in step with moveEach: the frames were listed in the order of the
    // placements, so each call takes the rectangle of the frame being moved.
    size_t next = 0;
    return moveEach(frames, [&](const TRect&) { return placed[next++].Rect; });
}

bool TLayoutEditor::Align(TFrameAlign how)
{
    const TDrawRect* reference = focused();
    if (!reference)
        return false;
    // The focused frame is the fixed reference and is left out of the moves. If it is the only one
    // selected, no frame moves and the command returns false.
    const TRect f = reference->GetDesignRect();
    std::vector<TDrawRect*> others;
    for (TDrawRect* frame : d.Selection)
        if (frame != reference)
            others.push_back(frame);
    return moveEach(others, [&](const TRect& r) { return AlignedRect(r, f, how); });
}

bool TLayoutEditor::ZOrder(TZOrderMove how)
{
    auto action = std::make_unique<TUndoDatas>(UndoZOrder);
    StoreUndoSelection(*action, 0);
    // The moves are kept as pairs of stacking positions, target first. Without a pair there is
    // nothing to undo and the action is dropped.
    for (const auto& [to, from] : MoveInStacking(d.Stacking, d.Selection, how))
        action->AddZOrder(to, from);
    d.Modified = true;
    if (action->Count() == 0)
        return false;
    finish(std::move(action));
    return true;
}

void TLayoutEditor::DefaultLayout()
{
    auto action = std::make_unique<TUndoDatas>(UndoMove);
    StoreUndoSelection(*action, 0);
    const auto& set = d.CurrentSet();
    // With no focused frame the whole fixed set goes back to its presets; otherwise just the
    // selected frames of that set do.
    const bool all = focused() == nullptr;
    std::vector<TDrawRect*> moved; // the frame of each recorded item
    for (int i = 0; i < int(set.size()); ++i) {
        TDrawRect* frame = set[size_t(i)];
        if (!all && std::find(d.Selection.begin(), d.Selection.end(), frame) == d.Selection.end())
            continue;
        const TPresetRect* preset = nullptr;
        // The preset has the same index as the frame in its set. Frames beyond the end of the
        // table have no preset and stay where they are.
        if (d.DetailedSet && i < PresetCount2)
            preset = &d.Paper.Rects2[size_t(i)];
        else if (!d.DetailedSet && i < PresetCount1)
            preset = &d.Paper.Rects1[size_t(i)];
        if (!preset)
            continue;
        const TRect old = frame->GetDesignRect();
        action->AddRect(old, d.StackingIndex(frame), i, 0);
        TRect r{preset->Left, preset->Top, preset->Right, preset->Bottom};
        // The barcode takes its place from the preset but keeps its own width and height.
        if (frame->GetKind() == KindBarcode)
            r = CentredRect(r, old.Width(), old.Height());
        frame->SetDesignRect(r);
        moved.push_back(frame);
    }
    // A label's placed barcode keeps its clear space from the frames at their preset places.
    d.MakeRoomForBarcode([&](TDrawRect& frame) {
        // A frame already recorded keeps its first item, whose rectangle dates from before the
        // preset was applied. A second item would store the preset place as the old one.
        if (std::find(moved.begin(), moved.end(), &frame) != moved.end())
            return;
        action->AddRect(frame.GetDesignRect(), d.StackingIndex(&frame), fixedIndex(&frame), 0);
        moved.push_back(&frame);
    });
    // The final rectangles are stored last because making room can shift a frame that was just put
    // at its preset. The moved list runs parallel to the items, so item i belongs to moved[i].
    for (int i = 0; i < action->Count(); ++i)
        action->StoreRect(i, moved[size_t(i)]->GetDesignRect(), 1);
    finish(std::move(action));
}

// ---- deleting, the sender and the barcode ----

bool TLayoutEditor::DeleteSelection()
{
    if (!focused())
        return false;
    auto action = std::make_unique<TUndoDatas>(UndoDelete);
    StoreUndoSelection(*action, 0);
    // Runs backwards because frames are erased from the selection on the way; the indexes still to
    // come stay valid.
    for (int i = int(d.Selection.size()) - 1; i >= 0; --i) {
        TDrawRect* frame = d.Selection[size_t(i)];
        const quint8 kind = frame->GetKind();
        const int z = d.StackingIndex(frame);
        // A free frame is recorded and taken out of the stacking and the selection before it
        // leaves its own list, so neither keeps a pointer to a frame that is gone.
        if (kind >= KindIllust && kind <= KindQRCode) {
            const int index = d.FreeIndex(frame);
            action->AddDrawRect(*frame, z, index, 0);
            d.RemoveFromStacking(frame);
            d.Selection.erase(d.Selection.begin() + i);
            d.TakeFreeFrame(kind - KindIllust, index);
        } else if (kind < KindIllust &&
                   (d.DetailedSet || kind == KindBarcode || (d.LabelMode && kind == KindAddition))) {
            // The combined set keeps its fixed frames placed; a label's additional items go like the barcode.
            frame->SetVisible(false);
            action->AddDrawRect(*frame, z, fixedIndex(frame), 0);
            d.RemoveFromStacking(frame);
            d.Selection.erase(d.Selection.begin() + i);
        }
    }
    // A selection made up of fixed frames that can't be deleted leaves the action empty, and
    // nothing is pushed.
    if (action->Count() == 0)
        return false;
    // Brings the focus back inside the shortened selection; when all frames are gone it becomes
    // -1.
    if (d.FocusIndex >= int(d.Selection.size()))
        d.FocusIndex = int(d.Selection.size()) - 1;
    finish(std::move(action));
    return true;
}

void TLayoutEditor::ShowSender(bool show)
{
    const auto& set = d.CurrentSet();
    // The sender's frames run from this index to the end of the fixed set, and the index differs
    // between the two sets.
    const int start = d.DetailedSet ? m_sets.DetailedSenderStart : m_sets.SimpleSenderStart;
    auto action = std::make_unique<TUndoDatas>(show ? UndoAdd : UndoDelete);
    StoreUndoSelection(*action, 0);
    if (show) {
        // Only modes 0 and 1 are switched into each other; other display modes are left alone.
        if (d.SenderDisplayMode == 1)
            d.SenderDisplayMode = 0;
        int p = 0;
        for (int i = start; i < int(set.size()); ++i) {
            TDrawRect* frame = set[size_t(i)];
            // Frames marked invisible stay out, and those already in the stacking must not be
            // inserted twice.
            if (!frame->Visible() || d.StackingIndex(frame) >= 0)
                continue;
            // The growing position keeps the sender's frames in the order of the set: the first
            // goes to 0, the next to 1, ahead of what was there.
            d.Stacking.insert(d.Stacking.begin() + p, frame);
            frame->SetZoom(d.Zoom);
            action->AddDrawRect(*frame, p, i, 1);
            ++p;
        }
    } else {
        if (d.SenderDisplayMode == 0)
            d.SenderDisplayMode = 1;
        for (int i = start; i < int(set.size()); ++i) {
            TDrawRect* frame = set[size_t(i)];
            const int z = d.StackingIndex(frame);
            if (z < 0)
                continue;
            // The position is the one at the moment of removal: two frames at 2 and 3 are both
            // recorded at 2, since the second has moved up. The visible flag is untouched, so
            // showing the sender again finds the same frames.
            action->AddDrawRect(*frame, z, i, 0);
            d.RemoveFromStacking(frame);
        }
    }
    d.Selection.clear();
    d.FocusIndex = -1;
    finish(std::move(action));
}

// Shows, hides or merely changes one fixed frame as a single undo item. The caller passes the same
// first flag for all frames of a command: the first newly placed frame replaces the selection,
// later ones join it, and the focus goes to the latest.
void TLayoutEditor::changePlaced(TUndoDatas& action, TDrawRect& frame, bool placed, bool& first,
                                 const std::function<void()>& change)
{
    action.AddDrawRect(frame, placed ? 0 : d.StackingIndex(&frame), fixedIndex(&frame), 0);
    if (placed && !frame.Visible()) {
        d.Stacking.insert(d.Stacking.begin(), &frame);
        frame.SetZoom(d.Zoom);
        if (first)
            d.Selection.clear();
        first = false;
        d.Selection.push_back(&frame);
        d.FocusIndex = int(d.Selection.size()) - 1;
    } else if (!placed && frame.Visible()) {
        d.RemoveFromStacking(&frame);
        const auto it = std::find(d.Selection.begin(), d.Selection.end(), &frame);
        if (it != d.Selection.end()) {
            const int at = int(it - d.Selection.begin());
            d.Selection.erase(it);
            // Removing the focused frame leaves no focus. Removing one before it moves the focus
            // down by one, so that it stays on the same frame: focus 3 with frame 1 removed
            // becomes 2.
            if (at == d.FocusIndex)
                d.FocusIndex = -1;
            else if (at < d.FocusIndex)
                --d.FocusIndex;
        }
    }
    // The visible flag is set only now, because the tests above compare the request with the old
    // state. The caller's change follows, and then the finished frame is stored on side 1.
    frame.SetVisible(placed);
    change();
    action.StoreObject(action.Count() - 1, frame, 1);
}

void TLayoutEditor::makeRoomForBarcode(TUndoDatas& action)
{
    // Earlier items may already be in the action, so the new ones are counted from here: with two
    // present, changed[0] belongs to item 2. This needs the callback to run in the order of the
    // returned list.
    const int first = action.Count();
    const std::vector<TDrawRect*> changed = d.MakeRoomForBarcode([&](TDrawRect& frame) {
        action.AddDrawRect(frame, d.StackingIndex(&frame), fixedIndex(&frame), 0);
    });
    for (size_t i = 0; i < changed.size(); ++i)
        action.StoreObject(first + int(i), *changed[i], 1);
}

namespace {

// Returns null when the set has no barcode. The cast rests on the kind alone.
TBarcodeRect* barcodeOf(const std::vector<TDrawRect*>& set)
{
    TBarcodeRect* barcode = nullptr;
    for (TDrawRect* frame : set)
        if (frame->GetKind() == KindBarcode)
            barcode = static_cast<TBarcodeRect*>(frame);
    return barcode;
}

} // namespace

bool TLayoutEditor::SetBarcode(bool visible, int sizeIndex)
{
    TBarcodeRect* barcode = barcodeOf(d.CurrentSet());
    // Nothing is recorded when both visibility and size already match the request.
    if (!barcode || (barcode->Visible() == visible && barcode->SizeIndex() == sizeIndex))
        return false;
    auto action = std::make_unique<TUndoDatas>(UndoChange);
    StoreUndoSelection(*action, 0);
    bool first = true;
    changePlaced(*action, *barcode, visible, first, [&] { barcode->SetSizeIndex(sizeIndex); });
    // The merge runs after the barcode has its new state and before the action is closed.
    remerge();
    finish(std::move(action));
    return true;
}

bool TLayoutEditor::SetAdditions(const std::array<TAdditionChoice, 4>& items, bool barcodeOn, int barcodeSize)
{
    auto action = std::make_unique<TUndoDatas>(UndoChange);
    StoreUndoSelection(*action, 0);
    bool first = true;
    const auto& additions = d.Additions(d.DetailedSet);
    for (size_t i = 0; i < additions.size(); ++i) {
        TAdditionRect* item = additions[i];
        const TAdditionChoice& c = items[i];
        // Empty slots are skipped, as are items that already match. The text is compared only for
        // a fixed text, since for the other kinds it isn't set from the choice.
        if (!item || (c.Checked == item->Visible() && c.Kind == item->ItemKind() &&
                      (c.Kind != AdditionFixedText || c.Text == item->Text())))
            continue;
        changePlaced(*action, *item, c.Checked, first, [&] {
            item->SetItemKind(quint8(c.Kind));
            if (c.Kind == AdditionFixedText) {
                // A fixed text stands without a heading, so one left from an earlier kind is
                // cleared.
                item->SetHeading(QString());
                item->SetText(c.Text);
            }
        });
    }
    TBarcodeRect* barcode = barcodeOf(d.CurrentSet());
    if (barcode && (barcode->Visible() != barcodeOn || barcode->SizeIndex() != barcodeSize)) {
        // The barcode shares the first flag with the additions, so it joins newly placed items in
        // the selection. Room is made for it only when its visibility or size has changed.
        changePlaced(*action, *barcode, barcodeOn, first, [&] { barcode->SetSizeIndex(barcodeSize); });
        makeRoomForBarcode(*action);
    }
    if (action->Count() == 0)
        return false;
    remerge();
    finish(std::move(action));
    return true;
}

// ---- the clipboard ----

void TLayoutEditor::Copy() const
{
    CopyFramesToClipboard(d.Selection);
}

bool TLayoutEditor::Paste()
{
    const auto& clipboard = FrameClipboard();
    if (!clipboard)
        return false;
    std::vector<std::unique_ptr<TDrawRect>> frames = ReadClipboardFrames(*clipboard);
    if (frames.empty())
        return false;
    // The old selection is given up only once there are frames to paste; a failed paste leaves it
    // as it was.
    d.Selection.clear();
    d.FocusIndex = -1;
    auto action = std::make_unique<TUndoDatas>(UndoAdd);
    qint32 minLeft = INT32_MAX, minTop = INT32_MAX;
    for (const auto& frame : frames) {
        minLeft = std::min(minLeft, frame->GetDesignRect().left);
        minTop = std::min(minTop, frame->GetDesignRect().top);
    }
    const QSize paper = d.DesignSize;
    for (auto& frame : frames) {
        // The group is shifted so that its outermost left and top become 0, which keeps the
        // distances between frames: lefts of 120 and 200 become 0 and 80. Frames that then lie
        // wholly off the paper are brought back one by one.
        frame->SetDesignRect(PastedRect(frame->GetDesignRect().Moved(-minLeft, -minTop), paper));
        frame->SetZoom(d.Zoom);
        // Read before the frame is moved into the document, as in addFree.
        const int kind = frame->GetKind() - KindIllust;
        d.Selection.push_back(d.AddFreeFrame(kind, std::move(frame)));
    }
    for (TDrawRect* frame : d.Selection) {
        // Inserting at the front one after another reverses the order, so the last pasted frame
        // ends up at position 0. Each item is recorded with the 0 it had when inserted.
        d.Stacking.insert(d.Stacking.begin(), frame);
        action->AddDrawRect(*frame, 0, d.FreeIndex(frame), 1);
    }
    // At least one frame was pasted, so index 0 is valid here.
    d.FocusIndex = 0;
    finish(std::move(action));
    return true;
}
