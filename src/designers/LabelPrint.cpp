// Label and card sheets in the shared print loop.
#include "designers/LabelPrint.h"

#include "core/AppSub.h"
#include "designers/LayoutDocument.h"

namespace {

qint32 toDevice(qint32 tenths, int dpi)
{
    // Lengths are tenths of a millimetre, 254 to the inch: 1000 at 300 dpi is 1181.1 and becomes
    // 1181 device pixels.
    return qint32(RoundHalfAway(tenths / 254.0 * dpi));
}

} // namespace

std::optional<TLabelGrid> GetLabelSheetGrid(const TPaperFormat& paper, const TMultiUpSheet& sheet, int dpiX,
                                            int dpiY)
{
    if (paper.Direction == 0)
        return GetLabelGrid(paper, sheet, dpiX, dpiY);
    // An upright paper has already been left to GetLabelGrid; a turned one without a sheet has no
    // grid.
    if (paper.SheetIndex == 0)
        return std::nullopt;
    TLabelGrid grid;
    grid.PieceWidth = toDevice(paper.Width, dpiX);
    grid.PieceHeight = toDevice(paper.Height, dpiY);
    grid.Columns = sheet.Rows;
    grid.Rows = sheet.Columns;
    grid.LeftMargin = toDevice(sheet.TopMargin, dpiX);
    // With a sheet 2100 wide, two columns of 900, a gap of 50 and a left margin of 100, this
    // leaves 150 as the page's top margin.
    grid.TopMargin = toDevice(sheet.Width - paper.Height * sheet.Columns -
                                  (sheet.Columns - 1) * sheet.HorzGap - sheet.LeftMargin,
                              dpiY);
    grid.HorzGap = toDevice(sheet.VertGap, dpiX);
    grid.VertGap = toDevice(sheet.HorzGap, dpiY);
    return grid;
}

std::optional<TLabelGrid> TLabelPrintClient::Grid(int dpiX, int dpiY) const
{
    return GetLabelSheetGrid(m_doc.Paper, m_doc.Sheet, dpiX, dpiY);
}

bool TLabelPrintClient::MergesRecords() const
{
    return m_doc.DataSource == 1;
}

bool TLabelPrintClient::MergeRecord(qint32 recNo)
{
    if (!m_doc.ShowRecordData(recNo)) {
        // When the record can't be shown, the arrangement is undone and the frames it gives back
        // are added to m_moved too.
        AppendFrames(m_moved, m_arrangement.Restore());
        return false;
    }
    AppendFrames(m_moved, m_arrangement.Arrange(m_doc));
    for (TDrawRect* frame : m_doc.CurrentSet())
        frame->UpdateImage(false);
    return true;
}

void TLabelPrintClient::RestoreMerge()
{
    // The arrangement is undone before the document goes back to record -1, and the images are
    // refreshed last, once places and contents are both back.
    m_arrangement.Restore();
    m_moved.clear();
    m_doc.ShowRecordData(-1);
    for (TDrawRect* frame : m_doc.CurrentSet())
        frame->UpdateImage(false);
}

std::unique_ptr<TPrintClient> MakePrintClient(TLayoutDocument& document)
{
    if (document.LabelMode)
        return std::make_unique<TLabelPrintClient>(document);
    return std::make_unique<TLayoutPrintClient>(document);
}
