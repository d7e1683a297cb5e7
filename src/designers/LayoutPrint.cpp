// The designers' print loop and preview pages, and the address side's client over its document.
#include "designers/LayoutPrint.h"

#include "core/AppSub.h"
#include "designers/LabelPrint.h"
#include "designers/LayoutDocument.h"
#include "designers/PaperEditing.h"
#include "layoutobjects/BarcodeRect.h"
#include "layoutobjects/FigureRect.h"
#include "layoutobjects/IllustRect.h"
#include "layoutobjects/MetaRect.h"
#include "layoutobjects/PrinterInfo.h"
#include "layoutobjects/QRCodeRect.h"
#include "platform/Printers.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace {

// Prints a layout piece by piece, as a real job or as 96 dpi preview pages, through a client that
// hides where the frames and records come from. For each record the client merges the data and
// arranges the frames, the stacking is drawn at the current face, and TPieceWalk moves on to the
// next face or reports a full page. Both paths change the live frames, not copies, so turning,
// arranging and merging must be undone afterwards: TJobRestore does it for a job, Close for a
// preview. The functions at the end serve the designer with content bounds, printer changes, the
// barcode offer and the sheet size.
qint32 toDevice(qint32 tenths, int dpi)
{
    return qint32(RoundHalfAway(tenths / 254.0 * dpi));
}

// A grid without faces prints one piece per page.
std::optional<TLabelGrid> usable(std::optional<TLabelGrid> grid)
{
    // Dropping such a grid here lets the later divisions by Columns and the walks over the faces
    // rely on at least one column and one row.
    if (grid && (grid->Columns <= 0 || grid->Rows <= 0))
        grid.reset();
    return grid;
}

// Start faces count from 1; a start of 0 becomes 1 and one beyond the last face becomes the last
// face.
int clampStart(int start, const std::optional<TLabelGrid>& grid)
{
    return grid ? std::clamp(start, 1, grid->Faces()) : 1;
}

// Keeps the order and any duplicates of the list, so a record named twice is printed twice.
TDataList locatable(TPrintClient& client, const TDataList& recNos)
{
    TDataList records;
    records.reserve(recNos.size());
    for (qint32 recNo : recNos)
        if (client.CanLocate(recNo))
            records.push_back(recNo);
    return records;
}

void printPiece(const std::vector<TDrawRect*>& stacking, QPainter& painter, QPoint at)
{
    // Walks from the back, so the first frame of the stacking is drawn last and lies on top.
    for (auto it = stacking.rbegin(); it != stacking.rend(); ++it)
        (*it)->Print(painter, at.x(), at.y());
}

// Undoes what a job changed in the frames, also when it fails.
class TJobRestore
{
public:
    TJobRestore(TPrintClient& client, bool merge) : m_client(client), m_merge(merge) {}
    ~TJobRestore()
    {
        // The steps run in the reverse sense of the job: print caches, arrangement, merged data,
        // and the turn last, because the arrangement was made on the turned layout. A second
        // TurnLayout call serves to turn it back.
        EndFramePrinting(m_client.AllFrames());
        // The designed places first, on the layout as it was turned.
        m_client.EndArrangement();
        if (m_merge)
            m_client.RestoreMerge();
        if (m_turned)
            m_client.TurnLayout();
    }
    void Turn()
    {
        m_client.TurnLayout();
        // Set only after the turn has returned, so the destructor does not turn back a layout that
        // was never turned.
        m_turned = true;
    }

private:
    TPrintClient& m_client;
    bool m_merge;
    bool m_turned = false;
};

} // namespace

void EndFramePrinting(const std::vector<TDrawRect*>& frames)
{
    for (TDrawRect* frame : frames) {
        if (auto* illust = dynamic_cast<TIllustRect*>(frame))
            illust->FreePrintCache();
        else if (auto* figure = dynamic_cast<TFigureRect*>(frame))
            figure->FreePrintCache();
        else if (auto* qr = dynamic_cast<TQRCodeRect*>(frame))
            qr->EndPrinting();
    }
}

