// The address window's print command around its document.
#include "designers/LayoutPrintCommand.h"

#include "designers/FloorCheck.h"
#include "designers/LabelPrint.h"
#include "designers/LayoutDocument.h"
#include "layoutobjects/LayoutPrintDialog.h"
#include "platform/Printers.h"

// Decides whether printing can start, fills the wizard from the document and copies its choices
// into print settings. The refusal test comes first, and an empty text lets the command go on. It
// tests for data before printers, so an empty layout reports missing data even where no printer
// exists.
QString LayoutPrintRefusal(TLayoutDocument& document)
{
    const bool noRecord =
        MakePrintClient(document)->MergesRecords() &&
        (!document.Context.AddressList || document.Context.AddressList->GetRecordCount() <= 0);
    // A label or card showing the sender needs one.
    const bool noSender = document.LabelMode && document.DataSource == 2 && document.SenderRecNo == 0;
    if (document.Stacking.empty() || noRecord || noSender)
        return NothingToPrintMessage;
    if (TPrinterList::Instance().Count() == 0)
        return NoPrinterMessage;
    return {};
}

void SetUpPrintWizard(TLayoutPrintDialog& wizard, TLayoutDocument& document)
{
    const std::unique_ptr<TPrintClient> client = MakePrintClient(document);
    wizard.SetRecordSelection(client->MergesRecords());
    wizard.SetPaperKind(document.Paper.Kind);
    // The 96 dpi only serves to obtain the grid, from which just columns times rows is used.
    // Without a grid a page holds one piece.
    const std::optional<TLabelGrid> grid = client->Grid(96, 96);
    wizard.SetFacesPerSheet(grid ? grid->Faces() : 1);
    wizard.SetContentBounds(PrintContentBounds(document));
    // The lambda keeps a reference to the document, so the document must outlive the wizard's use
    // of it.
    wizard.CrowdCheck = [&document](const TDataList& recNos) {
        return std::make_unique<TFloorCheck>(document, recNos);
    };
}

TPrintSettings TakePrintWizard(const TLayoutPrintDialog& wizard, const TLayoutDocument& document)
{
    TPrintSettings settings;
    settings.RecNos = wizard.RecNos;
    settings.Offset = wizard.GetOffset();
    // On other papers Flap stays 0 and Reverse false, whatever the wizard's controls hold.
    if (document.Paper.Kind == PaperEnvelope) {
        settings.Flap = wizard.GetFlapLength();
        settings.Reverse = wizard.GetReverse();
    }
    settings.Start = wizard.GetLabelStart();
    settings.Prints = wizard.GetLabelCount();
    settings.LimitedPrinter = wizard.GetLimitedPrinter();
    settings.Crowded = wizard.Crowded();
    return settings;
}
