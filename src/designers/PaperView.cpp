// Paper view: layout of the scroll box, painting, and the mouse and key editing of the paper panel.
#include "designers/PaperView.h"

#include "designers/LayoutDocument.h"
#include "layoutobjects/BarcodeRect.h"
#include "layoutobjects/FileDD.h"
#include "layoutobjects/ImageUtils.h"
#include "layoutobjects/MetaRect.h"
#include "layoutobjects/QRCodeRect.h"
#include "platform/DisplayList.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QWheelEvent>

#include <algorithm>

namespace {

// Outlines were drawn in XOR on the paper; a dotted dark line over a white one shows on any background.
void drawDottedOutline(QPainter& painter, const QRect& rect)
{
    // The pen and brush of the painter are left changed, so callers set their own before drawing
    // anything else.
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(Qt::white, 1));
    painter.drawRect(rect);
    painter.setPen(QPen(Qt::black, 1, Qt::DotLine));
    painter.drawRect(rect);
}

// A rectangle with exclusive right and bottom edges as an outline over its pixels.
QRect outlineRect(const TRect& r)
{
    // QRect built from two points includes both corners, so an exclusive right of 20 becomes 19.
    // An empty rect keeps its left and top instead of falling one pixel below them.
    const TRect n = NormalizedRect(r);
    return QRect(QPoint(n.left, n.top), QPoint(qMax(n.left, n.right - 1), qMax(n.top, n.bottom - 1)));
}

} // namespace

// ---- panel

TPaperPanel::TPaperPanel(TPaperView& view) : QWidget(view.Spacer()), m_view(view)
{
    setObjectName(QStringLiteral("pnlCard"));
    // Without tracking, Qt reports moves only while a button is held, and the cursor could not
    // change over the handles.
    setMouseTracking(true);
    // Strong focus lets the panel take the keyboard by Tab as well as by click, which the arrow,
    // Delete and Shift handling needs.
    setFocusPolicy(Qt::StrongFocus);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, Qt::white);
    setPalette(palette);
    // Qt fills the panel with the white window colour before each paint, so Paint starts from
    // blank paper.
    setAutoFillBackground(true);
}

void TPaperPanel::setScreenCursor(qint16 cursor)
{
    // The stored value is more than looks: mousePressEvent reads it to tell a press on a resize
    // handle from a press that selects or moves.
    m_cursor = cursor;
    setCursor(CursorShapeFor(cursor));
}

// Drops any drag, band or armed double click without touching the frames. It does not repaint; the
// callers do that.
void TPaperPanel::resetGesture()
{
    m_press = {-1, -1};
    m_dragArmed = m_dragging = m_band = m_doubleClick = false;
    m_dragRects.clear();
}

void TPaperPanel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    Paint(painter);
}