// Sheet index 0 means one piece per page and gives no grid. Lengths are turned from tenths of a
// millimetre into dots one by one: 254 tenths at 96 dpi make 96 dots.
std::optional<TLabelGrid> GetLabelGrid(const TPaperFormat& paper, const TMultiUpSheet& sheet, int dpiX,
                                       int dpiY)
{
    if (paper.SheetIndex == 0)
        return std::nullopt;
    TLabelGrid grid;
    grid.PieceWidth = toDevice(paper.Width, dpiX);
    grid.PieceHeight = toDevice(paper.Height, dpiY);
    grid.Columns = sheet.Columns;
    grid.Rows = sheet.Rows;
    grid.LeftMargin = toDevice(sheet.LeftMargin, dpiX);
    grid.TopMargin = toDevice(sheet.TopMargin, dpiY);
    grid.HorzGap = toDevice(sheet.HorzGap, dpiX);
    grid.VertGap = toDevice(sheet.VertGap, dpiY);
    return grid;
}

TPieceWalk::TPieceWalk(const std::optional<TLabelGrid>& grid, int start) : m_grid(usable(grid))
{
    if (m_grid) {
        // With 3 columns, start 5 gives s = 4, so column 1 and row 1 counted from zero: the second
        // face of the second row.
        const int s = clampStart(start, m_grid) - 1;
        m_k = s % m_grid->Columns;
        m_l = s / m_grid->Columns;
    }
}

// Returns true when the piece just placed filled the page. The walk then stands on the first face
// again, not on the start face, so the start applies to the first sheet only. Without a grid each
// piece fills its page.
bool TPieceWalk::Advance()
{
    if (!m_grid)
        return true;
    if (++m_k < m_grid->Columns)
        return false;
    m_k = 0;
    if (++m_l < m_grid->Rows)
        return false;
    m_l = 0;
    return true;
}

TPrintResult RunPrintJob(TPrintClient& client, TPrinter& printer, const TPrintSettings& settings,
                         const QString& title)
{
    TPrintResult result;
    std::optional<TLabelGrid> grid = usable(client.Grid(printer.DpiX(), printer.DpiY()));
    if (grid) {
        // The device draws from the printable area's corner.
        grid->LeftMargin -= printer.PhysicalOffset().x();
        grid->TopMargin -= printer.PhysicalOffset().y();
    }
    const bool merge = client.MergesRecords();
    // Without merging, the single 0 just makes the record loop run once; it is never looked up.
    // The list can therefore be empty only for a merging job.
    const TDataList records = merge ? locatable(client, settings.RecNos) : TDataList{0};
    if (records.empty()) {
        result.Error = QStringLiteral("no record of the print list can be found");
        return result;
    }
    std::unique_ptr<TPrintJob> job = printer.BeginJob(title);
    if (!job) {
        result.Error = QStringLiteral("cannot start printing on %1").arg(printer.Name());
        return result;
    }
    result.Pages = 1;
    // Created once the job has begun, so the early returns above have nothing to undo. Everything
    // that changes the frames must come after this line.
    TJobRestore restore(client, merge);
    if (settings.Reverse)
        restore.Turn();
    const QPoint offset(settings.Offset.x(), settings.Offset.y() + settings.Flap);
    if (!merge)
        client.ArrangeShown();
    // Covers frames outside the present stacking too, since a later record may show them. Later
    // on, only frames that were moved are calculated again.
    for (TDrawRect* frame : client.AllFrames()) {
        frame->CalcPrintRect(offset, grid.has_value());
        if (auto* illust = dynamic_cast<TIllustRect*>(frame))
            illust->SetLimitedPrinter(settings.LimitedPrinter);
    }
    const int prints = std::max(1, settings.Prints);
    // A printer that makes the copies itself gets the pages once. Otherwise the loop sends them
    // again, each copy on a fresh page from the start face: 3 records with 2 prints and 2 copies
    // on a sheet of 4 faces, starting at 1, make 12 pieces on 4 pages.
    const int copies = printer.PrintsCopies() ? 1 : std::max(1, printer.Copies());
    bool pageFull = false;
    bool ok = true;
    for (int copy = 0; copy < copies && ok; ++copy) {
        TPieceWalk walk(grid, settings.Start);
        pageFull = copy > 0;
        for (size_t j = 0; j < records.size() && ok; ++j) {
            // A record that fails to merge uses up no face. The frames put back by the failure
            // stay queued in the client until the next TakeMovedFrames call.
            if (merge && !client.MergeRecord(records[j]))
                continue;
            for (TDrawRect* frame : client.TakeMovedFrames())
                frame->CalcPrintRect(offset, grid.has_value());
            for (int i = 0; i < prints && ok; ++i) {
                // A new page only when something goes on it: no empty page before a record or at the end.
                if (pageFull) {
                    if (!(ok = job->NewPage()))
                        break;
                    ++result.Pages;
                }
                // A record's sender may show frames the last one did not: the stacking as merged.
                printPiece(client.Stacking(), job->Painter(), walk.Origin());
                ++result.Pieces;
                pageFull = walk.Advance();
            }
        }
    }
    // Finish stands first so that it runs even after a failed page; swapped, the short circuit
    // would skip it.
    ok = job->Finish() && ok;
    if (!ok)
        result.Error = QStringLiteral("cannot finish printing on %1").arg(printer.Name());
    result.Ok = ok;
    return result;
}

