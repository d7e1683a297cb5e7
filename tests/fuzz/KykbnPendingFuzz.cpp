// Fuzz target: the file a prefix conversion leaves while it commits. Whatever decodes names a plain book
// folder and sender values that fit their fields, and is exactly the bytes its encoding makes.
#include "FuzzSupport.h"

#include "core/AdrsFolderList.h"
#include "maintenance/CnvKykbn.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes = Fuzz::Bytes(data, size);
    const std::optional<TKykbnPending> pending = DecodeKykbnPending(bytes);
    if (!pending)
        return 0;
    Fuzz::Check(IsPlainFolderName(pending->bookFolder));
    Fuzz::Check(pending->bookRecNo == -1 || pending->bookRecNo > 0);
    for (const TKykbnPending::TSender& sender : pending->senders)
        Fuzz::Check(sender.recNo > 0 && sender.tel.size() <= 11 && sender.fax.size() <= 11);
    Fuzz::Check(EncodeKykbnPending(*pending) == bytes);
    return 0;
}