// Draws from back to front: background, paper border, frames, grid dots, selection, print range
// and last the drag outlines, so the editing marks lie above the frames.
void TPaperPanel::Paint(QPainter& painter)
{
    const TPaperModel& model = m_view.Model();
    // While the layout runs, zoom, panel size and scaled background may not match yet, so nothing
    // is drawn until it is done.
    if (m_view.m_laying || !model.Stacking || (model.DocumentOpen && !*model.DocumentOpen))
        return;
    // A preview page replaces the whole design view. Its size is rounded as in ComputeViewSize, so
    // it fills the panel exactly.
    if (m_view.m_preview) {
        const double zoom = m_view.Zoom();
        m_view.m_preview->ReplayInto(painter, QRectF(0, 0, std::nearbyint(m_view.m_previewSize.width() * zoom),
                                                     std::nearbyint(m_view.m_previewSize.height() * zoom)));
        paintPrintRange(painter);
        return;
    }
    // This picture has already been scaled to the panel by sbxPreviewResize. An unset
    // ShowBackground counts as yes.
    if (!m_view.m_workingPicture.isNull() && (!model.ShowBackground || model.ShowBackground()))
        painter.drawImage(rect(), m_view.m_workingPicture);
    if (model.DrawBackground)
        model.DrawBackground(painter, m_view.Zoom());
    painter.setPen(QPen(Qt::black, 1));
    painter.setBrush(Qt::NoBrush);
    // A one-pixel pen draws the right and bottom lines just beyond the rect's size, so it is
    // reduced by 1 to keep them inside the panel.
    painter.drawRect(rect().adjusted(0, 0, -1, -1));

    // Text frames the print moves are shown where they print, at the sizes they print at.
    const std::vector<TPrintedPlace>& printed = m_view.printedPlaces();
    const auto& stacking = *model.Stacking;
    // Entry 0 is the top frame and has to be painted last.
    for (auto it = stacking.rbegin(); it != stacking.rend(); ++it) {
        // Saving and restoring keeps a frame's pen, clipping or transformation from reaching the
        // next frame.
        painter.save();
        const auto place = std::find_if(printed.begin(), printed.end(),
                                        [&](const TPrintedPlace& p) { return p.Frame == *it; });
        if (place != printed.end())
            place->Frame->DrawRendering(painter, *place->Rendering, place->Design);
        else
            (*it)->Draw(painter, 0, 0);
        painter.restore();
    }

    const int pitch = GridPitch(m_view.m_gridSize);
    if (m_view.m_gridVisible && pitch > 0) {
        // Both ends are included: a panel 100 pixels wide with pitch 25 has 4 columns and dots at
        // 0, 25, 50, 75 and 100.
        const int columns = width() / pitch, rows = height() / pitch;
        QVector<QLine> dots;
        dots.reserve((columns + 1) * (rows + 1));
        for (int c = 0; c <= columns; ++c)
            for (int r = 0; r <= rows; ++r)
                dots.append(QLine(c * pitch, r * pitch, c * pitch + 1, r * pitch));
        // Each dot is a line one pixel long, drawn with a pen 3 wide so that it can be seen.
        painter.setPen(QPen(QColor(0xC0, 0xC0, 0xC0), 3));
        painter.drawLines(dots);
    }

    paintSelection(painter);
    paintPrintRange(painter);
    for (const TRect& r : m_dragRects)
        drawDottedOutline(painter, outlineRect(r));
}

void TPaperPanel::paintPrintRange(QPainter& painter)
{
    // The print range is optional: a model may have none, and an empty one is not drawn.
    const TRect* area = m_view.Model().PrintArea;
    if (!m_view.m_printRange || !area || area->IsEmpty())
        return;
    const double zoom = m_view.Zoom();
    // The area is held in design units, and its scaled edges are cut to whole pixels: 33 at zoom
    // 0.5 gives 16.
    const TRect zoomed{qint32(area->left * zoom), qint32(area->top * zoom), qint32(area->right * zoom),
                       qint32(area->bottom * zoom)};
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(QColor(0xC0, 0xC0, 0xC0), 1, Qt::DotLine));
    painter.drawRect(outlineRect(zoomed));
}

void TPaperPanel::paintSelection(QPainter& painter)
{
    const TPaperModel& model = m_view.Model();
    // Selection and FocusIndex are used here without a test, so a model that has a Stacking must
    // provide them as well.
    const auto& selection = *model.Selection;
    const int focus = *model.FocusIndex;
    // Yellow in XOR over white paper showed blue.
    const QColor outline(0, 0, 0xFF);
    for (size_t i = 0; i < selection.size(); ++i) {
        const TDrawRect* frame = selection[i];
        const bool focused = int(i) == focus;
        const TRect r = frame->GetScreenRect();
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(outline, 1, focused ? Qt::SolidLine : Qt::DotLine));
        painter.drawRect(outlineRect(r));

        // Handles are 7 pixels wide and centred on the edges. The right edge is exclusive, so its
        // last pixel is right - 1 and the handle starts at right - 4; a frame at 10-50 has handles
        // starting at 7, 27 and 46.
        const int middleX = r.left + (r.right - r.left) / 2, middleY = r.top + (r.bottom - r.top) / 2;
        const std::array<int, 3> xs{r.left - 3, middleX - 3, r.right - 4};
        const std::array<int, 3> ys{r.top - 3, middleY - 3, r.bottom - 4};
        const quint8 kind = frame->GetKind();
        const bool hollow = kind == KindBarcode || kind == KindQRCode;
        const QColor fill = focused ? Qt::black : QColor(0x80, 0x80, 0x80);
        painter.setPen(QPen(Qt::black, 1));
        for (int xi = 0; xi < 3; ++xi)
            for (int yi = 0; yi < 3; ++yi) {
                // The middle of the frame has no handle, which leaves eight.
                if (xi == 1 && yi == 1)
                    continue;
                // An outline of size 6 with a one-pixel pen covers 7 pixels, so hollow handles are
                // as large as filled ones.
                if (hollow)
                    painter.drawRect(QRect(xs[size_t(xi)], ys[size_t(yi)], 6, 6));
                else
                    painter.fillRect(QRect(xs[size_t(xi)], ys[size_t(yi)], 7, 7), fill);
            }
    }
}