TPrintPreview::TPrintPreview(TPrintClient& client) : m_client(client) {}

TPrintPreview::~TPrintPreview()
{
    if (m_active)
        Close();
}

// Ends a running preview first, so its zooms and turn are put back before new ones are recorded.
// The changes stay on the live frames until Close.
void TPrintPreview::Start(const TPrintSettings& settings, QSize pieceSize, QSize sheetSize)
{
    if (m_active)
        Close();
    m_settings = settings;
    m_settings.Prints = std::max(1, settings.Prints);
    m_grid = usable(m_client.Grid(96, 96));
    m_settings.Start = clampStart(settings.Start, m_grid);
    m_merge = m_client.MergesRecords();
    m_records = m_merge ? locatable(m_client, settings.RecNos) : TDataList{0};
    if (m_grid) {
        // Skipped faces count as used: 5 records with 2 prints and start 3 give 12 faces, which is
        // 2 pages of 8. Without a grid there is one page per record, whatever the number of
        // prints.
        const int n = int(m_records.size()) * m_settings.Prints + m_settings.Start - 1;
        m_pageCount = std::max(1, (n + m_grid->Faces() - 1) / m_grid->Faces());
    } else {
        m_pageCount = std::max(1, int(m_records.size()));
    }
    m_active = true;
    if (m_settings.Reverse)
        m_client.TurnLayout();
    // The shown face in the places it takes in print.
    if (!m_merge)
        m_client.ArrangeShown();
    m_zooms.clear();
    // Every frame: a record may bring one into the stacking that the first did not show.
    for (TDrawRect* frame : m_client.AllFrames()) {
        // Close matches these zooms by index, so AllFrames must give the same frames in the same
        // order until then.
        m_zooms.push_back(frame->Zoom());
        frame->SetZoom(1.0);
        if (auto* illust = dynamic_cast<TIllustRect*>(frame))
            illust->SetSmoothScaling(true);
    }
    m_page.Reset(m_grid ? sheetSize : pieceSize, 96, 96);
    DrawPage(0);
}

void TPrintPreview::DrawPage(int page)
{
    if (!m_active || page < 0 || page >= m_pageCount)
        return;
    // Halves to even; the flap is not shown.
    const QPoint offset(int(std::lrint(m_settings.Offset.x() / 254.0 * 96)),
                        int(std::lrint(m_settings.Offset.y() / 254.0 * 96)));
    const int prints = m_settings.Prints;
    const int start = m_settings.Start;
    size_t first = 0;
    int firstPrint = 0;
    if (m_grid && page > 0) {
        // Counts the pieces on earlier pages. With 8 faces, start 3 and 4 prints, page 1 has t =
        // 6, so it begins with record index 1 at its third print.
        const int t = m_grid->Faces() * page - (start - 1);
        first = size_t(t / prints);
        firstPrint = t % prints;
    } else if (!m_grid) {
        first = size_t(page);
    }
    const QSize size = m_page.Size();
    m_page.Reset(size, 96, 96);
    QPainter painter(&m_page);
    painter.fillRect(QRect(QPoint(), size), Qt::white);
    const QPen outlinePen(QColor(128, 128, 128), 1, Qt::SolidLine);
    // Reads the grid without a test, so it may be called only when there is one.
    auto outline = [&](QPoint at) {
        painter.save();
        painter.setPen(outlinePen);
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(at.x(), at.y(), m_grid->PieceWidth, m_grid->PieceHeight);
        painter.restore();
    };
    // Starts at face 1 even on the first page, because the loop below walks over the skipped faces
    // and outlines them.
    TPieceWalk walk(m_grid, 1);
    bool full = false;
    if (m_grid && page == 0)
        for (int s = 1; s < start && !full; ++s) {
            outline(walk.Origin());
            full = walk.Advance();
        }
    for (size_t i = first; i < m_records.size() && !full; ++i) {
        // The sender too: each record may name its own, and the frames it shows with it.
        if (m_merge && !m_client.MergeRecord(m_records[i]))
            continue;
        const std::vector<TDrawRect*> stacking = m_client.Stacking();
        // Merging can bring in frames with another zoom, and the page is drawn at 1.0.
        for (TDrawRect* frame : stacking)
            if (frame->Zoom() != 1.0)
                frame->SetZoom(1.0);
        for (int r = firstPrint; r < prints && !full; ++r) {
            const QPoint at = walk.Origin();
            for (auto it = stacking.rbegin(); it != stacking.rend(); ++it)
                (*it)->Draw(painter, at.x() + offset.x(), at.y() + offset.y());
            if (m_grid)
                outline(at);
            full = walk.Advance();
        }
        firstPrint = 0;
    }
    if (m_grid)
        while (!full) {
            outline(walk.Origin());
            full = walk.Advance();
        }
    painter.end();
    m_current = page;
}

