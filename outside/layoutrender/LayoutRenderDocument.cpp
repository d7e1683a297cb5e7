// The layout tools' shared steps: folders, new layouts, the barcode offer, the sender table, the PDF printer.
#include "LayoutRenderDocument.h"

#include "core/MainSettings.h"
#include "designers/LabelDocument.h"
#include "designers/LayoutPrint.h"
#include "layoutobjects/BarcodeRect.h"
#include "platform/IniFile.h"
#include "platform/Printers.h"

#include <QCoreApplication>
#include <QFileInfo>

// Holds the steps a layout tool takes before it prints, from its folders to its printer. Folders
// come first, since custom papers are looked up by path. A paper index then selects the kind of
// document, and the new layout can have its barcode choice explained or its default sender filled
// in. Failures come back as text through an error pointer or the returned string, so the tool
// decides how to report them. The folder variables and the printer list are shared by the whole
// process.
void UseToolFolders(const QString& scratch)
{
    ProgramFolder = QCoreApplication::applicationDirPath() + u'/';
    const QString dataRoot = ExistingDataRootFolder();
    // Settings are read through the local dataRoot, because DataRootFolder is pointed at the
    // scratch folder just below while DataFolder keeps the stored location.
    DataFolder = StoredDataFolder(TMemIniFile(dataRoot + MainSettingsFileName), dataRoot);
    DataRootFolder = scratch + u'/';
}

quint8 PaperMode(int index)
{
    // Stays -1 when the formats cannot be read or the index is unknown, so the answer is 0, the
    // same as for an address-side paper; NewToolLayout then finds the paper missing when it loads
    // it.
    int kind = -1;
    if (index >= 0) {
        TStandardFormats formats;
        if (LoadLayoutFormats(LayoutFormatPath(), formats) == FormatFileState::Read &&
            size_t(index) < formats.Formats.size())
            kind = formats.Formats[size_t(index)].Kind;
    } else {
        TCustomFormats formats;
        LoadCustomFormats(CustomFormatPath(), formats);
        // Custom papers are searched by the positive number: index -3 looks for 3, whereas an
        // index of 0 or more is a position in the list.
        const int at = formats.Find(-index);
        if (at >= 0)
            kind = formats.Formats[size_t(at)].Format.Kind;
    }
    return kind == PaperLabel ? LabelModeLabel : kind == PaperCard ? LabelModeCard : 0;
}

std::unique_ptr<TLayoutDocument> NewToolLayout(const TLayoutContext& context, int index, bool manual,
                                               QString* error)
{
    const quint8 mode = PaperMode(index);
    std::unique_ptr<TLayoutDocument> document;
    if (mode != 0) {
        document = NewLabelDocument(context, mode, index, mode == LabelModeCard ? 2 : 1);
    } else {
        document = std::make_unique<TLayoutDocument>(context);
        document->PaperIndex = index;
        const bool found = index < 0 ? document->LoadCustomPaperFormat() : document->LoadPaperFormat();
        if (found) {
            document->FitPaperBarcode();
            document->SenderDisplayMode = document->Paper.Count1 < 5 ? 1 : 0;
            document->SetIndividualLayout(false, true);
            document->NewLayout();
        } else {
            // Dropping the half-made document sends a missing paper into the same error return as
            // a failed label or card.
            document.reset();
        }
    }
    if (!document) {
        *error = QStringLiteral("no paper of index %1").arg(index);
        return nullptr;
    }
    if (manual)
        document->UseManualLayout();
    return document;
}

QString BarcodeRefusal(const TLayoutDocument& document, int sizeIndex)
{
    const auto mm = [](int tenths) { return QString::number(tenths / 10.0, 'f', 1); };
    // Read before the offer is tested, so sizeIndex must be a valid position in BarcodeSizes
    // whatever the outcome.
    const int points = BarcodeSizes[size_t(sizeIndex)];
    const QString what = document.LabelMode ? QStringLiteral("label") : QStringLiteral("paper");
    switch (PaperBarcodeOffer(document, sizeIndex)) {
    case TBarcodeOffer::NotOffered:
        return document.IsCardMode()
                   ? QStringLiteral("a card takes no customer barcode")
                   : QStringLiteral("the layout shows only the sender: it takes no customer barcode");
    case TBarcodeOffer::NoRoom:
        return QStringLiteral("the %1 has no room for the customer barcode: the 8-point symbol needs more "
                              "than %2 mm, the %1 offers %3 mm")
            .arg(what, mm(BarcodeSpan(0)), mm(document.BarcodeRoom()));
    case TBarcodeOffer::TooLarge:
        // MaxBarcodeSize is a position in BarcodeSizes, not a point size, hence the lookup.
        return QStringLiteral("the %1 has room for the customer barcode up to %2 points: the %3-point symbol "
                              "needs more than %4 mm, the %1 offers %5 mm")
            .arg(what)
            .arg(BarcodeSizes[size_t(document.MaxBarcodeSize)])
            .arg(points)
            .arg(mm(BarcodeSpan(sizeIndex)), mm(document.BarcodeRoom()));
    case TBarcodeOffer::Offered:
        break;
    }
    return {};
}

bool ReadSenderTable(const QString& path, TMemorySenders& senders, QString* error)
{
    if (!ReadTableRows(path, senders.Rows, error))
        return false;
    // A missing "Default" entry gives sender 0.
    TMemIniFile ini(QFileInfo(path).absolutePath() + QStringLiteral("/Sender.ini"));
    senders.Default = ini.ReadInteger("SENDER", "Default", 0);
    return true;
}

void ShowDefaultSenderOnReply(TLayoutDocument& document, TMemorySenders& senders)
{
    if (document.LabelMode || document.Paper.Count1 >= 5 || !senders.LocateSender(senders.Default))
        return;
    document.SenderRecNo = senders.Default;
    document.FillSimpleFrames();
}

TPrinter* UsePdfPrinter(const QString& target, bool folder)
{
    std::vector<std::unique_ptr<TPrinter>> printers;
    printers.push_back(std::make_unique<TPdfPrinter>(VirtualPdfPrinterName, target, folder));
    // The plain pointer is taken before the move; the printer list then owns the object, so
    // callers must not delete it.
    TPrinter* printer = printers.back().get();
    TPrinterList::Instance().SetPrinters(std::move(printers));
    return printer;
}