void TPaperPanel::mousePressEvent(QMouseEvent* event)
{
    if (!m_view.EditingEnabled() || m_doubleClick)
        return;
    const QPoint p = event->position().toPoint();
    const bool ctrl = event->modifiers() & Qt::ControlModifier;
    // Kept for the drag that may follow; the key events update it when Shift changes without a
    // mouse move.
    m_shift = event->modifiers() & Qt::ShiftModifier;
    setFocus(Qt::MouseFocusReason);
    // Frames may have moved under a still pointer (keys, undo): the cursor is taken afresh.
    hoverCursor(p, event->modifiers());
    TPaperEditor& editor = m_view.m_editor;
    // On a resize handle the cursor has another shape, and the press must leave the selection as
    // it is. The move cursor still goes through Click, which can change the focus or, with Ctrl,
    // deselect.
    if (m_cursor == CursorDefault || m_cursor == CursorSizeAll) {
        editor.Click(p.x(), p.y(), ctrl);
        emit m_view.selectionChanged();
        update();
    }
    // Other buttons select as well but never start a drag.
    if (event->button() != Qt::LeftButton)
        return;
    m_press = p;
    m_lastPoint = p;
    // With nothing focused, or with Ctrl held, no drag is armed; a move with the button down then
    // draws a rubber band from the press point.
    if (!editor.Focused() || ctrl)
        return;
    m_dragRects.clear();
    // The press has just selected a frame while the cursor was still the default one, so it now
    // turns into a move.
    if (m_cursor == CursorDefault)
        setScreenCursor(CursorSizeAll);
    // A default TDragMode is a move; any other cursor means a handle, whose zones are taken from
    // the press point.
    m_dragMode = m_cursor == CursorSizeAll ? TDragMode{} : editor.ResizeModeAt(p.x(), p.y());
    m_dragArmed = true;
}

void TPaperPanel::mouseMoveEvent(QMouseEvent* event)
{
    if (!m_view.EditingEnabled() || m_doubleClick)
        return;
    const QPoint p = event->position().toPoint();
    m_lastPoint = p;
    if (event->buttons() & Qt::LeftButton) {
        if (m_dragArmed) {
            // The drag starts once the pointer has moved by a pixel.
            if (!m_dragging && (p - m_press).manhattanLength() >= 1)
                m_dragging = true;
            if (m_dragging)
                dragOver(p);
            return;
        }
        // The press point is unset when the gesture was reset with the button still down; the band
        // then starts where the pointer is now.
        if (m_press == QPoint(-1, -1))
            m_press = p;
        m_band = true;
        // The corners are kept as dragged and may be swapped; painting and SelectInBand both put
        // them in order.
        m_dragRects = {TRect{m_press.x(), m_press.y(), p.x(), p.y()}};
        update();
        return;
    }
    if (event->buttons() == Qt::NoButton)
        hoverCursor(p, event->modifiers());
}

void TPaperPanel::hoverCursor(QPoint p, Qt::KeyboardModifiers mods)
{
    // With Ctrl held and a frame focused, the cursor stays as it was.
    if (!m_view.m_editor.Focused()) {
        setScreenCursor(CursorDefault);
    } else if (!(mods & Qt::ControlModifier)) {
        qint16 cursor = CursorDefault;
        for (const TDrawRect* frame : *m_view.Model().Selection) {
            // The first selected frame that reports a cursor of its own decides.
            cursor = frame->GetCursorAt(p.x(), p.y());
            if (cursor != CursorDefault)
                break;
        }
        setScreenCursor(cursor);
    }
}