void TPrintPreview::Close()
{
    if (!m_active)
        return;
    m_active = false;
    const std::vector<TDrawRect*> frames = m_client.AllFrames();
    for (size_t i = 0; i < frames.size(); ++i) {
        if (i < m_zooms.size())
            frames[i]->SetZoom(m_zooms[i]);
        if (auto* illust = dynamic_cast<TIllustRect*>(frames[i]))
            illust->SetSmoothScaling(false);
    }
    // RestoreMerge also ends the arrangement, so one of the two calls is enough. Either must come
    // before the layout is turned back.
    if (m_merge)
        m_client.RestoreMerge();
    else
        m_client.EndArrangement();
    if (m_settings.Reverse)
        m_client.TurnLayout();
    m_page.Reset({}, 96, 96);
    m_pageCount = 0;
    m_current = -1;
}

// ---- the address side ----

std::optional<TLabelGrid> TLayoutPrintClient::Grid(int dpiX, int dpiY) const
{
    return GetLabelGrid(m_doc.Paper, m_doc.Sheet, dpiX, dpiY);
}

std::vector<TDrawRect*> TLayoutPrintClient::Stacking() const
{
    return m_doc.Stacking;
}

// Holds the current set and the free frames of each kind, whether or not they are in the stacking.
std::vector<TDrawRect*> TLayoutPrintClient::AllFrames() const
{
    std::vector<TDrawRect*> frames = m_doc.CurrentSet();
    for (int kind = 0; kind < FreeKindCount; ++kind)
        for (const auto& frame : m_doc.FreeFrames(kind))
            frames.push_back(frame.get());
    return frames;
}

bool TLayoutPrintClient::MergesRecords() const
{
    return m_doc.SenderDisplayMode == 0 || (m_doc.SenderDisplayMode == 1 && m_doc.Paper.Count1 > 4);
}

bool TLayoutPrintClient::CanLocate(qint32 recNo) const
{
    // Without an address list no record is found, and a merging job ends with an error before it
    // begins.
    return m_doc.Context.AddressList && m_doc.Context.AddressList->LocateRecord(recNo);
}

bool TLayoutPrintClient::MergeRecord(qint32 recNo)
{
    // On failure the arrangement of the record before is taken back and its frames are queued as
    // moved, so their print rectangles get calculated again.
    if (!m_doc.ShowRecordData(recNo)) {
        AppendFrames(m_moved, m_arrangement.Restore());
        return false;
    }
    m_doc.ShowSenderData();
    // Arranging comes after record and sender are filled in, and the images are updated after
    // arranging.
    AppendFrames(m_moved, m_arrangement.Arrange(m_doc));
    for (TDrawRect* frame : m_doc.CurrentSet())
        frame->UpdateImage(false);
    return true;
}

std::vector<TDrawRect*> TLayoutPrintClient::TakeMovedFrames()
{
    // Hands the list over and leaves it empty, so a move is reported once.
    return std::exchange(m_moved, {});
}

void TLayoutPrintClient::ArrangeShown()
{
    AppendFrames(m_moved, m_arrangement.Arrange(m_doc));
    for (TDrawRect* frame : m_doc.CurrentSet())
        frame->UpdateImage(false);
}

void TLayoutPrintClient::EndArrangement()
{
    m_arrangement.Restore();
    m_moved.clear();
}

void TLayoutPrintClient::TurnLayout()
{
    RotateLayout(m_doc);
}

