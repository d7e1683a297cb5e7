// The virtual PDF printer as the only printer, printing into one file, and the printer settings of a print.
#pragma once

#include "layoutobjects/PrinterInfo.h"
#include "platform/Printers.h"

#include <memory>
#include <vector>

// Makes the virtual PDF printer writing into pdf the only printer and info the printer settings kept in
// infoFile; answers the printer. The printer list keeps the printer until the next SetPrinters.
inline TPrinter* UseVirtualPdfPrinter(const QString& pdf, const QString& infoFile,
                                      std::unique_ptr<TPrinterInfo>& info)
{
    std::vector<std::unique_ptr<TPrinter>> printers;
    printers.push_back(std::make_unique<TPdfPrinter>(VirtualPdfPrinterName, pdf, false));
    TPrinter* printer = printers.back().get();
    TPrinterList::Instance().SetPrinters(std::move(printers));
    info = std::make_unique<TPrinterInfo>(infoFile);
    return printer;
}