void TPaperPanel::mouseReleaseEvent(QMouseEvent* event)
{
    if (!m_view.EditingEnabled())
        return;
    TPaperEditor& editor = m_view.m_editor;
    // The order matters: a drag or a band is finished first, and only a release without either can
    // run the double click. A press on a frame that never moved reaches none of these and is just
    // disarmed at the end.
    if (m_dragging) {
        endDrag();
    } else if (m_band) {
        editor.SelectInBand(m_dragRects.front(), event->modifiers() & Qt::ControlModifier);
        emit m_view.selectionChanged();
        m_band = false;
        m_dragRects.clear();
        m_press = {-1, -1};
        update();
    } else if (m_doubleClick && editor.Focused()) {
        // Cleared before the signal, because presses and moves are ignored while it is set and a
        // receiver may open a dialog that handles further events.
        m_doubleClick = false;
        emit m_view.frameDoubleClicked(editor.Focused());
    } else if (m_doubleClick) {
        m_doubleClick = false;
        emit m_view.paperDoubleClicked();
    }
    m_doubleClick = false;
    m_dragArmed = false;
}

void TPaperPanel::mouseDoubleClickEvent(QMouseEvent*)
{
    // The press of a double click only arms its action; the release runs it.
    if (m_view.EditingEnabled())
        m_doubleClick = true;
}

void TPaperPanel::dragOver(QPoint point)
{
    // The delta is always measured from the press point and the frames stay put until the drop, so
    // rounding and snapping do not add up from one move to the next.
    m_dragRects = m_view.m_editor.Outlines(point - m_press, m_dragMode, m_shift, m_view.SnapPitch());
    update();
}

void TPaperPanel::endDrag()
{
    const bool drawn = !m_dragRects.empty();
    // The outlines are taken out first, since resetGesture clears them. The gesture is then
    // already over when the drop and its signal run.
    const std::vector<TRect> outlines = std::move(m_dragRects);
    resetGesture();
    if (drawn && m_view.EditingEnabled()) {
        m_view.m_editor.Drop(outlines);
        emit m_view.documentModified();
    }
    update();
}

void TPaperPanel::keyPressEvent(QKeyEvent* event)
{
    if (!m_view.EditingEnabled()) {
        // Ignoring the event lets Qt pass it on to the parent widget.
        event->ignore();
        return;
    }
    const int key = event->key();
    if (key == Qt::Key_Shift) {
        m_shift = true;
        // Pressing Shift during a drag redraws the outlines at the last pointer position, so the
        // constraint shows without a mouse move.
        if (m_dragging)
            dragOver(m_lastPoint);
        return;
    }
    TPaperEditor& editor = m_view.m_editor;
    // Arrows and Delete are held back during a drag: the outlines were computed from the present
    // frames and selection, which must not change before the drop.
    if (!editor.Focused() || m_dragging) {
        QWidget::keyPressEvent(event);
        return;
    }
    // Qt's codes for Left, Up, Right and Down follow one another, so the range covers just these
    // four.
    if (key >= Qt::Key_Left && key <= Qt::Key_Down) {
        const Qt::KeyboardModifiers mods = event->modifiers();
        editor.ArrowKey(key, mods & Qt::ControlModifier, mods & Qt::ShiftModifier, m_view.SnapPitch());
        emit m_view.documentModified();
        update();
    } else if (key == Qt::Key_Delete) {
        // The panel deletes nothing itself; that is left to whoever receives the signal.
        emit m_view.deleteRequested();
    } else {
        QWidget::keyPressEvent(event);
    }
}

void TPaperPanel::keyReleaseEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Shift) {
        m_shift = false;
        // As when Shift goes down, the outlines are computed again at once, now without the
        // constraint.
        if (m_dragging)
            dragOver(m_lastPoint);
        return;
    }
    QWidget::keyReleaseEvent(event);
}

void TPaperPanel::leaveEvent(QEvent*)
{
    // During a drag the pointer may leave the panel and the cursor has to go on showing the
    // gesture.
    if (!m_dragging)
        setScreenCursor(CursorDefault);
}

void TPaperPanel::contextMenuEvent(QContextMenuEvent* event)
{
    // Accepted even when editing is off, so that no parent widget opens a menu of its own instead.
    event->accept();
    if (m_view.EditingEnabled())
        emit m_view.contextMenuRequested(event->globalPos());
}

// ---- scroll box

TPaperView::TPaperView(TLayoutDocument& document, QWidget* parent) : TPaperView(PaperModelOf(document), parent)
{
}

// Both constructors end here. The model is stored before the widgets are built, because the panel
// and the layout read it through the view.
TPaperView::TPaperView(TPaperModel model, QWidget* parent) : QScrollArea(parent), m_editor(std::move(model))
{
    build();
}

TPaperView::~TPaperView() = default;