void TLayoutPrintClient::RestoreMerge()
{
    m_arrangement.Restore();
    m_moved.clear();
    m_doc.ShowRecordData(-1);
    m_doc.ShowSenderData();
    for (TDrawRect* frame : m_doc.CurrentSet())
        frame->UpdateImage(false);
}

void RotateLayout(TLayoutDocument& document)
{
    RotateFrames(document.Stacking, document.DesignSize);
}

TRect PrintContentBounds(TLayoutDocument& document)
{
    if (document.Stacking.empty())
        return {};
    TRect bounds = document.Stacking.front()->GetDesignRect();
    for (const TDrawRect* frame : document.Stacking) {
        const TRect r = frame->GetDesignRect();
        bounds = {std::min(bounds.left, r.left), std::min(bounds.top, r.top), std::max(bounds.right, r.right),
                  std::max(bounds.bottom, r.bottom)};
    }
    // Widens the bounds from one piece to the whole sheet. With pieces 300 wide, a gap of 10, 3
    // columns and a left margin of 20, content from 5 to 290 becomes 25 to 930. The client is a
    // temporary, but the grid is a copy and outlives it.
    if (const std::optional<TLabelGrid> g = usable(MakePrintClient(document)->Grid(96, 96))) {
        bounds.left += g->LeftMargin;
        bounds.top += g->TopMargin;
        bounds.right += (g->PieceWidth + g->HorzGap) * (g->Columns - 1) + g->LeftMargin;
        bounds.bottom += (g->PieceHeight + g->VertGap) * (g->Rows - 1) + g->TopMargin;
    }
    return bounds;
}

// The caller passes the resolution from before the change. The print area is set again in either
// case, while the images of the stacked frames are rebuilt only if the resolution differs.
void TakePrinterChange(TLayoutDocument& document, QPoint rememberedDpi)
{
    if (document.Context.Printer)
        document.Context.Printer->TakeCurrentPrinter();
    document.SetPrintArea();
    if (CurrentPrinterDpi() == rememberedDpi)
        return;
    for (TDrawRect* frame : document.Stacking)
        frame->UpdateImage(true);
}

TBarcodeOffer PaperBarcodeOffer(const TLayoutDocument& document, int sizeIndex)
{
    const TBarcodeRect* barcode =
        document.DetailedSet ? document.Detailed().Barcode : document.Simple().Barcode;
    const bool shown =
        document.LabelMode ? document.Paper.Kind == PaperLabel : document.SenderDisplayMode != 2;
    // The order of the tests decides the answer: a barcode that is not shown here or an index out
    // of range comes before lack of room, and that before the size. With a largest size of 2,
    // index 2 is offered and 3 is too large.
    if (!barcode || !shown || sizeIndex < 0 || sizeIndex >= int(BarcodeSizes.size()))
        return TBarcodeOffer::NotOffered;
    if (document.BarcodeImpossible)
        return TBarcodeOffer::NoRoom;
    return sizeIndex > document.MaxBarcodeSize ? TBarcodeOffer::TooLarge : TBarcodeOffer::Offered;
}

bool ShowPaperBarcode(TLayoutDocument& document, int sizeIndex)
{
    if (PaperBarcodeOffer(document, sizeIndex) != TBarcodeOffer::Offered)
        return false;
    // Cannot be null here, since the offer was made for the barcode of the same set.
    TBarcodeRect* barcode = document.DetailedSet ? document.Detailed().Barcode : document.Simple().Barcode;
    barcode->SetSizeIndex(sizeIndex);
    if (!barcode->Visible()) {
        barcode->SetVisible(true);
        // A hidden barcode takes the document's zoom before it joins the stacking.
        barcode->SetZoom(document.Zoom);
        document.InsertIntoStacking(barcode, false);
    }
    document.MakeRoomForBarcode();
    // A reply face shows the sender as its addressee: the refresh hooks leave it alone, so its barcode is
    // made from the sender here.
    if (!document.LabelMode && document.Paper.Count1 < 5)
        document.FillSimpleFrames();
    else
        document.RefreshData();
    return true;
}

QSize SheetSize96(const TLayoutDocument& document)
{
    if (document.Paper.SheetIndex == 0)
        return document.DesignSize;
    const QSize sheet(toDevice(document.Sheet.Width, 96), toDevice(document.Sheet.Height, 96));
    // Only a label sheet with a nonzero direction is laid on its side: 2100 by 2970 tenths give
    // 794 by 1123, returned as 1123 by 794.
    return document.LabelMode && document.Paper.Direction != 0 ? sheet.transposed() : sheet;
}
