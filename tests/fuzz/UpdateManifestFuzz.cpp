// Fuzz target: the update server's signed file list and its signature check.
#include "maintenance/UpdSign.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const auto manifest = ParseUpdateManifest(bytes);
    if (manifest)
        for (const TSignedUpdateFile& f : manifest->files)
            if (f.sha256.size() != 32 || f.size < 0 || !f.datetime.isValid())
                __builtin_trap();
    // The signature and the key come from the same bytes: their ends are as untrusted as the list.
    (void)VerifyUpdateSignature(bytes.left(bytes.size() / 2), bytes, bytes.right(64));
    return 0;
}