void TPaperView::build()
{
    setObjectName(QStringLiteral("sbxPreview"));
    // A two-pixel sunken border: the layout takes the box's size less 4.
    setFrameStyle(QFrame::Panel | QFrame::Sunken);
    setLineWidth(2);
    setAlignment(Qt::AlignCenter);
    // The spacer's size is set by sbxPreviewResize alone; a resizable widget would be stretched to
    // the viewport by QScrollArea.
    setWidgetResizable(false);
    setFocusPolicy(Qt::NoFocus);
    horizontalScrollBar()->setSingleStep(20);
    verticalScrollBar()->setSingleStep(20);
    // The spacer must exist before the panel, which takes it as its parent. setWidget then hands
    // it to the scroll area, and the panel goes with it.
    m_spacer = new QWidget;
    m_spacer->setObjectName(QStringLiteral("bvSpacer"));
    m_panel = new TPaperPanel(*this);
    setWidget(m_spacer);
    m_drop = new TFileDD(m_panel, this);
    m_drop->OnDropFiles = [this](const QStringList& paths, Qt::KeyboardModifiers, QPoint point,
                                 Qt::DropAction&) {
        const QPoint at = m_panel->mapFromGlobal(point);
        // A drop beside the paper is moved to its nearest pixel: on a panel 400 wide, x = 450
        // becomes 399. The position is stored before the signal, so receivers can already use it.
        m_lastDrop = QPoint(std::clamp(at.x(), 0, std::max(0, m_panel->width() - 1)),
                            std::clamp(at.y(), 0, std::max(0, m_panel->height() - 1)));
        emit filesDropped(paths);
    };
}

void TPaperView::RevokeDropTarget()
{
    m_drop->RevokeDropTarget();
}

void TPaperView::SetDocument(TLayoutDocument& document)
{
    // The view keeps only pointers into the document, which must outlive it or be replaced first.
    SetModel(PaperModelOf(document));
}

std::vector<TPaperView::TFrameState> TPaperView::frameStates() const
{
    std::vector<TFrameState> states;
    for (TDrawRect* frame : *Model().Stacking) {
        // The images are updated before they are recorded, so the comparison in printedPlaces sees
        // the present renderings. Frames other than text are compared by rect and visibility only.
        frame->UpdateImage(false);
        const auto* text = dynamic_cast<const TMetaRect*>(frame);
        states.push_back({frame, frame->GetDesignRect(), frame->Visible(),
                          text ? text->SharedMetafile() : nullptr});
    }
    return states;
}

// Arranging the frames for print is costly for each repaint, so the result is kept until a frame's
// place, visibility or rendering changes.
const std::vector<TPrintedPlace>& TPaperView::printedPlaces()
{
    if (!Model().PrintedPlaces) {
        m_printed.clear();
        return m_printed;
    }
    // The states hold the renderings they were taken with, so a new rendering never shares an address.
    if (!m_printedTaken || frameStates() != m_printedFrom) {
        m_printed = Model().PrintedPlaces();
        // The states are taken after the call, because arranging renders the text frames again;
        // states from before it could differ at the next paint and defeat the cache.
        m_printedFrom = frameStates();
        m_printedTaken = true;
    }
    return m_printed;
}

void TPaperView::SetModel(TPaperModel model)
{
    // The cached places point to frames of the old model, so they go before the new one is set.
    // The layout comes last, as it gives the new frames their zoom.
    m_printedTaken = false;
    m_printed.clear();
    m_printedFrom.clear();
    m_editor.SetModel(std::move(model));
    m_panel->resetGesture();
    m_panel->setScreenCursor(CursorDefault);
    sbxPreviewResize();
}

double TPaperView::Zoom() const
{
    return Model().Zoom ? *Model().Zoom : 1.0;
}

int TPaperView::SnapPitch() const
{
    // Snapping is independent of whether the dots are shown; pitch 0 turns it off everywhere.
    return m_gridSnap ? GridPitch(m_gridSize) : 0;
}

