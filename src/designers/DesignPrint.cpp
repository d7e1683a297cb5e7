// Printing the message-side design.
#include "designers/DesignPrint.h"

#include "designers/DesignDocument.h"
#include "designers/SenderBlockArrangement.h"
#include "layoutobjects/IllustRect.h"
#include "layoutobjects/PrinterInfo.h"
#include "platform/Printers.h"

#include <QPainter>

#include <algorithm>

namespace {

// Frees what a job prepared, whatever happens to it.
class TDesignJobRestore
{
public:
    explicit TDesignJobRestore(TDesignDocument& document) : m_document(document) {}
    // Runs on each way out of PrintDesign once the job has begun, so the prepared images don't
    // outlive the job.
    ~TDesignJobRestore()
    {
        m_document.BackImage.FreePrintCache();
        EndFramePrinting(m_document.ZOrder);
    }
    TDesignJobRestore(const TDesignJobRestore&) = delete;
    TDesignJobRestore& operator=(const TDesignJobRestore&) = delete;

private:
    TDesignDocument& m_document;
};

} // namespace

bool DesignHasPrintData(TDesignDocument& document)
{
    if (!document.ZOrder.empty())
        return true;
    TBackImage& back = document.BackImage;
    if (back.Mode() == BackNone)
        return false;
    // The background is brought up to date before IsEmpty is asked, so a chosen mode that yields
    // no image doesn't count as printable.
    back.UpdateImage(false);
    return !back.IsEmpty();
}

TRect DesignContentBounds(const TDesignDocument& document)
{
    TRect bounds;
    bool first = true;
    for (const TDrawRect* frame : document.ZOrder) {
        const TRect r = frame->GetDesignRect();
        // The first frame seeds the union, so the default rectangle's coordinates never enter it.
        // Frames (100,50)-(200,80) and (150,20)-(300,60) give (100,20)-(300,80).
        if (first) {
            bounds = r;
            first = false;
            continue;
        }
        bounds.left = std::min(bounds.left, r.left);
        bounds.top = std::min(bounds.top, r.top);
        bounds.right = std::max(bounds.right, r.right);
        bounds.bottom = std::max(bounds.bottom, r.bottom);
    }
    return bounds;
}

void TakeDesignPrinterChange(TDesignDocument& document, QPoint oldDpi)
{
    // Must come first: the background takes the new printable area, and the resolution is compared
    // after this call.
    document.TakePrintableArea();
    document.BackImage.SetVisibleRect(document.PrintableArea);
    const TPrinterInfo* printer = document.Context.Printer;
    if (printer && QPoint(printer->DpiX, printer->DpiY) != oldDpi)
        for (TDrawRect* frame : document.ZOrder)
            frame->UpdateImage(true);
}

TPrintResult PrintDesign(TDesignDocument& document, TPrinter& printer, QPoint offset, bool limitedPrinter)
{
    TPrintResult result;
    std::unique_ptr<TPrintJob> job = printer.BeginJob(DesignPrintJobTitle);
    if (!job) {
        result.Error = QStringLiteral("cannot start printing on %1").arg(printer.Name());
        return result;
    }
    // Declared after the job and before the arrangement, so on return the sender block goes back
    // first, then the print images are freed, and the job object goes last.
    TDesignJobRestore restore(document);
    // The sender block takes its print places for the job and its designed ones after it.
    TSenderBlockArrangement arrangement;
    // Has to precede CalcPrintRect, so that the frames' print rectangles are worked out from the
    // print places.
    arrangement.Arrange(document);
    document.BackImage.PreparePrint(offset);
    for (TDrawRect* frame : document.ZOrder) {
        frame->CalcPrintRect(offset, false);
        if (auto* illust = dynamic_cast<TIllustRect*>(frame))
            illust->SetLimitedPrinter(limitedPrinter);
    }
    // A printer that makes its own copies gets the page once. Otherwise the loop draws it
    // repeatedly: 3 copies give 3 pages, and a count of 0 still gives one.
    const int copies = printer.PrintsCopies() ? 1 : std::max(1, printer.Copies());
    bool ok = true;
    for (int copy = 0; copy < copies && ok; ++copy) {
        // The first copy uses the page the job starts with, so 3 copies ask for 2 new pages.
        if (copy > 0) {
            if (!(ok = job->NewPage()))
                break;
        }
        ++result.Pages;
        QPainter& painter = job->Painter();
        document.BackImage.Print(painter, 0, 0);
        // The front of ZOrder is the top of the stacking, so it is painted last, over the others.
        for (auto it = document.ZOrder.rbegin(); it != document.ZOrder.rend(); ++it)
            (*it)->Print(painter, 0, 0);
        ++result.Pieces;
    }
    // Finish stands on the left so that it is called even after a failed page; the other way
    // round, && would skip it.
    ok = job->Finish() && ok;
    if (!ok)
        result.Error = QStringLiteral("cannot finish printing on %1").arg(printer.Name());
    result.Ok = ok;
    return result;
}
