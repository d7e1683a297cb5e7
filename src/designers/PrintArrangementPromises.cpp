// The promises every arranged face keeps, checked and restored in one place after the passes.
#include "designers/PrintArrangement.h"

#include "designers/LayoutDocument.h"

void TPrintArrangement::keepFacePromises(TLayoutDocument& document, std::vector<TDrawRect*>& moved)
{
    keepAddresseeLead(document, moved);
    // Nothing stands in the barcode's quiet zone: what the sender's band grew into gives way again.
    if (!document.LabelMode)
        clearBarcode(document, moved);
    // The sender reads address, company, department, title, name and its contacts in order.
    orderSharedContacts(document, moved);
    keepSenderTogether(document, true, moved);
    if (!document.LabelMode)
        regainName(document, moved);
}