// Everything that depends on the zoom is renewed here: the model's zoom, the frames' images, the
// spacer and panel sizes and the scaled background. It has to run after a change of model, zoom
// entry, box size or preview page.
void TPaperView::sbxPreviewResize()
{
    const TPaperModel& model = Model();
    if (!model.Stacking || (model.DocumentOpen && !*model.DocumentOpen)) {
        m_panel->hide();
        // No scroll bars are left over from the paper that went.
        m_spacer->resize(0, 0);
        emit zoomChanged(0, QString());
        return;
    }
    // Resizing the spacer can show or hide scroll bars, which resizes the viewport and calls
    // resizeEvent again; this stops that inner call.
    if (m_laying)
        return;
    m_laying = true;
    const int border = 2 * frameWidth();
    // Measured on the whole box and not on the viewport, so the fitted zoom does not depend on
    // whether scroll bars are showing.
    const QSize available(width() - border, height() - border);
    const QSize page = m_preview ? m_previewSize : *model.DesignSize;
    const TViewSize size = ComputeViewSize(ZoomFactors[size_t(m_zoomIndex)], available, page);
    *model.Zoom = size.zoom;
    if (!m_preview)
        for (TDrawRect* frame : *model.Stacking) {
            // The frames' screen rects follow their own zoom, and hit testing, handles and
            // outlines rely on them.
            frame->SetZoom(size.zoom);
            frame->UpdateImage(false);
        }
    m_spacer->resize(size.width, size.height);
    const QRect paper(PaperMargin, PaperMargin, size.width - 2 * PaperMargin, size.height - 2 * PaperMargin);
    m_panel->setGeometry(paper);
    // The picture scaled for the previous size is dropped first, so it cannot remain when the
    // model has no background or a preview is shown.
    m_workingPicture = QImage();
    if (!paper.isEmpty()) {
        m_panel->show();
        if (!m_preview && model.Background && !model.Background->isNull()) {
            // Scaled in place: a target must already have the panel's size.
            m_workingPicture = *model.Background;
            StretchBitmap(m_workingPicture, nullptr, paper.width(), paper.height(), 0);
        }
    }
    // Released before the signal, so a receiver that asks for another layout is not turned away.
    m_laying = false;
    emit zoomChanged(size.zoom, ZoomStatusText(size.zoom));
    m_panel->update();
}

void TPaperView::SetZoomIndex(int index)
{
    // An unknown entry or the current one changes nothing and keeps the scroll position.
    if (index < 0 || index >= ZoomEntryCount || index == m_zoomIndex)
        return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    m_zoomIndex = index;
    // The scroll position belongs to the old paper size, so the new zoom starts at the top left.
    horizontalScrollBar()->setValue(0);
    verticalScrollBar()->setValue(0);
    sbxPreviewResize();
    QApplication::restoreOverrideCursor();
}

void TPaperView::RotateLayout()
{
    m_editor.RotateLayout();
    m_panel->update();
}

void TPaperView::SetGridSize(int size)
{
    // Held to the range GridPitch knows, so a size of 7 becomes 3.
    m_gridSize = qBound(0, size, 3);
    m_panel->update();
}

void TPaperView::SetGridVisible(bool visible)
{
    m_gridVisible = visible;
    m_panel->update();
}

void TPaperView::SetPrintRangeVisible(bool visible)
{
    m_printRange = visible;
    m_panel->update();
}

void TPaperView::SetEditingEnabled(bool enabled)
{
    m_editing = enabled;
    // Switching the mode during a drag discards the outlines, and the frames stay where they were.
    m_panel->resetGesture();
    m_panel->update();
}

void TPaperView::SetPreviewPage(std::shared_ptr<const TDisplayList> page, QSize pageSize)
{
    // A null page ends the preview and returns to the design. The page is shared, so it lives as
    // long as the view shows it.
    m_preview = std::move(page);
    m_previewSize = pageSize;
    m_panel->resetGesture();
    sbxPreviewResize();
}

void TPaperView::resizeEvent(QResizeEvent* event)
{
    QScrollArea::resizeEvent(event);
    sbxPreviewResize();
}

void TPaperView::wheelEvent(QWheelEvent* event)
{
    // Qt reports 120 for one notch, positive when turned away from the user. With 3 lines per
    // notch the view scrolls by 60 pixels, 20 to a line as in the scroll bars' single step.
    const int steps = event->angleDelta().y() / 120;
    // When the paper fits in height, the wheel scrolls sideways instead; with no bar visible it
    // does nothing.
    QScrollBar* bar = verticalScrollBar()->isVisible() ? verticalScrollBar() : horizontalScrollBar();
    if (bar->isVisible())
        bar->setValue(bar->value() - steps * QApplication::wheelScrollLines() * 20);
    event->accept();
}
