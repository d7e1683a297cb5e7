// Fuzz target: the record of a "$$" save read back at the start. Whatever decodes names a clean absolute path
// of the disc (no resource path) of a file that is no "$$" copy, and encodes to the same bytes.
#include "FuzzSupport.h"

#include "core/PrintFileSave.h"
#include "platform/SystemPaths.h"

#include <QDir>
#include <QFileInfo>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes = Fuzz::Bytes(data, size);
    const QString path = PrintFileSave::DecodeRecord(bytes);
    if (path.isEmpty())
        return 0;
    const QFileInfo info(path);
    Fuzz::Check(SystemPaths::IsAbsolutePath(path) && QDir::cleanPath(path) == path);
    Fuzz::Check(!PrintFileSave::IsCopyName(info.fileName()));
    Fuzz::Check(PrintFileSave::EncodeRecord(path) == bytes);
    return 0;
}
