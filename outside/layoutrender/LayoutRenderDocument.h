// What the layout tools share: their folders, a new layout on a paper as the new-layout command makes it,
// the customer barcode shown as the designers offer it, the sender table, and the PDF printer.
#pragma once

#include "designers/DesignerData.h"
#include "designers/LayoutDocument.h"

#include <QString>

#include <memory>

class TPrinter;

// Points the program's folders at the executable's folder (ProgramFolder), the data folder the program uses
// (read only: custom papers) and scratch for what printing writes on its way.
void UseToolFolders(const QString& scratch);

// The mode a paper asks for: 0 the address side, else a label or card document.
quint8 PaperMode(int index);

// A new layout on a "Lyt.fmt" record (negative: a custom paper of "CstmL.fmt"), in the manual frame set as
// the details dialog leaves it with the automatic layout off when manual; null and the reason when the paper
// is not found.
std::unique_ptr<TLayoutDocument> NewToolLayout(const TLayoutContext& context, int index, bool manual,
                                               QString* error);

// Why the customer barcode cannot show at a size index, in the words of the designers' choices; empty when
// it can.
QString BarcodeRefusal(const TLayoutDocument& document, int sizeIndex);

// Every sender row of the table and the default sender of "Sender.ini" beside it; false and the reason when
// the table cannot be read.
bool ReadSenderTable(const QString& path, TMemorySenders& senders, QString* error);

// A reply face (an address side addressed to the sender) shows the default sender of "Sender.ini" where the
// table holds it, as the other faces do; otherwise it keeps what it shows.
void ShowDefaultSenderOnReply(TLayoutDocument& document, TMemorySenders& senders);

// Makes a PDF printer writing into the file target, or job-N.pdf files in the folder target, the only printer
// (600 dpi, the virtual printer's name); answers it.
TPrinter* UsePdfPrinter(const QString& target, bool folder = false);
